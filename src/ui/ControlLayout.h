#pragma once
// The control window's layout at a client size: three equal button rows under the slider
// row, margins and picture size proportional to the window. Plain arithmetic (integer
// division throughout), so it can be checked figure by figure.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

namespace velmora {

struct ControlLayout
{
    static constexpr int kPanel1Height = 25;
    static constexpr int kVolumeSliderWidth = 89;

    int rowHeight = 0;     // Panel2, Panel3 and Panel4 (Panel4 also takes the remainder)
    int margin = 0;        // on all four sides of every button
    int sideWidth = 0;     // Button1, Button2, Button7, Button4, Button6
    int favoriteWidth = 0; // ButtonFav
    int pictureSize = 0;   // the image list's pictures, square

    QRect panel1, panel2, panel3, panel4; // client coordinates
    QRect trackBar2, trackBar1;           // in Panel1
    QRect button1, button3, button7;      // in Panel2; Button2 shares Button1's place
    QRect button4, button5, button6;      // in Panel3
    QRect buttonFav, buttonSel;           // in Panel4
};

// Sizes that come out negative on a tiny window are kept as computed; callers clamp them.
ControlLayout computeControlLayout(QSize client);

// The largest font size in points, from 64 down to 8, at which caption (measured as it
// stands, its "&" included) beside a picture of imageSize fits into button: text width +
// imageSize at most the button's width and text height at most its height. 8 when none
// fits. Measured with the real metrics of a copy of font.
int maxFontSizeFor(const QFont& font, const QString& caption, int imageSize, QSize button);

} // namespace velmora
