#pragma once
// The playback engine's state and operations: opening and starting the current file on the
// selected engine, the transport commands, positions, engine switch and output re-init.
//
// Threads: everything here runs on the user-interface thread. The audio library's end-of-track
// notice arrives on a library thread and reaches this object only through TrackEndRelay.

#include "audio/AudioLibrary.h"
#include "playback/MediaPlayerEngine.h"
#include "playback/PlaybackHost.h"
#include "playback/PlaybackTypes.h"
#include "playback/PositionDisplay.h"
#include "playback/TrackEndRelay.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace velmora {
class SettingsStore;
}

namespace velmora::playback {

class MessageReporter;

class Playback : public QObject
{
    Q_OBJECT
public:
    // `hooks` may be null (no effects, no normalisation). The objects passed must outlive this.
    Playback(PlaybackHost& host, MessageReporter& reporter, SettingsStore& settings,
             StartStepHooks* hooks = nullptr, QObject* parent = nullptr);
    // Frees the open channel, so no end notice can reach a dead object.
    ~Playback() override;

    // --- State ------------------------------------------------------------------------------
    audio::Handle CurrentChannel() const { return currentChannel_; }
    int64_t TrackLength() const { return trackLength_; }
    bool TempoWrapped() const { return tempoWrapped_; }
    audio::Handle MidiSoundFont() const { return midiSoundFont_; }
    int PlaybackFrequency() const { return playbackFrequency_; }
    bool Paused() const { return paused_; }
    // Set by Stop, cleared by Play and at each track start; a Pause keeps it. A track paused
    // at its first sample is still paused, not stopped.
    bool Stopped() const { return stopped_; }
    // Set when the track selector has started a track (it counts as playing then).
    void setPaused(bool paused)
    {
        paused_ = paused;
        stopped_ = stopped_ && paused;
    }
    EngineKind engine() const { return engine_; }
    // The engine chosen at start from the setting, before anything is opened.
    void setInitialEngine(EngineKind engine) { engine_ = engine; }
    const EffectHandles& effects() const { return effects_; }
    MediaPlayerEngine& mediaPlayer() { return media_; }
    TrackEndRelay& endRelay() { return relay_; }

    // --- Opening and starting ---------------------------------------------------------------
    // Opens the host's current file on the selected engine and starts it when CalmayaBasla.
    // A file that cannot be opened is reported and leaves channel 0 and length 0.
    void GoreveBasla(bool CalmayaBasla);
    // The start step on CurrentChannel (BASS engine). Run again on the same open track (Play),
    // it resumes the channel and reuses the effects and the end notice already on it. When
    // the normalisation measure scans the file, the rest of the step (tempo stream, play,
    // end notice, boost) runs when the scan is done; the user-interface thread stays free.
    void BassYukluSarkiyiCalalim();
    // Whether a start step waits for its peak scan.
    bool measuring() const { return measuring_; }

    // --- Transport --------------------------------------------------------------------------
    void Play();
    void Pause();
    void Stop();
    // 10 seconds back (to 0 at most).
    void Rewind();
    // 10 seconds forward, or the next track when fewer than 10 seconds are left.
    void FastForward();

    // TimerTrackBarTimer: the slider position and caption for the position now.
    TrackBarView TimerTrackBarTimer() const;
    // Run with the position display: in the last seconds of a playing track, opens the next
    // one (as the end will choose it) and runs its start step without its sound, so that it
    // follows the last sample of this one with no gap. Nothing a user sees changes before
    // the end is heard; any transport command on the track in between drops it.
    void watchTrackEnd();
    // The next track made ready ahead, for tests: its path, and whether it waits on the output.
    QString preloadedPath() const { return preload_.path; }
    bool preloadQueued() const { return preload_.queued; }
    // Its tempo stream once its start step has run (0 before), and the library effects hung
    // on it; settings changed meanwhile go to it as well as to the current channel.
    audio::Handle preloadedChannel() const { return preload_.ready ? preload_.channel : 0; }
    const EffectHandles* preloadedEffects() const
    {
        return preload_.channel != 0 ? &preload_.effects : nullptr;
    }
    // TrackBar1Change (a user move): seeks to the slider's share of the track. Returns false
    // when nothing is open, in which case the slider goes back to 0.
    bool seekToSlider(int slider);

