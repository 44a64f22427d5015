#pragma once
// The statistics window: the play counts of stats.db, one row per file name, most-started
// first; a filter on a piece of the name, sorting by any column, playing a listed file and
// clearing all counts. Created anew by each "Statistics" command, destroyed when closed.
// User-interface thread only; it shares the store's connection, which runs on this thread too.

#include <QWidget>

class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;

namespace velmora::sqlite {
class Database;
}

namespace velmora::ui {

class ListWindowHost;
class StatisticsModel;

class TFormStatistics : public QWidget
{
    Q_OBJECT
public:
    // Fills itself at once with every row.
    TFormStatistics(ListWindowHost& host, sqlite::Database& database, QWidget* parent = nullptr);
    ~TFormStatistics() override;

    // The rows whose name contains dosyaadi, or all rows when it is empty. The text is a LIKE
    // pattern between "%" and "%", bound as a parameter: its "%" and "_" stay wildcards, and
    // nothing in it can change the statement.
    void IstatistikGoster(const QString& dosyaadi);
    void ListView1ColumnClick(int column);
    // Plays the first music-list entry whose path ends with the selected name.
    void ListView1DblClick();
    // "Reset": asks first; the answer arrives later (the box does not block).
    void Button2Click();
    // After "Yes": every count deleted, the file shrunk, the box emptied and the view filled.
    void resetConfirmed();

    // The rows as shown: name, start and finish texts.
    QList<QStringList> rows() const;

    QLineEdit* Edit1;
    QTableView* ListView1;
    QPushButton* Button1;
    QPushButton* Button2;
    QStatusBar* StatusBar1;

private:
    void reportError();

    ListWindowHost& host_;
    sqlite::Database& database_;
    StatisticsModel* model_;
    int SortedColumn = 0;
    bool Descending = false;
    bool sorted_ = false;
};

} // namespace velmora::ui
