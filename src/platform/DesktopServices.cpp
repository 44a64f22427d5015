#include "platform/DesktopServices.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

#ifndef VELMORA_DEFAULT_SERVICE_HOST
#define VELMORA_DEFAULT_SERVICE_HOST "www.orvante.com"
#endif

namespace velmora::platform {

bool openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void showInFileManager(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openUrl(QUrl::fromLocalFile(folder));
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        // No file manager on the bus (or it refused): the folder at least.
        if (watcher->isError()) {
            openUrl(QUrl::fromLocalFile(folder));
        }
        watcher->deleteLater();
    });
}

bool openInTextEditor(const QString& path)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"),
                                   {QFileInfo(path).absoluteFilePath()});
}

void setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QMimeData* fileListMimeData(const QStringList& paths)
{
    QList<QUrl> urls;
    QByteArray gnome("copy");
    for (const QString& path : paths) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        urls << url;
        gnome += '\n' + url.toEncoded();
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return data;
}

void setClipboardFiles(const QStringList& paths)
{
    QGuiApplication::clipboard()->setMimeData(fileListMimeData(paths));
}

QString serviceHost()
{
    const QString fromEnvironment = qEnvironmentVariable("VELMORA_SERVICE_HOST");
    return fromEnvironment.isEmpty() ? QStringLiteral(VELMORA_DEFAULT_SERVICE_HOST)
                                     : fromEnvironment;
}

} // namespace velmora::platform
