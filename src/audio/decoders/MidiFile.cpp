/*
 * Turns a Standard MIDI File, bare or inside a RIFF RMID wrapper, into one list of channel and
 * sysex events in tick order, plus a tempo map for converting ticks to seconds and back. parse
 * checks the header, then hands each MTrk chunk to readTrack, which collects events and tempo
 * changes. A damaged track is cut short at the damage rather than failing the file. The tempo
 * changes are then folded into segments of start tick, start seconds and seconds per tick, which
 * seconds and tickAt search. Sysex events hold offsets into the parsed buffer, so their bytes must
 * be read from that same buffer.
 */
#include "MidiFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora::audio::detail {

namespace {

constexpr uint32_t kDefaultTempo = 500000; // microseconds per quarter note: 120 BPM

struct Reader
{
    const uint8_t* p;
    const uint8_t* end;

    bool has(size_t n) const { return size_t(end - p) >= n; }
    // Big-endian and unchecked: callers make sure with has() first. For example, 07 A1 20 gives
    // 500000.
    uint32_t be(int bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            v = v << 8 | *p++;
        }
        return v;
    }
    // Seven bits per byte, with the high bit meaning another byte follows, and at most four bytes.
    // For example, 81 00 gives 128. False when the data runs out or a fifth byte would be needed.
    bool varLen(uint32_t& v)
    {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (!has(1)) {
                return false;
            }
            const uint8_t b = *p++;
            v = v << 7 | (b & 0x7f);
            if (!(b & 0x80)) {
                return true;
            }
        }
        return false;
    }
};

struct TempoEvent
{
    int64_t tick;
    uint32_t usPerQuarter;
    size_t order; // file order, so the later of two events at one tick wins
};

// Walks one track: collects tempo changes and answers the tick where it ends.
int64_t readTrack(Reader r, const uint8_t* fileStart, std::vector<TempoEvent>& tempos,
                  std::vector<MidiEvent>& events)
{
    int64_t tick = 0;
    uint8_t status = 0;
    while (r.has(1)) {
        uint32_t delta = 0;
        if (!r.varLen(delta) || !r.has(1)) {
            break;
        }
        // The tick advances only once the whole event is known to be present, so a truncated last
        // event does not stretch the track's end.
        const int64_t next = tick + delta;
        uint8_t b = *r.p;
        // Running status: a data byte here reuses the previous channel status. Meta and sysex
        // events clear it, so a data byte after them ends the track.
        if (b >= 0x80) {
            ++r.p;
            status = b;
        } else if (status == 0 || status >= 0xf0) {
            break; // data byte with no status to run on: the track is damaged here
        }
        if (status == 0xff) {
            if (!r.has(1)) {
                break;
            }
            const uint8_t type = *r.p++;
            uint32_t len = 0;
            if (!r.varLen(len) || !r.has(len)) {
                break;
            }
            tick = next;
            // Set Tempo carries three bytes of microseconds per quarter note; other lengths are
            // skipped.
            if (type == 0x51 && len == 3) {
                Reader t{r.p, r.p + 3};
                tempos.push_back({tick, t.be(3), tempos.size()});
            }
            r.p += len;
            status = 0; // meta and sysex events cancel running status
            if (type == 0x2f) {
                return tick;
            }
        } else if (status == 0xf0 || status == 0xf7) {
            uint32_t len = 0;
            if (!r.varLen(len) || !r.has(len)) {
                break;
            }
            tick = next;
            if (status == 0xf0 && len > 0) {
                // Only F0 messages are kept, as an offset from the start of the whole file and a
                // length that may include the closing F7. F7 continuation packets are dropped.
                events.push_back({tick, 0xf0, 0, 0, uint32_t(r.p - fileStart), len});
            }
            r.p += len;
            status = 0;
        } else {
            // Program change and channel pressure carry one data byte, the other channel messages
            // two. Data bytes are masked to seven bits.
            const int dataBytes = (status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0 ? 1 : 2;
            if (!r.has(size_t(dataBytes))) {
                break;
            }
            tick = next;
            events.push_back({tick, status, uint8_t(r.p[0] & 0x7f),
                              uint8_t(dataBytes == 2 ? r.p[1] & 0x7f : 0), 0, 0});
            r.p += dataBytes;
        }
    }
    return tick; // no end-of-track event: the track ends with its last whole event
}

} // namespace

