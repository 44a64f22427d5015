#pragma once
// The hidden main object: owns the player's objects, timers and actions and wires them. It is
// created at start and never shown. User-interface thread only.

#include "app/DataFolder.h"
#include "app/VersionData.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace velmora {
class ControlWindowState;
class DjVoiceMenu;
class EffectSwitches;
class FileCommands;
class ListWindows;
class MprisService;
class PlayerActions;
class ServiceCommands;
class SettingsStore;
class SignalWatcher;
class SleepWatcher;
class StayOnTop;
class StatisticsStore;
class TControlForm;
class Themes;
class TrayIcon;
class VisualizerCommands;
class MessageBoxReporter;
namespace playback {
class PlayerSession;
class SoundCommands;
class SoundShaping;
} // namespace playback
} // namespace velmora

class TAppForm : public QWidget
{
    Q_OBJECT
public:
    // Where the program runs from. Tests point these at a copy of the program folder.
    struct Paths
    {
        QString programFolder; // holds empty.db and license.txt
        QString executable;    // started again by "Reset to Defaults"
        static Paths ofThisProgram();
    };

    // Creates the timers, then runs FormCreate.
    explicit TAppForm(const Paths& paths = Paths::ofThisProgram(), QWidget* parent = nullptr);
    ~TAppForm() override;

    const velmora::TEXEVersionData& versionData() const { return versionData_; }
    const velmora::AppIdentity& identity() const { return identity_; }
    // The folder of settings.ini, stats.db and favorites.txt, ending with "/".
    QString dataFolder() const { return dataFolder_.path(); }
    velmora::SettingsStore& settings() { return *settings_; }
    velmora::StatisticsStore& statistics() { return *statistics_; }
    velmora::PlayerActions& actions() { return *actions_; }
    velmora::TControlForm& controlForm() { return *controlForm_; }
    velmora::TrayIcon& trayIcon() { return *trayIcon_; }
    velmora::playback::PlayerSession& player() { return *player_; }
    velmora::playback::SoundCommands& soundCommands() { return *soundCommands_; }
    velmora::ListWindows& listWindows() { return *listWindows_; }
    velmora::FileCommands& fileCommands() { return *fileCommands_; }
    velmora::VisualizerCommands& visualizerCommands() { return *visualizerCommands_; }
    velmora::Themes& themes() { return *themes_; }
    velmora::DjVoiceMenu& djVoiceMenu() { return *djVoiceMenu_; }
    velmora::ServiceCommands& serviceCommands() { return *serviceCommands_; }

    // Ends the application with code 0. Asked before the message loop runs (a failed start-up
    // step, a signal during a start-up message), the program ends as soon as the loop would start.
    void requestEnd();
    bool endRequested() const { return endRequested_; }

    // While false the control window does not save its geometry.
    bool geometrySaveEnabled() const { return geometrySaveEnabled_; }
    void setGeometrySaveEnabled(bool enabled);

    // The main object's timers. Their handlers belong to the parts that own them and are
    // connected there.
    QTimer TimerPlay;             // 1 ms, one-shot, armed when a folder scan has finished
    QTimer TimerTrackBar;         // 100 ms, from start
    QTimer TimerDetectAudioPlug;  // 1000 ms, from start; stopped while the machine sleeps
    QTimer TimerVoicesInitialize; // 1 ms, one-shot, from start
    QTimer TimerChecker;          // 1000 ms, from start
    QTimer TimerDetectLoudness;   // 100 ms
    QTimer TimerVisualizer;       // 33 ms
    QTimer TimerStayOnTop;        // 500 ms

public slots:
    // "Exit": silences the DJ, remembers the playing position, ends the application (code 0).
    void Exit1Click();
    // Alt+F4: performs "Exit".
    void AltF4Execute();
    // "Reset to Defaults": after "Yes", deletes settings.ini, starts the program again and ends.
    void ResettoDefaults1Click();
    // The close query: remembers the playing position and allows closing.
    void FormCloseQuery(bool& CanClose);
    // Suspend (true) stops watching the audio output; resume (false) starts it again.
    void WMPowerBroadcast(bool suspending);

private:
    void createTimers();
    void watchSessionEnd();
    void FormCreate();
    void readIdentity();
    void chooseDataFolder();
    void openStatistics();
    void openSettings();
    void createPlayer();
    void createControlForm();
    void resumeBeforeWindow();
    void holdMessages(bool hold);
    void startAudio();
    void showControlForm();
    void applyMenuStates();
    void buildThemes();
    void connectCommands();
    void SarkiSaniyeHatirla();
    void showError(const QString& message);

    Paths paths_;
    velmora::TEXEVersionData versionData_;
    velmora::AppIdentity identity_;
    velmora::DataFolder dataFolder_;
    std::unique_ptr<velmora::SettingsStore> settings_;
    velmora::StatisticsStore* statistics_ = nullptr;
    velmora::SignalWatcher* signalWatcher_ = nullptr;
    velmora::SleepWatcher* sleepWatcher_ = nullptr;
    bool geometrySaveEnabled_ = false;
    bool endRequested_ = false;
    bool holdingMessages_ = false;
    QStringList heldNotices_;
    // Declared in the order they are made; they go in the reverse order.
    std::unique_ptr<velmora::MessageBoxReporter> reporter_;
    std::unique_ptr<velmora::PlayerActions> actions_;
    std::unique_ptr<velmora::ControlWindowState> state_;
    std::unique_ptr<velmora::TrayIcon> trayIcon_;
    std::unique_ptr<velmora::EffectSwitches> effectSwitches_;
    std::unique_ptr<velmora::playback::SoundShaping> soundShaping_;
    std::unique_ptr<velmora::playback::PlayerSession> player_;
    std::unique_ptr<velmora::DjVoiceMenu> djVoiceMenu_;
    std::unique_ptr<velmora::TControlForm> controlForm_;
    std::unique_ptr<velmora::StayOnTop> stayOnTop_;
    std::unique_ptr<velmora::MprisService> mpris_;
    std::unique_ptr<velmora::playback::SoundCommands> soundCommands_;
    std::unique_ptr<velmora::ListWindows> listWindows_;
    std::unique_ptr<velmora::FileCommands> fileCommands_;
    std::unique_ptr<velmora::VisualizerCommands> visualizerCommands_;
    std::unique_ptr<velmora::Themes> themes_;
    std::unique_ptr<velmora::ServiceCommands> serviceCommands_;
};
