// The Standard MIDI File reader: events, tempo map and song end from any bytes.
#include "MidiFile.h"

#include <cmath>
#include <cstdlib>

using velmora::audio::detail::MidiTiming;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    const auto timing = MidiTiming::parse(file);
    if (!timing) {
        return 0;
    }
    if (timing->smfOffset() > size || timing->smfSize() > size - timing->smfOffset()) {
        std::abort();
    }
    for (const auto& event : timing->events()) {
        if (event.status == 0xF0 &&
            (event.sysexOffset > size || event.sysexLength > size - event.sysexOffset)) {
            std::abort(); // the decoder reads these bytes from the file
        }
    }
    const double length = timing->lengthSeconds();
    if (!std::isfinite(length) || length < 0) {
        std::abort();
    }
    (void)timing->tickAt(length / 2);
    (void)timing->tickAt(length + 1);
    return 0;
}
