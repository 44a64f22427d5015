#pragma once
// Handing files to the desktop's file manager and to the clipboard (the browser and the text
// editor: DesktopOpen.h). User-interface thread only (the clipboard belongs to it); neither
// blocks.

#include <QString>
#include <QStringList>

class QMimeData;

namespace velmora::platform {

// Shows the file selected in its folder: asks the desktop's file manager over the session bus
// (org.freedesktop.FileManager1.ShowItems). When no file manager answers there, the folder
// itself is opened. Returns at once; the answer is awaited without blocking.
void showInFileManager(const QString& path);

// Replaces the clipboard's content by a text.
void setClipboardText(const QString& text);
// Replaces the clipboard's content by files, as file managers copy them: a text/uri-list and
// the GNOME form "copy" + one URI a line, which Nautilus, Nemo, Caja and Thunar paste.
void setClipboardFiles(const QStringList& paths);
// The data setClipboardFiles puts on the clipboard. The caller owns it.
QMimeData* fileListMimeData(const QStringList& paths);

} // namespace velmora::platform
