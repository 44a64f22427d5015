// The list window over 50,000 entries: one refresh tick of an unchanged list, one filter
// keystroke and one sort by name, each against the same work done the naive way in the same
// run (a widget item per row, the joined-text comparison with a locale sort, folding every path
// at every keystroke, sorting the widget items). Each figure includes the repaint that follows.
// Run: QT_QPA_PLATFORM=offscreen build/bench/ui/bench_list_window

#include "library/MusicList.h"
#include "ui/FileListModel.h"
#include "ui/ListTexts.h"
#include "ui/ListWindowHost.h"
#include "ui/TListForm.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

using namespace velmora;

// Entry count of the benchmark list; at 100 entries per album this makes 500 albums, numbered 0000
// to 0499.
constexpr int kEntries = 50000;

// Paths of realistic length, mixed case, some with accents; sorted as the music list is.
const QStringList& musicList()
{
    // Built once on first call. Every benchmark and every Host starts from this one list, so a
    // Host's copy shares its data until it is replaced.
    static const QStringList list = [] {
        QStringList paths;
        paths.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            // Every 100 consecutive entries form one album. album % 3 == 0 gives the accented
            // artist and album % 2 picks "the" or "The". Every seventh entry (i % 7 == 0) gets the
            // accented suffix. For example, i = 1234 gives album 12, so "Ärtist The - Album Title
            // 0012/34 Song Title 1234.mp3", with no suffix because 1234 % 7 is 2.
            const int album = i / 100;
            paths << QStringLiteral("/home/user/Music/%1 %2 - Album Title %3/%4 Song Title %5%6.mp3")
                         .arg(album % 3 ? QStringLiteral("Artist") : QStringLiteral("Ärtist"))
                         .arg(album % 2 ? "the" : "The")
                         .arg(album, 4, 10, QChar('0'))
                         .arg(i % 100, 2, 10, QChar('0'))
                         .arg(i)
                         .arg(i % 7 ? QString() : QStringLiteral(" (Café mix)"));
        }
        // Sorted with the library's own order, the order the window receives, so the naive refresh
        // sorts an already sorted list.
        library::sortPaths(paths);
        return paths;
    }();
    return list;
}

// A host that serves only the music list; the other lists are empty and the callbacks do nothing,
// so each figure covers the source-files mode alone.
struct Host : ui::ListWindowHost
{
    QStringList music = musicList();
    QStringList MusicList() const override { return music; }
    QStringList PlayHistoryList() const override { return {}; }
    QStringList FavoritesList() const override { return {}; }
    QStringList ErrorList() const override { return {}; }
    QString CurrentFile() const override { return {}; }
    qint64 musicListIndexOf(const QString& path) const override { return music.indexOf(path); }
    void SiradakiSarkiCal(qint64) override {}
    void removeFavorite(const QString&) override {}
    void saveFavorites() override {}
    void reloadFavorites() override {}
    QString favoritesFilePath() const override { return {}; }
    void setFavoriteButtonCaption(const QString&) override {}
    std::function<double(const QString&)> songLengthFunction() const override { return {}; }
};

// Runs the pending events once, so the repaint and any other queued work after a change fall
// inside the timed iteration.
void settle()
{
    QCoreApplication::processEvents();
}

// --- The window as built ---------------------------------------------------------------------

void BM_RefreshTickUnchanged_Window(benchmark::State& state)
{
    Host host;
    ui::TListForm form(host);
    form.open(ui::ListMode::SourceFiles);
    settle();
    for (auto _ : state) {
        // Each tick gets the same shared list back from the host, so refresh sees content it has
        // already shown.
        form.refresh();
        settle();
    }
}
BENCHMARK(BM_RefreshTickUnchanged_Window)->Unit(benchmark::kMillisecond);

// The same content in a list that does not share its data: every entry is compared.
void BM_RefreshTickUnchangedCopy_Window(benchmark::State& state)
{
    Host host;
    ui::TListForm form(host);
    form.open(ui::ListMode::SourceFiles);
    // Replaced after opening with paths rebuilt from their raw characters. The content is equal
    // but the storage is new, so refresh cannot recognise the list by its shared data and has to
    // compare the entries.
    host.music = QStringList();
    for (const QString& path : musicList()) {
        host.music << QString(path.constData(), path.size());
    }
    settle();
    for (auto _ : state) {
        form.refresh();
        settle();
    }
}
BENCHMARK(BM_RefreshTickUnchangedCopy_Window)->Unit(benchmark::kMillisecond);

void BM_FilterKeystroke_Window(benchmark::State& state)
{
    Host host;
    ui::TListForm form(host);
    form.open(ui::ListMode::SourceFiles);
    // Typed before timing starts, so the loop measures only later keystrokes, with the folded
    // forms already made.
    form.Edit1->setText(QStringLiteral("c")); // the folded forms are made at the first keystroke
    settle();
    // Cycling four queries changes the text at every iteration; "caf" and "cafe" meet the accented
    // suffix.
    const QString texts[] = {QStringLiteral("cafe"), QStringLiteral("caf"),
                             QStringLiteral("title 12"), QStringLiteral("artist the 00")};
    size_t i = 0;
    for (auto _ : state) {
        form.Edit1->setText(texts[i++ % std::size(texts)]);
        settle();
    }
}
BENCHMARK(BM_FilterKeystroke_Window)->Unit(benchmark::kMillisecond);

