#include "app/TAppForm.h"

#include "app/DjVoiceMenu.h"
#include "app/EffectSwitches.h"
#include "app/FileCommands.h"
#include "app/ListWindows.h"
#include "app/MessageBoxes.h"
#include "app/PlayerSession.h"
#include "app/ServiceCommands.h"
#include "app/SoundCommands.h"
#include "app/VisualizerCommands.h"
#include "library/TrackSelection.h"
#include "platform/SignalWatcher.h"
#include "platform/SleepWatcher.h"
#include "playback/AudioStartup.h"
#include "playback/SoundShaping.h"
#include "services/UpdateStore.h"
#include "settings/SettingsStore.h"
#include "stats/StatisticsStore.h"
#include "ui/ControlWindowState.h"
#include "ui/MessageBoxReporter.h"
#include "ui/MprisService.h"
#include "ui/PlayerActions.h"
#include "ui/StayOnTop.h"
#include "ui/TControlForm.h"
#include "ui/Themes.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QSessionManager>
#include <QSlider>

#include <csignal>
#include <utility>

using namespace velmora;

TAppForm::Paths TAppForm::Paths::ofThisProgram()
{
    return Paths{QCoreApplication::applicationDirPath(), QCoreApplication::applicationFilePath()};
}

TAppForm::TAppForm(const Paths& paths, QWidget* parent) : QWidget(parent), paths_(paths)
{
    createTimers();
    watchSessionEnd();
    FormCreate();
}

TAppForm::~TAppForm()
{
    // Every way out ends here; a start counted later is written while its notice can show.
    if (statistics_) {
        statistics_->writeWaitingStarts();
    }
    if (settings_) {
        settings_->releaseQuietSaves();
    }
    // The list windows go first (they read the player's lists). The player closes its track
    // before the output goes; the windows go after it.
    fileCommands_.reset();
    listWindows_.reset();
    serviceCommands_.reset();
    visualizerCommands_.reset();
    themes_.reset();
    soundCommands_.reset();
    mpris_.reset();
    // The DJ frees its stream and lets its worker go before the output closes.
    djVoiceMenu_.reset();
    player_.reset();
    playback::stopAudioOutput();
}

void TAppForm::createTimers()
{
    const struct
    {
        QTimer* timer;
        int intervalMs;
        bool singleShot;
        bool runsFromStart;
    } timers[] = {
        {&TimerPlay, 1, true, false},
        {&TimerTrackBar, 100, false, true},
        {&TimerDetectAudioPlug, 1000, false, true},
        {&TimerVoicesInitialize, 1, true, true},
        {&TimerChecker, 1000, false, true},
        {&TimerDetectLoudness, 100, false, false},
        {&TimerVisualizer, 33, false, false},
        {&TimerStayOnTop, 500, false, false},
    };
    for (const auto& t : timers) {
        t.timer->setInterval(t.intervalMs);
        t.timer->setSingleShot(t.singleShot);
        if (t.runsFromStart) {
            t.timer->start();
        }
    }
}

// Installed before start-up runs, so a request to end that arrives early waits for the event
// loop instead of killing the process.
void TAppForm::watchSessionEnd()
{
    signalWatcher_ = new SignalWatcher({SIGTERM, SIGINT, SIGHUP}, this);
    connect(signalWatcher_, &SignalWatcher::received, this, &TAppForm::Exit1Click);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { Exit1Click(); });
    }
    sleepWatcher_ = new SleepWatcher(this);
    connect(sleepWatcher_, &SleepWatcher::prepareForSleep, this, &TAppForm::WMPowerBroadcast);
}

