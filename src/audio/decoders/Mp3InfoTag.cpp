#include "Mp3InfoTag.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora::audio::detail {

namespace {

class File
{
public:
    explicit File(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {}
    ~File()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int64_t size() const
    {
        struct stat info
        {};
        return fd_ >= 0 && ::fstat(fd_, &info) == 0 ? int64_t(info.st_size) : -1;
    }
    // Exactly `n` bytes at `offset`, or false.
    bool read(int64_t offset, uint8_t* out, size_t n) const
    {
        return offset >= 0 && fd_ >= 0 && ::pread(fd_, out, n, off_t(offset)) == ssize_t(n);
    }

private:
    int fd_;
};

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Bytes of the ID3v2 tag at the start (0 without one).
int64_t id3v2Size(const File& file)
{
    uint8_t h[10];
    if (!file.read(0, h, sizeof h) || std::memcmp(h, "ID3", 3) != 0) {
        return 0;
    }
    const int64_t body = int64_t(h[6] & 0x7f) << 21 | int64_t(h[7] & 0x7f) << 14 |
                         int64_t(h[8] & 0x7f) << 7 | int64_t(h[9] & 0x7f);
    return 10 + body + ((h[5] & 0x10) ? 10 : 0);
}

// Bytes of the ID3v1 and APEv2 tags at the end (0 without them).
int64_t trailingTagsSize(const File& file, int64_t fileSize)
{
    int64_t size = 0;
    uint8_t tag[3];
    if (fileSize >= 128 && file.read(fileSize - 128, tag, 3) && std::memcmp(tag, "TAG", 3) == 0) {
        size += 128;
    }
    uint8_t footer[32];
    if (fileSize - size >= 32 && file.read(fileSize - size - 32, footer, 32) &&
        std::memcmp(footer, "APETAGEX", 8) == 0) {
        size += le32(footer + 12) + ((le32(footer + 20) & 0x80000000u) ? 32 : 0);
    }
    return size;
}

// Bytes of the MPEG audio frame whose header is `h` (0 when `h` is no valid header), with its
// version, layer and rate in `kind` so that the next frame can be checked to match.
int64_t frameBytes(uint32_t h, uint32_t& kind)
{
    const int version = int(h >> 19) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = int(h >> 17) & 3;   // 3: I, 2: II, 1: III
    const int bitrateIndex = int(h >> 12) & 15;
    const int rateIndex = int(h >> 10) & 3;
    if ((h >> 21) != 0x7ff || version == 1 || layer == 0 || bitrateIndex == 0 ||
        bitrateIndex == 15 || rateIndex == 3) {
        return 0;
    }
    static const int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int kRates[3] = {44100, 48000, 32000};
    const int rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int64_t bitrate =
        int64_t(kBitrates[version == 3 ? 0 : 1][3 - layer][bitrateIndex]) * 1000;
    const int padding = int(h >> 9) & 1;
    kind = h & 0xfffe0c00u; // sync, version, layer, rate
    if (layer == 3) {
        return (12 * bitrate / rate + padding) * 4;
    }
    const int64_t perSlot = (layer == 1 && version != 3) ? 72 : 144;
    return perSlot * bitrate / rate + padding;
}

constexpr int64_t kResyncWindow = 4 << 20;

} // namespace

namespace {

// `size` bytes of the file are at `bytes`; the file holds `fileSize`.
int64_t resyncAfterTag(const uint8_t* bytes, int64_t size, int64_t fileSize)
{
    if (size < 10 || std::memcmp(bytes, "ID3", 3) != 0) {
        return 0;
    }
    const int64_t claimed = 10 +
                            (int64_t(bytes[6] & 0x7f) << 21 | int64_t(bytes[7] & 0x7f) << 14 |
                             int64_t(bytes[8] & 0x7f) << 7 | int64_t(bytes[9] & 0x7f)) +
                            ((bytes[5] & 0x10) ? 10 : 0);
    if (claimed <= fileSize) {
        return 0;
    }
    for (int64_t at = 10; at + 4 <= size; ++at) {
        if (bytes[at] != 0xff) {
            continue;
        }
        uint32_t kind = 0;
        const int64_t length = frameBytes(be32(bytes + at), kind);
        if (length < 4) {
            continue;
        }
        const int64_t next = at + length;
        uint32_t nextKind = 0;
        if (next == fileSize || (next + 4 <= size && frameBytes(be32(bytes + next), nextKind) > 0 &&
                                 nextKind == kind)) {
            return at;
        }
    }
    return 0;
}

} // namespace

int64_t audioStartPastOverlongId3(const uint8_t* bytes, size_t size)
{
    return resyncAfterTag(bytes, int64_t(size), int64_t(size));
}

int64_t audioStartPastOverlongId3(const std::string& path)
{
    const File file(path);
    const int64_t fileSize = file.size();
    uint8_t header[3];
    if (fileSize < 10 || !file.read(0, header, sizeof header) ||
        std::memcmp(header, "ID3", 3) != 0) {
        return 0;
    }
    std::vector<uint8_t> bytes(size_t(std::min(fileSize, kResyncWindow)));
    if (!file.read(0, bytes.data(), bytes.size())) {
        return 0;
    }
    return resyncAfterTag(bytes.data(), int64_t(bytes.size()), fileSize);
}

int64_t mp3LengthFromInfoTag(const std::string& path, int rate)
{
    const File file(path);
    const int64_t fileSize = file.size();
    const int64_t start = id3v2Size(file);
    uint8_t frame[4 + 32 + 120 + 24];
    if (fileSize <= 0 || !file.read(start, frame, sizeof frame)) {
        return -1;
    }
    const uint32_t header = be32(frame);
    const int version = int(header >> 19) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int rateIndex = int(header >> 10) & 3;
    if ((header >> 21) != 0x7ff || version == 1 || ((header >> 17) & 3) != 1 || rateIndex == 3) {
        return -1; // not a Layer III frame header
    }
    static const int kRates[3] = {44100, 48000, 32000};
    const int frameRate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const bool mono = ((header >> 6) & 3) == 3;
    if (frameRate != rate) {
        return -1;
    }
    // The tag sits where the frame's audio data would begin, after the side information.
    const size_t tagAt = 4 + (version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    const uint8_t* p = frame + tagAt;
    if (std::memcmp(p, "Xing", 4) != 0 && std::memcmp(p, "Info", 4) != 0) {
        return -1;
    }
    const uint32_t flags = be32(p + 4);
    if ((flags & 3) != 3) {
        return -1; // the frame and byte counts are both needed
    }
    const int64_t frames = be32(p + 8);
    const int64_t bytes = be32(p + 12);
    p += 16 + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    // Only these encoders' delay and padding are trusted by FFmpeg's demuxer, which trims
    // them; another encoder's tag leaves the samples untrimmed and the count to the scan.
    if (std::memcmp(p, "LAME", 4) != 0 && std::memcmp(p, "Lavf", 4) != 0 &&
        std::memcmp(p, "Lavc", 4) != 0) {
        return -1;
    }
    if (bytes != fileSize - start - trailingTagsSize(file, fileSize)) {
        return -1; // cut short, grown or edited since: the counts no longer describe it
    }
    const int64_t delay = p[21] << 4 | p[22] >> 4;
    const int64_t padding = (p[22] & 0x0f) << 8 | p[23];
    const int64_t samplesPerFrame = version == 3 ? 1152 : 576;
    const int64_t length = frames * samplesPerFrame - delay - padding;
    return length > 0 ? length : -1;
}

} // namespace velmora::audio::detail
