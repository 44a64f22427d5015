#pragma once
// What the playback engine needs from the rest of the player, kept narrow: the play queue's
// current entry, two widgets' states, the next-track step and the statistics. The main object
// implements it. UI thread only.

#include "audio/AudioLibrary.h"

#include <QString>

#include <functional>

namespace velmora::playback {

class PlaybackHost
{
public:
    virtual ~PlaybackHost() = default;

    // The play queue's current entry: full path, its file name, its index.
    virtual QString currentFile() const = 0;
    virtual QString currentFileName() const = 0;
    virtual qint64 currentIndex() const = 0;
    // Whether "Loop" is checked.
    virtual bool loopChecked() const = 0;

    // Puts the position slider to 0 of 0..50 without letting it seek.
    virtual void resetPositionSlider() = 0;
    // Shows the Pause button (playing) or the Play button (paused, stopped); the visualizer,
    // when shown, hides both.
    virtual void showPlayState(bool playing) = 0;

    // SiradakiSarkiCal: play entry `index`, or the next by the mode for -1.
    virtual void playTrack(qint64 index) = 0;
    // The file playTrack(-1) will start, decided now (see TrackSelection::planNext); empty
    // when it cannot be told. Lets the engine make the next track ready before the end.
    virtual QString planNextTrack() { return {}; }
    // Whether the list holds a MIDI file, so its synthesizer is worth readying ahead.
    virtual bool listHoldsMidi() const { return false; }
    // IstatistikEkleSarkiBitti: count a natural end.
    virtual void recordFinish(const QString& fileName) = 0;

    // Lets pending window messages run (between stopping and reopening on an engine switch).
    virtual void processPendingEvents() {}
};

// The four library effects hung on every new channel: three equaliser bands and a reverb.
struct EffectHandles
{
    audio::Handle bands[3] = {0, 0, 0}; // 125 Hz, 1000 Hz, 8000 Hz
    audio::Handle reverb = 0;
};

// The steps of the start step that belong to the effects and loudness parts. Each has a default
// that does nothing, so the engine plays without them. UI thread.
class StartStepHooks
{
public:
    virtual ~StartStepHooks() = default;
    // RotateLoad, EchoLoad, FlangerLoad for the effects whose actions are checked.
    virtual void loadDspEffects(audio::Handle /*channel*/) {}
    // EqualizerGuncelle: the stored band gains and reverb mix on the new effects.
    virtual void updateEqualizer(const EffectHandles& /*effects*/) {}
    // BassTempoDegistir: tempo, pitch and rate on the new tempo stream.
    virtual void changeTempo(audio::Handle /*tempoStream*/) {}
    // The normalisation measure. Calls `done(boost)` on the UI thread once measured (at once,
    // or after a peak scan on a worker); `boost` is true when a boost is to be applied after
    // the start. A measure that is cancelled never calls `done`.
    virtual void measureNormalisation(const QString& /*path*/,
                                      const std::function<void(bool boost)>& done)
    {
        done(false);
    }
    // Cancels a measure under way (the track was left or stopped before it started).
    virtual void cancelNormalisation() {}
    // The normalisation apply, once the track plays.
    virtual void applyNormalisation(audio::Handle /*channel*/) {}

    // The same steps for the next track, made ready while this one still plays (see
    // Playback::watchTrackEnd). What they find stays apart from the playing track's results
    // (the file information and the equaliser window show those) until nextTrackHeard().
    virtual void measureNextNormalisation(const QString& /*path*/,
                                          const std::function<void(bool boost)>& done)
    {
        done(false);
    }
    virtual void applyNextNormalisation(audio::Handle /*channel*/) {}
    // Tempo and pitch on the next track's tempo stream, at its own rate.
    virtual void changeNextTempo(audio::Handle /*tempoStream*/) {}
    // The next track made ready is now the one heard, on `channel`.
    virtual void nextTrackHeard(audio::Handle /*channel*/) {}
};

} // namespace velmora::playback
