// Threads: see AudioRing.h. write() on the producer, mixInto()/skipTo() on the consumer,
// copyHeard() anywhere; no locks.
#include "AudioRing.h"

#include <algorithm>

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

} // namespace

AudioRing::AudioRing(int64_t ahead, int64_t history)
    : ahead_(ahead), history_(history)
      // The guard keeps a reader of the history clear of the writer even when the consumer
      // advances while it copies.
      ,
      size_(powerOfTwoAtLeast(ahead + history + history / 2 + 4096)),
      samples_(new std::atomic<float>[size_t(size_ * 2)])
{
    for (int64_t i = 0; i < size_ * 2; ++i) {
        samples_[size_t(i)].store(0.0f, std::memory_order_relaxed);
    }
    // Start with a history of silence.
    write_.store(history_, std::memory_order_relaxed);
    read_.store(history_, std::memory_order_relaxed);
}

int64_t AudioRing::writable() const
{
    const int64_t queued =
        write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire);
    return std::max<int64_t>(0, ahead_ - queued);
}

void AudioRing::write(const float* stereo, int64_t frames)
{
    const int64_t mask = size_ - 1;
    int64_t w = write_.load(std::memory_order_relaxed);
    for (int64_t i = 0; i < frames; ++i, ++w) {
        const size_t at = size_t((w & mask) * 2);
        samples_[at].store(stereo[2 * i], std::memory_order_relaxed);
        samples_[at + 1].store(stereo[2 * i + 1], std::memory_order_relaxed);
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
        const size_t at = size_t((r & mask) * 2);
        mix[2 * i] += samples_[at].load(std::memory_order_relaxed) * gain;
        mix[2 * i + 1] += samples_[at + 1].load(std::memory_order_relaxed) * gain;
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
        const size_t at = size_t((r & mask) * 2);
        stereo[2 * i] = samples_[at].load(std::memory_order_relaxed);
        stereo[2 * i + 1] = samples_[at + 1].load(std::memory_order_relaxed);
    }
    return std::max<int64_t>(0, frames);
}

int64_t AudioRing::copyHeard(float* stereo, int64_t frames) const
{
    frames = std::min(frames, history_);
    const int64_t mask = size_ - 1;
    int64_t r = read_.load(std::memory_order_acquire) - frames;
    for (int64_t i = 0; i < frames; ++i, ++r) {
        const size_t at = size_t((r & mask) * 2);
        stereo[2 * i] = samples_[at].load(std::memory_order_relaxed);
        stereo[2 * i + 1] = samples_[at + 1].load(std::memory_order_relaxed);
    }
    return frames;
}

} // namespace velmora::audio::engine
