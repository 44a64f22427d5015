#include "playback/DspEffects.h"

namespace velmora::playback {

DspEffects::~DspEffects()
{
    for (Kind kind : {Kind::Rotate, Kind::Echo, Kind::Flanger}) {
        unload(kind);
    }
}

int DspEffects::priority(Kind kind)
{
    switch (kind) {
    case Kind::Rotate:
        return 2;
    case Kind::Echo:
        return 1;
    case Kind::Flanger:
        break;
    }
    return 0;
}

bool DspEffects::load(Kind kind, audio::Handle channel)
{
    // Loading while the proc runs would reset its state under the update thread; and with the
    // start step having attached it already, a second instance would double the effect.
    unload(kind);

    audio::DspProc proc = nullptr;
    void* user = nullptr;
    switch (kind) {
    case Kind::Rotate:
        rotate_.reset();
        proc = rotateProc;
        user = &rotate_;
        break;
    case Kind::Echo:
        echo_.reset();
        proc = echoProc;
        user = &echo_;
        break;
    case Kind::Flanger:
        flanger_.reset();
        proc = flangerProc;
        user = &flanger_;
        break;
    }
    const audio::Handle dsp = audio::setDsp(channel, proc, user, priority(kind));
    if (dsp == 0) {
        return false;
    }
    slot(kind) = Slot{channel, dsp};
    return true;
}

void DspEffects::unload(Kind kind)
{
    Slot& s = slot(kind);
    if (s.dsp != 0) {
        // The proc sits on the source's chain; the handle it was attached through reaches that
        // chain as long as either the source or its tempo stream lives. A freed channel took
        // its procs with it, and the call fails harmlessly.
        audio::removeDsp(s.channel, s.dsp);
    }
    s = Slot{};
}

bool DspEffects::attached(Kind kind) const
{
    const Slot& s = slot(kind);
    if (s.dsp == 0) {
        return false;
    }
    audio::ChannelInfo info;
    return audio::getInfo(s.channel, info);
}

void DspEffects::rotateProc(audio::Handle, audio::Handle, void* buffer, uint32_t bytes, void* user)
{
    static_cast<RotateEffect*>(user)->process(static_cast<float*>(buffer), bytes);
}

void DspEffects::echoProc(audio::Handle, audio::Handle, void* buffer, uint32_t bytes, void* user)
{
    static_cast<EchoEffect*>(user)->process(static_cast<float*>(buffer), bytes);
}

void DspEffects::flangerProc(audio::Handle, audio::Handle, void* buffer, uint32_t bytes, void* user)
{
    static_cast<FlangerEffect*>(user)->process(static_cast<float*>(buffer), bytes);
}

} // namespace velmora::playback
