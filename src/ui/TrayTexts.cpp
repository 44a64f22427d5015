/*
 * Builds the tray hint and balloon texts, both cut by cutTo to fixed lengths counted in UTF-16
 * units.
 */
#include "ui/TrayTexts.h"

namespace velmora {

QString cutTo(const QString& text, int limit)
{
    if (text.size() <= limit) {
        return text;
    }
    int end = limit;
    // With a limit of 3 and a surrogate pair in the third and fourth units, the cut falls at 2, so
    // no lone high surrogate remains.
    if (end > 0 && text.at(end - 1).isHighSurrogate()) {
        --end;
    }
    return text.left(end);
}

QString trayHint(const QString& currentFile, const QString& productName)
{
    QString hint = currentFile;
    hint.replace(QLatin1Char('&'), QChar(0xFF06));
    return cutTo(hint + QStringLiteral(" - ") + productName, kTrayHintLimit);
}

QString balloonText(const QString& text)
{
    QString shown = cutTo(text, kBalloonTextLimit);
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

} // namespace velmora
