#include "playback/Playback.h"

#include "library/FileNames.h"
#include "playback/ChannelOpener.h"
#include "playback/MessageReporter.h"
#include "playback/OpenFailure.h"
#include "playback/OutputVolume.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora::playback {

namespace {

constexpr int kOutputRate = 44100;
constexpr double kSkipSeconds = 10.0;
constexpr int64_t kSkipMs = 10000;
const QString kLastPlayedTime = QStringLiteral("LastPlayedTime");

} // namespace

Playback::Playback(PlaybackHost& host, MessageReporter& reporter, SettingsStore& settings,
                   StartStepHooks* hooks, QObject* parent)
    : QObject(parent), host_(host), reporter_(reporter), settings_(settings),
      hooks_(hooks ? *hooks : defaultHooks_)
{
    connect(&relay_, &TrackEndRelay::trackEnded, this, &Playback::onTrackEnded);
    connect(&media_, &MediaPlayerEngine::endOfMedia, &relay_, &TrackEndRelay::mediaEnded);
    connect(&media_, &MediaPlayerEngine::lengthChanged, this, [this](qint64 length) {
        if (engine_ == EngineKind::MPlayer) {
            trackLength_ = length;
        }
    });
    connect(&media_, &MediaPlayerEngine::failed, this, [this](const QString& message) {
        reporter_.showError(kErrorCaption, mediaFailureText(message, media_.path()));
    });
}

Playback::~Playback()
{
    freeCurrentChannel();
}

void Playback::abandonStart()
{
    if (measuring_) {
        measuring_ = false;
        hooks_.cancelNormalisation();
    }
    pausedWhileMeasuring_ = false;
    ++startSerial_;
}

void Playback::freeCurrentChannel()
{
    abandonStart();
    abandonPreload();
    freeChannel(currentChannel_);
    currentChannel_ = 0;
    startedChannel_ = 0;
    preparedChannel_ = 0;
    effects_ = {};
}

// --- Opening and starting ---------------------------------------------------------------------

void Playback::GoreveBasla(bool CalmayaBasla)
{
    abandonStart();
    const StartPlace place = std::exchange(nextStart_, {});
    // The end of the last track chose the file made ready ahead: it plays on from there.
    if (engine_ == EngineKind::Bass && CalmayaBasla && naturalEnd_ && preload_.ready &&
        preload_.path == host_.currentFile()) {
        adoptPreload();
        return;
    }
    abandonPreload();
    tempoWrapped_ = false;
    relay_.newTrack();
    host_.resetPositionSlider();
    const QString path = host_.currentFile();
    const bool placed = !place.path.isEmpty() && place.path == path;
    if (engine_ == EngineKind::Bass) {
        openOnLibrary(path);
        // Before anything is decoded: moved once it plays, the first moments the output may
        // already have handed to the sound server would be heard before the place.
        if (placed) {
            CalanSarkininSaniyesiniDegistir(place.at);
        }
        if (CalmayaBasla) {
            BassYukluSarkiyiCalalim();
        }
    } else {
        openOnMediaPlayer(path);
        if (CalmayaBasla) {
            media_.play();
        }
        if (placed) {
            CalanSarkininSaniyesiniDegistir(place.at);
        }
    }
}

void Playback::openOnLibrary(const QString& path)
{
    freeCurrentChannel();
    const OpenedChannel opened = openChannel(path, midiSoundFont_);
    currentChannel_ = opened.channel;
    if (opened.error != 0) {
        reporter_.showError(kErrorCaption, openFailureText(opened.error, path));
        trackLength_ = 0;
    } else {
        trackLength_ = std::max<int64_t>(0, audio::length(currentChannel_));
    }
}

void Playback::openOnMediaPlayer(const QString& path)
{
    // The media stack opens the file on this thread and would wait forever on a FIFO; the
    // library engine refuses such a file with its code 2, and so does this one.
    if (library::isSpecialFile(path)) {
        media_.close();
        trackLength_ = 0;
        reporter_.showError(kErrorCaption, openFailureText(2, path));
        return;
    }
    media_.open(path);
    trackLength_ = media_.length();
}

void Playback::BassYukluSarkiyiCalalim()
{
    // Play on a track that has been started already: the effects, the tempo stream and the end
    // notice are in place, so adding them again would stack them.
    if (currentChannel_ != 0 && currentChannel_ == startedChannel_) {
        // A track whose end was told already (and that nothing replaced) plays again from its
        // start: its next end is told too.
        if (!relay_.armed()) {
            relay_.armLibraryEnd(currentChannel_);
        }
        audio::play(currentChannel_);
        return;
    }
    if (measuring_) {
        pausedWhileMeasuring_ = false; // the start under way plays when its measure is done
        return;
    }

    // Steps 1 to 5 once per channel: a start given up during its scan (Stop) left them in
    // place.
    if (currentChannel_ == 0 || preparedChannel_ != currentChannel_) {
        hooks_.loadDspEffects(currentChannel_);
        hangEffects(currentChannel_, effects_);
        preparedChannel_ = currentChannel_;
    }
    measuring_ = true;
    pausedWhileMeasuring_ = false;
    const uint64_t serial = ++startSerial_;
    hooks_.measureNormalisation(host_.currentFile(), [this, serial](bool boost) {
        if (serial == startSerial_ && measuring_) {
            measuring_ = false;
            finishStart(boost);
        }
    });
}

