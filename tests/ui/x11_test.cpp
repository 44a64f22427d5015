// The control window on a real X server (a private Xvfb): its window hints, the covered test
// on the desktop's stacking order, and screenshots of the window at several sizes.
//
// No window manager runs here, so the test publishes the stacking order and the frame
// extents on the root window itself, as a window manager would.

#include "PrivateXServer.h"
#include "UiFixture.h"

#include "ui/StayOnTop.h"
#include "ui/X11Desktop.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace velmora;
using velmora::test::UiFixture;

namespace {

// The xcb connection comes from Qt's X11 native interface. It exists only because main forces the
// xcb platform.
xcb_connection_t* connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t root()
{
    // The root window of the first screen in the server's setup.
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_atom_t atom(const char* name)
{
    // Passing 0 for only_if_exists creates the atom if it is missing. A failed reply yields atom
    // 0, and the reply is released with free, as xcb requires.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : 0;
    std::free(reply);
    return a;
}

QList<uint32_t> property32(xcb_window_t window, const char* name, xcb_atom_t type)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, window, atom(name), type, 0, 64), nullptr);
    QList<uint32_t> values;
    // A missing property or one in another format gives an empty list. The byte length divided by
    // 4 gives the number of values.
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values = QList<uint32_t>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Plays the window manager: the stacking order, bottom first.
void publishStacking(const QList<WId>& bottomToTop)
{
    QList<uint32_t> ids;
    for (WId id : bottomToTop) {
        // Window ids are stored as 32-bit values, the property's format.
        ids.append(uint32_t(id));
    }
    // Replace mode means each call publishes a whole new order, and the previous one is gone.
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, root(),
                        atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 32,
                        uint32_t(ids.size()), ids.constData());
    // Flushing sends the request now, so the server has it before the code under test reads it
    // back.
    xcb_flush(connection());
}

void withdrawStacking()
{
    // Without the property, the stacking order is unknown to the code under test.
    xcb_delete_property(connection(), root(), atom("_NET_CLIENT_LIST_STACKING"));
    xcb_flush(connection());
}

void publishFrameExtents(WId window, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom)
{
    // The four values in left, right, top, bottom order, as _NET_FRAME_EXTENTS holds them.
    const uint32_t extents[4] = {left, right, top, bottom};
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(window),
                        atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, extents);
    xcb_flush(connection());
}

// The key that carries keysym in the server's keyboard map (first column), or 0.
xcb_keycode_t keycodeOf(uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection());
    // The number of keycodes from the lowest to the highest, every one of them requested at once.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection(), xcb_get_keyboard_mapping(connection(), setup->min_keycode, uint8_t(count)),
        nullptr);
    xcb_keycode_t found = 0;
    if (reply) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        // Every column of each keycode is searched, and the search stops at the lowest keycode
        // that carries the keysym.
        for (int i = 0; i < count && found == 0; ++i) {
            for (int j = 0; j < reply->keysyms_per_keycode; ++j) {
                if (syms[i * reply->keysyms_per_keycode + j] == keysym) {
                    found = xcb_keycode_t(setup->min_keycode + i);
                    break;
                }
            }
        }
    }
    std::free(reply);
    return found;
}

// A key press and release as the server delivers them to the focused window.
void sendKey(WId window, xcb_keycode_t code, uint16_t state)
{
    for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        // Zero-initialised, so the time, coordinates and padding fields are all 0.
        xcb_key_press_event_t event{};
        event.response_type = type;
        event.detail = code;
        event.root = root();
        event.event = xcb_window_t(window);
        event.child = XCB_WINDOW_NONE;
        event.same_screen = 1;
        event.state = state;
        // Propagate is off and the event mask is empty, so X delivers the event to the client that
        // created the window.
        xcb_send_event(connection(), 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection());
}

std::unique_ptr<QWidget> otherApplicationWindow(const QRect& geometry)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("another program"));
    window->setGeometry(geometry);
    window->show();
    // Returns null if the window is never exposed, so the caller's QVERIFY fails instead of using
    // an unmapped window.
    if (!QTest::qWaitForWindowExposed(window.get())) {
        return nullptr;
    }
    return window;
}

} // namespace

class X11Test : public QObject
{
    Q_OBJECT
private slots:
    void runsOnX11();
    void controlWindowHasNoTaskbarButtonAndNoMaximiseBox();
    void coveredFollowsTheStackingOrder_data();
    void coveredFollowsTheStackingOrder();
    void stayOnTopLiftsACoveredWindow();
    void keypadKeysFromTheServer();
    void screenshots_data();
    void screenshots();
};

void X11Test::runsOnX11()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY(x11::available());
}

