#include "app/TAppForm.h"

#include "app/MessageBoxes.h"
#include "app/SettingsStore.h"
#include "platform/SignalWatcher.h"
#include "platform/SleepWatcher.h"
#include "stats/StatisticsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSessionManager>

#include <csignal>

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

TAppForm::~TAppForm() = default;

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

// The start-up sequence, one step after the other. Steps whose subsystems are not part of the
// program yet are marked where they belong.
void TAppForm::FormCreate()
{
    readIdentity(); // 1
    // 2. Files dropped from other programs need no permission here: the control window takes
    //    them through drag and drop.
    chooseDataFolder(); // 3
    openStatistics();   // 4
    openSettings();     // 5
    // 6. The shared lists MusicList, MyPlayList, PlayHistoryList, ErrorList, FavoritesList.
    // 7. FavoritesList from favorites.txt.
    // 8. Audio output rate 44100; PlaybackTempo, PlaybackPitch, PlaybackFrequency.
    // 9. The name of the first audio output device.
    // 10-12. Audio library version and initialisation; a failure ends the program.
    // 13. The media-player engine.
    // 14-17. The control window: created, placed, snapping, shown; then GeometrySaveEnabled.
    // 18. The folder scan of SourceDirectory, which arms TimerPlay when done.
    // 19-23. Menu states from the settings: engine, normalization, notifications, shuffle,
    //        loop.
    // 24. The theme list and the stored theme.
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
    connect(statistics_, &StatisticsStore::errorRaised, this, &TAppForm::showError);
    statistics_->open(dataFolder_.filePath(QStringLiteral("stats.db")),
                      paths_.programFolder + QStringLiteral("/empty.db"));
}

void TAppForm::openSettings()
{
    settings_ =
        std::make_unique<SettingsStore>(dataFolder_.filePath(QStringLiteral("settings.ini")));
    settings_->setErrorReporter([this](const QString& message) { showError(message); });
}

void TAppForm::Exit1Click()
{
    // Speech: the DJ's announcement in progress is cut off here.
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
    CanClose = true;
}

// Remembers the playing position of the open track. Playback supplies the position; with no
// track open it is 0. Kept as a 64-bit number: byte positions pass 2 GiB in long files.
void TAppForm::SarkiSaniyeHatirla()
{
    const qint64 position = 0;
    settings_->writeInt64(QStringLiteral("LastPlayedTime"), position);
    settings_->saveQuietly();
}

void TAppForm::ResettoDefaults1Click()
{
    // Control window: one that stays on top is made ordinary while the question is open.
    if (!confirmYesNo(nullptr, QStringLiteral("Confirmation"),
                      QStringLiteral("Restart Application?"))) {
        return;
    }
    geometrySaveEnabled_ = false;
    QFile::remove(settings_->filePath());
    QCoreApplication::processEvents();
    QProcess::startDetached(paths_.executable, QStringList());
    requestEnd();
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
