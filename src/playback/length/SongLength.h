#pragma once
// The length of one audio file, for the play-time total of the list window.

#include "audio/Decoder.h"

#include <QString>

namespace velmora::playback {

// Measures files apart from playback: each call opens a decoder of its own, so the channel
// that is playing is never touched and a MIDI file measured now does not change the font a
// playing MIDI track sounds with.
//
// Thread-safe after construction: CalculateSongLength may run on any thread, on several at
// once. Each call blocks on opening the file (for MIDI: on loading the sound font).
class SongLengthCalculator
{
public:
    // `programFolder`: the folder of the program's executable, where an optional
    // "midisoundfont.sf2" replaces the default MIDI font.
    explicit SongLengthCalculator(QString programFolder);

    // Length of `filename` (full path) in seconds, choosing the decoder by extension, or -1
    // when the file cannot be opened or measured.
    double CalculateSongLength(const QString& filename) const;

    // The path of "midisoundfont.sf2" in `programFolder`, or empty when there is none; the
    // decoder then uses the default font. Looked up afresh each time, like the player does
    // for every MIDI file it opens.
    static std::string midiSoundFont(const QString& programFolder);

    // Decoder options for `path`: for MIDI, the font beside the program when there is one.
    static audio::DecoderOptions optionsFor(const QString& path, const QString& programFolder);

private:
    const QString programFolder_;
};

} // namespace velmora::playback