// The start-up sequence. The control window is made and shown after the stored track has
// started when the folder scan ends quickly: building it takes longer than starting the sound,
// and it then shows the playing track. Everything it shows is the same either way.
void TAppForm::FormCreate()
{
    readIdentity(); // 1
    // 2. Files dropped from other programs need no permission here: the control window takes
    //    them through drag and drop.
    chooseDataFolder();       // 3
    openStatistics();         // 4
    openSettings();           // 5
    createPlayer();           // 6. The shared lists live in the player session.
    player_->loadFavorites(); // 7
    // 18. The scan runs while the audio output opens; the resume comes after both.
    player_->startStoredSource();
    // 8. Audio output rate 44100; PlaybackTempo, PlaybackPitch, PlaybackFrequency.
    // 9. The name of the first audio output device.
    startAudio(); // 10-12
    // 13. The media-player engine is made the first time it is used.
    applyMenuStates(); // 19-23
    holdMessages(true);
    // The resume's save of the chosen track and the window's and theme's saves are written
    // once, after start-up: its disk sync would otherwise come before the sound and the window.
    settings_->holdQuietSaves();
    QMetaObject::invokeMethod(
        this, [this] { settings_->releaseQuietSaves(); }, Qt::QueuedConnection);
    resumeBeforeWindow();
    createControlForm(); // 14
    showControlForm();   // 15-17
    holdMessages(false);
    buildThemes(); // 24
    connectCommands();
}

// The resume (TimerPlay's handler) runs now when the scan has ended within a few ms, on the
// library engine, with no voice to announce the track: the voice menu and the media player are
// made once the message loop runs, as they are without this. Otherwise TimerPlay runs it then.
void TAppForm::resumeBeforeWindow()
{
    // Less than building the window takes: a longer scan (a large folder) holds it back no more.
    constexpr int kScanWaitMs = 20;
    if (endRequested_ || actions_->MPlayer1->isChecked() || djVoiceMenu_->dj().voiceStored()) {
        return;
    }
    if (player_->library().finishSearchWithin(kScanWaitMs) && TimerPlay.isActive()) {
        player_->TimerPlayTimer();
    }
}

// A track started before the control window is up reports its failures above the window, as
// one started after it does: they wait until it is shown.
void TAppForm::holdMessages(bool hold)
{
    holdingMessages_ = hold;
    if (hold) {
        reporter_->hold();
        return;
    }
    reporter_->release();
    for (const QString& notice : std::exchange(heldNotices_, {})) {
        showPlainNotice(notice);
    }
}

// The menu and actions, the tray icon and the player session that owns the lists and the
// playing parts. The control window comes later (createControlForm).
void TAppForm::createPlayer()
{
    reporter_ = std::make_unique<MessageBoxReporter>();
    actions_ = std::make_unique<PlayerActions>();
    state_ = std::make_unique<ControlWindowState>();
    trayIcon_ = std::make_unique<TrayIcon>(*actions_, *state_, [this] {
        if (controlForm_) {
            controlForm_->showForm();
        }
    });
    effectSwitches_ = std::make_unique<EffectSwitches>(*actions_);
    soundShaping_ = std::make_unique<playback::SoundShaping>(*settings_, *effectSwitches_);
    player_ = std::make_unique<playback::PlayerSession>(playback::PlayerSession::Parts{
        *settings_, *statistics_, *actions_, *state_, *trayIcon_, TimerPlay, *reporter_,
        identity_.ProductName, dataFolder_.filePath(QStringLiteral("favorites.txt")),
        soundShaping_.get(), [this](const QString& anons) {
            if (djVoiceMenu_) {
                djVoiceMenu_->dj().DjAnonsYap(anons);
            }
        }});
    // The DJ sets its synthesizer up from here on, off this thread; TimerVoicesInitialize
    // builds its menu once the message loop runs.
    djVoiceMenu_ = std::make_unique<DjVoiceMenu>(
        DjVoiceMenu::Parts{*actions_, *settings_, *reporter_, TimerVoicesInitialize,
                           [this] { return player_->selection().CurrentFileName(); }});
}

// The control window (not shown yet) and what needs it: the stay-on-top check and the
// desktop's media-player remote.
void TAppForm::createControlForm()
{
    controlForm_ = std::make_unique<TControlForm>(*actions_, *state_, *settings_);
    actions_->addShortcutsTo(controlForm_.get());
    stayOnTop_ = std::make_unique<StayOnTop>(*actions_, *controlForm_, TimerStayOnTop);
    player_->attachControlForm(*controlForm_);
    mpris_ = std::make_unique<MprisService>(*actions_, *state_, *controlForm_, *player_);
    mpris_->publish();
}

