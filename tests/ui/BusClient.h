/*
 * Gives a test a second D-Bus connection, under a name the caller chooses, to a given bus address,
 * and uses it to send MPRIS property calls to a player in the same process. Each call goes out
 * with asyncCall and is waited for through a QSignalSpy, whose wait runs an event loop, so the
 * service side in this process can handle the request and answer. A blocking call would stall that
 * loop. properties and setPlayerProperty build org.freedesktop.DBus.Properties messages for
 * /org/mpris/MediaPlayer2 and all pass through call.
 */
#pragma once
// The desktop's side of a private session bus in a test program: a second connection whose
// calls travel through the bus daemon, made asynchronously so that a service in this process
// can answer meanwhile.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QSignalSpy>

namespace velmora::test {

class BusClient
{
public:
    BusClient(const QString& address, const QString& connectionName)
        : name_(connectionName), bus_(QDBusConnection::connectToBus(address, connectionName))
    {}
    // Removes the named connection that the constructor opened.
    ~BusClient() { QDBusConnection::disconnectFromBus(name_); }

    QDBusConnection& bus() { return bus_; }

    QDBusMessage call(const QDBusMessage& message)
    {
        QDBusPendingCall pending = bus_.asyncCall(message);
        QDBusPendingCallWatcher watcher(pending);
        QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
        // A reply that has already arrived skips the wait. After 5000 ms without one, a
        // default-constructed message of invalid type is returned, which properties treats like an
        // error reply.
        if (!pending.isFinished() && !finished.wait(5000)) {
            return {};
        }
        return pending.reply();
    }

    QVariantMap properties(const QString& service, const QString& interface)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        message << interface;
        const QDBusMessage reply = call(message);
        // Error replies, timeouts and replies without arguments all give an empty map.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return {};
        }
        // GetAll's a{sv} result arrives as a marshalled argument, and qdbus_cast turns it into the
        // map.
        return qdbus_cast<QVariantMap>(reply.arguments().at(0));
    }

    QVariantMap player(const QString& service)
    {
        return properties(service, QStringLiteral("org.mpris.MediaPlayer2.Player"));
    }

    QDBusMessage setPlayerProperty(const QString& service, const QString& name,
                                   const QVariant& value)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        // Properties.Set takes the interface, the property name and a variant. Wrapping the value
        // in QDBusVariant sends it as a D-Bus variant rather than as its bare type.
        message << QStringLiteral("org.mpris.MediaPlayer2.Player") << name
                << QVariant::fromValue(QDBusVariant(value));
        return call(message);
    }

private:
    QString name_;
    QDBusConnection bus_;
};

// The Metadata map of a player's properties.
inline QVariantMap metadataOf(const QVariantMap& player)
{
    // Metadata is itself an a{sv} inside the outer map, so it needs its own qdbus_cast.
    return qdbus_cast<QVariantMap>(player.value(QStringLiteral("Metadata")));
}

} // namespace velmora::test
