// The tray menu and the action list: structure, start states from the settings, and every key
// reaching its entry from the program's windows.

#include "UiFixture.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using namespace velmora;
using velmora::test::UiFixture;

namespace {

// One expected row of the menu, compared field by field with the flattened tree.
struct Entry
{
    // 0 for the top level, one more for each submenu the entry sits inside.
    int depth;
    const char* name;    // objectName ("-" rows are separators named too)
    const char* caption; // "-" for a separator
    const char* shortcut;
    const char* state; // "" plain, "sub", "checked", "unchecked", "hidden", "disabled-checked"
    // True when the entry must carry an icon.
    bool image;
};

// The whole menu, in order, as a fresh start without settings shows it.
const Entry kMenu[] = {
    {0, "Open1", "Open", "", "sub", true},
    {1, "SelectSource1", "Select &Directory...", "", "", false},
    {1, "SelectFiles1", "Select &Files...", "", "", false},
    {0, "N3", "-", "", "", false},
    {0, "File1", "Current File", "", "sub", false},
    {1, "AddtoFavorites1", "Add to &Favorites", "", "", false},
    {1, "N9", "-", "", "", false},
    {1, "CopyFilenametoClipboard1", "Copy Filename to Clipboard", "", "", false},
    {1, "GotoFileLocation1", "Go to File Location", "", "", false},
    {1, "ShowFileInformation", "Show File Information", "Ctrl+I", "", false},
    {1, "N6", "-", "", "", false},
    {1, "SearchinGoogle1", "Search in Google", "", "", false},
    {1, "SearchLyrics1", "Search Lyrics", "", "", false},
    {0, "List1", "List", "", "sub", false},
    {1, "Playlist", "Playlist", "Ctrl+P", "", false},
    {1, "PlayHistory", "Play History", "Ctrl+H", "", false},
    {1, "Favorites", "Favorites", "Ctrl+F", "", false},
    {1, "Statistics", "Statistics", "", "", false},
    {1, "N5", "-", "", "", false},
    {1, "ErrorList1", "Error List", "", "", false},
    {0, "Settings2", "Settings", "", "sub", false},
    {1, "DJVoice1", "DJ", "", "sub", false},
    {2, "DjNone1", "None", "", "checked", false},
    {1, "Theme1", "Theme", "", "sub", false},
    {2, "ChangeTheme", "Change Theme", "Ctrl+T", "", false},
    {2, "N10", "-", "", "", false},
    {1, "ScreenSnap1", "ScreenSnap", "", "checked", false},
    {1, "StayOnTop", "Stay on Top", "Ctrl+O", "unchecked", false},
    {1, "N8", "-", "", "", false},
    {1, "Settings1", "Sound Engine", "", "sub", false},
    {2, "MPlayer1", "MPlayer", "", "unchecked", false},
    {2, "Bass1", "Bass (Recommended)", "", "checked", false},
    {2, "N7", "-", "", "hidden", false},
    {2, "LoadBass1", "Load Bass (Manual)", "", "hidden", false},
    {2, "UnloadBass1", "Unload Bass (Manual)", "", "hidden", false},
    {1, "PlayNotifications1", "Play Notifications", "", "sub", false},
    {2, "ON1", "ON", "", "unchecked", false},
    {2, "OFF1", "OFF", "", "checked", false},
    {1, "Channels1", "Channels", "", "sub", false},
    {2, "Stereo", "Stereo", "Ctrl+S", "checked", false},
    {2, "LeftChannel", "Left", "Ctrl+L", "unchecked", false},
    {2, "RightChannel", "Right", "Ctrl+R", "unchecked", false},
    {1, "DSP1", "DSP Effects", "", "sub", false},
    {2, "Rotate1", "3D Rotation", "Ctrl+1", "unchecked", false},
    {2, "Echo1", "Echo", "Ctrl+2", "unchecked", false},
    {2, "Flanger1", "Flanger", "Ctrl+3", "unchecked", false},
    {1, "Equalizer", "Equalizer...", "Ctrl+E", "", false},
    {1, "PlayDevices1", "Play Devices...", "", "", false},
    {1, "N13", "-", "", "", false},
    {1, "PeakLevelNormalization1", "Peak Level Normalization", "", "unchecked", false},
    {1, "SkipLoudFiles1", "Skip Loud Audio Files...", "", "", false},
    {1, "SkipOldAudioFiles1", "Skip Old Audio Files...", "", "", false},
    {1, "N11", "-", "", "", false},
    {1, "ResettoDefaults1", "Reset to Defaults", "", "", false},
    {0, "N4", "-", "", "", false},
    {0, "Previous1", "Previous", "", "", true},
    {0, "Rewind1", "&Rewind", "", "", true},
    {0, "Play1", "&Play", "", "", true},
    {0, "Pause1", "Pa&use", "", "", true},
    {0, "Stop1", "&Stop", "", "", true},
    {0, "FastForward1", "F&orward", "", "", true},
    {0, "Next1", "&Next", "", "", true},
    {0, "N12", "-", "", "", false},
    {0, "Loop1", "Loop", "", "unchecked", false},
    {0, "Shuffle1", "Shuffle", "", "checked", false},
    {0, "Visualizer", "Visualizer", "Ctrl+Alt+V", "unchecked", false},
    {0, "N2", "-", "", "", false},
    {0, "UpdateNotifications1", "Update Notifications", "", "disabled-checked", false},
    {0, "UpdateNotificationsBar", "-", "", "", false},
    {0, "Help1", "Online Help", "F1", "", true},
    {0, "SendFeedback1", "Send Feedback...", "", "", true},
    {0, "About1", "About...", "", "", true},
    {0, "N1", "-", "", "", false},
    {0, "Exit1", "Exit", "Alt+F4", "", true},
};

// Walks depth first, writing each action before the contents of its submenu, so a submenu's
// entries follow its own row directly, as kMenu lists them; separators stay as rows.
void flatten(const QMenu* menu, int depth, QList<std::pair<int, QAction*>>& out)
{
    for (QAction* action : menu->actions()) {
        out.append({depth, action});
        if (action->menu()) {
            flatten(action->menu(), depth + 1, out);
        }
    }
}

// Order matters: a submenu entry reports sub before anything else, a hidden one hidden even if
// checkable (N7, LoadBass1), and a disabled one still tells whether it is checked, so
// UpdateNotifications1 gives disabled-checked. A visible, enabled, uncheckable entry gives the
// empty string.
QString describe(const QAction* a)
{
    if (a->menu()) {
        return QStringLiteral("sub");
    }
    if (!a->isVisible()) {
        return QStringLiteral("hidden");
    }
    if (!a->isEnabled()) {
        return a->isChecked() ? QStringLiteral("disabled-checked") : QStringLiteral("disabled");
    }
    if (a->isCheckable()) {
        return a->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    }
    return QString();
}

// Which entries fired while a key went to a window.
struct TriggerLog
{
    // Each lambda captures this, so the log has to stay alive and in place while a key can fire
    // the watched actions; the action is each connection's context, so the connection ends when
    // its action is destroyed.
    explicit TriggerLog(const QList<QAction*>& actions)
    {
        for (QAction* a : actions) {
            QObject::connect(a, &QAction::triggered, a,
                             [this, a] { fired.append(a->objectName()); });
        }
    }
    QStringList fired;
};

// Leaf entries of the tray menu first, then any action from ActionManager1 the menu lacks, such as
// the key-only CtrlUp or AltF4, each once; submenus and separators are left out.
QList<QAction*> everyAction(const PlayerActions& actions)
{
    QList<std::pair<int, QAction*>> flat;
    flatten(actions.PopupMenu1, 0, flat);
    QList<QAction*> all;
    for (const auto& [depth, a] : flat) {
        if (!a->isSeparator() && !a->menu()) {
            all.append(a);
        }
    }
    for (QAction* a : actions.ActionManager1()) {
        if (!all.contains(a)) {
            all.append(a);
        }
    }
    return all;
}

// Key clicks only reach shortcuts of an active window, so this waits for activation before the
// test sends keys.
void showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

} // namespace

