#pragma once
// The libopenmpt wrapper for tracker modules: renders stereo at the requested rate, plays
// the song once, and counts its length from the module's own song data. Used by one thread
// at a time after open.

#include "audio/Decoder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace openmpt {
class module;
}

namespace velmora::audio::detail {

class ModuleDecoder final : public Decoder
{
public:
    // Thread-safe; reads the whole file (modules are small) and blocks on that I/O.
    static OpenResult open(const std::string& path, const DecoderOptions& options);
    ~ModuleDecoder() override;

    int rate() const override { return rate_; }
    int channels() const override { return 2; }
    int64_t lengthFrames() const override { return length_; }
    int64_t read(int16_t* out, int64_t frames) override;
    bool seek(int64_t frame) override;

private:
    ModuleDecoder() = default;
    void discard(int64_t frames);

    std::unique_ptr<openmpt::module> module_;
    int rate_ = 44100;
    int64_t length_ = 0;
    int64_t position_ = 0;
    bool ended_ = false;
};

} // namespace velmora::audio::detail
