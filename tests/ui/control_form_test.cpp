// The control window driven as a user drives it: layout at every size, keys, wheel, pointer,
// the "Open" popup, dropped files, hiding, geometry saving, placement and snapping.

#include "UiFixture.h"

#include "ui/ControlLayout.h"
#include "ui/WindowGeometry.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace velmora;
using velmora::test::UiFixture;

namespace {

// Records, in order, the object name of each listed action when it fires. Only triggers after
// construction are logged, so tests create the log after setting up state, and an empty list means
// nothing fired.
struct TriggerLog
{
    explicit TriggerLog(const PlayerActions& a)
    {
        for (QAction* action :
             {a.Play1, a.Pause1, a.Stop1, a.Rewind1, a.FastForward1, a.Next1, a.Previous1,
              a.AddtoFavorites1, a.SelectSource1, a.SelectFiles1, a.Exit1}) {
            QObject::connect(action, &QAction::triggered, action,
                             [this, action] { fired.append(action->objectName()); });
        }
    }
    QStringList fired;
};

// On failure, QVERIFY inside a void helper returns only from the helper, so the calling test goes
// on.
void showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Sends one synthetic vertical wheel event at (2, 2) of target, where a delta of 120 is one notch.
// Whether the form accepted it is passed back through accepted, so the test can check that an
// unhandled wheel stays unaccepted.
void sendWheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers, bool* accepted)
{
    const QPointF at(2, 2);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    *accepted = wheel.isAccepted();
}

// Any key, also those QTest cannot spell (media keys).
void pressKey(QWidget* target, int key)
{
    // Press and release carry no text, so only the key code reaches the handlers.
    QTest::sendKeyEvent(QTest::Press, target, Qt::Key(key), QString(), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, target, Qt::Key(key), QString(), Qt::NoModifier);
}

// A synthetic enter event at (2, 2). The form treats it as the pointer coming over that widget,
// which both the wheel rules and the focus rules depend on.
void pointerEnters(QWidget* target)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(target, &enter);
}

} // namespace

// Each test builds its own UiFixture, so every row starts with a fresh settings file, fresh
// actions and a fresh form.
class ControlFormTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void layoutFollowsTheClientSize_data();
    void layoutFollowsTheClientSize();
    void fontIsTheLargestAtWhichEveryCaptionFits_data();
    void fontIsTheLargestAtWhichEveryCaptionFits();
    void buttonsRunTheirMenuEntries_data();
    void buttonsRunTheirMenuEntries();
    void stateDecidesWhatShows();
    void ownKeysWithThePlayAndPauseButtons_data();
    void ownKeysWithThePlayAndPauseButtons();
    void mediaKeys_data();
    void mediaKeys();
    void sliderKeys_data();
    void sliderKeys();
    void wheelRules_data();
    void wheelRules();
    void pointerGivesTheSlidersTheFocus();
    void rightButtonOpensTheTrayMenu();
    void openButtonIgnoresTheClickThatClosedItsMenu();
    void droppedFilesAndFoldersAreHandedOn();
    void escAndMinimiseHideTheWindow();
    void visualizerTakesTheClientArea();
    void geometrySaving_data();
    void geometrySaving();
    void placementAtStart_data();
    void placementAtStart();
    void aPlaceOffEveryScreenComesBackOntoTheWorkArea_data();
    void aPlaceOffEveryScreenComesBackOntoTheWorkArea();
    void noCaptionIsCutAtTheMinimumSize_data();
    void noCaptionIsCutAtTheMinimumSize();
    void snapToWorkArea_data();
    void snapToWorkArea();
    void screenSnapEntryAndMoves();
    void closingEndsTheProgramButEndingDoesNotCloseTwice();
};

void ControlFormTest::initTestCase()
{
    // The pointer rests far from every window of the tests, so that only the tests' own
    // enter and leave events reach the sliders.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(2, 2));
}

void ControlFormTest::layoutFollowsTheClientSize_data()
{
    // picture is the expected icon side. The rectangles are the expected geometries, and the test
    // checks Panel3 and Buttons 2, 4, 5 and 6 against these rather than against columns of their
    // own.
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("picture");
    QTest::addColumn<QRect>("panel2");
    QTest::addColumn<QRect>("panel4");
    QTest::addColumn<QRect>("button1");
    QTest::addColumn<QRect>("button3");
    QTest::addColumn<QRect>("button7");
    QTest::addColumn<QRect>("buttonFav");
    QTest::addColumn<QRect>("buttonSel");

    // 380 x 160: m = min(7, 3) = 3; rows (160 - 25) div 3 = 45; side buttons 126 - 6 = 120;
    // the middle one 380 - 2 * 126 - 6 = 122; favourite 190 - 6 = 184; pictures 19.
    QTest::newRow("designed 380 x 160")
        << QSize(380, 160) << 19 << QRect(0, 25, 380, 45) << QRect(0, 115, 380, 45)
        << QRect(3, 3, 120, 39) << QRect(129, 3, 122, 39) << QRect(257, 3, 120, 39)
        << QRect(3, 3, 184, 39) << QRect(193, 3, 184, 39);
    // 500 x 300: m = min(10, 6) = 6; rows 275 div 3 = 91, last 300 - 25 - 182 = 93;
    // side 166 - 12 = 154; middle 500 - 2 * 166 - 12 = 156; favourite 250 - 12 = 238.
    QTest::newRow("500 x 300") << QSize(500, 300) << 25 << QRect(0, 25, 500, 91)
                               << QRect(0, 207, 500, 93) << QRect(6, 6, 154, 79)
                               << QRect(172, 6, 156, 79) << QRect(340, 6, 154, 79)
                               << QRect(6, 6, 238, 81) << QRect(256, 6, 238, 81);
    // Tiny: m = min(2, 0) = 0; rows 15 div 3 = 5; side 40; favourite 60; pictures 6.
    QTest::newRow("tiny 120 x 40")
        << QSize(120, 40) << 6 << QRect(0, 25, 120, 5) << QRect(0, 35, 120, 5) << QRect(0, 0, 40, 5)
        << QRect(40, 0, 40, 5) << QRect(80, 0, 40, 5) << QRect(0, 0, 60, 5) << QRect(60, 0, 60, 5);
}