class PlayerActionsTest : public QObject
{
    Q_OBJECT
private slots:
    void menuHasEveryEntryInOrder_data();
    void menuHasEveryEntryInOrder();
    void startStatesFollowTheSettings_data();
    void startStatesFollowTheSettings();
    void radioEntriesStayExclusive();
    void playNotificationsSwitchWritesTheSetting();
    void everyKeyReachesItsEntry_data();
    void everyKeyReachesItsEntry();
    void keysActInEveryWindowOfTheProgram();
    void aWindowsOwnKeysComeFirst();
    void addedThemeEntriesAreCheckEntriesAndVoiceEntriesRadioItems();
};

void PlayerActionsTest::menuHasEveryEntryInOrder_data()
{
    // One row per menu entry, named by its objectName, so a mismatch points at the exact entry.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kMenu)); ++i) {
        QTest::newRow(kMenu[i].name) << i;
    }
}

void PlayerActionsTest::menuHasEveryEntryInOrder()
{
    QFETCH(int, index);
    PlayerActions actions;
    QList<std::pair<int, QAction*>> flat;
    flatten(actions.PopupMenu1, 0, flat);
    // Checked in every row: an added or missing entry shifts every later index, and this
    // comparison names that cause instead of the first shifted row.
    QCOMPARE(flat.size(), qsizetype(std::size(kMenu)));

    const Entry& want = kMenu[index];
    const auto& [depth, action] = flat.at(index);
    QCOMPARE(action->objectName(), QString::fromLatin1(want.name));
    QCOMPARE(depth, want.depth);
    // Separators are recognised by kind, since their text is not compared.
    if (QByteArray(want.caption) == "-") {
        QVERIFY(action->isSeparator());
    } else {
        QCOMPARE(action->text(), QString::fromLatin1(want.caption));
    }
    QCOMPARE(action->shortcut().toString(), QString::fromLatin1(want.shortcut));
    QCOMPARE(describe(action), QString::fromLatin1(want.state));
    // A null icon means none was set; want.image says whether one must be.
    QCOMPARE(!action->icon().isNull(), want.image);
}

