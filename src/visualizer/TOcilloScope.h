#pragma once
// The oscilloscope: 256 steps of the wave as a line from (X, Y) rightwards.
//
// Not thread-safe; the user-interface thread draws with it.

#include "visualizer/ScopeBuffers.h"
#include "visualizer/ScopeData.h"

namespace velmora::visualizer {

class TOcilloScope
{
public:
    // Offset 50, step 1, white on black.
    TOcilloScope(int Width, int Height);

    void Draw(QImage& target, const TWaveData& WaveData, int X, int Y);
    void SetBackGround(bool Active, const QImage& picture);

    QRgb BackColor() const { return BkgColor; }
    void setBackColor(QRgb c) { BkgColor = c; }
    int Offset() const { return ScopeOff; }
    void setOffset(int o) { ScopeOff = o; }
    QRgb Pen() const { return PenColor; }
    void setPen(QRgb c) { PenColor = c; }
    // 0 a joined line, 1 vertical strokes from the centre line, 2 single points.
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
    int ScopeOff = 50;
    QRgb PenColor = kWhite;
    int DrawType = 0;
    int DrawRes = 1;
    bool FrmClear = true;
    bool UseBkg = false;
};

} // namespace velmora::visualizer
