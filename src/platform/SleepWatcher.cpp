/*
 * Turns logind's PrepareForSleep on the given bus into the prepareForSleep Qt signal, doing
 * nothing when that bus is not connected.
 */
#include "platform/SleepWatcher.h"

namespace velmora {

SleepWatcher::SleepWatcher(QObject* parent) : SleepWatcher(QDBusConnection::systemBus(), parent) {}

SleepWatcher::SleepWatcher(const QDBusConnection& bus, QObject* parent) : QObject(parent)
{
    if (!bus.isConnected()) {
        return;
    }
    // connect is not const, so a copy of the connection is used.
    QDBusConnection connection(bus);
    // Matches only when the D-Bus signal carries a single boolean.
    listening_ = connection.connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
}

void SleepWatcher::onPrepareForSleep(bool start)
{
    emit prepareForSleep(start);
}

} // namespace velmora
