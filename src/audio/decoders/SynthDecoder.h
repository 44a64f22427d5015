#pragma once
// The shape the synthesizing decoders share (tracker modules, MIDI): they render stereo
// themselves at the rate they were asked for, count their length from the song, and move
// forward by rendering. Used by one thread at a time after open.

#include "audio/Decoder.h"

#include <algorithm>
#include <cstdint>

namespace velmora::audio::detail {

class SynthDecoder : public Decoder
{
public:
    int rate() const final { return rate_; }
    int channels() const final { return 2; }
    int64_t lengthFrames() const final { return length_; }

protected:
    explicit SynthDecoder(const DecoderOptions& options)
        : rate_(std::clamp(options.synthRate, 8000, 192000))
    {}

    // Renders up to `frames` stereo frames into `out` from where the song stands; returns how
    // many, 0 once the song has nothing more.
    virtual int64_t render(int16_t* out, int64_t frames) = 0;

    // Renders `frames` frames and drops them. False when the song ran out first.
    bool discard(int64_t frames)
    {
        int16_t scratch[2 * 1024];
        while (frames > 0) {
            const int64_t got = render(scratch, std::min<int64_t>(frames, 1024));
            if (got <= 0) {
                return false;
            }
            frames -= got;
        }
        return true;
    }

    bool holds(int64_t frame) const { return frame >= 0 && frame <= length_; }

    int rate_;
    int64_t length_ = 0;
    int64_t position_ = 0;
};

} // namespace velmora::audio::detail
