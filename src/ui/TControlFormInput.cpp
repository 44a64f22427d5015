// The control window's input: keys, media keys, the wheel rules, the pointer over the
// sliders, the right button, the "Open" popup and dropped files.

#include "ui/ControlWindowState.h"
#include "ui/PaintBox.h"
#include "ui/PlayerActions.h"
#include "ui/TControlForm.h"

#include "library/FileNames.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QWheelEvent>

#include <cstdlib>

namespace velmora {
namespace {

// One notch of a wheel, as Qt reports it.
constexpr int kWheelNotch = 120;
// A click that closes the "Open" popup must not open it again at once.
constexpr qint64 kReopenGuardMs = 100;

// Keeps only the local-file URLs, in order, each turned into a path by library::fileNameFromUrl. A
// null payload or one without URLs gives an empty list, and dragEnterEvent and dropEvent read an
// empty list as "nothing to take".
QStringList localPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths.append(library::fileNameFromUrl(url));
        }
    }
    return paths;
}

} // namespace

// Mute sets the volume slider to 0 rather than toggling it. The volume keys go through volumeStep,
// so they stop at the slider's ends. Play and play/pause both follow state_.toggleTarget(): when
// it names the Play button, Play1 is triggered, otherwise Pause1. Any other key returns false, so
// the caller passes it on.
bool TControlForm::MediaButtonBasildimi(int key)
{
    switch (key) {
    case Qt::Key_VolumeMute:
        TrackBar2->setValue(0);
        return true;
    case Qt::Key_VolumeDown:
        volumeStep(-1);
        return true;
    case Qt::Key_VolumeUp:
        volumeStep(+1);
        return true;
    case Qt::Key_MediaNext:
        actions_.Next1->trigger();
        return true;
    case Qt::Key_MediaPrevious:
        actions_.Previous1->trigger();
        return true;
    case Qt::Key_MediaStop:
        actions_.Stop1->trigger();
        return true;
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
        if (state_.toggleTarget() == ControlWindowState::Button::Play) {
            actions_.Play1->trigger();
        } else {
            actions_.Pause1->trigger();
        }
        return true;
    default:
        return false;
    }
}

// Only a turn that no wheel rule claims reaches the base class.
void TControlForm::wheelEvent(QWheelEvent* event)
{
    if (!handleWheel(event)) {
        QWidget::wheelEvent(event);
    }
}

// Qt on X11 matches no shortcut that carries the keypad modifier, so the keypad keys of
// ActionList1 arrive as plain key presses; they are taken here (where a shortcut took them,
// no key press follows).
bool TControlForm::ownKeypadKey(const QKeyEvent* event)
{
    // Only the keypad modifier on its own passes this test, so a keypad key held with Shift or
    // Ctrl is not taken here.
    if (event->modifiers() != Qt::KeypadModifier) {
        return false;
    }
    // The check is against each action's current shortcut, so a changed shortcut is still
    // honoured. Disabled actions are skipped, and the first match wins.
    for (QAction* action : {NumPlus, NumMinus, NumMultiply}) {
        if (action->isEnabled() &&
            action->shortcut() == QKeySequence(Qt::KeypadModifier | Qt::Key(event->key()))) {
            action->trigger();
            return true;
        }
    }
    return false;
}

