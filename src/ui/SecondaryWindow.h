#pragma once
// Set-up the secondary windows share. User-interface thread only.

class QWidget;

namespace velmora {

// Esc closes the window.
void closeOnEscape(QWidget* window);
// Places the window in the middle of the primary screen's work area.
void centreOnScreen(QWidget* window);

} // namespace velmora
