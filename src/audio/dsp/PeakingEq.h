#pragma once
// One peaking equaliser band (a parametric EQ band in the manner of DirectX's PARAMEQ),
// processing float interleaved samples in place.
//
// Threads: not thread-safe. One thread at a time calls process(), setParameters() and
// reset(); the engine applies parameter changes on the thread that processes, between
// blocks. process() neither allocates nor blocks; construction allocates the per-channel
// state.

#include <cstddef>
#include <vector>

namespace velmora::audio::dsp {

struct PeakingEqParameters
{
    float centerHz = 8000.0f;         // 80..16000, and kept below the Nyquist frequency
    float bandwidthSemitones = 12.0f; // 1..36
    float gainDb = 0.0f;              // -15..+15; exactly 0 passes the sound untouched
};

class PeakingEq
{
public:
    static constexpr float kMinCenterHz = 80.0f;
    static constexpr float kMaxCenterHz = 16000.0f;
    static constexpr float kMinBandwidth = 1.0f;
    static constexpr float kMaxBandwidth = 36.0f;
    static constexpr float kMaxGainDb = 15.0f;

    // Throws std::invalid_argument for a rate below 1 Hz or fewer than one channel.
    PeakingEq(int sampleRate, int channels, const PeakingEqParameters& parameters = {});

    // Out-of-range values are clamped; the filter state is kept, so a slider move does not
    // click. A centre above 0.45 of the sample rate is lowered to it.
    void setParameters(const PeakingEqParameters& parameters);
    // The values in force, after clamping.
    PeakingEqParameters parameters() const { return params_; }

    // `frames` frames of `channels()` interleaved samples, filtered in place.
    void process(float* interleaved, size_t frames);
    // Forgets the past input (a new stream starts).
    void reset();

    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }

private:
    struct State
    {
        double s1 = 0.0;
        double s2 = 0.0;
    };

    void updateCoefficients();

    int sampleRate_;
    int channels_;
    PeakingEqParameters params_;
    bool bypass_ = true;
    // Normalised biquad (a0 = 1), transposed direct form II: double state keeps the low
    // bands (80 Hz at 48 kHz has poles very near 1) accurate.
    double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
    std::vector<State> state_;
};

} // namespace velmora::audio::dsp
