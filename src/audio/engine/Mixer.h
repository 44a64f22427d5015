#pragma once
// Mixes the playing voices into the output's 16-bit stereo buffer. The output's thread calls
// mix(); other threads attach and detach voices.
//
// Threads: mix() runs on the output thread and takes no lock, never allocates, never waits.
// attach()/detach() run on any thread under the engine's table lock. A detached voice may
// still be in use by a mix() in progress, so detach() hands it back with the mix epoch it
// must outlive (see retired()).

#include "Voice.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace velmora::audio::engine {

class Mixer
{
public:
    static constexpr int kSlots = 64;
    static constexpr int kMaxFrames = 16384; // the largest block one mix() produces
    // Voices are mixed in steps of this many frames: how finely a rewind can start after a
    // change (12 ms at 44.1 kHz).
    static constexpr int kStepFrames = 512;

    explicit Mixer(int rate);

    int rate() const { return rate_; }

    bool attach(Voice* voice);
    // Returns the epoch to pass to retired() before the voice may be destroyed.
    uint64_t detach(Voice* voice);
    // Whether a voice detached at `epoch` can no longer be touched by mix().
    bool retired(uint64_t epoch) const;

    // Output thread: fills `frames` frames (any count; done in blocks of kMaxFrames).
    void mix(int16_t* out, int frames);
    // Output thread: whether every playing voice can fill `frames` frames now.
    bool ready(int frames) const;
    // Output thread: whether no voice has anything to mix (every block would be silence).
    bool idle() const;
    // Frames mixed so far.
    int64_t mixedFrames() const { return mixed_.load(std::memory_order_acquire); }
    // Output thread: frames every playing voice can mix now without a gap, up to `limit`.
    int64_t available(int64_t limit) const;

    // Replacing queued sound. An output that queues far ahead can undo the mixing back to
    // the frame steadyFrom() (all voices mixed steadily since, see Voice::steady()) and mix
    // that stretch again, so a control call is heard at once instead of after the queue.
    // Output thread.
    int64_t steadyFrom() const { return steadyFrom_; }
    // Output thread: undoes the mixing back to `frame`, or as near as it can (no earlier than
    // steadyFrom(), no later than the frames mixed).
    void rewindTo(int64_t frame);
    // Any thread: the first frame mixed as silence for want of sound (a seek still being made)
    // since the last rewindTo(), or -1: once the sound is there, mixing again from that frame
    // closes the gap.
    int64_t starvedAt() const { return starvedAt_.load(std::memory_order_acquire); }
    // For an output that rewrites its queue: a voice's re-made sound (Voice::remake()) is
    // taken up only right after rewindTo(), near what is heard, not where the queue ends.
    // Set before the first mix().
    void setQueueRewritten() { remakeBefore_ = -1; }
    // Any thread: whether a voice has re-made sound waiting to be taken up (the output then
    // rewrites its queue).
    bool remakeWaiting() const;

    // Software gain for outputs without a mixer of their own (16-bit words, 0..65535).
    void setGain(uint32_t leftRight) { gain_.store(leftRight, std::memory_order_relaxed); }
    uint32_t gain() const { return gain_.load(std::memory_order_relaxed); }

private:
    int rate_;
    std::array<std::atomic<Voice*>, kSlots> slots_{};
    std::atomic<uint64_t> epoch_{0}; // odd while a mix() runs
    std::atomic<int64_t> mixed_{0};
    int64_t steadyFrom_ = 0; // output thread
    std::atomic<int64_t> starvedAt_{-1};
    int64_t remakeBefore_ = INT64_MAX; // output thread: blocks before it may take re-makes up
    std::atomic<uint32_t> gain_{0xFFFFFFFFu};
    std::vector<float> accumulator_;
};

} // namespace velmora::audio::engine
