// Track changes and transport commands on the whole player (in this process), heard through
// the WAV output: a natural end joins the next track with no gap, in list order and shuffled,
// and every command that cuts the sound in the middle of a track ramps it out and in.
#include "PlayerFixture.h"

#include "MidiFixture.h"
#include "app/FileCommands.h"
#include "audio/decoders/SoundFontCache.h"
#include "playback/SoundShaping.h"
#include "playback/loudness/PeakLevelNormalization.h"
#include "playback/loudness/PeakScan.h"
#include "stats/StatisticsStore.h"
#include "ui/TControlForm.h"

#include <QAction>
#include <QSlider>
#include <QTest>

#include <cmath>

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int kRate = 44100;

// The longest run of frames in [first, end) where both sides are digital silence or nearly
// (below -60 dBFS): a gap in the sound.
int64_t longestSilence(const Pcm& pcm, int64_t first)
{
    const std::vector<double> left = extract(pcm, 0);
    const std::vector<double> right = extract(pcm, 1);
    int64_t longest = 0;
    int64_t run = 0;
    for (size_t i = size_t(first); i < left.size(); ++i) {
        run = std::abs(left[i]) < 1e-3 && std::abs(right[i]) < 1e-3 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The largest step from one sample to the next, over both sides, from `first` on.
double largestStep(const Pcm& pcm, int64_t first)
{
    double largest = 0;
    for (int side : {0, 1}) {
        const std::vector<double> x = extract(pcm, side);
        for (size_t i = size_t(std::max<int64_t>(first, 1)); i < x.size(); ++i) {
            largest = std::max(largest, std::abs(x[i] - x[i - 1]));
        }
    }
    return largest;
}

int64_t firstLoud(const Pcm& pcm)
{
    const auto loud = loudSegments(extract(pcm, 0), 441, -40);
    return loud.empty() ? -1 : loud.front().first;
}

qint64 finishes(PlayerFixture& p, const QString& name)
{
    sqlite::Statement q =
        p.app->statistics().database().prepare("select FINISH from FILES where FILENAME=?;");
    q.bind(1, name);
    return q.step() == sqlite::Statement::Step::Row ? q.columnInt64(0) : -1;
}

// The frames of the recording's left side that belong to a tone of about `hz` (half-periods of
// that length between zero crossings), over the whole recording.
int64_t framesOfTone(const Pcm& pcm, double hz)
{
    const std::vector<double> x = extract(pcm, 0);
    const double half = kRate / hz / 2;
    int64_t frames = 0;
    int64_t last = -1;
    for (size_t i = 1; i < x.size(); ++i) {
        if ((x[i - 1] < 0) != (x[i] < 0)) {
            const int64_t at = int64_t(i);
            if (last >= 0 && std::abs(double(at - last) - half) < 1.5) {
                frames += at - last;
            }
            last = at;
        }
    }
    return frames;
}

} // namespace

class TransitionsTest : public QObject
{
    Q_OBJECT
private slots:
    void aNaturalEndJoinsTheNextTrackWithNoGap_data();
    void aNaturalEndJoinsTheNextTrackWithNoGap();
    void aStopInTheLastMomentsDoesNotStartTheNext();
    void transportCommandsRampTheSoundWithoutMovingIt();
    void whatIsShownBelongsToTheTrackHeardUntilTheNextIsHeard();
    void aMidiFileStartsWithoutReadingItsFont();
    void aTrackThatEndsBeforeItIsAdoptedStillMovesOn();
};

void TransitionsTest::aNaturalEndJoinsTheNextTrackWithNoGap_data()
{
    QTest::addColumn<bool>("shuffle");
    QTest::newRow("list order") << false;
    QTest::newRow("shuffled") << true;
}

// Whole cycles of each tone end on a zero crossing, and each starts on one, so the joined
// sound has no step either; any gap shows as a run of silence.
void TransitionsTest::aNaturalEndJoinsTheNextTrackWithNoGap()
{
    QFETCH(bool, shuffle);
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 441, 4));
    QVERIFY(makeTone(p.music("b.flac"), 661.5, 4));
    QVERIFY(makeTone(p.music("c.mp3"), 882, 4));
    p.start({shuffle ? "Shuffle=ON" : "Shuffle=OFF"});
    QVERIFY(processEventsUntil([&] { return p.channel() != 0; }));
    QStringList order{p.selection().CurrentFileName()};
    // Two natural ends; the caption follows each new track once its sound is heard.
    QVERIFY(processEventsUntil(
        [&] {
            const QString now = p.selection().CurrentFileName();
            if (now != order.last()) {
                order << now;
            }
            return order.size() == 3;
        },
        20000));
    QVERIFY(p.hearMore(kRate / 2));
    QCOMPARE(p.app->controlForm().windowTitle().endsWith(order.last()), true);
    QCOMPARE(finishes(p, order[0]), 1);
    QCOMPARE(finishes(p, order[1]), 1);

    const Pcm heard = p.heard();
    const int64_t start = firstLoud(heard);
    QVERIFY(start >= 0);
    QCOMPARE_LT(longestSilence(heard, start), kRate * 5 / 1000);
    // The first track played whole before the next: its tone fills the first 3.9 s.
    const QString first = order[0];
    const double expected = first.startsWith('a') ? 441 : first.startsWith('b') ? 661.5 : 882;
    QCOMPARE_LT(
        std::abs(dominantFrequency(extract(heard, 0, start + kRate * 3, 8192), kRate) - expected),
        3.0);
}

