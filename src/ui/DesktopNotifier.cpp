/*
 * Sends the tray's balloons to the desktop notification service over D-Bus with at most one call
 * outstanding. showBalloon stores the newest text in pending_, and sendPending sends it when
 * nothing is in flight, first asking the server once whether it reads markup in the body. Each
 * reply clears inFlight_ and calls sendPending again, so text set meanwhile goes out next. Notify
 * passes the last id so the new balloon replaces the old; without a bus the fallback shows the
 * text.
 */
#include "ui/DesktopNotifier.h"

#include "ui/TrayTexts.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace velmora {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

DesktopNotifier::DesktopNotifier(QString applicationName, Fallback fallback, QObject* parent)
    : DesktopNotifier(QDBusConnection::sessionBus(), std::move(applicationName),
                      std::move(fallback), parent)
{}

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QString applicationName, Fallback fallback,
                                 QObject* parent)
    : QObject(parent), bus_(std::move(bus)), applicationName_(std::move(applicationName)),
      fallback_(std::move(fallback))
{}

void DesktopNotifier::showBalloon(const QString& text)
{
    // Overwrites any text still waiting, so of several quick requests only the latest is sent.
    pending_ = balloonText(text);
    if (!inFlight_) {
        sendPending();
    }
}

void DesktopNotifier::clearBalloon()
{
    pending_.reset();
    // Before the first id arrives, or without a bus, there is nothing to close; the close call's
    // reply is not read.
    if (lastId_ == 0 || !bus_.isConnected()) {
        return;
    }
    QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                        QStringLiteral("CloseNotification"));
    close << lastId_;
    bus_.asyncCall(close);
}

void DesktopNotifier::sendPending()
{
    if (!pending_) {
        return;
    }
    // Without a bus the fallback shows the text at once, and balloonDelivered reports id 0.
    if (!bus_.isConnected()) {
        const QString text = *pending_;
        pending_.reset();
        if (fallback_) {
            fallback_(text);
        }
        emit balloonDelivered(0);
        return;
    }
    // The text stays pending while the capabilities are asked for; the answer re-enters
    // sendPending to send it.
    if (!bodyMarkup_) {
        askCapabilities();
        return;
    }
    const QString text = *pending_;
    pending_.reset();
    notify(text, *bodyMarkup_);
}

// Servers that read markup in the body would take "&" or "<" of a file name as markup.
void DesktopNotifier::askCapabilities()
{
    inFlight_ = true;
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // Cleared before sendPending runs, so that call can send.
        inFlight_ = false;
        if (!reply.isError()) {
            // Cached only on a successful reply; after an error bodyMarkup_ stays empty.
            bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
            sendPending();
        } else if (pending_) {
            // No answer yet: try plain text, and ask again next time.
            const QString text = *pending_;
            pending_.reset();
            notify(text, false);
        }
    });
}

void DesktopNotifier::notify(const QString& text, bool bodyMarkup)
{
    // The text is split at its first newline: "Song\nArtist\nAlbum" gives the summary "Song" and
    // the body "Artist\nAlbum".
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    const QString summary = lineBreak < 0 ? text : text.left(lineBreak);
    QString body = lineBreak < 0 ? QString() : text.mid(lineBreak + 1);
    if (bodyMarkup) {
        // Only the body is escaped, since the body is where such servers read markup.
        body = body.toHtmlEscaped();
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Notify's arguments in order: application name, the id to replace (0 for none), no icon,
    // summary, body, no actions, no hints, and -1 for the server's default timeout.
    call << applicationName_ << lastId_ << QString() << summary << body << QStringList()
         << QVariantMap() << int(-1);
    inFlight_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, text](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                inFlight_ = false;
                if (reply.isError()) {
                    if (fallback_) {
                        fallback_(text);
                    }
                    emit balloonDelivered(0);
                } else {
                    // Kept so the next Notify replaces this balloon and clearBalloon can close it.
                    lastId_ = reply.value();
                    emit balloonDelivered(lastId_);
                }
                // Sends whatever text arrived while this call was out.
                sendPending();
            });
}

} // namespace velmora
