/*
 * For each of 129 bars, reads FFT entry i x DrawRes, scales its magnitude by 500 and caps it at
 * SpecHeight. It then updates the bar and peak heights kept from earlier frames: a new value at
 * least as high replaces them, otherwise they fall by LineFall and PeakFall and never go below
 * zero. Bars stand on the row Y + H.
 */
#include "visualizer/TSpectrum.h"

#include "visualizer/PenCanvas.h"

#include <cmath>

namespace velmora::visualizer {

TSpectrum::TSpectrum(int Width, int Height) : buffers_(Width, Height) {}

void TSpectrum::SetBackGround(bool Active, const QImage& picture)
{
    UseBkg = Active;
    if (Active) {
        buffers_.setBackground(picture);
    }
}

void TSpectrum::Draw(QImage& target, const TFFTData& FFTData, int X, int Y)
{
    PenCanvas canvas(buffers_.VisBuff);
    buffers_.beginFrame(canvas, FrmClear, UseBkg, BkgColor);
    canvas.setPenColor(PenColor);

    const int H = buffers_.VisBuff.height();
    const int s = DrawRes;
    const int c = ColWidth;
    for (int i = 0; i < kBars; ++i) {
        const int entry = i * s;
        const float magnitude =
            entry >= 0 && entry < int(FFTData.size()) ? FFTData[size_t(entry)] : 0.0f;
        // A magnitude beyond any bar height is held to the highest bar; one that is not a
        // number draws no bar.
        const double scaled = std::fabs(double(magnitude)) * 500.0;
        // For example, 0.05 gives 25 and 0.3 gives 150, which is capped to 100; NaN fails the >=
        // test and gives 0.
        const int b = !(scaled >= 0.0) ? 0 : scaled < double(SpecHeight) ? int(scaled) : SpecHeight;

        int& P = FFTPeacks[size_t(i)];
        int& F = FFTFallOff[size_t(i)];
        // For example, with both at 40 and a new value of 10, the peak drops to 39 and the bar to
        // 37.
        P = b >= P ? b : P - PeakFall;
        F = b >= F ? b : F - LineFall;
        if (P < 0) {
            P = 0;
        }
        if (F < 0) {
            F = 0;
        }

        if (DrawType == 0) {
            canvas.setPenColor(PenColor);
            canvas.moveTo(X + i, Y + H);
            // With the end point excluded, a bar of height F covers rows Y + H down to Y + H - F +
            // 1, and height 0 draws nothing.
            canvas.lineTo(X + i, Y + H - F);
            if (ShowPeak) {
                canvas.setPixel(X + i, Y + H - P, PenColor);
            }
        } else if (DrawType == 1) {
            // Columns are spaced c + 1 apart, so with c = 5 they start at X, X + 6, X + 12 and so
            // on.
            const int L = X + i * (c + 1);
            if (ShowPeak) {
                canvas.setPenColor(PeakColor);
                canvas.moveTo(L, Y + H - P);
                canvas.lineTo(L + c, Y + H - P);
            }
            canvas.setPenColor(PenColor);
            // fillRect excludes its right and bottom edges, so the column is c wide and covers
            // rows Y + H - F to Y + H - 1. It is drawn after the peak line, so where the two
            // overlap the column's colour shows.
            canvas.fillRect(L, Y + H - F, L + c, Y + H, PenColor);
        }
    }
    buffers_.copyTo(target);
}

} // namespace velmora::visualizer
