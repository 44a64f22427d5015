// Threads: the constructor hashes slices of the list on worker threads, each writing only its
// own part of the hash array; they are joined before the table is filled.
#include "library/PathIndex.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <thread>

namespace velmora::library {

PathIndex::PathIndex(const QStringList& paths) : seed_(QHashSeed::globalSeed())
{
    const auto n = std::size_t(paths.size());
    slots_.assign(std::bit_ceil(std::max<std::size_t>(2 * n, 16)), Slot{});
    mask_ = slots_.size() - 1;
    std::vector<qint64> lastEqual; // by first index: the last index holding the same path
    // Hashing reads every string: spread it over the cores; the table is filled on one.
    std::vector<size_t> hashes(n);
    const std::size_t threads =
        std::clamp<std::size_t>(n / 8192, 1, std::max(1u, std::thread::hardware_concurrency()));
    const std::size_t step = (n + threads - 1) / threads;
    const auto hashSlice = [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            hashes[i] = qHash(paths.at(qsizetype(i)), seed_);
    };
    {
        std::vector<std::jthread> workers;
        for (std::size_t t = 1; t < threads; ++t)
            workers.emplace_back(hashSlice, t * step, std::min(n, (t + 1) * step));
        hashSlice(0, std::min(n, step));
    }
    for (std::size_t i = 0; i < n; ++i) {
        const QString& path = paths.at(qsizetype(i));
        const size_t hash = hashes[i];
        for (size_t s = hash & mask_;; s = (s + 1) & mask_) {
            Slot& slot = slots_[s];
            if (slot.index < 0) {
                slot = {hash, qint64(i)};
                break;
            }
            if (slot.hash == hash && paths.at(slot.index) == path) {
                // A repeat: chain it behind the last index holding the same path.
                if (nextEqual_.empty()) {
                    nextEqual_.assign(n, -1);
                    lastEqual.assign(n, -1);
                }
                qint64& last = lastEqual[std::size_t(slot.index)];
                nextEqual_[std::size_t(last < 0 ? slot.index : last)] = qint64(i);
                last = qint64(i);
                break;
            }
        }
    }
}

qint64 PathIndex::find(const QStringList& paths, const QString& path) const
{
    if (slots_.empty())
        return -1;
    const size_t hash = qHash(path, seed_);
    for (size_t s = hash & mask_;; s = (s + 1) & mask_) {
        const Slot& slot = slots_[s];
        if (slot.index < 0)
            return -1;
        if (slot.hash == hash && paths.at(slot.index) == path)
            return slot.index;
    }
}

} // namespace velmora::library
