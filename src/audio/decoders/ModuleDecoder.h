#pragma once
// The libopenmpt wrapper for tracker modules: renders stereo at the requested rate, plays
// the song once, and counts its length from the module's own song data. Used by one thread
// at a time after open.

#include "SynthDecoder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace openmpt {
class module;
}

namespace velmora::audio::detail {

class ModuleDecoder final : public SynthDecoder
{
public:
    // Thread-safe; reads the whole file (modules are small) and blocks on that I/O.
    static OpenResult open(const std::string& path, const DecoderOptions& options);
    ~ModuleDecoder() override;

    int64_t read(int16_t* out, int64_t frames) override;
    bool seek(int64_t frame) override;

private:
    explicit ModuleDecoder(const DecoderOptions& options);
    int64_t render(int16_t* out, int64_t frames) override;

    std::unique_ptr<openmpt::module> module_;
    bool ended_ = false;
};

} // namespace velmora::audio::detail
