#pragma once
// The player's working parts joined up: the music library and track selection, the playback
// engine, the statistics, and the windows that show them (control window, tray icon, menu).
// It carries the command handlers of the playing parts; the main object owns it, creates the
// windows it is given, and connects each menu entry, action, timer and slider to the handler
// here.
//
// Threads: user-interface thread only. The folder scans and the audio library's end notice
// reach it only through queued calls (MusicLibrary, TrackEndRelay).

#include "library/MusicLibrary.h"
#include "library/TrackSelectionHost.h"
#include "playback/PlaybackHost.h"
#include "playback/PlaybackTypes.h"
#include "ui/PlayerStatus.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace velmora {
class ControlWindowState;
class PlayerActions;
class SettingsStore;
class StatisticsStore;
class TControlForm;
class TrayIcon;
namespace library {
class Favorites;
class TrackSelection;
} // namespace library
} // namespace velmora

namespace velmora::playback {

class MessageReporter;
class PeakLevelNormalization;
class Playback;

class PlayerSession : public QObject,
                      public PlayerStatus,
                      private library::TrackSelectionHost,
                      private library::LibraryHost,
                      private PlaybackHost,
                      private StartStepHooks
{
    Q_OBJECT
public:
    // Everything here must outlive the session.
    struct Parts
    {
        SettingsStore& settings;
        StatisticsStore& statistics;
        PlayerActions& actions;
        ControlWindowState& state;
        TrayIcon& tray;
        QTimer& timerPlay;
        MessageReporter& reporter;
        QString productName;
        QString favoritesPath; // DataFolder + "favorites.txt"
        // The effects, equaliser and tempo steps of the start step.
        StartStepHooks* hooks = nullptr;
        // The DJ's announcement of the file being started (DjAnonsYap); may throw.
        std::function<void(const QString&)> announce = {};
    };

    explicit PlayerSession(const Parts& parts, QObject* parent = nullptr);
    // Closes the open track before the audio output goes.
    ~PlayerSession() override;

    Playback& playback() { return *playback_; }
    library::TrackSelection& selection() { return *selection_; }
    library::MusicLibrary& library() { return *library_; }
    library::Favorites& favorites() { return *favorites_; }
    PeakLevelNormalization& normalization() { return *normalization_; }

    // --- Start-up steps ---------------------------------------------------------------------
    // FavoritesList from favorites.txt.
    void loadFavorites();
    // The engine the menu shows (set from the settings beforehand).
    void takeEngineFromMenu();
    // The folder scan of the stored source directory; it arms TimerPlay when done.
    void startStoredSource();
    // The control window, made after the session (a track may already play): its position
    // slider and caption show the playing track from now on.
    void attachControlForm(TControlForm& form);

    // --- Handlers ---------------------------------------------------------------------------
    void Play1Click();
    void Pause1Click();
    void Stop1Click();
    void Rewind1Click();
    void FastForward1Click();
    void Bass1Click();
    void MPlayer1Click();
    void LoadBass1Click();
    void UnloadBass1Click();
    void AddtoFavorites1Click();
    void SelectSource1Click();
    void SelectFiles1Click();
    // Files and folders dropped on the control window.
    void WMDropFiles(const QStringList& paths);
    void TimerPlayTimer();
    void TimerTrackBarTimer();
    void TimerVolumeTimer();
    // A user move of the position slider (the timer and the open move it without seeking).
    void TrackBar1Change(int position);
    void TrackBar2Change(int position);
    // Remembers the playing position in LastPlayedTime (the exits and the close command).
    void SarkiSaniyeHatirla();
    // The desktop's media-player remote moves the open track to a time (milliseconds).
    void moveToMs(qint64 positionMs);

    // The file picker's filter.
    static QString audioFileFilter();

    // PlayerStatus: for the desktop's media-player remote.
    QString currentFile() const override;
    qint64 positionMs() const override;
    qint64 lengthMs() const override;
    bool isPaused() const override;
    bool isStopped() const override;
    bool canGoNext() const override;
    bool canGoPrevious() const override;
    bool isSeekable() const override;

private:
    ChannelMode channelMode() const;
    void showPosition();

    // library::TrackSelectionHost
    bool shuffleChecked() const override;
    void setShuffleChecked(bool on) override;
    bool loopChecked() const override;
    void setLoopChecked(bool on) override;
    bool playNotificationsOn() const override;
    bool djEnabled() const override;
    void showBalloon(const QString& text) override;
    void clearBalloon() override;
    void setTrayHint(const QString& hint) override;
    QString productName() const override;
    void setFavouriteCaption(const QString& caption) override;
    QString controlCaption() const override;
    void setControlCaption(const QString& caption) override;
    void IstatistikEkleSarkiBasladi(const QString& sarkiAdi) override;
    void DjAnonsYap(const QString& anons) override;
    void GoreveBasla(bool calmayaBasla) override;
    void showPauseButton() override;
    void clearPaused() override;
    void disarmTimerPlay() override;
    void placeNextStart(const QString& path, qint64 whatTime) override;

    // library::LibraryHost
    void setSourceButtonHint(const QString& hint, bool show) override;
    void armTimerPlay() override;

    // PlaybackHost
    QString currentFileName() const override;
    qint64 currentIndex() const override;
    void resetPositionSlider() override;
    void showPlayState(bool playing) override;
    void playTrack(qint64 index) override;
    QString planNextTrack() override;
    bool listHoldsMidi() const override;
    void recordFinish(const QString& fileName) override;
    void processPendingEvents() override;

    // StartStepHooks: the normalisation measure and apply; the rest goes to parts_.hooks.
    void measureNormalisation(const QString& path,
                              const std::function<void(bool boost)>& done) override;
    void cancelNormalisation() override;
    void applyNormalisation(audio::Handle channel) override;
    void loadDspEffects(audio::Handle channel) override;
    void updateEqualizer(const EffectHandles& effects) override;
    void changeTempo(audio::Handle tempoStream) override;
    void measureNextNormalisation(const QString& path,
                                  const std::function<void(bool boost)>& done) override;
    void applyNextNormalisation(audio::Handle channel) override;
    void changeNextTempo(audio::Handle tempoStream) override;
    void nextTrackHeard(audio::Handle channel) override;
    // The decoder options a file is measured with: a MIDI file with the font it sounds with.
    static audio::DecoderOptions measureOptions();

    Parts parts_;
    TControlForm* controlForm_ = nullptr; // none until the window is made
    std::unique_ptr<library::Favorites> favorites_;
    std::unique_ptr<library::TrackSelection> selection_;
    std::unique_ptr<library::MusicLibrary> library_;
    std::unique_ptr<PeakLevelNormalization> normalization_;
    std::unique_ptr<Playback> playback_;
};

} // namespace velmora::playback