void ControlFormTest::layoutFollowsTheClientSize()
{
    QFETCH(QSize, client);
    QFETCH(int, picture);
    UiFixture ui;
    TControlForm& f = *ui.form;
    f.setMinimumSize(0, 0); // the arithmetic holds below the window's minimum too
    f.resize(client);
    f.show();
    QCOMPARE(f.size(), client);

    // The top strip is always 25 pixels high: the volume slider (TrackBar2) is 89 wide at the left
    // and the position slider takes the rest, for example 380 - 89 = 291 at the designed size.
    QCOMPARE(f.Panel1->geometry(), QRect(0, 0, client.width(), 25));
    QCOMPARE(f.TrackBar2->geometry(), QRect(0, 0, 89, 25));
    QCOMPARE(f.TrackBar1->geometry(), QRect(89, 0, client.width() - 89, 25));
    QTEST(f.Panel2->geometry(), "panel2");
    // Panel3 sits directly under Panel2, exactly one row lower.
    QCOMPARE(f.Panel3->geometry(), f.Panel2->geometry().translated(0, f.Panel2->height()));
    QTEST(f.Panel4->geometry(), "panel4");
    QTEST(f.Button1->geometry(), "button1");
    // Button2 takes exactly Button1's place because only one of Play and Pause shows. Button4, 5
    // and 6 have the same rectangles as 1, 3 and 7.
    QCOMPARE(f.Button2->geometry(), f.Button1->geometry());
    QTEST(f.Button3->geometry(), "button3");
    QTEST(f.Button7->geometry(), "button7");
    QCOMPARE(f.Button4->geometry(), f.Button1->geometry());
    QCOMPARE(f.Button5->geometry(), f.Button3->geometry());
    QCOMPARE(f.Button6->geometry(), f.Button7->geometry());
    QTEST(f.ButtonFav->geometry(), "buttonFav");
    QTEST(f.ButtonSel->geometry(), "buttonSel");
    QCOMPARE(f.pictureSize(), picture);
    // Every push button's icon is a square of the picture size, 19 x 19 at the designed size.
    for (const QPushButton* b : f.findChildren<QPushButton*>()) {
        QCOMPARE(b->iconSize(), QSize(picture, picture));
    }
}

void ControlFormTest::fontIsTheLargestAtWhichEveryCaptionFits_data()
{
    QTest::addColumn<QSize>("client");
    // The favourite caption turns to "Remove from &Favorites" while the window shows.
    QTest::addColumn<bool>("favourite");
    QTest::newRow("designed") << QSize(380, 160) << false;
    QTest::newRow("designed, a favourite") << QSize(380, 160) << true;
    QTest::newRow("large") << QSize(900, 420) << false;
    QTest::newRow("narrow, a favourite") << QSize(260, 300) << true;
    QTest::newRow("too small for any caption") << QSize(120, 40) << false;
}

void ControlFormTest::fontIsTheLargestAtWhichEveryCaptionFits()
{
    QFETCH(QSize, client);
    QFETCH(bool, favourite);
    UiFixture ui;
    TControlForm& f = *ui.form;
    f.setMinimumSize(0, 0); // the rule holds below the window's minimum too
    f.resize(client);
    f.show();
    if (favourite) {
        ui.state.setFavoriteCaption(PlayerActions::removeFromFavoritesCaption());
        QCOMPARE(f.ButtonFav->text(), PlayerActions::removeFromFavoritesCaption());
    }
    // The form's Button3 must match the pure layout function for this size, so the font check
    // below runs on the real layout.
    QCOMPARE(f.Button3->size(), computeControlLayout(client).button3.size());
    const int s = f.pictureSize();
    const int points = f.Button1->font().pointSize();
    QVERIFY(points >= 8);
    const QList<QPushButton*> measured{f.Button3, f.Button4,   f.Button5,  f.Button6,
                                       f.Button7, f.ButtonFav, f.ButtonSel};
    // A caption fits when its text width plus the picture width fits the button width and the line
    // height fits its height. For example, a 120-pixel button with a 19-pixel picture leaves 101
    // pixels for text.
    auto fits = [s](const QPushButton* b, int size) {
        QFont font = b->font();
        font.setPointSize(size);
        const QFontMetrics m(font);
        return m.horizontalAdvance(b->text()) + s <= b->width() && m.height() <= b->height();
    };
    bool allFit = true;
    bool oneLargerFails = false;
    // Every measured button shares one point size. That size must fit all captions, while at least
    // one caption must fail at one point larger.
    for (const QPushButton* b : measured) {
        QCOMPARE(b->font().pointSize(), points);
        allFit = allFit && fits(b, points);
        oneLargerFails = oneLargerFails || !fits(b, points + 1);
    }
    QCOMPARE(f.Button2->font().pointSize(), points);
    // Above the 8-point floor the size is the largest that fits, unless it has reached the cap of
    // 64.
    if (points > 8) {
        QVERIFY(allFit);
        QVERIFY(oneLargerFails || points == 64);
    } else {
        QVERIFY(oneLargerFails); // nothing fits: the smallest size stands
    }
    // At 120 x 40 the buttons are 5 pixels high, too low for any 8-point line, so the floor shows.
    if (client == QSize(120, 40)) {
        QCOMPARE(points, 8);
        QVERIFY(!fits(f.Button3, 8));
    }
}

