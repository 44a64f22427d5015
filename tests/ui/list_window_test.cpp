// The list window in its four modes, driven offscreen against real lists and files: the
// refresh, filter and sort, playing a row, the buttons, both popups and the clipboard.

#include "ListWindowFixtures.h"

#include "ui/FileListModel.h"
#include "ui/ListTexts.h"
#include "ui/TListForm.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QUrl>

using namespace velmora;
using velmora::test::ListHost;
using velmora::ui::ListMode;
using velmora::ui::TListForm;

// Needed for QTest::addColumn<ListMode> and QFETCH in the data-driven modes test.
Q_DECLARE_METATYPE(velmora::ui::ListMode)

namespace {

// Captions in the order the view shows them, after sorting and filtering, not in the host list's
// order.
QStringList viewCaptions(TListForm& form)
{
    return form.model().captionsInViewOrder();
}

// Clears first so the given rows replace any selection; the order of rows passed does not set the
// order of selected captions, as the clipboard test shows with {3, 0, 1}.
void selectRows(TListForm& form, const QList<int>& rows)
{
    form.ListBox1->clearSelection();
    for (const int row : rows) {
        form.ListBox1->selectionModel()->select(
            form.model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// One tick of a refresh timer, as its interval ending would give.
void tick(QTimer& timer)
{
    // Emits timeout at once, so the refresh runs synchronously without waiting out the 1000 ms
    // interval.
    QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
}

// Finds a popup entry by objectName; callers trigger the result directly, so each name they use
// must exist in that menu.
QAction* popupEntry(QMenu* menu, const char* name)
{
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String(name)) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

class ListWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Rebuilt in init for each test, with its favourites file inside the temporary directory.
    std::unique_ptr<ListHost> host;
    // QPointer turns null when the form deletes itself, which the Escape test checks; deleting a
    // null pointer in cleanup does nothing.
    QPointer<TListForm> form;

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Files whose modification times run the other way round from their names.
    QStringList makeFiles(const QStringList& names)
    {
        QStringList paths;
        // Fixed base time so dates do not depend on when the test runs.
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1600000000);
        for (int i = 0; i < names.size(); ++i) {
            const QString p = path(names[i]);
            // File i gets base plus (count - i) days: for three names a is +3, b +2 and c +1 days,
            // so ascending by date gives c, b, a.
            test::writeFile(p, "x", base.addDays(names.size() - i));
            paths << p;
        }
        return paths;
    }

    // Stores the form so cleanup deletes it after each test.
    TListForm* open(ListMode mode)
    {
        form = new TListForm(*host);
        form->open(mode);
        return form;
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        host = std::make_unique<ListHost>(path("favorites.txt"));
    }

    void cleanup()
    {
        // Boxes left open by a failed check would otherwise be counted by the next test's
        // messageBoxes.
        test::closeMessageBoxes();
        delete form.data();
        host.reset();
        // Empties the directory and recreates it, so each test starts with no files while
        // QTemporaryDir still removes it at the end.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        // Undoes the US locale set by the totals test, so date and total texts elsewhere use the C
        // locale.
        QLocale::setDefault(QLocale::c());
    }

    void modes_data()
    {
        QTest::addColumn<ListMode>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<bool>("filter");
        QTest::addColumn<QString>("timer");
        // Per mode: window title, column headers, popup objectName (empty for none), whether the
        // filter panel shows, and the one refresh timer expected to run.
        const QStringList two = {"Filename", "Date Modified"};
        QTest::newRow("music") << ListMode::SourceFiles << "Source Files" << two
                               << "PopupSourceFiles" << true << "Timer3";
        QTest::newRow("history") << ListMode::PlayHistory << "Play History" << two << "" << false
                                 << "Timer1";
        QTest::newRow("favourites")
            << ListMode::Favorites << "Favorites" << two << "PopupFavorites" << false << "Timer2";
        QTest::newRow("errors") << ListMode::ErrorList << "Error List" << QStringList{"Error"} << ""
                                << false << "Timer4";
    }

    void modes()
    {
        QFETCH(ListMode, mode);
        QFETCH(QString, caption);
        QFETCH(QStringList, headers);
        QFETCH(QString, popup);
        QFETCH(bool, filter);
        QFETCH(QString, timer);
        const QString file = makeFiles({"a.mp3"}).first();
        // The same file in every list, so whichever mode opens shows exactly one row.
        host->music = host->history = host->errors = {file};
        // Favourites come from the host's favourites object rather than a plain list.
        host->favorites.ButtonFavClick(file, library::Favorites::kAddCaption);

        open(mode);
        QCOMPARE(form->windowTitle(), caption);
        QStringList shownHeaders;
        for (int c = 0; c < form->model().columnCount(); ++c) {
            shownHeaders << form->model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        }
        QCOMPARE(shownHeaders, headers);
        QCOMPARE(viewCaptions(*form), QStringList{file});
        QCOMPARE(form->Panel2->isVisibleTo(form), filter);
        QStringList running;
        // Exactly one of the four timers may run, at a 1000 ms interval; the list must equal the
        // row's single name.
        for (QTimer* t : {&form->Timer1, &form->Timer2, &form->Timer3, &form->Timer4}) {
            if (t->isActive()) {
                running << t->objectName();
                QCOMPARE(t->interval(), 1000);
            }
        }
        QCOMPARE(running, QStringList{timer});
        QVERIFY(form->isVisible());
        QVERIFY(!form->isModal());
        QCOMPARE(form->statusText(), QStringLiteral("Total: 1"));

        // The popup of the mode opens on a right click; the other modes have none.
        form->ListBox1->customContextMenuRequested(QPoint(5, 5));
        QMenu* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // An empty string stands for no popup, matching the data rows for history and errors.
        QCOMPARE(shown ? shown->objectName() : QString(), popup);
        if (shown) {
            shown->close();
        }
        // A date cell holds the file's time in the locale's short formats.
        if (headers.size() == 2) {
            const QString expected =
                QLocale().toString(QFileInfo(file).lastModified(), ui::dateColumnFormat());
            QCOMPARE(form->model().index(0, 1).data().toString(), expected);
        }
    }

    void totalsCarryTheThousandsSeparator()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        open(ListMode::ErrorList);
        // An empty error list still reports a total of zero.
        QCOMPARE(form->statusText(), QStringLiteral("Total: 0"));
        QCOMPARE(form->model().rowCount(), 0);
        for (int i = 0; i < 1234; ++i) {
            host->errors << QStringLiteral("/nowhere/%1.mp3").arg(i);
        }
        // Rows added to the host list appear only after a refresh tick; the US locale then groups
        // 1234 as "1,234".
        tick(form->Timer4);
        QCOMPARE(form->statusText(), QStringLiteral("Total: 1,234"));
    }

    void anUnchangedListKeepsTheUsersSortAndSelection()
    {
        host->music = makeFiles({"a.mp3", "b.mp3", "c.mp3"});
        open(ListMode::SourceFiles);
        // Clicking the date column sorts oldest first; makeFiles made c the oldest.
        form->ListBox1->horizontalHeader()->sectionClicked(1); // oldest first
        QCOMPARE(viewCaptions(*form), (QStringList{path("c.mp3"), path("b.mp3"), path("a.mp3")}));
        selectRows(*form, {1});
        // Counts model resets: a refresh of an unchanged list must cause none.
        QSignalSpy resets(&form->model(), &QAbstractItemModel::modelReset);

        tick(form->Timer3);
        QCOMPARE(resets.count(), 0);
        // The selection survives only because the model was not reset.
        QCOMPARE(form->selectedCaptions(), QStringList{path("b.mp3")});

        // The same content in a new list is still the same content.
        host->music = QStringList(host->music.begin(), host->music.end());
        tick(form->Timer3);
        QCOMPARE(resets.count(), 0);

        // A changed list rebuilds the rows, sorted as the user chose.
        test::writeFile(path("0.mp3"), "x", QDateTime::fromSecsSinceEpoch(1700000000));
        host->music << path("0.mp3");
        tick(form->Timer3);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(viewCaptions(*form),
                 (QStringList{path("c.mp3"), path("b.mp3"), path("a.mp3"), path("0.mp3")}));
        QCOMPARE(form->statusText(), QStringLiteral("Total: 4"));
    }

    void headerClicksSortAndFlip()
    {
        // A and a compare equal to the name order; in both directions A stays before a, their
        // order in the history.
        host->history = {"/m/b.mp3", "/m/A.mp3", "/m/c.mp3", "/m/a.mp3"};
        open(ListMode::PlayHistory);
        QHeaderView* header = form->ListBox1->horizontalHeader();
        // The sort starts on "Filename" ascending, so its first click sorts descending.
        header->sectionClicked(0);
        QCOMPARE(viewCaptions(*form),
                 (QStringList{"/m/c.mp3", "/m/b.mp3", "/m/A.mp3", "/m/a.mp3"}));
        header->sectionClicked(0);
        QCOMPARE(viewCaptions(*form),
                 (QStringList{"/m/A.mp3", "/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}));
        // The history grows: the rebuilt view keeps the sort.
        host->history << "/m/B.mp3";
        tick(form->Timer1);
        // b and B tie as well and keep their history order, b having come first.
        QCOMPARE(viewCaptions(*form),
                 (QStringList{"/m/A.mp3", "/m/a.mp3", "/m/b.mp3", "/m/B.mp3", "/m/c.mp3"}));
    }

    void theFilterNarrowsAndClearingRestores()
    {
        host->music = {QString::fromUtf16(u"/m/Café.mp3"), "/m/Cafe 2.mp3", "/m/rock/x.mp3"};
        open(ListMode::SourceFiles);
        // Setting the text filters at once: "cafe" matches Café through its ASCII folding.
        form->Edit1->setText(QStringLiteral("cafe"));
        QCOMPARE(viewCaptions(*form), host->music.mid(0, 2));
        // The refresh timer stops while a filter is typed in and runs again once the box is
        // cleared.
        QVERIFY(!form->Timer3.isActive());
        QCOMPARE(form->statusText(), QStringLiteral("Total: 2"));
        // Case is ignored, and a folder part matches every entry below it.
        form->Edit1->setText(QStringLiteral("/ROCK/"));
        QCOMPARE(viewCaptions(*form), host->music.mid(2));
        form->Edit1->setText(QStringLiteral("nothing like it"));
        QCOMPARE(form->model().rowCount(), 0);
        QCOMPARE(form->statusText(), QStringLiteral("Total: 0"));
        form->Edit1->clear();
        QCOMPARE(viewCaptions(*form), host->music);
        QVERIFY(form->Timer3.isActive());
    }

    void playingARow()
    {
        const QStringList files = makeFiles({"a.mp3", "b.mp3", "outside.mp3"});
        // files[1] sits at index 1 of the music list; files[2] is only a favourite.
        host->music = files.mid(0, 2);
        host->favorites.ButtonFavClick(files[2], library::Favorites::kAddCaption);
        host->history = {files[1]};
        open(ListMode::PlayHistory);

        // Enter on the selected row plays its music-list entry; the history shows it at once.
        selectRows(*form, {0});
        QTest::keyClick(form->ListBox1, Qt::Key_Return);
        // The host records the music-list index of the played entry, 1 here, not the history row.
        QCOMPARE(host->played, QList<qint64>{1});
        QCOMPARE(viewCaptions(*form), (QStringList{files[1], files[1]}));

        // A file gone since: the message, and nothing played.
        QFile::remove(files[1]);
        selectRows(*form, {0});
        form->ListBox1->doubleClicked(form->model().index(0, 0));
        QCOMPARE(host->played.size(), 1);
        const auto boxes = test::messageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->text(), QStringLiteral("File doesn't exist!"));
        QCOMPARE(boxes[0]->windowTitle(), QStringLiteral("ERROR"));
        QCOMPARE(boxes[0]->icon(), QMessageBox::Critical);
        test::closeMessageBoxes();

        // A favourite outside the music list: nothing played, nothing shown.
        auto* favourites = new TListForm(*host);
        favourites->open(ListMode::Favorites);
        selectRows(*favourites, {0});
        favourites->TiklananSarkiyiCal();
        QCOMPARE(host->played.size(), 1);
        QVERIFY(test::messageBoxes().isEmpty());
        delete favourites;

        // No row selected: nothing.
        form->ListBox1->clearSelection();
        // With no selection the call does nothing and shows no box.
        form->TiklananSarkiyiCal();
        QCOMPARE(host->played.size(), 1);
        QVERIFY(test::messageBoxes().isEmpty());
    }

    void selectPlayingFile()
    {
        host->music = makeFiles({"a.mp3", "b.mp3", "c.mp3"});
        host->current = host->music[2];
        open(ListMode::SourceFiles);
        selectRows(*form, {0});
        form->Button1->click();
        // The button only starts this timer; the selection follows on a later tick, which QTRY
        // waits for.
        QVERIFY(form->TimerCalanDosyaGoster.isActive());
        QTRY_COMPARE(form->selectedCaptions(), QStringList{host->music[2]});
        // The timer stops itself once the playing file is selected.
        QVERIFY(!form->TimerCalanDosyaGoster.isActive());

        // A current file absent from the list still stops the timer and leaves no row selected.
        host->current = path("not listed.mp3");
        form->Button1->click();
        QTRY_VERIFY(!form->TimerCalanDosyaGoster.isActive());
        QVERIFY(form->selectedCaptions().isEmpty());
    }

    void exportWritesTheRowsInViewOrder()
    {
        host->history = {QString::fromUtf16(u"/m/b ü.mp3"), "/m/a.mp3"};
        open(ListMode::PlayHistory);
        // Descending by name puts "b ü" before "a".
        form->ListBox1->horizontalHeader()->sectionClicked(0); // descending: b, a
        selectRows(*form, {0});
        const QString target = path("out.txt");
        // Longer old content checks that the export truncates the file instead of overwriting its
        // start.
        test::writeFile(target, "old content that is longer than the new one");

        form->Button2->click();
        auto* dialog = form->findChild<QFileDialog*>(QStringLiteral("SaveDialog1"));
        QVERIFY(dialog);
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("txt"));
        // Without the overwrite prompt, accepting over an existing file does not block on a second
        // dialog.
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        dialog->selectFile(target);
        static_cast<QDialog*>(dialog)->accept();
        // A UTF-8 byte order mark, then every row in view order with CRLF after each, the last
        // included; both rows are written though only one is selected.
        QCOMPARE(test::readAll(target), QByteArray("\xEF\xBB\xBF") +
                                            QString::fromUtf16(u"/m/b ü.mp3").toUtf8() +
                                            "\r\n/m/a.mp3\r\n");

        // Cancelling writes nothing.
        QFile::remove(target);
        form->Button2->click();
        dialog = form->findChild<QFileDialog*>(QStringLiteral("SaveDialog1"));
        QVERIFY(dialog);
        dialog->reject();
        QVERIFY(!QFile::exists(target));
    }

    void calculatePlayTime()
    {
        QVERIFY(test::writeWav(path("one.wav"), 1.0));
        QVERIFY(test::writeWav(path("two.wav"), 2.5));
        // gone.wav is never written, yet the first sum still completes; its row counts in the
        // total of 3.
        host->music = {path("one.wav"), path("gone.wav"), path("two.wav")};
        open(ListMode::SourceFiles);
        QSignalSpy done(form.data(), &TListForm::calculated);
        form->Button3->click();
        // The button stays disabled while the sum runs and is enabled again afterwards, even after
        // a failure.
        QVERIFY(!form->Button3->isEnabled());
        QVERIFY(done.wait(30000));
        QCOMPARE(form->statusText(), QStringLiteral("Total: 3"));
        auto boxes = test::messageBoxes();
        QCOMPARE(boxes.size(), 1);
        // 3.5 s rounds to the even 4.
        QCOMPARE(boxes[0]->text(), QStringLiteral("Total Seconds: 4\n(0 days, 0 hours, 0 minutes, "
                                                  "4 seconds)"));
        test::closeMessageBoxes();

        // A file that cannot be measured stops the sum and is named.
        test::writeFile(path("broken.wav"), "not a wave file");
        host->music.insert(1, path("broken.wav"));
        // The tick rebuilds the rows so the inserted file is part of the next sum.
        tick(form->Timer3);
        form->Button3->click();
        QVERIFY(done.wait(30000));
        boxes = test::messageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->text(), QStringLiteral("File Error: ") + path("broken.wav"));
        QVERIFY(form->Button3->isEnabled());
    }

    void clipboardCommands()
    {
        host->music = makeFiles({"a.mp3", "b b.mp3", "c.mp3", "d.mp3"});
        open(ListMode::SourceFiles);
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("before"));

        // Nothing selected: the clipboard keeps its content.
        for (const char* entry : {"CopyFiletoClipboard1", "CopyFilenametoClipboard1",
                                  "CopyFilenametoClipboardIncludePath1"}) {
            popupEntry(form->PopupSourceFiles, entry)->trigger();
            QCOMPARE(clipboard->text(), QStringLiteral("before"));
        }

        // Rows are chosen as 3, 0, 1, yet every copy lists them in row order: a, "b b", d.
        selectRows(*form, {3, 0, 1});
        popupEntry(form->PopupSourceFiles, "CopyFilenametoClipboard1")->trigger();
        // File names only, each followed by CRLF, the last included.
        QCOMPARE(clipboard->text(), QStringLiteral("a.mp3\r\nb b.mp3\r\nd.mp3\r\n"));
        popupEntry(form->PopupSourceFiles, "CopyFilenametoClipboardIncludePath1")->trigger();
        QCOMPARE(clipboard->text(),
                 host->music[0] + "\r\n" + host->music[1] + "\r\n" + host->music[3] + "\r\n");

        popupEntry(form->PopupSourceFiles, "CopyFiletoClipboard1")->trigger();
        const QMimeData* data = clipboard->mimeData();
        const QList<QUrl> expected = {QUrl::fromLocalFile(host->music[0]),
                                      QUrl::fromLocalFile(host->music[1]),
                                      QUrl::fromLocalFile(host->music[3])};
        QCOMPARE(data->urls(), expected);
        // The GNOME format is "copy" and then one encoded URL per line, with no newline after the
        // last.
        QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")),
                 "copy\n" + expected[0].toEncoded() + "\n" + expected[1].toEncoded() + "\n" +
                     expected[2].toEncoded());
        // The space in "b b.mp3" is percent-encoded in the URL list.
        QVERIFY(expected[1].toEncoded().contains("b%20b.mp3"));
    }

    void removeFromFavorites()
    {
        const QStringList files = makeFiles({"1.mp3", "2.mp3", "3.mp3", "4.mp3"});
        // favorites.txt written by hand with one path twice.
        test::writeFile(
            path("favorites.txt"),
            library::Favorites::serialize({files[0], files[1], files[2], files[1], files[3]}));
        // Loading the hand-written file keeps the duplicate, so the form shows five rows.
        QVERIFY(host->favorites.load());
        host->current = files[1];
        // files[1] is playing and marked as a favourite, so removing it must flip the caption back
        // to add.
        host->buttonCaption = library::Favorites::kRemoveCaption;
        open(ListMode::Favorites);
        QCOMPARE(form->model().rowCount(), 5);

        selectRows(*form, {0, 1});
        // Rows 0 and 1 hold files[0] and files[1]; the second copy of files[1] at row 3 goes too,
        // leaving files[2] and files[3].
        popupEntry(form->PopupFavorites, "DeletefromFavorites1")->trigger();
        const QStringList left = {files[2], files[3]};
        QCOMPARE(viewCaptions(*form), left);
        QCOMPARE(test::readAll(path("favorites.txt")), library::Favorites::serialize(left));
        QCOMPARE(host->buttonCaption, library::Favorites::kAddCaption);

        // Nothing selected: nothing removed, the file written again all the same.
        QFile::remove(path("favorites.txt"));
        form->ListBox1->clearSelection();
        popupEntry(form->PopupFavorites, "DeletefromFavorites1")->trigger();
        QCOMPARE(test::readAll(path("favorites.txt")), library::Favorites::serialize(left));
    }

    void refreshReadsTheFileAgain()
    {
        open(ListMode::Favorites);
        QCOMPARE(form->model().rowCount(), 0);
        test::writeFile(path("favorites.txt"),
                        library::Favorites::serialize({"/x/1.mp3", "/x/2.mp3"}));
        // Refresh rereads the file from disk; until then the form shows the empty list it opened
        // with.
        popupEntry(form->PopupFavorites, "Refresh1")->trigger();
        QCOMPARE(viewCaptions(*form), (QStringList{"/x/1.mp3", "/x/2.mp3"}));
        // A file that is not UTF-8 leaves the favourites as they were.
        test::writeFile(path("favorites.txt"), "\xFF\xFE\xFD\r\n");
        popupEntry(form->PopupFavorites, "Refresh1")->trigger();
        QCOMPARE(viewCaptions(*form), (QStringList{"/x/1.mp3", "/x/2.mp3"}));
    }

    void editFavoritesStartsTheEditorWithThePath()
    {
        // A stand-in for the desktop's opener: records its arguments one per line.
        const QString bin = path("bin");
        QDir().mkpath(bin);
        const QString record = path("editor-args");
        // The script writes its arguments to a temporary file and then moves it, so the record
        // appears complete at once and QTRY never reads half of it.
        test::writeFile(bin + "/xdg-open",
                        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                            record.toUtf8() + ".tmp'\nmv '" + record.toUtf8() + ".tmp' '" +
                            record.toUtf8() + "'\n");
        QFile::setPermissions(bin + "/xdg-open",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        // Prepending the bin folder makes this xdg-open the one found on PATH.
        qputenv("PATH", bin.toUtf8() + ":" + oldPath);

        open(ListMode::Favorites);
        // favorites.txt does not exist yet, so the command warns and starts nothing.
        popupEntry(form->PopupFavorites, "Editfavoritestxt1")->trigger();
        auto boxes = test::messageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->text(), QStringLiteral("File not found!"));
        QCOMPARE(boxes[0]->windowTitle(), QStringLiteral("Warning"));
        QCOMPARE(boxes[0]->icon(), QMessageBox::Warning);
        test::closeMessageBoxes();
        QVERIFY(!QFile::exists(record));

        // A name a shell would split or expand reaches the editor as one argument.
        host->favorites = library::Favorites(path("fav $(touch x) 'q'.txt"));
        test::writeFile(host->favorites.filePath(), "");
        popupEntry(form->PopupFavorites, "Editfavoritestxt1")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 30000);
        // PATH is restored before the checks, so a failed check does not leave it changed.
        qputenv("PATH", oldPath);
        // Exactly one argument, the favourites path unchanged.
        QCOMPARE(test::readAll(record), host->favorites.filePath().toUtf8() + "\n");
        QVERIFY(!QFile::exists(QDir::current().filePath("x")));
    }

    void escapeClosesTheWindow()
    {
        open(ListMode::ErrorList);
        // The key must reach an active window for Escape to close it.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::keyClick(form->ListBox1, Qt::Key_Escape);
        QVERIFY(!form || !form->isVisible());
        // Flushing deferred deletes shows that closing also deletes the form, which the QPointer
        // then reports as null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
    }
};

// QTEST_MAIN creates the application the widgets, clipboard and timers need before the tests run.
QTEST_MAIN(ListWindowTest)
#include "list_window_test.moc"
