// The peak scan against the ffmpeg tool decoding the same file to nothing
// (`ffmpeg -v error -i FILE -f null -`, wall clock of the whole command). The goal is that
// the scan takes no longer than the reference.

#include "playback/loudness/PeakScan.h"

#include "BenchTiming.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// Three minutes of stereo at 44.1 kHz: a chord with some noise, so the encoders have to
// work like they do on music. Made once per run, in a folder removed at exit.
QString fixture(const QString& extension)
{
    static QTemporaryDir dir;
    static std::map<QString, QString> made;
    auto found = made.find(extension);
    if (found != made.end()) {
        return found->second;
    }
    const QString path = dir.filePath("music" + extension);
    const QString wave = "0.3*sin(2*PI*220*t)+0.2*sin(2*PI*277*t)+0.15*sin(2*PI*330*t)"
                         "+0.1*sin(2*PI*1760*t)*sin(2*PI*0.5*t)";
    QProcess ffmpeg;
    const QString chord = "aevalsrc=" + wave + "|" + wave + ":s=44100:d=180";
    const QString noise = "anoisesrc=c=pink:a=0.05:r=44100:d=180";
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", chord, "-f", "lavfi", "-i", noise};
    args << "-filter_complex"
         << "[0][1]amix=inputs=2:normalize=0"
         << "-ac"
         << "2";
    if (extension == ".flac") {
        args << "-sample_fmt"
             << "s16"; // CD audio, not the mixer's 24 bits
    }
    args << path;
    ffmpeg.start("ffmpeg", args);
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make %s: %s\n", qPrintable(path),
                     ffmpeg.readAllStandardError().constData());
        return {};
    }
    made[extension] = path;
    return path;
}

void peakScan(benchmark::State& state, const char* extension)
{
    const QString path = fixture(extension);
    if (path.isEmpty()) {
        state.SkipWithError("no fixture");
        return;
    }
    int peak = 0;
    for (auto _ : state) {
        peak = velmora::playback::peakScan(path);
        benchmark::DoNotOptimize(peak);
    }
    state.counters["peak"] = peak;
}

void ffmpegNull(benchmark::State& state, const char* extension)
{
    const QString path = fixture(extension);
    if (path.isEmpty()) {
        state.SkipWithError("no fixture");
        return;
    }
    for (auto _ : state) {
        if (!velmora::bench::ffmpegDecodesToNull(path)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
}

} // namespace

BENCHMARK_CAPTURE(peakScan, flac, ".flac")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ffmpegNull, flac, ".flac")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(peakScan, mp3, ".mp3")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ffmpegNull, mp3, ".mp3")->Unit(benchmark::kMillisecond)->UseRealTime();
