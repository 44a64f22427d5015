// Scan plus sort of 100,000 files in 1,000 folders, against `find` on the same tree and
// against `find | sort -f` under a UTF-8 locale, all timed in the same run with a warm cache.
// Run: build/bench/library/bench_library

#include "library/Favorites.h"
#include "library/MusicList.h"
#include "library/TFileSearcher.h"
#include "library/TrackSelection.h"
#include "library/TrackSelectionHost.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

using namespace velmora::library;

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;

// Made once per run: names of realistic length and mixed case, a few non-audio files.
const QString& tree()
{
    static QTemporaryDir dir;
    static const QString root = [] {
        const QString base = dir.path() + "/Music";
        for (int d = 0; d < kFolders; ++d) {
            const QString folder = QString("%1/Artist %2 - Album Title %3")
                                       .arg(base)
                                       .arg(d % 2 ? "the" : "The")
                                       .arg(d, 4, 10, QChar('0'));
            QDir().mkpath(folder);
            for (int f = 0; f < kFilesPerFolder; ++f) {
                QFile(QString("%1/%2 Song Title Number %3.%4")
                          .arg(folder)
                          .arg(f, 2, 10, QChar('0'))
                          .arg(d * kFilesPerFolder + f)
                          .arg(f % 10 ? "mp3" : "FLAC"))
                    .open(QIODevice::WriteOnly);
            }
            QFile(folder + "/cover.jpg").open(QIODevice::WriteOnly);
        }
        return base;
    }();
    return root;
}

void runShell(benchmark::State& state, const QString& command)
{
    const QByteArray line = command.toLocal8Bit();
    for (auto _ : state) {
        if (std::system(line.constData()) != 0)
            state.SkipWithError("shell command failed");
    }
}

void BM_FindWalk(benchmark::State& state)
{
    runShell(state, QString("LC_ALL=C.UTF-8 find '%1' > /dev/null").arg(tree()));
}

void BM_FindSortF(benchmark::State& state)
{
    runShell(state,
             QString("LC_ALL=C.UTF-8 find '%1' | LC_ALL=C.UTF-8 sort -f > /dev/null").arg(tree()));
}

// The results live on after the scan (the player keeps them), so freeing them is not timed.
template <typename Result> void keep(benchmark::State& state, Result& held, Result&& fresh)
{
    state.PauseTiming();
    held = std::move(fresh);
    state.ResumeTiming();
}

void BM_Walk(benchmark::State& state)
{
    QStringList held;
    for (auto _ : state) {
        QStringList found = searchAudioFiles(tree());
        if (found.size() != kFolders * kFilesPerFolder)
            state.SkipWithError("wrong count");
        keep(state, held, std::move(found));
    }
}

void scanAndSort(benchmark::State& state, const QLocale& locale)
{
    QStringList held;
    for (auto _ : state) {
        QStringList found = searchAudioFiles(tree());
        sortPaths(found, locale);
        keep(state, held, std::move(found));
    }
}

// The locale of the run (C.UTF-8 here, as for sort -f).
void BM_ScanAndSort_SystemLocale(benchmark::State& state)
{
    scanAndSort(state, QLocale::system());
}

// A real collation (ICU, English).
void BM_ScanAndSort_EnglishCollation(benchmark::State& state)
{
    scanAndSort(state, QLocale(QLocale::English, QLocale::UnitedStates));
}

void BM_SortOnly_EnglishCollation(benchmark::State& state)
{
    const QStringList found = searchAudioFiles(tree());
    for (auto _ : state) {
        QStringList copy = found;
        sortPaths(copy, QLocale(QLocale::English, QLocale::UnitedStates));
        benchmark::DoNotOptimize(copy.size());
    }
}

// A scan as the scan thread does it: walk, sort, index.
void BM_ScanSortIndex_SystemLocale(benchmark::State& state)
{
    MusicList held;
    for (auto _ : state) {
        MusicList list = MusicList::fromUnordered(searchAudioFiles(tree()));
        keep(state, held, std::move(list));
    }
}

// --- Shuffle picks over 100,000 entries ----------------------------------------------------

