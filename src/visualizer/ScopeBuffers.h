#pragma once
// What the three scopes share: the off-screen image drawn into (VisBuff), the optional
// background picture (BackBmp), the frame's start (clear or background) and its end (the
// whole image copied, unscaled, onto the target at (0, 0) in one block).
//
// Not thread-safe; owned by one scope.

#include <QImage>
#include <QRgb>

namespace velmora::visualizer {

class PenCanvas;

constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kYellow = 0xFFFFFF00u;

struct ScopeBuffers
{
    // Sizes below 1 give a 1-pixel image, so drawing never meets an empty one.
    ScopeBuffers(int width, int height);

    // Clears VisBuff to background when frameClear, then lays BackBmp over it when useBkg.
    void beginFrame(PenCanvas& canvas, bool frameClear, bool useBkg, QRgb background);
    // VisBuff onto target at (0, 0), clipped to target; the formats must be 32-bit.
    void copyTo(QImage& target) const;
    // Draws picture into BackBmp (scaled to it); an empty picture leaves BackBmp as it is.
    void setBackground(const QImage& picture);

    QImage VisBuff;
    QImage BackBmp;
};

} // namespace velmora::visualizer
