/*
 * Builds a real FFT plan and a periodic Hann window once, then reuses them, with fixed working
 * buffers, on every compute() call. compute() averages each frame's channels to mono, applies the
 * window, and pads with zeros up to 1024 samples. It then runs kiss_fftr and turns the first 512
 * complex bins into scaled magnitudes.
 */
#include "audio/dsp/Spectrum.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace velmora::audio::dsp {

struct Spectrum::Plan
{
    struct ConfigDeleter
    {
        void operator()(kiss_fftr_state* cfg) const { kiss_fftr_free(cfg); }
    };

    std::unique_ptr<kiss_fftr_state, ConfigDeleter> cfg;
    std::array<float, kSize> window{};
    std::array<kiss_fft_scalar, kSize> time{};
    // A real FFT of 1024 samples yields 513 bins; the last bin, at the Nyquist frequency, is
    // computed but never copied out.
    std::array<kiss_fft_cpx, kBins + 1> freq{};
};

Spectrum::Spectrum() : plan_(std::make_unique<Plan>())
{
    plan_->cfg.reset(kiss_fftr_alloc(int(kSize), 0, nullptr, nullptr));
    if (!plan_->cfg) {
        throw std::bad_alloc();
    }
    // Periodic Hann window: its samples sum to kSize / 2.
    for (size_t n = 0; n < kSize; ++n) {
        plan_->window[n] =
            float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(n) / double(kSize)));
    }
}

Spectrum::~Spectrum() = default;

void Spectrum::compute(const float* interleaved, size_t frames, int channels,
                       std::span<float, kBins> magnitudes)
{
    Plan& p = *plan_;
    // With no data or no channels, the whole time buffer is zero-filled, so every magnitude comes
    // out 0; the stride stays at least 1.
    if (interleaved == nullptr || channels < 1) {
        frames = 0;
    }
    const size_t used = std::min(frames, kSize);
    const size_t stride = size_t(std::max(channels, 1));
    const float channelScale = 1.0f / float(stride);
    for (size_t n = 0; n < used; ++n) {
        const float* frame = interleaved + n * stride;
        float sum = 0.0f;
        for (size_t c = 0; c < stride; ++c) {
            sum += frame[c];
        }
        p.time[n] = sum * channelScale * p.window[n];
    }
    std::fill(p.time.begin() + std::ptrdiff_t(used), p.time.end(), 0.0f);

    kiss_fftr(p.cfg.get(), p.time.data(), p.freq.data());

    // A sine of amplitude A centred on bin k gives |X[k]| = A * sum(window) / 2.
    constexpr float scale = 2.0f / (float(kSize) / 2.0f);
    // Example: the window sums to 512, so a sine of amplitude 1 gives |X[k]| = 256, and 256 * (2 /
    // 512) = 1.0.
    for (size_t k = 0; k < kBins; ++k) {
        magnitudes[k] = std::hypot(p.freq[k].r, p.freq[k].i) * scale;
    }
}

} // namespace velmora::audio::dsp
