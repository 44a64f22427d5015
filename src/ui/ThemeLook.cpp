/*
 * Loads colour themes from key=value files in the ":/themes" resource folder and turns one into a
 * ThemeLook. The ThemeLook holds a QPalette, a style sheet made from the buttons.qss template, and
 * pairs of text and background colours. named() needs fourteen role colours to parse, derives the
 * button shades from them by mixing toward white, black or the accent, and fills each "@Key@"
 * placeholder of the template. relativeLuminance() and contrastRatio() apply the standard sRGB
 * luminance weights and the (lighter + 0.05) / (darker + 0.05) ratio, which can measure those
 * pairs. Every public entry first makes sure the resource data is registered.
 */
#include "ui/ThemeLook.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <cmath>

// The resource file lives in a static library: its initialiser has to be referenced.
static void initThemes()
{
    // Kept outside the namespace, because this macro cannot be used inside one.
    Q_INIT_RESOURCE(themes);
}

namespace velmora {
namespace {

void ensureResources()
{
    // A function-local static, so the resource initialiser runs once, on the first call from any
    // of the entry points.
    static const bool done = (initThemes(), true);
    (void)done;
}

const QString kThemeFolder = QStringLiteral(":/themes");

QHash<QString, QString> readThemeFile(const QString& path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return values;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines starting with '#' are skipped, as are lines with no '=' or with '=' first. "Radius
        // = 4" stores "Radius" as "4", and a later line with the same key replaces the earlier
        // one.
        if (line.startsWith(QLatin1Char('#')) || equals <= 0) {
            continue;
        }
        values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return values;
}

QString styleSheetTemplate()
{
    ensureResources();
    QFile file(kThemeFolder + QStringLiteral("/buttons.qss"));
    // A missing template gives an empty sheet, not an error.
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll())
                                                            : QString();
}

// a and b mixed: share 0 is a, 1 is b.
QColor mix(const QColor& a, const QColor& b, double share)
{
    // Each channel is rounded to the nearest integer, and alpha is not carried. For example,
    // mix(black, white, 0.5) gives 127.5 per channel, which rounds to 128.
    auto channel = [share](int x, int y) { return int(std::lround(x + (y - x) * share)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

bool isDark(const QColor& c)
{
    // The window counts as dark below a luminance of 0.2, which chooses the lighter shade amounts
    // for glossy buttons and the deeper pressed shade.
    return relativeLuminance(c) < 0.2;
}

double channelLuminance(int value)
{
    const double c = value / 255.0;
    // Linearises an sRGB channel, so 0 gives 0.0 and 255 gives 1.0, with a linear segment near
    // black.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channelLuminance(rgb.red()) + 0.7152 * channelLuminance(rgb.green()) +
           0.0722 * channelLuminance(rgb.blue());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Taking max over min makes the order of the two colours irrelevant. White on black gives (1 +
    // 0.05) / (0 + 0.05) = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QStringList ThemeLook::registeredNames()
{
    ensureResources();
    QStringList names;
    QDirIterator it(kThemeFolder, {QStringLiteral("*.theme")}, QDir::Files);
    while (it.hasNext()) {
        const QString name = readThemeFile(it.next()).value(QStringLiteral("Name"));
        // Theme files without a Name key are left out. Names come in the iterator's order.
        if (!name.isEmpty()) {
            names << name;
        }
    }
    return names;
}

ThemeLook ThemeLook::named(const QString& name)
{
    ensureResources();
    QHash<QString, QString> values;
    QDirIterator it(kThemeFolder, {QStringLiteral("*.theme")}, QDir::Files);
    // The search stops at the first file whose Name matches, so when names are duplicated the
    // first file found wins.
    while (it.hasNext() && values.value(QStringLiteral("Name")) != name) {
        values = readThemeFile(it.next());
    }
    // An empty name never matches, even a file that has no Name key.
    if (name.isEmpty() || values.value(QStringLiteral("Name")) != name) {
        return {};
    }

    QHash<QString, QColor> colours;
    const char* roles[] = {
        "Window",      "WindowText", "Base",      "AlternateBase",   "Text",
        "Button",      "ButtonText", "Highlight", "HighlightedText", "ToolTipBase",
        "ToolTipText", "Link",       "Accent",    "Border"};
    for (const char* role : roles) {
        const QColor colour(values.value(QString::fromLatin1(role)));
        // A role value that QColor cannot parse, or a missing one, rejects the whole theme with a
        // default ThemeLook.
        if (!colour.isValid()) {
            return {};
        }
        colours.insert(QString::fromLatin1(role), colour);
    }
    auto c = [&colours](const char* role) { return colours.value(QString::fromLatin1(role)); };

    ThemeLook look;
    look.name = name;
    const QString shape = values.value(QStringLiteral("Shape"));
    look.shape = shape == QLatin1String("glossy")    ? Shape::Glossy
                 : shape == QLatin1String("classic") ? Shape::Classic
                                                     : Shape::Flat;
    // A non-number reads as 0, and "12" is clamped to 8.
    const int radius = std::clamp(values.value(QStringLiteral("Radius")).toInt(), 0, 8);

    // The buttons' colours, worked out from the button colour and the accent.
    const QColor button = c("Button");
    const bool dark = isDark(c("Window"));
    QColor top = button;
    QColor bottom = button;
    // Only glossy buttons get a gradient, lighter on top and darker below. Otherwise top and
    // bottom both equal the button colour.
    if (look.shape == Shape::Glossy) {
        top = mix(button, Qt::white, dark ? 0.14 : 0.45);
        bottom = mix(button, Qt::black, dark ? 0.18 : 0.08);
    }
    const QColor hoverTop = mix(top, c("Accent"), 0.16);
    const QColor hoverBottom = mix(bottom, c("Accent"), 0.16);
    const QColor pressed = dark ? mix(button, Qt::black, 0.3) : mix(button, Qt::black, 0.12);
    colours.insert(QStringLiteral("ButtonTop"), top);
    colours.insert(QStringLiteral("ButtonBottom"), bottom);
    colours.insert(QStringLiteral("HoverTop"), hoverTop);
    colours.insert(QStringLiteral("HoverBottom"), hoverBottom);
    colours.insert(QStringLiteral("Pressed"), pressed);
    // Inserted into the same hash as the roles, so the template can use both as "@Key@"
    // placeholders.
    colours.insert(QStringLiteral("DisabledText"), mix(c("ButtonText"), button, 0.5));

    QPalette& p = look.palette;
    const struct
    {
        QPalette::ColorRole role;
        const char* name;
    } mapping[] = {
        {QPalette::Window, "Window"},
        {QPalette::WindowText, "WindowText"},
        {QPalette::Base, "Base"},
        {QPalette::AlternateBase, "AlternateBase"},
        {QPalette::Text, "Text"},
        {QPalette::Button, "Button"},
        {QPalette::ButtonText, "ButtonText"},
        {QPalette::Highlight, "Highlight"},
        {QPalette::HighlightedText, "HighlightedText"},
        {QPalette::ToolTipBase, "ToolTipBase"},
        {QPalette::ToolTipText, "ToolTipText"},
        {QPalette::Link, "Link"},
        {QPalette::BrightText, "WindowText"},
    };
    for (const auto& m : mapping) {
        p.setColor(m.role, c(m.name));
    }
    p.setColor(QPalette::LinkVisited, mix(c("Link"), c("Text"), 0.35));
    p.setColor(QPalette::PlaceholderText, mix(c("Text"), c("Base"), 0.45));
    p.setColor(QPalette::Light, mix(button, Qt::white, 0.35));
    p.setColor(QPalette::Midlight, mix(button, Qt::white, 0.15));
    p.setColor(QPalette::Mid, mix(button, Qt::black, 0.2));
    p.setColor(QPalette::Dark, mix(button, Qt::black, 0.4));
    p.setColor(QPalette::Shadow, mix(button, Qt::black, 0.7));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        // Disabled text is drawn halfway toward the window colour.
        p.setColor(QPalette::Disabled, role, mix(p.color(role), c("Window"), 0.5));
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, mix(c("Highlight"), c("Window"), 0.5));

    QString sheet = styleSheetTemplate();
    for (auto it = colours.cbegin(); it != colours.cend(); ++it) {
        // Each colour is written as "#rrggbb", so for example "@Accent@" becomes the accent's hex
        // name.
        sheet.replace(QLatin1Char('@') + it.key() + QLatin1Char('@'), it.value().name());
    }
    sheet.replace(QStringLiteral("@Radius@"), QString::number(radius));
    // The small radius never exceeds 3, so a radius of 8 gives 8 and 3.
    sheet.replace(QStringLiteral("@SmallRadius@"), QString::number(std::min(radius, 3)));
    const bool classic = look.shape == Shape::Classic;
    // Classic buttons get a 2-pixel outset border that turns inset when pressed. Other shapes get
    // a 1-pixel solid border.
    sheet.replace(QStringLiteral("@BorderWidth@"),
                  classic ? QStringLiteral("2") : QStringLiteral("1"));
    sheet.replace(QStringLiteral("@BorderStyle@"),
                  classic ? QStringLiteral("outset") : QStringLiteral("solid"));
    sheet.replace(QStringLiteral("@PressedStyle@"),
                  classic ? QStringLiteral("inset") : QStringLiteral("solid"));
    look.styleSheet = sheet;

    // Each entry holds a label, a foreground and a background, and it includes every derived
    // button shade the text can be drawn on.
    look.textPairs = {
        {QStringLiteral("window text"), c("WindowText"), c("Window")},
        {QStringLiteral("text in a field or list"), c("Text"), c("Base")},
        {QStringLiteral("text in an alternate row"), c("Text"), c("AlternateBase")},
        {QStringLiteral("selected text"), c("HighlightedText"), c("Highlight")},
        {QStringLiteral("button"), c("ButtonText"), button},
        {QStringLiteral("button top"), c("ButtonText"), top},
        {QStringLiteral("button bottom"), c("ButtonText"), bottom},
        {QStringLiteral("button under the pointer, top"), c("ButtonText"), hoverTop},
        {QStringLiteral("button under the pointer, bottom"), c("ButtonText"), hoverBottom},
        {QStringLiteral("pressed button"), c("ButtonText"), pressed},
        {QStringLiteral("tooltip"), c("ToolTipText"), c("ToolTipBase")},
        {QStringLiteral("link"), c("Link"), c("Base")},
        {QStringLiteral("link on a window"), c("Link"), c("Window")},
    };
    return look;
}

} // namespace velmora
