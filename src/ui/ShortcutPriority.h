#pragma once
// Settles a key that both a window's own action and an application-wide action carry: the
// focused window's own action wins, as a window's own keys come before the program's.
//
// Qt finds such a key ambiguous and delivers no trigger; this filter sees that ambiguous
// shortcut event, triggers the active window's own action when it has one for the key and
// otherwise the application-wide action. Keys a focused widget takes for itself (a text
// field's Shift+Left) never reach the shortcut map at all, so they come first without help.
//
// User-interface thread only. Installed on the application by PlayerActions.

#include <QList>
#include <QObject>

class QAction;

namespace velmora {

class ShortcutPriority : public QObject
{
    Q_OBJECT
public:
    // appWide: the actions whose keys act in every window.
    ShortcutPriority(QList<QAction*> appWide, QObject* parent);
    ~ShortcutPriority() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QAction*> appWide_;
};

} // namespace velmora
