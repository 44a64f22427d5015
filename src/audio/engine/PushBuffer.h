#pragma once
// The Decoder of a push stream: 16-bit PCM queued by the application (the speech voice's
// synthesis thread) and read by the update thread or a decoding caller.
//
// Threads: push() from any thread, read() from the channel's reader; one mutex guards the
// queue and is held only to copy samples, never across I/O or decoding.

#include "audio/Decoder.h"

#include <deque>
#include <mutex>

namespace velmora::audio::engine {

class PushBuffer final : public Decoder
{
public:
    PushBuffer(int rate, int channels);

    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    // Frames pushed so far (grows while data arrives).
    int64_t lengthFrames() const override;
    // Returns the frames available now: 0 means "nothing yet" unless ended().
    int64_t read(int16_t* out, int64_t frames) override;
    // Only frames still queued can be reached.
    bool seek(int64_t frame) override;

    // Returns the frames queued and not yet read.
    int64_t push(const int16_t* samples, int64_t frames, bool end);
    bool ended() const;

private:
    int rate_;
    int channels_;
    mutable std::mutex mutex_;
    std::deque<int16_t> queue_;
    int64_t readFrames_ = 0;
    int64_t pushedFrames_ = 0;
    bool end_ = false;
};

} // namespace velmora::audio::engine
