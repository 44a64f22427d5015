/*
 * Each Draw starts a frame, then traces angles i/256 x 6.28 for i from 0 to 254. At each angle the
 * radius is ScopeRad plus the sample value of word i x DrawRes scaled by ScopeOff. Point i sits at
 * sin and cos of its angle times that radius. A final line returns to the first point before
 * VisBuff is copied out.
 */
#include "visualizer/TCircleScope.h"

#include "visualizer/PenCanvas.h"

#include <algorithm>
#include <cmath>

namespace velmora::visualizer {

TCircleScope::TCircleScope(int Width, int Height)
    : buffers_(Width, Height), ScopeOff(std::min(Width, Height) / 3)
{}

void TCircleScope::SetBackGround(bool Active, const QImage& picture)
{
    UseBkg = Active;
    if (Active) {
        buffers_.setBackground(picture);
    }
}

void TCircleScope::Draw(QImage& target, const TWaveData& WaveData, int X, int Y)
{
    PenCanvas canvas(buffers_.VisBuff);
    buffers_.beginFrame(canvas, FrmClear, UseBkg, BkgColor);
    canvas.setPenColor(PenColor);

    const int S = ScopeOff;
    const int R = ScopeRad;
    const int s = DrawRes;
    // At angle 0 the sine is 0 and the cosine is 1, so the first point lies straight below the
    // centre.
    const int r0 = sampleValue(WaveData, 0, S) + R;
    canvas.moveTo(X, Y + r0);
    // 6.28 rather than 2 pi and the stop at 254 leave a small gap that the closing line fills.
    for (int i = 1; i <= 254; ++i) {
        // For example, i = 64 gives 1.57 radians, where the sine is about 1 and the cosine about
        // 0, so the point lies r pixels to the right of the centre.
        const float a = float(double(i) / 256.0 * 6.28);
        const int r = sampleValue(WaveData, i * s, S) + R;
        const int px = X + int(std::sin(double(a)) * r);
        const int py = Y + int(std::cos(double(a)) * r);
        switch (DrawType) {
        case 0:
            canvas.lineTo(px, py);
            break;
        case 1:
            // Each spoke starts again from the centre.
            canvas.moveTo(X, Y);
            canvas.lineTo(px, py);
            break;
        case 2:
            canvas.setPixel(px, py, PenColor);
            break;
        default:
            break;
        }
    }
    // In mode 2 the pen never left the start point, so this draws nothing; in mode 1 it joins the
    // last spoke's tip to the start point.
    canvas.lineTo(X, Y + sampleValue(WaveData, 0, S) + R);
    buffers_.copyTo(target);
}

} // namespace velmora::visualizer
