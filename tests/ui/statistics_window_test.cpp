// The statistics window against a real stats.db made from the program's template and counted
// by the real store: fill, filter, sort, play on double-click, reset and the error message.

#include "ListWindowFixtures.h"

#include "Tools.h"
#include "stats/StatisticsStore.h"
#include "ui/TFormStatistics.h"

#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace velmora;
using velmora::ui::TFormStatistics;

namespace {

// Collects the first column, the file name, of each row, so tests can compare order without the
// counts.
QStringList names(const QList<QStringList>& rows)
{
    QStringList shown;
    for (const QStringList& row : rows) {
        shown << row.at(0);
    }
    return shown;
}

} // namespace

// The members are shared by every test function; init builds them again before each test and
// cleanup frees them afterwards.
class StatisticsWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<StatisticsStore> store;
    std::unique_ptr<test::ListHost> host;
    // A QPointer, so the test can see the window destroy itself on close and cleanup can delete it
    // without freeing it twice.
    QPointer<TFormStatistics> form;

    // Records the given numbers of starts and then finishes for one name through the real store.
    void count(const QString& name, int starts, int finishes)
    {
        for (int i = 0; i < starts; ++i) {
            store->IstatistikEkleSarkiBasladi(name);
        }
        for (int i = 0; i < finishes; ++i) {
            store->IstatistikEkleSarkiBitti(name);
        }
    }

