#pragma once
// Handing things to the desktop: the browser, the file manager, the text editor and the
// clipboard. User-interface thread only (the clipboard belongs to it); none of them blocks.

#include <QString>
#include <QStringList>

class QMimeData;
class QUrl;

namespace velmora::platform {

// Opens a web address (or a local file or folder) with the desktop's default program.
// False when nothing could be started for it.
bool openUrl(const QUrl& url);

// Shows the file selected in its folder: asks the desktop's file manager over the session bus
// (org.freedesktop.FileManager1.ShowItems). When no file manager answers there, the folder
// itself is opened. Returns at once; the answer is awaited without blocking.
void showInFileManager(const QString& path);

// Opens a text file in the desktop's default program for it (xdg-open with the path as its
// one argument, never a shell command line). False when it could not be started.
bool openInTextEditor(const QString& path);

// Replaces the clipboard's content by a text.
void setClipboardText(const QString& text);
// Replaces the clipboard's content by files, as file managers copy them: a text/uri-list and
// the GNOME form "copy" + one URI a line, which Nautilus, Nemo, Caja and Thunar paste.
void setClipboardFiles(const QStringList& paths);
// The data setClipboardFiles puts on the clipboard. The caller owns it.
QMimeData* fileListMimeData(const QStringList& paths);

// The maker's web host: the environment's VELMORA_SERVICE_HOST when set, else the built-in one.
QString serviceHost();

} // namespace velmora::platform