void Playback::hangEffects(audio::Handle channel, EffectHandles& effects)
{
    for (audio::Handle& band : effects.bands) {
        band = audio::setFx(channel, audio::FxType::PeakingEq, 1);
    }
    effects.reverb = audio::setFx(channel, audio::FxType::Reverb, 1);
    const float centres[3] = {125.0f, 1000.0f, 8000.0f};
    for (int i = 0; i < 3; ++i) {
        audio::setFxParameters(effects.bands[i],
                               audio::PeakingEqParameters{centres[i], 18.0f, 0.0f});
    }
    audio::ReverbParameters reverb;
    audio::getFxParameters(effects.reverb, reverb);
    reverb.reverbMix = -96.0f;
    reverb.reverbTime = 1200.0f;
    reverb.highFreqRtRatio = 0.1f;
    audio::setFxParameters(effects.reverb, reverb);
    hooks_.updateEqualizer(effects);
}

void Playback::finishStart(bool boost)
{
    audio::ChannelInfo info;
    if (audio::getInfo(currentChannel_, info)) {
        playbackFrequency_ = info.rate;
        if (!tempoWrapped_) {
            tempoWrapped_ = true;
            // On failure the source stays the current channel, so the next open frees it.
            if (const audio::Handle tempo =
                    audio::createTempoStream(currentChannel_, audio::kFreeSource)) {
                currentChannel_ = tempo;
            }
            hooks_.changeTempo(currentChannel_);
        }
    }

    // Pause pressed while the file was measured: everything is in place, a later Play plays.
    if (!pausedWhileMeasuring_) {
        audio::play(currentChannel_);
    }
    pausedWhileMeasuring_ = false;
    armEndNotices();
    startedChannel_ = currentChannel_;

    if (boost) {
        hooks_.applyNormalisation(currentChannel_);
    }
    readyMidiSynth();
}

void Playback::readyMidiSynth()
{
    if (host_.listHoldsMidi()) {
        const QString font = programSoundFontPath();
        audio::prepareMidi(QFileInfo::exists(font) ? QFile::encodeName(font).toStdString()
                                                   : std::string());
    }
}

void Playback::armEndNotices()
{
    relay_.armLibraryEnd(currentChannel_);
    currentDecodeEnded_ = false;
    audio::setDecodeEndSync(currentChannel_, &Playback::decodeEndProc, this);
}

void Playback::onTrackEnded()
{
    host_.recordFinish(host_.currentFileName());
    // "Loop" repeats the entry only on the library engine; the media player always moves on.
    const bool loop = engine_ == EngineKind::Bass && host_.loopChecked();
    naturalEnd_ = true;
    host_.playTrack(loop ? host_.currentIndex() : -1);
    naturalEnd_ = false;
}

// --- Transport ---------------------------------------------------------------------------------

void Playback::Play()
{
    if (host_.currentFile().isEmpty()) {
        return;
    }
    if (engine_ == EngineKind::MPlayer) {
        media_.play();
    } else {
        BassYukluSarkiyiCalalim();
    }
    host_.showPlayState(true);
    paused_ = false;
    stopped_ = false;
}

void Playback::Pause()
{
    if (engine_ == EngineKind::MPlayer) {
        media_.pause();
    } else {
        audio::pause(currentChannel_);
        pausedWhileMeasuring_ = measuring_;
        abandonPreload();
    }
    host_.showPlayState(false);
    paused_ = true;
}

void Playback::Stop()
{
    if (engine_ == EngineKind::MPlayer) {
        const QString path = media_.path();
        media_.stop();
        media_.close();
        if (!path.isEmpty()) {
            media_.open(path);
        }
    } else {
        // A start waiting for its scan is given up; a later Play starts the track afresh. A
        // next track made ready does not start either.
        abandonStart();
        abandonPreload();
        audio::stop(currentChannel_);
        audio::setPosition(currentChannel_, 0);
        // An end heard just before the stop must not start the next track.
        relay_.voidPending();
    }
    host_.showPlayState(false);
    paused_ = true;
    stopped_ = true;
}

void Playback::Rewind()
{
    if (engine_ == EngineKind::MPlayer) {
        media_.pause();
        const int64_t position = media_.position();
        media_.setPosition(position - kSkipMs > 0 ? position - kSkipMs : 0);
        media_.play();
        return;
    }
    double seconds =
        audio::bytesToSeconds(currentChannel_, audio::position(currentChannel_)) - kSkipSeconds;
    if (seconds <= 0) {
        seconds = 0;
    }
    abandonPreload(); // made ready for an end that has moved
    audio::setPosition(currentChannel_, audio::secondsToBytes(currentChannel_, seconds));
}

