#pragma once
// The tray's balloons on a Linux desktop: sent to the desktop's notification service
// (org.freedesktop.Notifications), which shows them with or without a visible tray. Each
// balloon replaces the one before it. When no service answers, the fallback shows the text
// (the tray icon's own message).
//
// User-interface thread only. Nothing blocks: the calls to the service are asynchronous, and
// a balloon asked for while one is on its way replaces it before it is sent.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    using Fallback = std::function<void(const QString& text)>;

    DesktopNotifier(QString applicationName, Fallback fallback, QObject* parent = nullptr);
    // For tests: another bus than the session bus.
    DesktopNotifier(QDBusConnection bus, QString applicationName, Fallback fallback,
                    QObject* parent = nullptr);

    // text as the player words it ("\r" between lines, any length): cut to the balloon's
    // limit, lines broken, shown. Its first line is the notification's summary, the rest its
    // body.
    void showBalloon(const QString& text);
    // Takes the last balloon away (the "OFF" switch at a track start).
    void clearBalloon();

signals:
    // The service took the balloon under this id, or the fallback showed it (id 0).
    void balloonDelivered(uint id);

private:
    void sendPending();
    void askCapabilities();
    void notify(const QString& text, bool bodyMarkup);

    QDBusConnection bus_;
    QString applicationName_;
    Fallback fallback_;
    uint lastId_ = 0;
    std::optional<bool> bodyMarkup_;
    bool inFlight_ = false;
    std::optional<QString> pending_;
};

} // namespace velmora
