#include "audio/Decoder.h"
namespace velmora::audio {
std::string readTags(const std::string&, const std::string&)
{
    return {};
}
} // namespace velmora::audio
