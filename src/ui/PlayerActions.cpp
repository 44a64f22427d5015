/*
 * Builds the player's shared actions and its popup menu, and makes the keyboard shortcuts reach
 * every ordinary window. The constructor creates the keyed actions first, then the menu, which
 * reuses several of those same objects as its entries, so a key and its entry share one triggered
 * signal and one check state. An application-wide event filter hands the keyed actions and Help1
 * to each top-level window as it is shown. applySettings sets the check marks from stored strings,
 * and connectSettings makes the two play-notification entries write their choice back.
 */
#include "ui/PlayerActions.h"

#include "settings/SettingsStore.h"
#include "ui/ShortcutPriority.h"
#include "ui/UiImages.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace velmora {
namespace {

// The object name repeats the field name, as the separators and submenus below also do, so each
// entry can be told apart by name.
QAction* makeAction(QObject* owner, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Checkable with a starting state; an exclusive group or applySettings may change that state
// later.
QAction* makeCheckable(QObject* owner, const char* name, const QString& caption, bool checked)
{
    QAction* action = makeAction(owner, name, caption);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

// An action of ActionManager1: its shortcut works in every window that carries it.
QAction* makeShortcutAction(QObject* owner, const char* name, const QString& caption,
                            const QKeySequence& key)
{
    QAction* action = makeAction(owner, name, caption);
    action->setShortcut(key);
    action->setShortcutContext(Qt::ApplicationShortcut);
    return action;
}

// QMenu::addSeparator creates the separator action, owned by the menu; only its name is added
// here.
QAction* addSeparator(QMenu* menu, const char* name)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
}

// The submenu is a child of its parent menu and is deleted with it; both the submenu and the
// action that shows it in the parent carry the name.
QMenu* addSubmenu(QMenu* parent, const char* name, const QString& caption)
{
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    parent->addMenu(menu);
    return menu;
}

// Exclusive: checking one member unchecks the others, and clicking the checked member leaves it
// checked, so each group keeps a single check once one is set.
QActionGroup* exclusiveGroup(QObject* owner, const char* name)
{
    auto* group = new QActionGroup(owner);
    group->setObjectName(QString::fromLatin1(name));
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    return group;
}

} // namespace

PlayerActions::PlayerActions(QObject* parent) : QObject(parent)
{
    // Order matters: createMenu reuses actions made by createActions, and ShortcutPriority is
    // given actionManager_ only after it has been filled.
    createActions();
    createMenu();
    new ShortcutPriority(actionManager_, this);
    // Every event of every object in the application passes through eventFilter, which looks only
    // at Show events; the destructor removes the filter again.
    qApp->installEventFilter(this);
}

PlayerActions::~PlayerActions()
{
    // qApp is null once the application object is gone, and then there is no filter left to
    // remove.
    if (qApp) {
        qApp->removeEventFilter(this);
    }
    // The menu is a top-level widget, not a child of this object.
    delete PopupMenu1;
}

// Fixed captions; the Current File submenu's favorites entry starts with the add caption.
QString PlayerActions::addToFavoritesCaption()
{
    return QStringLiteral("Add to &Favorites");
}

QString PlayerActions::removeFromFavoritesCaption()
{
    return QStringLiteral("Remove from &Favorites");
}

void PlayerActions::createActions()
{
    // Keys are the action list's; the stored codes of the original (Ctrl+P = 16464, ...)
    // are the same keys.
    Visualizer = makeShortcutAction(this, "Visualizer", QStringLiteral("Visualizer"),
                                    QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V));
    Playlist = makeShortcutAction(this, "Playlist", QStringLiteral("Playlist"),
                                  QKeySequence(Qt::CTRL | Qt::Key_P));
    PlayHistory = makeShortcutAction(this, "PlayHistory", QStringLiteral("Play History"),
                                     QKeySequence(Qt::CTRL | Qt::Key_H));
    Favorites = makeShortcutAction(this, "Favorites", QStringLiteral("Favorites"),
                                   QKeySequence(Qt::CTRL | Qt::Key_F));
    Stereo = makeShortcutAction(this, "Stereo", QStringLiteral("Stereo"),
                                QKeySequence(Qt::CTRL | Qt::Key_S));
    LeftChannel = makeShortcutAction(this, "LeftChannel", QStringLiteral("Left"),
                                     QKeySequence(Qt::CTRL | Qt::Key_L));
    RightChannel = makeShortcutAction(this, "RightChannel", QStringLiteral("Right"),
                                      QKeySequence(Qt::CTRL | Qt::Key_R));
    Rotate1 = makeShortcutAction(this, "Rotate1", QStringLiteral("3D Rotation"),
                                 QKeySequence(Qt::CTRL | Qt::Key_1));
    Echo1 = makeShortcutAction(this, "Echo1", QStringLiteral("Echo"),
                               QKeySequence(Qt::CTRL | Qt::Key_2));
    Flanger1 = makeShortcutAction(this, "Flanger1", QStringLiteral("Flanger"),
                                  QKeySequence(Qt::CTRL | Qt::Key_3));
    Statistics = makeAction(this, "Statistics", QStringLiteral("Statistics"));
    Equalizer = makeShortcutAction(this, "Equalizer", QStringLiteral("Equalizer..."),
                                   QKeySequence(Qt::CTRL | Qt::Key_E));
    StayOnTop = makeShortcutAction(this, "StayOnTop", QStringLiteral("Stay on Top"),
                                   QKeySequence(Qt::CTRL | Qt::Key_O));
    ChangeTheme = makeShortcutAction(this, "ChangeTheme", QStringLiteral("Change Theme"),
                                     QKeySequence(Qt::CTRL | Qt::Key_T));
    CtrlUp = makeShortcutAction(this, "CtrlUp", QStringLiteral("CtrlUp"),
                                QKeySequence(Qt::CTRL | Qt::Key_Up));
    CtrlDown = makeShortcutAction(this, "CtrlDown", QStringLiteral("CtrlDown"),
                                  QKeySequence(Qt::CTRL | Qt::Key_Down));
    CtrlRight = makeShortcutAction(this, "CtrlRight", QStringLiteral("CtrlRight"),
                                   QKeySequence(Qt::CTRL | Qt::Key_Right));
    CtrlLeft = makeShortcutAction(this, "CtrlLeft", QStringLiteral("CtrlLeft"),
                                  QKeySequence(Qt::CTRL | Qt::Key_Left));
    ShiftRight = makeShortcutAction(this, "ShiftRight", QStringLiteral("ShiftRight"),
                                    QKeySequence(Qt::SHIFT | Qt::Key_Right));
    ShiftLeft = makeShortcutAction(this, "ShiftLeft", QStringLiteral("ShiftLeft"),
                                   QKeySequence(Qt::SHIFT | Qt::Key_Left));
    AltF4 = makeShortcutAction(this, "AltF4", QStringLiteral("AltF4"),
                               QKeySequence(Qt::ALT | Qt::Key_F4));
    ShowFileInformation =
        makeShortcutAction(this, "ShowFileInformation", QStringLiteral("Show File Information"),
                           QKeySequence(Qt::CTRL | Qt::Key_I));

