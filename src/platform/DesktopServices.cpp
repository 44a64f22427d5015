/*
 * Connects the player to the desktop: showing a file in the file manager over the session D-Bus,
 * falling back to its folder, and putting text or file lists on the clipboard.
 */
#include "platform/DesktopServices.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace velmora::platform {
namespace {

void openFolder(const QString& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

void showInFileManager(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of encoded file URLs and a startup id, left empty.
    call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    // Asynchronous so this thread never waits; the watcher, parented to the application, deletes
    // itself after the reply.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        // No file manager on the bus (or it refused): the folder at least.
        if (watcher->isError()) {
            openFolder(folder);
        }
        watcher->deleteLater();
    });
}

void setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QMimeData* fileListMimeData(const QStringList& paths)
{
    // Each path appears twice: in the URL list and in the gnome-copied-files text, which is 'copy'
    // followed by one encoded URL per line.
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
    // The clipboard takes ownership of the mime data built here.
    QGuiApplication::clipboard()->setMimeData(fileListMimeData(paths));
}

} // namespace velmora::platform
