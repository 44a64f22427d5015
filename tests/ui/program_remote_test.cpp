// The real program on a private session bus, driven as a desktop drives it: its media-player
// remote (MPRIS) pauses, goes on, skips, seeks and opens what is heard, reports the current
// file and ends the program; its balloons reach the desktop's notification service with no tray
// around.

#include "PlayerRun.h"
#include "PrivateSessionBus.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

using namespace velmora::test;

namespace {

// Timeouts below are written as multiples of this, in milliseconds: 5 * kSecond is 5000 ms.
constexpr int kSecond = 1000;
// Every player call and property read goes to this well-known name, and playerOnTheBus checks that
// it is registered before any property is trusted.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.velmora");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The desktop's notification service, as far as the player uses it.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Each Notify call appends one entry, e.g. "Playing file:|b.wav", so a balloon is checked by
    // exact string; entries are never removed, because CloseNotification does nothing.
    QStringList shown; // summary + "|" + body

public slots:
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    // The returned id reuses replaces when it is nonzero, otherwise it is the list's new size;
    // since the entry is appended first, a fresh id starts at 1 and is never 0.
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int)
    {
        shown.append(summary + QLatin1Char('|') + body);
        return replaces != 0 ? replaces : uint(shown.size());
    }
    void CloseNotification(uint) {}
};

// The desktop's side of the bus. Waiting here serves the notification service meanwhile.
class Desktop
{
public:
    explicit Desktop(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("desktop")))
    {
        // Both steps must succeed for ready() to be true: the slots are exported at the standard
        // path, then the name is claimed, so the test stops before starting the player if either
        // fails.
        registered_ = bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                          &notifications, QDBusConnection::ExportAllSlots) &&
                      bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    // The connection is named "desktop", so destroying the object closes that named connection
    // rather than leaving it open.
    ~Desktop() { QDBusConnection::disconnectFromBus(QStringLiteral("desktop")); }

    bool ready() const { return bus_.isConnected() && registered_; }

    // The condition is checked before the deadline, so one that is already true returns at once;
    // between checks, events are processed so Notify calls reach notifications while waiting, and
    // a condition that is never true makes this a timed pause that still serves the bus.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        return true;
    }

    bool playerOnTheBus() { return bus_.interface()->isServiceRegistered(kService); }

    QDBusMessage send(const QDBusMessage& message)
    {
        // Blocks for up to 5 s; on a timeout or an error the reply type is not ReplyMessage, which
        // is what callers compare against.
        return bus_.call(message, QDBus::Block, 5 * kSecond);
    }
    QDBusMessage call(const QString& method, const QVariantList& args = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kPlayer, method);
        message.setArguments(args);
        return send(message);
    }

    // Any error or empty reply gives an invalid QVariant, so status() reads "" and positionUs()
    // reads 0, and waitUntil keeps polling until the player answers.
    QVariant property(const QString& name)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        message << kPlayer << name;
        const QDBusMessage reply = bus_.call(message, QDBus::Block, 5 * kSecond);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return {};
        }
        return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant();
    }

    QString status() { return property(QStringLiteral("PlaybackStatus")).toString(); }
    qint64 positionUs() { return property(QStringLiteral("Position")).toLongLong(); }
    QVariantMap metadata()
    {
        // Metadata arrives as a map of variants still wrapped in QDBusArgument, so it needs
        // qdbus_cast; if the read fails, the result is an empty map.
        return qdbus_cast<QVariantMap>(property(QStringLiteral("Metadata")).value<QDBusArgument>());
    }

    NotificationServer notifications;

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

