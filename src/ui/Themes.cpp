/*
 * Applies one of the listed themes to the whole application and keeps the Theme menu, the stored
 * setting and the current index in step. SetStyle either restores the desktop's style and palette,
 * noted at the first call of desktopLook, or switches to Fusion with a ThemeLook's palette and
 * style sheet; both paths then keep menus in the desktop's look. build must run once at start-up:
 * it loads the names, notes the desktop look, applies the stored choice and creates one checkable
 * menu entry per name. Menu clicks, Ctrl+T and direct calls all end in ArayuzuDegistir, which
 * applies the look, saves the index, rechecks the menu and raises the last active window.
 */
#include "ui/Themes.h"

#include "settings/SettingsStore.h"
#include "ui/PlayerActions.h"
#include "ui/ThemeLook.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace velmora {
namespace {

// Holds the chosen index as a decimal string, written by ArayuzuDegistir and read back by build.
const QString kSettingKey = QStringLiteral("Settings-VCL");
// The one name SetStyle handles without a ThemeLook; choosing it restores the desktop's own style
// and palette.
const QString kDesktopLook = QStringLiteral("Windows");

// The desktop's own look as the program found it, before any theme was put on.
struct DesktopLook
{
    QString styleName;
    QPalette palette;
};

// Captured on the first call only, as a function-local static, so this must run before any style
// or palette changes, or a theme's look would be noted as the desktop's.
DesktopLook& desktopLook()
{
    static DesktopLook look{QApplication::style()->name(), QApplication::palette()};
    return look;
}

// Keeps every menu in the desktop's style while a named theme draws the windows in another.
class MenuLook : public QObject
{
public:
    // Owns a style of the desktop's kind, separate from the application's, and watches the events
    // of every object in the program. When the factory knows no such style, style_ is null and the
    // filter does nothing.
    explicit MenuLook(const QString& styleName) : style_(QStyleFactory::create(styleName))
    {
        qApp->installEventFilter(this);
    }

protected:
    // Returning false lets every event reach its target; the filter only restyles a menu as it is
    // polished, before it first shows, and leaves a menu already in this style alone.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && style_) {
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && menu->style() != style_.get()) {
                menu->setStyle(style_.get());
            }
        }
        return false;
    }

private:
    std::unique_ptr<QStyle> style_;
};

// Menus get the desktop palette by class on each call, but the filter is created at most once, and
// not at all when the desktop style is Fusion, since menus drawn in the application's Fusion style
// then already match the desktop.
void keepMenusInTheDesktopLook()
{
    const DesktopLook& desktop = desktopLook();
    QApplication::setPalette(desktop.palette, "QMenu");
    static MenuLook* menus = nullptr;
    if (!menus && desktop.styleName.compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        menus = new MenuLook(desktop.styleName);
        menus->setParent(qApp);
    }
}

// Compares names case-insensitively and skips setStyle when the style is already in use, because
// setStyle makes a new style object and repolishes every widget.
void useStyle(const QString& styleName)
{
    if (QApplication::style()->name().compare(styleName, Qt::CaseInsensitive) != 0) {
        QApplication::setStyle(styleName);
    }
}

} // namespace

// Index order is menu order and is also the value stored in the setting, so inserting or
// reordering names changes what a stored index means, and kStartIndex (28, TabletDark) must
// follow.
const QStringList& Themes::names()
{
    static const QStringList list{
        QStringLiteral("Windows"),
        QStringLiteral("Amakrits"),
        QStringLiteral("Amethyst Kamri"),
        QStringLiteral("Aqua Graphite"),
        QStringLiteral("Aqua Light Slate"),
        QStringLiteral("Auric"),
        QStringLiteral("Carbon"),
        QStringLiteral("Charcoal Dark Slate"),
        QStringLiteral("Cobalt XEMedia"),
        QStringLiteral("Cyan Dusk"),
        QStringLiteral("Cyan Night"),
        QStringLiteral("Emerald Light Slate"),
        QStringLiteral("Glossy"),
        QStringLiteral("Glow"),
        QStringLiteral("Golden Graphite"),
        QStringLiteral("Iceberg Classico"),
        QStringLiteral("Lavender Classico"),
        QStringLiteral("Light"),
        QStringLiteral("Luna"),
        QStringLiteral("Obsidian"),
        QStringLiteral("Onyx Blue"),
        QStringLiteral("Ruby Graphite"),
        QStringLiteral("Sapphire Kamri"),
        QStringLiteral("Silver"),
        QStringLiteral("Sky"),
        QStringLiteral("Slate Classico"),
        QStringLiteral("Smokey Quartz Kamri"),
        QStringLiteral("Tablet Light"),
        QStringLiteral("TabletDark"),
        QStringLiteral("Turquoise Gray"),
        QStringLiteral("Windows10"),
    };
    return list;
}

