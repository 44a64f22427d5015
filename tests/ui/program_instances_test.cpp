// Two real players on one private session bus, as a user who starts the program twice gets
// them: the first takes the media-player remote's name, the second the name MPRIS prescribes
// for another instance (".instance" and its process id), and both answer under their names
// with the menu entry that desktops show for them.

#include "PlayerRun.h"
#include "PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

using namespace velmora::test;

namespace {

constexpr int kSecond = 1000;
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

QVariant property(QDBusConnection& bus, const QString& service, const QString& interface,
                  const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5 * kSecond);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant();
}

TEST(ProgramInstances, BothAnswerUnderTheirOwnNames)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.started());
    QDBusConnection desktop = QDBusConnection::connectToBus(bus.address(), "desktop");
    ASSERT_TRUE(desktop.isConnected());

    PlayerRun first;
    PlayerRun second;
    for (PlayerRun* run : {&first, &second}) {
        ASSERT_TRUE(run->isValid());
        run->addTone("a.wav", 500, 5.0);
        run->writeSettings({"SourceDirectory=" + run->musicFolder()});
        run->runner().setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.address());
    }
    const QString name = QStringLiteral("org.mpris.MediaPlayer2.velmora");
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(
        waitUntil([&] { return desktop.interface()->isServiceRegistered(name); }, 30 * kSecond))
        << first.output().toStdString();
    ASSERT_TRUE(second.start());
    const QString other = name + ".instance" + QString::number(second.runner().processId());
    ASSERT_TRUE(
        waitUntil([&] { return desktop.interface()->isServiceRegistered(other); }, 30 * kSecond))
        << second.output().toStdString();

    for (const QString& service : {name, other}) {
        EXPECT_EQ(property(desktop, service, "org.mpris.MediaPlayer2", "DesktopEntry").toString(),
                  "com.orvante.velmora")
            << service.toStdString();
        EXPECT_EQ(property(desktop, service, "org.mpris.MediaPlayer2", "Identity").toString(),
                  "Velmora Music Player");
        EXPECT_TRUE(waitUntil(
            [&] {
                return property(desktop, service, "org.mpris.MediaPlayer2.Player",
                                "PlaybackStatus") == "Playing";
            },
            30 * kSecond))
            << service.toStdString();
    }
    // Each name leads to its own player: pausing the second leaves the first playing. The
    // pause comes as soon as the second plays, often before its first sample was heard: that
    // is still a pause, not a stop.
    QDBusMessage pause = QDBusMessage::createMethodCall(
        other, kPath, QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Pause"));
    EXPECT_EQ(desktop.call(pause, QDBus::Block, 5 * kSecond).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(waitUntil(
        [&] {
            return property(desktop, other, "org.mpris.MediaPlayer2.Player", "PlaybackStatus") ==
                   "Paused";
        },
        30 * kSecond));
    EXPECT_EQ(property(desktop, name, "org.mpris.MediaPlayer2.Player", "PlaybackStatus"),
              "Playing");

    EXPECT_TRUE(first.stop());
    EXPECT_TRUE(second.stop());
    QDBusConnection::disconnectFromBus("desktop");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
