#pragma once
// One named theme as the program ships it: a palette and the shape of its buttons, read from
// the theme's resource file, and the style sheet made from them. The colours that text is
// drawn on are listed, so every pair can be checked for legibility.
//
// Plain data; any thread (it touches no widget).

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

namespace velmora {

struct ThemeLook
{
    enum class Shape
    {
        Flat,    // one colour per button
        Glossy,  // a gradient from a lit top to a shaded bottom
        Classic, // raised bevels that sink when pressed
    };

    // Text of one colour drawn on a background of another.
    struct TextPair
    {
        QString where;
        QColor text;
        QColor background;
    };

    QString name;
    Shape shape = Shape::Flat;
    QPalette palette;
    QString styleSheet;
    QList<TextPair> textPairs;

    bool isNull() const { return name.isEmpty(); }

    // The theme registered under name, from the program's resources; a null look when there
    // is none or its file lacks a colour.
    static ThemeLook named(const QString& name);
    // The names of every theme the resources hold, in no particular order.
    static QStringList registeredNames();
};

// The WCAG 2 contrast ratio of two colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);
// WCAG relative luminance (0 black to 1 white).
double relativeLuminance(const QColor& colour);

} // namespace velmora
