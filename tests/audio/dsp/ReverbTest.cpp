/*
 * Checks the reverb through its outputs: exact dry output at −96 dB mix, and decay time measured
 * from the energy decay curve. It also checks treble damping by the ratio, gains adding in dB, a
 * decorrelated stereo tail, tail clearing on reset or on a mix switch, and parameter clamping.
 * Helpers feed an impulse or a 300 ms tone burst and measure what remains afterwards.
 */
#include "audio/dsp/Reverb.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmora::audio::dsp;
using namespace velmora::audio::dsp::test;

namespace {

constexpr int kRate = 44100;

// Response to a unit impulse on every channel, dry part removed.
std::vector<float> impulseTail(const ReverbParameters& params, int channels, size_t frames)
{
    Reverb reverb(kRate, channels, params);
    // Frame 0 holds 1.0 on every channel, and every later frame is silent.
    std::vector<float> x(frames * size_t(channels), 0.0f);
    for (int c = 0; c < channels; ++c) {
        x[size_t(c)] = 1.0f;
    }
    reverb.process(x.data(), frames);
    // Subtracting 1 from frame 0 removes the dry impulse, which passes at unity with 0 dB input
    // gain.
    for (int c = 0; c < channels; ++c) {
        x[size_t(c)] -= 1.0f;
    }
    return x;
}

// Reverb time from the energy decay curve (Schroeder integration) of channel 0: the time
// from -5 to -25 dB, times three.
double measuredReverbTimeMs(const std::vector<float>& tail, int channels)
{
    const size_t frames = tail.size() / size_t(channels);
    // edc[n] is the energy from frame n to the end. The extra last entry stays 0, so the backward
    // sum can start at edc[frames].
    std::vector<double> edc(frames + 1, 0.0);
    for (size_t n = frames; n-- > 0;) {
        const double v = tail[n * size_t(channels)];
        edc[n] = edc[n + 1] + v * v;
    }
    size_t at5 = 0;
    size_t at25 = 0;
    // The first frame at −5 dB and the first at −25 dB give a 20 dB span.
    for (size_t n = 0; n < frames; ++n) {
        const double db = 10.0 * std::log10(edc[n] / edc[0]);
        if (at5 == 0 && db <= -5.0) {
            at5 = n;
        }
        if (db <= -25.0) {
            at25 = n;
            break;
        }
    }
    // Times three turns the 20 dB span into a 60 dB time. At 44.1 kHz, at5 = 2205 and at25 = 11025
    // give 3 × 8820 frames, or 600 ms.
    return 3.0 * double(at25 - at5) * 1000.0 / kRate;
}

// Level in dB of the tail 100..200 ms after a 300 ms tone burst on both channels.
double burstTailDb(const ReverbParameters& params, double hz)
{
    Reverb reverb(kRate, 2, params);
    // 13230 frames of tone, plus 8820 silent frames (200 ms) for the tail.
    const size_t burst = kRate * 3 / 10;
    const size_t frames = burst + kRate / 5;
    std::vector<float> x = sine(frames, 2, kRate, hz, 0.5);
    // Offset burst × 2 because the buffer holds two samples per frame.
    std::fill(x.begin() + std::ptrdiff_t(burst * 2), x.end(), 0.0f);
    reverb.process(x.data(), frames);
    // Left channel, from 4410 frames after the burst ends, over 4410 frames.
    return toDb(channelRms(x, 2, 0, burst + kRate / 10, kRate / 10));
}

} // namespace

TEST(Reverb, MixAtMinus96IsDry)
{
    std::vector<float> x = sine(4096, 2, kRate, 440, 0.8);
    const std::vector<float> in = x;
    // At −96 dB mix, the wet part is dropped and the output is bit-exact.
    Reverb dry(kRate, 2, {0, -96, 1000, 0.5f});
    dry.process(x.data(), 4096);
    EXPECT_EQ(x, in);

    Reverb quieter(kRate, 2, {-6, -96, 1000, 0.5f});
    quieter.process(x.data(), 4096);
    for (size_t i = 0; i < x.size(); ++i) {
        // Input gain scales the dry path too: −6 dB is a factor of about 0.501.
        ASSERT_FLOAT_EQ(x[i], in[i] * std::pow(10.0f, -6.0f / 20.0f));
    }
}

TEST(Reverb, DecayFollowsTheReverbTime)
{
    for (const float timeMs : {300.0f, 1000.0f, 2500.0f}) {
        SCOPED_TRACE(timeMs);
        // The impulse response runs twice the reverb time, for example 88200 frames for 1000 ms,
        // so the −25 dB point falls inside it.
        const auto frames = size_t(2.0 * timeMs / 1000.0 * kRate);
        const std::vector<float> tail = impulseTail({0, 0, timeMs, 0.999f}, 2, frames);
        EXPECT_NEAR(measuredReverbTimeMs(tail, 2), timeMs, timeMs * 0.15);
    }
}

