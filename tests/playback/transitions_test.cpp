// Track changes and transport commands on the whole player (in this process), heard through
// the WAV output: a natural end joins the next track with no gap, in list order and shuffled,
// and every command that cuts the sound in the middle of a track ramps it out and in.
#include "PlayerFixture.h"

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

} // namespace

class TransitionsTest : public QObject
{
    Q_OBJECT
private slots:
    void aNaturalEndJoinsTheNextTrackWithNoGap_data();
    void aNaturalEndJoinsTheNextTrackWithNoGap();
    void aStopInTheLastMomentsDoesNotStartTheNext();
    void transportCommandsRampTheSoundWithoutMovingIt();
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

QTEST_MAIN(TransitionsTest)
#include "transitions_test.moc"
