// Scan plus sort of 100,000 files in 1,000 folders, against `find` on the same tree and
// against `find | sort -f` under a UTF-8 locale, all timed in the same run with a warm cache.
// Run: build/bench/library/bench_library

#include "library/MusicList.h"
#include "library/TFileSearcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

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

void BM_Walk(benchmark::State& state)
{
    for (auto _ : state) {
        const QStringList found = searchAudioFiles(tree());
        if (found.size() != kFolders * kFilesPerFolder)
            state.SkipWithError("wrong count");
    }
}

void scanAndSort(benchmark::State& state, const QLocale& locale)
{
    for (auto _ : state) {
        const MusicList list = MusicList::fromUnordered(searchAudioFiles(tree()), locale);
        benchmark::DoNotOptimize(list.size());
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

} // namespace

BENCHMARK(BM_FindWalk)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_FindSortF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAndSort_SystemLocale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAndSort_EnglishCollation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortOnly_EnglishCollation)->Unit(benchmark::kMillisecond);
