#pragma once
// Texts and comparisons of the list and statistics windows. Any thread unless noted.

#include <QLocale>
#include <QString>

#include <optional>

namespace velmora::ui {

// ASCII folding: letters with diacritics become their base letters (Unicode decomposition,
// the marks dropped); any other character without an ASCII form becomes one "?".
QString foldToAscii(const QString& text);

// Orders two texts ignoring the case of the letters A to Z only (other letters compare by
// their code units). Negative, zero or positive.
int compareIgnoringAsciiCase(const QString& a, const QString& b);

// "Total: " and the count with the locale's thousands separator, no decimals.
QString totalText(qint64 count, const QLocale& locale = QLocale());

// The pattern of the date column: the locale's short date format, one blank, its short time
// format.
QString dateColumnFormat(const QLocale& locale = QLocale());

// The file's last modification (a link followed to its target) as milliseconds since the
// epoch, or nothing when it cannot be read. Blocks on the file system.
std::optional<qint64> modificationTime(const QString& path);

// DosyaTarihi: the modification time in `format`; empty when it cannot be read.
QString DosyaTarihi(const QString& Dosyaadi, const QString& format,
                    const QLocale& locale = QLocale());

} // namespace velmora::ui
