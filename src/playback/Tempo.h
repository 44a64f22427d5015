#pragma once
// Tempo, pitch and sample rate of the playing track, handed to its tempo stream.

#include "audio/AudioLibrary.h"

namespace velmora {
class SettingsStore;
}

namespace velmora::playback {

// PlaybackTempo (percent) and PlaybackPitch (semitones) come from the settings at start and
// carry from track to track; they are never written back. PlaybackFrequency (Hz) is the
// open file's own rate after every start step, until the equaliser window moves it.
// UI thread.
struct TempoState
{
    int PlaybackTempo = 0;
    int PlaybackPitch = 0;
    int PlaybackFrequency = 0;

    static TempoState fromSettings(const SettingsStore& settings);
};

// BassTempoDegistir: tempo, pitch and rate on `channel` (a tempo stream), in that order. A
// rate of 0 means the source's own. Fails harmlessly on anything but a tempo stream.
void BassTempoDegistir(audio::Handle channel, const TempoState& tempo);

} // namespace velmora::playback
