/*
 * Builds a format 1 Standard MIDI File in memory. standardMidiFile writes the header and turns the
 * song's tempos and notes into events keyed by tick. track() then writes each map as an MTrk
 * chunk, with delta times and an end-of-track event at the song's end tick.
 */
#include "MidiFixture.h"

#include <algorithm>
#include <map>

namespace velmora::test {

namespace {

void varLen(QByteArray& out, int value)
{
    char bytes[4];
    int n = 0;
    // This is a big-endian variable-length quantity: seven bits per byte, with the high bit set on
    // all but the last byte. 200 is collected as 0x48 then 0x81 and written reversed as 0x81 0x48;
    // 0 gives a single zero byte.
    bytes[n++] = char(value & 0x7f);
    while ((value >>= 7) > 0) {
        bytes[n++] = char((value & 0x7f) | 0x80);
    }
    while (n > 0) {
        out.append(bytes[--n]);
    }
}

void be32(QByteArray& out, int value)
{
    out.append(char(value >> 24))
        .append(char(value >> 16))
        .append(char(value >> 8))
        .append(char(value));
}

// Events sorted by tick become one MTrk chunk ending at `endTick`.
QByteArray track(const std::multimap<int, QByteArray>& events, int endTick)
{
    QByteArray body;
    int tick = 0;
    for (const auto& [at, bytes] : events) {
        varLen(body, at - tick);
        body += bytes;
        tick = at;
    }
    // If an event lies past endTick, the delta here is zero, so the end marker follows the last
    // event.
    varLen(body, std::max(0, endTick - tick));
    body.append(char(0xff)).append(char(0x2f)).append(char(0));
    QByteArray chunk("MTrk");
    be32(chunk, body.size());
    return chunk + body;
}

} // namespace

QByteArray standardMidiFile(const MidiSong& song)
{
    QByteArray file("MThd");
    be32(file, 6);
    file.append(char(0)).append(char(1)); // format 1
    file.append(char(0)).append(char(2)); // two tracks
    file.append(char(song.division >> 8)).append(char(song.division & 0xff));

    std::multimap<int, QByteArray> tempoEvents;
    for (const MidiTempo& t : song.tempos) {
        QByteArray e;
        e.append(char(0xff)).append(char(0x51)).append(char(3));
        e.append(char(t.microsecondsPerQuarter >> 16))
            .append(char(t.microsecondsPerQuarter >> 8))
            .append(char(t.microsecondsPerQuarter));
        tempoEvents.emplace(t.tick, e);
    }
    std::multimap<int, QByteArray> noteEvents;
    // Equal keys in a multimap keep their insertion order, so this program change comes before any
    // note-on at tick 0.
    noteEvents.emplace(0, QByteArray().append(char(0xc0)).append(char(song.program)));
    for (const MidiNote& n : song.notes) {
        noteEvents.emplace(
            n.tick, QByteArray().append(char(0x90)).append(char(n.key)).append(char(n.velocity)));
        noteEvents.emplace(n.tick + n.durationTicks,
                           QByteArray().append(char(0x80)).append(char(n.key)).append(char(0)));
    }
    return file + track(tempoEvents, song.endTick) + track(noteEvents, song.endTick);
}

} // namespace velmora::test
