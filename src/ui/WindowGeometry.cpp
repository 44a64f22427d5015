/*
 * Computes where the control window opens from the stored Left, Top, Width, Height and WindowState
 * values, writes those values back, and snaps a moved frame to the work area's edges.
 * startPlacement uses reachableOnScreens to pull a stored frame back into the work area when too
 * little of it shows; with no stored position it places the designed size at the work area's
 * bottom-right corner.
 */
#include "ui/WindowGeometry.h"

#include "settings/SettingsStore.h"

#include <algorithm>
#include <cstdlib>

namespace velmora {
namespace {

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kWindowState = QStringLiteral("WindowState");

} // namespace

bool reachableOnScreens(QRect frame, const QList<QRect>& screens)
{
    // A frame needs 40 by 20 pixels on one screen, or all of any dimension that is smaller; a 300
    // by 200 frame with only a 30-pixel-wide strip showing is unreachable.
    const int needWidth = std::min(frame.width(), 40);
    const int needHeight = std::min(frame.height(), 20);
    for (const QRect& screen : screens) {
        const QRect shown = frame.intersected(screen);
        if (shown.width() >= needWidth && shown.height() >= needHeight) {
            return true;
        }
    }
    return false;
}

StartPlacement startPlacement(const SettingsStore& settings, QSize designedOuter, QSize screenSize,
                              QRect workArea, int frameThickness, const QList<QRect>& screens)
{
    StartPlacement placement;
    // Both Left and Top must exist; otherwise a stored size alone is ignored and the corner
    // placement is used.
    if (settings.valueExists(kLeft) && settings.valueExists(kTop)) {
        QSize size = designedOuter;
        const int width = settings.readInteger(kWidth, 0);
        const int height = settings.readInteger(kHeight, 0);
        // A negative size is as unusable as 0: it keeps the designed one too.
        if (width > 0 && width <= screenSize.width()) {
            size.setWidth(width);
        }
        if (height > 0 && height <= screenSize.height()) {
            size.setHeight(height);
        }
        placement.frame =
            QRect(QPoint(settings.readInteger(kLeft, 0), settings.readInteger(kTop, 0)), size);
        // Any stored state other than Maximized, including none, opens the window normal.
        placement.maximized = settings.readString(kWindowState) == "Maximized";
        // An empty screen list falls back to the work area alone.
        const QList<QRect> known = screens.isEmpty() ? QList<QRect>{workArea} : screens;
        if (!reachableOnScreens(placement.frame, known)) {
            QRect& f = placement.frame;
            const int right = workArea.x() + workArea.width() - f.width();
            const int bottom = workArea.y() + workArea.height() - f.height();
            // Clamps into the work area, the left and top edges winning for a frame larger than
            // it: in 0,0 1920x1040, an 800x600 frame at 5000,100 moves to 1120,100.
            f.moveTo(std::max(workArea.x(), std::min(f.x(), right)),
                     std::max(workArea.y(), std::min(f.y(), bottom)));
        }
        return placement;
    }
    // Measured from the work area's own right and bottom edges, so a panel on the left or a
    // primary screen that does not start at x = 0 still gives the bottom-right corner.
    const QPoint corner(workArea.x() + workArea.width() - designedOuter.width() - frameThickness,
                        workArea.y() + workArea.height() - designedOuter.height() - frameThickness);
    // With work area 0,0 1920x1040, a 400x300 designed size and thickness 8, the frame starts at
    // 1512,732.
    placement.frame = QRect(corner, designedOuter);
    return placement;
}

void saveWindowGeometry(SettingsStore& settings, QRect frame, bool maximized)
{
    // A maximized window writes only its state, keeping the last normal position and size for the
    // next start.
    if (maximized) {
        settings.writeString(kWindowState, QStringLiteral("Maximized"));
    } else {
        settings.writeInteger(kLeft, frame.x());
        settings.writeInteger(kTop, frame.y());
        settings.writeInteger(kHeight, frame.height());
        settings.writeInteger(kWidth, frame.width());
        settings.writeString(kWindowState, QStringLiteral("Normal"));
    }
    settings.saveQuietly();
}

void saveWindowPosition(SettingsStore& settings, QPoint topLeft)
{
    settings.writeInteger(kLeft, topLeft.x());
    settings.writeInteger(kTop, topLeft.y());
    settings.saveQuietly();
}

int snapBufferFor(int screenDpi)
{
    // Scales 3 pixels at 96 dpi; integer division rounds down, so 144 dpi gives 4.
    return 3 * screenDpi / 96;
}

QRect snapToWorkArea(QRect frame, QRect workArea, int buffer)
{
    QPoint at = frame.topLeft();
    const int workRight = workArea.x() + workArea.width();
    const int workBottom = workArea.y() + workArea.height();
    if (std::abs(at.x() - workArea.x()) < buffer) {
        at.setX(workArea.x());
    }
    if (std::abs(at.y() - workArea.y()) < buffer) {
        at.setY(workArea.y());
    }
    // The right and bottom checks run after the left and top ones, so a frame within the buffer of
    // both opposite edges ends flush right or bottom. In a 1920-wide area, a 400-wide frame at x
    // 1518 ends 2 short, under a buffer of 3, and moves to 1520.
    if (std::abs(at.x() + frame.width() - workRight) < buffer) {
        at.setX(workRight - frame.width());
    }
    if (std::abs(at.y() + frame.height() - workBottom) < buffer) {
        at.setY(workBottom - frame.height());
    }
    return QRect(at, frame.size());
}

} // namespace velmora
