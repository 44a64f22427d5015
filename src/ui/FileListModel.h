#pragma once
// The list window's rows over a list of paths, without a widget item per row: the captions are
// the list's own strings (shared, not copied), the sort is a permutation of them, and a row's
// date is read from the file system only when the row is shown or sorted by date.
// User-interface thread only.

#include <QAbstractTableModel>
#include <QLocale>
#include <QStringList>

#include <vector>

namespace velmora::ui {

class FileListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit FileListModel(QObject* parent = nullptr);

    // The error list shows one column, captioned "Error".
    void setErrorMode(bool errorMode);
    // The date column's pattern and locale.
    void setDateFormat(const QString& format, const QLocale& locale);

    // The rows in list order, as last set.
    const QStringList& entries() const { return entries_; }
    // Whether entries() holds exactly `list` (cheap when it is the same shared list).
    bool holds(const QStringList& list) const;
    // Replaces all rows; a chosen sort is applied to the new rows.
    void setEntries(const QStringList& list);

    // The caption of a row in view order.
    const QString& caption(int row) const { return entries_.at(source(row)); }
    QStringList captionsInViewOrder() const;
    // The view row of the first row in view order whose caption is `path`, or -1.
    int findRow(const QString& path) const;

    // Sorts by column (0: name ignoring the case of A-Z; 1: date), largest first when
    // `descending`; later rebuilds keep this sort.
    void sortBy(int column, bool descending);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int source(int row) const { return order_.empty() ? row : order_[size_t(row)]; }
    void applySort();
    qint64 timeOf(int entry) const;

    QStringList entries_;
    std::vector<int> order_; // view row -> entry, empty while unsorted
    // Modification times by entry, read on demand; kUnread until then.
    mutable std::vector<qint64> times_;
    bool errorMode_ = false;
    QString dateFormat_;
    QLocale locale_;
    bool sorted_ = false;
    int sortColumn_ = 0;
    bool descending_ = false;
};

// The source-files filter over a list: a path matches when the box text (in lower case) occurs
// in it, or the text folded to ASCII occurs in the path folded to ASCII, ignoring case both
// times. The folded forms of the paths are made once per list and reused for every keystroke.
class PathFilter
{
public:
    QStringList matching(const QStringList& entries, const QString& boxText);

private:
    void prepare(const QStringList& entries);

    QStringList prepared_; // the list the forms below belong to
    QStringList caseFolded_;
    QStringList asciiLower_;
};

} // namespace velmora::ui
