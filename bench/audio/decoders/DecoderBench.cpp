// Decoder speed against references measured in the same run.
//
// Decode: a whole minute of music decoded through openDecoder() and read(), against the
// ffmpeg tool decoding the same file to nothing (`ffmpeg -v error -i FILE -f null -`, wall
// clock of the whole command, as a user would run it). Counters: ours_ms and ffmpeg_ms per
// decode, speedup = ffmpeg_ms / ours_ms (the goal: 1 or more), and realtime = how many
// times faster than playing.
//
// Open: openDecoder() on a five-minute file (what stands between "next track" and the
// first sample; the goal is well under 30 ms), against a plain FFmpeg open of the same
// file in this process (avformat_open_input, avformat_find_stream_info with its defaults,
// the codec opened and its first frame decoded). Counters: open_ms, libav_open_ms and
// ours/libav.
//
// Fixtures are made by the ffmpeg tool at start, in a folder removed at exit.

#include "audio/Decoder.h"

#include "BenchTiming.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using velmora::bench::Clock;
using velmora::bench::millisecondsSince;

struct Format
{
    const char* name;
    const char* extension;
    QStringList encoder; // ffmpeg arguments after the input
};

const Format kFormats[] = {
    {"wav", ".wav", {}},
    {"flac", ".flac", {"-sample_fmt", "s16"}},
    {"mp3", ".mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
    {"ogg_vorbis", ".ogg", {"-c:a", "libvorbis", "-q:a", "5"}},
    {"opus", ".opus", {"-c:a", "libopus", "-b:a", "128k", "-ar", "48000"}},
    {"m4a_aac", ".m4a", {"-c:a", "aac", "-b:a", "192k"}},
    {"wma", ".wma", {"-c:a", "wmav2", "-b:a", "192k"}},
    {"wv", ".wv", {"-sample_fmt", "s16p"}},
    {"webm_opus", ".webm", {"-c:a", "libopus", "-b:a", "128k", "-ar", "48000"}},
};

QTemporaryDir& fixtureDir()
{
    static QTemporaryDir dir(QStringLiteral("/tmp/velmora-decoder-bench-XXXXXX"));
    return dir;
}

// Stereo music-like sound at 44.1 kHz: a slowly beating chord with pink noise, so the
// encoders work as they do on music. Made once per format and length.
std::string fixture(const Format& format, int seconds)
{
    static std::map<std::string, std::string> made;
    const QString path = fixtureDir().filePath(QStringLiteral("music-%1s-%2%3")
                                                   .arg(seconds)
                                                   .arg(QString::fromLatin1(format.name))
                                                   .arg(QString::fromLatin1(format.extension)));
    const std::string key = QFile::encodeName(path).toStdString();
    if (made.count(key)) {
        return made[key];
    }
    const QString wave = "0.3*sin(2*PI*220*t)+0.2*sin(2*PI*277*t)+0.15*sin(2*PI*330*t)"
                         "+0.1*sin(2*PI*1760*t)*sin(2*PI*0.5*t)";
    const QString length = QString::number(seconds);
    QStringList args{"-v",
                     "error",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     "aevalsrc=" + wave + "|" + wave + ":s=44100:d=" + length,
                     "-f",
                     "lavfi",
                     "-i",
                     "anoisesrc=c=pink:a=0.05:r=44100:d=" + length,
                     "-filter_complex",
                     "[0][1]amix=inputs=2:normalize=0",
                     "-ac",
                     "2"};
    args += format.encoder;
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make %s: %s\n", qPrintable(path),
                     ffmpeg.readAllStandardError().constData());
        return made[key] = {};
    }
    return made[key] = key;
}

// Opens and reads the whole file; the frames read, or -1 when it does not open.
int64_t decodeAll(const std::string& path, std::vector<int16_t>& buffer)
{
    using namespace velmora::audio;
    OpenResult opened = openDecoder(path, familyForPath(path));
    if (!opened.decoder) {
        return -1;
    }
    const int64_t block = int64_t(buffer.size()) / 8;
    int64_t total = 0;
    for (;;) {
        const int64_t n = opened.decoder->read(buffer.data(), block);
        if (n <= 0) {
            return total;
        }
        total += n;
    }
}