// Each button name maps to the one action its click must fire. The two select rows name actions on
// the form's popup menu, since those have no push button.
void ControlFormTest::buttonsRunTheirMenuEntries_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("entry");
    QTest::newRow("Play") << "Button1"
                          << "Play1";
    QTest::newRow("Pause") << "Button2"
                           << "Pause1";
    QTest::newRow("Stop") << "Button3"
                          << "Stop1";
    QTest::newRow("Rewind") << "Button4"
                            << "Rewind1";
    QTest::newRow("Forward") << "Button5"
                             << "FastForward1";
    QTest::newRow("Next") << "Button6"
                          << "Next1";
    QTest::newRow("Previous") << "Button7"
                              << "Previous1";
    QTest::newRow("Favourite") << "ButtonFav"
                               << "AddtoFavorites1";
    QTest::newRow("Select Directory") << "SelectDirectory1"
                                      << "SelectSource1";
    QTest::newRow("Select Files") << "SelectFiles1"
                                  << "SelectFiles1";
}

void ControlFormTest::buttonsRunTheirMenuEntries()
{
    QFETCH(QString, button);
    QFETCH(QString, entry);
    UiFixture ui;
    TriggerLog log(ui.actions);
    // A name that is not a push button is looked up as an action on the form's popup menu and
    // triggered directly.
    if (auto* b = ui.form->findChild<QPushButton*>(button)) {
        b->click();
    } else {
        QAction* own = ui.form->PopupMenu1->findChild<QAction*>(button);
        QVERIFY(own);
        own->trigger();
    }
    // Exactly one action fires per click, so a button wired to two actions would fail here.
    QCOMPARE(log.fired, QStringList{entry});
}

void ControlFormTest::stateDecidesWhatShows()
{
    UiFixture ui;
    TControlForm& f = *ui.form;
    f.show();
    QVERIFY(!f.Button1->isHidden() && f.Button2->isHidden());
    ui.state.showPlaying();
    QVERIFY(f.Button1->isHidden() && !f.Button2->isHidden());
    // With the visualizer shown, the state still decides which of Play and Pause is hidden.
    f.setVisualizerShown(true); // the buttons follow the play state under the drawing
    ui.state.showStopped();
    QVERIFY(!f.Button1->isHidden() && f.Button2->isHidden());
    // isHidden reflects only the state's choice, while isVisible also depends on the parent. With
    // the visualizer covering the panels, Button1 is not hidden but not visible either.
    QVERIFY(!f.Button1->isVisible());
    f.setVisualizerShown(false);
    QVERIFY(f.Button1->isVisible() && !f.Button2->isVisible());
    ui.state.setFavoriteCaption(PlayerActions::removeFromFavoritesCaption());
    QCOMPARE(f.ButtonFav->text(), QString("Remove from &Favorites"));
    ui.state.setCaption(QStringLiteral("[01:05] song.mp3"));
    QCOMPARE(f.windowTitle(), QString("[01:05] song.mp3"));
    ui.state.setSourceHint(QStringLiteral("/music"));
    QCOMPARE(f.ButtonSel->toolTip(), QString("/music"));
}

void ControlFormTest::ownKeysWithThePlayAndPauseButtons_data()
{
    QTest::addColumn<bool>("play");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<QStringList>("onSpace");
    QTest::addColumn<QStringList>("onKeypadStar");
    QTest::newRow("Play shows") << true << false << QStringList{"Play1"} << QStringList{"Play1"};
    QTest::newRow("Pause shows") << false << true << QStringList{"Pause1"} << QStringList{"Pause1"};
    // With both buttons hidden, Space fires nothing while keypad * still fires Pause1, so the two
    // keys follow different rules.
    QTest::newRow("both hidden") << false << false << QStringList{} << QStringList{"Pause1"};
}

