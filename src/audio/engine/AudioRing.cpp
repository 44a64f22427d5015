// Threads: see AudioRing.h. write() on the producer, mixInto()/skipTo() on the consumer,
// copyHeard() anywhere; no locks.
#include "AudioRing.h"

#include <algorithm>
#include <cstring>

namespace velmora::audio::engine {

namespace {

int64_t powerOfTwoAtLeast(int64_t n)
{
    int64_t p = 1;
    while (p < n) {
        p <<= 1;
    }
    return p;
}

// A stereo frame as one 64-bit word, in memory order (left first).
inline uint64_t packFrame(const float* stereo)
{
    uint64_t v;
    std::memcpy(&v, stereo, sizeof v);
    return v;
}

inline void unpackFrame(uint64_t v, float* stereo)
{
    std::memcpy(stereo, &v, sizeof v);
}

} // namespace

// The guard keeps a reader of the history clear of the writer even when the consumer advances
// while it copies.
AudioRing::AudioRing(int64_t ahead, int64_t history)
    : ahead_(ahead), history_(history),
      // After a flush: `ahead` behind the frames to be skipped, which a reader stepped back
      // over the history may make up to `ahead + history`, and room for more flushes (seeks
      // while nothing is mixed).
      size_(powerOfTwoAtLeast(3 * ahead + 2 * history + history / 2 + 4096)),
      lead_(size_ - history - history / 2 - 4096), flushedAt_(history),
      frames_(new std::atomic<uint64_t>[size_t(size_)])
{
    static_assert(sizeof(uint64_t) == 2 * sizeof(float));
    const float silence[2] = {0.0f, 0.0f};
    for (int64_t i = 0; i < size_; ++i) {
        frames_[size_t(i)].store(packFrame(silence), std::memory_order_relaxed);
    }
    // Start with a history of silence.
    write_.store(history_, std::memory_order_relaxed);
    read_.store(history_, std::memory_order_relaxed);
}

int64_t AudioRing::writable() const
{
    const int64_t write = write_.load(std::memory_order_relaxed);
    const int64_t read = read_.load(std::memory_order_acquire);
    // The frames before a flush do not count, as far as the ring's size allows: a whole
    // `ahead` of new sound goes in behind them at once (more than an output that mixes its
    // whole queue again from the new place, half a second, needs).
    const int64_t wanted = write - std::max(read, flushedAt_);
    return std::max<int64_t>(0, std::min(ahead_ - wanted, lead_ - (write - read)));
}

void AudioRing::write(const float* stereo, int64_t frames)
{
    const int64_t mask = size_ - 1;
    int64_t w = write_.load(std::memory_order_relaxed);
    for (int64_t i = 0; i < frames; ++i, ++w) {
        frames_[size_t(w & mask)].store(packFrame(stereo + 2 * i), std::memory_order_relaxed);
    }
    write_.store(w, std::memory_order_release);
}

int64_t AudioRing::readable() const
{
    return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
}

void AudioRing::mixInto(float* mix, int64_t frames, float gain)
{
    const int64_t mask = size_ - 1;
    int64_t r = read_.load(std::memory_order_relaxed);
    for (int64_t i = 0; i < frames; ++i, ++r) {
        float frame[2];
        unpackFrame(frames_[size_t(r & mask)].load(std::memory_order_relaxed), frame);
        mix[2 * i] += frame[0] * gain;
        mix[2 * i + 1] += frame[1] * gain;
    }
    read_.store(r, std::memory_order_release);
}

void AudioRing::skipTo(int64_t index)
{
    read_.store(std::max(index, read_.load(std::memory_order_relaxed)), std::memory_order_release);
}

void AudioRing::rewind(int64_t frames)
{
    // The writer never reaches the history, so the frames stepped back over are still there.
    const int64_t r = read_.load(std::memory_order_relaxed);
    read_.store(r - std::clamp<int64_t>(frames, 0, history_), std::memory_order_release);
}

int64_t AudioRing::peek(float* stereo, int64_t frames) const
{
    frames = std::min(frames, readable());
    const int64_t mask = size_ - 1;
    int64_t r = read_.load(std::memory_order_relaxed);
    for (int64_t i = 0; i < frames; ++i, ++r) {
        unpackFrame(frames_[size_t(r & mask)].load(std::memory_order_relaxed), stereo + 2 * i);
    }
    return std::max<int64_t>(0, frames);
}

int64_t AudioRing::copyHeard(float* stereo, int64_t frames) const
{
    frames = std::min(frames, history_);
    const int64_t mask = size_ - 1;
    int64_t r = read_.load(std::memory_order_acquire) - frames;
    for (int64_t i = 0; i < frames; ++i, ++r) {
        unpackFrame(frames_[size_t(r & mask)].load(std::memory_order_relaxed), stereo + 2 * i);
    }
    return frames;
}

} // namespace velmora::audio::engine