    // Toggled by their keys as well as by their entries, since an application shortcut triggers
    // the action and a checkable action flips its check when triggered.
    for (QAction* toggle : {Visualizer, Rotate1, Echo1, Flanger1, StayOnTop}) {
        toggle->setCheckable(true);
    }
    // The three channel modes share an exclusive group, so checking Left, by Ctrl+L or by its
    // entry, unchecks Stereo; Stereo is the starting choice.
    ChannelsGroup = exclusiveGroup(this, "ChannelsGroup");
    for (QAction* channel : {Stereo, LeftChannel, RightChannel}) {
        channel->setCheckable(true);
        ChannelsGroup->addAction(channel);
    }
    Stereo->setChecked(true);

    // The actions whose keys must work in every window: addShortcutsTo hands this list to each
    // window, and ActionManager1 returns it. Statistics carries no key but travels with the rest.
    actionManager_ = {Visualizer,  Playlist,           PlayHistory, Favorites,   Stereo,
                      LeftChannel, RightChannel,       Rotate1,     Echo1,       Flanger1,
                      Statistics,  Equalizer,          StayOnTop,   ChangeTheme, CtrlUp,
                      CtrlDown,    CtrlRight,          CtrlLeft,    ShiftRight,  ShiftLeft,
                      AltF4,       ShowFileInformation};