void ControlFormTest::ownKeysWithThePlayAndPauseButtons()
{
    QFETCH(bool, play);
    QFETCH(bool, pause);
    UiFixture ui;
    // Decides which of Play and Pause shows, before the window is shown.
    ui.state.setButtonsVisible(play, pause);
    showActive(ui.form.get());
    TriggerLog log(ui.actions);
    QTest::keyClick(ui.form.get(), Qt::Key_Space);
    QTEST(log.fired, "onSpace");
    log.fired.clear();
    QTest::keyClick(ui.form.get(), Qt::Key_Asterisk, Qt::KeypadModifier);
    QTEST(log.fired, "onKeypadStar");

    // Keypad plus and minus step the volume slider by one: from 4 to 5, then twice down to 3.
    ui.form->TrackBar2->setValue(4);
    QTest::keyClick(ui.form.get(), Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(ui.form->TrackBar2->value(), 5);
    QTest::keyClick(ui.form.get(), Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(ui.form.get(), Qt::Key_Minus, Qt::KeypadModifier);
    QCOMPARE(ui.form->TrackBar2->value(), 3);
}

void ControlFormTest::mediaKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("playShows");
    QTest::addColumn<QStringList>("fired");
    QTest::addColumn<int>("volume"); // from 4

    const QStringList none;
    // Each row repeats for three receivers (the window, a button and the volume slider), so every
    // key must work wherever the focus is. Mute drops the volume to 0, and the volume keys step it
    // by one from 4.
    for (const char* target : {"window", "button", "volume slider"}) {
        auto row = [&](const char* name) {
            // newRow returns a reference, so the lambda returns its address and the rows stream
            // through *row(...). Names read like "mute on window".
            return &QTest::newRow(qPrintable(QStringLiteral("%1 on %2").arg(name, target)));
        };
        *row("mute") << int(Qt::Key_VolumeMute) << target << true << none << 0;
        *row("volume down") << int(Qt::Key_VolumeDown) << target << true << none << 3;
        *row("volume up") << int(Qt::Key_VolumeUp) << target << true << none << 5;
        *row("next") << int(Qt::Key_MediaNext) << target << true << QStringList{"Next1"} << 4;
        *row("previous") << int(Qt::Key_MediaPrevious) << target << true << QStringList{"Previous1"}
                         << 4;
        *row("stop") << int(Qt::Key_MediaStop) << target << true << QStringList{"Stop1"} << 4;
        *row("play/pause while stopped")
            << int(Qt::Key_MediaTogglePlayPause) << target << true << QStringList{"Play1"} << 4;
        *row("play/pause while playing")
            << int(Qt::Key_MediaTogglePlayPause) << target << false << QStringList{"Pause1"} << 4;
        *row("play key while playing")
            << int(Qt::Key_MediaPlay) << target << false << QStringList{"Pause1"} << 4;
        *row("another key") << int(Qt::Key_A) << target << true << none << 4;
    }
}

void ControlFormTest::mediaKeys()
{
    QFETCH(int, key);
    QFETCH(QString, target);
    QFETCH(bool, playShows);
    UiFixture ui;
    // playShows decides which button shows, and the toggle and play keys fire the action of
    // whichever shows. The play key while playing fires Pause1.
    ui.state.setButtonsVisible(playShows, !playShows);
    showActive(ui.form.get());
    ui.form->TrackBar2->setValue(4);
    QWidget* receiver = target == "window"   ? static_cast<QWidget*>(ui.form.get())
                        : target == "button" ? static_cast<QWidget*>(ui.form->Button3)
                                             : static_cast<QWidget*>(ui.form->TrackBar2);
    TriggerLog log(ui.actions);
    pressKey(receiver, key);
    QTEST(log.fired, "fired");
    QTEST(ui.form->TrackBar2->value(), "volume");
}

// On the position slider, Right and Up fire FastForward1 and Left and Down fire Rewind1. On the
// volume slider the same keys step the volume by one from 4 and fire nothing.
void ControlFormTest::sliderKeys_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("fired");
    QTest::addColumn<int>("volume"); // from 4
    QTest::newRow("position Right")
        << "position" << int(Qt::Key_Right) << QStringList{"FastForward1"} << 4;
    QTest::newRow("position Up") << "position" << int(Qt::Key_Up) << QStringList{"FastForward1"}
                                 << 4;
    QTest::newRow("position Left")
        << "position" << int(Qt::Key_Left) << QStringList{"Rewind1"} << 4;
    QTest::newRow("position Down")
        << "position" << int(Qt::Key_Down) << QStringList{"Rewind1"} << 4;
    QTest::newRow("volume Right") << "volume" << int(Qt::Key_Right) << QStringList{} << 5;
    QTest::newRow("volume Up") << "volume" << int(Qt::Key_Up) << QStringList{} << 5;
    QTest::newRow("volume Left") << "volume" << int(Qt::Key_Left) << QStringList{} << 3;
    QTest::newRow("volume Down") << "volume" << int(Qt::Key_Down) << QStringList{} << 3;
}

void ControlFormTest::sliderKeys()
{
    QFETCH(QString, slider);
    QFETCH(int, key);
    UiFixture ui;
    showActive(ui.form.get());
    ui.form->TrackBar2->setValue(4);
    ui.form->TrackBar1->setValue(10);
    QSlider* target = slider == "position" ? ui.form->TrackBar1 : ui.form->TrackBar2;
    // Focus decides which slider's rules apply to the arrow keys.
    target->setFocus();
    TriggerLog log(ui.actions);
    QTest::keyClick(target, Qt::Key(key));
    QTEST(log.fired, "fired");
    QTEST(ui.form->TrackBar2->value(), "volume");
    QCOMPARE(ui.form->TrackBar1->value(), 10); // the slider itself never moves by key
}

