#include "playback/loudness/PeakScan.h"

#include "library/FileNames.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace velmora::playback {

namespace {

// About 20,000 frames per read: large enough that the decoder's per-call cost vanishes,
// small enough to stay in the cache while we look at it.
constexpr int64_t kBlockFrames = 20000;
// Below this many frames a second decoder costs more than it saves.
constexpr int64_t kSplitFrames = 44100 * 20;
// The first half reads this far past the middle, in case the second half's decoder lands
// a little late; the peak of an overlap counts once anyway.
constexpr int64_t kOverlapFrames = 4096;

struct Extremes
{
    int16_t lowest = 0;
    int16_t highest = 0;
    bool cancelled = false;
};

// Scans up to `limit` frames (all of them for -1). `stop` ends the other half early once
// this one has found full scale.
Extremes scanRange(audio::Decoder& decoder, int64_t limit, const std::atomic<bool>* cancel,
                   std::atomic<bool>& stop)
{
    Extremes e;
    const int channels = decoder.channels();
    std::vector<int16_t> block(static_cast<size_t>(kBlockFrames * channels));
    int64_t done = 0;
    while (limit < 0 || done < limit) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            e.cancelled = true;
            return e;
        }
        if (stop.load(std::memory_order_relaxed)) {
            break;
        }
        int64_t want = kBlockFrames;
        if (limit >= 0) {
            want = std::min(want, limit - done);
        }
        const int64_t frames = decoder.read(block.data(), want);
        if (frames <= 0) {
            break;
        }
        done += frames;
        const int16_t* samples = block.data();
        const int64_t count = std::min(frames, want) * channels;
        // Minimum and maximum apart: a branch-free loop the compiler vectorises, where an
        // absolute value per sample would need widening first.
        int16_t lowest = e.lowest;
        int16_t highest = e.highest;
        for (int64_t i = 0; i < count; ++i) {
            lowest = std::min(lowest, samples[i]);
            highest = std::max(highest, samples[i]);
        }
        e.lowest = lowest;
        e.highest = highest;
        if (lowest == INT16_MIN) {
            stop.store(true, std::memory_order_relaxed); // nothing later can raise the peak
            break;
        }
    }
    return e;
}

bool splittable(audio::DecoderFamily family)
{
    // Synthesised formats render from the start to seek: a second half saves nothing.
    return family != audio::DecoderFamily::Midi && family != audio::DecoderFamily::Module;
}

} // namespace

int peakScan(const QString& path, const audio::DecoderOptions& options,
             const std::atomic<bool>* cancel)
{
    const std::string localPath = library::encodeFileName(path).toStdString();
    const audio::DecoderFamily family = audio::familyForPath(localPath);
    audio::OpenResult opened = audio::openDecoder(localPath, family, options);
    if (!opened.decoder || opened.decoder->channels() <= 0) {
        return 0;
    }
    audio::Decoder& first = *opened.decoder;
    std::atomic<bool> stop{false};

    const int64_t length = first.lengthFrames();
    std::unique_ptr<audio::Decoder> second;
    if (length >= kSplitFrames && splittable(family) && std::thread::hardware_concurrency() > 1) {
        audio::OpenResult other = audio::openDecoder(localPath, family, options);
        if (other.decoder && other.decoder->seek(length / 2)) {
            second = std::move(other.decoder);
        }
    }

    Extremes late;
    std::thread helper;
    if (second) {
        helper = std::thread([&] { late = scanRange(*second, -1, cancel, stop); });
    }
    const Extremes early =
        scanRange(first, second ? length / 2 + kOverlapFrames : -1, cancel, stop);
    if (helper.joinable()) {
        helper.join();
    }
    if (early.cancelled || late.cancelled) {
        return kPeakScanCancelled;
    }
    const int lowest = std::min(early.lowest, late.lowest);
    const int highest = std::max(early.highest, late.highest);
    return std::max(-lowest, highest);
}

} // namespace velmora::playback