TEST(ProgramRemote, PausesSkipsSeeksReportsAndQuitsTheRealPlayer)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.started());
    Desktop desktop(bus.address());
    ASSERT_TRUE(desktop.ready());

    PlayerRun run;
    ASSERT_TRUE(run.isValid());
    const QString first = run.addTone("a.wav", 400, 6.0);
    const QString second = run.addTone("b.wav", 600, 6.0);
    run.addTone("c.wav", 800, 6.0);
    run.writeSettings(
        {"SourceDirectory=" + run.musicFolder(), "Shuffle=OFF", "PlayNotifications=ON"});
    // The player finds the private bus only through this variable, so it has to be set before
    // start().
    run.runner().setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.address());
    ASSERT_TRUE(run.start());

    // A fresh start in list order plays the second entry.
    ASSERT_TRUE(desktop.waitUntil(
        [&] { return desktop.playerOnTheBus() && desktop.status() == "Playing"; }, 10 * kSecond))
        << run.output().toStdString();
    // Kept for later, because SetPosition needs this track's mpris:trackid.
    const QVariantMap playing = desktop.metadata();
    EXPECT_EQ(playing.value("xesam:title").toString(), "b");
    EXPECT_EQ(playing.value("xesam:url").toString(), QUrl::fromLocalFile(second).toString());
    // Lengths are in microseconds: the 6.0 s tone is 6,000,000, with 20 ms allowed either way.
    EXPECT_NEAR(playing.value("mpris:length").toLongLong(), 6'000'000, 20'000);
    EXPECT_TRUE(desktop.waitUntil(
        [&] { return desktop.notifications.shown.contains("Playing file:|b.wav"); }, 3 * kSecond))
        << desktop.notifications.shown.join(", ").toStdString();

    // PlayPause pauses: the output goes quiet and the position stands.
    ASSERT_TRUE(desktop.waitUntil([&] { return !run.heard().empty(); }, 5 * kSecond));
    ASSERT_EQ(desktop.call("PlayPause").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(desktop.waitUntil([&] { return desktop.status() == "Paused"; }, kSecond));
    // Taken right after the status turns to Paused, so any heard audio must end before pausedAt +
    // 0.2 s.
    const double pausedAt = run.recordedSeconds();
    const qint64 positionPaused = desktop.positionUs();
    // An 800 ms pause that keeps serving the bus; the position read before and after it must be
    // equal.
    desktop.waitUntil([] { return false; }, 800);
    EXPECT_EQ(desktop.positionUs(), positionPaused);
    const std::vector<Heard> whilePaused = run.heard();
    ASSERT_FALSE(whilePaused.empty());
    EXPECT_LT(whilePaused.back().start + whilePaused.back().seconds, pausedAt + 0.2)
        << describe(whilePaused) << " paused at " << pausedAt;
    // More than 0.5 s of recording in the 800 ms shows the output stream ran on, so the quiet seen
    // above is a real pause rather than a stopped recording.
    EXPECT_GT(run.recordedSeconds(), pausedAt + 0.5) << "the output runs on, silent";

    // SetPosition moves the current track; PlayPause goes on from there.
    const auto track = qvariant_cast<QDBusObjectPath>(playing.value("mpris:trackid"));
    // 4,000,000 µs is 4 s into the 6 s tone; the check below accepts anything within 100 ms of it.
    ASSERT_EQ(
        desktop.call("SetPosition", {QVariant::fromValue(track), qlonglong(4'000'000)}).type(),
        QDBusMessage::ReplyMessage);
    EXPECT_TRUE(desktop.waitUntil(
        [&] { return std::abs(desktop.positionUs() - 4'000'000) < 100'000; }, kSecond))
        << desktop.positionUs();
    ASSERT_EQ(desktop.call("PlayPause").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(desktop.waitUntil([&] { return desktop.status() == "Playing"; }, kSecond));
    // Above 4.4 s means at least 0.4 s played after PlayPause resumed from the new position.
    EXPECT_TRUE(desktop.waitUntil([&] { return desktop.positionUs() > 4'400'000; }, 2 * kSecond))
        << desktop.positionUs();

    // Pause, then Next: after a quiet stretch the next tone is heard, and reported.
    ASSERT_EQ(desktop.call("Pause").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(desktop.waitUntil([&] { return desktop.status() == "Paused"; }, kSecond));
    // This 300 ms gap is the quiet stretch that separates the next tone from the paused one.
    desktop.waitUntil([] { return false; }, 300);
    // Counting segments first ensures that only a segment added after Next can satisfy the wait.
    const size_t before = run.heard().size();
    ASSERT_EQ(desktop.call("Next").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(desktop.waitUntil(
        [&] {
            return desktop.status() == "Playing" &&
                   desktop.metadata().value("xesam:title").toString() == "c";
        },
        kSecond));
    ASSERT_TRUE(desktop.waitUntil(
        [&] {
            const std::vector<Heard> heard = run.heard();
            // The last segment must run over 0.5 s, so a click or a fragment does not count as
            // hearing c.
            return heard.size() > before && heard.back().seconds > 0.5;
        },
        5 * kSecond))
        << describe(run.heard());
    // 600 appears twice because b was heard in two pieces, before the pause and after resuming;
    // 800 is c after Next.
    EXPECT_EQ(toneOrder(run.heard(), {400, 600, 800}), (std::vector<int>{600, 600, 800}))
        << describe(run.heard());

    // OpenUri plays the file as if it had been dropped on the control window.
    ASSERT_EQ(desktop.call("OpenUri", {QUrl::fromLocalFile(first).toString()}).type(),
              QDBusMessage::ReplyMessage);
    // A position beyond 300 ms shows that a is actually playing, not merely selected.
    EXPECT_TRUE(desktop.waitUntil(
        [&] {
            return desktop.metadata().value("xesam:title").toString() == "a" &&
                   desktop.positionUs() > 300'000;
        },
        2 * kSecond));

    // Quit ends the program through "Exit", which remembers the position.
    QDBusMessage quit = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"));
    EXPECT_EQ(desktop.send(quit).type(), QDBusMessage::ReplyMessage);
    // Quit must end the process with exit code 0 within 5 s, and only then are the saved settings
    // read.
    EXPECT_EQ(run.runner().waitForExit(5 * kSecond), 0);
    EXPECT_EQ(run.setting("LastPlayedFilename"), first);
    EXPECT_GT(run.setting("LastPlayedTime").toLongLong(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "program_remote_test.moc"
