/*
 * Builds and runs the list window, a table view over FileListModel that mirrors one of the host's
 * four lists, chosen by open(). Each mode has its own one-second timer that calls refresh(), which
 * pulls the list from ListWindowHost and resets the model only when the list has changed. While a
 * filter pattern is typed in the music list, that polling is stopped. Most row actions (play,
 * copy, open folder, remove favourite) work from selectedCaptions(), and export and the play-time
 * total take every row through captionsInViewOrder(). The play-time total runs on a QThread whose
 * shared cancel flag the destructor sets, then waits on, before the window goes.
 */
#include "ui/TListForm.h"

#include "platform/DesktopOpen.h"
#include "platform/DesktopServices.h"
#include "playback/length/PlayTimeTotal.h"
#include "ui/FileListModel.h"
#include "ui/ListTexts.h"
#include "ui/ListWindowHost.h"
#include "ui/OpenMessage.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::ui {
namespace {

// Adds a popup entry and gives its action an object name as well as the visible caption.
QAction* addEntry(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

TListForm::TListForm(ListWindowHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host), model_(new FileListModel(this)),
      filter_(std::make_unique<PathFilter>())
{
    // The Escape action closes the window, so closing it also destroys it and runs the
    // destructor's thread shutdown.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(700, 450);
    // The date pattern is the user's as the window is made.
    model_->setDateFormat(dateColumnFormat(), QLocale());
    createControls();
    createPopups();

    // All four timers get the same one-second interval and slot, but open() starts only the one
    // that belongs to the mode.
    const std::pair<QTimer*, const char*> timers[] = {
        {&Timer1, "Timer1"}, {&Timer2, "Timer2"}, {&Timer3, "Timer3"}, {&Timer4, "Timer4"}};
    for (const auto& [timer, name] : timers) {
        timer->setObjectName(QString::fromLatin1(name));
        timer->setInterval(1000);
        connect(timer, &QTimer::timeout, this, &TListForm::refresh);
    }
    // A single-shot timer started by Button1, so the playing file is selected 100 ms after the
    // click rather than inside it.
    TimerCalanDosyaGoster.setObjectName(QStringLiteral("TimerCalanDosyaGoster"));
    TimerCalanDosyaGoster.setInterval(100);
    TimerCalanDosyaGoster.setSingleShot(true);
    connect(&TimerCalanDosyaGoster, &QTimer::timeout, this, &TListForm::TimerCalanDosyaGosterTimer);
}

TListForm::~TListForm()
{
    // Only a calculation still running needs this. The flag stops the worker before its next file,
    // disconnecting keeps the finished handler from touching a destroyed window, and wait() blocks
    // for at most the file being measured.
    if (calculation_) {
        cancelCalculation_->store(true);
        calculation_->disconnect(this);
        calculation_->wait();
        // Deleted here because the deleteLater() in the finished handler never ran.
        delete calculation_;
    }
}

void TListForm::createControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* top = new QHBoxLayout(Panel2);
    top->setContentsMargins(4, 4, 4, 4);
    Edit1 = new QLineEdit(Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    top->addWidget(Edit1);
    // Hidden until open() shows it for the music list, the only mode that filters.
    Panel2->hide();
    layout->addWidget(Panel2);
    connect(Edit1, &QLineEdit::textChanged, this, &TListForm::Edit1Change);

    ListBox1 = new QTableView(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // The model is owned by the window (parent this) and outlives the view's use of it.
    ListBox1->setModel(model_);
    ListBox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setShowGrid(true);
    ListBox1->setWordWrap(false);
    ListBox1->setTextElideMode(Qt::ElideMiddle);
    ListBox1->verticalHeader()->hide();
    // One height for every row: scrolling and resets cost the same for any number of rows.
    ListBox1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListBox1->verticalHeader()->setDefaultSectionSize(ListBox1->fontMetrics().height() + 4);
    ListBox1->horizontalHeader()->setSectionsClickable(true);
    ListBox1->horizontalHeader()->setHighlightSections(false);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListBox1->installEventFilter(this);
    layout->addWidget(ListBox1, 1);
    connect(ListBox1, &QTableView::doubleClicked, this, [this] { TiklananSarkiyiCal(); });
    connect(ListBox1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TListForm::ListBox1ColumnClick);
    connect(ListBox1, &QWidget::customContextMenuRequested, this, &TListForm::showPopup);
    // Resize modes are per section, so they are set again after every reset. Column 0 takes the
    // spare width, and the second column gets a fixed 150 pixels only when the model has one.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        QHeaderView* header = ListBox1->horizontalHeader();
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        if (model_->columnCount() > 1) {
            header->setSectionResizeMode(1, QHeaderView::Fixed);
            header->resizeSection(1, 150);
        }
    });

    auto* bottom = new QWidget(this);
    auto* buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(4, 4, 4, 4);
    Button1 = new QPushButton(QStringLiteral("Select Playing File"), bottom);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Export to File..."), bottom);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Calculate Play Time..."), bottom);
    Button3->setObjectName(QStringLiteral("Button3"));
    for (QPushButton* button : {Button1, Button2, Button3}) {
        // Without auto-default, no button becomes the default button that Enter would press while
        // the table has focus.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addWidget(bottom);
    connect(Button1, &QPushButton::clicked, this, [this] { TimerCalanDosyaGoster.start(); });
    connect(Button2, &QPushButton::clicked, this, &TListForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TListForm::Button3Click);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    statusPanel_ = new QLabel(StatusBar1);
    StatusBar1->addWidget(statusPanel_, 1);
    layout->addWidget(StatusBar1);

    Close1 = new QAction(QStringLiteral("Close"), this);
    Close1->setObjectName(QStringLiteral("Close1"));
    Close1->setShortcut(QKeySequence(Qt::Key_Escape));
    // Escape works anywhere in this window, not only in the focused widget.
    Close1->setShortcutContext(Qt::WindowShortcut);
    addAction(Close1);
    connect(Close1, &QAction::triggered, this, &QWidget::close);
}

