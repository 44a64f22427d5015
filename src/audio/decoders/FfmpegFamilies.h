#pragma once
// What each FFmpeg-backed family accepts. The player picks the family by extension, so a
// family only takes the containers and codecs its extensions stand for: a FLAC file named
// .mp3 is refused rather than played by the wrong decoder.

#include "audio/Decoder.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <string>

namespace velmora::audio::detail {

// Demuxer names for FFmpeg's format_whitelist; empty for families FFmpeg does not serve.
const char* formatWhitelist(DecoderFamily family);

// Whether the family decodes `codec`. `extension` (lower case, with dot) matters for the
// Opus family only: Vorbis is taken from ".ogg" files, not from ".opus" ones.
bool familyAcceptsCodec(DecoderFamily family, AVCodecID codec, const std::string& extension);

// Frames to decode before a seek target so the decoder has settled (overlap windows, the
// MP3 bit reservoir); 0 for codecs whose frames decode independently.
int seekPrerollFrames(AVCodecID codec, int rate, int codecPreroll);

} // namespace velmora::audio::detail
