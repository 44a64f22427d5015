#pragma once
// Opening a file as a decoding channel of the audio library: the decoder by extension and the
// MIDI sound-font step. UI thread (the font list and MidiSoundFont are the player's state).

#include "audio/AudioLibrary.h"

#include <QString>

namespace velmora::playback {

// How a file is opened, chosen by its extension (letter case ignored).
struct OpenPlan
{
    audio::DecoderFamily family = audio::DecoderFamily::General;
    uint32_t flags = 0;
    bool midi = false; // run the sound-font step first
};

// The creation table: ".flac", ".wv", ".mod"/".s3m", ".wma", ".ogg"/".opus", ".webm",
// ".mid"/".midi", and the general decoder for every other name. Every channel decodes only
// (nothing plays until the start step wraps it); modules ramp their volume.
OpenPlan openPlanFor(const QString& path);

// The sound-font step: takes the current default font into `midiSoundFont`, then, when
// `fontPath` names a SoundFont that loads, makes it the default for MIDI files opened later
// and frees the one it replaces. A missing or broken file leaves the library's default.
void applySoundFont(const QString& fontPath, audio::Handle& midiSoundFont);

// The sound font beside the program: midisoundfont.sf2 in the executable's folder.
QString programSoundFontPath();

struct OpenedChannel
{
    audio::Handle channel = 0;
    int error = 0; // the library's error code, 0 on success
};

// Opens `path` by the table (with the sound-font step for MIDI). Blocks on the file's header.
OpenedChannel openChannel(const QString& path, audio::Handle& midiSoundFont);

// Frees a channel of either kind: as a module, then as a stream (one of the two fails
// harmlessly).
void freeChannel(audio::Handle channel);

} // namespace velmora::playback
