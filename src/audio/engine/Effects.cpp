/*
 * Wraps one processor chosen at construction: a peaking EQ band for PeakingEq, a reverb for any
 * other type. Processing and reset go to whichever processor exists, and each get/set overload
 * copies parameters between the library's structs and the dsp ones, returning false when the
 * effect holds the other processor.
 */
#include "Effects.h"

namespace velmora::audio::engine {

Effect::Effect(FxType type, int rate, int channels) : type_(type)
{
    // Exactly one of eq_ and reverb_ is set from here on; process and reset rely on that, so
    // neither is checked for null.
    if (type == FxType::PeakingEq) {
        eq_ = std::make_unique<dsp::PeakingEq>(rate, channels);
    } else {
        reverb_ = std::make_unique<dsp::Reverb>(rate, channels);
    }
}

// Both processors pass the sound untouched at their neutral settings (0 dB band, -96 dB
// reverb mix) without doing the arithmetic, so a neutral chain is bit-exact and cheap.
void Effect::process(float* interleaved, size_t frames)
{
    if (eq_) {
        eq_->process(interleaved, frames);
    } else {
        reverb_->process(interleaved, frames);
    }
}

void Effect::reset()
{
    if (eq_) {
        eq_->reset();
    } else {
        reverb_->reset();
    }
}

bool Effect::get(PeakingEqParameters& out) const
{
    if (!eq_) {
        return false;
    }
    const dsp::PeakingEqParameters p = eq_->parameters();
    // Aggregate order maps centerHz, bandwidthSemitones, gainDb onto the library struct's fields
    // by position.
    out = {p.centerHz, p.bandwidthSemitones, p.gainDb};
    return true;
}

bool Effect::set(const PeakingEqParameters& in)
{
    if (!eq_) {
        return false;
    }
    eq_->setParameters({in.center, in.bandwidth, in.gain});
    return true;
}

bool Effect::get(ReverbParameters& out) const
{
    if (!reverb_) {
        return false;
    }
    const dsp::ReverbParameters p = reverb_->parameters();
    out = {p.inGainDb, p.reverbMixDb, p.reverbTimeMs, p.highFreqRtRatio};
    return true;
}

// An EQ effect returns false here and keeps its parameters unchanged.
bool Effect::set(const ReverbParameters& in)
{
    if (!reverb_) {
        return false;
    }
    reverb_->setParameters({in.inGain, in.reverbMix, in.reverbTime, in.highFreqRtRatio});
    return true;
}

} // namespace velmora::audio::engine