class QuietHost : public TrackSelectionHost
{
public:
    bool shuffleChecked() const override { return true; }
    void setShuffleChecked(bool) override {}
    bool loopChecked() const override { return false; }
    void setLoopChecked(bool) override {}
    bool playNotificationsOn() const override { return false; }
    bool djEnabled() const override { return false; }
    void showBalloon(const QString&) override {}
    void clearBalloon() override {}
    void setTrayHint(const QString&) override {}
    QString productName() const override { return "Velmora Music Player"; }
    void setFavouriteCaption(const QString&) override {}
    QString controlCaption() const override { return {}; }
    void setControlCaption(const QString&) override {}
    void IstatistikEkleSarkiBasladi(const QString&) override {}
    void DjAnonsYap(const QString&) override {}
    void GoreveBasla(bool) override {}
    void showPauseButton() override {}
    void clearPaused() override {}
    void disarmTimerPlay() override {}
    void placeNextStart(const QString&, qint64) override {}
};

struct Queue
{
    static constexpr int kEntries = 100000;
    QTemporaryDir dir;
    velmora::SettingsStore settings{dir.filePath("settings.ini")};
    Favorites favorites{dir.filePath("favorites.txt")};
    QuietHost host;
    TrackSelection selection{host, settings, favorites};

    Queue()
    {
        QStringList paths;
        for (int i = 0; i < kEntries; ++i)
            paths << QString("/home/user/Music/Artist %1/%2 Title.mp3").arg(i / 100).arg(i);
        selection.replaceMusicList(MusicList::fromOrdered(paths));
    }
    // Plays all but `left` entries of the round.
    void playAllBut(int left)
    {
        selection.resetHistory();
        for (int i = 0; i < kEntries - left; ++i)
            selection.MyPlayListEkle(selection.musicList().at(selection.DahaOnceCalinmamisSarki()));
    }
};

// The pick alone: a random entry not played before, recorded in the history.
void BM_ShufflePickChoice(benchmark::State& state)
{
    Queue q;
    const int left = int(state.range(0));
    constexpr int kPicks = 16;
    for (auto _ : state) {
        state.PauseTiming();
        q.playAllBut(left);
        state.ResumeTiming();
        for (int i = 0; i < kPicks; ++i) {
            const qint64 index = q.selection.DahaOnceCalinmamisSarki();
            q.selection.MyPlayListEkle(q.selection.musicList().at(index));
        }
    }
    state.SetItemsProcessed(state.iterations() * kPicks);
}

// The whole SiradakiSarkiCal(-1) mid-round, including saving settings.ini for every start (an
// atomic replace of the file: its fsync is most of the wall time).
void BM_ShufflePickFullCall(benchmark::State& state)
{
    Queue q;
    q.playAllBut(Queue::kEntries / 2);
    for (auto _ : state)
        q.selection.SiradakiSarkiCal(-1);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_FindWalk)->Unit(benchmark::kMillisecond)->Repetitions(5)->MinWarmUpTime(0.2);
BENCHMARK(BM_FindSortF)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ScanAndSort_SystemLocale)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ScanSortIndex_SystemLocale)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ScanAndSort_EnglishCollation)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SortOnly_EnglishCollation)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ShufflePickChoice)->Arg(50000)->Arg(16)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_ShufflePickFullCall)->Unit(benchmark::kMicrosecond);

namespace {

// Prints the ratios the goals are stated in, from the wall times of this run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            wall_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The median of the repetitions: the machine is shared, single runs jump about.
        const auto find = [&](const char* prefix) {
            double any = 0;
            for (const auto& [name, time] : wall_) {
                if (name.rfind(prefix, 0) != 0)
                    continue;
                if (name.find("_median") != std::string::npos)
                    return time;
                if (name.find('_', std::strlen(prefix)) == std::string::npos)
                    any = time;
            }
            return any;
        };
        const double walk = find("BM_FindWalk"), sorted = find("BM_FindSortF");
        for (const char* ours : {"BM_ScanAndSort_SystemLocale", "BM_ScanSortIndex_SystemLocale",
                                 "BM_ScanAndSort_EnglishCollation"}) {
            const double t = find(ours);
            if (t > 0 && walk > 0 && sorted > 0)
                std::printf("%-34s %6.1f ms: %.2fx faster than find | sort -f, %.2fx find's walk\n",
                            ours, t, sorted / t, t / walk);
        }
    }

private:
    std::map<std::string, double> wall_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    tree(); // made before any timing
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
