/*
 * Serves the MPRIS object path as a virtual D-Bus object. handleMessage routes Properties calls to
 * getProperty, getAllProperties and setProperty, and other calls for a known interface to call;
 * introspect builds XML from the adaptors' meta-objects. Every lookup goes through adaptorFor,
 * which matches each adaptor's "D-Bus Interface" class info against the requested name, so the
 * adaptor list alone decides the object's interfaces. Reads and method calls run directly on the
 * adaptors through QMetaProperty and QMetaMethod. Writes are checked first for their D-Bus
 * signature and, for LoopStatus, for the allowed names.
 */
#include "ui/MprisBusObject.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QMetaProperty>

namespace velmora {
namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

QString interfaceOf(const QDBusAbstractAdaptor* adaptor)
{
    const QMetaObject* meta = adaptor->metaObject();
    // The interface name comes from the adaptor class's "D-Bus Interface" class info; an adaptor
    // without it yields an empty name.
    const int index = meta->indexOfClassInfo("D-Bus Interface");
    return index < 0 ? QString() : QString::fromLatin1(meta->classInfo(index).value());
}

QDBusMessage invalidArgs(const QDBusMessage& message, const QString& text)
{
    return message.createErrorReply(QDBusError::InvalidArgs, text);
}

// The D-Bus type a property or argument has (its signature), "" when it has none.
QString signatureOf(QMetaType type)
{
    // typeToSignature returns null for a type with no D-Bus mapping.
    const char* signature = QDBusMetaType::typeToSignature(type);
    return signature ? QString::fromLatin1(signature) : QString();
}

// A value as it came off the bus: basic types arrive as such, others as a QDBusArgument.
QString signatureOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        // Containers and structs arrive still marshalled; currentSignature reads the signature of
        // the value at its current position, for example "a{sv}" for a map of strings to variants.
        return value.value<QDBusArgument>().currentSignature();
    }
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        // A QDBusVariant left inside the value was a variant in the message, so its signature is
        // "v".
        return QStringLiteral("v");
    }
    // Basic types map directly: a double gives "d" and a bool gives "b".
    return signatureOf(value.metaType());
}

// Values MPRIS defines for the enumerated text properties; any other text is refused.
bool allowedValue(const QString& property, const QVariant& value)
{
    // Only LoopStatus is restricted; every other property passes here and is checked only by
    // signature in setProperty.
    if (property == QLatin1String("LoopStatus")) {
        const QString text = value.toString();
        return text == QLatin1String("None") || text == QLatin1String("Track") ||
               text == QLatin1String("Playlist");
    }
    return true;
}

QString introspectionOf(const QDBusAbstractAdaptor* adaptor)
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(interfaceOf(adaptor));
    const QMetaObject* meta = adaptor->metaObject();
    // propertyOffset skips properties inherited from the base classes, such as objectName, so only
    // the adaptor's declared properties are listed.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\"/>\n")
                   .arg(QString::fromLatin1(p.name()), signatureOf(p.metaType()),
                        p.isWritable() ? QStringLiteral("readwrite") : QStringLiteral("read"));
    }
    // methodOffset likewise skips inherited slots and signals such as destroyed and deleteLater.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        // Only public slots and signals are listed, as methods and signals respectively.
        if (m.access() != QMetaMethod::Public ||
            (m.methodType() != QMetaMethod::Slot && m.methodType() != QMetaMethod::Signal)) {
            continue;
        }
        const bool isSignal = m.methodType() == QMetaMethod::Signal;
        xml += QStringLiteral("    <%1 name=\"%2\">\n")
                   .arg(isSignal ? QStringLiteral("signal") : QStringLiteral("method"),
                        QString::fromLatin1(m.name()));
        // Argument names come from the declaration; a missing name gives an empty name attribute.
        const QList<QByteArray> names = m.parameterNames();
        for (int k = 0; k < m.parameterCount(); ++k) {
            // Method arguments are all marked direction in, and no out argument is listed,
            // matching call, whose reply carries no values.
            xml +=
                QStringLiteral("      <arg name=\"%1\" type=\"%2\"%3/>\n")
                    .arg(QString::fromLatin1(names.value(k)), signatureOf(m.parameterMetaType(k)),
                         isSignal ? QString() : QStringLiteral(" direction=\"in\""));
        }
        xml += isSignal ? QStringLiteral("    </signal>\n") : QStringLiteral("    </method>\n");
    }
    return xml + QStringLiteral("  </interface>\n");
}

} // namespace

