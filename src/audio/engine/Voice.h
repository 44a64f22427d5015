#pragma once
// One playable channel at run time: the update thread produces its sound (source, chain,
// tempo stage, resampler) into an AudioRing, and the output's mixing callback consumes it.
//
// Threads and ownership:
// - control calls (play, pause, stop, requestSeek, attributes) come from any thread and only
//   store atomics, except requestSeek, which takes seekMutex_ for the target alone;
// - produce() runs on the update thread only and owns the source, the tempo stage, the
//   resampler and everything named producer*;
// - mix() runs on the output's thread only and owns everything named consumer*; it takes
//   no lock, never allocates and never waits;
// - a seek is a hand-shake: control bumps seekRequest_, the producer seeks, writes the new
//   place's sound behind the old sound still queued and publishes seekDone_ with the ring
//   index where it starts, the consumer skips to it.
// - a re-make (the effects changed) is a hand-shake of the same kind without the silence: the
//   producer makes the sound again from the heard place behind the old sound, the consumer
//   goes on with the old until it may take the new one up, and crossfades there.
// Lock order: seekMutex_ is a leaf.

#include "AudioRing.h"
#include "MixProgress.h"
#include "Resampler.h"
#include "Source.h"
#include "SpscQueue.h"
#include "TempoStage.h"
#include "audio/AudioLibrary.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace velmora::audio::engine {

class Voice
{
public:
    Voice(std::shared_ptr<Source> source, bool tempoStage, bool loop, int outRate);

    const std::shared_ptr<Source>& source() const { return source_; }

    // Control, any thread.
    void play();
    void pause();
    void stop();
    void requestSeek(int64_t frame);
    // Plays on the output right after `gate`'s last sample (its natural end), in the same
    // output block: a gapless join. Set before play(); `gate` is kept alive by this voice.
    void queueAfter(std::shared_ptr<Voice> gate);
    // The channel was freed: the sound fades out, and then released() tells the update
    // thread it may take the voice off the mixer.
    void release() { release_.store(true, std::memory_order_release); }
    bool released() const { return released_.load(std::memory_order_acquire); }
    ActiveState active() const;
    // Played to the end, and no seek asked since.
    bool ended() const
    {
        return consumerDrained_.load(std::memory_order_acquire) &&
               seekRequest_.load(std::memory_order_acquire) ==
                   consumerApplied_.load(std::memory_order_acquire);
    }
    // Source frames mixed; given the output's frames played (Output::playedFrames()), the
    // source frames heard: the output may hold the mixed sound a while before it is heard.
    // Heard, it never steps back between two calls while the voice plays on (the output's
    // clock may be corrected by a few frames), except where the sound jumps (a seek, a loop).
    int64_t positionFrames(int64_t played = -1) const;
    void setVolume(float v) { volume_.store(v, std::memory_order_relaxed); }
    float volume() const { return volume_.load(std::memory_order_relaxed); }
    bool hasTempo() const { return tempo_ != nullptr; }
    void setTempo(float percent, float pitch, float freq);
    // The sound already made was made with effects that have changed since (their settings,
    // an effect or a DSP added or removed): it is made again from what is heard, so the
    // change is heard at once. Calls close together (a dragged slider) are gathered into one
    // re-make every tenth of a second at most; the last settings are always the ones heard.
    void remake();

    // Update thread. Produces up to `budget` output frames; returns the frames written.
    // `played`: the output's frames played (Output::playedFrames()), where a re-make starts.
    int64_t produce(int64_t budget, int64_t played = -1);
    bool wantsData() const;
    // Update thread: how long the producer may sleep before this voice wants topping up (0:
    // now). A voice with nothing to make answers `idle`.
    double secondsUntilWanted(double idle) const;
    // Output frames at which a pass's end was mixed (oldest first).
    const int64_t* heardEnd() const { return heardEnds_.front(); }
    // Whether an end has been queued for mixing (the update thread then watches closely).
    bool endAhead() const { return producerFinished_.load(std::memory_order_relaxed) && !ended(); }
    void popHeardEnd() { heardEnds_.pop(); }
    // Update thread: whether the final pass has been decoded since the last call.
    bool takeDecodeEnd() { return std::exchange(producerDecodeEnd_, false); }

