#pragma once
// The program's message boxes. User-interface thread only; each blocks until answered.

#include <QString>

class QWidget;

namespace velmora {

// A plain message with an OK button under the application's title (database errors, failed
// saves).
void showPlainMessage(QWidget* parent, const QString& text);

// The same message without waiting for the user: the track goes on starting and ending while
// it is open (a statistics error, for instance). At most one is open at a time; a newer
// message takes the place of the text shown. Also written to the standard error stream.
void showPlainNotice(const QString& text);

// Writes "message box [<caption>]: <text>" on one line to the standard error stream, so that a
// run without a screen still shows what happened (carriage returns written as "\r").
void logMessageLine(const QString& caption, const QString& text);

// A confirmation with the buttons "Yes" and "No", in that order. True only for "Yes".
bool confirmYesNo(QWidget* parent, const QString& caption, const QString& text);

} // namespace velmora
