// The tray icon's presses, its hint and balloon texts, "Stay on Top", and the play state the
// toggles read.

#include "UiFixture.h"

#include "ui/StayOnTop.h"
#include "ui/TrayIcon.h"
#include "ui/TrayTexts.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

using namespace velmora;
using velmora::test::UiFixture;

class TrayTest : public QObject
{
    Q_OBJECT
private slots:
    void pressOnTheIcon_data();
    void pressOnTheIcon();
    void rightClickShowsTheWindowAndKeepsTheMenuOpen();
    void iconCarriesTheMenuAndTheHint();
    void hintText_data();
    void hintText();
    void balloonText_data();
    void balloonText();
    void playStateForTheToggles_data();
    void playStateForTheToggles();
    void stayOnTopTwiceLeavesEverythingAsItWas();
    void stayOnTopBringsAHiddenWindowBack();
    void coveredTest_data();
    void coveredTest();
};

void TrayTest::pressOnTheIcon_data()
{
    QTest::addColumn<bool>("shift");
    // Whether Play rather than Pause is the visible button. The state is set with exactly one of
    // the two visible.
    QTest::addColumn<bool>("playShows");
    QTest::addColumn<QStringList>("fired");
    QTest::addColumn<bool>("windowShown");
    // With Shift, whichever of Play and Pause is visible is triggered. Without Shift, nothing is
    // triggered and only the window is shown.
    QTest::newRow("Shift while stopped plays") << true << true << QStringList{"Play1"} << false;
    QTest::newRow("Shift while playing pauses") << true << false << QStringList{"Pause1"} << false;
    QTest::newRow("a plain press shows the window") << false << true << QStringList{} << true;
}

void TrayTest::pressOnTheIcon()
{
    QFETCH(bool, shift);
    QFETCH(bool, playShows);
    UiFixture ui;
    // The third argument is how the tray brings the window back; here it shows the fixture's form.
    TrayIcon tray(ui.actions, ui.state, [&ui] { ui.form->showForm(); });
    ui.state.setButtonsVisible(playShows, !playShows);
    QStringList fired;
    // Each trigger appends the action's object name, so a row also fails if both actions fire or
    // one fires twice.
    for (QAction* a : {ui.actions.Play1, ui.actions.Pause1}) {
        connect(a, &QAction::triggered, this, [&fired, a] { fired.append(a->objectName()); });
    }
    // The modifiers are passed in directly, so no real mouse event or tray is needed.
    tray.TrayIcon1MouseDown(shift ? Qt::ShiftModifier : Qt::NoModifier);
    QTEST(fired, "fired");
    QTEST(ui.form->isVisible(), "windowShown");
}

// Qt opens the tray menu before it reports the press; showing the hidden window must not
// close it.
void TrayTest::rightClickShowsTheWindowAndKeepsTheMenuOpen()
{
    UiFixture ui;
    TrayIcon tray(ui.actions, ui.state, [&ui] { ui.form->showForm(); });
    QMenu* menu = ui.actions.PopupMenu1;
    // The menu is opened at a known point, so a close-and-reopen would show up as a changed
    // position.
    menu->popup(QPoint(300, 200));
    QVERIFY(menu->isVisible());
    // Emitting activated by hand stands for Qt's report arriving while the menu is already open.
    emit tray.TrayIcon1->activated(QSystemTrayIcon::Context);
    QVERIFY(ui.form->isVisible());
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), QPoint(300, 200));
    menu->hide();
}

void TrayTest::iconCarriesTheMenuAndTheHint()
{
    UiFixture ui;
    TrayIcon tray(ui.actions, ui.state, [&ui] { ui.form->showForm(); });
    QCOMPARE(tray.TrayIcon1->contextMenu(), ui.actions.PopupMenu1);
    QVERIFY(!tray.TrayIcon1->icon().isNull());

    // Any activation counts as a press: without Shift the window comes back.
    ui.form->hide();
    // A Context activation, the right button, is treated like any other press.
    emit tray.TrayIcon1->activated(QSystemTrayIcon::Context);
    QVERIFY(ui.form->isVisible());

    tray.setHint(QStringLiteral("/music/Tom & Jerry.mp3"), QStringLiteral("Velmora Music Player"));
    // The hint is "file - product", and each ampersand becomes the fullwidth ＆ so the tool tip
    // cannot read it as a mnemonic marker.
    QCOMPARE(tray.TrayIcon1->toolTip(),
             QString::fromUtf8("/music/Tom ＆ Jerry.mp3 - Velmora Music Player"));
}

void TrayTest::hintText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("hint");
    const QString product = QStringLiteral(" - Velmora Music Player");
    QTest::newRow("plain") << "/m/a.mp3"
                           << "/m/a.mp3" + product;
    QTest::newRow("every ampersand")
        << "/m/&&b&.mp3" << QString::fromUtf8("/m/＆＆b＆.mp3") + product;
    // The path is 201 characters. Cut to 127, the hint keeps only the path's first 127 characters,
    // and the product suffix is gone.
    const QString longPath = "/" + QString(200, QLatin1Char('x'));
    QTest::newRow("cut to 127") << longPath << longPath.left(127);
    // A character outside the basic plane is never cut in half.
    const QString astral = QString(126, QLatin1Char('y')) + QString::fromUtf8("𝄞") + "z";
    // The pair takes positions 126 and 127. A cut at 127 would split it, so the hint stops at 126
    // instead.
    QTest::newRow("surrogate pair at the cut") << astral << astral.left(126);
}

void TrayTest::hintText()
{
    QFETCH(QString, file);
    QTEST(trayHint(file, QStringLiteral("Velmora Music Player")), "hint");
    // No row may produce a hint longer than 127 characters.
    QVERIFY(trayHint(file, QStringLiteral("Velmora Music Player")).size() <= 127);
}

