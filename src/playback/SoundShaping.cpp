#include "playback/SoundShaping.h"

#include "playback/Equalizer.h"
#include "playback/Playback.h"
#include "settings/SettingsStore.h"

namespace velmora::playback {

SoundShaping::SoundShaping(SettingsStore& settings, SoundShapingHost& host)
    : settings_(settings), host_(host), tempo_(TempoState::fromSettings(settings))
{}

SoundShaping::~SoundShaping() = default;

// --- The start step's hooks -------------------------------------------------------------------

void SoundShaping::loadDspEffects(audio::Handle channel)
{
    for (DspEffects::Kind kind :
         {DspEffects::Kind::Rotate, DspEffects::Kind::Echo, DspEffects::Kind::Flanger}) {
        if (host_.effectChecked(kind)) {
            dsp_.load(kind, channel);
        }
    }
}

void SoundShaping::updateEqualizer(const EffectHandles& effects)
{
    playback::EqualizerGuncelle(settings_, effects);
}

void SoundShaping::changeTempo(audio::Handle tempoStream)
{
    // The start step has just taken the source's own rate; a tempo stream reports its
    // source's format.
    audio::ChannelInfo info;
    if (audio::getInfo(tempoStream, info)) {
        tempo_.PlaybackFrequency = info.rate;
    }
    playback::BassTempoDegistir(tempoStream, tempo_);
}

void SoundShaping::changeNextTempo(audio::Handle tempoStream)
{
    // The rate is the playing track's until the next one is heard, which starts at its own.
    playback::BassTempoDegistir(tempoStream, nextTempo());
}

void SoundShaping::nextTrackHeard(audio::Handle channel)
{
    audio::ChannelInfo info;
    if (audio::getInfo(channel, info)) {
        tempo_.PlaybackFrequency = info.rate;
    }
}

TempoState SoundShaping::nextTempo() const
{
    TempoState next = tempo_;
    next.PlaybackFrequency = 0; // the source's own
    return next;
}

// --- Effect switches ----------------------------------------------------------------------------

void SoundShaping::effectSwitched(DspEffects::Kind kind)
{
    if (host_.effectChecked(kind)) {
        load(kind);
        return;
    }
    dsp_.unload(kind);
    renderAgainFromHere();
}

void SoundShaping::renderAgainFromHere()
{
    // The library processes a few hundred ms ahead. Moving the track to the place being heard
    // drops that and processes it again with the chain as it is now, so a switch is heard at
    // once rather than a buffer's length later.
    if (!playback_ || playback_->engine() != EngineKind::Bass) {
        return;
    }
    const audio::Handle channel = playback_->CurrentChannel();
    if (audio::isActive(channel) == audio::ActiveState::Playing) {
        audio::setPosition(channel, audio::position(channel));
    }
}

void SoundShaping::load(DspEffects::Kind kind)
{
    if (!playback_) {
        return;
    }
    if (playback_->engine() != EngineKind::Bass) {
        // The switch reopens the current track, and its start step attaches the effects that
        // are checked, this one included. Attaching it again would re-make the sound already
        // playing with a fresh instance, heard as a crossfade dip right after the start.
        host_.switchToLibraryEngine();
        if (dsp_.attached(kind)) {
            return;
        }
    }
    dsp_.load(kind, playback_->CurrentChannel());
    renderAgainFromHere();
}

// --- Equaliser and tempo ------------------------------------------------------------------------

void SoundShaping::EqualizerGuncelle()
{
    if (playback_) {
        playback::EqualizerGuncelle(settings_, playback_->effects());
        if (const EffectHandles* next = playback_->preloadedEffects()) {
            playback::EqualizerGuncelle(settings_, *next);
        }
    }
}

void SoundShaping::BassTempoDegistir()
{
    if (playback_) {
        playback::BassTempoDegistir(playback_->CurrentChannel(), tempo_);
        if (const audio::Handle next = playback_->preloadedChannel()) {
            playback::BassTempoDegistir(next, nextTempo());
        }
    }
}

std::optional<int> SoundShaping::channelRate() const
{
    audio::ChannelInfo info;
    if (playback_ && audio::getInfo(playback_->CurrentChannel(), info)) {
        return info.rate;
    }
    return std::nullopt;
}

void SoundShaping::BassKapatAc()
{
    if (playback_) {
        playback_->BassKapatAc();
    }
}

} // namespace velmora::playback