// The numbers in the row names give the rule order: Ctrl resizes, then Shift seeks, then Alt
// changes songs, then the slider under the pointer acts, and otherwise the wheel is left
// unhandled. The Ctrl sizes agree with a 10 percent step with fractions dropped: 160 * 0.9 = 144
// and 101 * 0.9 = 90.9 give 90 x 144, and up gives 111 x 176.
void ControlFormTest::wheelRules_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("over"); // where the pointer is: "position", "volume" or "panel"
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<QStringList>("fired");
    QTest::addColumn<int>("volume"); // from 4
    QTest::addColumn<QSize>("size"); // outer size, from 101 x 160
    QTest::addColumn<bool>("handled");

    // same is the starting outer size, so a row expecting it expects no resize.
    const QSize same(101, 160);
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    const QList<int> down{-120};
    const QList<int> up{120};
    QTest::newRow("1 Ctrl down shrinks")
        << ctrl << "panel" << down << QStringList{} << 4 << QSize(90, 144) << true;
    QTest::newRow("1 Ctrl up grows")
        << ctrl << "position" << up << QStringList{} << 4 << QSize(111, 176) << true;
    QTest::newRow("2 Shift down rewinds")
        << shift << "volume" << down << QStringList{"Rewind1"} << 4 << same << true;
    QTest::newRow("2 Shift up forwards")
        << shift << "panel" << up << QStringList{"FastForward1"} << 4 << same << true;
    QTest::newRow("3 Alt down previous")
        << alt << "panel" << down << QStringList{"Previous1"} << 4 << same << true;
    QTest::newRow("3 Alt up next")
        << alt << "position" << up << QStringList{"Next1"} << 4 << same << true;
    QTest::newRow("4 over position down")
        << 0 << "position" << down << QStringList{"Rewind1"} << 4 << same << true;
    QTest::newRow("4 over position up")
        << 0 << "position" << up << QStringList{"FastForward1"} << 4 << same << true;
    QTest::newRow("5 over volume down")
        << 0 << "volume" << down << QStringList{} << 3 << same << true;
    QTest::newRow("5 over volume up") << 0 << "volume" << up << QStringList{} << 5 << same << true;
    QTest::newRow("6 elsewhere does nothing")
        << 0 << "panel" << up << QStringList{} << 4 << same << false;
    // Two deltas of 60 add up to one 120 notch and fire exactly one seek. A single -240 is two
    // notches and lowers the volume from 4 to 2.
    QTest::newRow("half notches add up") << 0 << "position" << QList<int>{60, 60}
                                         << QStringList{"FastForward1"} << 4 << same << true;
    QTest::newRow("two notches at once")
        << 0 << "volume" << QList<int>{-240} << QStringList{} << 2 << same << true;
}

void ControlFormTest::wheelRules()
{
    QFETCH(int, modifiers);
    QFETCH(QString, over);
    QFETCH(QList<int>, deltas);
    QFETCH(QSize, size);
    UiFixture ui;
    TControlForm& f = *ui.form;
    showActive(&f);
    f.setMinimumSize(0, 0); // the wheel's arithmetic on a window below its minimum
    // frame is the difference between the outer and client sizes, so the resize aims at an outer
    // size of exactly 101 x 160. The data's sizes are outer sizes as well.
    const QSize frame = f.frameGeometry().size() - f.size();
    f.resize(QSize(101, 160) - frame);
    QTRY_COMPARE(f.frameGeometry().size(), QSize(101, 160));
    f.TrackBar2->setValue(4);
    f.TrackBar1->setValue(10);
    QWidget* target = over == "position" ? static_cast<QWidget*>(f.TrackBar1)
                      : over == "volume" ? static_cast<QWidget*>(f.TrackBar2)
                                         : f.Panel3;
    // Panel3 gets no enter event, so neither slider counts as under the pointer and only the
    // modifier rules can act.
    if (target != f.Panel3) {
        pointerEnters(target);
    }
    TriggerLog log(ui.actions);
    bool accepted = false;
    for (int delta : deltas) {
        sendWheel(target, delta, Qt::KeyboardModifiers(modifiers), &accepted);
    }
    QTEST(log.fired, "fired");
    QTEST(f.TrackBar2->value(), "volume");
    // The window system may apply a resize later, so the size is polled.
    QTRY_COMPARE(f.frameGeometry().size(), size);
    QTEST(accepted, "handled");
    // The position slider never moves itself; seeks go only through the actions.
    QCOMPARE(f.TrackBar1->value(), 10);
}

void ControlFormTest::pointerGivesTheSlidersTheFocus()
{
    UiFixture ui;
    TControlForm& f = *ui.form;
    showActive(&f);
    pointerEnters(f.TrackBar1);
    QVERIFY(f.pointerOverPositionSlider());
    QVERIFY(f.TrackBar1->hasFocus());
    // A bare leave event is enough to take the slider's focus and pointer flag away.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.TrackBar1, &leave);
    QVERIFY(!f.pointerOverPositionSlider());
    QVERIFY(!f.TrackBar1->hasFocus());

    pointerEnters(f.TrackBar2);
    QVERIFY(f.pointerOverVolumeSlider() && f.TrackBar2->hasFocus());
    // Focus is moved to Button3 by hand first, yet leaving the volume slider still ends with the
    // focus on the form itself.
    f.Button3->setFocus();
    QApplication::sendEvent(f.TrackBar2, &leave);
    QVERIFY(!f.pointerOverVolumeSlider());
    QCOMPARE(f.focusWidget(), static_cast<QWidget*>(&f)); // no control keeps the focus
}