std::optional<MidiTiming> MidiTiming::parse(const std::vector<uint8_t>& file, bool* smpte)
{
    if (smpte) {
        *smpte = false;
    }
    MidiTiming timing;
    Reader r{file.data(), file.data() + file.size()};
    // RIFF RMID: the SMF sits in the "data" chunk.
    if (r.has(12) && std::memcmp(r.p, "RIFF", 4) == 0 && std::memcmp(r.p + 8, "RMID", 4) == 0) {
        r.p += 12;
        bool found = false;
        while (r.has(8)) {
            const bool isData = std::memcmp(r.p, "data", 4) == 0;
            const uint32_t size = uint32_t(r.p[4]) | uint32_t(r.p[5]) << 8 |
                                  uint32_t(r.p[6]) << 16 | uint32_t(r.p[7]) << 24;
            r.p += 8;
            if (isData) {
                // A data chunk claiming more than the file holds is cut at the end of the file.
                r.end = r.has(size) ? r.p + size : r.end;
                found = true;
                break;
            }
            if (!r.has(size_t(size) + (size & 1))) {
                return std::nullopt;
            }
            r.p += size + (size & 1);
        }
        if (!found) {
            return std::nullopt;
        }
    }
    // The offset is 0 and the size is the whole file for a bare SMF.
    timing.smfOffset_ = size_t(r.p - file.data());
    timing.smfSize_ = size_t(r.end - r.p);
    // Fourteen bytes are needed: "MThd", the header length, and its format, track count and
    // division.
    if (!r.has(14) || std::memcmp(r.p, "MThd", 4) != 0) {
        return std::nullopt;
    }
    r.p += 4;
    const uint32_t headerLength = r.be(4);
    if (headerLength < 6 || !r.has(headerLength)) {
        return std::nullopt;
    }
    // A header longer than six bytes has its extra bytes skipped.
    const uint8_t* afterHeader = r.p + headerLength;
    r.be(2); // format: 0, 1 and 2 all play every track from tick 0
    const uint32_t trackCount = r.be(2);
    const uint32_t division = r.be(2);
    r.p = afterHeader;
    // Bit 15 of the division means SMPTE timing, which is refused but reported through `smpte`.
    if (division & 0x8000) {
        if (smpte) {
            *smpte = true;
        }
        return std::nullopt;
    }
    if (division == 0) {
        return std::nullopt;
    }
    timing.division_ = int(division);

    std::vector<TempoEvent> tempos;
    uint32_t tracksRead = 0;
    // Non-MTrk chunks are skipped by their length and do not count toward trackCount.
    while (tracksRead < trackCount && r.has(8)) {
        const bool isTrack = std::memcmp(r.p, "MTrk", 4) == 0;
        r.p += 4;
        const uint32_t length = r.be(4);
        const uint8_t* trackEnd = r.has(length) ? r.p + length : r.end; // a cut-off last track
        if (isTrack) {
            // Tracks play side by side from tick 0, so the song ends at the latest track end.
            timing.endTick_ =
                std::max(timing.endTick_,
                         readTrack(Reader{r.p, trackEnd}, file.data(), tempos, timing.events_));
            ++tracksRead;
        }
        r.p = trackEnd;
    }
    if (tracksRead == 0) {
        return std::nullopt;
    }

    // A stable sort keeps file order among events on one tick: track by track, then in order
    // within each track.
    std::stable_sort(timing.events_.begin(), timing.events_.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoEvent& a, const TempoEvent& b) { return a.tick < b.tick; });
    const double ticksPerQuarter = timing.division_;
    // The first segment starts at tick 0 with the default tempo. With division 480, that is 500000
    // / 1e6 / 480 ≈ 0.00104 s per tick.
    timing.tempos_.push_back({0, 0.0, kDefaultTempo / 1e6 / ticksPerQuarter});
    for (const TempoEvent& e : tempos) {
        if (e.usPerQuarter == 0) {
            continue;
        }
        Tempo& last = timing.tempos_.back();
        // Start time = previous segment's start + elapsed ticks × its rate. For example, division
        // 480 and a change at tick 960 give 1.0 s.
        const double at = last.seconds + double(e.tick - last.tick) * last.secondsPerTick;
        const double perTick = e.usPerQuarter / 1e6 / ticksPerQuarter;
        // Two changes on one tick replace the rate rather than make an empty segment, so segment
        // ticks strictly increase and the later change wins.
        if (e.tick == last.tick) {
            last.secondsPerTick = perTick;
        } else {
            timing.tempos_.push_back({e.tick, at, perTick});
        }
    }
    return timing;
}

double MidiTiming::seconds(int64_t tick) const
{
    // upper_bound finds the first segment starting after `tick`, and the one before it holds the
    // tick. The tick-0 segment makes that exist for any tick of zero or more.
    auto it = std::upper_bound(tempos_.begin(), tempos_.end(), tick,
                               [](int64_t t, const Tempo& tempo) { return t < tempo.tick; });
    const Tempo& tempo = *std::prev(it);
    return tempo.seconds + double(tick - tempo.tick) * tempo.secondsPerTick;
}

int64_t MidiTiming::tickAt(double time) const
{
    auto it = std::upper_bound(tempos_.begin(), tempos_.end(), time,
                               [](double t, const Tempo& tempo) { return t < tempo.seconds; });
    const Tempo& tempo = *std::prev(it);
    // The 1e-9 absorbs rounding, so a time from seconds(t) maps back to t rather than t − 1. The
    // result is clamped to 0 through endTick_.
    const int64_t tick =
        tempo.tick + int64_t(std::floor((time - tempo.seconds) / tempo.secondsPerTick + 1e-9));
    return std::clamp<int64_t>(tick, 0, endTick_);
}

} // namespace velmora::audio::detail