void TListForm::createPopups()
{
    PopupFavorites = new QMenu(this);
    PopupFavorites->setObjectName(QStringLiteral("PopupFavorites"));
    connect(
        addEntry(PopupFavorites, "DeletefromFavorites1", QStringLiteral("Remove from &Favorites")),
        &QAction::triggered, this, &TListForm::DeletefromFavorites1Click);
    PopupFavorites->addSeparator();
    // Both popups' "Go to File Location" entries share one slot.
    connect(addEntry(PopupFavorites, "GotoFileLocation2", QStringLiteral("Go to File Location")),
            &QAction::triggered, this, &TListForm::GotoFileLocation1Click);
    connect(addEntry(PopupFavorites, "Editfavoritestxt1", QStringLiteral("Edit favorites.txt")),
            &QAction::triggered, this, &TListForm::Editfavoritestxt1Click);
    connect(addEntry(PopupFavorites, "Refresh1", QStringLiteral("Refresh")), &QAction::triggered,
            this, &TListForm::Refresh1Click);

    PopupSourceFiles = new QMenu(this);
    PopupSourceFiles->setObjectName(QStringLiteral("PopupSourceFiles"));
    connect(addEntry(PopupSourceFiles, "GotoFileLocation1", QStringLiteral("Go to File Location")),
            &QAction::triggered, this, &TListForm::GotoFileLocation1Click);
    PopupSourceFiles->addSeparator();
    connect(addEntry(PopupSourceFiles, "CopyFiletoClipboard1",
                     QStringLiteral("Copy File to Clipboard")),
            &QAction::triggered, this, &TListForm::CopyFiletoClipboard1Click);
    connect(addEntry(PopupSourceFiles, "CopyFilenametoClipboard1",
                     QStringLiteral("Copy Filename to Clipboard")),
            &QAction::triggered, this, &TListForm::CopyFilenametoClipboard1Click);
    connect(addEntry(PopupSourceFiles, "CopyFilenametoClipboardIncludePath1",
                     QStringLiteral("Copy Filename to Clipboard (Include Path)")),
            &QAction::triggered, this, &TListForm::CopyFilenametoClipboardIncludePath1Click);
}

