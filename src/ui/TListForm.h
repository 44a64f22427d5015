#pragma once
// The list window: one of the player's four lists (the music list, the play history, the
// favourites, the error list) in a two-column view that follows the list by polling once a
// second. The user can filter the music list, sort, play a row, export the rows, copy files or
// names, open a file's folder, manage the favourites and add up the play time.
//
// The view is a model/view list over the player's own list (FileListModel), so tens of
// thousands of rows cost neither widget items nor a redraw per tick.
//
// User-interface thread only; the play-time total measures on a thread of its own.

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;
class QThread;

namespace velmora::ui {

class FileListModel;
class ListWindowHost;
class PathFilter;

enum class ListMode
{
    SourceFiles, // MusicList, Timer3
    PlayHistory, // PlayHistoryList, Timer1
    Favorites,   // FavoritesList, Timer2
    ErrorList    // ErrorList, Timer4
};

class TListForm : public QWidget
{
    Q_OBJECT
public:
    explicit TListForm(ListWindowHost& host, QWidget* parent = nullptr);
    ~TListForm() override;

    // The opening command: caption, columns and popup of the mode, one refresh at once, the
    // mode's refresh timer on, the filter panel for the music list; then shown, not modal.
    void open(ListMode mode);
    ListMode mode() const { return mode_; }

    // The refresh of the window's mode: rebuilds the rows only when the list differs from them.
    void refresh();
    // The filter box changed (music list only).
    void Edit1Change(const QString& text);
    // A click on a column header: sorts by it, the same column again flips the direction.
    void ListBox1ColumnClick(int column);
    // Double-click or Enter: plays the first selected row when the music list holds it.
    void TiklananSarkiyiCal();
    void TimerCalanDosyaGosterTimer();
    // Writes the rows' captions in view order (UTF-8 with byte-order mark, CR LF). False and a
    // message when the file cannot be written.
    bool exportTo(const QString& path);
    // The play-time total of all rows in view order; the answer arrives with calculated().
    void Button3Click();

    void GotoFileLocation1Click();
    void CopyFiletoClipboard1Click();
    void CopyFilenametoClipboard1Click();
    void CopyFilenametoClipboardIncludePath1Click();
    void DeletefromFavorites1Click();
    void Editfavoritestxt1Click();
    void Refresh1Click();

    // The first panel of the status bar.
    QString statusText() const;
    // The selected rows' captions in view order.
    QStringList selectedCaptions() const;
    FileListModel& model() { return *model_; }
    bool calculating() const { return calculation_ != nullptr; }

    QTableView* ListBox1;
    QWidget* Panel2;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QStatusBar* StatusBar1;
    QMenu* PopupFavorites;
    QMenu* PopupSourceFiles;
    QAction* Close1;
    QTimer Timer1; // play history
    QTimer Timer2; // favourites
    QTimer Timer3; // music list
    QTimer Timer4; // error list
    QTimer TimerCalanDosyaGoster;

signals:
    // The play-time total has been shown (or its failure).
    void calculated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createPopups();
    QStringList mirroredList() const;
    void setStatus(const QString& text);
    void showTotal();
    void Button2Click();
    void showPopup(const QPoint& position);
    void calculationDone(double seconds, const QString& failedFile);

    ListWindowHost& host_;
    ListMode mode_ = ListMode::SourceFiles;
    FileListModel* model_;
    std::unique_ptr<PathFilter> filter_;
    QLabel* statusPanel_;
    QMenu* popup_ = nullptr;
    int SortedColumn = 0;
    bool Descending = false;
    QThread* calculation_ = nullptr;
    std::shared_ptr<std::atomic_bool> cancelCalculation_;
};

} // namespace velmora::ui
