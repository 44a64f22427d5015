// The sound-shaping commands on the whole player (the main object in this process, its menu
// entries and windows), listened to through the WAV output.
#include "PlayerFixture.h"

#include "playback/loudness/PeakLevelNormalization.h"
#include "settings/SettingsStore.h"
#include "ui/TControlForm.h"
#include "ui/TFormEqualizer.h"
#include "ui/TFormLimitDate.h"
#include "ui/TFormLoud.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cmath>

using namespace velmora;
using namespace velmora::test;

namespace {

// The level of a sine of amplitude 0.5: 20 log10(0.5 / sqrt 2).
constexpr double kHalfScaleSineDb = -9.03;

// RMS in dB of one side (0 left, 1 right) over frames [first, first + count).
double sideDb(const Pcm& pcm, int side, int64_t first, int64_t count)
{
    return rmsDb(extract(pcm, side, first, count));
}

// The last `count` frames heard, one side.
double lastDb(const Pcm& pcm, int side, int64_t count = 4410)
{
    return sideDb(pcm, side, pcm.frames() - count, count);
}

template <typename W> W* lastWindow(PlayerFixture& p)
{
    const QList<QWidget*> open = p.sound().openWindows();
    return open.isEmpty() ? nullptr : qobject_cast<W*>(open.last());
}

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

class SoundPlayerTest : public QObject
{
    Q_OBJECT
private slots:
    void anEffectSwitchedOffLeavesTheSoundAtOnce();
    void anEffectLoadedOnTheMediaPlayerPlaysOnceOnTheLibrary();
    void channelModesSilenceOneSide();
    void theEqualizerWindowsBandsAndReverbAreHeard();
    void theSkipLoudRuleSkipsByThreshold_data();
    void theSkipLoudRuleSkipsByThreshold();
    void normalisationSwitchedOnReplaysTheTrackWhereItWas();
    void aNextDuringThePeakScanCancelsItAndThePeakIsRemembered();
    void theSkipOldRulePlaysTheLimitDayAndRetestsOnOpening();
};

void SoundPlayerTest::anEffectSwitchedOffLeavesTheSoundAtOnce()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 440, 8));
    p.start();
    QVERIFY(p.waitForTrack("a.wav"));
    // Both windows are anchored to the frames heard when each switch happened, never to a
    // count read after a wait: a slow run overshoots the wait, and the rotation starts with
    // both sides equal and comes back to equal every 1.2 s.
    const int64_t on = p.heardFrames();
    p.actions().Rotate1->trigger();
    QVERIFY(p.actions().Rotate1->isChecked());
    QVERIFY(p.hearMore(44100));
    const int64_t off = p.heardFrames();
    p.actions().Rotate1->trigger();
    QVERIFY(!p.actions().Rotate1->isChecked());
    QVERIFY(p.hearMore(22050));

    const Pcm pcm = p.heard();
    // Half a second into the rotation the sides are far apart ...
    QVERIFY(std::abs(sideDb(pcm, 0, on + 22050, 2205) - sideDb(pcm, 1, on + 22050, 2205)) > 3);
    // ... and 50 ms after the switch the tone is back, equal on both sides.
    for (int64_t f = off + 2205; f < off + 11025; f += 2205) {
        QCOMPARE_LT(std::abs(sideDb(pcm, 0, f, 2205) - kHalfScaleSineDb), 0.3);
        QCOMPARE_LT(std::abs(sideDb(pcm, 1, f, 2205) - kHalfScaleSineDb), 0.3);
    }
}

// Loading an effect while the media player plays switches to the library engine, whose start
// step attaches the effect the user just checked; the load must not add a second one.
void SoundPlayerTest::anEffectLoadedOnTheMediaPlayerPlaysOnceOnTheLibrary()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 440, 8));
    p.start({"Engine=MPlayer"});
    QVERIFY(processEventsUntil([&] { return p.selection().CurrentFileName() == "a.wav"; }));
    QVERIFY(p.actions().MPlayer1->isChecked());

    p.actions().Rotate1->trigger();
    QVERIFY(p.actions().Bass1->isChecked());
    QVERIFY(p.playback().engine() == playback::EngineKind::Bass);
    QVERIFY(p.hearMore(22050));

    const Pcm pcm = p.heard();
    const std::vector<Segment> sound = loudSegments(extract(pcm), 441, -40);
    QVERIFY(!sound.empty());
    // Rotation scales the sides by |sin a| and |cos a|: both together by 0.707 (-3 dB) whatever
    // the angle. Two instances would give about -6 dB. Every window of the sound heard is
    // judged: a second instance put on and re-made later would show as a dip wherever it is.
    const Segment& first = sound.front();
    QCOMPARE_GE(first.count, 11025);
    for (int64_t at = first.first + 2205; at + 2205 <= first.first + first.count; at += 2205) {
        const double left = sideDb(pcm, 0, at, 2205);
        const double right = sideDb(pcm, 1, at, 2205);
        const double both =
            10 * std::log10((std::pow(10, left / 10) + std::pow(10, right / 10)) / 2);
        QCOMPARE_LT(std::abs(both - (kHalfScaleSineDb - 3.01)), 0.2);
    }
}

