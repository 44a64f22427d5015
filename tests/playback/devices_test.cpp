// The output device on the whole player against a private PulseAudio with two null sinks: the
// "Play Devices" window's choice, and the watch that follows the default output.
#include "PlayerFixture.h"
#include "PrivatePulse.h"

#include "ui/TFormDevices.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace velmora;
using namespace velmora::test;

namespace {

// The tone is there when the recording's strongest frequency is 440 Hz at about its level.
bool hearsTone(const Pcm& pcm)
{
    // Needs at least 4410 frames to measure. The tone is judged only on the recording's last 4410
    // frames, a tenth of a second at the 44100 rate passed to dominantFrequency, so silence caused
    // by output latency earlier in the recording doesn't count.
    if (pcm.frames() < 4410) {
        return false;
    }
    const std::vector<double> last = extract(pcm, 0, pcm.frames() - 4410, 4410);
    return rmsDb(last) > -15 && std::abs(dominantFrequency(last, 44100) - 440) < 5;
}

double silentDb(const Pcm& pcm)
{
    // An empty recording gives minus infinity, so a sink that captured nothing passes the below
    // -90 dB checks as silent.
    return pcm.frames() == 0 ? -INFINITY : rmsDb(extract(pcm));
}

// Play position of the fixture's current channel in seconds, converted from the byte position the
// audio layer reports.
double seconds(PlayerFixture& p)
{
    const audio::Handle ch = p.channel();
    return audio::bytesToSeconds(ch, audio::position(ch));
}

} // namespace

// Each slot runs against its own PulseAudio server: init starts it before every test and cleanup
// tears it down after, so a sink unloaded or a default changed in one test never carries into the
// next.
class DevicesTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void theChosenOutputPlaysAndTheWatchKeepsIt();
    void theWatchFollowsANewDefaultOutputWhereTheTrackWas_data();
    void theWatchFollowsANewDefaultOutputWhereTheTrackWas();
    void theWatchSleepsWhileTheMachineDoes();

private:
    std::unique_ptr<PrivatePulse> pulse_;
};

void DevicesTest::init()
{
    pulse_ = std::make_unique<PrivatePulse>(
        std::vector<std::pair<QString, QString>>{{"first", "First"}, {"second", "Second"}});
    QVERIFY2(pulse_->running(), qPrintable(pulse_->error()));
    // Every test starts with "first" as the default sink, which is why the player's output is
    // expected to open there.
    QCOMPARE(pulse_->pactl({"set-default-sink", "first"}).exitCode, 0);
}

void DevicesTest::cleanup()
{
    pulse_.reset();
}

void DevicesTest::theChosenOutputPlaysAndTheWatchKeepsIt()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 440, 20));
    p.start({}, "pulse");
    QVERIFY(p.waitForTrack("a.wav"));

    // The menu action opens exactly one devices window. Its list holds "System Default" followed
    // by each sink's description, with the default entry selected.
    p.actions().PlayDevices1->trigger();
    const QList<QWidget*> open = p.sound().openWindows();
    QCOMPARE(open.size(), 1);
    auto* window = qobject_cast<TFormDevices*>(open.first());
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Play Devices"));
    QStringList entries;
    for (int i = 0; i < window->ComboBox1->count(); ++i) {
        entries << window->ComboBox1->itemText(i);
    }
    QCOMPARE(entries, (QStringList{"System Default", "First", "Second"}));
    QCOMPARE(window->ComboBox1->currentIndex(), 0);

    // "System Default" does nothing: the same channel plays on.
    const audio::Handle before = p.channel();
    // Confirming with "System Default" selected must keep the same channel handle rather than
    // reopen the output.
    window->Button1->click();
    QCOMPARE(p.channel(), before);

    // Index 2 is "Second". Afterwards the window stays open and chosenDevice holds the choice,
    // while OutputDeviceName still reports "First".
    window->ComboBox1->setCurrentIndex(2);
    window->Button1->click();
    QVERIFY(window->isVisible());
    QCOMPARE(p.sound().devices().chosenDevice(), QString("Second"));
    QCOMPARE(p.sound().devices().OutputDeviceName(), QString("First"));
    // Gives the switch time to happen before the monitors start recording.
    processEventsFor(300);

    // Over two ticks of the watch: sound on the second sink only.
    auto first = pulse_->record("first.monitor");
    auto second = pulse_->record("second.monitor");
    processEventsFor(2300);
    const Pcm onFirst = first->stop();
    const Pcm onSecond = second->stop();
    QVERIFY(hearsTone(onSecond));
    QCOMPARE_LT(silentDb(onFirst), -90.0);
    QCOMPARE(p.sound().devices().chosenDevice(), QString("Second"));

    // The chosen output goes away: within a second the default output takes over.
    QString module;
    // The null sink's module number is the first tab-separated field of its line in the short
    // module list; unloading that module removes the chosen sink.
    const QStringList modules =
        QString::fromUtf8(pulse_->pactl({"list", "short", "modules"}).output).split('\n');
    for (const QString& line : modules) {
        if (line.contains("sink_name=second")) {
            module = line.section('\t', 0, 0);
        }
    }
    QVERIFY(!module.isEmpty());
    // Kept so the wait below can see the watch open a new channel.
    const audio::Handle chosen = p.channel();
    QCOMPARE(pulse_->pactl({"unload-module", module}).exitCode, 0);
    QVERIFY(processEventsUntil([&] { return p.channel() != chosen; }, 2000));
    // Losing the device also clears the remembered choice.
    QVERIFY(p.sound().devices().chosenDevice().isEmpty());
}