void TListForm::open(ListMode mode)
{
    mode_ = mode;
    // Indexed by the enum's order, for example Favorites (2) gives "Favorites".
    static const char* const captions[] = {"Source Files", "Play History", "Favorites",
                                           "Error List"};
    setWindowTitle(QString::fromLatin1(captions[int(mode)]));
    model_->setErrorMode(mode == ListMode::ErrorList);
    // Play history and the error list have no popup, so showPopup() does nothing for them.
    popup_ = mode == ListMode::Favorites     ? PopupFavorites
             : mode == ListMode::SourceFiles ? PopupSourceFiles
                                             : nullptr;
    // The first fill happens at once rather than waiting up to a second for the timer's first
    // tick.
    refresh();
    // Ordered so the mode's value picks its timer: SourceFiles 0 gives Timer3, PlayHistory 1 gives
    // Timer1, Favorites 2 gives Timer2, ErrorList 3 gives Timer4.
    QTimer* timers[] = {&Timer3, &Timer1, &Timer2, &Timer4};
    timers[int(mode)]->start();
    Panel2->setVisible(mode == ListMode::SourceFiles);
    show();
}

QStringList TListForm::mirroredList() const
{
    switch (mode_) {
    case ListMode::SourceFiles:
        return host_.MusicList();
    case ListMode::PlayHistory:
        return host_.PlayHistoryList();
    case ListMode::Favorites:
        return host_.FavoritesList();
    case ListMode::ErrorList:
        return host_.ErrorList();
    }
    // Reached only for a value outside the four enumerators, which yields no rows.
    return {};
}

void TListForm::refresh()
{
    // The rows are compared in the list's own order whatever order the user sorted them
    // into, so a sorted view (and its selection) stays while its list is unchanged.
    const QStringList list = mirroredList();
    if (!model_->holds(list)) {
        model_->setEntries(list);
    }
    // Runs on every tick, even when the rows stay, so the count text also replaces any earlier
    // status such as the calculation notice.
    showTotal();
}

void TListForm::showTotal()
{
    setStatus(totalText(model_->rowCount()));
}

void TListForm::setStatus(const QString& text)
{
    statusPanel_->setText(text);
}

QString TListForm::statusText() const
{
    return statusPanel_->text();
}

void TListForm::Edit1Change(const QString& text)
{
    if (mode_ != ListMode::SourceFiles) {
        return;
    }
    // Clearing the pattern brings back the full list at once and resumes the polling that the
    // pattern had stopped.
    if (text.isEmpty()) {
        refresh();
        Timer3.start();
        return;
    }
    // Polling would undo the filter.
    Timer3.stop();
    // Matching starts from the host's whole music list each time, not from the rows already
    // filtered.
    model_->setEntries(filter_->matching(host_.MusicList(), text));
    showTotal();
}

void TListForm::ListBox1ColumnClick(int column)
{
    // Clicking the same column flips the direction, and a new column starts ascending.
    // SortedColumn begins at 0, so a first click on column 0 sorts it descending, while clicking
    // column 1 twice gives ascending and then descending.
    if (column == SortedColumn) {
        Descending = !Descending;
    } else {
        SortedColumn = column;
        Descending = false;
    }
    model_->sortBy(SortedColumn, Descending);
    ListBox1->horizontalHeader()->setSortIndicatorShown(true);
    ListBox1->horizontalHeader()->setSortIndicator(SortedColumn, Descending ? Qt::DescendingOrder
                                                                            : Qt::AscendingOrder);
}

