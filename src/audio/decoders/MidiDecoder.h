#pragma once
// The FluidSynth wrapper for Standard MIDI Files: renders stereo at the requested rate with
// a SoundFont (the given one, else the system's General MIDI font). The decoder times the
// file's events itself from its tempo map and hands each to the synthesizer on its frame,
// where it sounds from the synthesizer's next block boundary (64 frames at most later;
// FluidSynth's own file player here ignores tempo changes after the start). The song ends
// at its last event; what rings on after that is cut, the same in length and in what
// read() delivers. A seek gives the same samples as a decode from the start, except that a
// far jump leaves the notes held across it silent. Used by one thread at a time after open.

#include "MidiFile.h"
#include "SoundFontCache.h"
#include "SynthDecoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::audio::detail {

class MidiDecoder final : public SynthDecoder
{
public:
    // Thread-safe; reads the file and, unless a cached synthesizer has it, the SoundFont.
    static OpenResult open(const std::string& path, const DecoderOptions& options);
    // Readies, on a thread of its own, the synthesizer open() would take for `options`.
    static void prepare(const DecoderOptions& options);
    ~MidiDecoder() override;

    int64_t read(int16_t* out, int64_t frames) override;
    bool seek(int64_t frame) override;

private:
    MidiDecoder(MidiTiming timing, const DecoderOptions& options)
        : SynthDecoder(options), timing_(std::move(timing))
    {}
    void dispatch(const MidiEvent& event, bool notes);
    void reset();
    int64_t render(int16_t* out, int64_t frames) override;

    MidiTiming timing_;
    std::vector<uint8_t> file_;
    std::unique_ptr<SynthInstance> synth_;
    std::vector<int64_t> eventFrames_; // the frame each of timing_.events() plays on
    size_t nextEvent_ = 0;
};

} // namespace velmora::audio::detail
