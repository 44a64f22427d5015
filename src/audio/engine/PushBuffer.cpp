// Threads: see PushBuffer.h. mutex_ guards the queue for push() and read().
#include "PushBuffer.h"

#include <algorithm>

namespace velmora::audio::engine {

PushBuffer::PushBuffer(int rate, int channels) : rate_(rate), channels_(channels) {}

int64_t PushBuffer::lengthFrames() const
{
    std::lock_guard lock(mutex_);
    return pushedFrames_;
}

int64_t PushBuffer::read(int16_t* out, int64_t frames)
{
    std::lock_guard lock(mutex_);
    // Limited by both the request and the whole frames queued: with stereo, 10 samples queued and
    // 8 frames asked, n is 5.
    const int64_t n = std::min<int64_t>(frames, int64_t(queue_.size()) / channels_);
    const auto count = size_t(n * channels_);
    std::copy_n(queue_.begin(), count, out);
    queue_.erase(queue_.begin(), queue_.begin() + ptrdiff_t(count));
    readFrames_ += n;
    return n;
}

bool PushBuffer::seek(int64_t frame)
{
    std::lock_guard lock(mutex_);
    // Frames below readFrames_ are already erased and frames past pushedFrames_ have not arrived,
    // so neither can be reached.
    if (frame < readFrames_ || frame > pushedFrames_) {
        return false;
    }
    // Drops the skipped samples: readFrames_ 100, frame 150, stereo erases 100 samples; frame
    // equal to readFrames_ erases nothing.
    queue_.erase(queue_.begin(), queue_.begin() + ptrdiff_t((frame - readFrames_) * channels_));
    readFrames_ = frame;
    return true;
}

int64_t PushBuffer::push(const int16_t* samples, int64_t frames, bool end)
{
    std::lock_guard lock(mutex_);
    // Once an end push is seen, later samples are ignored, but the call still reports what is
    // queued.
    if (!end_) {
        queue_.insert(queue_.end(), samples, samples + frames * channels_);
        pushedFrames_ += frames;
        end_ = end;
    }
    return int64_t(queue_.size()) / channels_;
}

bool PushBuffer::ended() const
{
    std::lock_guard lock(mutex_);
    return end_;
}

} // namespace velmora::audio::engine
