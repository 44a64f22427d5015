#pragma once
#include "audio/Decoder.h"
namespace velmora::audio::detail {
class MidiDecoder
{
public:
    static OpenResult open(const std::string&, const DecoderOptions&)
    {
        return {nullptr, Error::Codec};
    }
};
} // namespace velmora::audio::detail
