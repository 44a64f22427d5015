/*
 * Checks Spectrum::compute, which fills kBins magnitudes from interleaved frames. The tests check
 * tone position and peak height across rates and channel masks, and exact amplitude for a tone
 * centred on a bin. They also check all-zero output for silence, null data and zero channels, and
 * finite output for short input.
 */
#include "audio/dsp/Spectrum.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmora::audio::dsp;
using namespace velmora::audio::dsp::test;

namespace {

using Bins = std::array<float, Spectrum::kBins>;

size_t peakBin(const Bins& bins)
{
    // Index of the first largest bin.
    return size_t(std::max_element(bins.begin(), bins.end()) - bins.begin());
}

} // namespace

TEST(Spectrum, ToneLandsInItsBinNearFullScale)
{
    struct Case
    {
        int rate;
        double hz;
        int channels;
        unsigned mask;
        double peak; // expected magnitude at the peak bin
    };
    // Between bins the Hann window reads up to 1.4 dB low, hence the lower bound.
    const Case cases[] = {
        {44100, 1000, 1, 0b1, 1.0},   {44100, 1000, 2, 0b11, 1.0},
        {48000, 5000, 2, 0b11, 1.0},  {22050, 440, 1, 0b1, 1.0},
        {44100, 15000, 2, 0b11, 1.0}, {44100, 1000, 2, 0b01, 0.5}, // one side of two
    };
    Spectrum spectrum;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.rate << ", mask " << c.mask);
        const std::vector<float> x = sine(Spectrum::kSize, c.channels, c.rate, c.hz, 1.0, c.mask);
        Bins bins{};
        spectrum.compute(x.data(), Spectrum::kSize, c.channels, bins);
        // A tone at k × rate / kSize Hz lands in bin k, so the expected bin is that product
        // rounded.
        const auto expected = double(std::lround(c.hz * Spectrum::kSize / c.rate));
        EXPECT_NEAR(double(peakBin(bins)), expected, 1.0);
        // 0.84 is about −1.5 dB, just below the Hann window's worst 1.4 dB loss between bins.
        EXPECT_GE(bins[peakBin(bins)], c.peak * 0.84);
        EXPECT_LE(bins[peakBin(bins)], c.peak * 1.01);
    }
}

TEST(Spectrum, ToneCentredOnABinReadsItsAmplitude)
{
    Spectrum spectrum;
    // Exactly bin 23's centre frequency, so the window loses nothing and the peak reads the
    // amplitude within 1%.
    const double hz = 23.0 * 44100 / Spectrum::kSize;
    for (const double amp : {1.0, 0.5, 0.01}) {
        const std::vector<float> x = sine(Spectrum::kSize, 2, 44100, hz, amp);
        Bins bins{};
        spectrum.compute(x.data(), Spectrum::kSize, 2, bins);
        EXPECT_EQ(peakBin(bins), 23u);
        EXPECT_NEAR(bins[23], amp, amp * 0.01);
        // A Hann window leaks into the neighbours only: far bins stay near zero.
        EXPECT_LT(bins[40], amp * 1e-3);
    }
}

TEST(Spectrum, SilenceShortAndMissingInput)
{
    Spectrum spectrum;
    Bins bins;
    // Seeded with 7 so the checks prove that compute overwrites every bin.
    bins.fill(7.0f);
    const std::vector<float> silence(Spectrum::kSize * 2, 0.0f);
    spectrum.compute(silence.data(), Spectrum::kSize, 2, bins);
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);

    // 100 frames: padded with silence, still finite, and the tone still shows.
    const std::vector<float> shortTone = sine(100, 2, 44100, 5000, 1.0);
    spectrum.compute(shortTone.data(), 100, 2, bins);
    // A 100-frame tone is smeared across many bins, hence the 6-bin margin around its expected
    // bin.
    EXPECT_NEAR(double(peakBin(bins)), 5000.0 * Spectrum::kSize / 44100, 6.0);
    for (const float v : bins) {
        ASSERT_TRUE(std::isfinite(v));
    }

    bins.fill(7.0f);
    // Null data and zero channels both clear every bin rather than leaving the old values.
    spectrum.compute(nullptr, Spectrum::kSize, 2, bins);
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);
    bins.fill(7.0f);
    spectrum.compute(silence.data(), Spectrum::kSize, 0, bins);
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);
}
