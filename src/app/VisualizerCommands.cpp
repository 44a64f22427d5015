#include "app/VisualizerCommands.h"

#include "playback/Playback.h"
#include "ui/ControlWindowState.h"
#include "ui/PaintBox.h"
#include "ui/PlayerActions.h"
#include "ui/TControlForm.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

namespace velmora {

VisualizerCommands::VisualizerCommands(const Parts& parts, QObject* parent)
    : QObject(parent), parts_(parts)
{
    parts_.timerVisualizer.setInterval(33);
    connect(parts_.actions.Visualizer1, &QAction::triggered, this,
            &VisualizerCommands::VisualizerExecute);
    connect(&parts_.timerVisualizer, &QTimer::timeout, this,
            &VisualizerCommands::TimerVisualizerTimer);
    connect(&parts_.controlForm, &TControlForm::PaintFrameClick, this,
            &VisualizerCommands::PaintFrameClick);
    connect(&parts_.controlForm, &TControlForm::paintFrameResized, this,
            [this](const QSize& size) { visualizer_.recreateObjects(size); });
}

void VisualizerCommands::VisualizerExecute(bool checked)
{
    if (!checked) {
        switchOff();
    } else if (parts_.playback.Paused()) {
        // Nothing is playing to draw: the entry stays unchecked and the controls stay.
        parts_.actions.Visualizer1->setChecked(false);
        QApplication::beep();
    } else {
        switchOn();
    }
}

void VisualizerCommands::switchOff()
{
    parts_.actions.Visualizer1->setChecked(false);
    parts_.timerVisualizer.stop();
    if (parts_.playback.Paused()) {
        parts_.state.showStopped();
    } else {
        parts_.state.showPlaying();
    }
    visualizer_.destroyObjects();
    // The panels come back in their order and the layout runs at the current size.
    parts_.controlForm.setVisualizerShown(false);
}

void VisualizerCommands::switchOn()
{
    parts_.actions.Visualizer1->setChecked(true);
    parts_.controlForm.setVisualizerShown(true);
    visualizer_.createObjects(parts_.controlForm.PaintFrame->size());
    parts_.timerVisualizer.start();
}

void VisualizerCommands::TimerVisualizerTimer()
{
    PaintBox& surface = *parts_.controlForm.PaintFrame;
    if (visualizer_.TimerVisualizerTimer(parts_.playback.CurrentChannel(),
                                         parts_.controlForm.size(), surface.canvas())) {
        surface.update();
    }
}

void VisualizerCommands::PaintFrameClick()
{
    visualizer_.PaintFrameClick();
}

} // namespace velmora
