#pragma once
// The MPRIS object on the bus, answering every call itself so that a remote's request is
// checked before it reaches the player: a property set to a value of the wrong D-Bus type, or
// LoopStatus to a name MPRIS does not define, is answered org.freedesktop.DBus.Error.InvalidArgs
// and changes nothing (Qt's own property handling would convert the value and apply it).
// Methods and properties are those of the adaptors given (read through their meta-objects).
//
// User-interface thread only (the bus delivers through the event loop).

#include <QDBusVirtualObject>
#include <QList>

class QDBusAbstractAdaptor;

namespace velmora {

class MprisBusObject : public QDBusVirtualObject
{
    Q_OBJECT
public:
    // `adaptors` belong to the caller and must outlive this object.
    MprisBusObject(QList<QDBusAbstractAdaptor*> adaptors, QObject* parent = nullptr);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QDBusAbstractAdaptor* adaptorFor(const QString& interface) const;
    QDBusMessage call(const QDBusMessage& message) const;
    QDBusMessage getProperty(const QDBusMessage& message) const;
    QDBusMessage getAllProperties(const QDBusMessage& message) const;
    QDBusMessage setProperty(const QDBusMessage& message) const;

    QList<QDBusAbstractAdaptor*> adaptors_;
};

} // namespace velmora
