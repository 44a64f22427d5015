#pragma once
// Small signal builders and meters for the DSP tests.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace velmora::audio::dsp::test {

// `frames` interleaved frames; the sine goes to the channels whose bit is set in `mask`.
inline std::vector<float> sine(size_t frames, int channels, int rate, double hz, double amp,
                               unsigned mask = ~0u)
{
    std::vector<float> out(frames * size_t(channels), 0.0f);
    for (size_t n = 0; n < frames; ++n) {
        const auto v = float(amp * std::sin(2.0 * std::numbers::pi * hz * double(n) / rate));
        for (int c = 0; c < channels; ++c) {
            if ((mask >> c) & 1u) {
                out[n * size_t(channels) + size_t(c)] = v;
            }
        }
    }
    return out;
}

// RMS of one channel over frames [first, first + count).
inline double channelRms(const std::vector<float>& x, int channels, int channel, size_t first,
                         size_t count)
{
    double sum = 0.0;
    for (size_t n = first; n < first + count; ++n) {
        const double v = x[n * size_t(channels) + size_t(channel)];
        sum += v * v;
    }
    return std::sqrt(sum / double(count));
}

inline double toDb(double ratio)
{
    return 20.0 * std::log10(ratio);
}

} // namespace velmora::audio::dsp::test