    // Actions that run a menu entry do exactly what clicking the entry does.
    Previous1 = makeAction(this, "Previous1", QStringLiteral("Previous"));
    Rewind1 = makeAction(this, "Rewind1", QStringLiteral("&Rewind"));
    FastForward1 = makeAction(this, "FastForward1", QStringLiteral("F&orward"));
    Next1 = makeAction(this, "Next1", QStringLiteral("&Next"));
    Exit1 = makeAction(this, "Exit1", QStringLiteral("Exit"));
    // Previous1, Rewind1, FastForward1, Next1 and Exit1 have no acting shortcut, so Shift+Left,
    // Ctrl+Left, Ctrl+Right, Shift+Right and Alt+F4 reach them only through these forwards; using
    // the target as context ends each connection if the target is destroyed.
    connect(ShiftLeft, &QAction::triggered, Previous1, [this] { Previous1->trigger(); });
    connect(CtrlLeft, &QAction::triggered, Rewind1, [this] { Rewind1->trigger(); });
    connect(CtrlRight, &QAction::triggered, FastForward1, [this] { FastForward1->trigger(); });
    connect(ShiftRight, &QAction::triggered, Next1, [this] { Next1->trigger(); });
    connect(AltF4, &QAction::triggered, Exit1, [this] { Exit1->trigger(); });
}