private slots:
    void init()
    {
        // Emptying and recreating the folder gives each test a new stats.db made from the
        // template.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        store = std::make_unique<StatisticsStore>();
        QVERIFY(store->open(dir.filePath("stats.db"), test::programFolder() + "/empty.db"));
        host = std::make_unique<test::ListHost>(dir.filePath("favorites.txt"));
        // Each file has a different start count (5, 4, 3, 2, 1), so the default order is
        // unambiguous; x_y and xzy test the wildcards, and it's tests the quote.
        count("a.mp3", 3, 1);
        count("it's.mp3", 2, 2);
        count("x_y.mp3", 1, 0);
        count("xzy.mp3", 4, 0);
        count("B.mp3", 5, 5);
        form = new TFormStatistics(*host, store->database());
        form->show();
    }

    void cleanup()
    {
        // Message boxes are closed first so none leaks into the next test; the window is deleted
        // before the host and the store it uses.
        test::closeMessageBoxes();
        delete form.data();
        host.reset();
        store.reset();
    }

    void fillsMostStartedFirst()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Statistics"));
        const QList<QStringList> expected = {{"B.mp3", "5", "5"},
                                             {"xzy.mp3", "4", "0"},
                                             {"a.mp3", "3", "1"},
                                             {"it's.mp3", "2", "2"},
                                             {"x_y.mp3", "1", "0"}};
        // Each row holds the name, the start count and the finish count as text.
        QCOMPARE(form->rows(), expected);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("shown");
        // The box text works as a LIKE pattern: "_" matches any one character, "%" matches any run
        // of characters, the case of A-Z is ignored, and quotes are treated as data.
        QTest::newRow("apostrophe") << "it's" << QStringList{"it's.mp3"};
        QTest::newRow("underscore is a wildcard")
            << "_" << QStringList{"B.mp3", "xzy.mp3", "a.mp3", "it's.mp3", "x_y.mp3"};
        QTest::newRow("underscore inside a name") << "x_y" << QStringList{"xzy.mp3", "x_y.mp3"};
        QTest::newRow("percent is a wildcard") << "x%y" << QStringList{"xzy.mp3", "x_y.mp3"};
        QTest::newRow("letter case of A-Z") << "A.MP3" << QStringList{"a.mp3"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
        QTest::newRow("statement text stays data") << "' OR 1=1 --" << QStringList{};
        // Two quotes match literally, and no name contains them.
        QTest::newRow("quote pair") << "''" << QStringList{};
    }

    void filter()
    {
        QFETCH(QString, box);
        QFETCH(QStringList, shown);
        // keyClicks types one character at a time, so the filter runs again on each key.
        QTest::keyClicks(form->Edit1, box);
        QCOMPARE(names(form->rows()), shown);
        QVERIFY(test::messageBoxes().isEmpty());
        // Refresh reads the table again with the box text.
        count("it's.mp3", 10, 0);
        form->Button1->click();
        if (shown.contains("it's.mp3")) {
            QCOMPARE(names(form->rows()).first(), QStringLiteral("it's.mp3"));
        }
    }

    void sorting()
    {
        QHeaderView* header = form->ListView1->horizontalHeader();
        // The signal is emitted directly instead of clicking the header, so no position is needed.
        header->sectionClicked(1); // "Start": smallest first
        QCOMPARE(names(form->rows()),
                 (QStringList{"x_y.mp3", "it's.mp3", "a.mp3", "xzy.mp3", "B.mp3"}));
        header->sectionClicked(1); // largest first
        QCOMPARE(names(form->rows()).first(), QStringLiteral("B.mp3"));
        header->sectionClicked(1);
        QCOMPARE(names(form->rows()).first(), QStringLiteral("x_y.mp3"));
        // x_y and xzy both have 0 finishes and stay in the order the previous sort left them.
        header->sectionClicked(2); // "Finish": smallest first, equal counts keep their order
        QCOMPARE(names(form->rows()),
                 (QStringList{"x_y.mp3", "xzy.mp3", "a.mp3", "it's.mp3", "B.mp3"}));
        // x_y comes before xzy because "_" sorts below "z".
        header->sectionClicked(0); // "Filename" ascending on a new column; A-Z folded only
        QCOMPARE(names(form->rows()),
                 (QStringList{"a.mp3", "B.mp3", "it's.mp3", "x_y.mp3", "xzy.mp3"}));
        header->sectionClicked(0);
        QCOMPARE(names(form->rows()),
                 (QStringList{"xzy.mp3", "x_y.mp3", "it's.mp3", "B.mp3", "a.mp3"}));
        // A refill keeps the chosen sort.
        form->Edit1->setText("mp3");
        QCOMPARE(names(form->rows()),
                 (QStringList{"xzy.mp3", "x_y.mp3", "it's.mp3", "B.mp3", "a.mp3"}));
    }

    void doubleClickPlaysTheFirstPathEndingWithTheName()
    {
        // bita.mp3 is placed before a.mp3 so that a plain suffix match picks it first.
        host->music = {"/m/other.ogg", "/m/bita.mp3", "/m/a.mp3"};
        const int row = int(names(form->rows()).indexOf("a.mp3"));
        form->ListView1->selectionModel()->select(form->ListView1->model()->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        // Emitting doubleClicked directly runs the same handler as a real double-click.
        form->ListView1->doubleClicked(form->ListView1->model()->index(row, 0));
        // The plain suffix test: bita.mp3 comes first and ends with a.mp3.
        QCOMPARE(host->played, QList<qint64>{1});

        const int other = int(names(form->rows()).indexOf("B.mp3"));
        form->ListView1->selectionModel()->select(form->ListView1->model()->index(other, 0),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        // The handler is called directly with B.mp3 selected; no path in the music list ends with
        // that name.
        form->ListView1DblClick();
        QCOMPARE(host->played, QList<qint64>{1}); // not in the music list: nothing
    }

    void resetAsksAndEmpties()
    {
        // The filter leaves xzy and x_y, so the list after declining shows whether anything
        // changed.
        form->Edit1->setText("x");
        form->Button2->click();
        auto boxes = test::messageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->text(), QStringLiteral("Reset all statistics?"));
        QStringList captions;
        for (QAbstractButton* b : boxes[0]->buttons()) {
            captions << b->text();
        }
        QCOMPARE(captions, (QStringList{"Yes", "No"}));
        // Clicking No keeps both the statistics and the filter.
        for (QAbstractButton* b : boxes[0]->buttons()) {
            if (b->text() == "No") {
                b->click();
            }
        }
        QCOMPARE(names(form->rows()), (QStringList{"xzy.mp3", "x_y.mp3"})); // as it was

        form->Button2->click();
        boxes = test::messageBoxes();
        QCOMPARE(boxes.size(), 1);
        for (QAbstractButton* b : boxes[0]->buttons()) {
            if (b->text() == "Yes") {
                b->click();
            }
        }
        // Yes empties the table and clears the filter box, without showing a further message.
        QVERIFY(form->rows().isEmpty());
        QVERIFY(form->Edit1->text().isEmpty());
        QVERIFY(test::messageBoxes().isEmpty());

        // The next start counts from nothing again.
        count("new.mp3", 1, 0);
        form->Button1->click();
        QCOMPARE(form->rows(), (QList<QStringList>{{"new.mp3", "1", "0"}}));
    }

    void aFailingQueryIsShownAndLeavesTheViewEmpty()
    {
        // Dropping the table makes the window's query fail when the window is built.
        QVERIFY(store->database().execute("DROP TABLE FILES;"));
        auto* broken = new TFormStatistics(*host, store->database());
        QVERIFY(broken->rows().isEmpty());
        const auto boxes = test::messageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->text(),
                 QStringLiteral("Exception raised with message: no such table: FILES"));
        // The error box is not modal.
        QVERIFY(!boxes[0]->isModal()); // the player goes on meanwhile
        delete broken;
    }

    void closingDestroysTheWindow()
    {
        form->close();
        // Closing only schedules the deletion; sending the deferred deletes runs it, and the
        // QPointer then turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
    }
};

QTEST_MAIN(StatisticsWindowTest)
#include "statistics_window_test.moc"