MprisBusObject::MprisBusObject(QList<QDBusAbstractAdaptor*> adaptors, QObject* parent)
    : QDBusVirtualObject(parent), adaptors_(std::move(adaptors))
{}

// The path is not used; each adaptor contributes one interface element, concatenated in list
// order.
QString MprisBusObject::introspect(const QString&) const
{
    QString xml;
    for (const QDBusAbstractAdaptor* adaptor : adaptors_) {
        xml += introspectionOf(adaptor);
    }
    return xml;
}

QDBusAbstractAdaptor* MprisBusObject::adaptorFor(const QString& interface) const
{
    for (QDBusAbstractAdaptor* adaptor : adaptors_) {
        // This is a linear scan in list order, so the first adaptor with the name wins;
        // interfaceOf reads the class info again on every comparison.
        if (interfaceOf(adaptor) == interface) {
            return adaptor;
        }
    }
    return nullptr;
}

bool MprisBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Signals and replies addressed here are not answered; returning false leaves them unhandled
    // by this object.
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    QDBusMessage reply;
    const QString interface = message.interface();
    const QString member = message.member();
    if (interface == kPropertiesInterface) {
        // Each Properties member is accepted only with its exact argument signature, so the three
        // handlers can index their arguments directly; for example, Get with a single string falls
        // through to UnknownMethod.
        if (member == QLatin1String("Get") && message.signature() == QLatin1String("ss")) {
            reply = getProperty(message);
        } else if (member == QLatin1String("GetAll") && message.signature() == QLatin1String("s")) {
            reply = getAllProperties(message);
        } else if (member == QLatin1String("Set") && message.signature() == QLatin1String("ssv")) {
            reply = setProperty(message);
        } else {
            reply = message.createErrorReply(QDBusError::UnknownMethod,
                                             QStringLiteral("No such method: ") + member);
        }
    } else if (interface.isEmpty() || adaptorFor(interface) != nullptr) {
        // A call with no interface field is matched by name against every adaptor's slots.
        reply = call(message);
    } else {
        return false; // introspection and the rest: the bus library's own answers
    }
    // A caller that asked for no reply still has its call performed; only the reply is dropped.
    if (!message.isReplyRequired()) {
        return true;
    }
    connection.send(reply);
    return true;
}

QDBusMessage MprisBusObject::call(const QDBusMessage& message) const
{
    const QVariantList args = message.arguments();
    // named records that some slot had the member's name, which separates InvalidArgs (wrong
    // arguments) from UnknownMethod (no such name).
    bool named = false;
    for (QDBusAbstractAdaptor* adaptor : adaptors_) {
        // When an interface is given, only that adaptor's slots are searched; with none, every
        // adaptor is searched in list order and the first match wins.
        if (!message.interface().isEmpty() && interfaceOf(adaptor) != message.interface()) {
            continue;
        }
        const QMetaObject* meta = adaptor->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Public ||
                m.name() != message.member().toLatin1()) {
                continue;
            }
            named = true;
            // A name may be overloaded, so a slot with a different argument count is skipped and
            // the search goes on.
            if (m.parameterCount() != args.size()) {
                continue;
            }
            bool matches = true;
            for (int k = 0; k < args.size() && matches; ++k) {
                // Argument types must match exactly as unmarshalled: Seek's offset arrives as
                // qlonglong, but a double sent in its place does not match and ends in
                // InvalidArgs.
                matches = args[k].metaType() == m.parameterMetaType(k);
            }
            if (!matches) {
                continue;
            }
            // The type names must outlive the call: invoke() reads them to check the arguments.
            QByteArray typeNames[3];
            QGenericArgument a[3];
            // QGenericArgument only points at the type name and the data; args keeps the values
            // alive for the whole call.
            for (int k = 0; k < args.size() && k < 3; ++k) {
                typeNames[k] = m.parameterTypeName(k);
                a[k] = QGenericArgument(typeNames[k].constData(), args[k].constData());
            }
            // At most three arguments are passed, so a matching slot with more ends in
            // InternalError; unused entries stay default-constructed, which ends invoke's argument
            // list.
            if (args.size() > 3 || !m.invoke(adaptor, Qt::DirectConnection, a[0], a[1], a[2])) {
                return message.createErrorReply(QDBusError::InternalError,
                                                QStringLiteral("Internal error"));
            }
            // invoke is given no return argument, so the reply is empty whatever the slot returns.
            return message.createReply();
        }
    }
    if (named) {
        return invalidArgs(message, QStringLiteral("Invalid arguments for ") + message.member());
    }
    return message.createErrorReply(QDBusError::UnknownMethod,
                                    QStringLiteral("No such method: ") + message.member());
}

