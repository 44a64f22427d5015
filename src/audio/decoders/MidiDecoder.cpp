#include "MidiDecoder.h"

#include "FileProbe.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velmora::audio::detail {

namespace {

constexpr int64_t kMaxMidiBytes = int64_t(64) << 20;
// Seeks this close ahead are rendered through, so every held note is still sounding.
constexpr int kRenderThroughSeconds = 5;

} // namespace

OpenResult MidiDecoder::open(const std::string& path, const DecoderOptions& options)
{
    OpenResult result;
    std::vector<uint8_t> data;
    result.error = readWholeFile(path, kMaxMidiBytes, data);
    if (result.error != Error::Ok) {
        return result;
    }
    bool smpte = false;
    std::optional<MidiTiming> timing = MidiTiming::parse(data, &smpte);
    if (!timing) {
        // SMPTE-timed files are real MIDI files the synthesizer's player cannot time.
        result.error = smpte ? Error::Codec : Error::Format;
        return result;
    }
    std::unique_ptr<MidiDecoder> decoder(new MidiDecoder(std::move(*timing), options));
    decoder->length_ = std::llround(decoder->timing_.lengthSeconds() * decoder->rate_);
    if (decoder->length_ <= 0) {
        result.error = Error::Format;
        return result;
    }
    decoder->file_ = std::move(data);
    for (const MidiEvent& e : decoder->timing_.events()) {
        decoder->eventFrames_.push_back(
            std::llround(decoder->timing_.seconds(e.tick) * decoder->rate_));
    }
    decoder->synth_ = SoundFontCache::instance().acquire(options.soundFontPath,
                                                         VELMORA_DEFAULT_SOUNDFONT, decoder->rate_);
    if (!decoder->synth_) {
        result.error = Error::Memory;
        return result;
    }
    decoder->reset();
    result.decoder = std::move(decoder);
    return result;
}

void MidiDecoder::prepare(const DecoderOptions& options)
{
    // The rate as the decoder clamps it, so that the prepared synthesizer is the one it asks for.
    SoundFontCache::instance().prepare(options.soundFontPath, VELMORA_DEFAULT_SOUNDFONT,
                                       std::clamp(options.synthRate, 8000, 192000));
}

MidiDecoder::~MidiDecoder()
{
    SoundFontCache::instance().release(std::move(synth_));
}

void MidiDecoder::reset()
{
    synth_->restart();
    position_ = 0;
    nextEvent_ = 0;
}

void MidiDecoder::dispatch(const MidiEvent& e, bool notes)
{
    fluid_synth_t* synth = synth_->synth();
    const int channel = e.status & 0x0f;
    switch (e.status & 0xf0) {
    case 0x80:
        if (notes) {
            fluid_synth_noteoff(synth, channel, e.data1);
        }
        break;
    case 0x90:
        if (notes) {
            fluid_synth_noteon(synth, channel, e.data1, e.data2);
        }
        break;
    case 0xa0:
        fluid_synth_key_pressure(synth, channel, e.data1, e.data2);
        break;
    case 0xb0:
        fluid_synth_cc(synth, channel, e.data1, e.data2);
        break;
    case 0xc0:
        fluid_synth_program_change(synth, channel, e.data1);
        break;
    case 0xd0:
        fluid_synth_channel_pressure(synth, channel, e.data1);
        break;
    case 0xe0:
        fluid_synth_pitch_bend(synth, channel, e.data1 | e.data2 << 7);
        break;
    case 0xf0: {
        const char* data = reinterpret_cast<const char*>(file_.data() + e.sysexOffset);
        int length = int(e.sysexLength);
        if (length > 0 && uint8_t(data[length - 1]) == 0xf7) {
            --length; // the synthesizer wants the bytes between F0 and F7
        }
        fluid_synth_sysex(synth, data, length, nullptr, nullptr, nullptr, 0);
        break;
    }
    default:
        break;
    }
}

// Renders `frames` frames from position_, handing each event over on its frame.
int64_t MidiDecoder::render(int16_t* out, int64_t frames)
{
    const int64_t asked = frames;
    const std::vector<MidiEvent>& events = timing_.events();
    while (frames > 0) {
        while (nextEvent_ < events.size() && eventFrames_[nextEvent_] <= position_) {
            dispatch(events[nextEvent_++], true);
        }
        int64_t n = std::min<int64_t>(frames, 4096);
        if (nextEvent_ < events.size()) {
            n = std::min(n, eventFrames_[nextEvent_] - position_);
        }
        // Float, converted here: the 16-bit writer dithers from shared state, so the same
        // song would not come out the same twice.
        float mix[2 * 4096];
        synth_->write(mix, int(n));
        for (int64_t i = 0; i < 2 * n; ++i) {
            out[i] = int16_t(std::lrint(std::clamp(mix[i] * 32768.0f, -32768.0f, 32767.0f)));
        }
        out += 2 * n;
        frames -= n;
        position_ += n;
    }
    return asked;
}

int64_t MidiDecoder::read(int16_t* out, int64_t frames)
{
    const int64_t n = std::clamp<int64_t>(length_ - position_, 0, frames);
    render(out, n);
    return n;
}

bool MidiDecoder::seek(int64_t frame)
{
    if (!holds(frame)) {
        return false;
    }
    const int64_t near = int64_t(kRenderThroughSeconds) * rate_;
    if (frame >= position_ && frame - position_ <= near) {
        discard(frame - position_);
    } else if (frame <= near) {
        reset();
        discard(frame);
    } else {
        // Far away: set up every controller, program and bend as they stand at the frame,
        // without the notes (those held across the jump stay silent), and go on from there.
        // The jump lands on a synthesizer block boundary of the song, as a render from the
        // start has them, so every later event takes effect on the same frame as there.
        reset();
        const int64_t start = frame - frame % synth_->blockFrames();
        const std::vector<MidiEvent>& events = timing_.events();
        while (nextEvent_ < events.size() && eventFrames_[nextEvent_] < start) {
            dispatch(events[nextEvent_++], false);
        }
        position_ = start;
        discard(frame - start);
    }
    return true;
}

} // namespace velmora::audio::detail
