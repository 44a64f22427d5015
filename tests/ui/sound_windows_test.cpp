// The equaliser, skip-loud and skip-old windows, driven offscreen against a settings file in a
// temporary folder, the real menu entries, and (for the rate slider) a real channel.
#include "UiFixture.h"

#include "../library/FakeHost.h"

#include "Tools.h"
#include "app/EffectSwitches.h"
#include "audio/AudioLibrary.h"
#include "library/Favorites.h"
#include "library/TrackSelection.h"
#include "playback/MessageReporter.h"
#include "playback/Playback.h"
#include "playback/SoundShaping.h"
#include "playback/loudness/SkipLoudRule.h"
#include "settings/SettingsStore.h"
#include "ui/FixedWindow.h"
#include "ui/NewerFileCounter.h"
#include "ui/TFormEqualizer.h"
#include "ui/TFormLimitDate.h"
#include "ui/TFormLoud.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

using namespace velmora;
using velmora::test::UiFixture;

namespace {

// Shows the window and waits until the window system reports it active, so that later key and
// mouse clicks reach it. A failing QVERIFY here returns only from this helper: the failure is
// recorded, but the calling test goes on.
void showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Returns true only if the widget has been destroyed. A window closed with WA_DeleteOnClose is
// freed by deleteLater, which waits for a DeferredDelete event; sending the posted ones here runs
// that deletion at once. The QPointer turns null when the object is destroyed, so it can be
// checked without touching freed memory.
bool closesAndFrees(QWidget* window)
{
    QPointer<QWidget> alive(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return alive.isNull();
}

// Plays the part of the play queue for a playback engine in this process.
struct Host : playback::PlaybackHost, playback::MessageReporter
{
    // Path handed to the engine as the current file; the rate test sets it to the generated tone.
    QString file;
    QString currentFile() const override { return file; }
    // Text after the last '/', so "/tmp/q/low.wav" gives "low.wav".
    QString currentFileName() const override { return file.section('/', -1); }
    qint64 currentIndex() const override { return 0; }
    bool loopChecked() const override { return false; }
    void resetPositionSlider() override {}
    void showPlayState(bool) override {}
    void playTrack(qint64) override {}
    void recordFinish(const QString&) override {}
    // Errors go to the test log as warnings instead of a dialog, so a failure to play shows up in
    // the output without blocking the run.
    void showError(const QString&, const QString& text) override { qWarning() << text; }
};

// Opening ReadWrite creates the file if it does not exist, so the limit-date tests get empty files
// carrying only the chosen modification time. Because of the short-circuit, the time is set only
// when the open succeeds.
bool setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

// QTest runs each private slot as one test; a slot named with _data supplies the rows for the slot
// of the same name without the suffix.
class SoundWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void equalizerShowsTheStoredSettings();
    void equalizerSlidersWriteTheSettingsAndCaption();
    void equalizerEffectButtonsClickTheEntriesAndShowBullets();
    void equalizerResetPutsEverythingBack();
    void equalizerRateSliderShowsTheFilesRateWithoutChangingIt();
    void equalizerClosesWithEscAndKeepsProgramKeys();
    void loudWindowShowsAndWritesItsSettings_data();
    void loudWindowShowsAndWritesItsSettings();
    void loudWindowSwitchesTheTimerAndShowsTheLevels();
    void limitDateCountsNewerFilesInHundreds();
    void limitDateOffersEnabledOnlyAfterANewerFile();
    void limitDatePickerWritesTheLimitAndSwitchesTheRuleOff();
    void fixedWindowsShowTheirWholeCaptionAndNoMaximiseBox();
    void aVerticalSliderFillsFromTheBottom_data();
    void aVerticalSliderFillsFromTheBottom();
};

void SoundWindowsTest::equalizerShowsTheStoredSettings()
{
    // Equalizer3 is left out so that its slider shows the default, and PlaybackTempo=40 checks how
    // a stored percentage maps onto the tempo slider.
    UiFixture f({"Equalizer1=3", "Equalizer2=30", "Equalizer4=5", "PlaybackSpeed=1.5",
                 "PlaybackTempo=40", "PlaybackPitch=-7"});
    EffectSwitches switches(f.actions);
    playback::SoundShaping shaping(f.settings, switches);
    // Made with new because WA_DeleteOnClose makes the window free itself when it closes.
    auto* eq = new TFormEqualizer(f.settings, f.actions, shaping);
    QCOMPARE(eq->windowTitle(), QString("Equalizer"));
    QVERIFY(eq->testAttribute(Qt::WA_DeleteOnClose));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(eq->minimumSize(), eq->maximumSize());

    // Expected range, value, tick interval and orientation of every slider. TrackBar3 shows 15
    // because no Equalizer3 is stored. tbTempo shows 4 for PlaybackTempo 40, since one slider step
    // is ten percent (compare -3 for -30% in the next test). tbFrequency shows 0 because no
    // channel is playing.
    const struct
    {
        QSlider* slider;
        int min, max, value, tick;
        Qt::Orientation orientation;
    } sliders[] = {
        {eq->TrackBar1, 0, 30, 3, 5, Qt::Vertical},
        {eq->TrackBar2, 0, 30, 30, 5, Qt::Vertical},
        {eq->TrackBar3, 0, 30, 15, 5, Qt::Vertical},
        {eq->TrackBar4, 0, 20, 5, 5, Qt::Vertical},
        {eq->tbTempo, -20, 20, 4, 4, Qt::Horizontal},
        {eq->tbPitch, -50, 50, -7, 10, Qt::Horizontal},
        {eq->tbFrequency, 0, 1920, 0, 194, Qt::Horizontal},
    };
    for (const auto& s : sliders) {
        QCOMPARE(s.slider->minimum(), s.min);
        QCOMPARE(s.slider->maximum(), s.max);
        QCOMPARE(s.slider->value(), s.value);
        QCOMPARE(s.slider->tickInterval(), s.tick);
        QCOMPARE(s.slider->orientation(), s.orientation);
    }
    const QList<QPair<QLabel*, QString>> labels = {
        {eq->Label1, "125"},
        {eq->Label2, "1000"},
        {eq->Label3, "8000"},
        {eq->Label4, "Reverb"},
        {eq->LabelReverb, "15"},
        {eq->LabelTempo, "Tempo:"},
        {eq->LabelPitch, "Pitch:"},
        {eq->LabelSpeed, "Playback Speed:"},
        {eq->LabelFrequency, "Frequency:"},
    };
    for (const auto& [label, text] : labels) {
        QCOMPARE(label->text(), text);
    }
    QCOMPARE(eq->Button3DRotation->text(), QString("3D Rotation"));
    QCOMPARE(eq->ButtonEcho->text(), QString("Echo"));
    QCOMPARE(eq->ButtonFlanger->text(), QString("Flanger"));
    QCOMPARE(eq->ButtonReset->text(), QString("Reset"));
    QCOMPARE(eq->ButtonClose->text(), QString("Close"));
    // Edit1 and LabelSpeed are checked only after show(), so that isVisible() reflects whether
    // they are hidden inside a visible window.
    eq->show();
    QCOMPARE(eq->Edit1->text(), QString("1.5"));
    QVERIFY(!eq->Edit1->isVisible() && !eq->LabelSpeed->isVisible());
    // Opening the window changes nothing: tempo and pitch stay as read at start.
    QCOMPARE(shaping.tempo().PlaybackTempo, 40);
    QCOMPARE(shaping.tempo().PlaybackPitch, -7);
    // The stored speed is read back from the settings file and must still be "1.5", so opening the
    // window wrote nothing over it.
    QCOMPARE(f.reloaded().readString("PlaybackSpeed"), QString("1.5"));
    eq->close();
    // Closing with WA_DeleteOnClose must free the window, not just hide it.
    QVERIFY(closesAndFrees(eq));
}

void SoundWindowsTest::equalizerSlidersWriteTheSettingsAndCaption()
{
    // No stored settings, so every slider starts at its default.
    UiFixture f;
    EffectSwitches switches(f.actions);
    playback::SoundShaping shaping(f.settings, switches);
    auto* eq = new TFormEqualizer(f.settings, f.actions, shaping);
    eq->show();

    const struct
    {
        QSlider* slider;
        const char* key;
        int value;
    } bands[] = {{eq->TrackBar1, "Equalizer1", 0},
                 {eq->TrackBar2, "Equalizer2", 22},
                 {eq->TrackBar3, "Equalizer3", 30},
                 {eq->TrackBar4, "Equalizer4", 6}};
    // Each move is written at once: the value read back from the settings file matches right after
    // setValue, with no close or explicit save in between.
    for (const auto& b : bands) {
        b.slider->setValue(b.value);
        QCOMPARE(f.reloaded().readInteger(b.key), b.value);
    }
    // The reverb label reads 20 minus the slider value: 6 gives "14".
    QCOMPARE(eq->LabelReverb->text(), QString("14"));
    // The gain label reads 15 minus the band slider's value: 0 gives +15 dB, 22 gives -7 dB, and
    // 30 gives -15 dB.
    QCOMPARE(eq->LabelGain1->text(), QString("+15 dB"));
    QCOMPARE(eq->LabelGain2->text(), QString("-7 dB"));
    QCOMPARE(eq->LabelGain3->text(), QString("-15 dB"));
    QCOMPARE(eq->windowTitle(), QString("Equalizer"));

    // Each slider shows its value beside it; the caption stays "Equalizer".
    const struct
    {
        QSlider* slider;
        int position;
        QLabel* label;
        const char* shown;
        // A pointer to member picks which TempoState field each row checks, so one loop covers
        // tempo, pitch and frequency.
        int playback::TempoState::*field;
        int value;
    } tempo[] = {
        {eq->tbTempo, -3, eq->LabelTempoValue, "-30%", &playback::TempoState::PlaybackTempo, -30},
        {eq->tbTempo, 2, eq->LabelTempoValue, "+20%", &playback::TempoState::PlaybackTempo, 20},
        {eq->tbPitch, 12, eq->LabelPitchValue, "+12 semitones",
         &playback::TempoState::PlaybackPitch, 12},
        {eq->tbPitch, -1, eq->LabelPitchValue, "-1 semitone", &playback::TempoState::PlaybackPitch,
         -1},
        {eq->tbFrequency, 300, eq->LabelFrequencyValue, "30000 Hz",
         &playback::TempoState::PlaybackFrequency, 30000},
    };
    // The rows run in order on shared sliders, so tbTempo goes from 0 to -3 and then to 2, and
    // each step must update both the label and the shaping state.
    for (const auto& t : tempo) {
        t.slider->setValue(t.position);
        QCOMPARE(eq->windowTitle(), QString("Equalizer"));
        QCOMPARE(t.label->text(), QString(t.shown));
        QCOMPARE(shaping.tempo().*t.field, t.value);
    }
    // Tempo and pitch live for the run only.
    QVERIFY(!f.reloaded().valueExists("PlaybackTempo"));

    // Editing the speed box writes PlaybackSpeed straight away, unlike tempo and pitch.
    eq->Edit1->setText("2");
    QCOMPARE(f.reloaded().readString("PlaybackSpeed"), QString("2"));
    delete eq;
}

void SoundWindowsTest::equalizerEffectButtonsClickTheEntriesAndShowBullets()
{
    UiFixture f;
    EffectSwitches switches(f.actions);
    playback::SoundShaping shaping(f.settings, switches);
    auto* eq = new TFormEqualizer(f.settings, f.actions, shaping);
    showActive(eq);
    // Counts the triggered signals of the echo entry to show that a button click fires the menu
    // action exactly once.
    QSignalSpy echo(f.actions.Echo1, &QAction::triggered);
    const struct
    {
        QPushButton* button;
        QAction* action;
    } effects[] = {{eq->Button3DRotation, f.actions.Rotate1},
                   {eq->ButtonEcho, f.actions.Echo1},
                   {eq->ButtonFlanger, f.actions.Flanger1}};
    for (const auto& e : effects) {
        // The bullet property holds 1 while an effect is off and 0 while it is on.
        QCOMPARE(e.button->property("bullet").toInt(), 1); // red: off
        QTest::mouseClick(e.button, Qt::LeftButton);
        QVERIFY(e.action->isChecked());
        // The click must not leave keyboard focus on the effect button.
        QVERIFY(eq->focusWidget() == nullptr || eq->focusWidget() != e.button);
        // QTRY polls for up to 300 ms, because the bullet follows the action's state through a
        // timer rather than at once.
        QTRY_COMPARE_WITH_TIMEOUT(e.button->property("bullet").toInt(), 0, 300); // green: on
    }
    QCOMPARE(echo.count(), 1);
    // The menu entry switched elsewhere shows within 100 ms.
    f.actions.Flanger1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(eq->ButtonFlanger->property("bullet").toInt(), 1, 300);
    // Both bullet images must exist, or a button would show nothing for that state.
    QVERIFY(!TFormEqualizer::bullet(0).isNull() && !TFormEqualizer::bullet(1).isNull());
    delete eq;
}

void SoundWindowsTest::equalizerResetPutsEverythingBack()
{
    // PlaybackSpeed=3 gives Reset a speed to undo, and PlaybackTempo=4 gives it a tempo too small
    // to show on the slider.
    UiFixture f({"PlaybackSpeed=3", "PlaybackTempo=4"});
    EffectSwitches switches(f.actions);
    playback::SoundShaping shaping(f.settings, switches);
    auto* eq = new TFormEqualizer(f.settings, f.actions, shaping);
    showActive(eq);
    // PlaybackTempo 4 shows as 0 on the slider; Reset must still put the tempo back to 0.
    QCOMPARE(eq->tbTempo->value(), 0);
    // Moves a band, sets reverb to full (0), lowers pitch and switches two effects on, so that
    // each of these has something for Reset to restore.
    eq->TrackBar1->setValue(2);
    eq->TrackBar4->setValue(0);
    eq->tbPitch->setValue(-9);
    f.actions.Echo1->trigger();
    f.actions.Flanger1->trigger();
    // The spies are created after the triggers above, so they count only what Reset itself does.
    QSignalSpy rotate(f.actions.Rotate1, &QAction::triggered);
    QSignalSpy echo(f.actions.Echo1, &QAction::triggered);
    // Focus is put on a slider so the test can check that Reset clears it.
    eq->TrackBar2->setFocus();

    QTest::mouseClick(eq->ButtonReset, Qt::LeftButton);
    QCOMPARE(eq->TrackBar1->value(), 15);
    QCOMPARE(eq->TrackBar2->value(), 15);
    QCOMPARE(eq->TrackBar3->value(), 15);
    // Reverb goes back to 20, the bottom position where it is off.
    QCOMPARE(eq->TrackBar4->value(), 20);
    const SettingsStore stored = f.reloaded();
    QCOMPARE(stored.readInteger("Equalizer1"), 15);
    QCOMPARE(stored.readInteger("Equalizer4"), 20);
    QCOMPARE(eq->Edit1->text(), QString("1"));
    QCOMPARE(stored.readString("PlaybackSpeed"), QString("1"));
    QVERIFY(!f.actions.Echo1->isChecked() && !f.actions.Flanger1->isChecked());
    QCOMPARE(rotate.count(), 0); // an effect that is off is left alone
    // Reset unticks the echo by triggering its action exactly once.
    QCOMPARE(echo.count(), 1);
    QCOMPARE(eq->tbPitch->value(), 0);
    // The tempo is reset to 0 even though the slider already stood at 0.
    QCOMPARE(shaping.tempo().PlaybackTempo, 0);
    QCOMPARE(shaping.tempo().PlaybackPitch, 0);
    QCOMPARE(eq->windowTitle(), QString("Equalizer"));
    QCOMPARE(eq->focusWidget(), nullptr);
    delete eq;
}

// A 22050 Hz file: the slider shows 220 (whole hundreds), but opening the window or Reset
// keep the file at its own rate rather than 22000 Hz.
void SoundWindowsTest::equalizerRateSliderShowsTheFilesRateWithoutChangingIt()
{
    // The folder and the tone in it are removed when the test function returns.
    QTemporaryDir dir;
    Host host;
    host.file = dir.filePath("low.wav");
    // Writes the 22050 Hz tone that the engine plays.
    QVERIFY(test::makeTone(host.file, 440, 2, 22050));
    // The audio library has to be initialised before the engine plays, and is freed only after the
    // inner block has destroyed the engine and the fixture.
    QVERIFY(audio::init(0, 44100));
    {
        UiFixture f;
        EffectSwitches switches(f.actions);
        playback::SoundShaping shaping(f.settings, switches);
        playback::Playback engine(host, host, f.settings, &shaping);
        // Attaching the engine lets slider moves reach the playing channel; it is detached before
        // the engine is destroyed at the end of the block.
        shaping.attach(&engine);
        engine.GoreveBasla(true);
        // Once GoreveBasla(true) has run, shaping holds the file's own rate rather than a rounded
        // one.
        QCOMPARE(shaping.tempo().PlaybackFrequency, 22050);
        // Reads the rate actually set on the current channel, so the test checks the sound and not
        // just the slider.
        auto rate = [&] {
            float value = 0;
            audio::getAttribute(engine.CurrentChannel(), audio::Attribute::TempoFreq, value);
            return value;
        };

        auto* eq = new TFormEqualizer(f.settings, f.actions, shaping);
        // 22050 / 100 truncates to 220 on the slider, while the channel stays at 22050.
        QCOMPARE(eq->tbFrequency->value(), 220);
        QCOMPARE(rate(), 22050.0f);
        eq->tbFrequency->setValue(300);
        // Slider position 300 sets the channel to 300 × 100 = 30000 Hz.
        QCOMPARE(rate(), 30000.0f);
        // ResetClick is called directly; Reset must bring back the file's exact rate and not 220 ×
        // 100 = 22000.
        eq->ResetClick();
        QCOMPARE(eq->tbFrequency->value(), 220);
        QCOMPARE(rate(), 22050.0f);
        QCOMPARE(shaping.tempo().PlaybackFrequency, 22050);
        delete eq;
        shaping.attach(nullptr);
    }
    audio::free();
}

void SoundWindowsTest::equalizerClosesWithEscAndKeepsProgramKeys()
{
    UiFixture f;
    EffectSwitches switches(f.actions);
    playback::SoundShaping shaping(f.settings, switches);
    auto* eq = new TFormEqualizer(f.settings, f.actions, shaping);
    showActive(eq);
    // Ctrl+2 pressed inside the equaliser still reaches the program's echo entry, so the window
    // does not swallow program shortcuts.
    QTest::keyClick(eq, Qt::Key_2, Qt::ControlModifier);
    QVERIFY(f.actions.Echo1->isChecked());
    // Escape closes the window, and WA_DeleteOnClose then frees it.
    QTest::keyClick(eq, Qt::Key_Escape);
    QVERIFY(!eq->isVisible());
    QVERIFY(closesAndFrees(eq));

    // Every command makes a window of its own.
    auto* first = new TFormEqualizer(f.settings, f.actions, shaping);
    auto* second = new TFormEqualizer(f.settings, f.actions, shaping);
    QVERIFY(first != second);
    first->show();
    // The Close button frees only the window it belongs to; the second one was never shown and is
    // deleted by hand.
    QTest::mouseClick(first->ButtonClose, Qt::LeftButton);
    QVERIFY(closesAndFrees(first));
    delete second;
}

void SoundWindowsTest::loudWindowShowsAndWritesItsSettings_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("intervalText");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QString>("thresholdText");
    // Stored values are multiplied by 100 for the interval label (10 gives "1000 msec") and shown
    // negated for the threshold label (10 gives "-10 dB").
    QTest::newRow("defaults") << QStringList{} << 10 << "1000 msec" << 10 << "-10 dB";
    // A stored threshold of 0 still shows the minus sign, as "-0 dB".
    QTest::newRow("stored") << QStringList{"LoudInterval=3", "LoudThreshold=0"} << 3 << "300 msec"
                            << 0 << "-0 dB";
}