void ControlFormTest::rightButtonOpensTheTrayMenu()
{
    UiFixture ui;
    showActive(ui.form.get());
    QTest::mouseClick(ui.form->Panel3, Qt::RightButton, {}, QPoint(1, 1)); // between buttons
    QTRY_VERIFY(ui.actions.PopupMenu1->isVisible());
    ui.actions.PopupMenu1->hide();
    // A right click on a button opens no tray menu, unlike one on the panel between buttons.
    QTest::mouseClick(ui.form->Button3, Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(!ui.actions.PopupMenu1->isVisible());
}

void ControlFormTest::openButtonIgnoresTheClickThatClosedItsMenu()
{
    UiFixture ui;
    TControlForm& f = *ui.form;
    showActive(&f);
    f.ButtonSel->click();
    QVERIFY(f.PopupMenu1->isVisible());
    // The popup opens under the button, at its bottom-left corner in global coordinates.
    QCOMPARE(f.PopupMenu1->pos(), f.ButtonSel->mapToGlobal(QPoint(0, f.ButtonSel->height())));

    // The click on the button closes the open menu first; the click itself does nothing.
    f.PopupMenu1->hide();
    f.ButtonSel->click();
    QVERIFY(!f.PopupMenu1->isVisible());
    // The next click opens it again.
    f.ButtonSel->click();
    QVERIFY(f.PopupMenu1->isVisible());

    // Later than 100 ms after it closed, a click opens it.
    f.PopupMenu1->hide();
    QTest::qWait(150);
    f.ButtonSel->click();
    QVERIFY(f.PopupMenu1->isVisible());
    f.PopupMenu1->hide();
}

void ControlFormTest::droppedFilesAndFoldersAreHandedOn()
{
    UiFixture ui;
    QSignalSpy dropped(ui.form.get(), &TControlForm::filesDropped);
    QMimeData data;
    // The web URL is dropped. The local file keeps its spaces and the & unescaped, and the folder
    // is passed on like a file.
    data.setUrls({QUrl::fromLocalFile("/music/a & b.mp3"), QUrl("https://example.org/x.mp3"),
                  QUrl::fromLocalFile("/music/folder")});
    // A drag offering at least one local URL is accepted.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ui.form.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ui.form.get(), &drop);
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped.at(0).at(0).toStringList(),
             (QStringList{"/music/a & b.mp3", "/music/folder"}));

    QMimeData web;
    web.setUrls({QUrl("https://example.org/x.mp3")});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    // The event starts out ignored, so its state after sending reflects only the form's decision.
    // A drag of web URLs alone is refused.
    refused.ignore();
    QApplication::sendEvent(ui.form.get(), &refused);
    QVERIFY(!refused.isAccepted());
}

void ControlFormTest::escAndMinimiseHideTheWindow()
{
    UiFixture ui;
    TControlForm& f = *ui.form;
    f.move(40, 50);
    f.resize(420, 180);
    showActive(&f);
    // The geometry is kept so the test can check that showForm brings the window back to the same
    // place and size after both ways of hiding.
    const QRect before = f.geometry();
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(f.isHidden());
    f.showForm();
    QVERIFY(f.isVisible());

    // Minimising hides the window instead, which can happen only after the window system reports
    // the state change, so the check polls.
    f.showMinimized();
    QTRY_VERIFY(f.isHidden());
    f.showForm();
    QVERIFY(f.isVisible());
    QVERIFY(!f.isMinimized());
    QCOMPARE(f.geometry(), before);
}

void ControlFormTest::visualizerTakesTheClientArea()
{
    UiFixture ui;
    TControlForm& f = *ui.form;
    f.show();
    // The spies exist before the visualizer shows, so the resize signal it causes is caught.
    QSignalSpy resized(&f, &TControlForm::paintFrameResized);
    QSignalSpy clicked(&f, &TControlForm::PaintFrameClick);
    f.setVisualizerShown(true);
    QVERIFY(f.visualizerShown());
    QVERIFY(f.Panel1->isHidden() && f.Panel4->isHidden());
    f.resize(400, 200);
    QCOMPARE(f.PaintFrame->geometry(), QRect(0, 0, 400, 200));
    QVERIFY(resized.count() >= 1);
    // The last resize signal carries the new client size, which the drawing frame fills
    // completely.
    QCOMPARE(resized.last().at(0).toSize(), QSize(400, 200));
    QTest::mouseClick(f.PaintFrame, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicked.count(), 1);

    f.setVisualizerShown(false);
    QVERIFY(f.PaintFrame->isHidden() && !f.Panel1->isHidden());
    // Once the visualizer hides, the panels take the layout for the current size again.
    QCOMPARE(f.Panel4->geometry(), computeControlLayout(QSize(400, 200)).panel4);
}

void ControlFormTest::geometrySaving_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void ControlFormTest::geometrySaving()
{
    QFETCH(bool, enabled);
    UiFixture ui;
    TControlForm& f = *ui.form;
    // With snapping off, the moves land exactly where asked, so the saved values are predictable.
    f.setScreenSnap(false);
    f.move(60, 70);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The switch is set only after the window is exposed, so the moves and resize below decide
    // whether anything reaches the file.
    f.setGeometrySaveEnabled(enabled);

    f.move(120, 130);
    QTRY_COMPARE(f.frameGeometry().topLeft(), QPoint(120, 130));
    f.resize(400, 200);
    QTRY_COMPARE(f.size(), QSize(400, 200));
    // reloaded reads the file anew, so these checks cover what was written to disk rather than the
    // in-memory store.
    SettingsStore saved = ui.reloaded();
    if (!enabled) {
        for (const char* key : {"Left", "Top", "Width", "Height", "WindowState"}) {
            QVERIFY2(!saved.valueExists(key), key);
        }
        return;
    }
    const QRect outer = f.frameGeometry();
    QCOMPARE(saved.readInteger("Left", -1), 120);
    QCOMPARE(saved.readInteger("Top", -1), 130);
    // Width and Height store the outer frame size, and Left and Top the frame's corner.
    QCOMPARE(saved.readInteger("Width", -1), outer.width());
    QCOMPARE(saved.readInteger("Height", -1), outer.height());
    QCOMPARE(saved.readString("WindowState"), QString("Normal"));

    // Maximising saves only the state; Width keeps the normal outer width.
    f.showMaximized();
    QTRY_COMPARE(ui.reloaded().readString("WindowState"), QString("Maximized"));
    QCOMPARE(ui.reloaded().readInteger("Width", -1), outer.width());
}