    // Output thread. A voice that starts or stops sounding in the middle of its track (pause,
    // resume, stop, seek, freed while playing) is ramped in or out over a few milliseconds
    // against clicks, without moving its position; its own start and end are not touched.
    // `hold`: frames at the start of the block where a freed voice ramps out; a track
    // starting from its beginning in this block waits for them. `remakeHere`: a re-made
    // stretch may be taken up in this block (an output that rewrites its queue allows it only
    // right after stepping back to what is heard). Returns the frames this voice ramped out
    // because it was freed.
    int mix(float* stereo, int frames, int64_t outputFrame, int hold = 0, bool remakeHere = true);
    // Output thread: whether the last mix() was steady: the voice sounded all through it
    // and read exactly `frames` frames with nothing else changing, or it was silent all
    // through and changed nothing. Only over steady blocks can rewind() step back.
    bool steady() const { return consumerSteady_; }
    // Any thread: whether a re-made stretch is waiting to be taken up by mix().
    bool remakeWaiting() const
    {
        return remakeDone_.load(std::memory_order_acquire) !=
               consumerRemake_.load(std::memory_order_acquire);
    }
    // Output thread: whether the last mix() left silence for want of sound (a seek not yet
    // made, an empty ring) while the voice plays.
    bool starved() const { return consumerStarved_; }
    // Output thread: undoes the last `frames` frames of steady mixing (the output replaces
    // sound it queued and has not played): they are read again, the position steps back.
    void rewind(int64_t frames);
    // Output thread: frames mix() can fill now without a gap (`limit` when nothing is
    // missing: not playing, at its end, fed by pushes, waiting behind another voice).
    int64_t available(int64_t limit) const;
    // Output thread: freed, and still to ramp out (mixed first, see mix()).
    bool releasing() const { return release_.load(std::memory_order_acquire) && consumerAudible_; }
    // Output thread: whether the voice waits for another one to end (mixed after the others).
    bool queued() const { return gate_.load(std::memory_order_acquire) != nullptr; }
    // Whether mix() could fill `frames` without a gap the producer would close soon.
    bool ready(int frames) const;
    // Output thread: whether mix() has anything to do now: sound to play (playing and not at
    // its end), a seek to take up, or a ramp out still to be played.
    bool sounding() const;

    // Any thread: the last `frames` frames heard (stereo, output rate, before the volume).
    int64_t copyHeard(float* stereo, int64_t frames) const
    {
        return ring_.copyHeard(stereo, frames);
    }
    int outRate() const { return outRate_; }

private:
    struct Marker
    {
        uint32_t generation = 0;
        uint32_t remake = 0; // the re-made stretch it belongs to
        int64_t ringIndex = 0;
        double sourceFrame = 0;
        double ratio = 0; // source frames per output frame
    };
    struct EndMark
    {
        uint32_t generation = 0;
        uint32_t remake = 0;
        int64_t ringIndex = 0;
        bool final = false;
    };

    void producerSeek(uint32_t request);
    void producerAppend(const float* stereo, int64_t frames, double sourceAtEnd);
    int64_t producerFlushPending(int64_t budget);
    void producerEnd();
    // A re-make asked for: -1 none (or one that must wait for the consumer), else how long
    // until it is due.
    int64_t producerRemakeWaitNs() const;
    void producerRemake(int64_t played);
    double ratio() const;
    static int64_t steadyNs();
    // A raised-cosine ramp from 0 towards 1 over `length` frames, frame `i`; its slope is
    // gentle at both ends, so the ramped wave never steps further than the wave itself.
    static float rampGain(int64_t i, int64_t length)
    {
        return 0.5f - 0.5f * std::cos(float(M_PI) * float(i + 1) / float(length + 1));
    }
    // Consumer: a ramp down over the sound ahead, consuming nothing; returns the frames added.
    int consumerFadeOut(float* stereo, int frames, float gain);
    // Consumer: the next `frames` frames, ramped up from where the fade-in stands.
    void consumerFadeIn(float* stereo, int64_t frames, float gain);
    int mixBlock(float* stereo, int frames, int64_t outputFrame, int hold, bool remakeHere);
    // Consumer: the source frame heard at the read index, from the marker in force.
    void consumerFollowMarker();
    // Consumer: the voice starts reading at output frame `at` after not reading (a start, a
    // resume, a seek taken up) or after a loop's end.
    void consumerBeginStretch(int64_t at, uint32_t applied);
    void consumerFollowMarkers(uint32_t applied);
    void consumerPublish();
    // Consumer: how far into the re-made stretch the sound at the read index lies (negative:
    // it starts later).
    int64_t consumerRemakeOffset() const;
    // Consumer: frames of sound ahead of the read index without a gap.
    int64_t consumerAhead() const;
    // Consumer: where a waiting re-made stretch is taken up in this block: the frames of old
    // sound still to be played first, or -1 to take it up now.
    int64_t consumerRemakeLead(bool remakeHere) const;
    // Consumer: goes over to the re-made stretch, crossfading from the old sound; returns the
    // frames mixed.
    int consumerTakeUpRemake(float* stereo, int frames, float gain);
    // Whether a marker's re-made stretch is older or newer than the one being played.
    int32_t remakeAge(uint32_t remake) const
    {
        return int32_t(consumerRemake_.load(std::memory_order_relaxed) - remake);
    }

