// The three scopes drawn for fixed data into an image, judged by the pixels their geometry
// predicts, and the visualizer's view cycle and size rules.

#include "visualizer/TCircleScope.h"
#include "visualizer/TOcilloScope.h"
#include "visualizer/TSpectrum.h"
#include "visualizer/Visualizer.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace velmora::visualizer;

namespace {

constexpr QRgb kBlackPixel = 0xFF000000u;
constexpr QRgb kWhitePixel = 0xFFFFFFFFu;
constexpr QRgb kYellowPixel = 0xFFFFFF00u;

// The control window's designed client area.
constexpr int CW = 380;
constexpr int CH = 160;

QImage target(int w = CW, int h = CH)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(0xFF123456u); // neither colour of the scopes: shows what the copy covered
    return image;
}

TWaveData constantWave(int16_t left, int16_t right)
{
    TWaveData data{};
    for (size_t k = 0; k < 512; ++k) {
        data[k] = uint32_t(uint16_t(left)) | (uint32_t(uint16_t(right)) << 16);
    }
    return data;
}

std::vector<QPoint> whitePixels(const QImage& image)
{
    std::vector<QPoint> found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == kWhitePixel) {
                found.emplace_back(x, y);
            }
        }
    }
    return found;
}

// A visualizer switched on at the designed size and clicked to a view state.
Visualizer visualizerAt(int viewState)
{
    Visualizer v;
    v.createObjects(QSize(CW, CH));
    for (int state = 1; state < viewState; ++state) {
        v.PaintFrameClick();
    }
    v.prepareFrame(QSize(CW, CH));
    return v;
}

} // namespace

TEST(SampleValue, SumOfBothSidesScaledAndTruncatedTowardZero)
{
    const struct
    {
        int16_t left, right;
        int scale, expected;
    } cases[] = {
        {0, 0, 20, 0},          {32767, 32767, 20, 9},   {-32768, -32768, 20, -10},
        {32767, -32768, 20, 0}, {6554, 0, 20, 1},        {-6554, 0, 20, -1},
        {6553, 0, 20, 0},       {32767, 32767, 100, 49}, {-32768, -32768, 100, -50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "+" << c.right << " x" << c.scale);
        EXPECT_EQ(sampleValue(constantWave(c.left, c.right), 0, c.scale), c.expected);
    }
}

// Silence draws the ring at the base radius around the window's centre.
TEST(CircleScope, SilenceDrawsTheBaseRingAroundTheCentre)
{
    Visualizer v = visualizerAt(1);
    ASSERT_EQ(v.origin(), QPoint(190, 80));
    ASSERT_EQ(v.radius(), 64); // 80 - 16
    QImage out = target();
    TCircleScope scope(CW, CH);
    scope.setOffset(20);
    scope.setRes(2);
    scope.setRadius(v.radius());
    scope.Draw(out, TWaveData{}, v.origin().x(), v.origin().y());

    EXPECT_EQ(out.pixel(190, 80), kBlackPixel);
    EXPECT_EQ(out.pixel(190, 80 + 64), kWhitePixel); // the start, straight below the centre
    EXPECT_EQ(out.pixel(190, 80 + 65), kBlackPixel);
    EXPECT_EQ(out.pixel(190, 80 - 63), kWhitePixel); // half way round, truncated inwards
    EXPECT_EQ(out.pixel(0, 0), kBlackPixel);         // the whole image was copied
    const auto ring = whitePixels(out);
    EXPECT_GT(ring.size(), 300u); // a closed ring of about 2 pi r pixels
    for (const QPoint& p : ring) {
        const double distance = std::hypot(p.x() - 190, p.y() - 80);
        EXPECT_LE(distance, 64.5) << p.x() << "," << p.y();
        EXPECT_GE(distance, 62.0) << p.x() << "," << p.y();
    }
    // The quarter to the right comes first: counter-clockwise on the screen.
    EXPECT_EQ(out.pixel(190 + 63, 80), kWhitePixel);
}