void ControlFormTest::placementAtStart_data()
{
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<bool>("corner");
    QTest::addColumn<QRect>("frame"); // when not in the corner
    QTest::addColumn<bool>("maximized");

    const QRect none;
    // A saved place needs both Left and Top; otherwise the window goes to the bottom-right corner
    // of the work area. A width wider than the screen, or a size of zero or less, falls back to
    // the designed 380 x 160. WindowState matches only the exact spelling Maximized.
    QTest::newRow("nothing saved") << QStringList{} << true << none << false;
    QTest::newRow("Left but no Top") << QStringList{"Left=50"} << true << none << false;
    QTest::newRow("Top but no Left") << QStringList{"Top=50"} << true << none << false;
    QTest::newRow("saved place and size")
        << QStringList{"Left=10", "Top=20", "Width=500", "Height=300"} << false
        << QRect(10, 20, 500, 300) << false;
    QTest::newRow("width wider than the screen keeps the designed width")
        << QStringList{"Left=10", "Top=20", "Width=5000", "Height=300"} << false
        << QRect(10, 20, 380, 300) << false;
    QTest::newRow("zero and negative sizes keep the designed size")
        << QStringList{"Left=10", "Top=20", "Width=0", "Height=-40"} << false
        << QRect(10, 20, 380, 160) << false;
    QTest::newRow("maximized") << QStringList{"Left=10", "Top=20", "WindowState=Maximized"} << false
                               << QRect(10, 20, 380, 160) << true;
    QTest::newRow("maximized compared exactly")
        << QStringList{"Left=10", "Top=20", "WindowState=maximized"} << false
        << QRect(10, 20, 380, 160) << false;
}

void ControlFormTest::placementAtStart()
{
    QFETCH(QStringList, ini);
    QFETCH(bool, corner);
    QFETCH(QRect, frame);
    QFETCH(bool, maximized);
    UiFixture ui(ini);
    ui.form->placeAtStart();
    if (corner) {
        // f: no window frame is known before the window is shown, so the default thickness of
        // 4 pixels at 96 dpi.
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        // At 96 dpi f is 4, and at 144 dpi it is 4 * 144 / 96 = 6. On a 0, 0, 1920 x 1040 work
        // area at 96 dpi, the corner frame starts at 1920 - 380 - 4 = 1536 and 1040 - 160 - 4 =
        // 876.
        const int f = 4 * int(QGuiApplication::primaryScreen()->logicalDotsPerInch()) / 96;
        frame =
            QRect(work.x() + work.width() - 380 - f, work.y() + work.height() - 160 - f, 380, 160);
    }
    QCOMPARE(ui.form->windowState().testFlag(Qt::WindowMaximized), maximized);
    // A maximised window's frame depends on the window system, so only the state is compared.
    if (!maximized) {
        QCOMPARE(ui.form->frameGeometry(), frame);
    }
}

void ControlFormTest::aPlaceOffEveryScreenComesBackOntoTheWorkArea_data()
{
    QTest::addColumn<QPoint>("saved");
    QTest::addColumn<QPoint>("placed");
    // Two screens side by side; the first one's work area leaves a 40-pixel panel below.
    QTest::newRow("on the second screen") << QPoint(2000, 100) << QPoint(2000, 100);
    QTest::newRow("half on the first screen") << QPoint(1700, 500) << QPoint(1700, 500);
    // A place off every screen is pulled onto the first screen's work area: x at most 1920 - 380 =
    // 1540 and y at most 1040 - 160 = 880. A place that still touches a screen, even only half,
    // stays as saved.
    QTest::newRow("right of every screen") << QPoint(5000, 100) << QPoint(1540, 100);
    QTest::newRow("above every screen") << QPoint(100, -500) << QPoint(100, 0);
    QTest::newRow("left and below") << QPoint(-3000, 4000) << QPoint(0, 880);
    QTest::newRow("a sliver in a corner") << QPoint(1900, 1070) << QPoint(1540, 880);
}

void ControlFormTest::aPlaceOffEveryScreenComesBackOntoTheWorkArea()
{
    QFETCH(QPoint, saved);
    QFETCH(QPoint, placed);
    UiFixture ui({"Left=" + QString::number(saved.x()), "Top=" + QString::number(saved.y()),
                  "Width=380", "Height=160"});
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    // The screens are passed as plain rectangles, so the result does not depend on the screens of
    // the machine running the test.
    const StartPlacement placement = startPlacement(ui.settings, QSize(380, 160), QSize(1920, 1080),
                                                    QRect(0, 0, 1920, 1040), 4, screens);
    QCOMPARE(placement.frame, QRect(placed, QSize(380, 160)));
}

void ControlFormTest::noCaptionIsCutAtTheMinimumSize_data()
{
    QTest::addColumn<bool>("favourite");
    QTest::newRow("Add to Favorites") << false;
    QTest::newRow("Remove from Favorites") << true;
}

