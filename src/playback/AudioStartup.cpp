/*
 * Opens the audio library's default output and reports the text to show when that fails.
 */
#include "playback/AudioStartup.h"

#include "audio/AudioLibrary.h"

namespace velmora::playback {

std::optional<QString> startAudioOutput()
{
    std::optional<QString> failure;
    // Only the upper 16 bits are compared; the version is not fatal here, and the output is opened
    // regardless.
    if (audio::version() >> 16 != 0x0204) {
        failure = QStringLiteral("An incorrect version of BASS.DLL was loaded!");
    }
    audio::setFloatDsp(true);
    // When both checks fail, this message replaces the version one.
    if (!audio::init(-1, 44100)) {
        failure = QStringLiteral("Can't initialize device!");
    }
    return failure;
}

void stopAudioOutput()
{
    audio::free();
}

} // namespace velmora::playback
