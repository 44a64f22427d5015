/*
 * Joins the player's parts and acts as the host they call back into. The track selection, the
 * music library and the playback engine each get this object through a private interface, and they
 * reach the menu's check marks, the window state, the tray and the timers through it. Menu
 * handlers and timer ticks pass straight to Playback, the selection or the library. The start-step
 * hooks measure and apply the normalisation here and forward effects, equaliser and tempo to
 * parts_.hooks. Members are built in declaration order, each from the ones before, and the
 * destructor takes down the library and the playback first.
 */
#include "app/PlayerSession.h"

#include "audio/AudioLibrary.h"
#include "library/Favorites.h"
#include "library/TrackSelection.h"
#include "playback/ChannelOpener.h"
#include "playback/OutputVolume.h"
#include "playback/Playback.h"
#include "playback/loudness/PeakLevelNormalization.h"
#include "settings/SettingsStore.h"
#include "stats/StatisticsStore.h"
#include "ui/ControlWindowState.h"
#include "ui/PlayerActions.h"
#include "ui/TControlForm.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

namespace velmora::playback {

// The initialiser order depends on the member declaration order: selection_ needs *favorites_, and
// library_ needs *selection_. The static_casts choose which private base each part sees this
// object as.
PlayerSession::PlayerSession(const Parts& parts, QObject* parent)
    : QObject(parent), parts_(parts),
      favorites_(std::make_unique<library::Favorites>(parts.favoritesPath)),
      selection_(std::make_unique<library::TrackSelection>(
          static_cast<library::TrackSelectionHost&>(*this), parts.settings, *favorites_)),
      library_(std::make_unique<library::MusicLibrary>(static_cast<library::LibraryHost&>(*this),
                                                       parts.settings, *selection_)),
      normalization_(std::make_unique<PeakLevelNormalization>(parts.settings)),
      playback_(std::make_unique<Playback>(static_cast<PlaybackHost&>(*this), parts.reporter,
                                           parts.settings, static_cast<StartStepHooks*>(this)))
{}

PlayerSession::~PlayerSession()
{
    // By default playback_ would be destroyed before library_. These resets reverse that, and both
    // go before the members declared ahead of them.
    library_.reset(); // no scan result arrives from here on
    playback_.reset();
}

// --- Start-up ------------------------------------------------------------------------------

void PlayerSession::loadFavorites()
{
    favorites_->load();
}

void PlayerSession::takeEngineFromMenu()
{
    // Only MPlayer1's mark is read, so anything else, including no mark at all, picks the Bass
    // engine.
    playback_->setInitialEngine(parts_.actions.MPlayer1->isChecked() ? EngineKind::MPlayer
                                                                     : EngineKind::Bass);
}

void PlayerSession::startStoredSource()
{
    library_->startStoredSource();
}

void PlayerSession::attachControlForm(TControlForm& form)
{
    controlForm_ = &form;
    // The position shows at once only if a track is already current; otherwise the next
    // TimerTrackBarTimer tick shows it.
    if (!selection_->CurrentFile().isEmpty()) {
        showPosition();
    }
}

// --- Handlers ------------------------------------------------------------------------------

void PlayerSession::Play1Click()
{
    playback_->Play();
}

void PlayerSession::Pause1Click()
{
    playback_->Pause();
}

void PlayerSession::Stop1Click()
{
    playback_->Stop();
}

void PlayerSession::Rewind1Click()
{
    playback_->Rewind();
}

void PlayerSession::FastForward1Click()
{
    playback_->FastForward();
}

void PlayerSession::Bass1Click()
{
    playback_->selectEngine(EngineKind::Bass);
}

void PlayerSession::MPlayer1Click()
{
    playback_->selectEngine(EngineKind::MPlayer);
}

void PlayerSession::LoadBass1Click()
{
    playback_->LoadBass();
}

void PlayerSession::UnloadBass1Click()
{
    playback_->UnloadBass();
}

void PlayerSession::AddtoFavorites1Click()
{
    // ButtonFavClick gets the file and the caption now shown; an empty result leaves the caption
    // as it is.
    const auto caption =
        favorites_->ButtonFavClick(selection_->CurrentFile(), parts_.state.favoriteCaption());
    if (caption) {
        setFavouriteCaption(*caption);
    }
}

void PlayerSession::SelectSource1Click()
{
    const QString folder = QFileDialog::getExistingDirectory(
        nullptr, QStringLiteral("Select folder:"), library_->lastChosenFolder());
    // A cancelled dialog returns an empty string, which folderChosen receives as it is.
    library_->folderChosen(folder);
}

QString PlayerSession::audioFileFilter()
{
    return QStringLiteral("Audio Files (*.mp4 *.mp3 *.mp2 *.mp1 *.aac *.m4a *.ogg *.opus *.mid "
                          "*.midi *.aiff *.wav *.flac *.wv *.mod *.s3m *.wma *.webm);;"
                          "Any File (*)");
}

void PlayerSession::SelectFiles1Click()
{
    const QStringList files = QFileDialog::getOpenFileNames(
        nullptr, QString(), library_->lastChosenFolder(), audioFileFilter());
    // A cancel gives an empty list, so nothing reaches the library.
    if (!files.isEmpty()) {
        library_->filesChosen(files);
    }
}

void PlayerSession::WMDropFiles(const QStringList& paths)
{
    library_->itemsDropped(paths);
}

void PlayerSession::TimerPlayTimer()
{
    selection_->TimerPlayTimer();
}

void PlayerSession::TimerTrackBarTimer()
{
    // The end check runs first, so the slider and the caption are read after it.
    playback_->watchTrackEnd();
    showPosition();
}

void PlayerSession::showPosition()
{
    const TrackBarView view = playback_->TimerTrackBarTimer();
    // An empty view.slider leaves the slider where it is, but the caption is still set.
    if (view.slider && controlForm_ != nullptr) {
        // Blocks the slider's signals, so this move does not run TrackBar1Change and seek.
        const QSignalBlocker detached(controlForm_->TrackBar1);
        controlForm_->TrackBar1->setValue(*view.slider);
    }
    parts_.state.setCaption(view.caption);
}

void PlayerSession::TimerVolumeTimer()
{
    // A slider moved here runs its change handler, which writes the volume back in whole steps.
    if (const auto slider = OutputVolume::follow(channelMode()); slider && controlForm_) {
        // Nothing moves when follow gives no value or no control window exists yet.
        controlForm_->TrackBar2->setValue(*slider);
    }
}

void PlayerSession::TrackBar1Change(int position)
{
    // A refused seek puts the slider back at 0, with signals blocked again so that the handler is
    // not re-entered.
    if (!playback_->seekToSlider(position) && controlForm_ != nullptr) {
        const QSignalBlocker detached(controlForm_->TrackBar1);
        controlForm_->TrackBar1->setValue(0);
    }
}

void PlayerSession::TrackBar2Change(int position)
{
    // The volume is applied with the channel mode the menu shows at this moment.
    playback_->applyVolume(position, channelMode());
}

void PlayerSession::SarkiSaniyeHatirla()
{
    playback_->SarkiSaniyeHatirla();
}

void PlayerSession::moveToMs(qint64 positionMs)
{
    // MPlayer seeks in milliseconds and Bass in bytes. For example, 90000 ms becomes 90.0 s, which
    // secondsToBytes turns into a byte offset for the channel's format.
    if (playback_->engine() == EngineKind::MPlayer) {
        playback_->CalanSarkininSaniyesiniDegistir(positionMs);
        return;
    }
    const audio::Handle channel = playback_->CurrentChannel();
    const int64_t bytes = audio::secondsToBytes(channel, double(positionMs) / 1000.0);
    // A negative result from the conversion skips the seek.
    if (bytes >= 0) {
        playback_->CalanSarkininSaniyesiniDegistir(bytes);
    }
}

ChannelMode PlayerSession::channelMode() const
{
    // Left is checked before Right, so if both are marked Left wins; with neither marked the mode
    // is stereo.
    if (parts_.actions.Left1->isChecked()) {
        return ChannelMode::Left;
    }
    if (parts_.actions.Right1->isChecked()) {
        return ChannelMode::Right;
    }
    return ChannelMode::Stereo;
}

// --- PlayerStatus --------------------------------------------------------------------------

QString PlayerSession::currentFile() const
{
    return selection_->CurrentFile();
}

qint64 PlayerSession::positionMs() const
{
    // With no track length there is nothing to report, so position, length and seekability read 0
    // or false.
    if (playback_->TrackLength() <= 0) {
        return 0;
    }
    if (playback_->engine() == EngineKind::MPlayer) {
        // MPlayer reports its position in milliseconds already.
        return playback_->mediaPlayer().position();
    }
    const audio::Handle ch = playback_->CurrentChannel();
    // Bass reports bytes. For example, 2.5 s becomes 2500 ms, and a zero or negative conversion
    // gives 0.
    const double seconds = audio::bytesToSeconds(ch, audio::position(ch));
    return seconds > 0 ? qint64(seconds * 1000) : 0;
}

qint64 PlayerSession::lengthMs() const
{
    if (playback_->TrackLength() <= 0) {
        return 0;
    }
    if (playback_->engine() == EngineKind::MPlayer) {
        // Under MPlayer, TrackLength is returned as it is in milliseconds; under Bass it is a byte
        // count converted below.
        return playback_->TrackLength();
    }
    const double seconds =
        audio::bytesToSeconds(playback_->CurrentChannel(), playback_->TrackLength());
    return seconds > 0 ? qint64(seconds * 1000) : 0;
}

bool PlayerSession::isPaused() const
{
    return playback_->Paused();
}

bool PlayerSession::isStopped() const
{
    return playback_->Stopped();
}

bool PlayerSession::canGoNext() const
{
    // Next needs only a non-empty list, whether or not shuffle is on.
    return selection_->musicList().size() > 0;
}

// Previous in shuffle steps back through the history and does nothing at its start.
bool PlayerSession::canGoPrevious() const
{
    if (parts_.actions.Shuffle1->isChecked()) {
        // Needs at least two entries in MyPlayList and a history position past the first.
        return selection_->MyPlayList().size() > 1 && selection_->HistoryPos() > 0;
    }
    return selection_->musicList().size() > 0;
}

bool PlayerSession::isSeekable() const
{
    if (playback_->TrackLength() <= 0) {
        return false;
    }
    if (playback_->engine() == EngineKind::MPlayer) {
        return playback_->mediaPlayer().seekable();
    }
    // Under Bass, the track is seekable whenever a channel handle is non-zero.
    return playback_->CurrentChannel() != 0;
}

// --- library::TrackSelectionHost -------------------------------------------------------------

bool PlayerSession::shuffleChecked() const
{
    return parts_.actions.Shuffle1->isChecked();
}

void PlayerSession::setShuffleChecked(bool on)
{
    parts_.actions.Shuffle1->setChecked(on);
}

bool PlayerSession::loopChecked() const
{
    return parts_.actions.Loop1->isChecked();
}

void PlayerSession::setLoopChecked(bool on)
{
    parts_.actions.Loop1->setChecked(on);
}

bool PlayerSession::playNotificationsOn() const
{
    return parts_.actions.playNotificationsOn();
}

bool PlayerSession::djEnabled() const
{
    // The DJ is on whenever the None entry is not checked.
    return !parts_.actions.DjNone1->isChecked();
}

void PlayerSession::showBalloon(const QString& text)
{
    parts_.tray.showBalloon(text);
}

void PlayerSession::clearBalloon()
{
    parts_.tray.clearBalloon();
}

// The given hint is not used; the tray builds its own from the current file and the product name.
void PlayerSession::setTrayHint(const QString&)
{
    // The icon makes the same text from the file and the product name, cut to what fits.
    parts_.tray.setHint(selection_->CurrentFile(), parts_.productName);
}

QString PlayerSession::productName() const
{
    return parts_.productName;
}

void PlayerSession::setFavouriteCaption(const QString& caption)
{
    parts_.state.setFavoriteCaption(caption);
    // Both the window state and the menu entry get the caption, so the button and the menu read
    // the same.
    parts_.actions.AddtoFavorites1->setText(caption);
}

QString PlayerSession::controlCaption() const
{
    return parts_.state.caption();
}

void PlayerSession::setControlCaption(const QString& caption)
{
    parts_.state.setCaption(caption);
}

// Counted once the start has run: the count's disk syncs (several on a rollback journal) would
// otherwise hold back the sound, and at launch the control window too.
void PlayerSession::IstatistikEkleSarkiBasladi(const QString& sarkiAdi)
{
    parts_.statistics.countStartLater(sarkiAdi);
}

void PlayerSession::DjAnonsYap(const QString& anons)
{
    // An empty announce function makes the announcement do nothing.
    if (parts_.announce) {
        parts_.announce(anons);
    }
}

void PlayerSession::GoreveBasla(bool calmayaBasla)
{
    playback_->GoreveBasla(calmayaBasla);
}

void PlayerSession::showPauseButton()
{
    parts_.state.showPlaying();
}

void PlayerSession::clearPaused()
{
    playback_->setPaused(false);
}

void PlayerSession::disarmTimerPlay()
{
    // The selection stops TimerPlay through this; armTimerPlay starts it again.
    parts_.timerPlay.stop();
}

void PlayerSession::placeNextStart(const QString& path, qint64 whatTime)
{
    playback_->placeNextStart(path, whatTime);
}

// --- library::LibraryHost ------------------------------------------------------------------

void PlayerSession::setSourceButtonHint(const QString& hint, bool show)
{
    parts_.state.setSourceHint(show ? hint : QString());
}

void PlayerSession::armTimerPlay()
{
    // The library calls this, for example after the scan that startStoredSource begins.
    // TimerPlayTimer then hands the tick to the selection.
    parts_.timerPlay.start();
}

// --- PlaybackHost --------------------------------------------------------------------------

QString PlayerSession::currentFileName() const
{
    return selection_->CurrentFileName();
}

qint64 PlayerSession::currentIndex() const
{
    return selection_->CurrentIndex();
}

void PlayerSession::resetPositionSlider()
{
    // A window made later starts with its slider there.
    if (controlForm_ == nullptr) {
        // Nothing to reset before the control window is attached.
        return;
    }
    QSlider* slider = controlForm_->TrackBar1;
    const QSignalBlocker detached(slider);
    // The range is set again along with the value; signals are blocked so no seek to 0 runs.
    slider->setRange(0, kPositionSliderMax);
    slider->setValue(0);
}

void PlayerSession::showPlayState(bool playing)
{
    if (playing) {
        parts_.state.showPlaying();
    } else {
        parts_.state.showStopped();
    }
}

void PlayerSession::playTrack(qint64 index)
{
    // The same selection call that the list windows use to play a chosen index.
    selection_->SiradakiSarkiCal(index);
}

QString PlayerSession::planNextTrack()
{
    return selection_->planNext();
}

bool PlayerSession::listHoldsMidi() const
{
    return selection_->musicList().holdsMidi();
}

void PlayerSession::recordFinish(const QString& fileName)
{
    parts_.statistics.IstatistikEkleSarkiBitti(fileName);
}

void PlayerSession::processPendingEvents()
{
    // Runs queued events from inside a playback step, so handlers here can be entered again before
    // that step returns.
    QCoreApplication::processEvents();
}

// --- StartStepHooks ------------------------------------------------------------------------

audio::DecoderOptions PlayerSession::measureOptions()
{
    // A MIDI file is measured with the font it will sound with.
    audio::DecoderOptions options;
    const QString font = programSoundFontPath();
    // Without the font file, the options stay at their defaults.
    if (QFileInfo::exists(font)) {
        options.soundFontPath = QFile::encodeName(font).toStdString();
    }
    return options;
}

void PlayerSession::measureNormalisation(const QString& path,
                                         const std::function<void(bool boost)>& done)
{
    // The PeakLevelNormalization1 mark is read when the measurement starts. When it completes,
    // done gets the pending boost flag.
    normalization_->measureInBackground(path, parts_.actions.PeakLevelNormalization1->isChecked(),
                                        measureOptions(), this,
                                        [this, done] { done(normalization_->boostPending()); });
}

void PlayerSession::measureNextNormalisation(const QString& path,
                                             const std::function<void(bool boost)>& done)
{
    // The same as measureNormalisation for the track that follows, with its own pending flag.
    normalization_->measureNextInBackground(
        path, parts_.actions.PeakLevelNormalization1->isChecked(), measureOptions(), this,
        [this, done] { done(normalization_->nextBoostPending()); });
}

void PlayerSession::applyNextNormalisation(audio::Handle channel)
{
    // An empty result leaves the channel's volume as it is.
    if (const auto volume = normalization_->applyNext()) {
        audio::setAttribute(channel, audio::Attribute::Volume, *volume);
    }
}

void PlayerSession::changeNextTempo(audio::Handle tempoStream)
{
    // Hooks are optional: with none set, the effects, equaliser and tempo steps do nothing.
    if (parts_.hooks) {
        parts_.hooks->changeNextTempo(tempoStream);
    }
}

void PlayerSession::nextTrackHeard(audio::Handle channel)
{
    // The normalisation is told first, whether or not hooks are set.
    normalization_->nextTrackHeard();
    if (parts_.hooks) {
        parts_.hooks->nextTrackHeard(channel);
    }
}

void PlayerSession::cancelNormalisation()
{
    normalization_->cancel();
}

void PlayerSession::applyNormalisation(audio::Handle channel)
{
    if (const auto volume = normalization_->apply()) {
        audio::setAttribute(channel, audio::Attribute::Volume, *volume);
    }
}

void PlayerSession::loadDspEffects(audio::Handle channel)
{
    if (parts_.hooks) {
        parts_.hooks->loadDspEffects(channel);
    }
}

void PlayerSession::updateEqualizer(const EffectHandles& effects)
{
    if (parts_.hooks) {
        parts_.hooks->updateEqualizer(effects);
    }
}

void PlayerSession::changeTempo(audio::Handle tempoStream)
{
    if (parts_.hooks) {
        parts_.hooks->changeTempo(tempoStream);
    }
}

} // namespace velmora::playback
