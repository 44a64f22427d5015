// Threads: sortPaths splits its list into slices, one worker thread each; a worker reads only
// its slice and writes only its own keys and order entries. Joined before anything is merged.
#include "library/MusicList.h"

#include "library/FileFormats.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace velmora::library {
namespace {

// Below this a second thread costs more than it saves.
constexpr qsizetype kMinPerThread = 4096;

qsizetype threadsFor(qsizetype n)
{
    const qsizetype hardware = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(n / kMinPerThread, qsizetype(1), hardware);
}

// Runs work(slice, begin, end) over contiguous slices of [0, n), one thread per slice.
template <typename Work> void forSlices(qsizetype n, qsizetype threads, Work work)
{
    const qsizetype step = (n + threads - 1) / threads;
    std::vector<std::jthread> workers;
    for (qsizetype t = 1; t < threads; ++t)
        workers.emplace_back([&, t] { work(t, t * step, std::min(n, (t + 1) * step)); });
    work(0, 0, std::min(n, step));
}

// --- The C locale: case-folded UTF-8 keys, sorted eight bytes at a time ---------------------

struct FoldedItem
{
    quint64 cache;   // eight key bytes from the current depth on, big-endian, zero-padded
    const char* key; // the folded path in UTF-8; never holds a zero byte
    quint32 length;
    quint32 index;
};

// Writes the case-folded text as UTF-8 at out (room for three bytes per UTF-16 unit) and
// returns the end.
char* writeFoldedUtf8(char* out, const QString& text)
{
    const qsizetype n = text.size();
    const QChar* p = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i].unicode();
        if (c < 0x80) {
            *out++ = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), p[++i].unicode());
        c = QChar::toCaseFolded(c);
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
        } else {
            if (c < 0x10000) {
                *out++ = char(0xE0 | (c >> 12));
            } else {
                *out++ = char(0xF0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3F));
            }
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

quint64 loadCache(const FoldedItem& item, std::size_t depth)
{
    unsigned char bytes[8] = {};
    if (depth < item.length)
        std::memcpy(bytes, item.key + depth, std::min<std::size_t>(8, item.length - depth));
    quint64 value;
    std::memcpy(&value, bytes, 8);
    return qFromBigEndian(value);
}

// Most-significant-first: order by eight bytes, then only the runs that agree go deeper. Long
// shared folder prefixes cost one pass per eight bytes instead of one per comparison.
void sortFolded(FoldedItem* begin, FoldedItem* end, std::size_t depth, const QStringList& paths)
{
    const auto byPath = [&](const FoldedItem& a, const FoldedItem& b) {
        return paths.at(a.index) < paths.at(b.index);
    };
    while (end - begin > 1) {
        bool same = true;
        bool allEnded = true;
        for (FoldedItem* it = begin; it != end; ++it) {
            it->cache = loadCache(*it, depth);
            same = same && it->cache == begin->cache;
            allEnded = allEnded && it->length <= depth + 8;
        }
        if (same) {
            if (allEnded) { // no zero bytes inside keys: equal caches mean equal keys
                std::sort(begin, end, byPath);
                return;
            }
            depth += 8;
            continue;
        }
        std::sort(begin, end,
                  [](const FoldedItem& a, const FoldedItem& b) { return a.cache < b.cache; });
        for (FoldedItem* run = begin; run != end;) {
            FoldedItem* next = run + 1;
            while (next != end && next->cache == run->cache)
                ++next;
            if (next - run > 1)
                sortFolded(run, next, depth + 8, paths);
            run = next;
        }
        return;
    }
}

void sortByFoldedKeys(QStringList& paths)
{
    const qsizetype n = paths.size();
    const qsizetype threads = threadsFor(n);
    std::vector<std::unique_ptr<char[]>> arenas(threads);
    std::vector<FoldedItem> items(n);
    forSlices(n, threads, [&](qsizetype t, qsizetype b, qsizetype e) {
        qsizetype units = 0;
        for (qsizetype i = b; i < e; ++i)
            units += paths.at(i).size();
        // Three bytes per unit is the most UTF-8 can need; untouched pages cost nothing.
        arenas[t] = std::make_unique_for_overwrite<char[]>(std::size_t(3 * units + 1));
        char* out = arenas[t].get();
        for (qsizetype i = b; i < e; ++i) {
            char* end = writeFoldedUtf8(out, paths.at(i));
            items[i] = {0, out, quint32(end - out), quint32(i)};
            out = end;
        }
    });
    sortFolded(items.data(), items.data() + n, 0, paths);
    QStringList sorted;
    sorted.reserve(n);
    for (const FoldedItem& item : items)
        sorted.append(std::move(paths[item.index]));
    paths = std::move(sorted);
}

// --- Other locales: the collator's sort keys ----------------------------------------------

void sortByCollationKeys(QStringList& paths, const QLocale& locale)
{
    const qsizetype n = paths.size();
    const qsizetype threads = threadsFor(n);
    std::vector<std::vector<QCollatorSortKey>> keys(threads);
    std::vector<quint32> order(n);
    const qsizetype step = (n + threads - 1) / threads;
    const auto key = [&](quint32 i) -> const QCollatorSortKey& { return keys[i / step][i % step]; };
    // Indexes move during the sort, not keys: copying a key costs two atomic operations.
    const auto less = [&](quint32 a, quint32 b) {
        const int c = key(a).compare(key(b));
        return c != 0 ? c < 0 : paths.at(a) < paths.at(b);
    };
    // Each thread makes the keys of its slice and sorts the slice; the slices are merged after.
    forSlices(n, threads, [&](qsizetype t, qsizetype b, qsizetype e) {
        // One collator per thread: QCollator sets itself up lazily and is not safe to share.
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        keys[t].reserve(e - b);
        for (qsizetype i = b; i < e; ++i) {
            keys[t].push_back(collator.sortKey(paths.at(i)));
            order[i] = quint32(i);
        }
        std::sort(order.begin() + b, order.begin() + e, less);
    });
    for (qsizetype t = 1; t < threads; ++t) {
        std::inplace_merge(order.begin(), order.begin() + t * step,
                           order.begin() + std::min(n, (t + 1) * step), less);
    }
    QStringList sorted;
    sorted.reserve(n);
    for (quint32 i : order)
        sorted.append(std::move(paths[i]));
    paths = std::move(sorted);
}

} // namespace

void sortPaths(QStringList& paths, const QLocale& locale)
{
    if (paths.size() < 2)
        return;
    // Qt's collator compares the C locale by code units, and its sort keys there ignore the
    // case setting; folded keys give the intended case-insensitive order.
    if (locale.language() == QLocale::C)
        sortByFoldedKeys(paths);
    else
        sortByCollationKeys(paths, locale);
}

MusicList MusicList::fromOrdered(QStringList paths)
{
    MusicList list;
    list.index_ = std::make_shared<const PathIndex>(paths);
    list.holdsMidi_ = std::any_of(paths.cbegin(), paths.cend(), isMidiName);
    list.paths_ = std::move(paths);
    return list;
}

MusicList MusicList::fromUnordered(QStringList paths, const QLocale& locale)
{
    sortPaths(paths, locale);
    return fromOrdered(std::move(paths));
}

} // namespace velmora::library
