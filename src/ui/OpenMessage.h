#pragma once
// Message boxes of the windows that do not wait for the user: the call returns at once, the
// player and its timers go on, and the box deletes itself when answered. User-interface thread.

#include <QMessageBox>
#include <QString>

namespace velmora::ui {

// Opens a box with one OK button. Carriage returns break its lines. An empty caption gives the
// application's name. With `modal`, the program's other windows wait until it is answered
// (their timers keep running); the call still returns at once.
QMessageBox* openMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                         const QString& text, bool modal = false);

} // namespace velmora::ui
