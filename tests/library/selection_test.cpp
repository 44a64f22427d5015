/*
 * Tests the track picker against a FakeHost that records each started path and logs each host call
 * as a "kind:detail" string. The settings and favourites files live in a temporary directory.
 * SetUp points the fake's currentFile back at the selection so the fake can ask which file is
 * current. The cases cover list order, shuffle rounds and replay, the spread of not-yet-played
 * picks, walking the history, loop, the empty-list balloon, what a start records and shows, failed
 * starts, resuming a stored position, skipping old files and storing the mode switches.
 */
#include "FakeHost.h"

#include "library/Favorites.h"
#include "library/TrackSelection.h"
#include "settings/SettingsStore.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

using namespace velmora::library;
using velmora::SettingsStore;
using velmora::library::test::FakeHost;

namespace {

QStringList paths(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QString("/music/%1.mp3").arg(i, 2, 10, QChar('0'));
    return list;
}

class Selection : public ::testing::Test
{
protected:
    // Declared first because the settings and favourites members below take their file paths from
    // it, and members are constructed in declaration order.
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("settings.ini")};
    Favorites favorites{dir.filePath("favorites.txt")};
    FakeHost host;
    // Built last, after the host, settings and favourites it is given.
    TrackSelection selection{host, settings, favorites, 1234};

    void SetUp() override
    {
        // Set here rather than in the member list because the lambda reads the selection through
        // this.
        host.currentFile = [this] { return selection.CurrentFile(); };
    }

    void fill(int n) { fill(paths(n)); }
    void fill(const QStringList& list) { selection.replaceMusicList(MusicList::fromOrdered(list)); }

    // Maps the k-th started path back to its position in the current list, or -1 if the list no
    // longer holds it.
    int startedIndex(qsizetype k) const
    {
        return int(selection.musicList().paths().indexOf(host.started.at(k)));
    }
    std::vector<int> startedIndexes() const
    {
        std::vector<int> out;
        for (qsizetype k = 0; k < host.started.size(); ++k)
            out.push_back(startedIndex(k));
        return out;
    }
    // -1 is an out-of-range index, which the picker treats as a request to choose by the current
    // mode.
    void pickByMode(int times)
    {
        for (int i = 0; i < times; ++i)
            selection.SiradakiSarkiCal(-1);
    }
};

// Commands: "N" Next, "P" Previous, "<n>" SiradakiSarkiCal(n).
struct ListOrderCase
{
    // Label shown by SCOPED_TRACE when the case fails.
    const char* what;
    // Number of entries made with paths().
    int entries;
    std::vector<const char*> commands;
    // Expected list index of each start, in order.
    std::vector<int> started;
};

} // namespace

