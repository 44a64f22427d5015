#pragma once
// An algorithmic room reverb with parameters in the manner of DirectX's waves reverb,
// processing float interleaved samples in place:
//   out = in * inputGain + reverb(in * inputGain) * mix
// The reverb is a feedback delay network (eight lines, Hadamard feedback) behind a short
// all-pass diffuser. Its decay time follows reverbTimeMs; above about 5 kHz the decay is
// shortened towards reverbTimeMs * highFreqRtRatio (reached at the top of the band).
// Every channel feeds the network; each output channel takes its own mix of the lines, so
// stereo in gives a wide stereo tail. A mix of -96 dB is off: the reverb is skipped.
//
// Threads: not thread-safe. One thread at a time calls process(), setParameters() and
// reset(); the engine applies parameter changes on the thread that processes, between
// blocks. process() neither allocates nor blocks; construction allocates the delay lines.

#include <array>
#include <cstddef>
#include <vector>

namespace velmora::audio::dsp {

struct ReverbParameters
{
    float inGainDb = 0.0f;          // -96..0
    float reverbMixDb = 0.0f;       // -96..0; -96 is off
    float reverbTimeMs = 1000.0f;   // 0.001..3000
    float highFreqRtRatio = 0.001f; // 0.001..0.999
};

class Reverb
{
public:
    static constexpr float kMinDb = -96.0f;
    static constexpr float kMinTimeMs = 0.001f;
    static constexpr float kMaxTimeMs = 3000.0f;
    static constexpr float kMinRatio = 0.001f;
    static constexpr float kMaxRatio = 0.999f;

    // Throws std::invalid_argument for a rate below 1 Hz or fewer than one channel.
    Reverb(int sampleRate, int channels, const ReverbParameters& parameters = {});

    // Out-of-range values are clamped. The tail in flight is kept, except that switching
    // the mix to off drops it, so switching on again starts from silence.
    void setParameters(const ReverbParameters& parameters);
    // The values in force, after clamping.
    ReverbParameters parameters() const { return params_; }

    // `frames` frames of `channels()` interleaved samples, processed in place.
    void process(float* interleaved, size_t frames);
    // Silences the tail (a new stream starts).
    void reset();

    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }

private:
    static constexpr size_t kLines = 8;
    static constexpr size_t kDiffusers = 4;

    struct Delay
    {
        std::vector<float> buffer;
        size_t pos = 0;
    };

    void updateCoefficients();

    int sampleRate_;
    int channels_;
    ReverbParameters params_;
    float inGain_ = 1.0f;
    float mixGain_ = 1.0f;
    bool wetOn_ = true;
    bool tailCleared_ = true;

    std::array<Delay, kDiffusers> diffusers_;
    std::array<Delay, kLines> lines_;
    // Per-line shelving absorption: DC gain, top-of-band gain, and the one-pole state.
    std::array<float, kLines> gainLow_{};
    std::array<float, kLines> gainHigh_{};
    std::array<float, kLines> lowIn_{};
    std::array<float, kLines> lowOut_{};
    float shelfA_ = 0.0f; // one-pole low-pass coefficients of the shelf's crossover
    float shelfB_ = 0.0f;
};

} // namespace velmora::audio::dsp
