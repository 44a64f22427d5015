#include "library/MusicList.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <numeric>
#include <thread>
#include <vector>

namespace velmora::library {
namespace {

// Below this a second thread costs more than it saves.
constexpr qsizetype kMinPerThread = 4096;

// Runs make(begin, end, out) over contiguous slices of [0, n) and joins the slices in order.
template <typename Key, typename Make> std::vector<Key> buildKeys(qsizetype n, Make make)
{
    const qsizetype hardware = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype threads = std::clamp(n / kMinPerThread, qsizetype(1), hardware);
    std::vector<std::vector<Key>> slices(threads);
    const qsizetype step = (n + threads - 1) / threads;
    {
        std::vector<std::jthread> workers;
        for (qsizetype t = 1; t < threads; ++t) {
            workers.emplace_back(
                [&, t] { make(t * step, std::min(n, (t + 1) * step), slices[t]); });
        }
        make(0, std::min(n, step), slices[0]);
    }
    std::vector<Key> keys = std::move(slices[0]);
    keys.reserve(n);
    for (qsizetype t = 1; t < threads; ++t)
        std::move(slices[t].begin(), slices[t].end(), std::back_inserter(keys));
    return keys;
}

template <typename Key, typename Less>
void sortByKeys(QStringList& paths, const std::vector<Key>& keys, Less less)
{
    std::vector<qsizetype> order(paths.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int c = less(keys[a], keys[b]);
        if (c != 0)
            return c < 0;
        return paths.at(a) < paths.at(b);
    });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (qsizetype i : order)
        sorted.append(std::move(paths[i]));
    paths = std::move(sorted);
}

} // namespace

void sortPaths(QStringList& paths, const QLocale& locale)
{
    const qsizetype n = paths.size();
    if (n < 2)
        return;
    if (locale.language() == QLocale::C) {
        // Qt's collator compares the C locale by code units, and its sort keys there ignore the
        // case setting; folded strings give the intended case-insensitive order.
        const auto keys = buildKeys<QString>(n, [&](qsizetype b, qsizetype e, auto& out) {
            out.reserve(e - b);
            for (qsizetype i = b; i < e; ++i)
                out.push_back(paths.at(i).toCaseFolded());
        });
        sortByKeys(paths, keys, [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseSensitive);
        });
        return;
    }
    const auto keys = buildKeys<QCollatorSortKey>(n, [&](qsizetype b, qsizetype e, auto& out) {
        // One collator per thread: QCollator sets itself up lazily and is not safe to share.
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        out.reserve(e - b);
        for (qsizetype i = b; i < e; ++i)
            out.push_back(collator.sortKey(paths.at(i)));
    });
    sortByKeys(paths, keys,
               [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b); });
}

MusicList MusicList::fromOrdered(QStringList paths)
{
    MusicList list;
    list.firstIndex_.reserve(paths.size());
    // From the end, so that the first index of a repeated path is the one that stays.
    for (qsizetype i = paths.size() - 1; i >= 0; --i) {
        auto it = list.firstIndex_.find(paths.at(i));
        if (it == list.firstIndex_.end()) {
            list.firstIndex_.insert(paths.at(i), i);
            continue;
        }
        if (list.nextEqual_.isEmpty())
            list.nextEqual_.fill(-1, paths.size());
        list.nextEqual_[i] = *it;
        *it = i;
    }
    list.paths_ = std::move(paths);
    return list;
}

MusicList MusicList::fromUnordered(QStringList paths, const QLocale& locale)
{
    sortPaths(paths, locale);
    return fromOrdered(std::move(paths));
}

} // namespace velmora::library
