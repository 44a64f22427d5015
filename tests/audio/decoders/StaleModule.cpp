// A decoders' module as another build would leave it: the right entry, another table version.

#include "audio/decoders/FfmpegModule.h"

extern "C" __attribute__((visibility("default"))) const velmora::audio::detail::FfmpegModule*
velmora_ffmpeg_module()
{
    static const velmora::audio::detail::FfmpegModule module{
        velmora::audio::detail::FfmpegModule::kAbi + 1, nullptr, nullptr};
    return &module;
}
