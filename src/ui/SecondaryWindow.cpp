/*
 * Two helpers for secondary windows: an Esc action owned by the window that closes it, and
 * centring the window on the primary screen's work area.
 */
#include "ui/SecondaryWindow.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QWidget>

namespace velmora {

void closeOnEscape(QWidget* window)
{
    auto* esc = new QAction(window);
    esc->setShortcut(QKeySequence(Qt::Key_Escape));
    // Window context: Esc acts only while this window is the active one.
    esc->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(esc, &QAction::triggered, window, &QWidget::close);
    window->addAction(esc);
}

void centreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->geometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace velmora
