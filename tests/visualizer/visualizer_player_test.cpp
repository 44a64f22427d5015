// The visualizer in the whole player (the main object in this process): switching between
// the controls and the drawing surface whatever the play state, the play and pause buttons
// across track changes under the drawing, and frames drawn from the sound being heard.
#include "PlayerFixture.h"

#include "app/VisualizerCommands.h"
#include "ui/ControlWindowState.h"
#include "ui/PaintBox.h"
#include "ui/TControlForm.h"
#include "visualizer/TSpectrum.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

bool hasPixel(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] == colour) {
                return true;
            }
        }
    }
    return false;
}

// Runs the event loop until TimerVisualizer has ticked `ticks` more times.
bool waitForTicks(PlayerFixture& p, int ticks)
{
    QSignalSpy spy(&p.app->TimerVisualizer, &QTimer::timeout);
    return processEventsUntil([&] { return spy.count() >= ticks; }, 10000);
}

} // namespace

class VisualizerPlayerTest : public QObject
{
    Q_OBJECT
private slots:
    void playPauseKeepsWorkingUnderTheDrawingAcrossTrackChanges();
    void switchingOnWhilePausedBeepsAndSwitchingOffShowsThePlayState();
    void theSpectrumShowsTheToneBeingHeard();
    void aHiddenControlWindowIsNotDrawnAndDrawsAgainWhenShown();
};

void VisualizerPlayerTest::playPauseKeepsWorkingUnderTheDrawingAcrossTrackChanges()
{
    PlayerFixture p;
    // Tones that no block of the output holds a whole number of periods of, so that each
    // frame differs from the last.
    QVERIFY(makeTone(p.music("a.wav"), 1013, 20));
    QVERIFY(makeTone(p.music("b.wav"), 2027, 20));
    p.start();
    QVERIFY(p.waitForTrack("a.wav", 30000));
    TControlForm& form = p.app->controlForm();
    form.showForm();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    p.actions().Visualizer->trigger();
    QVERIFY(p.actions().Visualizer1->isChecked());
    QVERIFY(form.PaintFrame->isVisible());
    for (QWidget* panel : {form.Panel1, form.Panel2, form.Panel3, form.Panel4}) {
        QVERIFY(!panel->isVisible());
    }
    QCOMPARE(form.PaintFrame->geometry(), form.rect());
    QVERIFY(p.app->TimerVisualizer.isActive());
    QCOMPARE(p.app->TimerVisualizer.interval(), 33);
    QVERIFY(processEventsUntil([&] { return hasPixel(form.PaintFrame->canvas(), 0xFFFFFFFF); }));

    // A track change under the drawing leaves "Pa&use" as the play state.
    p.actions().Next1->trigger();
    QVERIFY(p.waitForTrack("b.wav", 30000));
    QVERIFY(form.Button1->isHidden());
    QVERIFY(!form.Button2->isHidden());

    // Space pauses and resumes; so does keypad *.
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
    } toggles[] = {{Qt::Key_Space, Qt::NoModifier}, {Qt::Key_Asterisk, Qt::KeypadModifier}};
    for (const auto& toggle : toggles) {
        QTest::keyClick(&form, Qt::Key(toggle.key), toggle.modifiers);
        QVERIFY(processEventsUntil([&] { return p.playback().Paused(); }));
        QVERIFY(!form.Button1->isHidden() && form.Button2->isHidden());

        // Paused: the ticks go on but draw nothing new.
        QVERIFY(waitForTicks(p, 2));
        const QImage still = form.PaintFrame->canvas().copy();
        QVERIFY(waitForTicks(p, 3));
        QCOMPARE(form.PaintFrame->canvas(), still);

        QTest::keyClick(&form, Qt::Key(toggle.key), toggle.modifiers);
        QVERIFY(processEventsUntil([&] { return !p.playback().Paused(); }));
        QVERIFY(form.Button1->isHidden() && !form.Button2->isHidden());
        QVERIFY(processEventsUntil([&] { return form.PaintFrame->canvas() != still; }));
    }

    // Off while playing: the controls come back with "Pa&use".
    p.actions().Visualizer->trigger();
    QVERIFY(!p.actions().Visualizer1->isChecked());
    QVERIFY(!p.app->TimerVisualizer.isActive());
    QVERIFY(!form.PaintFrame->isVisible());
    QVERIFY(form.Panel1->isVisible() && form.Panel4->isVisible());
    QVERIFY(form.Button2->isVisible() && !form.Button1->isVisible());
    QVERIFY(!p.app->visualizerCommands().visualizer().objectsExist());
}

