#pragma once
// Path to first index of a list, for lists of 100,000 paths and more. QHash would compare the
// long, shared-prefix strings on every probe; this table keeps each slot's full hash beside its
// index, so a probe touches the string only when the hashes agree. Immutable once built; any
// thread may read it.

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::library {

class PathIndex
{
public:
    PathIndex() = default;
    explicit PathIndex(const QStringList& paths);

    // The first index of paths holding exactly path, or -1.
    qint64 find(const QStringList& paths, const QString& path) const;
    // The next index holding the same path as index, or -1.
    qint64 nextEqual(qint64 index) const
    {
        return nextEqual_.empty() ? -1 : nextEqual_[std::size_t(index)];
    }

private:
    struct Slot
    {
        size_t hash = 0;
        qint64 index = -1;
    };
    std::vector<Slot> slots_;
    std::vector<qint64> nextEqual_; // empty while no path repeats
    size_t mask_ = 0;
    size_t seed_ = 0;
};

} // namespace velmora::library
