// A stand-in for the decoders while they are built elsewhere: reads 16-bit PCM WAV files
// only, with the same error codes (2 missing, 41 not a WAV). Linked into the engine tests
// only when the real decoders are not part of the build.
#include "audio/Decoder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace velmora::audio {

namespace {

// Decodes from samples held fully in memory. at_ is the next frame to read.
class WavDecoder final : public Decoder
{
public:
    WavDecoder(int rate, int channels, std::vector<int16_t> samples)
        : rate_(rate), channels_(channels), samples_(std::move(samples))
    {}
    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    // Sample count divided by channels; at most one partial frame would be dropped, but the loader
    // already trims to whole frames.
    int64_t lengthFrames() const override { return int64_t(samples_.size()) / channels_; }
    int64_t read(int16_t* out, int64_t frames) override
    {
        // Clamped to the frames left, so reading at the end returns 0.
        const int64_t n = std::min(frames, lengthFrames() - at_);
        std::copy_n(samples_.begin() + at_ * channels_, n * channels_, out);
        at_ += n;
        return n;
    }
    bool seek(int64_t frame) override
    {
        // Seeking to exactly lengthFrames is allowed and leaves nothing to read.
        if (frame < 0 || frame > lengthFrames()) {
            return false;
        }
        at_ = frame;
        return true;
    }

private:
    int rate_;
    int channels_;
    std::vector<int16_t> samples_;
    int64_t at_ = 0;
};

// Little-endian: bytes are combined from the last down to the first, so 44 AC 00 00 gives 0xAC44 =
// 44100.
uint32_t le(const char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = v << 8 | uint8_t(p[i]);
    }
    return v;
}

} // namespace

OpenResult openDecoder(const std::string& path, DecoderFamily, const DecoderOptions&)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {nullptr, Error::FileOpen};
    }
    // The whole file is read into memory.
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
    // A RIFF header is 12 bytes: "RIFF", a size, then "WAVE" at offset 8.
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) ||
        std::memcmp(data.data() + 8, "WAVE", 4)) {
        return {nullptr, Error::Format};
    }
    size_t pos = 12;
    int rate = 0;
    int channels = 0;
    // Walks the chunks, each an id and a 4-byte size followed by the body.
    while (pos + 8 <= data.size()) {
        const uint32_t size = le(data.data() + pos + 4, 4);
        // Channels sit 2 bytes and rate 4 bytes into the fmt body, which starts 8 bytes after pos.
        // Both fields end before pos + 24.
        if (!std::memcmp(data.data() + pos, "fmt ", 4) && pos + 24 <= data.size()) {
            channels = int(le(data.data() + pos + 10, 2));
            rate = int(le(data.data() + pos + 12, 4));
        } else if (!std::memcmp(data.data() + pos, "data", 4) && rate > 0 && channels > 0) {
            // Trimmed to the bytes actually in the file when the chunk claims more.
            const size_t bytes = std::min<size_t>(size, data.size() - pos - 8);
            // Rounded down to whole frames: 1001 stereo bytes give 500 samples, or 250 frames.
            std::vector<int16_t> samples(bytes / 2 / size_t(channels) * size_t(channels));
            std::memcpy(samples.data(), data.data() + pos + 8, samples.size() * 2);
            return {std::make_unique<WavDecoder>(rate, channels, std::move(samples)), Error::Ok};
        }
        // Odd-sized chunks carry one pad byte before the next chunk.
        pos += 8 + size + (size & 1);
    }
    // Running out of chunks without a usable data chunk counts as a format error.
    return {nullptr, Error::Format};
}

// Every path maps to the general family.
DecoderFamily familyForPath(const std::string&)
{
    return DecoderFamily::General;
}

// No tags are read; every path and format give an empty string.
std::string readTags(const std::string&, const std::string&)
{
    return {};
}

} // namespace velmora::audio
