// The next track made ready ahead of the end, so that it follows with no gap: the part of
// Playback that runs in the last seconds of a track. Threads: the user-interface thread, but
// decodeEndProc, which the audio library calls on its update thread.
#include "playback/Playback.h"

#include "playback/ChannelOpener.h"

#include <QMetaObject>

#include <algorithm>

namespace velmora::playback {

namespace {
constexpr double kPreloadSeconds = 3.0;
} // namespace

void Playback::watchTrackEnd()
{
    if (engine_ != EngineKind::Bass || paused_ || measuring_ || preload_.tried ||
        currentChannel_ == 0 || currentChannel_ != startedChannel_ ||
        audio::isActive(currentChannel_) != audio::ActiveState::Playing) {
        return;
    }
    const int64_t left = audio::length(currentChannel_) - audio::position(currentChannel_);
    const double seconds = audio::bytesToSeconds(currentChannel_, left);
    if (seconds < 0 || seconds > kPreloadSeconds) {
        return;
    }
    preload_.tried = true;
    const QString next = host_.loopChecked() ? host_.currentFile() : host_.planNextTrack();
    if (!next.isEmpty()) {
        preloadNext(next);
    }
}

void Playback::preloadNext(const QString& path)
{
    const OpenedChannel opened = openChannel(path, midiSoundFont_);
    if (opened.error != 0 || opened.channel == 0) {
        freeChannel(opened.channel); // the normal step reports it when the end comes
        return;
    }
    preload_.path = path;
    preload_.channel = opened.channel;
    preload_.length = std::max<int64_t>(0, audio::length(opened.channel));
    // The DSP effects have one state each: they move over once this track's last sample has
    // been through them (queuePreload).
    hangEffects(preload_.channel, preload_.effects);
    preload_.measuring = true;
    const uint64_t serial = ++preloadSerial_;
    hooks_.measureNextNormalisation(path, [this, serial](bool boost) {
        if (serial == preloadSerial_ && preload_.measuring) {
            preload_.measuring = false;
            finishPreload(boost);
        }
    });
}

void Playback::finishPreload(bool boost)
{
    audio::ChannelInfo info;
    const audio::Handle tempo = audio::getInfo(preload_.channel, info)
                                    ? audio::createTempoStream(preload_.channel, audio::kFreeSource)
                                    : 0;
    if (tempo == 0) {
        abandonPreload();
        preload_.tried = true;
        return;
    }
    preload_.channel = tempo;
    preload_.frequency = info.rate;
    hooks_.changeNextTempo(tempo);
    if (boost) {
        hooks_.applyNextNormalisation(tempo);
    }
    preload_.ready = true;
    if (currentDecodeEnded_) {
        queuePreload();
    }
}

void Playback::queuePreload()
{
    if (!preload_.ready || preload_.queued) {
        return;
    }
    hooks_.loadDspEffects(preload_.channel);
    audio::playAfter(preload_.channel, currentChannel_);
    preload_.queued = true;
}

void Playback::abandonPreload()
{
    if (preload_.measuring) {
        hooks_.cancelNormalisation();
    }
    ++preloadSerial_;
    if (preload_.channel != 0) {
        freeChannel(preload_.channel); // one that already sounds ramps out
    }
    preload_ = {};
}

void Playback::adoptPreload()
{
    const Preload next = preload_;
    preload_ = {};
    ++preloadSerial_;
    relay_.newTrack();
    host_.resetPositionSlider();
    freeCurrentChannel(); // played to its end: nothing left to hear
    tempoWrapped_ = true;
    currentChannel_ = next.channel;
    trackLength_ = next.length;
    playbackFrequency_ = next.frequency;
    effects_ = next.effects;
    if (!next.queued) {
        hooks_.loadDspEffects(currentChannel_);
    }
    // Queued, it sounds already, or has even played out when it is shorter than the way of the
    // last end notice to this thread (played again, it would start over); otherwise the end
    // came before it could wait on the output.
    if (!next.queued || audio::isActive(currentChannel_) != audio::ActiveState::Stopped) {
        audio::play(currentChannel_);
    }
    armEndNotices();
    relay_.catchUp();
    startedChannel_ = currentChannel_;
    // What was measured and set for it ahead now belongs to the track heard.
    hooks_.nextTrackHeard(currentChannel_);
    readyMidiSynth();
}

void Playback::decodeEndProc(audio::Handle, audio::Handle channel, uint32_t, void* user)
{
    // The update thread: post and return.
    auto* self = static_cast<Playback*>(user);
    const uint64_t serial = self->relay_.serial();
    QMetaObject::invokeMethod(
        self, [self, channel, serial] { self->onDecodeEnded(channel, serial); },
        Qt::QueuedConnection);
}

void Playback::onDecodeEnded(audio::Handle channel, uint64_t serial)
{
    if (serial != relay_.serial() || channel != currentChannel_) {
        return; // about a track left or stopped meanwhile
    }
    currentDecodeEnded_ = true;
    queuePreload();
}

} // namespace velmora::playback
