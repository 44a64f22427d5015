/*
 * Tests for StatisticsStore, which copies a template SQLite database into place when it opens.
 * Through IstatistikEkleSarkiBasladi and IstatistikEkleSarkiBitti it keeps per-name START and
 * FINISH counters in a FILES table. Failures come out through the errorRaised signal, which the
 * fixture collects. The rows helper checks the outcome on a separate connection. Several tests
 * rely on the QCoreApplication made in main: calls from other threads and counts deferred with
 * countStartLater reach the database only when events are processed, when the connection is handed
 * out, or when the store is destroyed.
 */
#include "stats/StatisticsStore.h"

#include "QtPrinters.h"
#include "Tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

using velmora::StatisticsStore;
using velmora::sqlite::Database;
using velmora::sqlite::Statement;

namespace {

using Row = std::tuple<QString, qint64, qint64>;

// Opens its own connection, so it sees only what the store has already written. The order text
// goes into the SQL as is, and the tests pass only their own literals.
std::vector<Row> rows(const QString& path, const char* order = "ID")
{
    Database db;
    EXPECT_TRUE(db.open(path));
    Statement s =
        db.prepare(QStringLiteral("select FILENAME, START, FINISH from FILES order by %1;")
                       .arg(QLatin1String(order)));
    EXPECT_TRUE(s.isValid()) << db.errorMessage().toStdString();
    std::vector<Row> result;
    // Checking isValid first means a failed prepare yields an empty result, and the EXPECT above
    // already reports the failure.
    while (s.isValid() && s.step() == Statement::Step::Row) {
        result.emplace_back(s.columnText(0), s.columnInt64(1), s.columnInt64(2));
    }
    return result;
}

class Statistics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every error message the store raises is recorded so that tests can require none, or
        // exact texts.
        QObject::connect(&store, &StatisticsStore::errorRaised,
                         [this](const QString& message) { errors << message; });
    }
    bool open() { return store.open(database, templatePath); }

    QTemporaryDir dir;
    QString database = dir.filePath("stats.db");
    // The template is looked up in the folder returned by programFolder; one test points this
    // member elsewhere before calling open.
    QString templatePath = velmora::test::programFolder() + "/empty.db";
    // Declared after dir, so the store is destroyed and its database closed before the temporary
    // folder is removed.
    StatisticsStore store;
    QStringList errors;
};

} // namespace