bool Themes::SetStyle(const QString& name)
{
    const DesktopLook& desktop = desktopLook();
    // The style sheet is cleared before the style changes back, so no theme rule stays on the
    // desktop's controls.
    if (name == kDesktopLook) {
        qApp->setStyleSheet(QString());
        useStyle(desktop.styleName);
        QApplication::setPalette(desktop.palette);
        keepMenusInTheDesktopLook();
        return true;
    }
    // Nothing has changed before this check, so an unknown name leaves the current look as it was.
    const ThemeLook look = ThemeLook::named(name);
    if (look.isNull()) {
        return false;
    }
    // Fusion draws every control from the palette, so each theme's colours show as given.
    useStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(look.palette);
    keepMenusInTheDesktopLook();
    qApp->setStyleSheet(look.styleSheet);
    return true;
}

Themes::Themes(PlayerActions& actions, SettingsStore& settings, QObject* parent)
    : QObject(parent), actions_(actions), settings_(settings)
{
    // The default reporter shows a modal box with no parent; setFailureReporter can replace it.
    reportFailure_ = [](const QString& message) {
        QMessageBox::critical(nullptr, QStringLiteral("Error"), message);
    };
    connect(actions_.ChangeTheme, &QAction::triggered, this, &Themes::ChangeThemeExecute);
    // Remembers the last window that held focus; QPointer turns it null once that window is
    // destroyed, so bringProgramForward finds null rather than a deleted widget.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (QWidget* active = QApplication::activeWindow()) {
            lastActive_ = active;
        }
    });
}

Themes::~Themes() = default;

void Themes::setFailureReporter(std::function<void(const QString&)> reporter)
{
    reportFailure_ = std::move(reporter);
}

void Themes::build()
{
    // Copies the names into the public ThemeNames, which every later index lookup uses.
    ThemeNames = names();
    desktopLook(); // noted before any look changes, if the entry point has not done so
    currentIndex_ = kStartIndex;
    // With nothing stored, kStartIndex is only checked and no look is applied here. A stored value
    // is read again as an integer; an out-of-range index or a look that fails to apply checks
    // entry 0 instead.
    const QString stored = settings_.readString(kSettingKey, QString());
    if (!stored.isEmpty()) {
        const int index = settings_.readInteger(kSettingKey, 0);
        if (index >= 0 && index < ThemeNames.size() && SetStyle(ThemeNames.at(index))) {
            currentIndex_ = index;
        } else {
            // The look stays as it is; the first entry is checked.
            currentIndex_ = 0;
        }
    }
    for (int i = 0; i < ThemeNames.size(); ++i) {
        QAction* entry = actions_.addThemeEntry(ThemeNames.at(i));
        entry->setData(i);
        entry->setChecked(i == currentIndex_);
        // Each entry carries its index in data(), which ThemeItemClick reads back to choose the
        // theme.
        connect(entry, &QAction::triggered, this, [this, entry] { ThemeItemClick(entry); });
        entries_ << entry;
    }
}

void Themes::ThemeItemClick(QObject* Sender)
{
    if (auto* entry = qobject_cast<QAction*>(Sender)) {
        ArayuzuDegistir(entry->data().toInt());
    }
}

void Themes::ChangeThemeExecute()
{
    // Wraps after the last name: from index 30, the last of 31, it goes to 0.
    int i = currentIndex_ + 1;
    if (i >= ThemeNames.size()) {
        i = 0;
    }
    ArayuzuDegistir(i);
}

void Themes::ArayuzuDegistir(int i)
{
    // An index outside the list changes nothing, not even the setting.
    if (i < 0 || i >= ThemeNames.size()) {
        return;
    }
    // The index, the setting and the check mark move to i even when SetStyle fails and the
    // reporter is told.
    currentIndex_ = i;
    if (!SetStyle(ThemeNames.at(i)) && reportFailure_) {
        reportFailure_(QStringLiteral("Style '%1' not found.").arg(ThemeNames.at(i)));
    }
    // Handles pending events before the setting is written.
    QCoreApplication::processEvents();
    settings_.writeString(kSettingKey, QString::number(i));
    settings_.saveQuietly();
    // Unchecks every action of Theme1, then checks the one two places after i when the list is
    // long enough to hold it.
    for (QAction* entry : actions_.Theme1->actions()) {
        if (entry->isChecked()) {
            entry->setChecked(false);
        }
    }
    const QList<QAction*> menu = actions_.Theme1->actions();
    if (i + 2 < menu.size()) {
        menu.at(i + 2)->setChecked(true);
    }
    bringProgramForward();
}

void Themes::bringProgramForward()
{
    // Only a window that still exists, is visible and is enabled is raised and activated.
    QWidget* window = lastActive_.data();
    if (window && window->isVisible() && window->isEnabled()) {
        window->raise();
        window->activateWindow();
    }
}

} // namespace velmora
