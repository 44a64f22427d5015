// One visualizer frame as TimerVisualizer draws it: the data request on a playing channel
// (what is being heard), the drawing into the off-screen image and the block copy onto the
// drawing surface's image, for each view at the designed window size and at full HD.
// Reference_CopyOnly: the block copy alone, the least a frame of that size costs.
//
// The channel plays a generated tone through the "No sound" output, in real time.

#include "audio/AudioLibrary.h"
#include "visualizer/Visualizer.h"

#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

using namespace velmora;

namespace {

// A 16-bit stereo WAV tone of `seconds`, written here: no tool needed.
void writeTone(const std::string& path, double seconds)
{
    const int rate = 44100;
    const uint32_t frames = uint32_t(seconds * rate);
    const uint32_t bytes = frames * 4;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto s = int16_t(std::lround(16000.0 * std::sin(2.0 * M_PI * 1013.0 * i / rate)));
        u16(uint16_t(s));
        u16(uint16_t(s));
    }
}

struct PlayingTone
{
    PlayingTone()
    {
        setenv("VELMORA_AUDIO_OUTPUT", "null", 1);
        path = dir.filePath(QStringLiteral("tone.wav")).toStdString();
        writeTone(path, 600);
        audio::init(0, 44100);
        channel = audio::openFile(path, audio::DecoderFamily::General, 0);
        audio::play(channel);
        // Let the output take up the first periods, so the data request reads heard sound.
        std::vector<int16_t> probe(1024);
        while (audio::getData(channel, probe.data(), 2048) <= 0) {
        }
    }
    QTemporaryDir dir;
    std::string path;
    audio::Handle channel = 0;
};

PlayingTone& tone()
{
    static PlayingTone playing;
    return playing;
}

void Frame(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    const int viewState = int(state.range(2));
    visualizer::Visualizer v;
    v.createObjects(size);
    for (int i = 1; i < viewState; ++i) {
        v.PaintFrameClick();
    }
    QImage surface(size, QImage::Format_RGB32);
    const audio::Handle channel = tone().channel;
    for (auto _ : state) {
        if (!v.TimerVisualizerTimer(channel, size, surface)) {
            state.SkipWithError("the channel is not playing");
            break;
        }
        benchmark::DoNotOptimize(surface.constBits());
    }
}

void Reference_CopyOnly(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    QImage from(size, QImage::Format_RGB32);
    from.fill(Qt::black);
    QImage to(size, QImage::Format_RGB32);
    for (auto _ : state) {
        for (int y = 0; y < size.height(); ++y) {
            std::memcpy(to.scanLine(y), from.constScanLine(y), size_t(size.width()) * 4);
        }
        benchmark::DoNotOptimize(to.constBits());
    }
}

// Sizes: the designed client area and full HD; views: 1 circle, 2 oscilloscope, 3 spectrum
// lines, 4 spectrum columns.
void frameArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "view"});
    for (const auto& [w, h] : {std::pair{380, 160}, std::pair{1920, 1080}}) {
        for (int view = 1; view <= 4; ++view) {
            b->Args({w, h, view});
        }
    }
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(Frame)->Apply(frameArgs);
BENCHMARK(Reference_CopyOnly)->Args({380, 160})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
