/*
 * Mixes each stereo frame with an interpolated tap from a 350-frame history of inputs, and the
 * tap's place sweeps back and forth. The history, write index, sweep position and step are carried
 * across buffers in F_, q_, s_ and ds_.
 */
#include "playback/effects/FlangerEffect.h"

#include <algorithm>

namespace velmora::playback {

void FlangerEffect::reset()
{
    F_.fill(Frame{});
    q_ = 0;
    s_ = kInitialSweep;
    ds_ = kInitialStep;
}

void FlangerEffect::process(float* samples, size_t bytes)
{
    constexpr float top = float(kFrames);
    const size_t n = bytes / sizeof(float);
    size_t q = q_;
    float s = s_;
    float ds = ds_;
    for (size_t k = 0; k + 1 < n; k += 2) {
        const Frame in{samples[k], samples[k + 1]};
        // At a turn, s overshoots a bound by one step, so it is clamped to the range 0 to 350
        // before it is read.
        const float pos = std::clamp(s, 0.0f, top);
        const auto whole = size_t(pos);
        const float f = pos - float(whole);
        // Offset `kFrames` from q is the current input (delay 0); F[q] is 350 frames old.
        const auto tap = [&](size_t offset) {
            return offset >= kFrames ? in : F_[(q + offset) % kFrames];
        };
        const Frame a = tap(whole);
        const Frame b = tap(whole + 1);
        samples[k] = in.left + (1.0f - f) * a.left + f * b.left;
        samples[k + 1] = in.right + (1.0f - f) * a.right + f * b.right;
        F_[q] = in;
        q = q + 1 == kFrames ? 0 : q + 1;
        s += ds;
        // The step flips only after s has crossed a bound, so the next step brings s back inside
        // the range.
        if (s < 0.0f || s > top) {
            ds = -ds;
        }
    }
    q_ = q;
    s_ = s;
    ds_ = ds;
}

} // namespace velmora::playback
