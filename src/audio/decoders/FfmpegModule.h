#pragma once
// The FFmpeg-backed decoders live in a module of their own, velmora-ffmpeg.so, which the program
// loads at run time instead of linking. libavformat and libavcodec bring some 55 libraries of
// their own (video codecs, network protocols, image formats); loaded with the program, their
// loading and relocation came before main() and delayed the window and the first sound. The
// program starts loading the module on a worker thread while the windows are built.
//
// The program and the module are built together; the module's table carries a version so a
// copy left from another build is refused rather than called.

#include "audio/Decoder.h"

#include <string>

namespace velmora::audio::detail {

// Tags as FFmpeg's demuxers give them, for containers TagLib does not read.
struct FfmpegTags
{
    std::string title;
    std::string artist;
    std::string album;
    std::string genre;
    std::string comment;
    std::string date;
    std::string track;
};

// What the module offers. `abi` stays the first member in every version.
struct FfmpegModule
{
    static constexpr int kAbi = 1;

    int abi;
    // As openDecoder for an FFmpeg family, after the file was found readable.
    OpenResult (*open)(const std::string& path, DecoderFamily family);
    // False when FFmpeg cannot open the file as Matroska or ADTS AAC.
    bool (*readTags)(const std::string& path, FfmpegTags& out);
};

inline constexpr char kFfmpegModuleFile[] = "velmora-ffmpeg.so";
// The module's one exported function: const FfmpegModule* velmora_ffmpeg_module().
inline constexpr char kFfmpegModuleEntry[] = "velmora_ffmpeg_module";

// Loads the module from `file` (a path, or a bare name for the dynamic loader's search). Null
// with the loader's message in `reason` when the file is missing, is no module of this program,
// or one of the libraries it needs cannot be loaded. A loaded module is never unloaded.
const FfmpegModule* loadFfmpegModule(const std::string& file, std::string& reason);

// The process's module, loaded by the first caller: beside the program, else in the installed
// module folder, else wherever the dynamic loader finds it. Null when it cannot be loaded (the
// reason is written to standard error once): FFmpeg's files then fail to open with
// Error::Codec. Thread-safe; waits for a load under way on another thread.
const FfmpegModule* ffmpegModule();

// Starts loading the process's module on a thread of its own and returns at once; does nothing
// once it is loaded or loading.
void loadFfmpegModuleInBackground();

} // namespace velmora::audio::detail