void TControlForm::keyPressEvent(QKeyEvent* event)
{
    // Keypad actions are tried first, then media keys; anything else gets QWidget's default
    // handling.
    if (ownKeypadKey(event) || MediaButtonBasildimi(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Keys on a button or a slider; true when the key is swallowed.
bool TControlForm::filterKey(QObject* watched, QKeyEvent* event)
{
    const bool onPosition = watched == TrackBar1;
    const bool onVolume = watched == TrackBar2;
    // Releases are swallowed on either slider, so a slider never sees the release of a key whose
    // press was taken below. On buttons, releases pass through.
    if (event->type() == QEvent::KeyRelease) {
        return onPosition || onVolume;
    }
    // Keypad and media keys are checked on every watched control, so they work whichever control
    // has the focus.
    if (ownKeypadKey(event) || MediaButtonBasildimi(event->key())) {
        return true;
    }
    // Buttons keep the arrow keys and every other key for themselves.
    if (!onPosition && !onVolume) {
        return false;
    }
    // Right and Up count as +1, Left and Down as -1. Any other key, such as Home or Page Up,
    // reaches the slider itself.
    int direction = 0;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        direction = +1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        direction = -1;
        break;
    default:
        return false;
    }
    // On the position slider an arrow key seeks through FastForward1 or Rewind1 and does not move
    // the slider's value itself.
    if (onPosition) {
        (direction > 0 ? actions_.FastForward1 : actions_.Rewind1)->trigger();
    } else {
        volumeStep(direction);
    }
    return true;
}

bool TControlForm::handleWheel(QWheelEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    enum class Rule
    {
        Size,
        Seek,
        Track,
        PositionSlider,
        VolumeSlider,
        None
    };
    Rule rule = Rule::None;
    // Modifiers win over the pointer's position, tested in this order: Ctrl+Shift resizes,
    // Shift+Alt seeks. Without a modifier, the wheel acts only over one of the two sliders.
    if (modifiers & Qt::ControlModifier) {
        rule = Rule::Size;
    } else if (modifiers & Qt::ShiftModifier) {
        rule = Rule::Seek;
    } else if (modifiers & Qt::AltModifier) {
        rule = Rule::Track;
    } else if (overPosition_) {
        rule = Rule::PositionSlider;
    } else if (overVolume_) {
        rule = Rule::VolumeSlider;
    }
    if (rule == Rule::None) {
        // With no rule, any part-notch left from earlier turns is dropped, so it cannot add to a
        // later, unrelated turn.
        wheelRemainder_ = 0;
        return false;
    }

    // Some desktops turn the wheel sideways while Alt is held.
    int delta = event->angleDelta().y();
    if (delta == 0) {
        delta = event->angleDelta().x();
    }
    // Fine-grained wheels and touchpads send small deltas, which add up here. For example, three
    // events of 50 give one step at 150 and keep 30; a single -240 gives two steps down.
    wheelRemainder_ += delta;
    while (std::abs(wheelRemainder_) >= kWheelNotch) {
        const bool up = wheelRemainder_ > 0;
        wheelRemainder_ -= up ? kWheelNotch : -kWheelNotch;
        switch (rule) {
        case Rule::Size: {
            // Each notch scales the outer frame by 10%, with integer division. For example, 400
            // becomes 440, but 440 becomes 396 on the way down, so one notch up and one down need
            // not restore the size.
            const QSize outer = frameGeometry().size();
            const int percent = up ? 110 : 90;
            resizeOuter(QSize(outer.width() * percent / 100, outer.height() * percent / 100));
            break;
        }
        case Rule::Seek:
        case Rule::PositionSlider:
            (up ? actions_.FastForward1 : actions_.Rewind1)->trigger();
            break;
        case Rule::Track:
            (up ? actions_.Next1 : actions_.Previous1)->trigger();
            break;
        case Rule::VolumeSlider:
            volumeStep(up ? +1 : -1);
            break;
        case Rule::None:
            break;
        }
    }
    // Accepted even when less than a full notch has built up, so a part turn is not passed on to a
    // parent widget.
    event->accept();
    return true;
}

void TControlForm::pointerEntered(QObject* watched)
{
    // Hovering a slider gives it the focus, so arrow keys then reach filterKey for it. The flags
    // choose handleWheel's slider rules.
    if (watched == TrackBar1) {
        overPosition_ = true;
        TrackBar1->setFocus(Qt::MouseFocusReason);
    } else if (watched == TrackBar2) {
        overVolume_ = true;
        TrackBar2->setFocus(Qt::MouseFocusReason);
    }
}

void TControlForm::pointerLeft()
{
    // A flag survives only while its slider is still under the pointer. Clearing the focus hands
    // the keys back to the window.
    overPosition_ = overPosition_ && TrackBar1->underMouse();
    overVolume_ = overVolume_ && TrackBar2->underMouse();
    clearFocusedControl();
}

void TControlForm::rightButtonMenu(const QPoint& globalPos)
{
    actions_.PopupMenu1->popup(globalPos);
}

bool TControlForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return filterKey(watched, static_cast<QKeyEvent*>(event));
    case QEvent::Wheel:
        return handleWheel(static_cast<QWheelEvent*>(event));
    case QEvent::Enter:
        pointerEntered(watched);
        return false;
    case QEvent::Leave:
        pointerLeft();
        return false;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a press on the surface itself, not one a control passed on to its panel.
        const bool surface = (watched == PaintFrame || watched == Panel1 || watched == Panel2 ||
                              watched == Panel3 || watched == Panel4) &&
                             !static_cast<QWidget*>(watched)->childAt(mouse->position().toPoint());
        // A right press on bare panel or drawing-surface area opens the tray menu at the pointer
        // and is consumed.
        if (surface && mouse->button() == Qt::RightButton) {
            rightButtonMenu(mouse->globalPosition().toPoint());
            return true;
        }
        // A left press on the drawing surface is consumed and reported as PaintFrameClick; all
        // other presses pass on.
        if (watched == PaintFrame && mouse->button() == Qt::LeftButton) {
            emit PaintFrameClick();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void TControlForm::ButtonSelClick()
{
    // A click within 100 ms of this menu closing is taken as the click that closed it. The record
    // is cleared and the menu stays shut, so the next click opens it again.
    if (lastPopupButton_ == ButtonSel && lastPopupMenu_ == PopupMenu1 &&
        sincePopupClosed_.isValid() && sincePopupClosed_.elapsed() < kReopenGuardMs) {
        lastPopupButton_.clear();
        lastPopupMenu_.clear();
        return;
    }
    // Opens the menu below the button's lower-left corner.
    PopupMenu1->popup(ButtonSel->mapToGlobal(QPoint(0, ButtonSel->height())));
}

void TControlForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Without at least one local path the drag is not accepted, so no drop is offered.
    if (!localPaths(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TControlForm::dropEvent(QDropEvent* event)
{
    const QStringList paths = localPaths(event->mimeData());
    // The payload is read again here. Nothing is emitted or accepted unless it holds a local path.
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(paths);
}

} // namespace velmora