void X11Test::controlWindowHasNoTaskbarButtonAndNoMaximiseBox()
{
    UiFixture ui;
    for (int round = 0; round < 2; ++round) { // also when shown again after hiding
        ui.form->showForm();
        QVERIFY(QTest::qWaitForWindowExposed(ui.form.get()));
        // A short pause for the window's properties to reach the server before they are read.
        QTest::qWait(50);
        const auto window = xcb_window_t(ui.form->winId());
        const QList<uint32_t> state = property32(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
        // Both hints must be present on each showing, not only the first.
        QVERIFY(state.contains(atom("_NET_WM_STATE_SKIP_TASKBAR")));
        QVERIFY(state.contains(atom("_NET_WM_STATE_SKIP_PAGER")));
        const QList<uint32_t> motif =
            property32(window, "_MOTIF_WM_HINTS", atom("_MOTIF_WM_HINTS"));
        // The Motif hints have five fields: flags, functions, decorations, input mode and status.
        // Index 1 is functions and index 2 is decorations.
        QCOMPARE(motif.size(), 5);
        constexpr uint32_t maximize = 16;    // MWM_FUNC_MAXIMIZE
        constexpr uint32_t maximizeBox = 64; // MWM_DECOR_MAXIMIZE
        constexpr uint32_t minimizeBox = 32; // MWM_DECOR_MINIMIZE
        QVERIFY(motif[1] & maximize);        // the desktop may still maximise it
        QVERIFY(!(motif[2] & maximizeBox));
        QVERIFY(motif[2] & minimizeBox);
        ui.form->hide();
        QTest::qWait(20);
    }
}

void X11Test::coveredFollowsTheStackingOrder_data()
{
    QTest::addColumn<QString>("order"); // bottom to top: c = control window, o = other window
    QTest::addColumn<QRect>("other");
    QTest::addColumn<QList<uint32_t>>("otherFrame"); // left, right, top, bottom
    QTest::addColumn<bool>("otherShown");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("covered");

    // The other window is 600 x 450 at the origin. The control window is placed at (600, 500).
    const QRect big(0, 0, 600, 450);
    const QList<uint32_t> none;
    QTest::newRow("no stacking order published") << "" << big << none << true << false << false;
    QTest::newRow("another window above covers the corner")
        << "co" << big << none << true << true << true;
    QTest::newRow("the control window on top") << "oc" << big << none << true << true << false;
    QTest::newRow("a hidden window covers nothing")
        << "co" << big << none << false << true << false;
    QTest::newRow("a window too small")
        << "co" << QRect(0, 0, 300, 450) << none << true << true << false;
    QTest::newRow("its frame closes the gap")
        << "co" << QRect(10, 24, 390, 280) << QList<uint32_t>{10, 4, 24, 4} << true << true << true;
    QTest::newRow("the control window not in the list")
        << "o" << big << none << true << false << false;
}

void X11Test::coveredFollowsTheStackingOrder()
{
    QFETCH(QString, order);
    QFETCH(QRect, other);
    QFETCH(QList<uint32_t>, otherFrame);
    QFETCH(bool, otherShown);
    QFETCH(bool, known);
    UiFixture ui;
    ui.form->move(600, 500);
    ui.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.form.get()));
    const auto window = otherApplicationWindow(other);
    QVERIFY(window);
    if (!otherShown) {
        window->hide();
    }
    // Only rows with four values publish frame extents. Other rows leave the window without any.
    if (otherFrame.size() == 4) {
        publishFrameExtents(window->winId(), otherFrame[0], otherFrame[1], otherFrame[2],
                            otherFrame[3]);
    }
    QTest::qWait(50);
    if (order.isEmpty()) {
        withdrawStacking();
    } else {
        QList<WId> stacking;
        // Each letter becomes one window id, in order from bottom to top.
        for (QChar c : order) {
            stacking.append(c == QLatin1Char('c') ? ui.form->winId() : window->winId());
        }
        publishStacking(stacking);
    }

    const auto above = x11::visibleWindowsDownTo(ui.form->winId());
    // The list has a value only when an order is published and the control window appears in it.
    QCOMPARE(above.has_value(), known);
    if (known) {
        // Top first, the control window last.
        QCOMPARE(above->last(), ui.form->frameGeometry());
    }
    QTimer timer;
    // The object is created after the order is published, so programCovered reads the order set
    // for this row.
    StayOnTop keeper(ui.actions, *ui.form, timer);
    QTEST(keeper.programCovered(), "covered");
    // The order is withdrawn so the next row starts with none published.
    withdrawStacking();
}

