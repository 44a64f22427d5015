#pragma once
// Every user command of the player, once: the entries of the tray menu PopupMenu1 and the
// actions of the action list ActionManager1, as QAction objects named as the product names
// them. The main object connects each entry's triggered() to its handler (Play1Click, ...);
// the control window, the tray icon, the keys and the media-player remote only trigger them.
//
// Wiring rules for the handlers:
// - A checkable entry changes its check mark before triggered() fires: its handler reads the
//   new state (Loop1, Shuffle1, ScreenSnap1, StayonTop1, Visualizer1, the DSP toggles,
//   PeakLevelNormalization1).
// - Radio entries are exclusive groups: choosing the checked entry again keeps it checked.
//   Connect the engine entries (Bass1, MPlayer1) to toggled(true), which fires only on a
//   change; ON1/OFF1 are handled here (connectSettings).
// - An entry that shares its command with an action is the same QAction (Visualizer1 is
//   Visualizer, SourceFiles1 is Playlist, ...): one connection serves the menu and the key.
// - The forwarding actions (ShiftLeft, ShiftRight, CtrlLeft, CtrlRight, AltF4) already
//   trigger their entries; CtrlUp and CtrlDown are served by the control window.
//
// User-interface thread only.

#include <QList>
#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

namespace velmora {

class SettingsStore;

class PlayerActions : public QObject
{
    Q_OBJECT
public:
    explicit PlayerActions(QObject* parent = nullptr);
    ~PlayerActions() override;

    // ActionManager1's shortcuts act in every window of the program: Qt matches an
    // application-wide shortcut only through a visible window that carries it, so every
    // window gets them as it shows (a modal dialog excepted: while one is open the program's
    // keys rest, as its other windows do). F1 ("Online Help") works the same way. A window
    // may also hand itself here before it shows.
    void addShortcutsTo(QWidget* window) const;
    QList<QAction*> ActionManager1() const;

    // Start-up: the menu states the settings decide (ScreenSnap1, the engine, peak-level
    // normalization, play notifications, Shuffle1, Loop1). Call before connecting handlers:
    // setting a check mark emits toggled().
    void applySettings(const SettingsStore& settings);
    // ON1 / OFF1 write PlayNotifications and save at once; the store must outlive this object.
    void connectSettings(SettingsStore& settings);
    void ON1Click(SettingsStore& settings);
    void OFF1Click(SettingsStore& settings);
    // Whether the balloons of a scan, a track start or an empty list are shown.
    bool playNotificationsOn() const;

    // Entries added at start by the themes (plain check entries) and the voices (radio entries).
    QAction* addThemeEntry(const QString& caption);
    QAction* addVoiceEntry(const QString& caption);

    // The favourite captions of AddtoFavorites1 and the control window's ButtonFav.
    static QString addToFavoritesCaption();
    static QString removeFromFavoritesCaption();

    QMenu* PopupMenu1;

    QMenu* Open1;
    QAction* SelectSource1;
    QAction* SelectFiles1;
    QAction* N3;
    QMenu* File1;
    QAction* AddtoFavorites1;
    QAction* N9;
    QAction* CopyFilenametoClipboard1;
    QAction* GotoFileLocation1;
    QAction* ShowFileInformation1;
    QAction* N6;
    QAction* SearchinGoogle1;
    QAction* SearchLyrics1;
    QMenu* List1;
    QAction* SourceFiles1;
    QAction* PlayHistory1;
    QAction* Favorites1;
    QAction* Statistics1;
    QAction* N5;
    QAction* ErrorList1;
    QMenu* Settings2;
    QMenu* DJVoice1;
    QAction* DjNone1;
    QActionGroup* DJVoiceGroup;
    QMenu* Theme1;
    QAction* ChangeTheme1;
    QAction* N10;
    QAction* ScreenSnap1;
    QAction* StayonTop1;
    QAction* N8;
    QMenu* Settings1;
    QAction* MPlayer1;
    QAction* Bass1;
    QAction* N7;
    QAction* LoadBass1;
    QAction* UnloadBass1;
    QActionGroup* EngineGroup;
    QMenu* PlayNotifications1;
    QAction* ON1;
    QAction* OFF1;
    QActionGroup* PlayNotificationsGroup;
    QMenu* Channels1;
    QAction* Stereo1;
    QAction* Left1;
    QAction* Right1;
    QActionGroup* ChannelsGroup;
    QMenu* DSP1;
    QAction* N3DRotation1;
    QAction* Echo2;
    QAction* Flanger2;
    QAction* Equalizer1;
    QAction* PlayDevices1;
    QAction* N13;
    QAction* PeakLevelNormalization1;
    QAction* SkipLoudFiles1;
    QAction* SkipOldAudioFiles1;
    QAction* N11;
    QAction* ResettoDefaults1;
    QAction* N4;
    QAction* Previous1;
    QAction* Rewind1;
    QAction* Play1;
    QAction* Pause1;
    QAction* Stop1;
    QAction* FastForward1;
    QAction* Next1;
    QAction* N12;
    QAction* Loop1;
    QAction* Shuffle1;
    QAction* Visualizer1;
    QAction* N2;
    QAction* UpdateNotifications1;
    QAction* UpdateNotificationsBar;
    QAction* Help1;
    QAction* SendFeedback1;
    QAction* About1;
    QAction* N1;
    QAction* Exit1;

    // ActionManager1.
    QAction* Visualizer;
    QAction* Playlist;
    QAction* PlayHistory;
    QAction* Favorites;
    QAction* Stereo;
    QAction* LeftChannel;
    QAction* RightChannel;
    QAction* Rotate1;
    QAction* Echo1;
    QAction* Flanger1;
    QAction* Statistics;
    QAction* Equalizer;
    QAction* StayOnTop;
    QAction* ChangeTheme;
    QAction* CtrlUp;
    QAction* CtrlDown;
    QAction* CtrlRight;
    QAction* CtrlLeft;
    QAction* ShiftRight;
    QAction* ShiftLeft;
    QAction* AltF4;
    QAction* ShowFileInformation;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenu();

    QList<QAction*> actionManager_;
};

} // namespace velmora