TEST(Reverb, HighFrequenciesDecayFasterByTheRatio)
{
    // Lowering the ratio from 0.999 to 0.1 must shorten the treble tail a lot and leave
    // the bass tail alone.
    const ReverbParameters even{0, 0, 1000, 0.999f};
    const ReverbParameters damped{0, 0, 1000, 0.1f};
    // At 12 kHz, the damped tail must be at least 20 dB quieter after the burst, while at 200 Hz
    // the two tails agree within 1 dB.
    EXPECT_GT(burstTailDb(even, 12000) - burstTailDb(damped, 12000), 20.0);
    EXPECT_NEAR(burstTailDb(even, 200) - burstTailDb(damped, 200), 0.0, 1.0);
}

TEST(Reverb, GainsScaleTheTail)
{
    struct Case
    {
        float inGainDb;
        float mixDb;
        double tailDb; // relative to both at 0 dB
    };
    // Input gain and mix add in dB: −10 in and −20 mix give −30 relative to the 0/0 reference.
    const Case cases[] = {{0, -20, -20}, {-10, 0, -10}, {-10, -20, -30}};
    const double reference = burstTailDb({0, 0, 1000, 0.5f}, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inGainDb << " dB in, " << c.mixDb << " dB mix");
        EXPECT_NEAR(burstTailDb({c.inGainDb, c.mixDb, 1000, 0.5f}, 1000) - reference, c.tailDb,
                    0.5);
    }
}

TEST(Reverb, StereoTailIsWideAndMonoWorks)
{
    // Default parameters, half a second of impulse response.
    const std::vector<float> stereo = impulseTail({}, 2, kRate / 2);
    double lr = 0, ll = 0, rr = 0;
    for (size_t n = 0; n < kRate / 2; ++n) {
        lr += double(stereo[2 * n]) * stereo[2 * n + 1];
        ll += double(stereo[2 * n]) * stereo[2 * n];
        rr += double(stereo[2 * n + 1]) * stereo[2 * n + 1];
    }
    EXPECT_GT(ll, 1e-3);
    EXPECT_NEAR(ll, rr, 0.5 * ll); // both sides about as loud
    // The normalised cross-correlation of the sides stays under 0.3, so they are largely
    // decorrelated.
    EXPECT_LT(std::abs(lr) / std::sqrt(ll * rr), 0.3);

    const std::vector<float> mono = impulseTail({}, 1, kRate / 2);
    // The mono tail must carry energy between 50 and 150 ms, and every sample must be finite.
    EXPECT_GT(channelRms(mono, 1, 0, kRate / 20, kRate / 10), 1e-4);
    for (const float v : mono) {
        ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(Reverb, ResetAndSwitchingOffDropTheTail)
{
    // Feeds 250 ms of a loud 500 Hz tone into a 3 s reverb, runs the action, then returns the left
    // RMS of the next 250 ms of silence, which only the tail can fill.
    const auto silenceAfter = [](auto&& action) {
        Reverb reverb(kRate, 2, {0, 0, 3000, 0.999f});
        std::vector<float> x = sine(kRate / 4, 2, kRate, 500, 0.9);
        reverb.process(x.data(), kRate / 4);
        action(reverb);
        std::vector<float> silence(kRate / 4 * 2, 0.0f);
        reverb.process(silence.data(), kRate / 4);
        return channelRms(silence, 2, 0, 0, kRate / 4);
    };
    // With no action, the tail still rings above 0.01.
    EXPECT_GT(silenceAfter([](Reverb&) {}), 1e-2);
    EXPECT_LT(silenceAfter([](Reverb& r) { r.reset(); }), 1e-12);
    // Going through −96 dB mix and back must also discard the stored tail.
    EXPECT_LT(silenceAfter([](Reverb& r) {
                  r.setParameters({0, -96, 3000, 0.999f});
                  r.setParameters({0, 0, 3000, 0.999f});
              }),
              1e-12);
}

TEST(Reverb, ClampsParametersToTheirRanges)
{
    // In-gain over 0, mix under −96, time over 3000 ms and ratio over 0.999 are each held at the
    // edge of their range.
    Reverb reverb(kRate, 2, {10, -200, 5000, 2});
    ReverbParameters p = reverb.parameters();
    EXPECT_EQ(p.inGainDb, 0.0f);
    EXPECT_EQ(p.reverbMixDb, -96.0f);
    EXPECT_EQ(p.reverbTimeMs, 3000.0f);
    EXPECT_EQ(p.highFreqRtRatio, 0.999f);
    // Low ends are −96 dB in-gain, 0.001 ms and 0.001 ratio; a NaN mix becomes 0 dB.
    reverb.setParameters({-200, NAN, 0, 0});
    p = reverb.parameters();
    EXPECT_EQ(p.inGainDb, -96.0f);
    EXPECT_EQ(p.reverbMixDb, 0.0f);
    EXPECT_EQ(p.reverbTimeMs, 0.001f);
    EXPECT_EQ(p.highFreqRtRatio, 0.001f);
    EXPECT_THROW(Reverb(kRate, 0), std::invalid_argument);
}
