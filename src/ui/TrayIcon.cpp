#include "ui/TrayIcon.h"

#include "ui/ControlWindowState.h"
#include "ui/DesktopNotifier.h"
#include "ui/PlayerActions.h"
#include "ui/TrayTexts.h"
#include "ui/UiImages.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace velmora {

TrayIcon::TrayIcon(PlayerActions& actions, ControlWindowState& state,
                   std::function<void()> showControlWindow, QObject* parent)
    : QObject(parent), actions_(actions), state_(state),
      showControlWindow_(std::move(showControlWindow))
{
    TrayIcon1 = new QSystemTrayIcon(programIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setContextMenu(actions_.PopupMenu1);
    // Qt reports presses as activations; Shift is read from the keyboard at that moment.
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Qt opens the menu of a right click before it reports the press, and showing
                // a hidden window closes an open menu: the menu opens again where it was, so
                // that it comes after the press as the user expects.
                QMenu* menu = actions_.PopupMenu1;
                const bool menuOpen = reason == QSystemTrayIcon::Context && menu->isVisible();
                const QPoint menuAt = menu->pos();
                TrayIcon1MouseDown(QGuiApplication::queryKeyboardModifiers());
                if (menuOpen && !menu->isVisible()) {
                    menu->popup(menuAt);
                }
            });
    notifier_ = new DesktopNotifier(
        QGuiApplication::applicationDisplayName(),
        [this](const QString& text) { TrayIcon1->showMessage(QString(), text); }, this);
    TrayIcon1->show();
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::TrayIcon1MouseDown(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ShiftModifier) {
        if (state_.playVisible()) {
            actions_.Play1->trigger();
        } else {
            actions_.Pause1->trigger();
        }
        return;
    }
    showControlWindow_();
}

void TrayIcon::setHint(const QString& currentFile, const QString& productName)
{
    TrayIcon1->setToolTip(trayHint(currentFile, productName));
}

void TrayIcon::showBalloon(const QString& text)
{
    notifier_->showBalloon(text);
}

void TrayIcon::clearBalloon()
{
    notifier_->clearBalloon();
}

} // namespace velmora