void BM_FirstFilterKeystroke_Window(benchmark::State& state)
{
    Host host;
    ui::TListForm form(host);
    form.open(ui::ListMode::SourceFiles);
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        // Runs while timing is paused: a new list and a cleared filter, so the timed keystroke is
        // the first one on that list and includes making the folded forms.
        host.music = QStringList(musicList().begin(), musicList().end()); // new list: new forms
        form.Edit1->clear();
        settle();
        state.ResumeTiming();
        form.Edit1->setText(QStringLiteral("c"));
        settle();
    }
}
BENCHMARK(BM_FirstFilterKeystroke_Window)->Unit(benchmark::kMillisecond);

void BM_SortByName_Window(benchmark::State& state)
{
    Host host;
    ui::TListForm form(host);
    form.open(ui::ListMode::SourceFiles);
    settle();
    for (auto _ : state) {
        // Column 0 is the name column. Since each click reverses the direction, every iteration
        // really reorders the rows.
        form.ListBox1ColumnClick(0); // flips direction each time
        settle();
    }
}
BENCHMARK(BM_SortByName_Window)->Unit(benchmark::kMillisecond);

// --- The naive way ---------------------------------------------------------------------------

struct NameItem : QTreeWidgetItem
{
    using QTreeWidgetItem::QTreeWidgetItem;
    // QTreeWidget::sortItems orders rows with this operator: a comparison of the first column that
    // ignores ASCII case.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        return ui::compareIgnoringAsciiCase(text(0), other.text(0)) < 0;
    }
};

// Deletes and recreates a widget item for every row, with updates turned off while they are added;
// this is the naive per-change cost.
void fill(QTreeWidget& view, const QStringList& paths)
{
    view.setUpdatesEnabled(false);
    view.clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(paths.size());
    for (const QString& path : paths) {
        auto* item = new NameItem;
        item->setText(0, path);
        items << item;
    }
    view.addTopLevelItems(items);
    view.setUpdatesEnabled(true);
}

// A shown tree of the full list at 700 by 450, filled and painted once before timing.
struct NaiveWindow
{
    NaiveWindow()
    {
        view.setColumnCount(2);
        view.setUniformRowHeights(true);
        view.setRootIsDecorated(false);
        view.resize(700, 450);
        fill(view, musicList());
        view.show();
        settle();
    }
    QTreeWidget view;
};

void BM_RefreshTickUnchanged_Naive(benchmark::State& state)
{
    NaiveWindow window;
    for (auto _ : state) {
        QStringList rows;
        // Copies every item's text out, sorts it and compares one joined string per side, all to
        // find that nothing changed; DoNotOptimize keeps the result.
        for (int i = 0; i < window.view.topLevelItemCount(); ++i) {
            rows << window.view.topLevelItem(i)->text(0);
        }
        library::sortPaths(rows);
        const bool same = rows.join('\n') == musicList().join('\n');
        benchmark::DoNotOptimize(same);
        settle();
    }
}
BENCHMARK(BM_RefreshTickUnchanged_Naive)->Unit(benchmark::kMillisecond);

void BM_FilterKeystroke_Naive(benchmark::State& state)
{
    NaiveWindow window;
    const QString texts[] = {QStringLiteral("cafe"), QStringLiteral("caf"),
                             QStringLiteral("title 12"), QStringLiteral("artist the 00")};
    size_t i = 0;
    for (auto _ : state) {
        const QString q = texts[i++ % std::size(texts)];
        const QString qa = ui::foldToAscii(q);
        QStringList rows;
        for (const QString& e : musicList()) {
            // A match is a case-insensitive substring hit on the raw path or on its folded form;
            // all 50,000 paths are folded again at every keystroke.
            if (e.contains(q, Qt::CaseInsensitive) ||
                ui::foldToAscii(e).contains(qa, Qt::CaseInsensitive)) {
                rows << e;
            }
        }
        fill(window.view, rows);
        settle();
    }
}
BENCHMARK(BM_FilterKeystroke_Naive)->Unit(benchmark::kMillisecond);

void BM_SortByName_Naive(benchmark::State& state)
{
    NaiveWindow window;
    // Flipped before each sort, so the first sort is descending and every later one reverses the
    // order.
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        window.view.sortItems(0, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        settle();
    }
}
BENCHMARK(BM_SortByName_Naive)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is the default only when none is set, so the benchmark runs without a
    // display and an explicit choice is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // QApplication takes the Qt options it knows out of argc/argv before the benchmark library
    // reads its flags, and it must exist before any benchmark builds a widget.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