void SoundWindowsTest::loudWindowShowsAndWritesItsSettings()
{
    QFETCH(QStringList, settings);
    QFETCH(int, interval);
    QFETCH(QString, intervalText);
    QFETCH(int, threshold);
    QFETCH(QString, thresholdText);
    UiFixture f(settings);
    QTimer timer;
    // An empty level source is enough here, because this test never reads levels.
    playback::SkipLoudRule rule(f.settings, {});
    auto* loud = new TFormLoud(f.settings, f.actions, timer, rule);
    QCOMPARE(loud->windowTitle(), QString("Skip Loud Audio Files"));
    QVERIFY(loud->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(loud->Label1->text(), QString("Time Interval:"));
    QCOMPARE(loud->Label3->text(), QString("Threshold:"));
    QCOMPARE(loud->GroupBox1->title(), QString("Current dB"));
    QCOMPARE(loud->Label5->text(), QString("Left Channel:"));
    QCOMPARE(loud->Label7->text(), QString("Right Channel:"));
    QCOMPARE(loud->CheckBox1->text(), QString("Enabled"));
    QCOMPARE(loud->Button1->text(), QString("Close"));
    QCOMPARE(loud->TrackBar1->minimum(), 1);
    QCOMPARE(loud->TrackBar1->maximum(), 10);
    QCOMPARE(loud->TrackBar2->minimum(), 0);
    QCOMPARE(loud->TrackBar2->maximum(), 20);
    QCOMPARE(loud->TrackBar1->value(), interval);
    QCOMPARE(loud->Label2->text(), intervalText);
    QCOMPARE(loud->TrackBar2->value(), threshold);
    QCOMPARE(loud->Label4->text(), thresholdText);
    // Sized to its contents.
    QCOMPARE(loud->height(), loud->Label1->y() + loud->Button1->y() + loud->Button1->height());
    // GroupBox1's x acts as the margin on both sides of the box.
    QCOMPARE(loud->width(), 2 * loud->GroupBox1->x() + loud->GroupBox1->width());

    // Each slider move updates its label and is written to the settings file immediately.
    loud->TrackBar1->setValue(7);
    QCOMPARE(loud->Label2->text(), QString("700 msec"));
    QCOMPARE(f.reloaded().readInteger("LoudInterval"), 7);
    loud->TrackBar2->setValue(20);
    QCOMPARE(loud->Label4->text(), QString("-20 dB"));
    QCOMPARE(f.reloaded().readInteger("LoudThreshold"), 20);
    // The window must be shown before the mouse click can reach its Close button.
    loud->show();
    QTest::mouseClick(loud->Button1, Qt::LeftButton);
    QVERIFY(closesAndFrees(loud));
}

void SoundWindowsTest::loudWindowSwitchesTheTimerAndShowsTheLevels()
{
    UiFixture f;
    QTimer timer;
    // The level source reports 0.5 on the left and silence on the right; the callback ignores its
    // first and third arguments.
    float levels[2] = {0.5f, 0.0f};
    playback::SkipLoudRule rule(f.settings, [&](uint32_t, float out[2], float) {
        out[0] = levels[0];
        out[1] = levels[1];
        return true;
    });
    auto* loud = new TFormLoud(f.settings, f.actions, timer, rule);
    // With nothing stored the rule starts off, so the box starts unticked.
    QVERIFY(!loud->CheckBox1->isChecked());
    loud->show();
    // The click lands 8 pixels from the left edge at mid-height, on the check indicator.
    QTest::mouseClick(loud->CheckBox1, Qt::LeftButton, {},
                      QPoint(8, loud->CheckBox1->height() / 2));
    // Ticking the box starts the shared timer, which keeps running after the window is deleted.
    QVERIFY(timer.isActive());
    delete loud;

    // A window opened while the rule is on shows it ticked, and the levels every 100 ms.
    loud = new TFormLoud(f.settings, f.actions, timer, rule);
    QVERIFY(loud->CheckBox1->isChecked());
    loud->show();
    // Pulls the levels through the callback once, so the window has values to show on its next
    // tick.
    rule.GetVULevel(1);
    // The left label shows 20 × log10(0.5) ≈ -6.02 dB, formatted with 15 significant digits in the
    // current locale.
    QTRY_COMPARE_WITH_TIMEOUT(loud->Label6->text(),
                              QLocale().toString(20 * std::log10(0.5), 'g', 15), 300);
    // A level of 0 has no finite dB value; the label shows -1000 instead.
    QCOMPARE(loud->Label8->text(), QString("-1000"));
    QTest::mouseClick(loud->CheckBox1, Qt::LeftButton, {},
                      QPoint(8, loud->CheckBox1->height() / 2));
    // Unticking the box stops the timer again.
    QVERIFY(!timer.isActive());
    delete loud;
}

void SoundWindowsTest::limitDateCountsNewerFilesInHundreds()
{
    // The limit is stored in the locale's short date format, so the window has to parse that same
    // format.
    UiFixture f({"LimitDateValue=" + QLocale().toString(QDate(2020, 3, 1), QLocale::ShortFormat)});
    QStringList paths;
    // Makes 270 files named f000 to f269 in list order.
    for (int i = 0; i < 270; ++i) {
        const QString path = f.dir.filePath(QString("f%1.mp3").arg(i, 3, 10, QChar('0')));
        // Twenty files from before the limit day, spread through the list.
        const QDateTime when = i % 13 == 0 && i < 260 ? QDateTime(QDate(2020, 2, 29), QTime(23, 0))
                                                      : QDateTime(QDate(2020, 3, 1), QTime(0, 0));
        // Files where i is a multiple of 13 below 260 (0, 13, …, 247: twenty in all) date from
        // 23:00 the day before the limit; the other 250 are stamped at midnight on the limit day,
        // which counts as newer.
        QVERIFY(setModified(path, when));
        paths << path;
    }
    library::test::FakeHost host;
    library::Favorites favorites(f.dir.filePath("favorites.txt"));
    library::TrackSelection selection(host, f.settings, favorites);
    selection.replaceMusicList(library::MusicList::fromOrdered(paths));

    auto* window = new TFormLimitDate(f.settings, f.actions, selection);
    QCOMPARE(window->windowTitle(), QString("Skip Old Audio Files"));
    QCOMPARE(window->DateTimePicker1->date(), QDate(2020, 3, 1));
    // The count runs in a child NewerFileCounter, so the test can find it and spy on its progress.
    auto* counter = window->findChild<NewerFileCounter*>();
    QVERIFY(counter);
    QSignalSpy progress(counter, &NewerFileCounter::progress);
    QSignalSpy shown(window, &TFormLimitDate::countShown);
    // Waits up to 5 s for the finished count, because counting does not finish inside the
    // constructor.
    QVERIFY(shown.wait(5000));
    QCOMPARE(shown.first().first().toLongLong(), 250);
    // Progress is reported at each full hundred, 100 and 200, and not for the remaining 50.
    QCOMPARE(progress.count(), 2);
    QCOMPARE(progress.at(0).first().toLongLong(), 100);
    QCOMPARE(progress.at(1).first().toLongLong(), 200);
    QCOMPARE(window->Label3->text(), QString("250"));
    QVERIFY(window->Label3->font().bold());
    // The box is enabled because at least one newer file exists.
    QVERIFY(window->CheckBox1->isEnabled());
    // Label1's position serves as the margin beyond the button on both the right and the bottom.
    QCOMPARE(window->width(),
             window->Label1->x() + window->Button1->x() + window->Button1->width());
    QCOMPARE(window->height(),
             window->Label1->y() + window->Button1->y() + window->Button1->height());
    delete window;
}

void SoundWindowsTest::limitDateOffersEnabledOnlyAfterANewerFile()
{
    UiFixture f;
    const QString file = f.dir.filePath("a.mp3");
    // A single file dated 5 May 2010.
    QVERIFY(setModified(file, QDateTime(QDate(2010, 5, 5), QTime(12, 0))));
    library::test::FakeHost host;
    library::Favorites favorites(f.dir.filePath("favorites.txt"));
    library::TrackSelection selection(host, f.settings, favorites);
    selection.replaceMusicList(library::MusicList::fromOrdered({file}));

    // No stored limit: the picker starts at 1 January 2000 and the file is newer.
    auto* window = new TFormLimitDate(f.settings, f.actions, selection);
    QCOMPARE(window->DateTimePicker1->date(), QDate(2000, 1, 1));
    // The box stays disabled until a count has found a newer file.
    QVERIFY(!window->CheckBox1->isEnabled());
    QSignalSpy shown(window, &TFormLimitDate::countShown);
    QVERIFY(shown.wait(5000));
    QCOMPARE(window->Label3->text(), QString("1"));
    QVERIFY(window->CheckBox1->isEnabled());
    // Opening with no stored limit writes none.
    QVERIFY(!f.reloaded().valueExists("LimitDateValue"));

    // A day later than every file: nothing to offer.
    window->DateTimePicker1->setDate(QDate(2010, 5, 6));
    // Changing the date disables the box at once, before the new count finishes.
    QVERIFY(!window->CheckBox1->isEnabled());
    QVERIFY(shown.wait(5000));
    QCOMPARE(window->Label3->text(), QString("0"));
    QVERIFY(!window->CheckBox1->isEnabled());
    delete window;
}

void SoundWindowsTest::limitDatePickerWritesTheLimitAndSwitchesTheRuleOff()
{
    UiFixture f;
    const QString a = f.dir.filePath("a.mp3");
    const QString b = f.dir.filePath("b.mp3");
    // a is dated 10 January 2022 and b 1 February 2022, both at noon.
    QVERIFY(setModified(a, QDateTime(QDate(2022, 1, 10), QTime(12, 0))));
    QVERIFY(setModified(b, QDateTime(QDate(2022, 2, 1), QTime(12, 0))));
    library::test::FakeHost host;
    library::Favorites favorites(f.dir.filePath("favorites.txt"));
    library::TrackSelection selection(host, f.settings, favorites);
    // The fake host reports the selection's current file, so the skip-old rule tests the file
    // actually chosen.
    host.currentFile = [&] { return selection.CurrentFile(); };
    selection.replaceMusicList(library::MusicList::fromOrdered({a, b}));
    selection.SiradakiSarkiCal(0);
    // The rule is switched on before the window opens, so the window must show it ticked.
    selection.skipOldRule().setSkipOldEnabled(true);

    // Opened while the rule is on: ticked, and the playing file tested again. With no limit
    // stored the test compares with now, so both files are old: the skipping stops without
    // starting anything.
    auto* window = new TFormLimitDate(f.settings, f.actions, selection);
    QVERIFY(window->CheckBox1->isChecked());
    // Only a has been started; the retest on opening starts nothing more.
    QCOMPARE(host.started, QStringList({a}));
    QSignalSpy shown(window, &TFormLimitDate::countShown);
    QVERIFY(shown.wait(5000));

    // Picking a date writes the limit and switches the rule off, which unticks the box.
    window->DateTimePicker1->setDate(QDate(2022, 1, 10));
    QVERIFY(!selection.skipOldRule().SkipOldEnabled());
    QVERIFY(!window->CheckBox1->isChecked());
    const QString stored = QLocale().toString(QDate(2022, 1, 10), QLocale::ShortFormat);
    QFile ini(f.settings.filePath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The limit is written in the short locale format with a CRLF line ending.
    QVERIFY(QString::fromUtf8(ini.readAll()).contains("LimitDateValue=" + stored + "\r\n"));
    QVERIFY(shown.wait(5000));
    QCOMPARE(window->Label3->text(), QString("2")); // a was modified on the day itself

    // A day later a is old: ticking the box moves on to b at once.
    window->DateTimePicker1->setDate(QDate(2022, 1, 11));
    QVERIFY(shown.wait(5000));
    QCOMPARE(window->Label3->text(), QString("1"));
    QVERIFY(window->CheckBox1->isEnabled());
    // Clicking the now enabled box switches the rule on, and the old current file a is skipped to
    // b at once.
    window->CheckBox1->click();
    QVERIFY(selection.skipOldRule().SkipOldEnabled());
    QCOMPARE(host.started, QStringList({a, b}));
    delete window;
}

void SoundWindowsTest::fixedWindowsShowTheirWholeCaptionAndNoMaximiseBox()
{
    UiFixture f;
    EffectSwitches switches(f.actions);
    playback::SoundShaping shaping(f.settings, switches);
    QTimer timer;
    playback::SkipLoudRule rule(f.settings, {});
    library::test::FakeHost host;
    library::Favorites favorites(f.dir.filePath("favorites.txt"));
    library::TrackSelection selection(host, f.settings, favorites);
    // One window of each kind, each built on its own collaborators, checked against the same
    // window rules.
    const QList<QWidget*> windows{new TFormEqualizer(f.settings, f.actions, shaping),
                                  new TFormLoud(f.settings, f.actions, timer, rule),
                                  new TFormLimitDate(f.settings, f.actions, selection)};
    for (QWidget* w : windows) {
        const Qt::WindowFlags flags = w->windowFlags();
        // QVERIFY2 puts the window title in the failure message, so a failure names the window
        // that failed.
        QVERIFY2(!flags.testFlag(Qt::WindowMaximizeButtonHint), qPrintable(w->windowTitle()));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint) &&
                flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!w->windowIcon().isNull());
        QCOMPARE(w->minimumSize(), w->maximumSize());
        // The fixed width must be at least what captionFitWidth reports for the title, so the
        // title bar is not cut off.
        QVERIFY2(w->width() >= captionFitWidth(w), qPrintable(w->windowTitle()));
        delete w;
    }
}

