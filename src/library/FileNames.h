#pragma once
// File names as the file system holds them (bytes) and as the player shows and stores them
// (text). Names that are not valid UTF-8 must still open: each byte that cannot be decoded
// is kept as the lone surrogate U+DC80..U+DCFF, and encodeFileName turns it back into that
// byte. Valid UTF-8 decodes exactly as QFile::decodeName does. Pure functions; any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velmora::library {

QString decodeFileName(QByteArrayView bytes);

// The exact bytes decodeFileName came from. Use it (not QFile::encodeName) to open a path
// found by the scan.
QByteArray encodeFileName(const QString& name);

} // namespace velmora::library
