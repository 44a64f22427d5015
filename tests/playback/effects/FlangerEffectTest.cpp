/*
 * Checks the flanger's delay line from outside: a freshly reset effect lets its first frames
 * through unchanged, and afterwards out minus in is the input as it was some frames earlier, with
 * that delay sweeping smoothly between 0 and 350 frames. Both tests feed audio through
 * runInBlocks, so the effect's state has to carry across calls.
 */
#include "playback/effects/FlangerEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace velmora::playback;

namespace {

// Processes the buffer 1024 frames per call, with the last call taking whatever is left.
void runInBlocks(FlangerEffect& flanger, std::vector<float>& x)
{
    const size_t frames = x.size() / 2;
    for (size_t at = 0; at < frames; at += 1024) {
        const size_t block = std::min<size_t>(1024, frames - at);
        flanger.process(x.data() + 2 * at, block * 2 * sizeof(float));
    }
}

} // namespace

TEST(FlangerEffect, FirstFramesAfterALoadPassUnchanged)
{
    std::vector<float> x(400 * 2);
    for (size_t n = 0; n < 400; ++n) {
        x[2 * n] = 0.5f + 0.1f * std::sin(0.05f * float(n));
        x[2 * n + 1] = -0.3f + 0.1f * std::cos(0.07f * float(n));
    }
    const std::vector<float> in = x;
    FlangerEffect flanger;
    flanger.reset();
    runInBlocks(flanger, x);
    // For these frames the tap still reads unwritten slots, so nothing is added.
    for (size_t n = 0; n < 174; ++n) {
        ASSERT_EQ(x[2 * n], in[2 * n]) << n;
        ASSERT_EQ(x[2 * n + 1], in[2 * n + 1]) << n;
    }
    // Frame 174 reads between the still empty slot 349 and frame 0, weighted by the
    // sweep's fraction, 0.348 by then.
    EXPECT_NEAR(x[2 * 174] - in[2 * 174], 0.348f * in[0], 1e-3f);
    EXPECT_NEAR(x[2 * 174 + 1] - in[2 * 174 + 1], 0.348f * in[1], 1e-3f);
}

TEST(FlangerEffect, DelaySweepsSmoothlyThroughAWholeCycle)
{
    // With a ramp for input, out - in = ramp(n - delay), so the delay can be read back
    // frame by frame. It must run 175 -> 0 -> 350 -> 175 without jumping at the turns.
    constexpr size_t frames = 352000;
    constexpr double slope = 1e-5;
    std::vector<float> x(frames * 2);
    for (size_t n = 0; n < frames; ++n) {
        x[2 * n] = float(slope * double(n));
        x[2 * n + 1] = -x[2 * n];
    }
    const std::vector<float> in = x;
    FlangerEffect flanger;
    runInBlocks(flanger, x);

    double previous = 0.0;
    double least = 1e9;
    double most = -1e9;
    size_t leastAt = 0;
    size_t mostAt = 0;
    // Starts at kFrames so the tap reads only slots already written.
    for (size_t n = FlangerEffect::kFrames; n < frames; ++n) {
        const double tap = double(x[2 * n]) - in[2 * n];
        ASSERT_FLOAT_EQ(x[2 * n + 1] - in[2 * n + 1], -float(tap)) << n;
        // With in = slope * n, the tap equals slope * (n - delay), so delay = n - tap / slope;
        // adjacent frames may differ by at most 0.25.
        const double delay = double(n) - tap / slope;
        if (n > FlangerEffect::kFrames) {
            ASSERT_NEAR(delay, previous, 0.25) << "frame " << n;
        }
        previous = delay;
        if (delay < least) {
            least = delay;
            leastAt = n;
        }
        if (delay > most) {
            most = delay;
            mostAt = n;
        }
    }
    EXPECT_NEAR(least, 0.0, 0.5);
    EXPECT_NEAR(most, 350.0, 0.5);
    // The minimum near frame 87500, the maximum near 262500 and 175 again at 350000 make one cycle
    // about 350000 frames long.
    EXPECT_NEAR(double(leastAt), 87500.0, 1500.0);
    EXPECT_NEAR(double(mostAt), 262500.0, 3000.0);
    EXPECT_NEAR(double(350000) - (double(x[2 * 350000]) - in[2 * 350000]) / slope, 175.0, 3.0);
}