// The window does not shrink below the size at which every caption, at 8 points beside its
// picture, still fits its button with the style's padding; one pixel less cuts one.
void ControlFormTest::noCaptionIsCutAtTheMinimumSize()
{
    QFETCH(bool, favourite);
    UiFixture ui;
    TControlForm& f = *ui.form;
    if (favourite) {
        ui.state.setFavoriteCaption(PlayerActions::removeFromFavoritesCaption());
    }
    const QSize minimum = f.minimumClientSize();
    QCOMPARE(f.minimumSize(), minimum);
    QVERIFY(minimum.width() > 199 && minimum.height() > 76); // where captions were cut
    QVERIFY(minimum.width() <= TControlForm::kDesignedClientSize.width());
    QVERIFY(minimum.height() <= TControlForm::kDesignedClientSize.height());
    f.show();
    // Asking for less than the minimum leaves the window at the minimum.
    f.resize(100, 50);
    QCOMPARE(f.size(), minimum);
    for (QPushButton* b : f.findChildren<QPushButton*>()) {
        if (b == f.Button2) {
            continue; // hidden; shares Button1's place
        }
        QStyleOptionButton option;
        option.initFrom(b);
        option.icon = b->icon();
        option.iconSize = b->iconSize();
        // TextShowMnemonic measures the caption with & as an underline marker, not as a character.
        const QSize text = QFontMetrics(b->font()).size(Qt::TextShowMnemonic, b->text());
        const QSize contents(text.width() + b->iconSize().width() + 4,
                             std::max(text.height(), b->iconSize().height()));
        // needed is the style's size for the caption, the picture and 4 pixels of spacing,
        // including the style's padding. Each visible button must be at least that large.
        const QSize needed =
            b->style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, b);
        QVERIFY2(needed.width() <= b->width() && needed.height() <= b->height(),
                 qPrintable(b->text()));
    }
}

namespace {
constexpr QRect kSnapWorkArea(0, 30, 800, 570); // a panel at the top
}

void ControlFormTest::snapToWorkArea_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("snapped");
    // With a buffer of 3 at 96 dpi, an edge up to 2 pixels inside or outside the work area snaps
    // to it, while 3 pixels away stays. For example, 419 + 380 = 799 is one short of 800, so x
    // becomes 420. A 798-wide frame at x 1 is near both edges and the right wins: 2 + 798 = 800.
    QTest::newRow("near the left") << QRect(2, 100, 380, 160) << QRect(0, 100, 380, 160);
    QTest::newRow("just past the left") << QRect(-2, 100, 380, 160) << QRect(0, 100, 380, 160);
    QTest::newRow("3 pixels away stays") << QRect(3, 100, 380, 160) << QRect(3, 100, 380, 160);
    QTest::newRow("near the top of the work area")
        << QRect(100, 32, 380, 160) << QRect(100, 30, 380, 160);
    QTest::newRow("near the right") << QRect(419, 100, 380, 160) << QRect(420, 100, 380, 160);
    QTest::newRow("near the bottom") << QRect(100, 442, 380, 160) << QRect(100, 440, 380, 160);
    QTest::newRow("a corner") << QRect(418, 28, 380, 160) << QRect(420, 30, 380, 160);
    QTest::newRow("right wins over left when both are near")
        << QRect(1, 100, 798, 160) << QRect(2, 100, 798, 160);
    QTest::newRow("middle stays") << QRect(200, 200, 380, 160) << QRect(200, 200, 380, 160);
}

void ControlFormTest::snapToWorkArea()
{
    QFETCH(QRect, frame);
    QTEST(velmora::snapToWorkArea(frame, kSnapWorkArea, snapBufferFor(96)), "snapped");
    QCOMPARE(snapBufferFor(96), 3);
    QCOMPARE(snapBufferFor(144), 4);
    QCOMPARE(snapBufferFor(192), 6);
}

void ControlFormTest::screenSnapEntryAndMoves()
{
    UiFixture ui({"ScreenSnap=OFF"});
    TControlForm& f = *ui.form;
    // The form starts with snapping on whatever the file says. The saved OFF takes effect only
    // when applySettings runs.
    QVERIFY(f.screenSnap());
    ui.actions.applySettings(ui.settings); // start-up, after the window was created
    QVERIFY(!f.screenSnap());
    ui.actions.ScreenSnap1->trigger();
    QVERIFY(f.screenSnap());
    // Each toggle writes the setting at once, as the fresh reload shows.
    QCOMPARE(ui.reloaded().readString("ScreenSnap"), QString("ON"));
    f.move(100, 100);
    showActive(&f);
    const QRect work = f.screen()->availableGeometry();

    // A move 2 pixels inside the work area's left edge ends on that edge.
    f.move(work.x() + 2, 100);
    QTRY_COMPARE(f.frameGeometry().x(), work.x());

    ui.actions.ScreenSnap1->trigger();
    QVERIFY(!f.screenSnap());
    QCOMPARE(ui.reloaded().readString("ScreenSnap"), QString("OFF"));
    // With snapping off, the same 2-pixel offset stays.
    f.move(work.x() + 2, 120);
    QTRY_COMPARE(f.frameGeometry().topLeft(), QPoint(work.x() + 2, 120));

    ui.actions.ScreenSnap1->trigger();
    QVERIFY(f.screenSnap());
    QCOMPARE(ui.reloaded().readString("ScreenSnap"), QString("ON"));
}

// Kept last: ending the program closes every window of this test process.
void ControlFormTest::closingEndsTheProgramButEndingDoesNotCloseTwice()
{
    UiFixture ui;
    QSignalSpy closed(ui.form.get(), &TControlForm::closeCommand);
    ui.form->show();
    // A user close emits closeCommand exactly once.
    ui.form->close();
    QCOMPARE(closed.count(), 1);

    // The program ends the way "Exit" ends it: QApplication::quit() in the running loop.
    ui.form->show();
    // quit is queued, so exec first starts the loop and then ends it, as Exit does in the running
    // program.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QApplication::exec();
    // Quitting hides the form without emitting closeCommand a second time.
    QVERIFY(ui.form->isHidden());
    QCOMPARE(closed.count(), 1);
}

// QTEST_MAIN creates the application object for a widgets test and runs the private slots in
// declaration order, which is what keeps the closing test last.
QTEST_MAIN(ControlFormTest)
#include "control_form_test.moc"
