#pragma once
// The music list: full paths in the locale's case-insensitive order, with the look-ups the
// track selection needs kept beside it. Immutable once built, cheap to copy (implicitly shared),
// so the scan thread builds one aside and hands it to the user-interface thread whole.

#include "library/PathIndex.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::library {

class MusicList
{
public:
    MusicList() = default;

    // Takes paths already in their final order and indexes them. Any thread.
    static MusicList fromOrdered(QStringList paths);
    // Sorts paths by sortPaths, then indexes them. Any thread; may use worker threads.
    static MusicList fromUnordered(QStringList paths, const QLocale& locale = QLocale());

    qint64 size() const { return paths_.size(); }
    bool isEmpty() const { return paths_.isEmpty(); }
    const QString& at(qint64 index) const { return paths_.at(index); }
    const QStringList& paths() const { return paths_; }
    // Whether a MIDI file is on the list (its synthesizer is worth readying ahead).
    bool holdsMidi() const { return holdsMidi_; }

    // The first index holding exactly this path (case-sensitive), or -1. Constant time.
    qint64 indexOf(const QString& path) const { return index_ ? index_->find(paths_, path) : -1; }
    // The next index after `index` holding the same path, or -1 (lists with repeats).
    qint64 nextEqual(qint64 index) const { return index_ ? index_->nextEqual(index) : -1; }

private:
    QStringList paths_;
    std::shared_ptr<const PathIndex> index_;
    bool holdsMidi_ = false;
};

// Sorts ascending by the locale's collation, ignoring letter case; paths that collate equal
// keep a fixed order (by their code units). Collation keys are built once per path, on as many
// threads as the machine has, and the sort compares the keys. Any thread.
void sortPaths(QStringList& paths, const QLocale& locale = QLocale());

} // namespace velmora::library
