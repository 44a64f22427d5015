/*
 * Checks that rmsLevel reduces interleaved frames to one RMS value per side. The cases cover mono
 * fed to both sides, stereo, one side only, six channels, values beyond full scale and silence.
 * Empty or missing input must give zero on both sides.
 */
#include "audio/dsp/Level.h"
#include "Signals.h"

#include <gtest/gtest.h>

using namespace velmora::audio::dsp;
using namespace velmora::audio::dsp::test;

namespace {

struct LevelCase
{
    const char* name;
    std::vector<float> samples;
    int channels;
    float left;
    float right;
};

// A sine of amplitude A has RMS A/√2, so 0.5 gives about 0.3536.
const double kHalfSineRms = 0.5 / std::sqrt(2.0); // a -6 dBFS sine

// Full-scale square wave flipping sign each frame, with every channel equal, so each side's RMS is
// exactly 1.
std::vector<float> square(size_t frames, int channels)
{
    std::vector<float> out(frames * size_t(channels));
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = (i / size_t(channels)) % 2 == 0 ? 1.0f : -1.0f;
    }
    return out;
}

} // namespace

// In the six-channel case, mask 0b111101 leaves only channel 1 silent. An expected right level of
// 0 therefore shows that channels 2 to 5 feed neither side.
TEST(RmsLevel, MeasuresEachSide)
{
    // 4410 frames hold exactly 100 periods of 1 kHz at 44.1 kHz.
    const std::vector<LevelCase> cases = {
        {"mono -6 dBFS sine on both sides", sine(4410, 1, 44100, 1000, 0.5), 1, float(kHalfSineRms),
         float(kHalfSineRms)},
        {"stereo -6 dBFS sine", sine(4410, 2, 44100, 1000, 0.5), 2, float(kHalfSineRms),
         float(kHalfSineRms)},
        {"left only", sine(4410, 2, 44100, 1000, 0.5, 0b01), 2, float(kHalfSineRms), 0.0f},
        {"right only", sine(4410, 2, 44100, 1000, 0.5, 0b10), 2, 0.0f, float(kHalfSineRms)},
        {"full-scale square", square(4410, 2), 2, 1.0f, 1.0f},
        {"six channels: the front pair", sine(4410, 6, 44100, 1000, 0.5, 0b111101), 6,
         float(kHalfSineRms), 0.0f},
        {"beyond full scale is not clipped", std::vector<float>(200, 2.0f), 2, 2.0f, 2.0f},
        {"silence", std::vector<float>(200, 0.0f), 2, 0.0f, 0.0f},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t frames = c.samples.size() / size_t(c.channels);
        const StereoLevel level = rmsLevel(c.samples.data(), frames, c.channels);
        // 1% relative plus 1e-6 absolute, so cases expecting 0 still get a small margin.
        EXPECT_NEAR(level.left, c.left, c.left * 0.01 + 1e-6);
        EXPECT_NEAR(level.right, c.right, c.right * 0.01 + 1e-6);
    }
}

TEST(RmsLevel, NothingToMeasureGivesZero)
{
    const float one[2] = {1.0f, 1.0f};
    // Zero frames, null data and zero channels each count as nothing to measure.
    for (const StereoLevel level :
         {rmsLevel(one, 0, 2), rmsLevel(nullptr, 10, 2), rmsLevel(one, 1, 0)}) {
        EXPECT_EQ(level.left, 0.0f);
        EXPECT_EQ(level.right, 0.0f);
    }
}