// A wrong library version or an output that cannot be opened ends the program once the user
// has read why.
void TAppForm::startAudio()
{
    if (const auto failure = playback::startAudioOutput()) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), *failure, QMessageBox::Ok);
        logMessageLine(box.windowTitle(), *failure);
        box.exec();
        requestEnd();
    }
}

void TAppForm::showControlForm()
{
    controlForm_->placeAtStart();
    controlForm_->setScreenSnap(settings_->readString(QStringLiteral("ScreenSnap")) != "OFF");
    controlForm_->showForm();
    setGeometrySaveEnabled(true);
}

void TAppForm::buildThemes()
{
    themes_ = std::make_unique<Themes>(*actions_, *settings_);
    themes_->build();
}

void TAppForm::applyMenuStates()
{
    actions_->applySettings(*settings_);
    player_->takeEngineFromMenu();
}

// Every command reaches its handler from here; the control window, the tray icon, the keys
// and the media-player remote only trigger the entries.
void TAppForm::connectCommands()
{
    PlayerActions& a = *actions_;
    playback::PlayerSession& p = *player_;
    library::TrackSelection& selection = p.selection();
    using P = playback::PlayerSession;
    const std::pair<QAction*, void (P::*)()> handlers[] = {
        {a.Play1, &P::Play1Click},
        {a.Pause1, &P::Pause1Click},
        {a.Stop1, &P::Stop1Click},
        {a.Rewind1, &P::Rewind1Click},
        {a.FastForward1, &P::FastForward1Click},
        {a.LoadBass1, &P::LoadBass1Click},
        {a.UnloadBass1, &P::UnloadBass1Click},
        {a.AddtoFavorites1, &P::AddtoFavorites1Click},
        {a.SelectSource1, &P::SelectSource1Click},
        {a.SelectFiles1, &P::SelectFiles1Click},
    };
    for (const auto& [action, handler] : handlers) {
        connect(action, &QAction::triggered, &p, handler);
    }
    connect(a.Next1, &QAction::triggered, &p, [&selection] { selection.Next1Click(); });
    connect(a.Previous1, &QAction::triggered, &p, [&selection] { selection.Previous1Click(); });
    // Qt has flipped the check mark already; the selection's handlers flip it themselves.
    connect(a.Shuffle1, &QAction::triggered, &p, [&a, &selection](bool checked) {
        a.Shuffle1->setChecked(!checked);
        selection.Shuffle1Click();
    });
    connect(a.Loop1, &QAction::triggered, &p, [&a, &selection](bool checked) {
        a.Loop1->setChecked(!checked);
        selection.Loop1Click();
    });
    connect(a.Bass1, &QAction::toggled, &p, [&p](bool on) {
        if (on) {
            p.Bass1Click();
        }
    });
    connect(a.MPlayer1, &QAction::toggled, &p, [&p](bool on) {
        if (on) {
            p.MPlayer1Click();
        }
    });
    a.connectSettings(*settings_);
    connect(a.Exit1, &QAction::triggered, this, &TAppForm::Exit1Click);
    connect(a.ResettoDefaults1, &QAction::triggered, this, &TAppForm::ResettoDefaults1Click);
    connect(mpris_.get(), &MprisService::seekRequested, &p, &P::moveToMs);
    connect(mpris_.get(), &MprisService::openRequested, &p, &P::WMDropFiles);

    TControlForm& form = *controlForm_;
    connect(form.TrackBar1, &QSlider::valueChanged, &p, &P::TrackBar1Change);
    connect(form.TrackBar2, &QSlider::valueChanged, &p, &P::TrackBar2Change);
    connect(form.TimerVolume, &QTimer::timeout, &p, &P::TimerVolumeTimer);
    connect(&form, &TControlForm::filesDropped, &p, &P::WMDropFiles);
    connect(&form, &TControlForm::closeCommand, this, &TAppForm::Exit1Click);
    connect(&TimerTrackBar, &QTimer::timeout, &p, &P::TimerTrackBarTimer);
    connect(&TimerPlay, &QTimer::timeout, &p, &P::TimerPlayTimer);

    soundCommands_ = std::make_unique<playback::SoundCommands>(playback::SoundCommands::Parts{
        *settings_, a, form, p, *soundShaping_, TimerDetectLoudness, TimerDetectAudioPlug});
    listWindows_ = std::make_unique<ListWindows>(a, p, *statistics_, *state_, paths_.programFolder);
    fileCommands_ = std::make_unique<FileCommands>(a, p, identity_.ProductName);
    visualizerCommands_ = std::make_unique<VisualizerCommands>(
        VisualizerCommands::Parts{a, form, *state_, p.playback(), TimerVisualizer});
    serviceCommands_ = std::make_unique<ServiceCommands>(ServiceCommands::Parts{
        a, *stayOnTop_, identity_, TimerChecker, paths_.programFolder,
        services::UpdateStore::defaultPath(identity_.CompanyName, identity_.ProductName)});
}

