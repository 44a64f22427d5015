// The decoders' front door: picks the wrapper for a family.

#include "FfmpegModule.h"
#include "FileProbe.h"
#include "LibraryLogging.h"
#include "MidiDecoder.h"
#include "ModuleDecoder.h"
#include "audio/Decoder.h"

#include <new>

namespace velmora::audio {

// Warms up what the first open of a family would otherwise wait for: MIDI silences the libraries
// and prepares its decoder with these options, tracker modules need nothing ahead, and every other
// family starts loading the FFmpeg module in the background.
void prepareDecoder(DecoderFamily family, const DecoderOptions& options)
{
    if (family == DecoderFamily::Midi) {
        detail::silenceLibraries();
        detail::MidiDecoder::prepare(options);
    } else if (family != DecoderFamily::Module) {
        detail::loadFfmpegModuleInBackground();
    }
}

OpenResult openDecoder(const std::string& path, DecoderFamily family, const DecoderOptions& options)
{
    detail::silenceLibraries();
    OpenResult result;
    // An unreadable path fails here with checkReadableFile's error, before any decoder is tried.
    result.error = detail::checkReadableFile(path);
    if (result.error != Error::Ok) {
        return result;
    }
    try {
        switch (family) {
        case DecoderFamily::Module:
            return detail::ModuleDecoder::open(path, options);
        case DecoderFamily::Midi:
            return detail::MidiDecoder::open(path, options);
        default:
            // Null when the FFmpeg module could not be loaded; every family besides Module and
            // Midi goes through it.
            if (const detail::FfmpegModule* ffmpeg = detail::ffmpegModule()) {
                return ffmpeg->open(path, family);
            }
            // The module or a library it needs is missing: no decoder for this file.
            result.error = Error::Codec;
            return result;
        }
    } catch (const std::bad_alloc&) {
        // Only an allocation failure is caught here, and the decoder is cleared so that a Memory
        // error always comes back with no decoder.
        result.decoder.reset();
        result.error = Error::Memory;
    }
    return result;
}

DecoderFamily familyForPath(const std::string& path)
{
    // The extension is compared in lower case, so "Song.MID" gives Midi; an unlisted extension, or
    // none, falls to General.
    const std::string ext = detail::lowerExtension(path);
    if (ext == ".flac") {
        return DecoderFamily::Flac;
    }
    if (ext == ".wv") {
        return DecoderFamily::WavPack;
    }
    if (ext == ".mod" || ext == ".s3m") {
        return DecoderFamily::Module;
    }
    if (ext == ".wma") {
        return DecoderFamily::Wma;
    }
    if (ext == ".ogg" || ext == ".opus") {
        return DecoderFamily::Opus;
    }
    if (ext == ".webm") {
        return DecoderFamily::WebM;
    }
    if (ext == ".mid" || ext == ".midi") {
        return DecoderFamily::Midi;
    }
    return DecoderFamily::General;
}

} // namespace velmora::audio
