#pragma once
// Where the control window goes at start, what it writes to the settings when it moves or
// changes size, and how it snaps to the edges of the work area. Plain functions on
// rectangles and the settings store; the control window supplies the screen facts.
//
// User-interface thread only (the settings store).

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace velmora {

class SettingsStore;

// The window's outer rectangle (frame included) at start, and whether it opens maximised.
struct StartPlacement
{
    QRect frame;
    bool maximized = false;
};

// With both Left and Top stored: that position, the stored Width and Height where they are
// positive and fit the screen (else the designed size), maximised when WindowState is
// exactly "Maximized". A stored place that shows too little of the window on every screen
// (screens is the geometry of each; after a change of screens or of scale) is moved by the
// least amount that puts the window inside the work area. Otherwise the bottom-right corner
// of the work area, frameThickness pixels in from its right and bottom edges, at the designed
// size.
StartPlacement startPlacement(const SettingsStore& settings, QSize designedOuter, QSize screenSize,
                              QRect workArea, int frameThickness, const QList<QRect>& screens = {});

// Whether enough of frame lies on one of screens to take hold of it (a strip of at least
// 40 x 20 pixels, or the whole window when it is smaller).
bool reachableOnScreens(QRect frame, const QList<QRect>& screens);

// After a size change: a normal window writes Left, Top, Width, Height (outer) and
// WindowState "Normal"; a maximised one writes only WindowState "Maximized". Then the file is
// saved; a failed save is ignored (the values stay in memory).
void saveWindowGeometry(SettingsStore& settings, QRect frame, bool maximized);
// After a move: Left and Top, saved the same way.
void saveWindowPosition(SettingsStore& settings, QPoint topLeft);

// The snap distance: 3 pixels at the designed 96 pixels per inch, scaled to the screen's.
int snapBufferFor(int screenDpi);

// Each edge in the order left, top, right, bottom that lies closer than buffer pixels to the
// same edge of the work area is put on it; the size never changes.
QRect snapToWorkArea(QRect frame, QRect workArea, int buffer);

} // namespace velmora
