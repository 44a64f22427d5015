/*
 * Wraps a SoundTouch stretcher for one stream. configure() clamps the tempo, pitch and rate
 * settings and, at the neutral settings, switches to a bypass. process() then either copies input
 * straight into the fixed output buffer or feeds the stretcher and takes out what fits.
 * pendingSourceFrames() and ready() report what the stretcher still holds, so callers can place
 * its output in source time.
 */
#include "TempoStage.h"

#include <algorithm>
#include <cstring>

namespace velmora::audio::engine {

TempoStage::TempoStage(int rate, int channels) : rate_(rate), channels_(channels)
{
    touch_.setSampleRate(uint32_t(rate));
    touch_.setChannels(uint32_t(channels));
    // Room for 16384 frames, which caps every process() result.
    out_.resize(size_t(16384 * channels));
}

void TempoStage::configure(float tempoPercent, float pitchSemitones, float freq)
{
    tempoPercent = std::clamp(tempoPercent, -95.0f, 5000.0f);
    pitchSemitones = std::clamp(pitchSemitones, -60.0f, 60.0f);
    if (freq <= 0.0f) {
        freq = float(rate_);
    }
    freq = std::clamp(freq, float(rate_) / 20.0f, float(rate_) * 20.0f);
    // A freq of 0 was turned into rate_ above, so it also counts as neutral.
    const bool neutral = tempoPercent == 0.0f && pitchSemitones == 0.0f && freq == float(rate_);
    if (neutral != bypass_) {
        // Leaving or entering the bypass starts the stretcher afresh; a few ms of its
        // pipeline are dropped rather than played late.
        touch_.clear();
    }
    bypass_ = neutral;
    const double rateRatio = double(freq) / rate_;
    const double tempo = 1.0 + tempoPercent / 100.0;
    // For example, tempo +100 % with freq at twice rate_ gives 2.0 × 2.0 = 4 source frames per
    // output frame.
    speed_ = neutral ? 1.0 : tempo * rateRatio;
    if (!neutral) {
        touch_.setTempo(tempo);
        touch_.setPitchSemiTones(pitchSemitones);
        touch_.setRate(rateRatio);
    }
}

int64_t TempoStage::process(const float* in, int64_t frames, bool end)
{
    if (bypass_) {
        // The copy is capped at the buffer's capacity; the returned count says how much was taken.
        frames = std::min<int64_t>(frames, int64_t(out_.size()) / channels_);
        std::memcpy(out_.data(), in, size_t(frames * channels_) * sizeof(float));
        return frames;
    }
    if (frames > 0) {
        touch_.putSamples(in, uint32_t(frames));
    }
    if (end) {
        touch_.flush();
    }
    // Whatever does not fit stays in SoundTouch for the next call.
    const auto capacity = uint32_t(out_.size() / size_t(channels_));
    return touch_.receiveSamples(out_.data(), capacity);
}

double TempoStage::pendingSourceFrames() const
{
    if (bypass_) {
        return 0.0;
    }
    auto& touch = const_cast<soundtouch::SoundTouch&>(touch_);
    // Input not yet processed counts one to one; each finished output frame stands for speed_
    // source frames.
    return touch.numUnprocessedSamples() + double(touch.numSamples()) * speed_;
}

int64_t TempoStage::ready() const
{
    return bypass_ ? 0 : int64_t(const_cast<soundtouch::SoundTouch&>(touch_).numSamples());
}

void TempoStage::clear()
{
    touch_.clear();
}

} // namespace velmora::audio::engine
