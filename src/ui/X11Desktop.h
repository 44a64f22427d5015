#pragma once
// The few X11 desktop facts the windows need that Qt does not offer: the desktop's stacking
// order of top-level windows, the skip-taskbar hint and the title-bar buttons. Every call is
// a no-op (or answers "unknown") when the program does not run on X11.
//
// User-interface thread only: it uses Qt's own X connection and waits for the X server's
// replies (a round trip each, fast on a local display).

#include <QList>
#include <QRect>
#include <QWindow>

#include <optional>

namespace velmora::x11 {

bool available();

// The screen rectangles (frames included) of the visible top-level windows from the top of
// the desktop's stacking order down to and including window. Nothing when the desktop
// publishes no stacking order (_NET_CLIENT_LIST_STACKING) or window is not in it.
std::optional<QList<QRect>> visibleWindowsDownTo(WId window);

// Asks the desktop to leave the window off the taskbar and the pager. Works on a window that
// is about to be mapped (call it from the show event) and on a mapped one.
void skipTaskbar(WId window);

// Title-bar buttons: window menu, minimise and close, no maximise box; the desktop may still
// maximise the window (for example on a double click on its title bar).
void noMaximizeButton(WId window);

} // namespace velmora::x11