void PlayerActions::createMenu()
{
    // No parent: the menu is a top-level popup, deleted by the destructor together with the
    // submenus and separators it owns.
    PopupMenu1 = new QMenu();
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu* menu = PopupMenu1;

    Open1 = addSubmenu(menu, "Open1", QStringLiteral("Open"));
    // A submenu appears in its parent as its menu action, so the icon goes on that action.
    Open1->menuAction()->setIcon(picture(Picture::Folder));
    // These two entries are created and owned by the Open submenu, unlike the actions made with
    // makeAction, which belong to this object.
    SelectSource1 = Open1->addAction(QStringLiteral("Select &Directory..."));
    SelectSource1->setObjectName(QStringLiteral("SelectSource1"));
    SelectFiles1 = Open1->addAction(QStringLiteral("Select &Files..."));
    SelectFiles1->setObjectName(QStringLiteral("SelectFiles1"));
    N3 = addSeparator(menu, "N3");

    File1 = addSubmenu(menu, "File1", QStringLiteral("Current File"));
    AddtoFavorites1 = makeAction(this, "AddtoFavorites1", addToFavoritesCaption());
    File1->addAction(AddtoFavorites1);
    N9 = addSeparator(File1, "N9");
    CopyFilenametoClipboard1 =
        makeAction(this, "CopyFilenametoClipboard1", QStringLiteral("Copy Filename to Clipboard"));
    GotoFileLocation1 =
        makeAction(this, "GotoFileLocation1", QStringLiteral("Go to File Location"));
    ShowFileInformation1 = ShowFileInformation;
    File1->addActions({CopyFilenametoClipboard1, GotoFileLocation1, ShowFileInformation1});
    N6 = addSeparator(File1, "N6");
    SearchinGoogle1 = makeAction(this, "SearchinGoogle1", QStringLiteral("Search in Google"));
    SearchLyrics1 = makeAction(this, "SearchLyrics1", QStringLiteral("Search Lyrics"));
    File1->addActions({SearchinGoogle1, SearchLyrics1});

    List1 = addSubmenu(menu, "List1", QStringLiteral("List"));
    SourceFiles1 = Playlist;
    PlayHistory1 = PlayHistory;
    Favorites1 = Favorites;
    Statistics1 = Statistics;
    List1->addActions({SourceFiles1, PlayHistory1, Favorites1, Statistics1});
    N5 = addSeparator(List1, "N5");
    ErrorList1 = makeAction(this, "ErrorList1", QStringLiteral("Error List"));
    List1->addAction(ErrorList1);

    Settings2 = addSubmenu(menu, "Settings2", QStringLiteral("Settings"));
    DJVoice1 = addSubmenu(Settings2, "DJVoice1", QStringLiteral("DJ"));
    // DjNone1 starts checked; voices added later by addVoiceEntry join this group, so picking one
    // unchecks None.
    DJVoiceGroup = exclusiveGroup(this, "DJVoiceGroup");
    DjNone1 = makeCheckable(this, "DjNone1", QStringLiteral("None"), true);
    DJVoiceGroup->addAction(DjNone1);
    DJVoice1->addAction(DjNone1);
    Theme1 = addSubmenu(Settings2, "Theme1", QStringLiteral("Theme"));
    ChangeTheme1 = ChangeTheme;
    Theme1->addAction(ChangeTheme1);
    N10 = addSeparator(Theme1, "N10");
    // Starting states here are what the menu shows until applySettings runs.
    ScreenSnap1 = makeCheckable(this, "ScreenSnap1", QStringLiteral("ScreenSnap"), true);
    StayonTop1 = StayOnTop;
    Settings2->addActions({ScreenSnap1, StayonTop1});
    N8 = addSeparator(Settings2, "N8");

    Settings1 = addSubmenu(Settings2, "Settings1", QStringLiteral("Sound Engine"));
    EngineGroup = exclusiveGroup(this, "EngineGroup");
    MPlayer1 = makeCheckable(this, "MPlayer1", QStringLiteral("MPlayer"), false);
    Bass1 = makeCheckable(this, "Bass1", QStringLiteral("Bass (Recommended)"), true);
    EngineGroup->addAction(MPlayer1);
    EngineGroup->addAction(Bass1);
    Settings1->addActions({MPlayer1, Bass1});
    N7 = addSeparator(Settings1, "N7");
    LoadBass1 = makeAction(this, "LoadBass1", QStringLiteral("Load Bass (Manual)"));
    UnloadBass1 = makeAction(this, "UnloadBass1", QStringLiteral("Unload Bass (Manual)"));
    Settings1->addActions({LoadBass1, UnloadBass1});
    // Kept in the Sound Engine submenu and in their fields, but not shown.
    for (QAction* hidden : {N7, LoadBass1, UnloadBass1}) {
        hidden->setVisible(false);
    }

    PlayNotifications1 =
        addSubmenu(Settings2, "PlayNotifications1", QStringLiteral("Play Notifications"));
    // ON1 and OFF1 exclude each other; OFF1 starts checked, and playNotificationsOn reads ON1.
    PlayNotificationsGroup = exclusiveGroup(this, "PlayNotificationsGroup");
    ON1 = makeCheckable(this, "ON1", QStringLiteral("ON"), false);
    OFF1 = makeCheckable(this, "OFF1", QStringLiteral("OFF"), true);
    PlayNotificationsGroup->addAction(ON1);
    PlayNotificationsGroup->addAction(OFF1);
    PlayNotifications1->addActions({ON1, OFF1});

    Channels1 = addSubmenu(Settings2, "Channels1", QStringLiteral("Channels"));
    Stereo1 = Stereo;
    Left1 = LeftChannel;
    Right1 = RightChannel;
    Channels1->addActions({Stereo1, Left1, Right1});

    DSP1 = addSubmenu(Settings2, "DSP1", QStringLiteral("DSP Effects"));
    N3DRotation1 = Rotate1;
    Echo2 = Echo1;
    Flanger2 = Flanger1;
    DSP1->addActions({N3DRotation1, Echo2, Flanger2});

    Equalizer1 = Equalizer;
    PlayDevices1 = makeAction(this, "PlayDevices1", QStringLiteral("Play Devices..."));
    Settings2->addActions({Equalizer1, PlayDevices1});
    N13 = addSeparator(Settings2, "N13");
    PeakLevelNormalization1 = makeCheckable(this, "PeakLevelNormalization1",
                                            QStringLiteral("Peak Level Normalization"), false);
    SkipLoudFiles1 = makeAction(this, "SkipLoudFiles1", QStringLiteral("Skip Loud Audio Files..."));
    SkipOldAudioFiles1 =
        makeAction(this, "SkipOldAudioFiles1", QStringLiteral("Skip Old Audio Files..."));
    Settings2->addActions({PeakLevelNormalization1, SkipLoudFiles1, SkipOldAudioFiles1});
    N11 = addSeparator(Settings2, "N11");
    ResettoDefaults1 = makeAction(this, "ResettoDefaults1", QStringLiteral("Reset to Defaults"));
    Settings2->addAction(ResettoDefaults1);

    N4 = addSeparator(menu, "N4");
    Play1 = makeAction(this, "Play1", QStringLiteral("&Play"));
    Pause1 = makeAction(this, "Pause1", QStringLiteral("Pa&use"));
    Stop1 = makeAction(this, "Stop1", QStringLiteral("&Stop"));
    // Transport entries in menu order; Previous1, Rewind1, FastForward1 and Next1 were made in
    // createActions so their key forwards could be connected before the menu existed.
    menu->addActions({Previous1, Rewind1, Play1, Pause1, Stop1, FastForward1, Next1});
    Previous1->setIcon(picture(Picture::Previous));
    Rewind1->setIcon(picture(Picture::FastBackward));
    Play1->setIcon(picture(Picture::Play));
    Pause1->setIcon(picture(Picture::Pause));
    Stop1->setIcon(picture(Picture::Stop));
    FastForward1->setIcon(picture(Picture::Fast));
    Next1->setIcon(picture(Picture::Next));
    N12 = addSeparator(menu, "N12");

    Loop1 = makeCheckable(this, "Loop1", QStringLiteral("Loop"), false);
    Shuffle1 = makeCheckable(this, "Shuffle1", QStringLiteral("Shuffle"), true);
    Visualizer1 = Visualizer;
    menu->addActions({Loop1, Shuffle1, Visualizer1});
    N2 = addSeparator(menu, "N2");

    UpdateNotifications1 =
        makeCheckable(this, "UpdateNotifications1", QStringLiteral("Update Notifications"), true);
    // Shown checked but disabled, so the user cannot change it.
    UpdateNotifications1->setEnabled(false);
    menu->addAction(UpdateNotifications1);
    UpdateNotificationsBar = addSeparator(menu, "UpdateNotificationsBar");

    // F1 and Alt+F4 are shown beside their entries. Alt+F4 acts through the action AltF4;
    // F1 acts through Help1 itself, which addShortcutsTo() hands to every window.
    Help1 = makeAction(this, "Help1", QStringLiteral("Online Help"));
    Help1->setShortcut(QKeySequence(Qt::Key_F1));
    Help1->setShortcutContext(Qt::ApplicationShortcut);
    Help1->setIcon(picture(Picture::Help));
    SendFeedback1 = makeAction(this, "SendFeedback1", QStringLiteral("Send Feedback..."));
    SendFeedback1->setIcon(picture(Picture::Feedback));
    About1 = makeAction(this, "About1", QStringLiteral("About..."));
    About1->setIcon(picture(Picture::About));
    menu->addActions({Help1, SendFeedback1, About1});
    N1 = addSeparator(menu, "N1");
    // Only displayed: an entry of a menu that hangs in no window never matches a key.
    Exit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    Exit1->setIcon(picture(Picture::Exit));
    menu->addAction(Exit1);
}

