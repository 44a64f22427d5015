#pragma once
// The 31 themes: "Windows", the desktop's own look, and 30 named looks shipped as resources.
// The "Theme" submenu lists them; choosing one, or Ctrl+T for the next, applies it at once to
// every window and remembers it in the setting Settings-VCL. Menus keep the desktop's look.
//
// User-interface thread only.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QWidget;

namespace velmora {

class PlayerActions;
class SettingsStore;

class Themes : public QObject
{
    Q_OBJECT
public:
    static constexpr int kStartIndex = 28; // "TabletDark"

    // The names in menu order; a theme is known by its index here.
    static const QStringList& names();
    // Puts the look registered under name on every window. False (and nothing changed) when
    // no such look is registered. The first call notes the desktop's own look for "Windows".
    static bool SetStyle(const QString& name);

    // Both must outlive this object. Connects "Change Theme" (Ctrl+T).
    Themes(PlayerActions& actions, SettingsStore& settings, QObject* parent = nullptr);
    ~Themes() override;

    // Start-up: the list, the stored choice and the menu entries.
    void build();

    // Makes theme i current: the look, the setting (saved at once, errors ignored), the check
    // mark, and the program back in front.
    void ArayuzuDegistir(int i);
    // A theme entry of the menu was chosen.
    void ThemeItemClick(QObject* Sender);
    // Ctrl+T and "Change Theme": the next theme, after the last the first.
    void ChangeThemeExecute();

    int currentIndex() const { return currentIndex_; }
    QList<QAction*> entries() const { return entries_; }

    // Told when a look could not be put on the windows; a message box unless replaced.
    void setFailureReporter(std::function<void(const QString& message)> reporter);

    QStringList ThemeNames;

private:
    void bringProgramForward();

    PlayerActions& actions_;
    SettingsStore& settings_;
    int currentIndex_ = kStartIndex;
    QList<QAction*> entries_;
    QPointer<QWidget> lastActive_;
    std::function<void(const QString&)> reportFailure_;
};

} // namespace velmora