void decode(benchmark::State& state, const Format& format)
{
    constexpr int kSeconds = 60;
    const std::string path = fixture(format, kSeconds);
    if (path.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    std::vector<int16_t> buffer(size_t(4096) * 8);
    double ours = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        frames = decodeAll(path, buffer);
        const double ms = millisecondsSince(start);
        if (frames <= 0) {
            state.SkipWithError("the decoder did not open the fixture");
            return;
        }
        state.SetIterationTime(ms / 1000);
        ours += ms;
    }
    double reference = 0;
    for (int64_t i = 0; i < int64_t(state.iterations()); ++i) {
        const auto start = Clock::now();
        if (!velmora::bench::ffmpegDecodesToNull(QFile::decodeName(path.c_str()))) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        reference += millisecondsSince(start);
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["ffmpeg_ms"] = reference / n;
    state.counters["speedup"] = reference / ours;
    state.counters["realtime"] = kSeconds * 1000.0 / (ours / n);
    state.counters["frames"] = double(frames);
}

// A plain FFmpeg open: what a player that trusts FFmpeg's defaults does before its first
// sample. Milliseconds, or -1 on failure.
double libavOpen(const std::string& path)
{
    const auto start = Clock::now();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        return -1;
    }
    double ms = -1;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const int stream = avformat_find_stream_info(format, nullptr) < 0
                           ? -1
                           : av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream >= 0) {
        const AVCodecParameters* parameters = format->streams[stream]->codecpar;
        codec = avcodec_alloc_context3(avcodec_find_decoder(parameters->codec_id));
        if (codec && avcodec_parameters_to_context(codec, parameters) >= 0 &&
            avcodec_open2(codec, nullptr, nullptr) >= 0) {
            while (av_read_frame(format, packet) >= 0) {
                const bool ours = packet->stream_index == stream;
                if (ours) {
                    avcodec_send_packet(codec, packet);
                }
                av_packet_unref(packet);
                if (ours && avcodec_receive_frame(codec, frame) == 0) {
                    ms = millisecondsSince(start);
                    break;
                }
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return ms;
}

void open(benchmark::State& state, const Format& format)
{
    constexpr int kSeconds = 300;
    const std::string path = fixture(format, kSeconds);
    if (path.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    double ours = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        velmora::audio::OpenResult opened =
            velmora::audio::openDecoder(path, velmora::audio::familyForPath(path));
        const double ms = millisecondsSince(start);
        if (!opened.decoder) {
            state.SkipWithError("the decoder did not open the fixture");
            return;
        }
        state.SetIterationTime(ms / 1000);
        ours += ms;
        opened.decoder.reset(); // closing is not part of the open
    }
    double reference = 0;
    for (int64_t i = 0; i < int64_t(state.iterations()); ++i) {
        const double ms = libavOpen(path);
        if (ms < 0) {
            state.SkipWithError("plain FFmpeg did not open the fixture");
            return;
        }
        reference += ms;
    }
    const double n = double(state.iterations());
    state.counters["open_ms"] = ours / n;
    state.counters["libav_open_ms"] = reference / n;
    state.counters["ours/libav"] = ours / reference;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    av_log_set_level(AV_LOG_QUIET);
    for (const Format& format : kFormats) {
        benchmark::RegisterBenchmark((std::string("decode_60s/") + format.name).c_str(), decode,
                                     format)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->MinTime(1.0);
    }
    for (const char* name : {"wav", "flac", "mp3", "m4a_aac", "ogg_vorbis", "wma"}) {
        for (const Format& format : kFormats) {
            if (std::string(format.name) == name) {
                benchmark::RegisterBenchmark((std::string("open_300s/") + name).c_str(), open,
                                             format)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(20);
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
