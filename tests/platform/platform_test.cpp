/*
 * Tests the platform helpers. SignalWatcher must queue Unix signals and deliver them in order only
 * when the event loop runs, then put back the previous handler when destroyed. SleepWatcher must
 * report logind's PrepareForSleep sent on a private dbus-daemon, and stay inactive when no bus can
 * be reached. SingleInstanceLock must create its lock file under XDG_RUNTIME_DIR, with two locks
 * on one name both held. main builds a QCoreApplication before running the tests because event
 * processing and D-Bus need one.
 */
#include "platform/SignalWatcher.h"
#include "platform/SingleInstanceLock.h"
#include "platform/SleepWatcher.h"

#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace velmora;

namespace {

// Runs the event loop in 20 ms slices until done() holds or the deadline passes. It returns a
// final check so a success on the last slice still counts.
bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// Does nothing. Only its address is compared after the watcher is gone.
extern "C" void markerHandler(int) {}

} // namespace

TEST(SignalWatcher, DeliversTermIntAndHupOnTheOwnersThreadInOrder)
{
    QList<int> received;
    {
        SignalWatcher watcher({SIGTERM, SIGINT, SIGHUP});
        ASSERT_TRUE(watcher.isWatching());
        QObject::connect(&watcher, &SignalWatcher::received,
                         [&](int signalNumber) { received << signalNumber; });
        // Raised before the loop runs: they wait in the pipe.
        for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
            ASSERT_EQ(std::raise(signalNumber), 0);
        }
        // Nothing arrives until the event loop runs.
        EXPECT_TRUE(received.isEmpty());
        EXPECT_TRUE(processEventsUntil([&] { return received.size() == 3; }));
    }
    // Checked after the watcher is destroyed, and delivery kept the order in which the signals
    // were raised.
    EXPECT_EQ(received, QList<int>({SIGTERM, SIGINT, SIGHUP}));
}

TEST(SignalWatcher, RestoresThePreviousHandlingWhenDestroyed)
{
    struct sigaction mine = {};
    mine.sa_handler = markerHandler;
    struct sigaction saved = {};
    // Installs the marker handler and saves the original so it can be restored below.
    ASSERT_EQ(sigaction(SIGHUP, &mine, &saved), 0);
    {
        SignalWatcher watcher({SIGHUP});
    }
    struct sigaction now = {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &markerHandler);
    sigaction(SIGHUP, &saved, nullptr);
}

// logind's PrepareForSleep, sent on a private bus by a stand-in that owns logind's name.
TEST(SleepWatcher, ReportsSuspendAndResumeFromLogind)
{
    QProcess bus;
    // --print-address=1 writes the new bus address to standard output, and the first line is read
    // as the address.
    bus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(bus.waitForReadyRead(5000)) << "dbus-daemon did not start";
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();

    QList<bool> received;
    {
        QDBusConnection logind = QDBusConnection::connectToBus(address, "logind");
        // This connection owns logind's well-known name and sends the PrepareForSleep signals as
        // logind.
        ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
        QDBusConnection listenerBus = QDBusConnection::connectToBus(address, "listener");
        SleepWatcher watcher(listenerBus, nullptr);
        ASSERT_TRUE(watcher.isListening());
        QObject::connect(&watcher, &SleepWatcher::prepareForSleep,
                         [&](bool suspending) { received << suspending; });

        for (bool suspending : {true, false}) {
            auto signal = QDBusMessage::createSignal(
                "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
            signal << suspending;
            ASSERT_TRUE(logind.send(signal));
        }
        EXPECT_TRUE(processEventsUntil([&] { return received.size() == 2; }));
    }
    // Named connections stay registered until removed, so they are dropped before the daemon is
    // killed.
    QDBusConnection::disconnectFromBus("logind");
    QDBusConnection::disconnectFromBus("listener");
    bus.kill();
    bus.waitForFinished();
    EXPECT_EQ(received, QList<bool>({true, false}));
}

TEST(SleepWatcher, StaysSilentWithoutABus)
{
    // A socket path that does not exist gives a disconnected bus.
    const SleepWatcher watcher(QDBusConnection::connectToBus("unix:path=/nonexistent", "none"),
                               nullptr);
    EXPECT_FALSE(watcher.isListening());
    QDBusConnection::disconnectFromBus("none");
}

TEST(SingleInstanceLock, IsHeldByEveryInstanceAndBlocksNone)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // Points the runtime directory at a temporary one so the lock file lands there. It is restored
    // afterwards.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    {
        const SingleInstanceLock first("ORVANTE_Velmora_Music_Player");
        // A second lock on the same name is also held, so neither instance blocks the other.
        const SingleInstanceLock second("ORVANTE_Velmora_Music_Player");
        EXPECT_TRUE(first.isHeld());
        EXPECT_TRUE(second.isHeld());
        EXPECT_EQ(first.path(), runtime.filePath("ORVANTE_Velmora_Music_Player.lock"));
        EXPECT_TRUE(QFileInfo::exists(first.path()));
    }
    qputenv("XDG_RUNTIME_DIR", saved);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
