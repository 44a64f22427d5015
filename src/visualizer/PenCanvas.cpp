/*
 * Draws directly into the image's pixel memory through the bits pointer, stride and size taken at
 * construction. The image must keep that memory and size for as long as the canvas is used. Each
 * write is bounds-checked or clamped, and alpha is forced to 0xFF. The pen position at_ carries
 * over between moveTo and lineTo calls.
 */
#include "visualizer/PenCanvas.h"

#include <algorithm>
#include <cstdlib>

namespace velmora::visualizer {

PenCanvas::PenCanvas(QImage& image)
    : image_(image), bits_(image.bits()), stride_(image.bytesPerLine()), width_(image.width()),
      height_(image.height())
{}

void PenCanvas::setPixel(int x, int y, QRgb color)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    // Forcing alpha to opaque makes RGB32 and ARGB32 images look the same.
    reinterpret_cast<QRgb*>(bits_ + y * stride_)[x] = color | 0xFF000000u;
}

void PenCanvas::lineTo(int x, int y)
{
    // Bresenham from the pen position; the end point itself is not drawn.
    int x0 = at_.x();
    int y0 = at_.y();
    const int dx = std::abs(x - x0);
    const int dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1;
    const int sy = y0 < y ? 1 : -1;
    int error = dx + dy;
    // The test comes before the pixel is drawn, so the end point is never set. For example, (0,0)
    // to (3,1) sets (0,0), (1,0) and (2,1).
    while (x0 != x || y0 != y) {
        setPixel(x0, y0, pen_);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
    at_ = QPoint(x, y);
}

void PenCanvas::fillRect(int left, int top, int right, int bottom, QRgb color)
{
    // Clamping to the image makes right and bottom exclusive bounds that never pass width_ or
    // height_.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    if (left >= right || top >= bottom) {
        return;
    }
    const QRgb opaque = color | 0xFF000000u;
    for (int y = top; y < bottom; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(bits_ + y * stride_);
        std::fill(row + left, row + right, opaque);
    }
}

void PenCanvas::fill(QRgb color)
{
    fillRect(0, 0, width_, height_, color);
}

} // namespace velmora::visualizer
