#pragma once
// Sound whose every frame says where it is, for judging a player's positions against what an
// output wrote or a recorder heard, frame by frame. Frame t: the left side counts up in steps
// of 8 and starts over every 4096 frames, the right side counts the starts; no frame is
// silent, and an untouched 16-bit path keeps every value.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::test {

// Frames [first, first + count), interleaved stereo.
std::vector<int16_t> countingFrames(int64_t first, int64_t count);

// Follows a recording (or a written file) of such frames as it grows.
class CountedFrames
{
public:
    // Interleaved stereo samples that follow the ones added before.
    void add(const std::vector<int16_t>& stereo);
    // Frames heard so far: one past the last counted frame (0 before any).
    int64_t heard() const { return last_ + 1; }
    // The first counted frame (-1 before any).
    int64_t first() const { return first_; }
    // Counted frames that did not follow the one before (skipped or heard twice).
    int outOfOrder() const { return outOfOrder_; }

private:
    int64_t first_ = -1;
    int64_t last_ = -1;
    int outOfOrder_ = 0;
};

} // namespace velmora::test