TEST(CircleScope, TheWaveMovesTheRingOutAndIn)
{
    const struct
    {
        int16_t sample;
        int radius;
    } cases[] = {{32767, 64 + 9}, {-32768, 64 - 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        QImage out = target();
        TCircleScope scope(CW, CH);
        scope.setOffset(20);
        scope.setRadius(64);
        scope.Draw(out, constantWave(c.sample, c.sample), 190, 80);
        EXPECT_EQ(out.pixel(190, 80 + c.radius), kWhitePixel);
        EXPECT_EQ(out.pixel(190, 80 + c.radius + 1), kBlackPixel);
        EXPECT_EQ(out.pixel(190, 80 + c.radius - 1), kBlackPixel);
    }
}

TEST(OscilloScope, SilenceIsALineOf256PixelsFromTheStart)
{
    Visualizer v = visualizerAt(2);
    ASSERT_EQ(v.origin(), QPoint(62, 80));
    QImage out = target();
    TOcilloScope scope(CW, CH);
    scope.setOffset(20);
    scope.setRes(2);
    scope.Draw(out, TWaveData{}, v.origin().x(), v.origin().y());
    const auto line = whitePixels(out);
    ASSERT_EQ(line.size(), 256u);
    EXPECT_EQ(line.front(), QPoint(62, 80));
    EXPECT_EQ(line.back(), QPoint(62 + 255, 80)); // the last segment stops short of x + 256

    QImage loud = target();
    scope.Draw(loud, constantWave(32767, 32767), 62, 80);
    EXPECT_EQ(loud.pixel(62, 89), kWhitePixel);
    EXPECT_EQ(loud.pixel(200, 89), kWhitePixel);
    EXPECT_EQ(loud.pixel(200, 80), kBlackPixel);
}

// Lines: bar i at x = X + i from the base y = Y + H upwards, a peak point above.
TEST(Spectrum, LinesStandOnTheBaseAndFallThreePixelsAFrame)
{
    Visualizer v = visualizerAt(3);
    ASSERT_EQ(v.origin(), QPoint(125, -20));
    const int X = 125;
    const int base = -20 + CH; // 140
    TSpectrum scope(CW, CH);
    scope.setHeight(20);
    scope.setRes(2);
    TFFTData jump{};
    jump[0] = 0.041f;   // 20 pixels
    jump[10] = 1.0f;    // far above the highest bar: held at 20
    jump[20] = 0.0102f; // 5 pixels
    QImage out = target();
    scope.Draw(out, jump, X, -20);

    EXPECT_EQ(out.pixel(X, base), kWhitePixel);
    EXPECT_EQ(out.pixel(X, base - 19), kWhitePixel);
    EXPECT_EQ(out.pixel(X, base - 20), kWhitePixel); // the peak point on top
    EXPECT_EQ(out.pixel(X, base - 21), kBlackPixel);
    EXPECT_EQ(out.pixel(X + 5, base - 20), kWhitePixel);
    EXPECT_EQ(out.pixel(X + 5, base - 21), kBlackPixel);
    EXPECT_EQ(out.pixel(X + 10, base - 4), kWhitePixel);
    EXPECT_EQ(out.pixel(X + 10, base - 5), kWhitePixel); // peak
    EXPECT_EQ(out.pixel(X + 10, base - 6), kBlackPixel);
    EXPECT_EQ(out.pixel(X + 1, base), kWhitePixel); // an empty bar: only its peak point
    EXPECT_EQ(out.pixel(X + 1, base - 1), kBlackPixel);
    EXPECT_EQ(out.pixel(X - 1, base), kBlackPixel);   // nothing left of the first bar
    EXPECT_EQ(out.pixel(X + 129, base), kBlackPixel); // nor right of bar 128

    // Silence after the jump: the bar falls 3 a frame to 0, the peak 1 a frame.
    const std::vector<int> bars{17, 14, 11, 8, 5, 2, 0, 0};
    std::vector<int> seenBars, seenPeaks;
    for (size_t frame = 0; frame < bars.size(); ++frame) {
        scope.Draw(out, TFFTData{}, X, -20);
        seenBars.push_back(scope.bars()[0]);
        seenPeaks.push_back(scope.peaks()[0]);
    }
    EXPECT_EQ(seenBars, bars);
    EXPECT_EQ(seenPeaks, (std::vector<int>{19, 18, 17, 16, 15, 14, 13, 12}));
    // The last frame: no bar left, the peak point 12 above the base.
    EXPECT_EQ(out.pixel(X, base), kBlackPixel);
    EXPECT_EQ(out.pixel(X, base - 12), kWhitePixel);
}

// Columns: 5 wide and 6 apart from X = -200, filled without their right and bottom edges,
// the yellow peak line over them.
TEST(Spectrum, ColumnsFollowTheRectangleRule)
{
    Visualizer v = visualizerAt(4);
    ASSERT_EQ(v.drawType(), 1);
    ASSERT_EQ(v.origin(), QPoint(-200, -20));
    const int X = -200;
    const int base = 140;
    TSpectrum scope(CW, CH);
    scope.setHeight(20);
    scope.setRes(2);
    scope.setMode(1);
    TFFTData full{};
    full.fill(0.041f);
    QImage out = target();
    scope.Draw(out, full, X, -20);
    scope.Draw(out, TFFTData{}, X, -20); // bars 17, peaks 19

    const int L = X + 34 * 6; // the first column wholly on the image: x = 4
    ASSERT_EQ(L, 4);
    for (int x = L; x < L + 5; ++x) {
        EXPECT_EQ(out.pixel(x, base - 1), kWhitePixel) << x;
        EXPECT_EQ(out.pixel(x, base - 17), kWhitePixel) << x;
        EXPECT_EQ(out.pixel(x, base - 18), kBlackPixel) << x;
        EXPECT_EQ(out.pixel(x, base - 19), kYellowPixel) << x;
        EXPECT_EQ(out.pixel(x, base), kBlackPixel) << x; // bottom edge left out
    }
    EXPECT_EQ(out.pixel(L + 5, base - 1), kBlackPixel);  // right edge left out
    EXPECT_EQ(out.pixel(L + 5, base - 19), kBlackPixel); // the peak line stops short too
    EXPECT_EQ(out.pixel(L - 1, base - 1), kBlackPixel);
    EXPECT_EQ(out.pixel(2, base - 1), kWhitePixel); // column 33, partly off the image
}

TEST(Visualizer, FourClicksComeBackToTheFirstView)
{
    Visualizer v;
    v.createObjects(QSize(CW, CH));
    const struct
    {
        int state, view, drawType;
    } cycle[] = {{2, 2, 0}, {3, 3, 0}, {4, 3, 1}, {1, 1, 0}};
    for (const auto& step : cycle) {
        v.PaintFrameClick();
        EXPECT_EQ(v.viewState(), step.state);
        EXPECT_EQ(v.view(), step.view);
        EXPECT_EQ(v.drawType(), step.drawType);
        EXPECT_EQ(v.spectrum()->Mode(), step.drawType);
        EXPECT_EQ(v.circle()->Mode(), step.drawType);
    }
}

TEST(Visualizer, SwitchingOnHandsTheValuesAndAResizeKeepsWhatCreationGives)
{
    Visualizer v;
    v.createObjects(QSize(CW, CH));
    EXPECT_EQ(v.circle()->Offset(), 20);
    EXPECT_EQ(v.circle()->Radius(), 30);
    EXPECT_EQ(v.oscilloscope()->Offset(), 20);
    EXPECT_EQ(v.spectrum()->Height(), 20);
    EXPECT_EQ(v.spectrum()->Res(), 2);
    EXPECT_EQ(v.oscilloscope()->Res(), 2);
    v.PaintFrameClick();
    v.PaintFrameClick();
    v.PaintFrameClick(); // columns

    v.recreateObjects(QSize(600, 300));
    EXPECT_EQ(v.circle()->image().size(), QSize(600, 300));
    EXPECT_EQ(v.circle()->Offset(), 100); // the smaller side div 3
    EXPECT_EQ(v.oscilloscope()->Offset(), 50);
    EXPECT_EQ(v.oscilloscope()->Res(), 1);
    EXPECT_EQ(v.spectrum()->Height(), 100); // bars may now reach 100 pixels
    EXPECT_EQ(v.spectrum()->Res(), 1);
    EXPECT_EQ(v.spectrum()->Mode(), 1);
    EXPECT_EQ(v.spectrum()->Width(), 5);

    v.destroyObjects();
    EXPECT_FALSE(v.objectsExist());
    v.recreateObjects(QSize(10, 10)); // off: nothing is made
    EXPECT_FALSE(v.objectsExist());
}

// Nothing is drawn for a channel that is not playing, and no frame comes without the objects.
TEST(Visualizer, NoFrameWithoutAPlayingChannel)
{
    Visualizer v;
    QImage out = target();
    EXPECT_FALSE(v.TimerVisualizerTimer(0, QSize(CW, CH), out));
    v.createObjects(QSize(CW, CH));
    EXPECT_FALSE(v.TimerVisualizerTimer(0, QSize(CW, CH), out));
    EXPECT_FALSE(v.TimerVisualizerTimer(12345, QSize(CW, CH), out));
    EXPECT_EQ(out.pixel(0, 0), 0xFF123456u);
}