    // SarkiSaniyeHatirla: stores the position (64-bit) in LastPlayedTime and saves quietly.
    void SarkiSaniyeHatirla();
    // Moves the open track to `WhatTime` (bytes on BASS, ms on MPlayer).
    void CalanSarkininSaniyesiniDegistir(int64_t WhatTime);
    // The resume: the next GoreveBasla, when it opens `path`, starts it at `WhatTime` (as
    // above) instead of its beginning; any other start drops the place.
    void placeNextStart(const QString& path, int64_t WhatTime) { nextStart_ = {path, WhatTime}; }

    // --- Engines and output -----------------------------------------------------------------
    // Bass1Click / MPlayer1Click: switches engine and reopens the current file from its start.
    // Selecting the engine in force does nothing. Returns whether it switched.
    bool selectEngine(EngineKind engine);
    // Frees and opens the audio output again and reopens the current file where it stood.
    void BassKapatAc();
    // The hidden "Load Bass (Manual)" and "Unload Bass (Manual)".
    void LoadBass();
    void UnloadBass();

    // Sets the program's output volume from the volume slider (both engines).
    void applyVolume(int slider, ChannelMode mode);

private:
    void openOnLibrary(const QString& path);
    void openOnMediaPlayer(const QString& path);
    void freeCurrentChannel();
    // Steps 7 to 10 of the start step, once the normalisation measure is known.
    void finishStart(bool boost);
    // A start waiting for its measure is given up (a new track, Stop, the channel freed).
    void abandonStart();
    void onTrackEnded();
    int64_t currentPosition() const;
    // Steps 2 to 5 of the start step: the four library effects and their settings.
    void hangEffects(audio::Handle channel, EffectHandles& effects);
    // The next track made ready ahead (see watchTrackEnd).
    void preloadNext(const QString& path);
    void finishPreload(bool boost);
    void queuePreload();
    void abandonPreload();
    void adoptPreload();
    void armEndNotices();
    // Once a track sounds: when the list holds MIDI files, the synthesizer the next one will
    // play with is made ready on a library thread, so its start does not wait for the font.
    void readyMidiSynth();
    static void decodeEndProc(audio::Handle sync, audio::Handle channel, uint32_t data, void* user);
    void onDecodeEnded(audio::Handle channel, uint64_t serial);

    PlaybackHost& host_;
    MessageReporter& reporter_;
    SettingsStore& settings_;
    StartStepHooks defaultHooks_;
    StartStepHooks& hooks_;
    TrackEndRelay relay_;
    MediaPlayerEngine media_;

    // The caption the display timer built last: ten ticks a second share one text.
    struct CaptionCache
    {
        EngineKind engine = EngineKind::Bass;
        int64_t seconds = -1;
        QString fileName;
        QString caption;
    };
    mutable CaptionCache caption_;

    EngineKind engine_ = EngineKind::Bass;
    audio::Handle currentChannel_ = 0;
    int64_t trackLength_ = 0;
    bool tempoWrapped_ = false;
    audio::Handle midiSoundFont_ = 0;
    int playbackFrequency_ = 0;
    bool paused_ = false;
    bool stopped_ = false;

    // The channel the start step last ran on, with what it hung there.
    audio::Handle startedChannel_ = 0;
    audio::Handle preparedChannel_ = 0; // effects and equaliser hung, tempo not yet
    // A start step waiting for its peak scan, and whether Pause was pressed meanwhile.
    bool measuring_ = false;
    bool pausedWhileMeasuring_ = false;
    uint64_t startSerial_ = 0;

    struct Preload
    {
        QString path;
        audio::Handle channel = 0; // the source, then the tempo stream once measured
        EffectHandles effects;
        int64_t length = 0;
        int frequency = 0;
        bool tried = false;     // for the track playing now
        bool measuring = false; // its normalisation measure runs
        bool ready = false;     // tempo stream made, boost applied
        bool queued = false;    // waits on the output behind the current channel
    };
    Preload preload_;
    uint64_t preloadSerial_ = 0;
    // The current channel's last sample has been decoded (its effects are done with it).
    bool currentDecodeEnded_ = false;
    // The next-track step runs for a natural end (the only one a ready next track serves).
    bool naturalEnd_ = false;
    EffectHandles effects_;
    // placeNextStart(): the file and the place.
    struct StartPlace
    {
        QString path;
        int64_t at = 0;
    } nextStart_;
};

} // namespace velmora::playback
