#pragma once
// The texts the player shows when a file cannot be opened. Any thread.

#include <QString>

namespace velmora::playback {

// The caption of every open failure's message box.
inline const QString kErrorCaption = QStringLiteral("ERROR");

// The reason for an audio-library error code: 1, 2, 41 and 44 have their own texts, every
// other code "An error has occurred!".
QString openFailureReason(int code);

// "Error No: <code>\r<reason>\r\rFilename: <path>" (\r is a carriage return).
QString openFailureText(int code, const QString& path);

// The media player's failure: "Error: <message>\r\rFilename: <path>".
QString mediaFailureText(const QString& message, const QString& path);

} // namespace velmora::playback
