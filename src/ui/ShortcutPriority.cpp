/*
 * Settles keys that Qt finds ambiguous, application-wide. The filter sees every ambiguous Shortcut
 * event sent to an action. It picks the active popup's or window's own enabled action for the key,
 * or failing that the first enabled application-wide action carrying it, then triggers it and
 * consumes the event.
 */
#include "ui/ShortcutPriority.h"

#include <QAction>
#include <QApplication>
#include <QShortcutEvent>
#include <QWidget>

namespace velmora {
namespace {

bool carries(const QAction* action, const QKeySequence& key)
{
    // A disabled action never wins, so a key held by a greyed command falls through to the next
    // candidate.
    return action->isEnabled() && action->shortcuts().contains(key);
}

// The window's own action for key: one added to the window or to a widget inside it
// with a window-wide or widget shortcut context.
QAction* ownAction(QWidget* window, const QKeySequence& key, const QList<QAction*>& appWide)
{
    QList<QWidget*> widgets{window};
    widgets += window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // findChildren also returns widgets of child top-level windows, such as dialogs parented
        // here; those belong to their own window and are skipped.
        if (widget != window && widget->window() != window) {
            continue;
        }
        for (QAction* action : widget->actions()) {
            // The program-wide actions are added to every window too, so they are excluded by list
            // and by context.
            if (!appWide.contains(action) && action->shortcutContext() != Qt::ApplicationShortcut &&
                carries(action, key)) {
                return action;
            }
        }
    }
    return nullptr;
}

} // namespace

ShortcutPriority::ShortcutPriority(QList<QAction*> appWide, QObject* parent)
    : QObject(parent), appWide_(std::move(appWide))
{
    qApp->installEventFilter(this);
}

ShortcutPriority::~ShortcutPriority()
{
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

bool ShortcutPriority::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Shortcut || !qobject_cast<QAction*>(watched)) {
        return false;
    }
    auto* shortcut = static_cast<QShortcutEvent*>(event);
    if (!shortcut->isAmbiguous()) {
        return false;
    }
    const QKeySequence key = shortcut->key();
    // An open popup menu is searched before the window beneath it.
    QWidget* window = QApplication::activePopupWidget();
    if (!window) {
        window = QApplication::activeWindow();
    }
    QAction* chosen = window ? ownAction(window, key, appWide_) : nullptr;
    if (!chosen) {
        for (QAction* action : appWide_) {
            if (carries(action, key)) {
                chosen = action;
                break;
            }
        }
    }
    if (!chosen) {
        return false;
    }
    chosen->trigger();
    return true;
}

} // namespace velmora
