/*
 * Builds the current-file information text, the web-search query and address, and the help path.
 * All of these are plain functions of their arguments except fileSize, which asks the file system.
 * Numbers in the information box are formatted through the given locale, while searchText
 * percent-encodes the name so that searchUrl can append it to the query address unchanged.
 */
#include "ui/FileInformation.h"

#include <QFileInfo>

namespace velmora::ui {

qint64 fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

QString sizeText(qint64 n, const QLocale& locale)
{
    struct Unit
    {
        qint64 bytes;
        const char* name;
    };
    static constexpr Unit units[] = {{1073741824, "GB"}, {1048576, "MB"}, {1024, "KB"}};
    double value = double(n);
    QString unit = QStringLiteral("bytes");
    // Units are checked largest first and only strictly larger sizes move up: 1536 gives "1.50
    // KB", while exactly 1024 stays "1024.00 bytes".
    for (const Unit& u : units) {
        if (n > u.bytes) {
            value = double(n) / double(u.bytes);
            unit = QString::fromLatin1(u.name);
            break;
        }
    }
    QLocale plain = locale;
    // Without grouping, 1024 reads "1024.00" rather than "1,024.00".
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString number = plain.toString(value, 'f', 2);
    // "#.00": a whole part of 0 is not written.
    const QString zero = plain.zeroDigit() + plain.decimalPoint();
    const QString negativeZero = plain.negativeSign() + zero;
    // Only a size of 0 has a zero whole part here, giving ".00 bytes".
    if (number.startsWith(zero)) {
        number.remove(0, plain.zeroDigit().size());
    } else if (number.startsWith(negativeZero)) {
        number.remove(plain.negativeSign().size(), plain.zeroDigit().size());
    }
    return number + QLatin1Char(' ') + unit;
}

QStringList informationTagFormats()
{
    return {QStringLiteral("%TRCK"), QStringLiteral("%TITL"), QStringLiteral("%ARTI"),
            QStringLiteral("%ALBM"), QStringLiteral("%GNRE"), QStringLiteral("%YEAR"),
            QStringLiteral("%CMNT")};
}

QString informationText(const FileFacts& facts, const QLocale& locale)
{
    static const char* const labels[] = {
        "Track: ", "Title: ", "Artist: ", "Album: ", "Genre: ", "Year: ", "Comments: "};
    const QChar cr = QLatin1Char('\r');
    QString text = QStringLiteral("Filename: ") + facts.path + cr + cr;
    text += QStringLiteral("Size: ") + sizeText(facts.size, locale) + cr + cr;
    // The seven labels follow the order of informationTagFormats; value(i) yields an empty string
    // past the list's end, so a short tag list still prints every label.
    for (int i = 0; i < 7; ++i) {
        text += QString::fromLatin1(labels[i]) + facts.tags.value(i) + cr;
    }
    text += cr;
    // Frequency and channels are written only when both are known.
    if (facts.frequency && facts.channels) {
        text += QStringLiteral("Frequency: ") + QString::number(*facts.frequency) + cr;
        text += QStringLiteral("Channels: ") + QString::number(*facts.channels) + cr + cr;
    }
    text += QStringLiteral("Peak Level: ") + QString::number(facts.peakLevel) +
            QStringLiteral(" / 32768") + cr;
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Three significant digits: 1.0 shows "1", 1.25 shows "1.25", and 1.2345 shows "1.23".
    text += QStringLiteral("Volume Boost Level: ") +
            plain.toString(double(facts.volumeBoostLevel), 'g', 3);
    return text;
}

QString searchText(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Cut at the last dot: "a.b.mp3" becomes "a.b", and a name without a dot stays whole.
    const QString name = dot < 0 ? fileName : fileName.left(dot);
    static const QByteArray kept = QByteArrayLiteral("@!$'()*-._");
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    // Each UTF-8 byte is tested on its own, so one non-ASCII character becomes several escapes:
    // "é" becomes "%C3%A9", and "My Song (Live).mp3" becomes "My+Song+(Live)".
    for (const char byte : name.toUtf8()) {
        const auto b = static_cast<unsigned char>(byte);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            kept.contains(byte)) {
            out += QLatin1Char(byte);
        } else if (b == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}

QUrl searchUrl(const QString& fileName, bool lyrics)
{
    QString query = searchText(fileName);
    if (lyrics) {
        query += QStringLiteral("+lyrics");
    }
    // searchText leaves only ASCII, so toLatin1 loses nothing, and the bytes are taken as already
    // encoded.
    return QUrl::fromEncoded(
        QByteArrayLiteral("https://www.google.com/search?q=") + query.toLatin1(), QUrl::StrictMode);
}

QString helpPagePath(const QString& productName)
{
    QString page = productName.toLower();
    // "My Player" gives "/help/my-player/".
    page.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("/help/") + page + QLatin1Char('/');
}

} // namespace velmora::ui