void TransitionsTest::aStopInTheLastMomentsDoesNotStartTheNext()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 441, 4));
    QVERIFY(makeTone(p.music("b.wav"), 882, 4));
    p.start();
    QVERIFY(processEventsUntil([&] { return p.channel() != 0; }));
    const QString first = p.selection().CurrentFileName();
    const QString other = first == "a.wav" ? "b.wav" : "a.wav";
    const double tone = first == "a.wav" ? 441 : 882;
    // The next track waits on the output behind the last fraction of a second of this one.
    QVERIFY(processEventsUntil([&] { return p.playback().preloadQueued(); }, 10000));
    QCOMPARE(p.playback().preloadedPath(), p.music(other));
    p.actions().Stop1->trigger();
    QVERIFY(p.playback().preloadedPath().isEmpty());
    QVERIFY(p.hearMore(kRate));
    QCOMPARE(p.selection().CurrentFileName(), first);
    QCOMPARE(finishes(p, first), 0);
    // Nothing of the next track was heard: every loud stretch is the first tone.
    const Pcm heard = p.heard();
    const auto loud = loudSegments(extract(heard, 0), 441, -40);
    QVERIFY(!loud.empty());
    for (const Segment& s : loud) {
        const int64_t n = std::min<int64_t>(s.count, 4096);
        if (n >= 2048) {
            QCOMPARE_LT(std::abs(dominantFrequency(extract(heard, 0, s.first, n), kRate) - tone),
                        10.0);
        }
    }
}

