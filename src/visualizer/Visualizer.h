#pragma once
// The visualizer's own state for one run of the program: the view in the click cycle, the
// values handed to the three drawing objects, and the objects themselves while the
// visualizer is on. The frame handler asks the audio library for what is being heard on the
// channel and draws the current view onto the drawing surface's image.
//
// The windows and the menu entry are not known here; the main object's wiring switches them
// and calls in. User-interface thread only.

#include "audio/AudioLibrary.h"
#include "visualizer/ScopeData.h"

#include <QImage>
#include <QSize>

#include <memory>

namespace velmora::visualizer {

class TCircleScope;
class TOcilloScope;
class TSpectrum;

class Visualizer
{
public:
    enum View
    {
        CircleScope = 1,
        OscilloScope = 2,
        SpectrumView = 3,
    };

    Visualizer();
    ~Visualizer();
    Visualizer(Visualizer&&) noexcept;
    Visualizer& operator=(Visualizer&&) noexcept;

    // Switching on: the three objects at the drawing surface's size, given the radius, the
    // scale, the step, the draw type and the column width.
    void createObjects(QSize paintFrame);
    // Switching off.
    void destroyObjects();
    bool objectsExist() const { return circle_ != nullptr; }
    // The surface changed size while on: all three made anew; only the spectrum is given the
    // draw type and the column width again.
    void recreateObjects(QSize paintFrame);

    // The click on the drawing: the next of the four views.
    void PaintFrameClick();

    // One tick of TimerVisualizer: nothing unless the channel is playing; else the data of
    // the sound heard now and the current view drawn onto target. client is the control
    // window's client size. Answers whether a frame was drawn.
    bool TimerVisualizerTimer(audio::Handle channel, QSize client, QImage& target);
    // The first step of every frame: the origin of the current view for the client size (and
    // the circle's radius, and for columns the column width), kept for the frame and after.
    void prepareFrame(QSize client);

    int viewState() const { return viewState_; }
    int view() const { return view_; }
    int drawType() const { return drawType_; }
    QPoint origin() const { return QPoint(originX_, originY_); }
    int radius() const { return radius_; }
    int columnWidth() const { return columnWidth_; }

    const TCircleScope* circle() const { return circle_.get(); }
    const TOcilloScope* oscilloscope() const { return oscilloscope_.get(); }
    const TSpectrum* spectrum() const { return spectrum_.get(); }

private:
    void handDrawType();

    int viewState_ = 1;
    int view_ = CircleScope;
    int drawType_ = 0;
    int originX_ = 50;
    int originY_ = 50;
    int radius_ = 30;
    int scale_ = 20;
    int step_ = 2;
    int columnWidth_ = 5;

    std::unique_ptr<TCircleScope> circle_;
    std::unique_ptr<TOcilloScope> oscilloscope_;
    std::unique_ptr<TSpectrum> spectrum_;
    // Reused frame to frame: no allocation per tick.
    TWaveData wave_{};
    TFFTData fft_{};
};

} // namespace velmora::visualizer
