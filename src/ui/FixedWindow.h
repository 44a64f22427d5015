#pragma once
// The secondary windows of one fixed size (equaliser, skip-loud, skip-old, play devices):
// the program's icon, a title bar with the window menu and the close button but no maximise
// box, and a width at which the desktop can show the whole caption.
//
// User-interface thread only.

#include <QSize>

class QWidget;

namespace velmora {

// The narrowest outer width at which a title bar shows window's caption whole beside its
// icon and buttons (measured with the bold application font the desktops draw titles in).
int captionFitWidth(const QWidget* window);

// Gives window its flags and icon and fixes its size. Call before the window is shown.
void makeFixedWindow(QWidget* window, QSize size);

} // namespace velmora
