#pragma once
// Standard MIDI File reading: the events, the tempo map and where the song ends. The
// decoder times every event itself from this, so length, seeking and playback agree to the
// sample.

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::audio::detail {

// A channel message or a system-exclusive message of the song, in playing order.
struct MidiEvent
{
    int64_t tick;
    uint8_t status; // 0x80..0xEF, or 0xF0 for system exclusive
    uint8_t data1;
    uint8_t data2;
    uint32_t sysexOffset; // into the file, for 0xF0: the bytes between F0 and F7
    uint32_t sysexLength;
};

class MidiTiming
{
public:
    // Parses an SMF (or the SMF inside a RIFF RMID). Nothing when it is not one, or when
    // it uses SMPTE time division (smpte is then set). A file cut short ends at its last
    // complete event. Pure; any thread.
    static std::optional<MidiTiming> parse(const std::vector<uint8_t>& file, bool* smpte = nullptr);

    // The SMF bytes within the file (the whole file unless it is RIFF-wrapped).
    size_t smfOffset() const { return smfOffset_; }
    size_t smfSize() const { return smfSize_; }

    int64_t endTick() const { return endTick_; }
    double seconds(int64_t tick) const;   // time of a tick
    int64_t tickAt(double seconds) const; // last tick at or before a time
    double lengthSeconds() const { return seconds(endTick_); }
    const std::vector<MidiEvent>& events() const { return events_; }

private:
    struct Tempo
    {
        int64_t tick;
        double seconds;        // time at `tick`
        double secondsPerTick; // from `tick` on
    };

    int division_ = 96;
    int64_t endTick_ = 0;
    std::vector<Tempo> tempos_;     // sorted by tick, first at tick 0
    std::vector<MidiEvent> events_; // sorted by tick, file order within a tick
    size_t smfOffset_ = 0;
    size_t smfSize_ = 0;
};

} // namespace velmora::audio::detail