void VisualizerPlayerTest::switchingOnWhilePausedBeepsAndSwitchingOffShowsThePlayState()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 1000, 20));
    p.start();
    QVERIFY(p.waitForTrack("a.wav", 30000));
    TControlForm& form = p.app->controlForm();
    form.showForm();

    p.actions().Pause1->trigger();
    QVERIFY(p.playback().Paused());
    p.actions().Visualizer->trigger();
    QVERIFY(!p.actions().Visualizer1->isChecked());
    QVERIFY(!form.PaintFrame->isVisible());
    QVERIFY(form.Button1->isVisible());
    QVERIFY(!p.app->TimerVisualizer.isActive());

    // On while playing, paused under the drawing, then off: "&Play" shows.
    p.actions().Play1->trigger();
    QVERIFY(!p.playback().Paused());
    p.actions().Visualizer->trigger();
    QVERIFY(p.actions().Visualizer1->isChecked());
    p.actions().Stop1->trigger();
    p.actions().Visualizer->trigger();
    QVERIFY(form.Button1->isVisible() && !form.Button2->isVisible());
    QVERIFY(form.Panel2->isVisible());

    // The view survives switching off and on.
    p.actions().Play1->trigger();
    p.actions().Visualizer->trigger();
    QTest::mouseClick(form.PaintFrame, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(p.app->visualizerCommands().visualizer().viewState(), 2);
    p.actions().Visualizer->trigger();
    p.actions().Visualizer->trigger();
    QCOMPARE(p.app->visualizerCommands().visualizer().viewState(), 2);
}

void VisualizerPlayerTest::theSpectrumShowsTheToneBeingHeard()
{
    PlayerFixture p;
    // 1 kHz sits on FFT entries 23 and 24 at the output's 44100 Hz: bar 12 at step 2.
    QVERIFY(makeTone(p.music("a.wav"), 1000, 20));
    p.start();
    QVERIFY(p.waitForTrack("a.wav", 30000));
    TControlForm& form = p.app->controlForm();
    form.showForm();
    p.actions().Visualizer->trigger();
    visualizer::Visualizer& v = p.app->visualizerCommands().visualizer();
    v.PaintFrameClick();
    v.PaintFrameClick(); // spectrum lines
    QVERIFY(processEventsUntil(
        [&] { return v.spectrum()->bars()[12] == 20 && v.spectrum()->bars()[100] == 0; }));
    // The bar base of the designed window: y = 60 - CH div 2 + CH.
    const int CH = form.height();
    const int x = form.width() / 2 - 65 + 12;
    QCOMPARE(form.PaintFrame->canvas().pixel(x, 60 - CH / 2 + CH), 0xFFFFFFFFu);
}

void VisualizerPlayerTest::aHiddenControlWindowIsNotDrawnAndDrawsAgainWhenShown()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 1013, 20));
    p.start();
    QVERIFY(p.waitForTrack("a.wav", 30000));
    TControlForm& form = p.app->controlForm();
    form.showForm();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    p.actions().Visualizer->trigger();
    QVERIFY(p.app->TimerVisualizer.isActive());

    // Minimised, the window hides: no ticks while nothing can be seen, the visualizer stays on.
    form.setWindowState(form.windowState() | Qt::WindowMinimized);
    QVERIFY(processEventsUntil([&] { return form.isHidden(); }));
    QVERIFY(!p.app->TimerVisualizer.isActive());
    QVERIFY(p.actions().Visualizer1->isChecked());
    const QImage hidden = form.PaintFrame->canvas().copy();

    form.showForm();
    QVERIFY(p.app->TimerVisualizer.isActive());
    QCOMPARE(p.app->TimerVisualizer.interval(), 33);
    QVERIFY(processEventsUntil([&] { return form.PaintFrame->canvas() != hidden; }));

    // Switched on while hidden (tray menu): the ticks start with the window.
    p.actions().Visualizer->trigger();
    form.hide();
    p.actions().Visualizer->trigger();
    QVERIFY(p.actions().Visualizer1->isChecked());
    QVERIFY(!p.app->TimerVisualizer.isActive());
    form.showForm();
    QVERIFY(p.app->TimerVisualizer.isActive());

    // Off, hiding and showing leave the ticks off.
    p.actions().Visualizer->trigger();
    form.hide();
    form.showForm();
    QVERIFY(!p.app->TimerVisualizer.isActive());
}

QTEST_MAIN(VisualizerPlayerTest)
#include "visualizer_player_test.moc"