TEST_F(Statistics, TheTemplateIsCopiedOnceAndAnExistingDatabaseIsKept)
{
    ASSERT_TRUE(open());
    EXPECT_TRUE(rows(database).empty());
    store.IstatistikEkleSarkiBasladi("a.mp3");

    // The next run opens the same file; the template does not replace it.
    StatisticsStore again;
    // A second store opens the same path, as the next run of the program would; a START of 2 below
    // shows the template did not overwrite the first row.
    ASSERT_TRUE(again.open(database, templatePath));
    again.IstatistikEkleSarkiBasladi("a.mp3");
    EXPECT_EQ(rows(database), std::vector<Row>({{"a.mp3", 2, 0}}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// An empty stats.db is what a copy cut short by a full disk left: it is replaced, not used.
TEST_F(Statistics, AnEmptyDatabaseFileIsReplacedByTheTemplate)
{
    // A zero-byte stats.db must be replaced by the template. Otherwise the count below would fail
    // with no FILES table.
    QFile empty(database);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_TRUE(open());
    store.IstatistikEkleSarkiBasladi("a.mp3");
    EXPECT_EQ(rows(database), std::vector<Row>({{"a.mp3", 1, 0}}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Only stats.db remains, so the replacement left no temporary copy behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"stats.db"});
}

// A second instance holding the write lock makes a count wait, not fail.
TEST_F(Statistics, ACountWaitsForAnotherConnectionsLock)
{
    ASSERT_TRUE(open());
    Database other;
    ASSERT_TRUE(other.open(database));
    // The other connection takes the write lock and releases it 300 ms later from a thread, so the
    // count below has to wait out the lock rather than fail.
    ASSERT_TRUE(other.execute(QStringLiteral("begin exclusive;")));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.execute(QStringLiteral("commit;"));
    });
    store.IstatistikEkleSarkiBasladi("a.mp3");
    release.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(rows(database), std::vector<Row>({{"a.mp3", 1, 0}}));
}

TEST_F(Statistics, AReadOnlyTemplateGivesAWritableDatabase)
{
    // A copy of the template with only read permission shows that the database created from it is
    // still writable by its owner.
    const QString readOnly = dir.filePath("template.db");
    ASSERT_TRUE(QFile::copy(templatePath, readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup));
    templatePath = readOnly;
    ASSERT_TRUE(open());
    EXPECT_TRUE(QFile::permissions(database) & QFile::WriteOwner);
}

TEST_F(Statistics, CountsStartsAndFinishesPerFileName)
{
    ASSERT_TRUE(open());
    const QString apostrophe = "Don't Stop.mp3";
    // The quote and SQL text in this name must be stored literally; the row below shows it arrived
    // intact and the table was not emptied.
    const QString hostile = "x'); DELETE FROM FILES; --.mp3";

    store.IstatistikEkleSarkiBasladi("a.mp3"); // first start: START 1, FINISH 0
    EXPECT_EQ(rows(database), std::vector<Row>({{"a.mp3", 1, 0}}));
    for (int i = 0; i < 9; ++i) { // tenth start
        store.IstatistikEkleSarkiBasladi("a.mp3");
    }
    store.IstatistikEkleSarkiBitti("a.mp3");
    // A finish for a name with no row adds nothing, as the expected rows below show.
    store.IstatistikEkleSarkiBitti("never-started.mp3"); // a finish never makes a row
    store.IstatistikEkleSarkiBasladi(apostrophe);
    store.IstatistikEkleSarkiBasladi(apostrophe);
    store.IstatistikEkleSarkiBitti(apostrophe);
    // /music/one/b.mp3 and /music/two/b.mp3: callers pass the name without folder
    store.IstatistikEkleSarkiBasladi("b.mp3");
    store.IstatistikEkleSarkiBasladi("b.mp3");
    // Names are compared case-sensitively, so this makes its own row apart from "b.mp3".
    store.IstatistikEkleSarkiBasladi("B.mp3"); // another name for the database
    store.IstatistikEkleSarkiBasladi(hostile);

    EXPECT_EQ(rows(database), std::vector<Row>({{"a.mp3", 10, 1},
                                                {apostrophe, 2, 1},
                                                {"b.mp3", 2, 0},
                                                {"B.mp3", 1, 0},
                                                {hostile, 1, 0}}));
    // The counts are numbers, so the most-started-first order holds past 9.
    EXPECT_EQ(std::get<0>(rows(database, "START desc, ID").front()), "a.mp3");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The end-of-track notification arrives on an audio thread; the count runs on the store's
// thread, so it waits for the event loop and never races the starts counted there.
TEST_F(Statistics, FinishesFromAnotherThreadAreCountedOnTheStoresThread)
{
    ASSERT_TRUE(open());
    store.IstatistikEkleSarkiBasladi("a.mp3");

    std::thread audio([this] {
        for (int i = 0; i < 50; ++i) {
            store.IstatistikEkleSarkiBitti("a.mp3");
        }
    });
    for (int i = 0; i < 50; ++i) {
        store.IstatistikEkleSarkiBasladi("a.mp3");
    }
    audio.join();
    EXPECT_EQ(rows(database), std::vector<Row>({{"a.mp3", 51, 0}}));

    QCoreApplication::processEvents();
    EXPECT_EQ(rows(database), std::vector<Row>({{"a.mp3", 51, 50}}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A start counted later is written before anything that could need its row: a finish (from
// this thread or another), a read of the connection, the next event turn, the store's end.
TEST_F(Statistics, AStartCountedLaterIsWrittenBeforeAnythingThatNeedsIt)
{
    // Each case names one trigger that must write the two deferred starts, and gives the rows
    // expected afterwards.
    const struct
    {
        const char* what;
        std::function<void(std::unique_ptr<StatisticsStore>&)> then;
        std::vector<Row> expected;
    } cases[] = {
        {"a finish",
         [](auto& s) { s->IstatistikEkleSarkiBitti("b.mp3"); },
         {{"a.mp3", 1, 0}, {"b.mp3", 1, 1}}},
        {"a finish from another thread",
         [](auto& s) {
             // The finish from the other thread is queued, so processing events lets it run; by
             // then the deferred starts must already exist for b.mp3 to reach FINISH 1.
             std::thread([&] { s->IstatistikEkleSarkiBitti("b.mp3"); }).join();
             QCoreApplication::processEvents();
         },
         {{"a.mp3", 1, 0}, {"b.mp3", 1, 1}}},
        {"a start counted at once",
         [](auto& s) { s->IstatistikEkleSarkiBasladi("c.mp3"); },
         {{"a.mp3", 1, 0}, {"b.mp3", 1, 0}, {"c.mp3", 1, 0}}},
        {"the connection handed out",
         [](auto& s) {
             // The update can find b.mp3 only if database() wrote the deferred starts before
             // returning the connection.
             s->database().execute("update FILES set FINISH=7 where FILENAME='b.mp3';");
         },
         {{"a.mp3", 1, 0}, {"b.mp3", 1, 7}}},
        {"the next event turn",
         [](auto&) { QCoreApplication::processEvents(); },
         {{"a.mp3", 1, 0}, {"b.mp3", 1, 0}}},
        {"the store's end", [](auto& s) { s.reset(); }, {{"a.mp3", 1, 0}, {"b.mp3", 1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir place;
        const QString path = place.filePath("stats.db");
        // A new store and database per case; unique_ptr lets one case destroy the store.
        auto later = std::make_unique<StatisticsStore>();
        QObject::connect(later.get(), &StatisticsStore::errorRaised,
                         [this](const QString& message) { errors << message; });
        ASSERT_TRUE(later->open(path, templatePath));
        later->countStartLater("a.mp3");
        later->countStartLater("b.mp3");
        // Right after countStartLater, nothing is on disk yet.
        EXPECT_TRUE(rows(path).empty());
        c.then(later);
        EXPECT_EQ(rows(path), c.expected);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Statistics, DatabaseErrorsAreReportedWithTheirText)
{
    // No template: the driver makes an empty database, and each count then reports its error.
    templatePath = dir.filePath("missing.db");
    ASSERT_TRUE(open());
    store.IstatistikEkleSarkiBasladi("a.mp3");
    store.IstatistikEkleSarkiBitti("a.mp3");
    EXPECT_EQ(errors, QStringList({"Exception raised with message: no such table: FILES",
                                   "Exception raised with message: no such table: FILES"}));
}

TEST_F(Statistics, AnOpenErrorIsReportedWithoutColon)
{
    const struct
    {
        // Each case puts something at the database path that cannot be opened as a database; the
        // expected texts have no separator between the prefix and the SQLite message.
        const char* what;
        bool directory;
        QByteArray content;
        const char* message;
    } cases[] = {
        {"a folder in its place",
         true,
         {},
         "Exception raised with messageunable to open database file"},
        {"not a database", false, QByteArray(4096, 'x'),
         "Exception raised with messagefile is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir place;
        const QString path = place.filePath("stats.db");
        if (c.directory) {
            ASSERT_TRUE(QDir().mkdir(path));
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        // The fixture's store is reused across cases, so the error list is cleared before each
        // open.
        errors.clear();
        EXPECT_FALSE(store.open(path, templatePath));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.front(), c.message);
    }
}

int main(int argc, char** argv)
{
    // Created before any test so that the store's thread has an event loop for queued calls and
    // processEvents.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