void X11Test::stayOnTopLiftsACoveredWindow()
{
    UiFixture ui;
    ui.form->move(600, 500);
    ui.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.form.get()));
    const auto window = otherApplicationWindow(QRect(0, 0, 800, 600));
    QVERIFY(window);
    QTimer TimerStayOnTop;
    StayOnTop keeper(ui.actions, *ui.form, TimerStayOnTop);

    // The control window is on top, so the check leaves the band unchanged.
    publishStacking({window->winId(), ui.form->winId()});
    ui.actions.StayOnTop->trigger();
    // The tick handler is called directly, so the result does not depend on timer timing.
    keeper.TimerStayOnTopTimer();
    QVERIFY(!ui.form->isTopMost()); // not covered: the band stays

    publishStacking({ui.form->winId(), window->winId()});
    // With the other window now on top, the running timer lifts the control window.
    QTRY_VERIFY_WITH_TIMEOUT(ui.form->isTopMost(), 2000); // within a tick of 500 ms
    QVERIFY(ui.form->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(ui.form->isVisible());

    // Turning the option off removes the band and stops the timer.
    ui.actions.StayOnTop->trigger();
    QVERIFY(!ui.form->isTopMost());
    QVERIFY(!TimerStayOnTop.isActive());
    withdrawStacking();
}

// Qt on X11 matches no shortcut carrying the keypad modifier: the window's keypad keys must
// work all the same when they come from the X server.
void X11Test::keypadKeysFromTheServer()
{
    UiFixture ui;
    ui.form->showForm();
    QVERIFY(QTest::qWaitForWindowActive(ui.form.get()));
    int played = 0;
    connect(ui.actions.Play1, &QAction::triggered, this, [&played] { ++played; });
    // The volume starts at 4, so each step below is counted from there.
    ui.form->TrackBar2->setValue(4);

    const struct
    {
        uint32_t keysym;
        int volume;
        int played;
    } presses[] = {
        {0xffab, 5, 0},                 // KP_Add
        {0xffad, 4, 0},                 // KP_Subtract
        {0xffad, 3, 0}, {0x002b, 3, 0}, // the main keyboard's plus
        {0xffaa, 3, 1},                 // KP_Multiply: "&Play" shows
    };
    for (const auto& p : presses) {
        const xcb_keycode_t code = keycodeOf(p.keysym);
        QVERIFY(code != 0);
        // State 1 is the Shift bit, since the main keyboard's plus is a shifted key.
        sendKey(ui.form->winId(), code, p.keysym == 0x002b ? 1 : 0);
        // After the value arrives, a further 50 ms wait and a second check catch any later,
        // repeated change.
        QTRY_COMPARE_WITH_TIMEOUT(ui.form->TrackBar2->value(), p.volume, 1000);
        QTest::qWait(50);
        QCOMPARE(ui.form->TrackBar2->value(), p.volume);
        QCOMPARE(played, p.played);
    }
}

void X11Test::screenshots_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("playing");
    QTest::newRow("designed") << QSize(380, 160) << false;
    QTest::newRow("playing, wide") << QSize(640, 240) << true;
    QTest::newRow("small") << QSize(240, 110) << false;
}

// The pictures are for a person to look at; the test checks only that they were taken.
void X11Test::screenshots()
{
    QFETCH(QSize, client);
    QFETCH(bool, playing);
    UiFixture ui;
    if (playing) {
        ui.state.showPlaying();
        // The playing row also switches the favourites caption to its remove wording.
        ui.state.setFavoriteCaption(PlayerActions::removeFromFavoritesCaption());
    }
    ui.state.setCaption(QStringLiteral("[01:05] Tom & Jerry.mp3"));
    ui.form->move(40, 40);
    ui.form->setMinimumSize(0, 0); // the small picture shows the layout below the minimum
    ui.form->resize(client);
    ui.form->showForm();
    QVERIFY(QTest::qWaitForWindowExposed(ui.form.get()));
    QTest::qWait(100);
    // grabWindow on the native window captures the client area only, so its size must equal the
    // requested size.
    const QPixmap shot = ui.form->screen()->grabWindow(ui.form->winId());
    QCOMPARE(shot.size(), client);
    // Each picture is saved next to the test executable, named after its size.
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("control-window-%1x%2.png")
                                           .arg(client.width())
                                           .arg(client.height()));
    QVERIFY(shot.save(path));
    qInfo("screenshot: %s (font %d pt, pictures %d px)", qPrintable(path),
          ui.form->Button3->font().pointSize(), ui.form->pictureSize());
}

int main(int argc, char* argv[])
{
    // The private X server must be running before QApplication connects to a display. The test
    // exits with 1 if the server fails to start.
    velmora::test::PrivateXServer display;
    if (!display.started()) {
        return 1;
    }
    // The xcb platform is forced, because every test here talks to the X server directly.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    X11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "x11_test.moc"
