/*
 * Traces 256 points, one pixel apart, to the right of X. Point i reads word i x DrawRes, and its
 * height is Y plus the sample value scaled by ScopeOff. With the default offset of 50 the trace
 * stays within about 25 pixels of Y.
 */
#include "visualizer/TOcilloScope.h"

#include "visualizer/PenCanvas.h"

namespace velmora::visualizer {

TOcilloScope::TOcilloScope(int Width, int Height) : buffers_(Width, Height) {}

void TOcilloScope::SetBackGround(bool Active, const QImage& picture)
{
    UseBkg = Active;
    if (Active) {
        buffers_.setBackground(picture);
    }
}

void TOcilloScope::Draw(QImage& target, const TWaveData& WaveData, int X, int Y)
{
    PenCanvas canvas(buffers_.VisBuff);
    buffers_.beginFrame(canvas, FrmClear, UseBkg, BkgColor);
    canvas.setPenColor(PenColor);

    const int S = ScopeOff;
    const int s = DrawRes;
    // The pen starts on word 0 at column X, so the first segment runs from X to X + 1.
    canvas.moveTo(X, Y + sampleValue(WaveData, 0, S));
    for (int i = 1; i <= 256; ++i) {
        const int x = X + i;
        const int y = Y + sampleValue(WaveData, i * s, S);
        switch (DrawType) {
        case 0:
            canvas.lineTo(x, y);
            break;
        case 1:
            // Each stroke runs from the centre line Y toward the sample; lineTo leaves the
            // sample's own pixel undrawn.
            canvas.moveTo(x, Y);
            canvas.lineTo(x, y);
            break;
        case 2:
            canvas.setPixel(x, y, PenColor);
            break;
        default:
            break;
        }
    }
    buffers_.copyTo(target);
}

} // namespace velmora::visualizer
