#include "app/VisualizerCommands.h"

#include "playback/Playback.h"
#include "ui/ControlWindowState.h"
#include "ui/PaintBox.h"
#include "ui/PlayerActions.h"
#include "ui/TControlForm.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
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
    parts_.controlForm.installEventFilter(this);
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
    if (parts_.controlForm.isVisible()) {
        parts_.timerVisualizer.start();
    }
}

// Thirty frames a second drawn into a window nobody sees cost as much as seen ones. The window
// system's own show and hide events may come late, so the widget's visibility decides.
bool VisualizerCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &parts_.controlForm &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
        parts_.actions.Visualizer1->isChecked()) {
        const bool seen = parts_.controlForm.isVisible();
        if (seen && !parts_.timerVisualizer.isActive()) {
            parts_.timerVisualizer.start();
        } else if (!seen) {
            parts_.timerVisualizer.stop();
        }
    }
    return QObject::eventFilter(watched, event);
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