// Pause, Play, a seek on the slider, Rewind, Forward, Stop, Play and Next, each in the middle of
// a -6 dBFS tone: the output never steps further from one sample to the next than the tone
// itself does. A paused track resumes exactly where it stood.
void TransitionsTest::transportCommandsRampTheSoundWithoutMovingIt()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 440, 30));
    QVERIFY(makeTone(p.music("b.wav"), 440, 30));
    p.start();
    QVERIFY(processEventsUntil([&] { return p.channel() != 0; }));
    const QString other = p.selection().CurrentFileName() == "a.wav" ? "b.wav" : "a.wav";
    QVERIFY(p.hearMore(kRate / 2));

    const audio::Handle a = p.channel();
    p.actions().Pause1->trigger();
    QVERIFY(p.hearMore(kRate / 10));
    const int64_t paused = audio::position(a);
    QVERIFY(p.hearMore(kRate / 10));
    QCOMPARE(audio::position(a), paused);
    p.actions().Play1->trigger();
    QCOMPARE(audio::position(a), paused);
    QVERIFY(p.hearMore(kRate / 5));
    QCOMPARE_GT(audio::position(a), paused);

    p.player().TrackBar1Change(20);
    QVERIFY(p.hearMore(kRate / 5));
    p.actions().Rewind1->trigger();
    QVERIFY(p.hearMore(kRate / 5));
    p.actions().FastForward1->trigger();
    QVERIFY(p.hearMore(kRate / 5));
    p.actions().Stop1->trigger();
    QVERIFY(p.hearMore(kRate / 10));
    p.actions().Play1->trigger();
    QVERIFY(p.hearMore(kRate / 5));
    p.player().TrackBar1Change(30);
    QVERIFY(p.hearMore(kRate / 5));
    p.actions().Next1->trigger();
    QVERIFY(p.waitForTrack(other));
    QVERIFY(p.hearMore(kRate / 2));

    const Pcm heard = p.heard();
    // The tone's own largest step (a sine of amplitude 0.5), and one step of 16-bit rounding.
    const double own = 2 * 0.5 * std::sin(M_PI * 440 / kRate) + 2.0 / 32768;
    QCOMPARE_LE(largestStep(heard, 0), own);
}

// While the next track is made ready in the last seconds of this one, its peak, boost and
// rate are found and set on its own channel; what the file information and the tempo controls
// work with stays the playing track's until the next one is heard. A tempo change in those
// seconds keeps the playing track at its own rate and reaches the next one at its own.
void TransitionsTest::whatIsShownBelongsToTheTrackHeardUntilTheNextIsHeard()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 441, 4, 44100, 2, {}, 0.9));
    QVERIFY(makeTone(p.music("b.wav"), 480, 4, 48000, 2, {}, 0.6));
    p.start({"PeakLevelNormalization=ON"});
    QVERIFY(processEventsUntil([&] { return p.channel() != 0 && !p.playback().measuring(); }));
    const QString first = p.selection().CurrentFileName();
    const QString second = first == "a.wav" ? "b.wav" : "a.wav";
    const int firstRate = first == "a.wav" ? 44100 : 48000;
    const int secondRate = first == "a.wav" ? 48000 : 44100;
    const int firstPeak = playback::peakScan(p.music(first));
    const int secondPeak = playback::peakScan(p.music(second));
    QVERIFY(firstPeak > 0 && secondPeak > 0 && firstPeak != secondPeak);

    playback::PeakLevelNormalization& loudness = p.player().normalization();
    playback::SoundShaping& shaping = p.sound().shaping();
    QCOMPARE(loudness.PeakLevel(), firstPeak);
    const float firstBoost = loudness.VolumeBoostLevel();
    QCOMPARE_GT(firstBoost, 1.0f);
    QCOMPARE(shaping.tempo().PlaybackFrequency, firstRate);
    const QString shownFirst = p.app->fileCommands().informationText();
    QVERIFY(shownFirst.contains("Peak Level: " + QString::number(firstPeak)));

    // The next track is ready: measured, boosted and at its own rate on its own channel.
    QVERIFY(processEventsUntil([&] { return p.playback().preloadedChannel() != 0; }, 10000));
    const audio::Handle current = p.channel();
    const audio::Handle next = p.playback().preloadedChannel();
    float value = 0;
    QVERIFY(audio::getAttribute(next, audio::Attribute::Volume, value));
    QVERIFY(value != firstBoost);
    QCOMPARE(p.selection().CurrentFileName(), first);
    QCOMPARE(loudness.PeakLevel(), firstPeak);
    QCOMPARE(loudness.VolumeBoostLevel(), firstBoost);
    QCOMPARE(p.app->fileCommands().informationText(), shownFirst);
    QCOMPARE(shaping.tempo().PlaybackFrequency, firstRate);

    // Tempo and pitch set again (the equaliser window's sliders) in these seconds.
    shaping.tempo().PlaybackPitch = 1;
    shaping.BassTempoDegistir();
    QVERIFY(audio::getAttribute(current, audio::Attribute::TempoFreq, value));
    QCOMPARE(value, float(firstRate));
    QVERIFY(audio::getAttribute(next, audio::Attribute::TempoFreq, value));
    QCOMPARE(value, float(secondRate));
    QVERIFY(audio::getAttribute(next, audio::Attribute::TempoPitch, value));
    QCOMPARE(value, 1.0f);

    // Heard: now the shown values are the next track's.
    QVERIFY(processEventsUntil([&] { return p.selection().CurrentFileName() == second; }, 10000));
    QCOMPARE(p.channel(), next);
    QCOMPARE(loudness.PeakLevel(), secondPeak);
    QVERIFY(audio::getAttribute(next, audio::Attribute::Volume, value));
    QCOMPARE(loudness.VolumeBoostLevel(), value);
    QVERIFY(p.app->fileCommands().informationText().contains("Peak Level: " +
                                                             QString::number(secondPeak)));
    QCOMPARE(shaping.tempo().PlaybackFrequency, secondRate);
}