void SoundWindowsTest::aVerticalSliderFillsFromTheBottom_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("filled");
    // Position 20 puts the reverb off at the bottom with no fill; position 0 means full reverb,
    // with the groove filled.
    QTest::newRow("reverb off") << 20 << false;
    QTest::newRow("reverb full") << 0 << true;
}

// The reverb slider stands at the bottom when off: its groove shows no fill then, and is
// filled from the bottom up to the handle as the reverb grows.
void SoundWindowsTest::aVerticalSliderFillsFromTheBottom()
{
    QFETCH(int, position);
    QFETCH(bool, filled);
    UiFixture f;
    EffectSwitches switches(f.actions);
    playback::SoundShaping shaping(f.settings, switches);
    auto* eq = new TFormEqualizer(f.settings, f.actions, shaping);
    // A magenta highlight makes the filled part of the groove easy to tell apart from the style's
    // own colours.
    QPalette marked = eq->TrackBar4->palette();
    marked.setColor(QPalette::Highlight, QColor(255, 0, 255));
    eq->TrackBar4->setPalette(marked);
    eq->TrackBar4->setValue(position);
    // grab() renders the slider into an image without the window being shown.
    const QImage shot = eq->TrackBar4->grab().toImage();
    // The groove runs down the middle; the tick marks beside it may take the colour too.
    int magenta = 0;
    const int x = shot.width() / 2;
    for (int y = 0; y < shot.height(); ++y) {
        const QColor c = shot.pixelColor(x, y);
        // A pixel counts as magenta when red and blue are both above 150 and green is below 100;
        // the bool adds 0 or 1.
        magenta += c.red() > 150 && c.blue() > 150 && c.green() < 100;
    }
    // The groove counts as filled when more than half of the middle column is magenta: with a
    // 200-pixel-high image, more than 100 pixels.
    QCOMPARE(magenta > shot.height() / 2, filled);
    delete eq;
}

QTEST_MAIN(SoundWindowsTest)
#include "sound_windows_test.moc"