void SoundPlayerTest::channelModesSilenceOneSide()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 440, 8));
    p.start();
    QVERIFY(p.waitForTrack("a.wav"));
    // The volume slider follows the output's volume (full) within 100 ms of the start.
    QVERIFY(processEventsUntil([&] { return p.app->controlForm().TrackBar2->value() == 8; }));
    const struct
    {
        QAction* mode;
        bool left;
        bool right;
    } steps[] = {
        {p.actions().LeftChannel, true, false},
        {p.actions().RightChannel, false, true},
        {p.actions().Stereo, true, true},
    };
    for (const auto& step : steps) {
        step.mode->trigger();
        QVERIFY(step.mode->isChecked());
        QVERIFY(p.hearMore(8820));
        const Pcm pcm = p.heard();
        for (int side : {0, 1}) {
            const bool sounds = side == 0 ? step.left : step.right;
            if (sounds) {
                QCOMPARE_LT(std::abs(lastDb(pcm, side) - kHalfScaleSineDb), 0.3);
            } else {
                QCOMPARE_LT(lastDb(pcm, side), -90.0);
            }
        }
    }
    QVERIFY(!p.actions().LeftChannel->isChecked() && !p.actions().RightChannel->isChecked());
}

void SoundPlayerTest::theEqualizerWindowsBandsAndReverbAreHeard()
{
    PlayerFixture p;
    // A quiet 1000 Hz tone, so that +15 dB does not clip, then two seconds of silence.
    QVERIFY(makeTone(p.music("a.wav"), 1000, 3.5, 44100, 2, {"-af", "apad=pad_dur=2"}, 0.05));
    p.start();
    QVERIFY(p.waitForTrack("a.wav"));
    p.actions().Equalizer->trigger();
    auto* eq = lastWindow<TFormEqualizer>(p);
    QVERIFY(eq);
    QVERIFY(eq->isVisible());

    const double dry = 20 * std::log10(0.05 / std::sqrt(2.0));
    const struct
    {
        int position;
        double gain;
    } steps[] = {{0, 15}, {30, -15}, {15, 0}};
    for (const auto& step : steps) {
        eq->TrackBar2->setValue(step.position);
        QVERIFY(p.hearMore(26460)); // the library works 0.4 s ahead
        QCOMPARE_LT(std::abs(lastDb(p.heard(), 0) - (dry + step.gain)), 1.0);
        QCOMPARE(p.app->settings().readInteger("Equalizer2"), step.position);
    }
    QVERIFY(fileText(p.program.filePath("settings.ini")).contains("Equalizer2=15\r\n"));

    // All the reverb: the tone rings on after it has ended, where it was silent before.
    eq->TrackBar4->setValue(0);
    QCOMPARE(eq->LabelReverb->text(), QString("20"));
    const std::vector<Segment> sound = loudSegments(extract(p.heard()), 441, -60);
    QVERIFY(!sound.empty());
    const int64_t tail = sound.front().first + int64_t(3.6 * 44100);
    QVERIFY(processEventsUntil([&] { return p.heardFrames() > tail + 4410; }, 10000));
    QCOMPARE_GT(rmsDb(extract(p.heard(), -1, tail, 4410)), -70.0);
}

void SoundPlayerTest::theSkipLoudRuleSkipsByThreshold_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("skipped");
    QTest::newRow("0 dB keeps a tone at -9 dB") << 0 << false;
    QTest::newRow("20 dB skips a tone at -9 dB") << 20 << true;
}

