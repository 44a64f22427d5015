/*
 * Shows the rows of the FILES table (name, start, finish) in a table view through StatisticsModel.
 * IstatistikGoster runs the query, filtered by Edit1's text when it is not empty, replaces the
 * model's rows, and applies the last chosen sort again. Clicking a header chooses the sort column
 * and direction. Reset asks for confirmation, then deletes every row, vacuums the database, clears
 * the filter and reloads. Double-clicking plays the first music-list entry whose path ends with
 * the row's name.
 */
#include "ui/TFormStatistics.h"

#include "stats/Sqlite.h"
#include "ui/ListTexts.h"
#include "ui/ListWindowHost.h"
#include "ui/OpenMessage.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::ui {

// A read-only flat model. Sorting is done here in memory, not by SQL and not by the view.
class StatisticsModel : public QAbstractTableModel
{
public:
    // Each column keeps the text the query returned; start and finish are only turned into numbers
    // when sorting.
    struct Row
    {
        QString name;
        QString start;
        QString finish;
    };

    using QAbstractTableModel::QAbstractTableModel;

    // A reset makes views drop all their rows; the new rows are moved in, not copied.
    void setRows(std::vector<Row> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<Row>& rows() const { return rows_; }

    void sortBy(int column, bool descending)
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const auto count = [column](const Row& row) {
            // Compared as numbers, so "10" comes after "9"; text that is not a number counts as 0.
            return (column == 1 ? row.start : row.finish).toLongLong();
        };
        // A stable sort leaves rows with equal keys in their earlier order: the query's START
        // DESC, or the previous sort.
        std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
            int c = 0;
            if (column == 0) {
                c = compareIgnoringAsciiCase(a.name, b.name);
            } else {
                const qint64 x = count(a);
                const qint64 y = count(b);
                c = x < y ? -1 : (x > y ? 1 : 0);
            }
            // Descending flips the strict test instead of reversing the result, so ties keep their
            // earlier order in both directions.
            return descending ? c > 0 : c < 0;
        });
        // Rows are replaced, not moved: the selection is let go.
        const QModelIndexList persistent = persistentIndexList();
        changePersistentIndexList(persistent, QModelIndexList(persistent.size()));
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: no index has children.
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 3;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole) {
            return {};
        }
        const Row& row = rows_[size_t(index.row())];
        return index.column() == 0 ? row.name : (index.column() == 1 ? row.start : row.finish);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return {};
        }
        // section indexes the three captions directly; horizontal sections run from 0 to 2, as
        // columnCount gives.
        static const char* const captions[] = {"Filename", "Start", "Finish"};
        return QString::fromLatin1(captions[section]);
    }

private:
    std::vector<Row> rows_;
};

// Qt::Window makes it a top-level window even with a parent.
TFormStatistics::TFormStatistics(ListWindowHost& host, sqlite::Database& database, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host), database_(database),
      model_(new StatisticsModel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Statistics"));
    resize(600, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    layout->addWidget(Edit1);

    ListView1 = new QTableView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(model_);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setWordWrap(false);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row gets the fixed height of one line of text plus 4 pixels.
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 4);
    ListView1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ListView1->horizontalHeader()->setHighlightSections(false);
    layout->addWidget(ListView1, 1);

    auto* bottom = new QWidget(this);
    auto* buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(4, 4, 4, 4);
    Button1 = new QPushButton(QStringLiteral("Refresh"), bottom);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Reset"), bottom);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addWidget(bottom);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(StatusBar1);

    // Every keystroke in the filter runs the query again.
    connect(Edit1, &QLineEdit::textChanged, this, &TFormStatistics::IstatistikGoster);
    connect(Button1, &QPushButton::clicked, this, [this] { IstatistikGoster(Edit1->text()); });
    connect(Button2, &QPushButton::clicked, this, &TFormStatistics::Button2Click);
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFormStatistics::ListView1ColumnClick);
    connect(ListView1, &QTableView::doubleClicked, this, [this] { ListView1DblClick(); });

    IstatistikGoster(QString());
}

TFormStatistics::~TFormStatistics() = default;

