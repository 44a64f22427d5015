#include "audio/dsp/Reverb.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace velmora::audio::dsp {

namespace {

// Lengths at 44.1 kHz, scaled to the actual rate. Mutually prime line lengths around
// 25..40 ms keep the echo density high and avoid common resonances.
constexpr std::array<int, 4> kDiffuserLengths = {142, 107, 379, 277};
constexpr std::array<int, 8> kLineLengths = {1109, 1187, 1277, 1361, 1423, 1493, 1559, 1621};
constexpr float kDiffusion = 0.6f;
constexpr float kCrossoverHz = 5000.0f;
// Keeps the recirculating signal out of the (slow) denormal range; -360 dB.
constexpr float kAntiDenormal = 1e-18f;

// Sign of row `row`, column `col` of the 8x8 Sylvester-Hadamard matrix.
constexpr float hadamardSign(size_t row, size_t col)
{
    return (std::popcount(row & col) & 1) != 0 ? -1.0f : 1.0f;
}

// In-place fast Walsh-Hadamard transform, scaled to be orthogonal (lossless).
void hadamard8(std::array<float, 8>& v)
{
    for (size_t h = 1; h < 8; h *= 2) {
        for (size_t i = 0; i < 8; i += 2 * h) {
            for (size_t j = i; j < i + h; ++j) {
                const float a = v[j];
                const float b = v[j + h];
                v[j] = a + b;
                v[j + h] = a - b;
            }
        }
    }
    constexpr float scale = 0.35355339f; // 1 / sqrt(8)
    for (float& x : v) {
        x *= scale;
    }
}

float dbToGain(float db)
{
    return std::pow(10.0f, db / 20.0f);
}

float clampFinite(float value, float lo, float hi, float fallback)
{
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

} // namespace

Reverb::Reverb(int sampleRate, int channels, const ReverbParameters& parameters)
    : sampleRate_(sampleRate), channels_(channels)
{
    if (sampleRate < 1 || channels < 1) {
        throw std::invalid_argument("Reverb: sample rate and channel count must be positive");
    }
    const double scale = double(sampleRate) / 44100.0;
    for (size_t i = 0; i < kDiffusers; ++i) {
        const auto len = std::max<size_t>(1, size_t(std::lround(kDiffuserLengths[i] * scale)));
        diffusers_[i].buffer.assign(len, 0.0f);
    }
    for (size_t i = 0; i < kLines; ++i) {
        const auto len = std::max<size_t>(1, size_t(std::lround(kLineLengths[i] * scale)));
        lines_[i].buffer.assign(len, 0.0f);
    }
    // Bilinear one-pole low-pass at the crossover: unity at DC, zero at the top.
    const double fc = std::min(double(kCrossoverHz), 0.45 * sampleRate);
    const double k = std::tan(std::numbers::pi * fc / sampleRate);
    shelfA_ = float(k / (1.0 + k));
    shelfB_ = float((1.0 - k) / (1.0 + k));
    setParameters(parameters);
}

void Reverb::setParameters(const ReverbParameters& parameters)
{
    const ReverbParameters defaults;
    ReverbParameters p;
    p.inGainDb = clampFinite(parameters.inGainDb, kMinDb, 0.0f, defaults.inGainDb);
    p.reverbMixDb = clampFinite(parameters.reverbMixDb, kMinDb, 0.0f, defaults.reverbMixDb);
    p.reverbTimeMs =
        clampFinite(parameters.reverbTimeMs, kMinTimeMs, kMaxTimeMs, defaults.reverbTimeMs);
    p.highFreqRtRatio =
        clampFinite(parameters.highFreqRtRatio, kMinRatio, kMaxRatio, defaults.highFreqRtRatio);
    params_ = p;
    updateCoefficients();
}

void Reverb::updateCoefficients()
{
    inGain_ = dbToGain(params_.inGainDb);
    wetOn_ = params_.reverbMixDb > kMinDb;
    mixGain_ = wetOn_ ? dbToGain(params_.reverbMixDb) : 0.0f;
    if (!wetOn_) {
        reset();
    }
    // A line of m samples must lose 60 dB per reverb time: g = 10^(-3 m / (T fs)).
    const double lowFrames = double(params_.reverbTimeMs) / 1000.0 * sampleRate_;
    const double highFrames = lowFrames * params_.highFreqRtRatio;
    for (size_t i = 0; i < kLines; ++i) {
        const double m = double(lines_[i].buffer.size());
        gainLow_[i] = float(std::pow(10.0, -3.0 * m / lowFrames));
        gainHigh_[i] = float(std::pow(10.0, -3.0 * m / highFrames));
    }
}

void Reverb::reset()
{
    if (tailCleared_) {
        return;
    }
    for (Delay& d : diffusers_) {
        std::fill(d.buffer.begin(), d.buffer.end(), 0.0f);
        d.pos = 0;
    }
    for (Delay& d : lines_) {
        std::fill(d.buffer.begin(), d.buffer.end(), 0.0f);
        d.pos = 0;
    }
    lowIn_.fill(0.0f);
    lowOut_.fill(0.0f);
    tailCleared_ = true;
}

void Reverb::process(float* interleaved, size_t frames)
{
    if (interleaved == nullptr) {
        return;
    }
    const size_t channels = size_t(channels_);
    if (!wetOn_) {
        if (inGain_ != 1.0f) {
            for (size_t i = 0; i < frames * channels; ++i) {
                interleaved[i] *= inGain_;
            }
        }
        return;
    }
    tailCleared_ = false;
    const float inputScale = inGain_ / float(channels);
    for (size_t n = 0; n < frames; ++n) {
        float* frame = interleaved + n * channels;
        float x = 0.0f;
        for (size_t c = 0; c < channels; ++c) {
            x += frame[c];
        }
        x *= inputScale;

        // Schroeder all-pass diffusers smear the attack before it enters the network.
        for (Delay& d : diffusers_) {
            const float delayed = d.buffer[d.pos];
            const float w = x + kDiffusion * delayed;
            x = delayed - kDiffusion * w;
            d.buffer[d.pos] = w;
            d.pos = d.pos + 1 == d.buffer.size() ? 0 : d.pos + 1;
        }

        std::array<float, kLines> v;
        for (size_t i = 0; i < kLines; ++i) {
            const float y = lines_[i].buffer[lines_[i].pos];
            // First-order shelf: gainLow below the crossover, gainHigh above.
            const float low = shelfA_ * (y + lowIn_[i]) + shelfB_ * lowOut_[i];
            lowIn_[i] = y;
            lowOut_[i] = low;
            v[i] = gainHigh_[i] * y + (gainLow_[i] - gainHigh_[i]) * low;
        }

        // Each output channel takes a different row of the matrix: uncorrelated sides.
        for (size_t c = 0; c < channels; ++c) {
            const size_t row = c % 7 + 1;
            float wet = 0.0f;
            for (size_t i = 0; i < kLines; ++i) {
                wet += hadamardSign(row, i) * v[i];
            }
            frame[c] = frame[c] * inGain_ + wet * 0.35355339f * mixGain_;
        }

        hadamard8(v);
        for (size_t i = 0; i < kLines; ++i) {
            Delay& d = lines_[i];
            d.buffer[d.pos] = v[i] + x * 0.35355339f + kAntiDenormal;
            d.pos = d.pos + 1 == d.buffer.size() ? 0 : d.pos + 1;
        }
    }
}

} // namespace velmora::audio::dsp
