#pragma once
// Pen drawing into a 32-bit image with the pixel rules the scopes are defined by: a line
// covers its start point and stops one pixel short of its end (so joined segments never
// draw a point twice and a line to where the pen stands draws nothing), a filled rectangle
// leaves out its right and bottom edges, and everything outside the image is clipped.
//
// Not thread-safe; one canvas per image. No call allocates.

#include <QImage>
#include <QPoint>
#include <QRgb>

namespace velmora::visualizer {

class PenCanvas
{
public:
    // image must be Format_RGB32 or Format_ARGB32(_Premultiplied) and outlive the canvas.
    explicit PenCanvas(QImage& image);

    void setPenColor(QRgb color) { pen_ = color; }
    QRgb penColor() const { return pen_; }

    void moveTo(int x, int y) { at_ = QPoint(x, y); }
    QPoint penPosition() const { return at_; }
    // From the pen position to (x, y), the end point excluded; the pen then stands there.
    void lineTo(int x, int y);
    void setPixel(int x, int y, QRgb color);
    // Columns left..right-1, rows top..bottom-1, in color.
    void fillRect(int left, int top, int right, int bottom, QRgb color);
    void fill(QRgb color);

private:
    QImage& image_;
    uchar* bits_;
    qsizetype stride_;
    int width_;
    int height_;
    QRgb pen_ = 0xFFFFFFFF;
    QPoint at_;
};

} // namespace velmora::visualizer
