#include "audio/dsp/Level.h"

#include <cmath>

namespace velmora::audio::dsp {

StereoLevel rmsLevel(const float* interleaved, size_t frames, int channels)
{
    if (interleaved == nullptr || frames == 0 || channels < 1) {
        return {};
    }
    const size_t stride = size_t(channels);
    const size_t rightOffset = channels > 1 ? 1 : 0;
    // Double sums: a few seconds of 44.1 kHz audio would lose precision in float.
    double left = 0.0;
    double right = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const float* frame = interleaved + i * stride;
        left += double(frame[0]) * frame[0];
        right += double(frame[rightOffset]) * frame[rightOffset];
    }
    return {float(std::sqrt(left / double(frames))), float(std::sqrt(right / double(frames)))};
}

} // namespace velmora::audio::dsp
