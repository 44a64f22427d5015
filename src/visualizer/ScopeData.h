#pragma once
// The sample buffers the scopes draw from, as the audio library's get-data fills them, and the
// sample value both wave views compute from them.

#include <array>
#include <cstdint>

namespace velmora::visualizer {

// 2048 bytes of the channel's 16-bit output fill words 0..511: left sample in the low half,
// right in the high half. Cleared before each request, so unfilled words read as silence.
using TWaveData = std::array<uint32_t, 2049>;
// A 1024-point FFT request fills entries 0..511 with magnitudes, lowest frequency first.
using TFFTData = std::array<float, 513>;

constexpr uint32_t kWaveRequestBytes = 2048;

// v(k, S): the sum of word k's two samples over 131070 (2 x 65535), times scale, truncated
// toward zero. It stays within about half of scale either way.
inline int sampleValue(const TWaveData& data, int k, int scale)
{
    const uint32_t word = k >= 0 && k < int(data.size()) ? data[size_t(k)] : 0u;
    const int left = int16_t(word & 0xFFFFu);
    const int right = int16_t(word >> 16);
    return int(double(left + right) / 131070.0 * double(scale));
}

} // namespace velmora::visualizer