    std::shared_ptr<Source> source_;
    std::unique_ptr<TempoStage> tempo_;
    Resampler resampler_;
    AudioRing ring_;
    bool loop_;
    int outRate_;
    int64_t lengthFrames_; // INT64_MAX for a push stream

    // Control.
    std::atomic<int> state_{int(ActiveState::Stopped)};
    // Nothing is decoded before the first play(): channels opened only to be measured cost
    // nothing.
    std::atomic<bool> started_{false};
    std::atomic<float> volume_{1.0f};
    std::atomic<float> tempoPercent_{0.0f};
    std::atomic<float> tempoPitch_{0.0f};
    std::atomic<float> tempoFreq_{0.0f};
    std::atomic<uint32_t> tempoVersion_{0};
    std::atomic<uint32_t> remakeRequest_{0};
    std::atomic<int64_t> remakeAskedNs_{0}; // the last call
    std::atomic<int64_t> remakeFirstNs_{0}; // the first call not re-made yet, 0 when none
    mutable std::mutex seekMutex_;
    int64_t seekTarget_ = 0;
    std::atomic<uint32_t> seekRequest_{0};

    // Producer -> consumer.
    std::atomic<uint32_t> seekDone_{0};
    std::atomic<int64_t> flushAt_{0};
    std::atomic<int64_t> seekDoneFrame_{0};
    std::atomic<bool> producerFinished_{false};
    std::atomic<bool> producerStarved_{false};
    // The last re-made stretch: its count, where it starts in the ring and the source frame
    // there (published after its sound is in).
    std::atomic<uint32_t> remakeDone_{0};
    std::atomic<int64_t> remakeAt_{0};
    std::atomic<double> remakeFrom_{0.0};
    SpscQueue<Marker, 1024> markers_;
    SpscQueue<EndMark, 64> endMarks_;

    // Producer only.
    uint32_t producerSeen_ = 0;
    uint32_t producerTempoSeen_ = 0;
    int64_t producerFed_ = 0; // source frames read since the last seek, from its target
    std::vector<float> producerIn_;
    std::vector<float> producerPending_; // resampled, not yet in the ring
    size_t producerPendingAt_ = 0;
    bool producerDecodeEnd_ = false;
    bool producerEndTold_ = false; // the final end was reported since the last seek
    uint32_t producerRemakeSeen_ = 0;
    uint32_t producerRemakes_ = 0;
    bool producerRemakeFresh_ = false; // no sound made since the last re-make
    int64_t producerLastRemakeNs_ = 0;

    // Release and gapless queueing.
    std::atomic<bool> release_{false};
    std::atomic<bool> released_{false};
    std::shared_ptr<Voice> gateKeep_; // control side only
    std::atomic<Voice*> gate_{nullptr};
    std::atomic<int64_t> endedAt_{-1}; // output frame after the last one of the final end

    // Consumer only (and atomics others read).
    int rampFrames_;
    std::vector<float> consumerScratch_;
    std::vector<float> consumerScratchNew_; // a crossfade's incoming sound
    bool consumerAudible_ = false;
    int64_t consumerFadeIn_ = -1; // frames into a fade-in, -1 when none runs
    std::atomic<uint32_t> consumerApplied_{0};
    Marker consumerMarker_;
    std::atomic<bool> consumerDrained_{false};
    std::atomic<bool> consumerStalled_{false};
    bool consumerSteady_ = true;
    // Where the mixing stands, for positionFrames(): see MixProgress.
    MixProgress consumerProgress_;
    PublishedProgress progress_;
    bool consumerStarved_ = false;
    uint32_t consumerMarks_ = 0;              // end marks passed
    std::atomic<uint32_t> consumerRemake_{0}; // the re-made stretch being played
    std::atomic<int64_t> heardFrame_{0};
    SpscQueue<int64_t, 64> heardEnds_;

    // positionFrames(), under seekMutex_: the last position it gave while following the
    // output, and the jumps and seeks it was given under.
    mutable int64_t shownFrame_ = -1;
    mutable uint32_t shownJumps_ = 0;
    mutable uint32_t shownSeek_ = 0;
};

} // namespace velmora::audio::engine