void PlayerActionsTest::startStatesFollowTheSettings_data()
{
    QTest::addColumn<QStringList>("ini");
    // ScreenSnap1, MPlayer1, Bass1, PeakLevelNormalization1, ON1, OFF1, Shuffle1, Loop1
    QTest::addColumn<QString>("checks");

    // Defaults: ScreenSnap1, Bass1, OFF1 and Shuffle1 checked, the other four not.
    QTest::newRow("no settings") << QStringList{} << "10100110";
    // Each stored value turns its entry the other way, giving the inverse 01011001.
    QTest::newRow("all turned")
        << QStringList{"ScreenSnap=OFF",       "Engine=MPlayer", "PeakLevelNormalization=ON",
                       "PlayNotifications=ON", "Shuffle=OFF",    "Loop=ON"}
        << "01011001";
    // Lowercase values match none of the expected words, so every entry keeps its default.
    QTest::newRow("values compared exactly")
        << QStringList{"ScreenSnap=off", "Engine=mplayer", "PeakLevelNormalization=on",
                       "Shuffle=off", "Loop=on"}
        << "10100110";
    // Only the exact word OFF leaves notifications off, so yes checks ON1 and unchecks OFF1,
    // making the fifth and sixth digits 10.
    QTest::newRow("any notification value but OFF is on")
        << QStringList{"PlayNotifications=yes"} << "10101010";
    // Keys are found whatever their case, so shuffle and LOOP both take effect and the last two
    // digits become 01.
    QTest::newRow("key names in any case") << QStringList{"shuffle=OFF", "LOOP=ON"} << "10100101";
}

void PlayerActionsTest::startStatesFollowTheSettings()
{
    QFETCH(QStringList, ini);
    QFETCH(QString, checks);
    UiFixture ui(ini);
    PlayerActions& a = ui.actions;
    a.applySettings(ui.settings);
    const QList<QAction*> entries{a.ScreenSnap1, a.MPlayer1, a.Bass1,    a.PeakLevelNormalization1,
                                  a.ON1,         a.OFF1,     a.Shuffle1, a.Loop1};
    QString got;
    for (QAction* entry : entries) {
        got += entry->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    }
    QCOMPARE(got, checks);
    // Digit 4 is ON1, so the reported switch must agree with the checked entry.
    QCOMPARE(a.playNotificationsOn(), checks.at(4) == QLatin1Char('1'));
    // Never stored, off at every start.
    QVERIFY(!a.StayonTop1->isChecked());
    QVERIFY(!a.Visualizer1->isChecked());
}

void PlayerActionsTest::radioEntriesStayExclusive()
{
    PlayerActions a;
    QSignalSpy bassToggled(a.Bass1, &QAction::toggled);
    // Triggering an already checked entry of an exclusive group leaves it checked and emits no
    // toggled.
    a.Bass1->trigger(); // already chosen: no change to react to
    QVERIFY(a.Bass1->isChecked());
    QCOMPARE(bassToggled.count(), 0);
    a.MPlayer1->trigger();
    QVERIFY(a.MPlayer1->isChecked());
    QVERIFY(!a.Bass1->isChecked());
    // Choosing one channel clears the other two; the check reads Left1, Stereo1 and Right1.
    a.LeftChannel->trigger();
    QVERIFY(a.Left1->isChecked() && !a.Stereo1->isChecked() && !a.Right1->isChecked());
}