// Adds the keyed actions and Help1 to a window so their application shortcuts work while that
// window is active. Each is added only when the window lacks it, so a window shown several times
// still carries one copy.
void PlayerActions::addShortcutsTo(QWidget* window) const
{
    const QList<QAction*> carried = window->actions();
    // Help1 is not in actionManager_, so it is appended into a temporary list on each call.
    for (QAction* action : actionManager_ + QList<QAction*>{Help1}) {
        if (!carried.contains(action)) {
            window->addAction(action);
        }
    }
}

bool PlayerActions::eventFilter(QObject* watched, QEvent* event)
{
    // isWidgetType is checked before the static_cast because every object's events arrive here.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        const Qt::WindowType type = window->windowType();
        // Only top-level, non-modal windows and dialogs get the shortcuts: a non-modal box from
        // openMessage gets them, while a modal one, a popup menu or a tool window does not.
        if (window->isWindow() && !window->isModal() &&
            (type == Qt::Window || type == Qt::Dialog)) {
            addShortcutsTo(window);
        }
    }
    // Returning false lets every event, Show included, go on to its object.
    return false;
}

// Returned by value; the list does not include Help1.
QList<QAction*> PlayerActions::ActionManager1() const
{
    return actionManager_;
}

void PlayerActions::applySettings(const SettingsStore& settings)
{
    // Each mark follows a stored string compared exactly and case-sensitively: ScreenSnap, Shuffle
    // and notifications are on for any value but OFF, while PeakLevelNormalization and Loop need
    // ON. So a stored "on" turns Shuffle and notifications on but leaves Loop off.
    ScreenSnap1->setChecked(settings.readString(QStringLiteral("ScreenSnap")) != "OFF");
    // Only this one exact Engine string checks MPlayer1, and any other value selects Bass1; the
    // exclusive group unchecks the other entry, so no explicit uncheck is needed.
    if (settings.readString(QStringLiteral("Engine")) == "MPlayer") {
        MPlayer1->setChecked(true);
    } else {
        Bass1->setChecked(true);
    }
    PeakLevelNormalization1->setChecked(
        settings.readString(QStringLiteral("PeakLevelNormalization")) == "ON");
    if (settings.readString(QStringLiteral("PlayNotifications"), QStringLiteral("OFF")) == "OFF") {
        OFF1->setChecked(true);
    } else {
        ON1->setChecked(true);
    }
    Shuffle1->setChecked(settings.readString(QStringLiteral("Shuffle")) != "OFF");
    Loop1->setChecked(settings.readString(QStringLiteral("Loop")) == "ON");
}

