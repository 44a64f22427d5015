// Cost of each signal processor on one second of 44.1 kHz stereo, fed in DSP-sized blocks.
// Every case starts by copying the second of audio into its working buffer; "Copy" is that
// copy alone, the reference the other figures are read against (and "Gain" a plain
// multiply over the same samples, about the cheapest useful pass).

#include "audio/dsp/Level.h"
#include "audio/dsp/PeakingEq.h"
#include "audio/dsp/Reverb.h"
#include "audio/dsp/Spectrum.h"
#include "playback/effects/EchoEffect.h"
#include "playback/effects/FlangerEffect.h"
#include "playback/effects/RotateEffect.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using namespace velmora;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr size_t kFrames = kRate;
constexpr size_t kBlock = 1024; // frames per call, as a DSP proc sees them

// One second of a busy signal: three tones and a little noise on each side.
const std::vector<float>& second()
{
    static const std::vector<float> audio = [] {
        std::vector<float> x(kFrames * kChannels);
        uint32_t seed = 12345;
        for (size_t n = 0; n < kFrames; ++n) {
            const double t = double(n) / kRate;
            for (size_t c = 0; c < kChannels; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.05;
                x[n * kChannels + c] =
                    float(0.3 * std::sin(2 * std::numbers::pi * (110.0 + 3 * c) * t) +
                          0.2 * std::sin(2 * std::numbers::pi * 1250.0 * t) +
                          0.1 * std::sin(2 * std::numbers::pi * 7000.0 * t) + noise);
            }
        }
        return x;
    }();
    return audio;
}

// Copies the second into `work`, then hands it to `process(block, frames)` block by block.
template <typename Process> void runSecond(benchmark::State& state, Process&& process)
{
    const std::vector<float>& source = second();
    std::vector<float> work(source.size());
    for (auto _ : state) {
        std::memcpy(work.data(), source.data(), source.size() * sizeof(float));
        for (size_t at = 0; at < kFrames; at += kBlock) {
            const size_t frames = std::min(kBlock, kFrames - at);
            process(work.data() + at * kChannels, frames);
        }
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFrames));
}

void Copy(benchmark::State& state)
{
    runSecond(state, [](float*, size_t) {});
}

void Gain(benchmark::State& state)
{
    runSecond(state, [](float* x, size_t frames) {
        for (size_t i = 0; i < frames * kChannels; ++i) {
            x[i] *= 0.5f;
        }
    });
}

void PeakingEqBand(benchmark::State& state)
{
    audio::dsp::PeakingEq eq(kRate, kChannels, {1000, 18, 6});
    runSecond(state, [&](float* x, size_t frames) { eq.process(x, frames); });
}

void ThreeEqBands(benchmark::State& state)
{
    audio::dsp::PeakingEq low(kRate, kChannels, {125, 18, 6});
    audio::dsp::PeakingEq mid(kRate, kChannels, {1000, 18, -6});
    audio::dsp::PeakingEq high(kRate, kChannels, {8000, 18, 3});
    runSecond(state, [&](float* x, size_t frames) {
        low.process(x, frames);
        mid.process(x, frames);
        high.process(x, frames);
    });
}

void ReverbOn(benchmark::State& state)
{
    audio::dsp::Reverb reverb(kRate, kChannels, {0, -10, 1000, 0.001f});
    runSecond(state, [&](float* x, size_t frames) { reverb.process(x, frames); });
}

void SpectrumPerBlock(benchmark::State& state)
{
    audio::dsp::Spectrum spectrum;
    std::array<float, audio::dsp::Spectrum::kBins> bins{};
    runSecond(state, [&](float* x, size_t frames) {
        spectrum.compute(x, frames, kChannels, bins);
        benchmark::DoNotOptimize(bins.data());
    });
}

void RmsLevelPerBlock(benchmark::State& state)
{
    runSecond(state, [](float* x, size_t frames) {
        benchmark::DoNotOptimize(audio::dsp::rmsLevel(x, frames, kChannels));
    });
}

template <typename Effect> void PlayerEffect(benchmark::State& state)
{
    Effect effect;
    runSecond(state, [&](float* x, size_t frames) {
        effect.process(x, frames * kChannels * sizeof(float));
    });
}

} // namespace

BENCHMARK(Copy);
BENCHMARK(Gain);
BENCHMARK(PeakingEqBand);
BENCHMARK(ThreeEqBands);
BENCHMARK(ReverbOn);
BENCHMARK(SpectrumPerBlock);
BENCHMARK(RmsLevelPerBlock);
BENCHMARK(PlayerEffect<playback::RotateEffect>)->Name("Rotate");
BENCHMARK(PlayerEffect<playback::EchoEffect>)->Name("Echo");
BENCHMARK(PlayerEffect<playback::FlangerEffect>)->Name("Flanger");
