#pragma once
// Where a voice's mixing stands, and from it the source frame being heard: an output may hold
// the mixed sound a while (the pulse output up to half a second) before it is heard.
//
// Threads: the output thread stores, any thread loads. A store never waits (a sequence count
// around it); a load that met a store under way reads again, so the parts always belong
// together.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace velmora::audio::engine {

struct MixProgress
{
    int64_t mixedTo = 0;  // output frame after the last one the voice read
    int64_t position = 0; // source frame there
    int64_t since = 0;    // output frame where the stretch of sound mixed now began
    int64_t atSince = 0;  // source frame there
    double ratio = 1.0;   // source frames per output frame
    uint32_t seek = 0;    // the seek request taken up last
    uint32_t jumps = 0;   // moves on whenever the position jumps (a seek taken up, a loop)
    // The sound mixed is still being heard out (playing, or played to its natural end): the
    // position follows the output. Otherwise (paused, stopped, not started) it is `position`.
    bool following = false;

    // The source frame heard when the output has played `played` frames (-1: the mixed one).
    // A stretch that has not been reached yet shows where it starts: a seek or a resume is
    // shown at once, a track queued behind another one shows its start.
    int64_t heard(int64_t played) const
    {
        if (played < 0 || !following || played >= mixedTo) {
            return position;
        }
        if (played <= since) {
            return std::min(atSince, position);
        }
        const int64_t back = std::llround(double(mixedTo - played) * ratio);
        return std::clamp(position - back, std::min(atSince, position), position);
    }
};

class PublishedProgress
{
public:
    void store(const MixProgress& p)
    {
        const uint32_t s = sequence_.load(std::memory_order_relaxed);
        sequence_.store(s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        mixedTo_.store(p.mixedTo, std::memory_order_relaxed);
        position_.store(p.position, std::memory_order_relaxed);
        since_.store(p.since, std::memory_order_relaxed);
        atSince_.store(p.atSince, std::memory_order_relaxed);
        ratio_.store(p.ratio, std::memory_order_relaxed);
        seek_.store(p.seek, std::memory_order_relaxed);
        jumps_.store(p.jumps, std::memory_order_relaxed);
        following_.store(p.following, std::memory_order_relaxed);
        sequence_.store(s + 2, std::memory_order_release);
    }

    MixProgress load() const
    {
        for (;;) {
            const uint32_t before = sequence_.load(std::memory_order_acquire);
            MixProgress p;
            p.mixedTo = mixedTo_.load(std::memory_order_relaxed);
            p.position = position_.load(std::memory_order_relaxed);
            p.since = since_.load(std::memory_order_relaxed);
            p.atSince = atSince_.load(std::memory_order_relaxed);
            p.ratio = ratio_.load(std::memory_order_relaxed);
            p.seek = seek_.load(std::memory_order_relaxed);
            p.jumps = jumps_.load(std::memory_order_relaxed);
            p.following = following_.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if ((before & 1) == 0 && sequence_.load(std::memory_order_relaxed) == before) {
                return p;
            }
        }
    }

private:
    std::atomic<uint32_t> sequence_{0}; // odd while a store is under way
    std::atomic<int64_t> mixedTo_{0};
    std::atomic<int64_t> position_{0};
    std::atomic<int64_t> since_{0};
    std::atomic<int64_t> atSince_{0};
    std::atomic<double> ratio_{1.0};
    std::atomic<uint32_t> seek_{0};
    std::atomic<uint32_t> jumps_{0};
    std::atomic<bool> following_{false};
};

} // namespace velmora::audio::engine
