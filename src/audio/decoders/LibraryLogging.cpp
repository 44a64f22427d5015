/*
 * Turns off FFmpeg's, FluidSynth's and TagLib's console output once per process behind a
 * once_flag; the TagLib listener is a function-local static, so the pointer TagLib keeps stays
 * valid.
 */
#include "LibraryLogging.h"

extern "C" {
#include <libavutil/log.h>
}
#include <fluidsynth.h>
#include <taglib/tdebuglistener.h>

#include <mutex>

namespace velmora::audio::detail {

namespace {

class QuietTagLib final : public TagLib::DebugListener
{
public:
    void printMessage(const TagLib::String&) override {}
};

} // namespace

void silenceLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        // A null function for each level from FLUID_PANIC up to LAST_LOG_LEVEL drops that level's
        // messages.
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
        static QuietTagLib quiet;
        TagLib::setDebugListener(&quiet);
    });
}

} // namespace velmora::audio::detail
