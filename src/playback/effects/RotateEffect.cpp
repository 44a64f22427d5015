#include "playback/effects/RotateEffect.h"

#include <cmath>

namespace velmora::playback {

void RotateEffect::process(float* samples, size_t bytes)
{
    // The wrap uses pi rounded to single precision, and only the stored angle is single.
    constexpr double pi = double(3.1415927f);
    const size_t n = bytes / sizeof(float);
    float a = angle_;
    for (size_t k = 0; k + 1 < n; k += 2) {
        samples[k] *= std::abs(std::sin(a));
        samples[k + 1] *= std::abs(std::cos(a));
        const double next = double(a) + double(kStep);
        a = float(next - pi * std::trunc(next / pi));
    }
    angle_ = a;
}

} // namespace velmora::playback
