#pragma once
// The visualizer joined to the windows: the "Visualizer" entry and action (Ctrl+Alt+V)
// switching the control window between its controls and the drawing surface, the
// TimerVisualizer ticks, the clicks on the drawing and its size changes. The ticks run only
// while the control window is shown: hidden (minimised to the tray), nothing would be seen.
//
// User-interface thread only.

#include "visualizer/Visualizer.h"

#include <QObject>

class QTimer;

namespace velmora {
class ControlWindowState;
class PlayerActions;
class TControlForm;
namespace playback {
class Playback;
}

class VisualizerCommands : public QObject
{
    Q_OBJECT
public:
    // Everything here must outlive this object.
    struct Parts
    {
        PlayerActions& actions;
        TControlForm& controlForm;
        ControlWindowState& state;
        const playback::Playback& playback;
        QTimer& timerVisualizer; // 33 ms
    };

    explicit VisualizerCommands(const Parts& parts, QObject* parent = nullptr);

    // The entry's check mark has already flipped when this runs: checked means the user
    // switches the visualizer on.
    void VisualizerExecute(bool checked);
    void TimerVisualizerTimer();
    void PaintFrameClick();

    visualizer::Visualizer& visualizer() { return visualizer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void switchOff();
    void switchOn();

    Parts parts_;
    visualizer::Visualizer visualizer_;
};

} // namespace velmora
