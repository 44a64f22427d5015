/*
 * Every scope runs the same sequence each frame: beginFrame, drawing through a PenCanvas on
 * VisBuff, then copyTo. VisBuff and BackBmp are built with the same size and format, and
 * beginFrame's single whole-image memcpy depends on that.
 */
#include "visualizer/ScopeBuffers.h"

#include "visualizer/PenCanvas.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace velmora::visualizer {

ScopeBuffers::ScopeBuffers(int width, int height)
    : VisBuff(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32),
      BackBmp(VisBuff.size(), QImage::Format_RGB32)
{
    VisBuff.fill(kBlack);
    BackBmp.fill(kBlack);
}

void ScopeBuffers::beginFrame(PenCanvas& canvas, bool frameClear, bool useBkg, QRgb background)
{
    if (frameClear) {
        canvas.fill(background);
    }
    if (useBkg) {
        // The copy overwrites every pixel, so the cleared background colour only shows when useBkg
        // is false.
        std::memcpy(VisBuff.bits(), BackBmp.constBits(), size_t(VisBuff.sizeInBytes()));
    }
}

void ScopeBuffers::copyTo(QImage& target) const
{
    if (target.isNull() || target.depth() != 32) {
        return;
    }
    const int rows = std::min(VisBuff.height(), target.height());
    // The copy goes row by row because the two images' strides may differ; width and height are
    // clipped to the smaller image.
    const size_t bytes = size_t(std::min(VisBuff.width(), target.width())) * sizeof(QRgb);
    for (int y = 0; y < rows; ++y) {
        std::memcpy(target.scanLine(y), VisBuff.constScanLine(y), bytes);
    }
}

void ScopeBuffers::setBackground(const QImage& picture)
{
    if (picture.isNull()) {
        return;
    }
    QPainter painter(&BackBmp);
    // Drawing into BackBmp's full rectangle scales the picture to fill it.
    painter.drawImage(BackBmp.rect(), picture);
}

} // namespace velmora::visualizer