void TAppForm::readIdentity()
{
    versionData_ = readVersionData();
    identity_ = AppIdentity::from(versionData_, readFileVersion());
    setWindowTitle(identity_.AppCaption);
}

void TAppForm::chooseDataFolder()
{
    dataFolder_ =
        DataFolder::choose(paths_.programFolder, identity_.CompanyName, identity_.ProductName);
}

void TAppForm::openStatistics()
{
    statistics_ = new StatisticsStore(this);
    // Counts happen as tracks start and end: their errors must not hold the music.
    connect(statistics_, &StatisticsStore::errorRaised, this, [this](const QString& notice) {
        if (holdingMessages_) {
            heldNotices_ << notice;
        } else {
            showPlainNotice(notice);
        }
    });
    statistics_->open(dataFolder_.filePath(QStringLiteral("stats.db")),
                      DataFolder::programFile(paths_.programFolder, QStringLiteral("empty.db")));
}

void TAppForm::openSettings()
{
    settings_ =
        std::make_unique<SettingsStore>(dataFolder_.filePath(QStringLiteral("settings.ini")));
    settings_->setErrorReporter([this](const QString& message) { showError(message); });
}

void TAppForm::Exit1Click()
{
    if (djVoiceMenu_) {
        djVoiceMenu_->dj().SpVoiceDurdur();
    }
    bool scratch = true;
    FormCloseQuery(scratch);
    requestEnd();
}

void TAppForm::AltF4Execute()
{
    Exit1Click();
}

void TAppForm::FormCloseQuery(bool& CanClose)
{
    SarkiSaniyeHatirla();
    // A close before start-up's saves were written writes them now, with the position.
    settings_->releaseQuietSaves();
    CanClose = true;
}

void TAppForm::SarkiSaniyeHatirla()
{
    if (player_) {
        player_->SarkiSaniyeHatirla();
    }
}

void TAppForm::ResettoDefaults1Click()
{
    bool restart = false;
    {
        const StayOnTop::Ordinary ordinary(*stayOnTop_);
        restart = confirmYesNo(nullptr, QStringLiteral("Confirmation"),
                               QStringLiteral("Restart Application?"));
    }
    if (!restart) {
        return;
    }
    setGeometrySaveEnabled(false);
    QFile::remove(settings_->filePath());
    QCoreApplication::processEvents();
    QProcess::startDetached(paths_.executable, QStringList());
    requestEnd();
}

void TAppForm::setGeometrySaveEnabled(bool enabled)
{
    geometrySaveEnabled_ = enabled;
    if (controlForm_) {
        controlForm_->setGeometrySaveEnabled(enabled);
    }
}

void TAppForm::requestEnd()
{
    endRequested_ = true;
    QCoreApplication::exit(0);
}

void TAppForm::WMPowerBroadcast(bool suspending)
{
    if (suspending) {
        TimerDetectAudioPlug.stop();
    } else {
        TimerDetectAudioPlug.start();
    }
}

void TAppForm::showError(const QString& message)
{
    showPlainMessage(nullptr, message);
}
