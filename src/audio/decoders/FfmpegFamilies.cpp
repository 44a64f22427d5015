/*
 * Answers three questions FfmpegDecoder asks of a family: which demuxers avformat_open_input may
 * pick, whether the first audio stream's codec belongs to the family, and how many frames to
 * decode ahead of a seek target. Module and Midi fall through every switch to an empty whitelist
 * and a refusal.
 */
#include "FfmpegFamilies.h"

#include <algorithm>
#include <initializer_list>

namespace velmora::audio::detail {

namespace {

// Uncompressed PCM in every listed width and byte order, plus A-law and mu-law, which the General
// family accepts alongside its compressed codecs.
bool isPlainPcm(AVCodecID codec)
{
    switch (codec) {
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S8:
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F64LE:
    case AV_CODEC_ID_PCM_F64BE:
    case AV_CODEC_ID_PCM_ALAW:
    case AV_CODEC_ID_PCM_MULAW:
        return true;
    default:
        return false;
    }
}

// A linear scan; each list passed to it holds at most five codes.
bool oneOf(AVCodecID codec, std::initializer_list<AVCodecID> list)
{
    return std::find(list.begin(), list.end(), codec) != list.end();
}

} // namespace

const char* formatWhitelist(DecoderFamily family)
{
    switch (family) {
    case DecoderFamily::General:
        return "mp3,aac,mov,aiff,wav";
    case DecoderFamily::Flac:
        return "flac";
    case DecoderFamily::WavPack:
        return "wv";
    case DecoderFamily::Wma:
        return "asf";
    case DecoderFamily::Opus:
        return "ogg";
    case DecoderFamily::WebM:
        return "matroska";
    case DecoderFamily::Module:
    case DecoderFamily::Midi:
        break;
    }
    return "";
}

bool familyAcceptsCodec(DecoderFamily family, AVCodecID codec, const std::string& extension)
{
    switch (family) {
    case DecoderFamily::General:
        return isPlainPcm(codec) || oneOf(codec, {AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3,
                                                  AV_CODEC_ID_AAC, AV_CODEC_ID_ALAC});
    case DecoderFamily::Flac:
        return codec == AV_CODEC_ID_FLAC;
    case DecoderFamily::WavPack:
        return codec == AV_CODEC_ID_WAVPACK;
    case DecoderFamily::Wma:
        return oneOf(codec, {AV_CODEC_ID_WMAV1, AV_CODEC_ID_WMAV2, AV_CODEC_ID_WMAPRO,
                             AV_CODEC_ID_WMALOSSLESS, AV_CODEC_ID_WMAVOICE});
    case DecoderFamily::Opus:
        // The extension only splits Vorbis: Vorbis in a file named .opus gives false, which
        // openInput reports as Error::Codec.
        return codec == AV_CODEC_ID_OPUS || (codec == AV_CODEC_ID_VORBIS && extension == ".ogg");
    case DecoderFamily::WebM:
        return codec == AV_CODEC_ID_OPUS || codec == AV_CODEC_ID_VORBIS;
    case DecoderFamily::Module:
    case DecoderFamily::Midi:
        break;
    }
    return false;
}

int seekPrerollFrames(AVCodecID codec, int rate, int codecPreroll)
{
    // Starts at 0, so PCM, FLAC, WavPack, ALAC and WMA Lossless seek with no preroll unless the
    // container asks for one.
    int frames = 0;
    switch (codec) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
        frames = 1152; // the synthesis filter's history
        break;
    case AV_CODEC_ID_MP3:
        frames = 1152 * 10; // up to 511 reservoir bytes can reach back several small frames
        break;
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_VORBIS:
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
    case AV_CODEC_ID_WMAPRO:
    case AV_CODEC_ID_WMAVOICE:
        frames = 8192; // overlapping transform windows
        break;
    case AV_CODEC_ID_OPUS:
        // The 80 ms the codec recommends leave CELT's predicted band energies audibly off
        // (about -20 dB); half a second settles them to well below hearing.
        frames = rate / 2;
        break;
    default:
        break;
    }
    // The container's own seek preroll, already converted to frames by the caller, wins when
    // larger; for Opus at 48 kHz with an 80 ms container preroll, max(24000, 3840) gives 24000.
    return std::max(frames, codecPreroll);
}

} // namespace velmora::audio::detail
