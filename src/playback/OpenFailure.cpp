/*
 * Builds the message-box texts for open failures: openFailureReason maps an audio-library code to
 * a fixed reason, and the two text builders join the code or media message, reason and path with
 * carriage returns.
 */
#include "playback/OpenFailure.h"

namespace velmora::playback {

QString openFailureReason(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("Memory error!");
    case 2:
        return QStringLiteral("Can't open the file!");
    case 41:
        return QStringLiteral("Unsupported file format!");
    case 44:
        return QStringLiteral("Codec is not available/supported!");
    default:
        return QStringLiteral("An error has occurred!");
    }
}

QString openFailureText(int code, const QString& path)
{
    // Example: code 41 on a.mp3 gives "Error No: 41\rUnsupported file format!\r\rFilename: a.mp3".
    return QStringLiteral("Error No: ") + QString::number(code) + QLatin1Char('\r') +
           openFailureReason(code) + QStringLiteral("\r\rFilename: ") + path;
}

QString mediaFailureText(const QString& message, const QString& path)
{
    return QStringLiteral("Error: ") + message + QStringLiteral("\r\rFilename: ") + path;
}

} // namespace velmora::playback