TEST_F(Selection, ListOrderFollowsItsRules)
{
    // Worked case: with 3 entries, "2" starts index 2 and "N" then wraps to index 0. Next with
    // nothing playing starts index 1, not 0, so the out-of-range and negative cases also expect 1.
    const ListOrderCase cases[] = {
        {"fresh start plays the second entry", 5, {"N"}, {1}},
        {"one entry plays itself", 1, {"N", "N"}, {0, 0}},
        {"wraps to the first after the last", 3, {"2", "N"}, {2, 0}},
        {"an index out of range is a pick by the mode", 5, {"5"}, {1}},
        {"any negative index is a pick by the mode", 5, {"-7"}, {1}},
        {"previous walks back and stops at the first", 3, {"2", "P", "P", "P"}, {2, 1, 0, 0}},
        {"a chosen index then goes on from there", 4, {"2", "N", "N"}, {2, 3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host and selection for each case, so no starts or history from an earlier case
        // carry into it.
        FakeHost fresh;
        TrackSelection s(fresh, settings, favorites, 1);
        fresh.currentFile = [&s] { return s.CurrentFile(); };
        s.replaceMusicList(MusicList::fromOrdered(paths(c.entries)));
        for (const char* command : c.commands) {
            // Any command that is not N or P is parsed as a number, so "-7" and "5" reach
            // SiradakiSarkiCal as given.
            if (QByteArray(command) == "N")
                s.Next1Click();
            else if (QByteArray(command) == "P")
                s.Previous1Click();
            else
                s.SiradakiSarkiCal(QByteArray(command).toLongLong());
        }
        std::vector<int> got;
        for (const QString& p : fresh.started)
            got.push_back(int(s.musicList().paths().indexOf(p)));
        EXPECT_EQ(got, c.started);
    }
}

TEST_F(Selection, ShufflePlaysEveryEntryOnceThenReplaysTheFirstRoundInOrder)
{
    // n = 1 checks the edge case where a round is a single entry.
    for (int n : {1, 3, 20}) {
        SCOPED_TRACE(n);
        host.started.clear();
        host.shuffle = true;
        fill(n);
        // Three rounds' worth of picks: one shuffled round followed by two replays.
        pickByMode(3 * n);
        const auto got = startedIndexes();
        const std::vector<int> round(got.begin(), got.begin() + n);
        // The first n picks are n distinct indexes, so the round has no repeats.
        EXPECT_EQ(std::set<int>(round.begin(), round.end()).size(), std::size_t(n));
        // Each later pick repeats the round in order. For n = 3, pick 4 must equal round[1].
        for (int k = n; k < 3 * n; ++k)
            EXPECT_EQ(got[k], round[k % n]) << "pick " << k;
        // Replays do not add to MyPlayList, which holds one round only.
        EXPECT_EQ(selection.MyPlayList().size(), n);
    }
}

TEST_F(Selection, ShuffleOverARepeatedPathStillReplays)
{
    // Picked files may name one file twice; the round ends when every path has played.
    host.shuffle = true;
    // Three entries but only two distinct paths, so a round is two starts, not three.
    fill(QStringList{"/m/a.mp3", "/m/a.mp3", "/m/b.mp3"});
    pickByMode(6);
    ASSERT_EQ(host.started.size(), 6);
    EXPECT_NE(host.started[0], host.started[1]);
    EXPECT_EQ(host.started.mid(2, 2), host.started.mid(0, 2));
    EXPECT_EQ(host.started.mid(4, 2), host.started.mid(0, 2));
}

TEST_F(Selection, NotPlayedPickIsUniformOverTheEntriesLeft)
{
    fill(4);
    std::map<qint64, int> seen;
    // Marks entries 0 and 2 as played, which leaves indexes 1 and 3.
    selection.MyPlayListEkle("/music/00.mp3");
    selection.MyPlayListEkle("/music/02.mp3");
    for (int i = 0; i < 4000; ++i)
        ++seen[selection.DahaOnceCalinmamisSarki()];
    // Only two keys appear, so played entries are never returned. 4000 draws split near 2000 each,
    // within a tolerance of 200.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[1], 2000, 200);
    EXPECT_NEAR(seen[3], 2000, 200);
}

TEST_F(Selection, PreviousWalksBackThroughTheShuffleHistory)
{
    host.shuffle = true;
    fill(6);
    // The three picks are named A, B and C in the expected list below.
    pickByMode(3); // A, B, C
    const QStringList abc = selection.MyPlayList();
    ASSERT_EQ(abc.size(), 3);
    selection.Previous1Click();
    selection.Previous1Click();
    selection.Previous1Click(); // at the first entry: nothing
    selection.Next1Click();
    selection.Next1Click();
    selection.Next1Click();
    // The first two Previous calls start B and then A. The third starts nothing. The Next calls
    // walk forward through B and C before a new pick.
    const QStringList expected{abc[0], abc[1], abc[2], abc[1], abc[0], abc[1], abc[2]};
    EXPECT_EQ(host.started.mid(0, 7), expected);
    ASSERT_EQ(host.started.size(), 8);
    EXPECT_FALSE(abc.contains(host.started.last())) << "the last Next plays a new entry";
    // Only the new pick after the history runs out adds to MyPlayList.
    EXPECT_EQ(selection.MyPlayList().size(), 4);
}

TEST_F(Selection, LoopReplaysTheSameEntryWithoutGrowingTheHistory)
{
    host.shuffle = true;
    fill(5);
    pickByMode(1);
    for (int i = 0; i < 3; ++i)
        selection.SiradakiSarkiCal(selection.CurrentIndex());
    EXPECT_EQ(host.started.size(), 4);
    EXPECT_EQ(host.started.count(host.started.first()), 4);
    EXPECT_EQ(selection.MyPlayList().size(), 1);
    // PlayHistoryList records every start, repeats included, while MyPlayList keeps the single
    // entry.
    EXPECT_EQ(selection.PlayHistoryList().size(), 4);
}

// The list is never filled here, so each pick finds it empty.
TEST_F(Selection, EmptyListShowsTheBalloonOnlyForExactlyOn)
{
    struct Case
    {
        const char* setting;
        const char* source;
        const char* balloon; // nullptr: none
    };
    // The balloon appears only for the exact value "ON", so "yes" is silent. Its text uses \r as a
    // line break and names the source only when one is set.
    const Case cases[] = {
        {"ON", "/home/u/Music", "balloon:No files to play at /home/u/Music\rPlease change source!"},
        {"ON", "", "balloon:No files to play.\rPlease change source!"},
        {"OFF", "/m", nullptr},
        {"yes", "/m", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        host.log.clear();
        settings.writeString("PlayNotifications", c.setting);
        selection.setSourceDirectory(c.source);
        EXPECT_EQ(selection.SiradakiSarkiCal(-1), SelectionOutcome::EmptyList);
        EXPECT_EQ(host.log, c.balloon ? QStringList{c.balloon} : QStringList{});
        // An empty list leaves no current file behind.
        EXPECT_TRUE(selection.CurrentFile().isEmpty());
    }
}

TEST_F(Selection, AStartRecordsTheChoiceAndShowsIt)
{
    fill(QStringList{"/m/a.mp3", "/m/Rock & Roll.flac"});
    favorites.load();
    host.notifications = true;
    selection.SiradakiSarkiCal(1);
    EXPECT_EQ(selection.CurrentFile(), "/m/Rock & Roll.flac");
    EXPECT_EQ(selection.CurrentFileName(), "Rock & Roll.flac");
    EXPECT_EQ(settings.readString("LastPlayedFilename"), "/m/Rock & Roll.flac");
    EXPECT_EQ(host.caption, "[00:00] Rock & Roll.flac");
    // Order of host calls for one start. In the hint, the '&' in the path is replaced by another
    // character, while the other entries keep it as typed. The "dj" entry drops the extension.
    const QStringList expected{
        "balloon:Playing file:\rRock & Roll.flac",
        QString("hint:/m/Rock %1 Roll.flac - Velmora Music Player").arg(QChar(0xFF06)),
        "favourite:Add to &Favorites",
        "count:Rock & Roll.flac",
        "dj:Rock & Roll",
        "start:1",
        "pauseButton",
        "clearPaused",
    };
    EXPECT_EQ(host.log, expected);
    // Saved with the start: a new store reads it from the file.
    EXPECT_EQ(SettingsStore(dir.filePath("settings.ini")).readString("LastPlayedFilename"),
              "/m/Rock & Roll.flac");
}

TEST_F(Selection, AFailedStartGoesToTheErrorListAndPicksNothingElse)
{
    fill(3);
    // Every start attempt throws from inside the host.
    host.onStart = [] { throw std::runtime_error("no device"); };
    EXPECT_EQ(selection.SiradakiSarkiCal(2), SelectionOutcome::Failed);
    EXPECT_EQ(selection.SiradakiSarkiCal(2), SelectionOutcome::Failed);
    // Each failed attempt is appended, duplicates included, and no other entry is tried in its
    // place.
    EXPECT_EQ(selection.ErrorList(), QStringList({"/music/02.mp3", "/music/02.mp3"}));
    EXPECT_EQ(host.started.size(), 2);
    // No pause button, so the playing controls are never shown after a failure.
    EXPECT_FALSE(host.log.contains("pauseButton"));
}

TEST_F(Selection, ResumePlaysTheLastFileAtItsWholePosition)
{
    struct Case
    {
        const char* what;
        const char* lastFile;
        const char* lastTime;
        int startedIndex;
        const char* place; // handed to the start of the file it starts; nullptr: none
    };
    // 3000000000 does not fit in 32 bits, so the whole 64-bit position must reach the place call.
    // A file missing from the list falls back to index 1, as on a fresh start, and a stored
    // position of 0 sends no place.
    const Case cases[] = {
        {"past 2 GiB", "/music/03.mp3", "3000000000", 3, "place:/music/03.mp3:3000000000"},
        {"stored by an older version", "/music/02.mp3", "-1294967296", 2,
         "place:/music/02.mp3:-1294967296"},
        {"file no longer in the list", "/music/gone.mp3", "500", 1, nullptr},
        {"stored at its start, where it starts anyway", "/music/02.mp3", "0", 2, nullptr},
        {"nothing played before", "", "0", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost fresh;
        TrackSelection s(fresh, settings, favorites, 1);
        fresh.currentFile = [&s] { return s.CurrentFile(); };
        s.replaceMusicList(MusicList::fromOrdered(paths(5)));
        settings.writeString("LastPlayedFilename", c.lastFile);
        settings.writeString("LastPlayedTime", c.lastTime);
        // Reads LastPlayedFilename and LastPlayedTime and starts playback. The first logged call
        // is "disarm".
        s.TimerPlayTimer();
        EXPECT_EQ(fresh.log.first(), "disarm");
        ASSERT_EQ(fresh.started.size(), 1);
        EXPECT_EQ(s.musicList().paths().indexOf(fresh.started[0]), c.startedIndex);
        // The place goes with the start (given before it), and is dropped once it is made.
        QStringList placed;
        // Only place calls logged before the start count as handed to it.
        for (const QString& entry : fresh.log.mid(0, fresh.log.indexOf("start:1")))
            if (entry.startsWith("place:" + fresh.started[0] + ":"))
                placed << entry;
        EXPECT_EQ(placed, c.place ? QStringList{c.place} : QStringList{});
        const QStringList places = fresh.log.filter(QRegularExpression("^place:"));
        if (!places.isEmpty()) {
            // After the start, the last place call clears the path and position.
            EXPECT_EQ(places.last(), "place::0");
        }
        EXPECT_EQ(settings.readInt64("LastPlayedTime"), 0) << "the start writes 0";
    }
}

class SkipOld : public Selection
{
protected:
    // Real files with set modification times, and the limit day stored as the window does.
    QString file(const QString& name, const QDateTime& modified)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        return path;
    }
    const QDate limitDay{2024, 5, 10};
    void SetUp() override
    {
        Selection::SetUp();
        // Stored before the rule is switched on, so the limit is already there on the first check.
        settings.writeDate("LimitDateValue", limitDay);
        selection.skipOldRule().setSkipOldEnabled(true);
    }
};

TEST_F(SkipOld, PassesOverFilesFromBeforeTheLimitDay)
{
    // One minute before the limit day counts as old. One second into the limit day does not.
    const QString dayBefore = file("a-day-before.mp3", QDateTime(limitDay.addDays(-1), {23, 59}));
    const QString sameDay = file("b-same-day.mp3", QDateTime(limitDay, {0, 0, 1}));
    const QString missing = dir.filePath("c-missing.mp3");
    fill(QStringList{dayBefore, sameDay, missing});
    // Index 0 is old, so the pick moves on in list order to b.
    EXPECT_EQ(selection.SiradakiSarkiCal(0), SelectionOutcome::Started);
    EXPECT_EQ(host.started, QStringList{sameDay});
    // The skipped one is recorded but neither counted nor announced.
    EXPECT_EQ(selection.PlayHistoryList(), QStringList({dayBefore, sameDay}));
    EXPECT_EQ(host.log.filter("count:"), QStringList{"count:b-same-day.mp3"});
    // The missing file counts as old, and so does the one before; list order wraps to b.
    EXPECT_EQ(selection.SiradakiSarkiCal(-1), SelectionOutcome::Started);
    EXPECT_EQ(host.started, QStringList({sameDay, sameDay}));
}

TEST_F(SkipOld, EveryEntryTooOldLeavesThePlayerIdleAfterOneTryEach)
{
    for (bool shuffle : {false, true}) {
        SCOPED_TRACE(shuffle);
        host.shuffle = shuffle;
        host.log.clear();
        QStringList old;
        for (int i = 0; i < 200; ++i)
            old << file(QString("old%1.mp3").arg(i), QDateTime(limitDay.addYears(-1), {}));
        fill(old);
        // History survives from the previous loop pass, so only the entries added after this point
        // are counted.
        const qsizetype before = selection.PlayHistoryList().size();
        EXPECT_EQ(selection.SiradakiSarkiCal(-1), SelectionOutcome::AllSkipped);
        const QStringList tried = selection.PlayHistoryList().mid(before);
        // 200 distinct tries, so each entry is tested once before the pick gives up.
        EXPECT_EQ(tried.size(), 200);
        EXPECT_EQ(QSet<QString>(tried.begin(), tried.end()).size(), 200);
        EXPECT_TRUE(host.started.isEmpty());
        // The last tried file stays current even though nothing started.
        EXPECT_EQ(selection.CurrentFile(), tried.last());
        EXPECT_EQ(host.log.filter("hint:").size(), 1) << "shown once, for the last tried";
        // A second request behaves the same and still ends.
        EXPECT_EQ(selection.SiradakiSarkiCal(-1), SelectionOutcome::AllSkipped);
    }
}

TEST_F(SkipOld, AbsentLimitMeansNowAndSwitchingOnTestsTheCurrentFile)
{
    // Assigned in place. The fixture's store now reads other.ini, which holds no limit day, so the
    // limit is the current time.
    settings = SettingsStore(dir.filePath("other.ini"));
    // A minute old is already before "now", while an hour ahead is not.
    const QString earlierToday = file("earlier.mp3", QDateTime::currentDateTime().addSecs(-60));
    const QString fresh = file("fresh.mp3", QDateTime::currentDateTime().addSecs(3600));
    selection.skipOldRule().setSkipOldEnabled(false);
    fill(QStringList{earlierToday, fresh});
    selection.SiradakiSarkiCal(0);
    selection.skipOldRule().setSkipOldEnabled(true);
    // Checks the current file against the rule that has just been switched on, and moves to the
    // next entry because it is old.
    selection.CalanSarkiEskiyseDegistir();
    EXPECT_EQ(host.started, QStringList({earlierToday, fresh}));
}

TEST_F(Selection, ModeSwitchesToggleAndAreStored)
{
    // With nothing stored, shuffle comes on and loop stays off.
    selection.applyStoredModes();
    EXPECT_TRUE(host.shuffle);
    EXPECT_FALSE(host.loop);
    selection.Shuffle1Click();
    selection.Loop1Click();
    EXPECT_FALSE(host.shuffle);
    EXPECT_TRUE(host.loop);
    // A separate store reading the same file shows the switches were written out.
    SettingsStore reread(dir.filePath("settings.ini"));
    EXPECT_EQ(reread.readString("Shuffle"), "OFF");
    EXPECT_EQ(reread.readString("Loop"), "ON");
}
