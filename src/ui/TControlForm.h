#pragma once
// The control window: the one window the player shows on its own. Sliders, the transport
// buttons, the favourite and "Open" buttons, and the visualizer's drawing surface in the same
// client area. It holds no player logic: every button, key and wheel rule triggers the tray
// menu's entry of its command (PlayerActions); what it shows comes from ControlWindowState.
// It lays itself out at every size change, keeps its place and size in the settings, snaps
// to the work area's edges, takes dropped files and has no taskbar button.
//
// User-interface thread only.

#include "ui/PaintBox.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QPushButton;
class QSlider;
class QTimer;

namespace velmora {

class ControlWindowState;
class PlayerActions;
class SettingsStore;

class TControlForm : public QWidget
{
    Q_OBJECT
public:
    // The designed client size; the layout scales from it.
    static constexpr QSize kDesignedClientSize{380, 160};

    // actions, state and settings must outlive the window.
    TControlForm(PlayerActions& actions, ControlWindowState& state, SettingsStore& settings,
                 QWidget* parent = nullptr);
    ~TControlForm() override;

    QWidget* Panel1;
    QSlider* TrackBar2; // volume, 0..8
    QSlider* TrackBar1; // position, 0..50
    QWidget* Panel2;
    QPushButton* Button1; // "&Play"
    QPushButton* Button2; // "Pa&use", in Button1's place
    QPushButton* Button3; // "&Stop"
    QPushButton* Button7; // "< Pre&vious"
    QWidget* Panel3;
    QPushButton* Button4; // "&Rewind"
    QPushButton* Button5; // "F&orward"
    QPushButton* Button6; // "&Next >"
    QWidget* Panel4;
    QPushButton* ButtonFav;
    QPushButton* ButtonSel; // "Open"
    PaintBox* PaintFrame;   // the visualizer's surface, hidden while the visualizer is off

    // The "Open" button's own menu.
    QMenu* PopupMenu1;
    QAction* SelectDirectory1;
    QAction* SelectFiles1;

    // ActionList1: this window's own keys, ahead of the program-wide ones while it is active.
    QAction* PlayPause1;  // Space
    QAction* NumPlus;     // keypad +
    QAction* NumMinus;    // keypad -
    QAction* NumMultiply; // keypad *
    QAction* EscKey;      // Esc

    // Every 100 ms from creation: the volume slider follows the system volume (its handler
    // belongs to the playback code).
    QTimer* TimerVolume;

    // Shows the window (again) and brings it to the front; it keeps its place and size.
    void showForm();
    // Start-up: the saved place and size, or the bottom-right corner of the primary work area.
    void placeAtStart();

    // The layout at the current size (also after the visualizer is switched off).
    void FormResize();
    // The largest point size at which button's caption fits beside a picture of imageSize.
    int GetButtonMaxFontSize(const QPushButton* button, int imageSize) const;
    int pictureSize() const { return pictureSize_; }
    // The smallest client size at which every caption, at the smallest font size and beside
    // its picture, fits its button with the style's own padding; the window's minimum. Either
    // favourite caption fits, so the minimum does not jump when the caption changes.
    QSize minimumClientSize() const;

    // Swaps the controls for the drawing surface (on) or back, then lays out. Which of
    // "&Play" and "Pa&use" shows stays with the play state either way.
    void setVisualizerShown(bool shown);
    bool visualizerShown() const;

    // Media keys: answers whether key was one and has been handled.
    bool MediaButtonBasildimi(int key);
    // One step of the volume slider up (+1) or down (-1), clamped by the slider.
    void volumeStep(int delta);

    // The tray entry "ScreenSnap" was chosen: beep, write ScreenSnap and save. Snapping itself
    // follows the entry's check mark however it changes.
    void ScreenSnap1Click();
    void setScreenSnap(bool on);
    bool screenSnap() const { return screenSnap_; }
    int SnapBuffer() const { return snapBuffer_; }

    // While off, moves and size changes write nothing to the settings.
    void setGeometrySaveEnabled(bool enabled) { geometrySaveEnabled_ = enabled; }
    bool geometrySaveEnabled() const { return geometrySaveEnabled_; }

    // Top-most band or the normal one; no move, no size.
    void setTopMost(bool topMost);
    bool isTopMost() const { return topMost_; }

    // No control keeps the keyboard focus (the window itself takes the keys).
    void clearFocusedControl();

    bool pointerOverPositionSlider() const { return overPosition_; }
    bool pointerOverVolumeSlider() const { return overVolume_; }

    // The "Open" button's click.
    void ButtonSelClick();

signals:
    // The user closed the window (title bar, window menu, the desktop's close key): remember
    // the playing position and end the program. Not emitted while the program is ending.
    void closeCommand();
    // Local paths of the files and folders dropped on the window, in order.
    void filesDropped(const QStringList& paths);
    // A click on the drawing surface (next visualizer view).
    void PaintFrameClick();
    // The drawing surface changed size while the visualizer is shown.
    void paintFrameResized(const QSize& size);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    bool captionsFitAt(QSize client) const;
    void updateMinimumSize();
    void createActions();
    void connectCommands();
    void followState();
    void applyPlacement();
    QMargins knownFrameMargins() const;
    int frameThickness() const;
    void resizeOuter(QSize outer);

    bool filterKey(QObject* watched, QKeyEvent* event);
    bool ownKeypadKey(const QKeyEvent* event);
    bool handleWheel(QWheelEvent* event);
    void pointerEntered(QObject* watched);
    void pointerLeft();
    void rightButtonMenu(const QPoint& globalPos);

    PlayerActions& actions_;
    ControlWindowState& state_;
    SettingsStore& settings_;

    int pictureSize_ = 0;
    bool screenSnap_ = true;
    int snapBuffer_ = 3;
    bool geometrySaveEnabled_ = false;
    bool topMost_ = false;
    bool overPosition_ = false;
    bool overVolume_ = false;
    bool programEnding_ = false;
    bool built_ = false; // the controls exist
    bool placementPending_ = false;
    bool snapping_ = false;
    bool suppressGeometrySave_ = false;
    QSize lastSize_;
    int wheelRemainder_ = 0;

    // The "Open" popup last shown: by which button, which menu, and when it closed.
    QPointer<QWidget> lastPopupButton_;
    QPointer<QMenu> lastPopupMenu_;
    QElapsedTimer sincePopupClosed_;
};

} // namespace velmora
