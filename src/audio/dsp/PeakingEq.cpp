#include "audio/dsp/PeakingEq.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace velmora::audio::dsp {

PeakingEq::PeakingEq(int sampleRate, int channels, const PeakingEqParameters& parameters)
    : sampleRate_(sampleRate), channels_(channels)
{
    if (sampleRate < 1 || channels < 1) {
        throw std::invalid_argument("PeakingEq: sample rate and channel count must be positive");
    }
    state_.resize(size_t(channels));
    setParameters(parameters);
}

void PeakingEq::setParameters(const PeakingEqParameters& parameters)
{
    PeakingEqParameters p = parameters;
    // NaN from a corrupt source must not reach the filter: it would stick in the state.
    if (!std::isfinite(p.centerHz)) {
        p.centerHz = PeakingEqParameters{}.centerHz;
    }
    if (!std::isfinite(p.bandwidthSemitones)) {
        p.bandwidthSemitones = PeakingEqParameters{}.bandwidthSemitones;
    }
    if (!std::isfinite(p.gainDb)) {
        p.gainDb = 0.0f;
    }
    p.centerHz = std::clamp(p.centerHz, kMinCenterHz, kMaxCenterHz);
    p.centerHz = std::min(p.centerHz, 0.45f * float(sampleRate_));
    p.bandwidthSemitones = std::clamp(p.bandwidthSemitones, kMinBandwidth, kMaxBandwidth);
    p.gainDb = std::clamp(p.gainDb, -kMaxGainDb, kMaxGainDb);
    params_ = p;
    updateCoefficients();
}

void PeakingEq::updateCoefficients()
{
    const bool wasBypassed = bypass_;
    bypass_ = params_.gainDb == 0.0f;
    if (bypass_ && !wasBypassed) {
        // The identity filter's state in this form is zero, so leaving the bypass later
        // continues seamlessly from here.
        reset();
    }
    if (bypass_) {
        return;
    }
    // Audio EQ Cookbook (R. Bristow-Johnson) peaking filter, bandwidth in octaves.
    const double a = std::pow(10.0, double(params_.gainDb) / 40.0);
    const double w0 = 2.0 * std::numbers::pi * double(params_.centerHz) / double(sampleRate_);
    const double sinW0 = std::sin(w0);
    const double cosW0 = std::cos(w0);
    const double octaves = double(params_.bandwidthSemitones) / 12.0;
    const double alpha = sinW0 * std::sinh(std::numbers::ln2 / 2.0 * octaves * w0 / sinW0);
    const double a0 = 1.0 + alpha / a;
    b0_ = (1.0 + alpha * a) / a0;
    b1_ = -2.0 * cosW0 / a0;
    b2_ = (1.0 - alpha * a) / a0;
    a1_ = b1_;
    a2_ = (1.0 - alpha / a) / a0;
}

void PeakingEq::process(float* interleaved, size_t frames)
{
    if (bypass_ || interleaved == nullptr) {
        return;
    }
    const size_t channels = size_t(channels_);
    for (size_t c = 0; c < channels; ++c) {
        State st = state_[c];
        float* x = interleaved + c;
        for (size_t i = 0; i < frames; ++i, x += channels) {
            const double in = *x;
            const double out = b0_ * in + st.s1;
            st.s1 = b1_ * in - a1_ * out + st.s2;
            st.s2 = b2_ * in - a2_ * out;
            *x = float(out);
        }
        // After the input falls silent the state decays into denormals, which are slow;
        // far below audibility it is zero.
        if (std::abs(st.s1) < 1e-30 && std::abs(st.s2) < 1e-30) {
            st = State{};
        }
        state_[c] = st;
    }
}

void PeakingEq::reset()
{
    std::fill(state_.begin(), state_.end(), State{});
}

} // namespace velmora::audio::dsp
