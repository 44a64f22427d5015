/*
 * Adds to each frame the opposite side of the output from 1200 frames earlier at half level,
 * storing the result so that echoes feed back.
 */
#include "playback/effects/EchoEffect.h"

namespace velmora::playback {

void EchoEffect::reset()
{
    E_.fill(Frame{});
    p_ = 0;
}

void EchoEffect::process(float* samples, size_t bytes)
{
    const size_t n = bytes / sizeof(float);
    size_t p = p_;
    // The condition k + 1 < n stops before an unpaired last sample.
    for (size_t k = 0; k + 1 < n; k += 2) {
        const float l = samples[k] + E_[p].right / 2.0f;
        const float r = samples[k + 1] + E_[p].left / 2.0f;
        samples[k] = l;
        samples[k + 1] = r;
        E_[p] = {l, r};
        p = p + 1 == kFrames ? 0 : p + 1;
    }
    p_ = p;
}

} // namespace velmora::playback