void TrayTest::balloonText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // A carriage return in the balloon text is shown as a newline.
    QTest::newRow("line break") << "Playing file:\rsong.mp3"
                                << "Playing file:\nsong.mp3";
    QTest::newRow("two breaks") << "No files to play at /m\rPlease change source!"
                                << "No files to play at /m\nPlease change source!";
    const QString longText = "Searching music files... (" + QString(300, QLatin1Char('d')) + ")";
    // The text is 327 characters. Only the first 255 are shown.
    QTest::newRow("cut to 255") << longText << longText.left(255);
}

void TrayTest::balloonText()
{
    QFETCH(QString, text);
    QTEST(velmora::balloonText(text), "shown");
}

void TrayTest::playStateForTheToggles_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("play");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<int>("space");  // ControlWindowState::Button
    QTest::addColumn<int>("toggle"); // ControlWindowState::Button
    using B = ControlWindowState::Button;
    QTest::newRow("at start") << "" << true << false << int(B::Play) << int(B::Play);
    QTest::newRow("playing") << "playing" << false << true << int(B::Pause) << int(B::Pause);
    QTest::newRow("stopped") << "stopped" << true << false << int(B::Play) << int(B::Play);
    // With both buttons hidden, Space targets nothing, yet the toggle still aims at Pause.
    QTest::newRow("both hidden") << "hidden" << false << false << int(B::None) << int(B::Pause);
}

void TrayTest::playStateForTheToggles()
{
    QFETCH(QString, change);
    ControlWindowState state;
    // The spy is attached before the first change, so the count includes every change made below.
    QSignalSpy changed(&state, &ControlWindowState::changed);
    state.showPlaying(); // from a known, different state
    if (change == "playing") {
        state.setButtonsVisible(true, false);
        state.showPlaying();
    } else if (change == "stopped") {
        state.showStopped();
    } else if (change == "hidden") {
        state.setButtonsVisible(false, false);
    } else {
        // The "at start" row sets the visibility of a stopped player directly after showPlaying.
        state.setButtonsVisible(true, false);
    }
    QTEST(state.playVisible(), "play");
    QTEST(state.pauseVisible(), "pause");
    QTEST(int(state.playPauseTarget()), "space");
    QTEST(int(state.toggleTarget()), "toggle");
    QVERIFY(changed.count() >= 1);
    // None of these changes touches the favourites caption, which stays at its add wording.
    QCOMPARE(state.favoriteCaption(), QString("Add to &Favorites"));
}

void TrayTest::stayOnTopTwiceLeavesEverythingAsItWas()
{
    UiFixture ui;
    QTimer TimerStayOnTop;
    StayOnTop keeper(ui.actions, *ui.form, TimerStayOnTop);
    ui.form->show();
    // The StayOnTop object sets the 500 ms interval on the timer it is given.
    QCOMPARE(TimerStayOnTop.interval(), 500);

    ui.actions.StayOnTop->trigger();
    QVERIFY(ui.actions.StayonTop1->isChecked());
    // Turning the option on starts the periodic check.
    QVERIFY(TimerStayOnTop.isActive());
    ui.form->setTopMost(true); // as a covered desktop would have made it

    // The second trigger has to undo both the timer and the topmost band that a tick may have set.
    ui.actions.StayOnTop->trigger();
    QVERIFY(!ui.actions.StayonTop1->isChecked());
    QVERIFY(!TimerStayOnTop.isActive());
    QVERIFY(!ui.form->isTopMost());
    QVERIFY(!ui.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Both the window flag and the topmost state must be cleared.
    QVERIFY(ui.form->isVisible()); // changing the band never hides the window
}

void TrayTest::stayOnTopBringsAHiddenWindowBack()
{
    UiFixture ui;
    QTimer TimerStayOnTop;
    StayOnTop keeper(ui.actions, *ui.form, TimerStayOnTop);
    ui.form->show();
    ui.actions.StayOnTop->trigger();
    ui.form->hide(); // Esc or minimise
    // With ticks every 500 ms, 1500 ms allows about three ticks to bring the hidden window back.
    QTRY_VERIFY_WITH_TIMEOUT(ui.form->isVisible(), 1500);
    // Offscreen there is no stacking order to read: nothing counts as covered.
    QVERIFY(!keeper.programCovered());
    QVERIFY(!ui.form->isTopMost());
}

void TrayTest::coveredTest_data()
{
    QTest::addColumn<QList<QRect>>("above");
    QTest::addColumn<bool>("covered");
    // The program's rectangle: (0, 0) 400 x 320.
    QTest::newRow("nothing above") << QList<QRect>{} << false;
    QTest::newRow("a maximised window") << QList<QRect>{QRect(0, 0, 1920, 1050)} << true;
    // The first window covers x 0..199 and the second covers x 200..499 and y 0..399. Together
    // they cover all of 400 x 320, although neither does alone.
    QTest::newRow("two halves together")
        << QList<QRect>{QRect(0, 0, 200, 320), QRect(200, 0, 300, 400)} << true;
    // A width of 399 leaves the column at x = 399 uncovered, so the window is not covered.
    QTest::newRow("one pixel left open") << QList<QRect>{QRect(0, 0, 399, 320)} << false;
    QTest::newRow("elsewhere on the screen") << QList<QRect>{QRect(500, 500, 300, 300)} << false;
}

void TrayTest::coveredTest()
{
    QFETCH(QList<QRect>, above);
    // isCovered is a static function of rectangles only, so no window or display is involved.
    QTEST(StayOnTop::isCovered(QRect(0, 0, 400, 320), above), "covered");
}

QTEST_MAIN(TrayTest)
#include "tray_test.moc"