// With MIDI files on the list, the synthesizer and its font are made ready while another track
// plays: a MIDI file chosen then starts at once, reading no font on the way, and its first
// note (on tick 0) sounds.
void TransitionsTest::aMidiFileStartsWithoutReadingItsFont()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 441, 2));
    QVERIFY(makeTone(p.music("b.wav"), 441, 20));
    MidiSong song;
    song.program = 80; // square lead: sounds from its first sample
    song.notes.push_back({0, 960, 81, 110});
    song.endTick = 1440;
    QFile midi(p.music("c.mid"));
    QVERIFY(midi.open(QIODevice::WriteOnly));
    midi.write(standardMidiFile(song));
    midi.close();
    p.start();
    QVERIFY(p.waitForTrack("b.wav"));
    QVERIFY(p.hearMore(kRate / 5));

    audio::detail::SoundFontCache& fonts = audio::detail::SoundFontCache::instance();
    fonts.waitForPrepared();
    const int64_t loads = fonts.fontLoads();
    p.actions().Next1->trigger();
    QCOMPARE(p.selection().CurrentFileName(), QString("c.mid"));
    QCOMPARE(fonts.fontLoads(), loads);
    QVERIFY(p.channel() != 0);
    QVERIFY(p.hearMore(kRate / 2));
    const Pcm heard = p.heard();
    QCOMPARE_LT(
        std::abs(dominantFrequency(extract(heard, 0, heard.frames() - 8192, 8192), kRate) - 880.0),
        5.0);
}

// A next track of a few milliseconds joins the last one and has played out before the user-
// interface thread takes it over: it is heard once, its end is told once, and the player moves
// on.
void TransitionsTest::aTrackThatEndsBeforeItIsAdoptedStillMovesOn()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 441, 1));
    QVERIFY(makeTone(p.music("b.wav"), 441, 4));
    QVERIFY(makeTone(p.music("c.wav"), 2205, 0.01)); // 441 frames, 22 half-periods of 10
    QVERIFY(makeTone(p.music("d.wav"), 882, 4));
    p.start();
    QVERIFY(p.waitForTrack("b.wav"));
    QVERIFY(processEventsUntil([&] { return p.playback().preloadQueued(); }, 10000));
    QCOMPARE(p.playback().preloadedPath(), p.music("c.wav"));
    QVERIFY(processEventsUntil([&] { return p.selection().CurrentFileName() == "d.wav"; }, 10000));
    QVERIFY(p.hearMore(kRate / 2));
    QCOMPARE(finishes(p, "b.wav"), 1);
    QCOMPARE(finishes(p, "c.wav"), 1);
    QCOMPARE(p.selection().CurrentFileName(), QString("d.wav"));
    const int64_t heard = framesOfTone(p.heard(), 2205);
    QCOMPARE_GT(heard, 300);
    QCOMPARE_LT(heard, 600);
}

QTEST_MAIN(TransitionsTest)
#include "transitions_test.moc"
