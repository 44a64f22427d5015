/*
 * Makes stereo frames that encode their own index and reads them back. countingFrames writes frame
 * t, whereIs turns a sample pair back into t, and CountedFrames::add tracks the first and last
 * index decoded and how often the sequence broke.
 */
#include "CountingFrames.h"

namespace velmora::test {

namespace {

constexpr int64_t kRun = 4096;
constexpr int kStep = 8;
constexpr int kRunStep = 64;
constexpr int kRunBase = 1024;

// The frame a pair of samples stands for, or -1 (silence, anything else).
int64_t whereIs(int16_t left, int16_t right)
{
    const int l = left + 16384;
    const int r = right - kRunBase;
    if (r < 0 || r % kRunStep != 0 || l < 0 || l % kStep != 0) {
        return -1;
    }
    // Frame 5000 is written as left -9152 and right 1088; here l = 7232 gives 904 and r = 64 gives
    // run 1, so 1 * 4096 + 904 = 5000.
    return int64_t(r / kRunStep) * kRun + l / kStep;
}

} // namespace

std::vector<int16_t> countingFrames(int64_t first, int64_t count)
{
    std::vector<int16_t> samples;
    samples.reserve(size_t(2 * count));
    for (int64_t t = first; t < first + count; ++t) {
        samples.push_back(int16_t((t % kRun) * kStep - 16384));
        samples.push_back(int16_t(kRunBase + (t / kRun) * kRunStep));
    }
    return samples;
}

void CountedFrames::add(const std::vector<int16_t>& stereo)
{
    for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
        const int64_t t = whereIs(stereo[i], stereo[i + 1]);
        if (t >= 0) {
            // The first counted frame never counts as out of order; each repeat or jump adds one.
            outOfOrder_ += last_ >= 0 && t != last_ + 1;
            first_ = first_ < 0 ? t : first_;
            last_ = t;
        }
    }
}

} // namespace velmora::test
