/*
 * Keeps the visualizer's view cycle and the values it hands to its three drawing objects, and
 * draws one frame per timer tick. createObjects builds the circle, oscilloscope and spectrum at
 * the drawing surface's size and configures them; destroyObjects drops them. objectsExist tests
 * only the circle, and handDrawType, recreateObjects and the tick do nothing while it is absent. A
 * click moves viewState_ on and pushes the new draw type to all three objects. Each tick first
 * places the origin for the client size, then fills the reused buffer for the view and draws.
 */
#include "visualizer/Visualizer.h"

#include "visualizer/TCircleScope.h"
#include "visualizer/TOcilloScope.h"
#include "visualizer/TSpectrum.h"

namespace velmora::visualizer {

// Defaulted here, where the three drawing types are complete, because destroying or move-assigning
// the unique_ptr members needs their full definitions.
Visualizer::Visualizer() = default;
Visualizer::~Visualizer() = default;
Visualizer::Visualizer(Visualizer&&) noexcept = default;
Visualizer& Visualizer::operator=(Visualizer&&) noexcept = default;

void Visualizer::createObjects(QSize paintFrame)
{
    circle_ = std::make_unique<TCircleScope>(paintFrame.width(), paintFrame.height());
    oscilloscope_ = std::make_unique<TOcilloScope>(paintFrame.width(), paintFrame.height());
    spectrum_ = std::make_unique<TSpectrum>(paintFrame.width(), paintFrame.height());
    circle_->setRadius(radius_);
    circle_->setOffset(scale_);
    oscilloscope_->setOffset(scale_);
    spectrum_->setHeight(scale_);
    circle_->setRes(step_);
    oscilloscope_->setRes(step_);
    spectrum_->setRes(step_);
    handDrawType();
}

void Visualizer::destroyObjects()
{
    circle_.reset();
    oscilloscope_.reset();
    spectrum_.reset();
}

void Visualizer::recreateObjects(QSize paintFrame)
{
    if (!objectsExist()) {
        return;
    }
    // The new circle and oscilloscope keep what their construction gives them; so does the
    // spectrum, but for the draw type and the column width.
    circle_ = std::make_unique<TCircleScope>(paintFrame.width(), paintFrame.height());
    oscilloscope_ = std::make_unique<TOcilloScope>(paintFrame.width(), paintFrame.height());
    spectrum_ = std::make_unique<TSpectrum>(paintFrame.width(), paintFrame.height());
    spectrum_->setMode(drawType_);
    spectrum_->setWidth(columnWidth_);
}

void Visualizer::PaintFrameClick()
{
    // The cycle is 1→2→3→4→1: circle, oscilloscope, spectrum with draw type 0, spectrum with draw
    // type 1. Any other state restarts at the circle.
    switch (viewState_) {
    case 1:
        viewState_ = 2;
        view_ = OscilloScope;
        drawType_ = 0;
        break;
    case 2:
        viewState_ = 3;
        view_ = SpectrumView;
        drawType_ = 0;
        break;
    case 3:
        viewState_ = 4;
        view_ = SpectrumView;
        drawType_ = 1;
        break;
    default:
        viewState_ = 1;
        view_ = CircleScope;
        drawType_ = 0;
        break;
    }
    handDrawType();
}

void Visualizer::handDrawType()
{
    if (!objectsExist()) {
        return;
    }
    circle_->setMode(drawType_);
    oscilloscope_->setMode(drawType_);
    spectrum_->setMode(drawType_);
    spectrum_->setWidth(columnWidth_);
}

void Visualizer::prepareFrame(QSize client)
{
    const int CW = client.width();
    const int CH = client.height();
    switch (view_) {
    case CircleScope:
        // For a 400×300 client: radius 150 − 30 = 120 and origin (200, 150). The oscilloscope's x
        // would be 72. The spectrum's x is 135 for type 0, or 200 − 65·6 = −190 for type 1, with y
        // 60 − 150 = −90.
        radius_ = CH / 2 - CH / 10;
        if (circle_) {
            circle_->setRadius(radius_);
        }
        originX_ = CW / 2;
        originY_ = CH / 2;
        break;
    case OscilloScope:
        originX_ = CW / 2 - 128;
        originY_ = CH / 2;
        break;
    default:
        if (drawType_ == 0) {
            originX_ = CW / 2 - 65;
        } else {
            columnWidth_ = 5;
            originX_ = CW / 2 - 65 * (columnWidth_ + 1);
        }
        originY_ = 60 - CH / 2;
        break;
    }
}

bool Visualizer::TimerVisualizerTimer(audio::Handle channel, QSize client, QImage& target)
{
    if (!objectsExist() || audio::isActive(channel) != audio::ActiveState::Playing) {
        return false;
    }
    prepareFrame(client);
    if (view_ == SpectrumView) {
        // Cleared first, so whatever getData does not fill is zero rather than the previous
        // frame's data.
        fft_.fill(0.0f);
        audio::getData(channel, fft_.data(), audio::kDataFft1024);
        spectrum_->Draw(target, fft_, originX_, originY_);
        return true;
    }
    wave_.fill(0);
    audio::getData(channel, wave_.data(), kWaveRequestBytes);
    if (view_ == CircleScope) {
        circle_->Draw(target, wave_, originX_, originY_);
    } else {
        oscilloscope_->Draw(target, wave_, originX_, originY_);
    }
    return true;
}

} // namespace velmora::visualizer
