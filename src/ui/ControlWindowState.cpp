/*
 * Holds what the control window shows and emits changed only when a setter really alters a value,
 * so listeners redraw once per actual change. showPlaying and showStopped are fixed pairs passed
 * to setButtonsVisible, and the two target methods derive, from the same two flags, which button a
 * key acts on.
 */
#include "ui/ControlWindowState.h"

#include "ui/PlayerActions.h"

namespace velmora {

ControlWindowState::ControlWindowState(QObject* parent)
    : QObject(parent), favoriteCaption_(PlayerActions::addToFavoritesCaption())
{}

void ControlWindowState::setButtonsVisible(bool play, bool pause)
{
    // An unchanged pair emits nothing.
    if (play == playVisible_ && pause == pauseVisible_) {
        return;
    }
    playVisible_ = play;
    pauseVisible_ = pause;
    emit changed();
}

void ControlWindowState::showPlaying()
{
    setButtonsVisible(false, true);
}

void ControlWindowState::showStopped()
{
    setButtonsVisible(true, false);
}

ControlWindowState::Button ControlWindowState::playPauseTarget() const
{
    if (playVisible_) {
        return Button::Play;
    }
    // When both are hidden this gives None, while toggleTarget then gives Pause.
    return pauseVisible_ ? Button::Pause : Button::None;
}

ControlWindowState::Button ControlWindowState::toggleTarget() const
{
    return playVisible_ ? Button::Play : Button::Pause;
}

void ControlWindowState::setFavoriteCaption(const QString& caption)
{
    if (caption != favoriteCaption_) {
        favoriteCaption_ = caption;
        emit changed();
    }
}

void ControlWindowState::setCaption(const QString& caption)
{
    if (caption != caption_) {
        caption_ = caption;
        emit changed();
    }
}

void ControlWindowState::setSourceHint(const QString& hint)
{
    if (hint != sourceHint_) {
        sourceHint_ = hint;
        emit changed();
    }
}

} // namespace velmora
