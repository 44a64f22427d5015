/*
 * Computes the control window's rectangles from its client size with integer arithmetic, and finds
 * the largest caption font that fits a button. computeControlLayout first derives the shared
 * measures (row height, margin, widths, picture size), then stacks the four panels from the top
 * and places the buttons in each panel's own coordinates, reusing Panel2's rectangles for Panel3.
 * maxFontSizeFor stands apart: it measures a caption with real font metrics, trying sizes from
 * large to small.
 */
#include "ui/ControlLayout.h"

#include <QFontMetrics>

#include <algorithm>

namespace velmora {

ControlLayout computeControlLayout(QSize client)
{
    const int cw = client.width();
    const int ch = client.height();
    ControlLayout l;
    // With a 600x400 client: rowHeight = (400 - 25) / 3 = 125, margin = min(12, 8) = 8, sideWidth
    // = 200 - 16 = 184, favoriteWidth = 300 - 16 = 284, pictureSize = 30.
    l.rowHeight = (ch - ControlLayout::kPanel1Height) / 3;
    l.margin = std::min(cw / 50, ch / 50);
    l.sideWidth = cw / 3 - 2 * l.margin;
    l.favoriteWidth = cw / 2 - 2 * l.margin;
    l.pictureSize = cw / 20;

    const int m = l.margin;
    const int h = l.rowHeight;
    l.panel1 = QRect(0, 0, cw, ControlLayout::kPanel1Height);
    l.panel2 = QRect(0, l.panel1.y() + l.panel1.height(), cw, h);
    l.panel3 = QRect(0, l.panel2.y() + h, cw, h);
    // Panel4 runs from Panel3's end to the bottom, so it takes the division's remainder: at height
    // 401 rows are 125, Panel3 ends at 275 and Panel4 is 126 high.
    l.panel4 = QRect(0, l.panel3.y() + h, cw, ch - (l.panel3.y() + h));

    l.trackBar2 = QRect(0, 0, ControlLayout::kVolumeSliderWidth, ControlLayout::kPanel1Height);
    l.trackBar1 = QRect(ControlLayout::kVolumeSliderWidth, 0,
                        cw - ControlLayout::kVolumeSliderWidth, ControlLayout::kPanel1Height);

    // A row: a button on the left and one on the right, each with its margins, and the middle
    // button filling what is left between them, with its own margins.
    const int buttonHeight = h - 2 * m;
    // With width 600, margin 8 and sideWidth 184: leftEdge 200 and rightEdge 400, so Button3 sits
    // at x 208 with width 400 - 200 - 16 = 184, and Button7 at x 408.
    const int leftEdge = m + l.sideWidth + m;
    const int rightEdge = cw - (m + l.sideWidth + m);
    l.button1 = QRect(m, m, l.sideWidth, buttonHeight);
    l.button7 = QRect(rightEdge + m, m, l.sideWidth, buttonHeight);
    l.button3 = QRect(leftEdge + m, m, rightEdge - leftEdge - 2 * m, buttonHeight);
    // Panel3's buttons take the same places as Panel2's, because every rectangle is relative to
    // its own panel.
    l.button4 = l.button1;
    l.button6 = l.button7;
    l.button5 = l.button3;

    const int lastHeight = l.panel4.height() - 2 * m;
    const int favoriteEdge = m + l.favoriteWidth + m;
    l.buttonFav = QRect(m, m, l.favoriteWidth, lastHeight);
    // ButtonSel fills from after ButtonFav to the right margin: width 600, margin 8, favoriteWidth
    // 284 give favoriteEdge 300, x 308 and width 284.
    l.buttonSel = QRect(favoriteEdge + m, m, cw - favoriteEdge - 2 * m, lastHeight);
    return l;
}

int maxFontSizeFor(const QFont& font, const QString& caption, int imageSize, QSize button)
{
    QFont probe(font);
    // Sizes are tried largest first, so the first that fits is the largest; every try builds fresh
    // metrics for the changed point size.
    for (int points = 64; points >= 8; --points) {
        probe.setPointSize(points);
        const QFontMetrics metrics(probe);
        const int textWidth = metrics.horizontalAdvance(caption);
        const int textHeight = metrics.height();
        if (textWidth + imageSize <= button.width() && textHeight <= button.height()) {
            return points;
        }
    }
    return 8;
}

} // namespace velmora
