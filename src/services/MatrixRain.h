#pragma once
// The about box's falling characters, worked out apart from any window: a grid of 8 x 12
// pixel cells and up to 5000 drops, each falling at its own speed and brightness and drawing
// a random letter of the product's short name as it goes. Each tick gives the cells to draw.
// A plain object; one thread.

#include <QColor>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace velmora::services {

class MatrixRain
{
public:
    static constexpr int kCellWidth = 8;
    static constexpr int kCellHeight = 12;
    static constexpr int kMaxDrops = 5000;

    // A random whole number from 0 to bound - 1 (0 when bound is not positive).
    using Random = std::function<int(int bound)>;

    struct Drop
    {
        int column = 0;
        int row = 0;
        int speed = 1;      // ticks per row, 1 to 3
        int brightness = 0; // 0 to 99
        QChar last;         // the letter drawn at the last tick; none yet
    };

    // One cell to paint: black (no letter), or a letter in a colour.
    struct Cell
    {
        int column;
        int row;
        QChar letter; // null for a blank cell
        QColor colour;

        bool operator==(const Cell&) const = default;
    };

    // Sets up the grid of a window of the given size and makes 2 x matrixWidth drops.
    MatrixRain(QSize windowSize, Random random, QString letters = QStringLiteral("velmora"));

    int matrixWidth() const { return matrixWidth_; }
    int matrixHeight() const { return matrixHeight_; }
    const std::vector<Drop>& drops() const { return drops_; }
    int tickCount() const { return tick_; }

    // One 50 ms step: for each drop, its cells in painting order; then the drops move.
    std::vector<Cell> tick();

    static QColor brightColour(int brightness);
    static QColor dimColour(int brightness);

private:
    int random(int bound) { return bound > 0 ? random_(bound) : 0; }

    Random random_;
    QString letters_;
    int matrixWidth_;
    int matrixHeight_;
    int tick_ = 0;
    std::vector<Drop> drops_;
};

} // namespace velmora::services