QStringList TListForm::selectedCaptions() const
{
    QModelIndexList rows = ListBox1->selectionModel()->selectedRows();
    // The selection model's order need not follow the rows, so they are sorted by row number to
    // give captions in view order.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList captions;
    captions.reserve(rows.size());
    for (const QModelIndex& row : rows) {
        captions.append(model_->caption(row.row()));
    }
    return captions;
}

void TListForm::TiklananSarkiyiCal()
{
    const QStringList selected = selectedCaptions();
    if (selected.isEmpty()) {
        return;
    }
    // Only the first selected row is played, even when several are selected.
    const QString& p = selected.first();
    const QFileInfo file(p);
    if (file.exists() && !file.isDir()) {
        const qint64 index = host_.musicListIndexOf(p);
        // A file that exists but is not in the music list is silently ignored.
        if (index >= 0) {
            host_.SiradakiSarkiCal(index);
        }
    } else {
        openMessage(this, QMessageBox::Critical, QStringLiteral("ERROR"),
                    QStringLiteral("File doesn't exist!"));
    }
    // The history view is refreshed at once instead of waiting for Timer1's next tick.
    if (mode_ == ListMode::PlayHistory) {
        refresh();
    }
}

void TListForm::TimerCalanDosyaGosterTimer()
{
    TimerCalanDosyaGoster.stop();
    // Cleared first, so nothing stays selected when the playing file is not among the rows.
    ListBox1->clearSelection();
    const int row = model_->findRow(host_.CurrentFile());
    if (row < 0) {
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    // Makes the row current and selects the whole row, replacing any previous selection.
    ListBox1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    ListBox1->scrollTo(index, QAbstractItemView::EnsureVisible);
    ListBox1->setFocus();
}

void TListForm::Button2Click()
{
    auto* dialog = new QFileDialog(this);
    dialog->setObjectName(QStringLiteral("SaveDialog1"));
    // The dialog is non-modal (open(), not exec()) and deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->setNameFilter(QStringLiteral("Text File (*.txt)"));
    // Choosing an existing file replaces it without a confirmation prompt.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    connect(dialog, &QFileDialog::fileSelected, this, &TListForm::exportTo);
    dialog->open();
}

bool TListForm::exportTo(const QString& path)
{
    // A UTF-8 byte-order mark, then each caption followed by CR LF, the last one included. Rows
    // "a" and "b" give EF BB BF, a, CR LF, b, CR LF.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& caption : model_->captionsInViewOrder()) {
        bytes += caption.toUtf8() + "\r\n";
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and only commit() replaces the target, so a failed
    // open, short write or commit leaves an existing file untouched. Short-circuiting stops at the
    // first failure.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
        return true;
    }
    openMessage(this, QMessageBox::Critical, QStringLiteral("ERROR"),
                QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    return false;
}

void TListForm::Button3Click()
{
    // Only one calculation at a time, and the disabled button also covers clicks.
    if (calculation_) {
        return;
    }
    setStatus(QStringLiteral("Calculating Play Time..."));
    // Painted now, so the notice shows before the thread starts.
    statusPanel_->repaint();
    Button3->setEnabled(false);
    // Measured apart from the window, which stays usable; each file is opened once.
    const QStringList files = model_->captionsInViewOrder();
    auto length = host_.songLengthFunction();
    auto cancel = std::make_shared<std::atomic_bool>(false);
    cancelCalculation_ = cancel;
    auto result = std::make_shared<std::pair<double, QString>>(0.0, QString());
    calculation_ = QThread::create([files, length, cancel, result] {
        for (const QString& file : files) {
            if (cancel->load()) {
                return;
            }
            const QFileInfo info(file);
            // Missing files and folders are skipped and add nothing to the total.
            if (!info.exists() || info.isDir()) {
                continue;
            }
            const double seconds = length(file);
            // -1 marks a file that could not be measured. The worker stops there and records the
            // path, and calculationDone then reports that path instead of the partial sum.
            if (seconds == -1) {
                result->second = file;
                return;
            }
            result->first += seconds;
        }
    });
    // The handler runs in this window's thread, since the connection's context is this. It reads
    // result only after the worker has finished, and clearing calculation_ lets calculating()
    // report false and a new run start.
    connect(calculation_, &QThread::finished, this, [this, result] {
        calculation_->deleteLater();
        calculation_ = nullptr;
        calculationDone(result->first, result->second);
    });
    calculation_->start();
}

void TListForm::calculationDone(double seconds, const QString& failedFile)
{
    Button3->setEnabled(true);
    // Replaces the "Calculating Play Time..." notice with the row count.
    showTotal();
    if (!failedFile.isEmpty()) {
        openMessage(this, QMessageBox::NoIcon, QString(),
                    QStringLiteral("File Error: ") + failedFile);
    } else {
        openMessage(this, QMessageBox::NoIcon, QString(), playback::totalPlayTimeText(seconds));
    }
    emit calculated();
}

void TListForm::GotoFileLocation1Click()
{
    const QStringList selected = selectedCaptions();
    if (selected.isEmpty()) {
        return;
    }
    // An empty caption has no location to show, so it only beeps.
    if (selected.first().isEmpty()) {
        QApplication::beep();
        return;
    }
    platform::showInFileManager(selected.first());
}

void TListForm::CopyFiletoClipboard1Click()
{
    const QStringList selected = selectedCaptions();
    if (!selected.isEmpty()) {
        platform::setClipboardFiles(selected);
    }
}

void TListForm::CopyFilenametoClipboard1Click()
{
    const QStringList selected = selectedCaptions();
    if (selected.isEmpty()) {
        return;
    }
    QString text;
    for (const QString& path : selected) {
        // Only the name part, each followed by CR LF, so "C:/m/a.mp3" becomes "a.mp3\r\n".
        text += QFileInfo(path).fileName() + QStringLiteral("\r\n");
    }
    platform::setClipboardText(text);
}

void TListForm::CopyFilenametoClipboardIncludePath1Click()
{
    const QStringList selected = selectedCaptions();
    if (selected.isEmpty()) {
        return;
    }
    QString text;
    for (const QString& path : selected) {
        text += path + QStringLiteral("\r\n");
    }
    platform::setClipboardText(text);
}

void TListForm::DeletefromFavorites1Click()
{
    const QString current = host_.CurrentFile();
    for (const QString& caption : selectedCaptions()) {
        host_.removeFavorite(caption);
        // If the playing file loses its favourite status, the host's button goes back to offering
        // to add it.
        if (caption == current) {
            host_.setFavoriteButtonCaption(QStringLiteral("Add to &Favorites"));
        }
    }
    // The list is saved once after all removals, then the rows are refreshed without waiting for
    // Timer2.
    host_.saveFavorites();
    refresh();
}

void TListForm::Editfavoritestxt1Click()
{
    const QString path = host_.favoritesFilePath();
    if (QFileInfo::exists(path)) {
        openInTextEditor(path);
    } else {
        openMessage(this, QMessageBox::Warning, QStringLiteral("Warning"),
                    QStringLiteral("File not found!"));
    }
}

void TListForm::Refresh1Click()
{
    // The host reloads its favourites first, so the refresh shows what it now holds.
    host_.reloadFavorites();
    refresh();
}

void TListForm::showPopup(const QPoint& position)
{
    if (popup_) {
        // The view reports the request in viewport coordinates, so it is mapped from the viewport
        // to the screen.
        popup_->popup(ListBox1->viewport()->mapToGlobal(position));
    }
}

bool TListForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed, so it plays the row instead of also reaching the view's own key
        // handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            TiklananSarkiyiCal();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora::ui
