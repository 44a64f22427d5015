#pragma once
// Signal levels of a block of float samples, for the skip-loud rule's level query.
// Pure function: any thread, no allocation.

#include <cstddef>

namespace velmora::audio::dsp {

struct StereoLevel
{
    float left = 0.0f;
    float right = 0.0f;
};

// Root mean square of each side over `frames` interleaved frames. Mono gives the same value
// on both sides; with more than two channels the front pair (channels 0 and 1) counts.
// In-range samples give 0..1. Samples beyond full scale are not clipped, so a level above
// 1 (0 dB) stays visible to the caller. No frames, or no channels, give 0 on both sides.
StereoLevel rmsLevel(const float* interleaved, size_t frames, int channels);

} // namespace velmora::audio::dsp