void SoundPlayerTest::theSkipLoudRuleSkipsByThreshold()
{
    QFETCH(int, threshold);
    QFETCH(bool, skipped);
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a_tone.wav"), 440, 8));
    QVERIFY(makeTone(p.music("b_silence.wav"), 440, 8, 44100, 2, {}, 0.0));
    p.start({QString("LoudThreshold=%1").arg(threshold), "LoudInterval=2",
             "LastPlayedFilename=" + p.music("a_tone.wav")});
    QVERIFY(p.waitForTrack("a_tone.wav"));

    p.actions().SkipLoudFiles1->trigger();
    auto* loud = lastWindow<TFormLoud>(p);
    QVERIFY(loud);
    QVERIFY(!loud->CheckBox1->isChecked());
    loud->CheckBox1->click();
    QVERIFY(p.app->TimerDetectLoudness.isActive());

    if (skipped) {
        QVERIFY(processEventsUntil(
            [&] { return p.selection().CurrentFileName() == "b_silence.wav"; }, 2000));
        QVERIFY(p.waitForTrack("b_silence.wav"));
    }
    // Silence is never skipped, and a tone below the threshold plays on.
    processEventsFor(1500);
    QCOMPARE(p.selection().CurrentFileName(), QString(skipped ? "b_silence.wav" : "a_tone.wav"));
    if (skipped) {
        QCOMPARE(loud->Label6->text(), QString("-1000"));
        QCOMPARE(loud->Label8->text(), QString("-1000"));
    } else {
        bool ok = false;
        QCOMPARE_LT(std::abs(QLocale().toDouble(loud->Label6->text(), &ok) - kHalfScaleSineDb),
                    0.3);
        QVERIFY(ok);
    }

    loud->CheckBox1->click();
    QVERIFY(!p.app->TimerDetectLoudness.isActive());
}

void SoundPlayerTest::normalisationSwitchedOnReplaysTheTrackWhereItWas()
{
    PlayerFixture p;
    const double amplitude = 3000.0 / 32768;
    QVERIFY(makeTone(p.music("quiet.wav"), 440, 8, 44100, 2, {}, amplitude));
    p.start({"PeakLevelNormalizationMaxBoostRatio=7", "PeakLevelNormalizationMaxFileSizeMB=1"});
    QVERIFY(p.waitForTrack("quiet.wav"));
    QVERIFY(!p.actions().PeakLevelNormalization1->isChecked());
    QVERIFY(p.hearMore(44100));
    QCOMPARE_LT(std::abs(peak(extract(p.heard(), 0, p.heardFrames() - 4410)) - amplitude), 0.005);

    // Judged against the position just before the switch and the time the switch took, so a
    // loaded machine moves both alike.
    const audio::Handle before = p.channel();
    const double was = audio::bytesToSeconds(before, audio::position(before));
    QElapsedTimer switching;
    switching.start();
    p.actions().PeakLevelNormalization1->trigger();
    QVERIFY(p.actions().PeakLevelNormalization1->isChecked());
    const QString stored = fileText(p.program.filePath("settings.ini"));
    for (const char* line :
         {"PeakLevelNormalization=ON\r\n", "PeakLevelNormalizationMaxBoostRatio=3\r\n",
          "PeakLevelNormalizationMaxFileSizeMB=100\r\n"}) {
        QVERIFY2(stored.contains(line), line);
    }
    // The same file goes on from where it was, five times louder (32768/3000 cubed, at most 5),
    // once its peak scan on the worker is done.
    QTRY_VERIFY(!p.playback().measuring());
    QCOMPARE(p.selection().CurrentFileName(), QString("quiet.wav"));
    const audio::Handle ch = p.channel();
    const double now = audio::bytesToSeconds(ch, audio::position(ch));
    const double elapsed = switching.elapsed() / 1000.0;
    QCOMPARE_GE(now, was - 0.05);
    QCOMPARE_LE(now, was + elapsed + 0.05);
    const playback::PeakLevelNormalization& n = p.player().normalization();
    QCOMPARE_LT(std::abs(n.PeakLevel() - 3000), 3);
    QCOMPARE(n.VolumeBoostLevel(), 5.0f);
    QVERIFY(p.hearMore(22050));
    QCOMPARE_LT(std::abs(peak(extract(p.heard(), 0, p.heardFrames() - 4410)) - 5 * amplitude),
                0.02);

    p.actions().PeakLevelNormalization1->trigger();
    QVERIFY(fileText(p.program.filePath("settings.ini")).contains("PeakLevelNormalization=OFF"));
    QCOMPARE(n.VolumeBoostLevel(), 1.0f);
    QVERIFY(p.hearMore(22050));
    QCOMPARE_LT(std::abs(peak(extract(p.heard(), 0, p.heardFrames() - 4410)) - amplitude), 0.005);
}