void PlayerActionsTest::playNotificationsSwitchWritesTheSetting()
{
    UiFixture ui;
    ui.actions.applySettings(ui.settings);
    ui.actions.connectSettings(ui.settings);

    ui.actions.ON1->trigger();
    QVERIFY(ui.actions.ON1->isChecked() && !ui.actions.OFF1->isChecked());
    QCOMPARE(ui.reloaded().readString("PlayNotifications"), QString("ON"));

    // Choosing it again writes "ON" again and leaves "OFF" unchecked.
    ui.settings.writeString("PlayNotifications", "stale");
    ui.actions.ON1->trigger();
    QVERIFY(ui.actions.ON1->isChecked() && !ui.actions.OFF1->isChecked());
    QCOMPARE(ui.reloaded().readString("PlayNotifications"), QString("ON"));

    ui.actions.OFF1->trigger();
    QVERIFY(!ui.actions.ON1->isChecked() && ui.actions.OFF1->isChecked());
    QCOMPARE(ui.reloaded().readString("PlayNotifications"), QString("OFF"));
}

void PlayerActionsTest::everyKeyReachesItsEntry_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("fired");

    // Keys and modifiers travel as ints to match the row columns; fired lists the object names
    // expected to fire.
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+Alt+V") << int(Qt::Key_V) << int(ctrl | Qt::AltModifier)
                                << QStringList{"Visualizer"};
    QTest::newRow("Ctrl+P") << int(Qt::Key_P) << ctrl << QStringList{"Playlist"};
    QTest::newRow("Ctrl+H") << int(Qt::Key_H) << ctrl << QStringList{"PlayHistory"};
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << ctrl << QStringList{"Favorites"};
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << ctrl << QStringList{"Stereo"};
    QTest::newRow("Ctrl+L") << int(Qt::Key_L) << ctrl << QStringList{"LeftChannel"};
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << ctrl << QStringList{"RightChannel"};
    QTest::newRow("Ctrl+1") << int(Qt::Key_1) << ctrl << QStringList{"Rotate1"};
    QTest::newRow("Ctrl+2") << int(Qt::Key_2) << ctrl << QStringList{"Echo1"};
    QTest::newRow("Ctrl+3") << int(Qt::Key_3) << ctrl << QStringList{"Flanger1"};
    QTest::newRow("Ctrl+E") << int(Qt::Key_E) << ctrl << QStringList{"Equalizer"};
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << ctrl << QStringList{"StayOnTop"};
    QTest::newRow("Ctrl+T") << int(Qt::Key_T) << ctrl << QStringList{"ChangeTheme"};
    QTest::newRow("Ctrl+I") << int(Qt::Key_I) << ctrl << QStringList{"ShowFileInformation"};
    QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << ctrl << QStringList{"CtrlUp"};
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << ctrl << QStringList{"CtrlDown"};
    // Some keys fire two entries, a key-only action and the menu entry it runs; both lists are
    // sorted before comparing, so firing order does not matter.
    QTest::newRow("Ctrl+Right runs Forward")
        << int(Qt::Key_Right) << ctrl << QStringList{"CtrlRight", "FastForward1"};
    QTest::newRow("Ctrl+Left runs Rewind")
        << int(Qt::Key_Left) << ctrl << QStringList{"CtrlLeft", "Rewind1"};
    QTest::newRow("Shift+Right runs Next")
        << int(Qt::Key_Right) << int(Qt::ShiftModifier) << QStringList{"ShiftRight", "Next1"};
    QTest::newRow("Shift+Left runs Previous")
        << int(Qt::Key_Left) << int(Qt::ShiftModifier) << QStringList{"ShiftLeft", "Previous1"};
    QTest::newRow("Alt+F4 runs Exit")
        << int(Qt::Key_F4) << int(Qt::AltModifier) << QStringList{"AltF4", "Exit1"};
    QTest::newRow("F1 runs Online Help") << int(Qt::Key_F1) << 0 << QStringList{"Help1"};
    // Without a modifier, P is no shortcut and nothing fires.
    QTest::newRow("a plain letter runs nothing") << int(Qt::Key_P) << 0 << QStringList{};
}

