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

    // Software gain for outputs without a mixer of their own (16-bit words, 0..65535).
    void setGain(uint32_t leftRight) { gain_.store(leftRight, std::memory_order_relaxed); }
    uint32_t gain() const { return gain_.load(std::memory_order_relaxed); }

private:
    int rate_;
    std::array<std::atomic<Voice*>, kSlots> slots_{};
    std::atomic<uint64_t> epoch_{0}; // odd while a mix() runs
    std::atomic<int64_t> mixed_{0};
    std::atomic<uint32_t> gain_{0xFFFFFFFFu};
    std::vector<float> accumulator_;
};

} // namespace velmora::audio::engine
