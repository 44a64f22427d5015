#pragma once
// Tempo, pitch and playback rate of a tempo stream (SoundTouch). At the neutral settings
// (tempo 0 %, pitch 0, the source's own rate) the stage is skipped: the samples pass
// untouched and cost nothing. Used by the update thread only.

#include <SoundTouch.h>

#include <cstdint>
#include <vector>

namespace velmora::audio::engine {

class TempoStage
{
public:
    TempoStage(int rate, int channels);

    // Takes effect at the next process(). `freq` 0 means the source's own rate.
    void configure(float tempoPercent, float pitchSemitones, float freq);
    bool bypassed() const { return bypass_; }

    // Feeds `frames` frames and returns the frames ready in output() (valid until the next
    // call). At the end of the source, call with end = true to drain the stage.
    int64_t process(const float* in, int64_t frames, bool end);
    const float* output() const { return out_.data(); }

    // Source frames per stage output frame (1 when bypassed).
    double speed() const { return speed_; }
    // Source frames fed but not yet given out.
    double pendingSourceFrames() const;
    void clear();
    // Output frames waiting inside the stretcher.
    int64_t ready() const;

private:
    int rate_;
    int channels_;
    bool bypass_ = true;
    double speed_ = 1.0;
    soundtouch::SoundTouch touch_;
    std::vector<float> out_;
};

} // namespace velmora::audio::engine