void PlayerActionsTest::everyKeyReachesItsEntry()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, fired);
    UiFixture ui;
    // The control window must be active for its shortcuts to take the key.
    showActive(ui.form.get());
    TriggerLog log(everyAction(ui.actions));
    QTest::keyClick(ui.form.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    log.fired.sort();
    fired.sort();
    QCOMPARE(log.fired, fired);
}

// A window other than the control window (a list window, a dialog) carries the same keys as
// soon as it shows, without asking; a modal dialog does not.
void PlayerActionsTest::keysActInEveryWindowOfTheProgram()
{
    UiFixture ui;
    ui.form->show();
    QWidget other;
    showActive(&other);
    // A modal dialog shown while the program runs must not get the program's keys.
    QDialog modal;
    modal.setModal(true);
    modal.show();
    QVERIFY(!modal.actions().contains(ui.actions.AltF4));
    // Hidden again so the plain window can become active and take the keys.
    modal.hide();
    showActive(&other);
    TriggerLog log(everyAction(ui.actions));
    QTest::keyClick(&other, Qt::Key_F4, Qt::AltModifier);
    QTest::keyClick(&other, Qt::Key_P, Qt::ControlModifier);
    log.fired.sort();
    // After sorting, Alt+F4's two entries come before Playlist.
    QCOMPARE(log.fired, (QStringList{"AltF4", "Exit1", "Playlist"}));

    // Also while the control window is hidden.
    ui.form->hide();
    log.fired.clear();
    // With the log cleared, only this key's entry counts.
    QTest::keyClick(&other, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(log.fired, QStringList{"CtrlUp"});
}

void PlayerActionsTest::aWindowsOwnKeysComeFirst()
{
    UiFixture ui;
    ui.form->show();
    QWidget window;
    // The window gets the program's keys, then its own Ctrl+P as a window shortcut, which the test
    // expects to win.
    ui.actions.addShortcutsTo(&window);
    auto* ownPlaylistKey = new QAction(QStringLiteral("own"), &window);
    ownPlaylistKey->setObjectName(QStringLiteral("own"));
    ownPlaylistKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    ownPlaylistKey->setShortcutContext(Qt::WindowShortcut);
    window.addAction(ownPlaylistKey);
    auto* field = new QLineEdit(QStringLiteral("text"), &window);
    showActive(&window);
    // Focus sits in a text field, so Shift+Left below goes to the field's own editing keys.
    field->setFocus();

    QList<QAction*> watched = everyAction(ui.actions);
    watched.append(ownPlaylistKey);
    TriggerLog log(watched);

    QTest::keyClick(field, Qt::Key_P, Qt::ControlModifier);
    // Only the window's action fires; Playlist, on the same key, stays silent.
    QCOMPARE(log.fired, QStringList{"own"});

    // The text field's own Shift+Left selects text; "Previous" does not run.
    field->setCursorPosition(4);
    QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(log.fired, QStringList{"own"});
    QCOMPARE(field->selectedText(), QString("t"));

    // In the control window the same key is the program's.
    showActive(ui.form.get());
    QTest::keyClick(ui.form.get(), Qt::Key_P, Qt::ControlModifier);
    // The log still holds own from the first key; Playlist is appended here.
    QCOMPARE(log.fired, (QStringList{"own", "Playlist"}));
}

void PlayerActionsTest::addedThemeEntriesAreCheckEntriesAndVoiceEntriesRadioItems()
{
    PlayerActions a;
    // The first theme entry lands right after Change Theme and the separator N10.
    QAction* dark = a.addThemeEntry(QStringLiteral("TabletDark"));
    QAction* light = a.addThemeEntry(QStringLiteral("Windows"));
    QCOMPARE(a.Theme1->actions().indexOf(dark), 2); // after "Change Theme" and the separator
    // Theme entries are checkable but in no action group, so checking one does not clear another.
    QVERIFY(dark->isCheckable() && dark->actionGroup() == nullptr);
    QVERIFY(light->isCheckable() && light->actionGroup() == nullptr);

    QAction* voice = a.addVoiceEntry(QStringLiteral("English"));
    // Index 1 places the voice right after DjNone1; choosing it unchecks None, so voices and None
    // exclude each other.
    QCOMPARE(a.DJVoice1->actions().indexOf(voice), 1);
    voice->trigger();
    QVERIFY(voice->isChecked() && !a.DjNone1->isChecked());
}

QTEST_MAIN(PlayerActionsTest)
#include "player_actions_test.moc"