// The peak scan runs on a worker: the window stays free, and a Next pressed before the scan is
// done cancels it, so the scanned file never sounds and lends the next one nothing. A file
// measured once is remembered: playing it again starts without a scan.
void SoundPlayerTest::aNextDuringThePeakScanCancelsItAndThePeakIsRemembered()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a long.flac"), 660, 120, 44100, 2, {}, 0.1));
    QVERIFY(makeTone(p.music("b quiet.wav"), 440, 8, 44100, 2, {}, 0.25));
    p.start({"PeakLevelNormalization=ON", "LastPlayedFilename=" + p.music("a long.flac")});
    QVERIFY(processEventsUntil(
        [&] { return p.selection().CurrentFileName() == "a long.flac" && p.channel() != 0; }));
    playback::PeakLevelNormalization& n = p.player().normalization();
    // Nothing plays the file before its measure; no event is let in before Next.
    QVERIFY(p.playback().measuring());
    QCOMPARE(audio::isActive(p.channel()), audio::ActiveState::Stopped);
    p.actions().Next1->trigger();

    QCOMPARE(p.selection().CurrentFileName(), QString("b quiet.wav"));
    QCOMPARE(n.cancelledScans(), 1);
    QTRY_VERIFY(!p.playback().measuring());
    QVERIFY(!n.remembered(p.music("a long.flac")));
    QVERIFY(n.remembered(p.music("b quiet.wav")));
    QCOMPARE_LT(std::abs(n.PeakLevel() - 8192), 100);
    QCOMPARE(n.VolumeBoostLevel(), 5.0f);
    QVERIFY(p.hearMore(44100));
    const Pcm heard = p.heard();
    QCOMPARE_LT(
        std::abs(dominantFrequency(extract(heard, 0, heard.frames() - 8192, 8192), 44100) - 440),
        5.0);
    const auto loud = loudSegments(extract(heard, 0), 441, -40);
    QVERIFY(!loud.empty());
    // The long file never sounded: the first sound is the next file's tone.
    QCOMPARE_LT(
        std::abs(dominantFrequency(extract(heard, 0, loud.front().first, 4096), 44100) - 440), 5.0);

    // Played again: the measure is remembered, so the start step completes at once.
    p.actions().Previous1->trigger();
    QCOMPARE(p.selection().CurrentFileName(), QString("a long.flac"));
    QVERIFY(p.playback().measuring());
    QTRY_VERIFY_WITH_TIMEOUT(!p.playback().measuring(), 60000);
    QVERIFY(n.remembered(p.music("a long.flac")));
    p.actions().Next1->trigger();
    QVERIFY(!p.playback().measuring());
    QCOMPARE(n.cancelledScans(), 1);
    QCOMPARE(n.VolumeBoostLevel(), 5.0f);
}

// The limit day D: a file modified late on the day before is skipped, one modified early on D
// itself plays. Reopening the window while the rule is on tests the playing file again.
void SoundPlayerTest::theSkipOldRulePlaysTheLimitDayAndRetestsOnOpening()
{
    PlayerFixture p;
    const QDate day(2021, 6, 15);
    const struct
    {
        const char* name;
        QDateTime modified;
    } files[] = {
        {"a_before.wav", QDateTime(day.addDays(-1), QTime(23, 59))},
        {"b_on_the_day.wav", QDateTime(day, QTime(0, 1))},
        {"c_later.wav", QDateTime(day.addDays(3), QTime(12, 0))},
    };
    for (const auto& f : files) {
        QVERIFY(makeTone(p.music(f.name), 440, 8));
        QVERIFY(setModified(p.music(f.name), f.modified));
    }
    p.start({"LimitDateValue=" + QLocale().toString(day, QLocale::ShortFormat),
             "LastPlayedFilename=" + p.music("a_before.wav")});
    QVERIFY(p.waitForTrack("a_before.wav"));

    p.actions().SkipOldAudioFiles1->trigger();
    auto* window = lastWindow<TFormLimitDate>(p);
    QVERIFY(window);
    QCOMPARE(window->DateTimePicker1->date(), day);
    QSignalSpy shown(window, &TFormLimitDate::countShown);
    QVERIFY(shown.wait(5000));
    QCOMPARE(window->Label3->text(), QString("2"));
    QVERIFY(window->CheckBox1->isEnabled());

    window->CheckBox1->click();
    QVERIFY(p.selection().skipOldRule().SkipOldEnabled());
    QVERIFY(p.waitForTrack("b_on_the_day.wav"));
    processEventsFor(300);
    QCOMPARE(p.selection().CurrentFileName(), QString("b_on_the_day.wav"));
    window->close();
    QVERIFY(processEventsUntil([&] { return p.sound().openWindows().isEmpty(); }));

    // A limit a day later makes the playing file old; the window opened again shows the rule on
    // and moves on at once.
    p.app->settings().writeDate("LimitDateValue", day.addDays(1));
    p.actions().SkipOldAudioFiles1->trigger();
    window = lastWindow<TFormLimitDate>(p);
    QVERIFY(window);
    QVERIFY(window->CheckBox1->isChecked());
    QCOMPARE(p.selection().CurrentFileName(), QString("c_later.wav"));
}

QTEST_MAIN(SoundPlayerTest)
#include "sound_player_test.moc"