void DevicesTest::theWatchFollowsANewDefaultOutputWhereTheTrackWas_data()
{
    QTest::addColumn<bool>("playing");
    QTest::newRow("playing") << true;
    QTest::newRow("paused") << false;
}

void DevicesTest::theWatchFollowsANewDefaultOutputWhereTheTrackWas()
{
    QFETCH(bool, playing);
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 440, 20));
    p.start({}, "pulse");
    QVERIFY(p.waitForTrack("a.wav"));
    QCOMPARE(p.sound().devices().OutputDeviceName(), QString("First"));
    // A null sink starts with a long latency: wait for the sound to be heard a while.
    QVERIFY(processEventsUntil([&] { return seconds(p) > 1.0; }, 6000));
    if (!playing) {
        p.actions().Pause1->trigger();
    }
    const double where = seconds(p);
    QCOMPARE_GT(where, 1.0);
    const audio::Handle before = p.channel();

    auto second = pulse_->record("second.monitor");
    QCOMPARE(pulse_->pactl({"set-default-sink", "second"}).exitCode, 0);
    // Within a second of the change the output is opened again on the new default.
    QVERIFY(processEventsUntil([&] { return p.channel() != before; }, 1500));
    QCOMPARE(p.sound().devices().OutputDeviceName(), QString("Second"));
    // The position carries over. When paused it must be within 0.05 s. When playing it only has to
    // be within 1.2 s, because the track keeps moving while the wait above can last up to 1.5 s.
    QCOMPARE_LT(std::abs(seconds(p) - where), playing ? 1.2 : 0.05);
    if (playing) {
        QVERIFY(processEventsUntil([&] { return seconds(p) > where + 0.7; }, 6000));
    } else {
        processEventsFor(1000);
    }
    const Pcm onSecond = second->stop();

    QCOMPARE(audio::isActive(p.channel()) == audio::ActiveState::Playing, playing);
    QCOMPARE(p.playback().Paused(), !playing);
    if (playing) {
        QVERIFY(hearsTone(onSecond));
        QCOMPARE_GT(seconds(p), where);
    } else {
        QCOMPARE_LT(silentDb(onSecond), -90.0);
        QCOMPARE_LT(std::abs(seconds(p) - where), 0.05);
    }
}

void DevicesTest::theWatchSleepsWhileTheMachineDoes()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 440, 20));
    p.start({}, "pulse");
    QVERIFY(p.waitForTrack("a.wav"));
    const audio::Handle before = p.channel();

    // With true the watch timer stops, so the default-sink change below is ignored; with false the
    // timer runs again and picks up the change.
    p.app->WMPowerBroadcast(true);
    QVERIFY(!p.app->TimerDetectAudioPlug.isActive());
    QCOMPARE(pulse_->pactl({"set-default-sink", "second"}).exitCode, 0);
    processEventsFor(1500);
    QCOMPARE(p.channel(), before);
    QCOMPARE(p.sound().devices().OutputDeviceName(), QString("First"));

    p.app->WMPowerBroadcast(false);
    QVERIFY(processEventsUntil([&] { return p.channel() != before; }, 1500));
    QCOMPARE(p.sound().devices().OutputDeviceName(), QString("Second"));
}

QTEST_MAIN(DevicesTest)
#include "devices_test.moc"
