// The entry of the FFmpeg decoders' module (velmora-ffmpeg.so): the one symbol the program
// looks up. Everything else in the module stays hidden.

#include "FfmpegDecoder.h"
#include "FfmpegHandles.h"
#include "FfmpegModule.h"

#include <new>

namespace velmora::audio::detail {

namespace {

// Turns an allocation failure inside FfmpegDecoder::open into an Error::Memory result, so the
// program calling through the table gets an error code instead of an exception.
OpenResult openFile(const std::string& path, DecoderFamily family)
{
    try {
        return FfmpegDecoder::open(path, family);
    } catch (const std::bad_alloc&) {
        OpenResult result;
        result.error = Error::Memory;
        return result;
    }
}

bool readTags(const std::string& path, FfmpegTags& out)
{
    // Only the Matroska and AAC demuxers may probe the file, and only the file protocol may open
    // it. The dictionary is freed below whether or not the open succeeds.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", "matroska,aac", 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    int r = 0;
    try {
        const std::string url = "file:" + path; // a ':' in the name is no protocol
        r = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    } catch (const std::bad_alloc&) {
        // A failed allocation of the URL takes the same path as a failed open: options freed,
        // false returned.
        r = AVERROR(ENOMEM);
    }
    av_dict_free(&options);
    if (r < 0) {
        return false;
    }
    const FormatPtr format(raw);
    // Container tags first, then those of the first audio track.
    const AVDictionary* stream = nullptr;
    // Only the first audio stream's tags are read. With no audio stream, `stream` stays null and
    // av_dict_get finds nothing in it.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            stream = format->streams[i]->metadata;
            break;
        }
    }
    // The container's value wins over the track's, and "" is returned when neither has the key.
    // For example, a Matroska file with a title only on its audio track gets that title.
    auto value = [&](const char* key) -> const char* {
        for (const AVDictionary* dict :
             {static_cast<const AVDictionary*>(format->metadata), stream}) {
            if (const AVDictionaryEntry* e = av_dict_get(dict, key, nullptr, 0)) {
                return e->value;
            }
        }
        return "";
    };
    try {
        out.title = value("title");
        out.artist = value("artist");
        out.album = value("album");
        out.genre = value("genre");
        out.comment = value("comment");
        out.date = value("date");
        out.track = value("track");
    } catch (const std::bad_alloc&) {
        // Clears the partly filled tags so the caller never sees half of them after a false
        // return.
        out = {};
        return false;
    }
    return true;
}

} // namespace

} // namespace velmora::audio::detail

// C linkage and default visibility let dlsym find it under the plain name kFfmpegModuleEntry. The
// static table is built on the first call and lives while the module stays loaded.
extern "C" __attribute__((visibility("default"))) const velmora::audio::detail::FfmpegModule*
velmora_ffmpeg_module()
{
    using velmora::audio::detail::FfmpegModule;
    // `abi` comes first, as the loader expects, and the loader compares it with its own kAbi.
    static const FfmpegModule module{FfmpegModule::kAbi, &velmora::audio::detail::openFile,
                                     &velmora::audio::detail::readTags};
    return &module;
}
