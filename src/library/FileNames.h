#pragma once
// File names as the file system holds them (bytes) and as the player shows and stores them
// (text). Names that are not valid UTF-8 must still open, and every name must survive a trip
// through settings.ini, favorites.txt and stats.db, which are line-based UTF-8: each byte that
// cannot be decoded, each CR and LF, and each byte of a character of the block U+EF00..U+EFFF
// is kept as the private-use character U+EF00 + byte, and encodeFileName turns it back into
// that byte. Other valid UTF-8 decodes as QFile::decodeName does. Pure functions; any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QUrl;

namespace velmora::library {

QString decodeFileName(QByteArrayView bytes);

// The exact bytes decodeFileName came from. Use it (not QFile::encodeName) to open a path
// found by the scan.
QByteArray encodeFileName(const QString& name);

// A path that came as text from elsewhere (a file dialog, a drop), in the form the scan
// gives: the same bytes, with line breaks kept as escapes.
QString normalFileName(const QString& path);

// The path a file: URL names, its percent-encoded bytes kept exactly (QUrl::toLocalFile
// would read them as UTF-8 and lose the others). Empty for other schemes.
QString fileNameFromUrl(const QUrl& url);

// The file: URL of a path, its bytes percent-encoded.
QUrl urlFromFileName(const QString& path);

// True when `path` names something that exists and is not a regular file (a FIFO, a device, a
// socket, a folder), which opening for reading could wait on forever. Never blocks.
bool isSpecialFile(const QString& path);

} // namespace velmora::library
