/*
 * Simulates the falling characters on a grid of cells derived from a window size, drawing every
 * random choice from an injected source so that tests can repeat a run. The constructor spreads
 * the drops over the columns with random rows, speeds and brightness. Each tick emits, per drop, a
 * blank cell for the end of the trail, the previous letter dimmed one row up and a new bright
 * letter. It then moves down each drop whose speed divides the tick count.
 */
#include "services/MatrixRain.h"

#include <algorithm>

namespace velmora::services {
namespace {

QColor shade(int b)
{
    // A green-tinted grey: b = 255 gives (150, 255, 100).
    return QColor(b * 150 / 255, b, b * 100 / 255);
}

} // namespace

MatrixRain::MatrixRain(QSize windowSize, Random random, QString letters)
    : random_(std::move(random)), letters_(std::move(letters)),
      matrixWidth_(std::max(0, windowSize.width() / kCellWidth)),
      matrixHeight_(std::max(0, windowSize.height() / kCellHeight))
{
    // Two drops per column, capped: a 446-pixel-wide window has 55 columns and 110 drops; a window
    // narrower than one cell has none, so i % matrixWidth_ never divides by zero.
    const int count = std::min(2 * matrixWidth_, kMaxDrops);
    drops_.resize(count);
    for (int i = 0; i < count; ++i) {
        Drop& d = drops_[i];
        d.column = i % matrixWidth_;
        d.row = this->random(matrixHeight_);
        d.speed = this->random(3) + 1;
        d.brightness = this->random(100);
    }
}

QColor MatrixRain::brightColour(int brightness)
{
    return shade(brightness * 255 / 100);
}

QColor MatrixRain::dimColour(int brightness)
{
    // A third of the bright value: brightness 99 gives 252 / 3 = 84, so (49, 84, 32).
    return shade(brightness * 255 / 100 / 3);
}

std::vector<MatrixRain::Cell> MatrixRain::tick()
{
    std::vector<Cell> cells;
    cells.reserve(drops_.size() * 3);
    for (Drop& d : drops_) {
        const QChar letter = letters_.isEmpty() ? QChar(u' ') : letters_[random(letters_.size())];
        // The trail fades: the cell 40 rows above is blanked, counted round from the bottom.
        int blank = d.row - 40;
        if (blank < 0) {
            blank += matrixHeight_;
        }
        cells.push_back({d.column, blank, QChar(), QColor(Qt::black)});
        if (d.row > 0 && !d.last.isNull()) {
            cells.push_back({d.column, d.row - 1, d.last, dimColour(d.brightness)});
        }
        cells.push_back({d.column, d.row, letter, brightColour(d.brightness)});
        d.last = letter;

        if (tick_ % d.speed == 0) {
            ++d.row;
            // A drop runs two rows past the bottom before it restarts at the top with a new speed
            // and brightness.
            if (d.row > matrixHeight_ + 1) {
                d.row = 0;
                d.speed = random(3) + 1;
                d.brightness = random(100);
            }
        }
    }
    ++tick_;
    return cells;
}

} // namespace velmora::services
