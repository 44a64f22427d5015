#include "playback/loudness/PeakScan.h"

#include "library/FileNames.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmora::playback {

namespace {

// About 20,000 frames per read: large enough that the decoder's per-call cost vanishes,
// small enough to stay in the cache while we look at it.
constexpr int64_t kBlockFrames = 20000;

} // namespace

int peakScan(const QString& path, const audio::DecoderOptions& options)
{
    const std::string localPath = library::encodeFileName(path).toStdString();
    audio::OpenResult opened =
        audio::openDecoder(localPath, audio::familyForPath(localPath), options);
    if (!opened.decoder) {
        return 0;
    }
    audio::Decoder& decoder = *opened.decoder;
    const int channels = decoder.channels();
    if (channels <= 0) {
        return 0;
    }

    std::vector<int16_t> block(static_cast<size_t>(kBlockFrames * channels));
    // Minimum and maximum apart: a branch-free loop the compiler vectorises, where an
    // absolute value per sample would need widening first.
    int16_t lowest = 0;
    int16_t highest = 0;
    for (;;) {
        const int64_t frames = decoder.read(block.data(), kBlockFrames);
        if (frames <= 0) {
            break;
        }
        const int16_t* samples = block.data();
        const int64_t count = std::min(frames, kBlockFrames) * channels;
        for (int64_t i = 0; i < count; ++i) {
            lowest = std::min(lowest, samples[i]);
            highest = std::max(highest, samples[i]);
        }
        if (lowest == INT16_MIN) {
            break; // full scale: nothing later can raise the peak
        }
    }
    return std::max(-static_cast<int>(lowest), static_cast<int>(highest));
}

} // namespace velmora::playback
