#pragma once
// What the player does to the sound of the open track on the library engine: the three DSP
// effects, the equaliser and reverb, and tempo, pitch and rate. It serves the start step's
// hooks for them (StartStepHooks; the player session adds the normalisation): every new
// channel gets the checked effects, the stored equaliser and the tempo. It also carries the
// effect switches' commands.
//
// Threads: user-interface thread only. The effect procs run on the audio library's update
// thread, on state that DspEffects hands over (see DspEffects.h).

#include "playback/DspEffects.h"
#include "playback/PlaybackHost.h"
#include "playback/Tempo.h"

#include <optional>

namespace velmora {
class SettingsStore;
} // namespace velmora

namespace velmora::playback {

class Playback;

// What the sound shaping reads from and asks of the menu; the wiring implements it over the
// effect switches and the engine entries. User-interface thread only.
class SoundShapingHost
{
public:
    virtual ~SoundShapingHost() = default;
    // Whether the effect's switch is checked.
    virtual bool effectChecked(DspEffects::Kind kind) const = 0;
    // Switches to the library engine the way its menu entry does.
    virtual void switchToLibraryEngine() = 0;
};

class SoundShaping : public StartStepHooks
{
public:
    // The store and the host must outlive this object. PlaybackTempo and PlaybackPitch are
    // read here, once, as at start-up.
    SoundShaping(SettingsStore& settings, SoundShapingHost& host);
    ~SoundShaping() override;

    // The engine whose channel is shaped; made after this object, because it takes this
    // object as its start step's hook. Detach (nullptr) before it goes.
    void attach(Playback* playback) { playback_ = playback; }

    // --- The start step's hooks ---------------------------------------------------------------
    void loadDspEffects(audio::Handle channel) override;
    void updateEqualizer(const EffectHandles& effects) override;
    void changeTempo(audio::Handle tempoStream) override;
    void changeNextTempo(audio::Handle tempoStream) override;
    void nextTrackHeard(audio::Handle channel) override;

    // --- Effect switches ----------------------------------------------------------------------
    // Rotate1Execute, Echo1Execute, Flanger1Execute: the action has flipped its check mark;
    // a checked effect is loaded on the current channel (switching to the library engine
    // first), an unchecked one is taken out of the sound.
    void Rotate1Execute() { effectSwitched(DspEffects::Kind::Rotate); }
    void Echo1Execute() { effectSwitched(DspEffects::Kind::Echo); }
    void Flanger1Execute() { effectSwitched(DspEffects::Kind::Flanger); }
    // RotateLoad, EchoLoad, FlangerLoad on the current channel. Switching an effect on or off
    // is heard at once: what was processed ahead is processed again.
    void load(DspEffects::Kind kind);

    // --- Equaliser and tempo -------------------------------------------------------------------
    // EqualizerGuncelle on the current channel's bands and reverb (and on those of the next
    // track when it is made ready ahead).
    void EqualizerGuncelle();
    TempoState& tempo() { return tempo_; }
    // BassTempoDegistir on the current channel; a next track made ready ahead gets the tempo
    // and pitch at its own rate.
    void BassTempoDegistir();
    // The current channel's own sample rate, or nothing when its information cannot be read.
    std::optional<int> channelRate() const;
    // Frees and opens the output again, reopening the current track where it stood.
    void BassKapatAc();

    DspEffects& dsp() { return dsp_; }

private:
    // The tempo state for a next track made ready ahead: tempo and pitch, its own rate.
    TempoState nextTempo() const;
    void effectSwitched(DspEffects::Kind kind);
    void renderAgainFromHere();

    SettingsStore& settings_;
    SoundShapingHost& host_;
    Playback* playback_ = nullptr;
    DspEffects dsp_;
    TempoState tempo_;
};

} // namespace velmora::playback
