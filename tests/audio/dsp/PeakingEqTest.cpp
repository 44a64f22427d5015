/*
 * Checks a single peaking EQ band by passing sines through it and comparing RMS before and after.
 * It verifies the gain at the centre, the half-gain band edges set in semitones, and bit-exact
 * output at 0 dB gain. It also checks per-channel independence, clamping of parameters and
 * rejection of zero rate or channels.
 */
#include "audio/dsp/PeakingEq.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmora::audio::dsp;
using namespace velmora::audio::dsp::test;

namespace {

// Gain in dB that the band applies to a sine of `hz`, measured on channel 0 after the
// filter has settled (the first half second is discarded).
double measuredGainDb(int rate, const PeakingEqParameters& params, double hz, int channels = 1)
{
    // One second of audio at amplitude 0.25. At 44100 Hz, 22050 frames are dropped and 22050 are
    // measured.
    PeakingEq eq(rate, channels, params);
    const auto frames = size_t(rate);
    std::vector<float> x = sine(frames, channels, rate, hz, 0.25);
    // Kept before process() overwrites x in place, to serve as the reference.
    const std::vector<float> in = x;
    eq.process(x.data(), frames);
    const size_t half = frames / 2;
    return toDb(channelRms(x, channels, 0, half, frames - half) /
                channelRms(in, channels, 0, half, frames - half));
}

} // namespace

TEST(PeakingEq, GainAtTheCentreMatchesTheSetting)
{
    struct Case
    {
        int rate;
        PeakingEqParameters params;
    };
    // At 22050 Hz, 8000 Hz stays below the 0.45 × rate limit of 9922.5 Hz checked further down.
    const Case cases[] = {
        {44100, {125, 18, 15}},  {44100, {1000, 18, -15}}, {44100, {8000, 18, 7.5f}},
        {22050, {8000, 18, 15}}, {48000, {80, 1, -15}},    {48000, {16000, 36, 10}},
        {44100, {1000, 12, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, centre " << c.params.centerHz << ", "
                     << c.params.bandwidthSemitones << " st, " << c.params.gainDb << " dB");
        EXPECT_NEAR(measuredGainDb(c.rate, c.params, c.params.centerHz), c.params.gainDb, 0.5);
    }
}

TEST(PeakingEq, BandwidthIsInSemitones)
{
    // The band edges, half an octave either side of 1 kHz for 12 semitones, get half the
    // gain in dB; far outside the band the sound is untouched.
    const PeakingEqParameters params{1000, 12, 12};
    struct Case
    {
        double hz;
        double gainDb;
    };
    // Twelve semitones is one octave, so the edges sit near 1414 Hz and 707 Hz, where half of the
    // 12 dB, 6 dB, is expected.
    const Case cases[] = {
        {1000 * std::sqrt(2.0), 6.0}, {1000 / std::sqrt(2.0), 6.0}, {20, 0.0}, {18000, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_NEAR(measuredGainDb(44100, params, c.hz), c.gainDb, 0.75);
    }
    const PeakingEqParameters narrow{1000, 1, 12};
    // With a one-semitone band, 1414 Hz lies half an octave away, well outside the band.
    EXPECT_NEAR(measuredGainDb(44100, narrow, 1000 * std::sqrt(2.0)), 0.0, 0.75);
}

TEST(PeakingEq, ZeroGainLeavesTheSoundIdentical)
{
    // Processing at +6 dB first leaves the filter holding state from the previous signal.
    PeakingEq eq(44100, 2, {1000, 18, 6});
    std::vector<float> x = sine(4096, 2, 44100, 1000, 0.5);
    eq.process(x.data(), 4096);
    // After the switch to 0 dB, the output must equal the input exactly, despite that leftover
    // state.
    eq.setParameters({1000, 18, 0});
    // A different frequency, so any leak of the old 1 kHz state would show as a mismatch.
    std::vector<float> y = sine(4096, 2, 44100, 333, 0.5);
    const std::vector<float> in = y;
    eq.process(y.data(), 4096);
    EXPECT_EQ(y, in);
}

TEST(PeakingEq, FiltersEachChannelOnItsOwn)
{
    PeakingEq eq(44100, 2, {1000, 18, 15});
    std::vector<float> x = sine(44100, 2, 44100, 1000, 0.1, 0b01);
    eq.process(x.data(), 44100);
    // +15 dB is about ×5.62, so the settled left RMS must exceed five times the input's 0.0707.
    EXPECT_GT(channelRms(x, 2, 0, 22050, 22050), 0.1 / std::sqrt(2.0) * 5.0);
    // The right channel got only zeros, so exact zero proves nothing crossed over from the left.
    EXPECT_EQ(channelRms(x, 2, 1, 0, 44100), 0.0);
}

TEST(PeakingEq, ClampsParametersToTheirRanges)
{
    struct Case
    {
        int rate;
        PeakingEqParameters in;
        PeakingEqParameters inForce;
    };
    // Centre is held to [80, 16000] and to at most 0.45 × rate, bandwidth to [1, 36] and gain to
    // [−15, 15]. NaN falls back to 8000 Hz, 12 semitones and 0 dB.
    const Case cases[] = {
        {44100, {20, 0.5f, -40}, {80, 1, -15}},
        {44100, {20000, 50, 40}, {16000, 36, 15}},
        {22050, {16000, 18, 3}, {0.45f * 22050, 18, 3}},
        {44100, {NAN, NAN, NAN}, {8000, 12, 0}},
    };
    for (const Case& c : cases) {
        PeakingEq eq(c.rate, 1, c.in);
        const PeakingEqParameters p = eq.parameters();
        EXPECT_FLOAT_EQ(p.centerHz, c.inForce.centerHz);
        EXPECT_FLOAT_EQ(p.bandwidthSemitones, c.inForce.bandwidthSemitones);
        EXPECT_FLOAT_EQ(p.gainDb, c.inForce.gainDb);
    }
    // A rate or channel count of zero throws instead of building a filter.
    EXPECT_THROW(PeakingEq(0, 2), std::invalid_argument);
    EXPECT_THROW(PeakingEq(44100, 0), std::invalid_argument);
}