void TFormStatistics::reportError()
{
    openMessage(this, QMessageBox::NoIcon, QString(),
                QStringLiteral("Exception raised with message: ") + database_.errorMessage());
}

void TFormStatistics::IstatistikGoster(const QString& dosyaadi)
{
    // The pieces end in spaces so that they join into valid SQL, e.g. "... from FILES where
    // FILENAME LIKE ? order by START DESC;".
    const QString columns = QStringLiteral("select FILENAME, START, FINISH from FILES ");
    const QString order = QStringLiteral("order by START DESC;");
    sqlite::Statement query = database_.prepare(
        dosyaadi.isEmpty() ? columns + order
                           : columns + QStringLiteral("where FILENAME LIKE ? ") + order);
    std::vector<StatisticsModel::Row> rows;
    bool failed =
        !query.isValid() ||
        (!dosyaadi.isEmpty() && !query.bind(1, QLatin1Char('%') + dosyaadi + QLatin1Char('%')));
    // Steps until Done; an Error ends the loop and marks the read as failed.
    while (!failed) {
        const sqlite::Statement::Step step = query.step();
        if (step == sqlite::Statement::Step::Done) {
            break;
        }
        if (step == sqlite::Statement::Step::Error) {
            failed = true;
            break;
        }
        rows.push_back({query.columnText(0), query.columnText(1), query.columnText(2)});
    }
    if (failed) {
        // Nothing half-read is shown.
        reportError();
        rows.clear();
    }
    model_->setRows(std::move(rows));
    // sorted_ is set only by a header click; until then the query's START DESC order stands.
    if (sorted_) {
        model_->sortBy(SortedColumn, Descending);
    }
}

void TFormStatistics::ListView1ColumnClick(int column)
{
    // Clicking the same column flips the direction; a new column starts ascending. Clicking Start
    // twice sorts ascending, then descending.
    if (column == SortedColumn) {
        Descending = !Descending;
    } else {
        SortedColumn = column;
        Descending = false;
    }
    sorted_ = true;
    model_->sortBy(SortedColumn, Descending);
}

void TFormStatistics::ListView1DblClick()
{
    const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return;
    }
    // The view does no sorting of its own, so its row numbers match the model's vector.
    const QString name = model_->rows()[size_t(selected.first().row())].name;
    const QStringList music = host_.MusicList();
    for (qsizetype i = 0; i < music.size(); ++i) {
        // The first path that ends with the name wins, even when several paths match.
        if (music.at(i).endsWith(name)) {
            host_.SiradakiSarkiCal(i);
            return;
        }
    }
}

void TFormStatistics::Button2Click()
{
    // open() shows the box window-modal and returns at once; the answer comes later through
    // buttonClicked, and the box frees itself when closed.
    auto* box =
        new QMessageBox(QMessageBox::Question, QStringLiteral("Confirmation"),
                        QStringLiteral("Reset all statistics?"), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("ResetQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* yes = box->addButton(QStringLiteral("Yes"), QMessageBox::ActionRole);
    QPushButton* no = box->addButton(QStringLiteral("No"), QMessageBox::ActionRole);
    box->setDefaultButton(yes);
    // Escape presses No, which is not yes, so nothing happens.
    box->setEscapeButton(no);
    connect(box, &QMessageBox::buttonClicked, this, [this, yes](QAbstractButton* button) {
        if (button == yes) {
            resetConfirmed();
        }
    });
    box->open();
}

void TFormStatistics::resetConfirmed()
{
    // Both statements run even when the first one fails, and each failure is reported on its own.
    if (!database_.execute(QStringLiteral("DELETE FROM FILES;"))) {
        reportError();
    }
    if (!database_.execute(QStringLiteral("VACUUM;"))) {
        reportError();
    }
    {
        // Blocked so that clearing the filter does not start a query; the single reload follows.
        const QSignalBlocker quiet(Edit1);
        Edit1->clear();
    }
    IstatistikGoster(QString());
}

// A copy of the rows in the order shown, as three strings each.
QList<QStringList> TFormStatistics::rows() const
{
    QList<QStringList> shown;
    for (const auto& row : model_->rows()) {
        shown.append({row.name, row.start, row.finish});
    }
    return shown;
}

} // namespace velmora::ui
