#pragma once
// Checking and opening the audio library at start-up, and closing it at the end.
// UI thread; opening blocks on the connection to the sound server (a few ms).

#include <QString>

#include <optional>

namespace velmora::playback {

// The library's version check, float samples for the effect procedures, and the default
// output at 44100 Hz. Returns the text to show when the program cannot go on: "An incorrect
// version of BASS.DLL was loaded!" or "Can't initialize device!".
std::optional<QString> startAudioOutput();

// Closes the output (and every channel still open).
void stopAudioOutput();

} // namespace velmora::playback
