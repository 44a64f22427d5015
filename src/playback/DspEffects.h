#pragma once
// "3D Rotation", "Echo" and "Flanger" hung on the playing channel as DSP procs of the audio
// library.
//
// Threads: the effects' state belongs to the audio library's update thread while its proc is
// attached, and to the user-interface thread otherwise. Load and unload run on the UI thread;
// removing a proc waits for a block being processed to finish (the library's chain lock), so
// a state is reset only once nothing can be running it. The procs touch only their own
// effect object: no allocation, no locks, one pass over the block.

#include "audio/AudioLibrary.h"
#include "playback/effects/EchoEffect.h"
#include "playback/effects/FlangerEffect.h"
#include "playback/effects/RotateEffect.h"

namespace velmora::playback {

class DspEffects
{
public:
    enum class Kind
    {
        Rotate,
        Echo,
        Flanger,
    };

    DspEffects() = default;
    DspEffects(const DspEffects&) = delete;
    DspEffects& operator=(const DspEffects&) = delete;
    // Takes every proc off the channel it is on, so no proc outlives its state.
    ~DspEffects();

    // RotateLoad, EchoLoad, FlangerLoad: a fresh state attached to `channel` (a decoding
    // source or the tempo stream that wraps it: both reach the source's chain) with priority
    // 2, 1, 0, so rotation runs first and the flanger last. An instance still attached, on
    // this channel or an older one, is taken off first: there is never more than one.
    // Returns false when the library refused (no channel).
    bool load(Kind kind, audio::Handle channel);
    bool RotateLoad(audio::Handle channel) { return load(Kind::Rotate, channel); }
    bool EchoLoad(audio::Handle channel) { return load(Kind::Echo, channel); }
    bool FlangerLoad(audio::Handle channel) { return load(Kind::Flanger, channel); }

    // RotateUnload, EchoUnload, FlangerUnload: takes the proc off the channel it was attached
    // to, whichever handle now stands for it. Nothing happens when it is not attached or its
    // channel is gone.
    void unload(Kind kind);
    void RotateUnload() { unload(Kind::Rotate); }
    void EchoUnload() { unload(Kind::Echo); }
    void FlangerUnload() { unload(Kind::Flanger); }

    // Whether the effect's proc is attached to a channel that still exists.
    bool attached(Kind kind) const;

    static int priority(Kind kind);

private:
    struct Slot
    {
        audio::Handle channel = 0;
        audio::Handle dsp = 0;
    };

    static void rotateProc(audio::Handle, audio::Handle, void* buffer, uint32_t bytes, void* user);
    static void echoProc(audio::Handle, audio::Handle, void* buffer, uint32_t bytes, void* user);
    static void flangerProc(audio::Handle, audio::Handle, void* buffer, uint32_t bytes, void* user);

    Slot& slot(Kind kind) { return slots_[int(kind)]; }
    const Slot& slot(Kind kind) const { return slots_[int(kind)]; }

    RotateEffect rotate_;
    EchoEffect echo_;
    FlangerEffect flanger_;
    Slot slots_[3];
};

} // namespace velmora::playback
