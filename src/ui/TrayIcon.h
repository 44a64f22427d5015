#pragma once
// The notification-area icon TrayIcon1: the program's icon with the tray menu, its hint,
// its balloons, and what a press on it does.
//
// User-interface thread only.

#include <QObject>

#include <functional>

class QSystemTrayIcon;

namespace velmora {

class ControlWindowState;
class DesktopNotifier;
class PlayerActions;

class TrayIcon : public QObject
{
    Q_OBJECT
public:
    // actions and state must outlive the icon. The icon shows at once; a press brings the
    // control window back through showControlWindow, which may be made after the icon.
    TrayIcon(PlayerActions& actions, ControlWindowState& state,
             std::function<void()> showControlWindow, QObject* parent = nullptr);
    ~TrayIcon() override;

    QSystemTrayIcon* TrayIcon1;

    // Any button pressed on the icon. With Shift: play or pause as the control window shows
    // (its "&Play" when visible, else "Pa&use"), nothing else. Otherwise: the control window
    // comes back and to the front (a right click then also opens the menu).
    void TrayIcon1MouseDown(Qt::KeyboardModifiers modifiers);

    // The hint of a track start: its full path (every "&" full-width), " - ", the product name.
    void setHint(const QString& currentFile, const QString& productName);

    // Balloons of a scan, a track start or an empty list (the caller checks "Play
    // Notifications"), and their removal.
    void showBalloon(const QString& text);
    void clearBalloon();
    DesktopNotifier& notifier() { return *notifier_; }

private:
    PlayerActions& actions_;
    ControlWindowState& state_;
    std::function<void()> showControlWindow_;
    DesktopNotifier* notifier_;
};

} // namespace velmora