void PlayerActions::connectSettings(SettingsStore& settings)
{
    // settings is captured by reference and must outlive these actions; with this as context, the
    // connections end when this object is destroyed.
    connect(ON1, &QAction::triggered, this, [this, &settings] { ON1Click(settings); });
    connect(OFF1, &QAction::triggered, this, [this, &settings] { OFF1Click(settings); });
}

void PlayerActions::ON1Click(SettingsStore& settings)
{
    // Sets the mark itself, so the entry is checked even when this runs without a click; the
    // choice is then written and saved at once.
    ON1->setChecked(true);
    settings.writeString(QStringLiteral("PlayNotifications"), QStringLiteral("ON"));
    settings.save();
}

void PlayerActions::OFF1Click(SettingsStore& settings)
{
    OFF1->setChecked(true);
    settings.writeString(QStringLiteral("PlayNotifications"), QStringLiteral("OFF"));
    settings.save();
}

bool PlayerActions::playNotificationsOn() const
{
    // ON1 alone decides; the exclusive group keeps OFF1 as its opposite once either is checked.
    return ON1->isChecked();
}

QAction* PlayerActions::addThemeEntry(const QString& caption)
{
    // A plain check entry: the themes keep exactly the current one checked themselves.
    QAction* entry = Theme1->addAction(caption);
    // Created and owned by the Theme submenu.
    entry->setCheckable(true);
    return entry;
}

QAction* PlayerActions::addVoiceEntry(const QString& caption)
{
    // Created and owned by the DJ submenu; joining DJVoiceGroup makes it exclusive with None and
    // with every other voice.
    QAction* entry = DJVoice1->addAction(caption);
    entry->setCheckable(true);
    DJVoiceGroup->addAction(entry);
    return entry;
}

} // namespace velmora
