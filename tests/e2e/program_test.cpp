/*
 * Runs the built program as a child process through ProgramRunner and checks where it keeps its
 * data and how it ends. Each test starts the program and waits for stats.db to appear, which shows
 * that startup has written its data. It then sends a signal and expects exit code 0. Afterwards
 * expectCleanEnd reads the settings file, counts the FILES table through the project's Sqlite
 * wrapper and looks for the lock file in the runtime folder.
 */
#include "stats/Sqlite.h"

#include "ProgramRunner.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>

using velmora::test::ProgramRunner;

namespace {

// Any open failure gives empty bytes, so a missing settings file fails the prefix checks in
// expectCleanEnd.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The FILES table's row count, or -1 when the database or the table cannot be read.
qint64 fileRows(const QString& path)
{
    velmora::sqlite::Database db;
    // A missing file is answered with -1 before open is tried on it.
    if (!QFileInfo::exists(path) || !db.open(path)) {
        return -1;
    }
    auto s = db.prepare("select count(*) from FILES;");
    // A statement that fails to prepare, for example with no FILES table, or that yields no row
    // also gives -1. So -1 can never match the 0 a clean end expects.
    return s.isValid() && s.step() == velmora::sqlite::Statement::Step::Row ? s.columnInt64(0) : -1;
}

// The state a clean ending must leave: settings saved with a byte-order mark and CRLF line ends,
// the last played time reset to 0, an empty FILES table and the lock file still in the runtime
// folder.
void expectCleanEnd(ProgramRunner& runner, const QString& dataFolder)
{
    const QByteArray settings = readAll(dataFolder + "settings.ini");
    EXPECT_TRUE(settings.startsWith("\xEF\xBB\xBF[Settings]\r\n")) << settings.toStdString();
    EXPECT_TRUE(settings.contains("\r\nLastPlayedTime=0\r\n")) << settings.toStdString();
    EXPECT_EQ(fileRows(dataFolder + "stats.db"), 0);
    EXPECT_TRUE(QFileInfo::exists(runner.runtimeFolder() + "/ORVANTE_Velmora_Music_Player.lock"));
}

} // namespace

// A copy of the program folder is a portable player; the requests to end from outside take
// the road of "Exit" and end it with code 0.
TEST(Program, RunsPortableAndEndsOnSignalsLikeExit)
{
    // Each signal gets a fresh runner and program folder, so one run's files cannot satisfy the
    // next run's checks.
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        ProgramRunner runner;
        ASSERT_TRUE(runner.start());
        const QString dataFolder = runner.programFolder() + "/";
        // stats.db in the program folder shows startup chose the portable folder. Signalling
        // earlier could end the program before it has written anything.
        ASSERT_TRUE(runner.waitForFile(dataFolder + "stats.db")) << runner.output().toStdString();
        ASSERT_TRUE(runner.sendSignal(signalNumber));
        EXPECT_EQ(runner.waitForExit(), 0) << runner.output().toStdString();

        expectCleanEnd(runner, dataFolder);
        // Nothing may be left behind in the program folder or created in the per-user data path
        // under the home folder.
        EXPECT_FALSE(QFileInfo::exists(dataFolder + "chk.tmp"));
        EXPECT_FALSE(QFileInfo::exists(runner.homeFolder() + "/.local/share/Orvante"));
    }
}

TEST(Program, KeepsItsDataInThePerUserFolderWhenItsOwnFolderTakesNoFile)
{
    ProgramRunner runner;
    // An empty chk.tmp is placed in the program folder before start; with it there, the program is
    // expected to fall back to the per-user folder.
    QFile leftover(runner.programFolder() + "/chk.tmp");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(runner.waitForFile(runner.perUserDataFolder() + "stats.db"))
        << runner.output().toStdString();
    ASSERT_TRUE(runner.sendSignal(SIGTERM));
    EXPECT_EQ(runner.waitForExit(), 0) << runner.output().toStdString();

    expectCleanEnd(runner, runner.perUserDataFolder());
    // Neither data file may appear beside the program, so the fallback wrote only to the per-user
    // folder.
    for (const char* name : {"stats.db", "settings.ini"}) {
        EXPECT_FALSE(QFileInfo::exists(runner.programFolder() + "/" + name)) << name;
    }
}