void Playback::FastForward()
{
    if (engine_ == EngineKind::MPlayer) {
        media_.pause();
        const int64_t position = media_.position();
        if (media_.length() > position + kSkipMs) {
            media_.setPosition(position + kSkipMs);
            media_.play();
        } else {
            host_.playTrack(-1);
        }
        return;
    }
    const double length = audio::bytesToSeconds(currentChannel_, audio::length(currentChannel_));
    const double position =
        audio::bytesToSeconds(currentChannel_, audio::position(currentChannel_));
    if (length > position + kSkipSeconds) {
        abandonPreload(); // made ready for an end that has moved
        audio::setPosition(currentChannel_,
                           audio::secondsToBytes(currentChannel_, position + kSkipSeconds));
    } else {
        host_.playTrack(-1);
    }
}

TrackBarView Playback::TimerTrackBarTimer() const
{
    int64_t position = 0;
    int64_t seconds = 0;
    if (trackLength_ > 0) {
        if (engine_ == EngineKind::Bass) {
            position = std::max<int64_t>(0, audio::position(currentChannel_));
            seconds = int64_t(std::floor(audio::bytesToSeconds(currentChannel_, position)));
        } else {
            position = media_.position();
            seconds = position / 1000;
        }
    }
    const QString fileName = host_.currentFileName();
    if (trackLength_ <= 0) {
        seconds = 0;
    }
    if (seconds != caption_.seconds || engine_ != caption_.engine ||
        fileName != caption_.fileName) {
        caption_ = {engine_, seconds, fileName, positionCaption(engine_, seconds, fileName)};
    }
    TrackBarView view;
    if (trackLength_ > 0) {
        view.slider = sliderPosition(position, trackLength_);
    }
    view.caption = caption_.caption;
    return view;
}

bool Playback::seekToSlider(int slider)
{
    if (host_.currentFile().isEmpty()) {
        return false;
    }
    const int64_t target = seekTarget(slider, trackLength_);
    if (engine_ == EngineKind::Bass) {
        abandonPreload(); // made ready for an end that has moved
        audio::setPosition(currentChannel_, target);
    } else {
        media_.setPosition(target);
        media_.play();
    }
    return true;
}

int64_t Playback::currentPosition() const
{
    if (trackLength_ <= 0) {
        return 0;
    }
    const int64_t position =
        engine_ == EngineKind::Bass ? audio::position(currentChannel_) : media_.position();
    return std::max<int64_t>(0, position);
}

void Playback::SarkiSaniyeHatirla()
{
    // The whole 64-bit position: a byte position past 2 GiB must resume where it was.
    settings_.writeInt64(kLastPlayedTime, currentPosition());
    settings_.saveQuietly();
}

void Playback::CalanSarkininSaniyesiniDegistir(int64_t WhatTime)
{
    if (engine_ == EngineKind::Bass) {
        if (trackLength_ > 0) {
            abandonPreload(); // made ready for an end that has moved
            audio::setPosition(currentChannel_, WhatTime);
        }
        return;
    }
    // The media player learns the length only once the file has loaded; a move asked for
    // while it loads is made then.
    if (trackLength_ > 0 || (media_.isOpen() && !media_.loaded())) {
        media_.setPosition(WhatTime);
        media_.play();
    }
}

// --- Engines and output ------------------------------------------------------------------------

bool Playback::selectEngine(EngineKind engine)
{
    if (engine == engine_) {
        return false;
    }
    Stop();
    host_.processPendingEvents();
    if (engine_ == EngineKind::MPlayer) {
        media_.close();
    } else {
        freeCurrentChannel();
    }
    engine_ = engine;
    GoreveBasla(true);
    // The reopened file plays, so the buttons and the paused flag say so.
    host_.showPlayState(true);
    paused_ = false;
    stopped_ = false;
    settings_.writeString(QStringLiteral("Engine"), engine == EngineKind::Bass
                                                        ? QStringLiteral("Bass")
                                                        : QStringLiteral("MPlayer"));
    settings_.save();
    return true;
}

void Playback::BassKapatAc()
{
    if (engine_ != EngineKind::Bass) {
        return;
    }
    SarkiSaniyeHatirla();
    const int64_t whatTime = settings_.readInt64(kLastPlayedTime, 0);
    freeCurrentChannel();
    audio::free();
    audio::init(-1, kOutputRate);
    GoreveBasla(!paused_);
    CalanSarkininSaniyesiniDegistir(whatTime);
}

void Playback::LoadBass()
{
    audio::init(-1, kOutputRate);
    GoreveBasla(true);
}

void Playback::UnloadBass()
{
    freeCurrentChannel();
    audio::free();
}

void Playback::applyVolume(int slider, ChannelMode mode)
{
    const VolumeWords words = OutputVolume::apply(slider, mode);
    // The media player's own stream gets the per-side volume at the sound server; without a
    // server only its own volume is left, one for both sides.
    const bool atServer = OutputVolume::applyToOtherStreams(words);
    media_.setVolume(atServer ? 1.0f : float(std::max(words.left, words.right)) / 65535.0f);
}

} // namespace velmora::playback
