#pragma once
// The ring between a channel's producer (the update thread) and its consumer (the output's
// mixing callback): stereo float frames at the output rate, indexed by ever-growing frame
// numbers. Besides the frames ahead of the read index, the ring keeps `history` frames behind
// it untouched, so the analysis calls can read the sound just heard from any thread while the
// other two go on. Each frame is one relaxed 64-bit atomic (both samples): a reader racing the
// writer sees an old or a new frame, never undefined behaviour, at one store per frame.
// After a seek the frames queued before it are skipped by the consumer; until then they stay
// (its ramp out reads them), but take no room from the new frames written behind them.

#include <atomic>
#include <cstdint>
#include <memory>

namespace velmora::audio::engine {

class AudioRing
{
public:
    // `ahead` frames may be queued; `history` frames stay readable behind the read index.
    AudioRing(int64_t ahead, int64_t history);

    int64_t aheadCapacity() const { return ahead_; }
    int64_t historyFrames() const { return history_; }

    // Producer: frames it may write now, and the writing itself.
    int64_t writable() const;
    void write(const float* stereo, int64_t frames);
    int64_t writeIndex() const { return write_.load(std::memory_order_acquire); }
    // Producer: the frames queued so far are to be skipped (the consumer's skipTo() to
    // writeIndex()); `ahead` frames may be queued behind them at once.
    void flush() { flushedAt_ = write_.load(std::memory_order_relaxed); }

    // Consumer: frames queued, and reading (adding `gain` times the frames into `mix`).
    int64_t readable() const;
    void mixInto(float* mix, int64_t frames, float gain);
    int64_t readIndex() const { return read_.load(std::memory_order_acquire); }
    // Consumer: drop everything before `index` (a flush after a seek).
    void skipTo(int64_t index);
    // Consumer: steps the read index back over `frames` frames read (at most the history), so
    // they are read again: the output replaced sound it had queued and not yet played.
    void rewind(int64_t frames);
    // Consumer: copies up to `frames` queued frames from the read index on without consuming
    // them (a fade looks ahead); returns the count copied.
    int64_t peek(float* stereo, int64_t frames) const;

    // Any thread: copies the `frames` frames just before the read index (oldest first).
    // Returns the count copied (never more than the history).
    int64_t copyHeard(float* stereo, int64_t frames) const;

private:
    int64_t ahead_;
    int64_t history_;
    int64_t size_;      // power of two >= 3 * ahead + 2 * history + guard
    int64_t lead_;      // how far the writer may be ahead of the reader: the rest of the ring
    int64_t flushedAt_; // producer only: where the frames still wanted begin
    std::unique_ptr<std::atomic<uint64_t>[]> frames_;
    std::atomic<int64_t> write_{0};
    std::atomic<int64_t> read_{0};
};

} // namespace velmora::audio::engine
