/*
 * Serves the list window's table from a shared path list, with a sort permutation and modification
 * times read on demand, and filters paths for the source box. setEntries resets the rows and
 * re-sorts when a sort was chosen; sortBy records the sort and moves persistent indexes so
 * selections follow their files. order_ maps view rows to entries and stays empty while unsorted;
 * times_ caches each entry's time the first time data or applySort needs it. PathFilter keeps
 * folded forms of the last list and tests each query against them.
 */
#include "ui/FileListModel.h"

#include "ui/ListTexts.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace velmora::ui {
namespace {

// Two sentinels below any real time: kUnread marks a time not yet read, and kMissing a file
// without one, which therefore sorts before every date when ascending.
constexpr qint64 kUnread = std::numeric_limits<qint64>::min();
constexpr qint64 kMissing = std::numeric_limits<qint64>::min() + 1;

} // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent) {}

void FileListModel::setErrorMode(bool errorMode)
{
    // A reset is needed because the column count and the header change with the mode.
    beginResetModel();
    errorMode_ = errorMode;
    endResetModel();
}

void FileListModel::setDateFormat(const QString& format, const QLocale& locale)
{
    dateFormat_ = format;
    locale_ = locale;
}

bool FileListModel::holds(const QStringList& list) const
{
    if (entries_.size() != list.size()) {
        return false;
    }
    // When both lists share one buffer, the pointer test decides at once; otherwise the strings
    // are compared one by one.
    return entries_.constData() == list.constData() || entries_ == list;
}

void FileListModel::setEntries(const QStringList& list)
{
    beginResetModel();
    entries_ = list;
    // Every cached time is dropped, since the new entries may be other files.
    times_.assign(size_t(entries_.size()), kUnread);
    order_.clear();
    if (sorted_) {
        applySort();
    }
    endResetModel();
}

QStringList FileListModel::captionsInViewOrder() const
{
    if (order_.empty()) {
        return entries_;
    }
    QStringList captions;
    captions.reserve(entries_.size());
    for (const int entry : order_) {
        captions.append(entries_.at(entry));
    }
    return captions;
}

int FileListModel::findRow(const QString& path) const
{
    const int rows = int(entries_.size());
    for (int row = 0; row < rows; ++row) {
        if (caption(row) == path) {
            return row;
        }
    }
    return -1;
}

void FileListModel::sortBy(int column, bool descending)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are turned into entry numbers before the sort, because source() changes
    // once order_ does.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> entriesBefore;
    entriesBefore.reserve(size_t(before.size()));
    for (const QModelIndex& index : before) {
        entriesBefore.push_back(source(index.row()));
    }
    sorted_ = true;
    sortColumn_ = column;
    descending_ = descending;
    applySort();
    // The selection follows its rows.
    std::vector<int> rowOf(size_t(entries_.size()));
    for (size_t row = 0; row < rowOf.size(); ++row) {
        rowOf[size_t(source(int(row)))] = int(row);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        after.append(index(rowOf[size_t(entriesBefore[size_t(i)])], before.at(i).column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::applySort()
{
    const int count = int(entries_.size());
    order_.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        order_[size_t(i)] = i;
    }
    const bool descending = descending_;
    // In error mode, or for column 0, the rows are sorted by name.
    if (sortColumn_ == 1 && !errorMode_) {
        // The dates as shown: the time cut to the precision the pattern displays.
        const bool seconds = dateFormat_.contains(QLatin1Char('s'));
        const qint64 unit = seconds ? 1000 : 60000;
        std::vector<qint64> keys(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const qint64 t = timeOf(i);
            // Floors the time to the shown unit, negative times included: t = -1 with unit 1000
            // gives ((-1 % 1000) + 1000) % 1000 = 999 and key -1000; t = 61500 with unit 60000
            // gives 60000.
            keys[size_t(i)] = t == kMissing ? kMissing : (t - ((t % unit) + unit) % unit);
        }
        // The stable sort keeps list order among equal keys, such as files changed within the same
        // shown minute.
        std::stable_sort(order_.begin(), order_.end(), [&keys, descending](int a, int b) {
            return descending ? keys[size_t(a)] > keys[size_t(b)]
                              : keys[size_t(a)] < keys[size_t(b)];
        });
    } else {
        const QStringList& e = entries_;
        std::stable_sort(order_.begin(), order_.end(), [&e, descending](int a, int b) {
            const int c = compareIgnoringAsciiCase(e.at(a), e.at(b));
            return descending ? c > 0 : c < 0;
        });
    }
}

qint64 FileListModel::timeOf(int entry) const
{
    // Cached through the mutable vector so that const data() can fill it; each entry's file is
    // read at most once.
    qint64& t = times_[size_t(entry)];
    if (t == kUnread) {
        t = modificationTime(entries_.at(entry)).value_or(kMissing);
    }
    return t;
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    // Two columns, name and date; error mode drops the date.
    return parent.isValid() ? 0 : (errorMode_ ? 1 : 2);
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const int entry = source(index.row());
    // Column 0 answers both the display and the tooltip role with the full caption.
    if (index.column() == 0) {
        return entries_.at(entry);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    // The date cell of a file that cannot be read stays empty.
    const qint64 t = timeOf(entry);
    return t == kMissing ? QString()
                         : locale_.toString(QDateTime::fromMSecsSinceEpoch(t), dateFormat_);
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    if (section == 0) {
        return errorMode_ ? QStringLiteral("Error") : QStringLiteral("Filename");
    }
    return QStringLiteral("Date Modified");
}

void PathFilter::prepare(const QStringList& entries)
{
    // The same buffer and size mean the same list, so the folded forms are reused across
    // keystrokes.
    if (prepared_.constData() == entries.constData() && prepared_.size() == entries.size()) {
        return;
    }
    prepared_ = entries;
    caseFolded_.clear();
    asciiLower_.clear();
    caseFolded_.reserve(entries.size());
    asciiLower_.reserve(entries.size());
    for (const QString& entry : entries) {
        caseFolded_.append(entry.toCaseFolded());
        asciiLower_.append(foldToAscii(entry).toLower());
    }
}

QStringList PathFilter::matching(const QStringList& entries, const QString& boxText)
{
    prepare(entries);
    const QString q = boxText.toLower();
    const QString qFolded = q.toCaseFolded();
    const QString qa = foldToAscii(q).toLower();
    QStringList rows;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Index i is valid in both caches because prepare built them from this same list.
        if (caseFolded_.at(i).contains(qFolded) || asciiLower_.at(i).contains(qa)) {
            rows.append(entries.at(i));
        }
    }
    return rows;
}

} // namespace velmora::ui
