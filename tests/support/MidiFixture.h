#pragma once
// Tiny Standard MIDI Files written at test time: format 1, a tempo track and one note
// track.

#include <QByteArray>
#include <vector>

namespace velmora::test {

struct MidiNote
{
    int tick;
    int durationTicks;
    int key = 69; // A4, 440 Hz
    int velocity = 100;
};

struct MidiTempo
{
    int tick;
    int microsecondsPerQuarter;
};

struct MidiSong
{
    int division = 480;            // ticks per quarter note
    int program = 73;              // General MIDI flute: a nearly pure tone
    std::vector<MidiTempo> tempos; // none: the standard 120 BPM
    std::vector<MidiNote> notes;
    int endTick = 0; // where both tracks end
};

QByteArray standardMidiFile(const MidiSong& song);

} // namespace velmora::test
