#pragma once
// The circle scope: the wave bent into a ring around (X, Y), starting straight below the
// centre and running counter-clockwise on the screen.
//
// Not thread-safe; the user-interface thread draws with it.

#include "visualizer/ScopeBuffers.h"
#include "visualizer/ScopeData.h"

namespace velmora::visualizer {

class TCircleScope
{
public:
    // Offset is the smaller side div 3, radius 30, step 2, white on black.
    TCircleScope(int Width, int Height);

    // One frame into VisBuff, then VisBuff copied onto target at (0, 0).
    void Draw(QImage& target, const TWaveData& WaveData, int X, int Y);
    // Lays picture under every frame while Active.
    void SetBackGround(bool Active, const QImage& picture);

    QRgb BackColor() const { return BkgColor; }
    void setBackColor(QRgb c) { BkgColor = c; }
    int Radius() const { return ScopeRad; }
    void setRadius(int r) { ScopeRad = r; }
    int Offset() const { return ScopeOff; }
    void setOffset(int o) { ScopeOff = o; }
    QRgb Pen() const { return PenColor; }
    void setPen(QRgb c) { PenColor = c; }
    // 0 a closed ring of lines, 1 spokes from the centre, 2 single points.
    int Mode() const { return DrawType; }
    void setMode(int m) { DrawType = m; }
    int Res() const { return DrawRes; }
    void setRes(int r) { DrawRes = r; }
    bool FrameClear() const { return FrmClear; }
    void setFrameClear(bool on) { FrmClear = on; }
    const QImage& image() const { return buffers_.VisBuff; }

private:
    ScopeBuffers buffers_;
    QRgb BkgColor = kBlack;
    int ScopeRad = 30;
    int ScopeOff;
    QRgb PenColor = kWhite;
    int DrawType = 0;
    int DrawRes = 2;
    bool FrmClear = true;
    bool UseBkg = false;
};

} // namespace velmora::visualizer