QDBusMessage MprisBusObject::getProperty(const QDBusMessage& message) const
{
    // handleMessage routes Get here only with signature "ss", so both arguments exist and are
    // strings.
    const QString interface = message.arguments().at(0).toString();
    const QString name = message.arguments().at(1).toString();
    QDBusAbstractAdaptor* adaptor = adaptorFor(interface);
    if (adaptor == nullptr) {
        return message.createErrorReply(QDBusError::UnknownInterface,
                                        QStringLiteral("No such interface: ") + interface);
    }
    const int index = adaptor->metaObject()->indexOfProperty(name.toLatin1().constData());
    // indexOfProperty gives -1 for an unknown name, and an index below propertyOffset is an
    // inherited property; both count as no such property.
    if (index < adaptor->metaObject()->propertyOffset()) {
        return message.createErrorReply(QDBusError::UnknownProperty,
                                        QStringLiteral("No such property: ") + name);
    }
    const QVariant value = adaptor->metaObject()->property(index).read(adaptor);
    // The value is wrapped in QDBusVariant, so the reply carries a "v" as Properties.Get defines.
    return message.createReply(QVariant::fromValue(QDBusVariant(value)));
}

QDBusMessage MprisBusObject::getAllProperties(const QDBusMessage& message) const
{
    const QString interface = message.arguments().at(0).toString();
    QDBusAbstractAdaptor* adaptor = adaptorFor(interface);
    if (adaptor == nullptr) {
        return message.createErrorReply(QDBusError::UnknownInterface,
                                        QStringLiteral("No such interface: ") + interface);
    }
    QVariantMap all;
    const QMetaObject* meta = adaptor->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        // Each value is read through the adaptor at this moment, and the map is sent as a{sv}.
        all.insert(QString::fromLatin1(p.name()), p.read(adaptor));
    }
    return message.createReply(QVariant::fromValue(all));
}

QDBusMessage MprisBusObject::setProperty(const QDBusMessage& message) const
{
    const QString interface = message.arguments().at(0).toString();
    const QString name = message.arguments().at(1).toString();
    // The third argument is the "v" of the ssv signature; variant() unwraps it, and a container
    // value is still a QDBusArgument afterwards.
    const QVariant value = message.arguments().at(2).value<QDBusVariant>().variant();
    QDBusAbstractAdaptor* adaptor = adaptorFor(interface);
    if (adaptor == nullptr) {
        return message.createErrorReply(QDBusError::UnknownInterface,
                                        QStringLiteral("No such interface: ") + interface);
    }
    const QMetaObject* meta = adaptor->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index < meta->propertyOffset()) {
        return message.createErrorReply(QDBusError::UnknownProperty,
                                        QStringLiteral("No such property: ") + name);
    }
    const QMetaProperty property = meta->property(index);
    // A property with no write accessor is refused, and nothing is written.
    if (!property.isWritable()) {
        return message.createErrorReply(QDBusError::PropertyReadOnly,
                                        QStringLiteral("Property %1 is read-only").arg(name));
    }
    // The sent type must equal the declared one exactly. For example, Volume set with an int ("i")
    // against its double ("d") is refused rather than converted, and LoopStatus "Track" passes
    // while "track" does not.
    if (signatureOf(value) != signatureOf(property.metaType()) || !allowedValue(name, value)) {
        return invalidArgs(
            message, QStringLiteral("Invalid value for the property %1.%2").arg(interface, name));
    }
    // The adaptor's setter forwards to MprisService; the reply is empty, and any resulting change
    // reaches remotes through the service's PropertiesChanged.
    property.write(adaptor, value);
    return message.createReply();
}

} // namespace velmora
