#pragma once
// The sound outputs. An output owns the thread that pulls from the Mixer and tells how much
// of the mixed sound has been heard.

#include "Mixer.h"
#include "audio/Decoder.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora::audio::engine {

class Output
{
public:
    virtual ~Output() = default;

    // Frames that have left the output (heard), never more than the mixer's count.
    // Any thread, lock-free.
    virtual int64_t playedFrames() const = 0;

    // The program's volume in the output's own mixer; the base class uses the Mixer's
    // software gain. Blocking as the public header says.
    virtual bool getVolume(uint32_t& leftRight);
    virtual bool setVolume(uint32_t leftRight);
    // The per-side volume of this process's other streams at the sound server (a media
    // stack's own), those playing now and those opened later. Only the pulse output has a
    // server; the others answer false.
    virtual bool setOtherStreamsVolume(uint32_t /*leftRight*/) { return false; }

    // Changes of the default output or of the set of outputs (pulse only).
    virtual uint32_t deviceChanges() const { return 0; }

    // Update thread, after each turn in which it made sound or was woken by a control call:
    // an output that stopped writing while nothing played looks again whether it can start.
    virtual void topUp() {}

    // Control calls that change what is to be heard (play, pause, stop, seek, volume, freeing
    // a channel) make their change between these two, see OutputChange. An output that queues
    // far ahead replaces what it queued and has not played yet at the end, so the change is
    // heard at once; no mixing runs in between.
    virtual void beginChange() {}
    virtual void endChange() {}

protected:
    explicit Output(Mixer& mixer) : mixer_(mixer) {}
    Mixer& mixer_;
};

// A change of what is to be heard, see Output::beginChange(). `output` may be null.
class OutputChange
{
public:
    explicit OutputChange(Output* output) : output_(output)
    {
        if (output_) {
            output_->beginChange();
        }
    }
    ~OutputChange()
    {
        if (output_) {
            output_->endChange();
        }
    }
    OutputChange(const OutputChange&) = delete;
    OutputChange& operator=(const OutputChange&) = delete;

private:
    Output* output_;
};

// Which output VELMORA_AUDIO_OUTPUT asks for.
struct OutputChoice
{
    enum Kind
    {
        Pulse,
        Null,
        Wav,
    } kind = Pulse;
    std::string wavPath;
};
OutputChoice outputChoiceFromEnvironment();

// Device 0 always gives a null output. Sets `error` on failure.
std::unique_ptr<Output> openOutput(const OutputChoice& choice, int device, Mixer& mixer,
                                   Error& error);

// Output names for the choice (device 1 first), and the default's name.
std::vector<std::string> outputNames(const OutputChoice& choice);
std::string defaultOutputName(const OutputChoice& choice);

// The clocked outputs (ClockedOutput.cpp) and the pulse output (PulseOutput.cpp).
std::unique_ptr<Output> openClockedOutput(Mixer& mixer, const std::string& wavPath, Error& error);
std::unique_ptr<Output> openPulseOutput(Mixer& mixer, int device, Error& error);
std::vector<std::string> pulseSinkNames();
std::string pulseDefaultSinkName();

} // namespace velmora::audio::engine
