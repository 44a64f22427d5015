#include "playback/effects/RotateEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace velmora::playback;

namespace {

// Gains of both sides for every frame: a constant full-scale input, in DSP-sized blocks.
std::vector<float> gains(size_t frames)
{
    std::vector<float> x(frames * 2, 1.0f);
    RotateEffect rotate;
    for (size_t at = 0; at < frames; at += 4410) {
        const size_t block = std::min<size_t>(4410, frames - at);
        rotate.process(x.data() + 2 * at, block * 2 * sizeof(float));
    }
    return x;
}

} // namespace

TEST(RotateEffect, GainsFollowTheAngle)
{
    // The angle starts at pi/4 and advances 0.00003 a frame, modulo pi: left |sin a|,
    // right |cos a|. The single-precision angle drifts a little over a swing.
    const std::vector<float> x = gains(110000);
    for (const size_t n :
         {size_t(0), size_t(1), size_t(10000), size_t(26180), size_t(52360), size_t(78000),
          size_t(78540), size_t(79000), size_t(104720), size_t(109999)}) {
        SCOPED_TRACE(n);
        const double a = std::fmod(std::numbers::pi / 4 + 0.00003 * double(n), std::numbers::pi);
        EXPECT_NEAR(x[2 * n], std::abs(std::sin(a)), 0.01);
        EXPECT_NEAR(x[2 * n + 1], std::abs(std::cos(a)), 0.01);
    }
    EXPECT_FLOAT_EQ(x[0], std::sin(0.7853981f));
    EXPECT_FLOAT_EQ(x[1], std::cos(0.7853981f));
}

TEST(RotateEffect, OneSwingKeepsTheLoudnessAndSweepsBothSides)
{
    const std::vector<float> x = gains(104720);
    size_t quietestLeft = 0;
    size_t quietestRight = 0;
    for (size_t n = 0; n < 104720; ++n) {
        ASSERT_NEAR(x[2 * n] * x[2 * n] + x[2 * n + 1] * x[2 * n + 1], 1.0f, 1e-5f) << n;
        quietestLeft = x[2 * n] < x[2 * quietestLeft] ? n : quietestLeft;
        quietestRight = x[2 * n + 1] < x[2 * quietestRight + 1] ? n : quietestRight;
    }
    // Left is silent where the angle passes pi, right where it passes pi/2.
    EXPECT_NEAR(double(quietestLeft), 78540.0, 300.0);
    EXPECT_NEAR(double(quietestRight), 26180.0, 300.0);
    EXPECT_LT(x[2 * quietestLeft], 0.001f);
    EXPECT_LT(x[2 * quietestRight + 1], 0.001f);
}
