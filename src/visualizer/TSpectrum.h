#pragma once
// The spectrum analyser: 129 bars from the FFT magnitudes, as one-pixel lines or as columns,
// each bar falling back a few pixels a frame and a peak mark above it falling more slowly.
// The bar and peak heights carry from frame to frame for the life of the object.
//
// Not thread-safe; the user-interface thread draws with it.

#include "visualizer/ScopeBuffers.h"
#include "visualizer/ScopeData.h"

#include <array>

namespace velmora::visualizer {

class TSpectrum
{
public:
    static constexpr int kBars = 129;

    // Highest bar 100, step 1, columns 5 wide, falls of 1 (peak) and 3 (bar) pixels a frame,
    // white bars with yellow peaks on black.
    TSpectrum(int Width, int Height);

    void Draw(QImage& target, const TFFTData& FFTData, int X, int Y);
    void SetBackGround(bool Active, const QImage& picture);

    QRgb BackColor() const { return BkgColor; }
    void setBackColor(QRgb c) { BkgColor = c; }
    int Height() const { return SpecHeight; }
    void setHeight(int h) { SpecHeight = h; }
    QRgb Pen() const { return PenColor; }
    void setPen(QRgb c) { PenColor = c; }
    QRgb Peak() const { return PeakColor; }
    void setPeak(QRgb c) { PeakColor = c; }
    // 0 lines one pixel apart, 1 columns Width wide and Width + 1 apart.
    int Mode() const { return DrawType; }
    void setMode(int m) { DrawType = m; }
    int Res() const { return DrawRes; }
    void setRes(int r) { DrawRes = r; }
    bool FrameClear() const { return FrmClear; }
    void setFrameClear(bool on) { FrmClear = on; }
    int PeakFallOff() const { return PeakFall; }
    void setPeakFallOff(int p) { PeakFall = p; }
    int LineFallOff() const { return LineFall; }
    void setLineFallOff(int p) { LineFall = p; }
    int Width() const { return ColWidth; }
    void setWidth(int w) { ColWidth = w; }
    bool DrawPeak() const { return ShowPeak; }
    void setDrawPeak(bool on) { ShowPeak = on; }

    const std::array<int, kBars>& peaks() const { return FFTPeacks; }
    const std::array<int, kBars>& bars() const { return FFTFallOff; }
    const QImage& image() const { return buffers_.VisBuff; }

private:
    ScopeBuffers buffers_;
    QRgb BkgColor = kBlack;
    int SpecHeight = 100;
    QRgb PenColor = kWhite;
    QRgb PeakColor = kYellow;
    int DrawType = 0;
    int DrawRes = 1;
    bool FrmClear = true;
    bool UseBkg = false;
    int PeakFall = 1;
    int LineFall = 3;
    int ColWidth = 5;
    bool ShowPeak = true;
    std::array<int, kBars> FFTPeacks{};
    std::array<int, kBars> FFTFallOff{};
};

} // namespace velmora::visualizer
