/*
 * Decides from VELMORA_AUDIO_OUTPUT which kind of output the engine opens, and routes opening,
 * listing and default naming to the clocked outputs (null, WAV file) or the pulse output. The base
 * volume calls use the Mixer's software gain.
 */
#include "Output.h"

#include <cstdlib>
#include <cstring>

namespace velmora::audio::engine {

bool Output::getVolume(uint32_t& leftRight)
{
    leftRight = mixer_.gain();
    return true;
}

bool Output::setVolume(uint32_t leftRight)
{
    mixer_.setGain(leftRight);
    return true;
}

OutputChoice outputChoiceFromEnvironment()
{
    OutputChoice choice;
    // An unset or unrecognised value keeps the default kind, Pulse.
    const char* value = std::getenv("VELMORA_AUDIO_OUTPUT");
    const std::string text = value ? value : "";
    if (text == "null") {
        choice.kind = OutputChoice::Null;
    } else if (text.rfind("wav:", 0) == 0) {
        choice.kind = OutputChoice::Wav;
        choice.wavPath = text.substr(4);
    }
    return choice;
}

std::unique_ptr<Output> openOutput(const OutputChoice& choice, int device, Mixer& mixer,
                                   Error& error)
{
    // An empty path to the clocked output means no file is written.
    if (device == 0) {
        return openClockedOutput(mixer, {}, error);
    }
    switch (choice.kind) {
    case OutputChoice::Null:
        // A null choice lists no names, so only device 0 or a negative device is accepted.
        if (device > 0) {
            error = Error::Device;
            return nullptr;
        }
        return openClockedOutput(mixer, {}, error);
    case OutputChoice::Wav:
        // The single listed name "Wave file" is device 1.
        if (device > 1) {
            error = Error::Device;
            return nullptr;
        }
        return openClockedOutput(mixer, choice.wavPath, error);
    case OutputChoice::Pulse:
        break;
    }
    return openPulseOutput(mixer, device, error);
}

std::vector<std::string> outputNames(const OutputChoice& choice)
{
    switch (choice.kind) {
    case OutputChoice::Null:
        return {};
    case OutputChoice::Wav:
        return {"Wave file"};
    case OutputChoice::Pulse:
        break;
    }
    return pulseSinkNames();
}

std::string defaultOutputName(const OutputChoice& choice)
{
    switch (choice.kind) {
    case OutputChoice::Null:
        return {};
    case OutputChoice::Wav:
        return "Wave file";
    case OutputChoice::Pulse:
        break;
    }
    return pulseDefaultSinkName();
}

} // namespace velmora::audio::engine
