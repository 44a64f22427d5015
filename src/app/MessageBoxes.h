#pragma once
// The program's message boxes. User-interface thread only; each blocks until answered.

#include <QString>

class QWidget;

namespace velmora {

// A plain message with an OK button under the application's title (database errors, failed
// saves).
void showPlainMessage(QWidget* parent, const QString& text);

// A confirmation with the buttons "Yes" and "No", in that order. True only for "Yes".
bool confirmYesNo(QWidget* parent, const QString& caption, const QString& text);

} // namespace velmora
