/*
 * Text helpers for the list and statistics windows. foldToAscii turns text into ASCII, using
 * foldCodePoint and isMark and a per-thread cache of folded code points. The other helpers are a
 * comparison that ignores only ASCII case, a grouped total, the date column pattern, and a file's
 * modification time, which DosyaTarihi formats.
 */
#include "ui/ListTexts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

namespace velmora::ui {
namespace {

// The folded form of one non-ASCII code point: its decomposition's ASCII letters, or "?".
QString foldCodePoint(char32_t codePoint)
{
    // Compatibility decomposition (KD) splits a letter from its marks and also maps compatibility
    // forms to plain letters, so one code point may fold to several ASCII letters.
    const QString decomposed =
        QString::fromUcs4(&codePoint, 1).normalized(QString::NormalizationForm_KD);
    QString ascii;
    for (const QChar c : decomposed) {
        if (c.unicode() < 0x80) {
            ascii += c;
        } else if (c.category() != QChar::Mark_NonSpacing &&
                   c.category() != QChar::Mark_SpacingCombining &&
                   c.category() != QChar::Mark_Enclosing) {
            // Any part that is neither ASCII nor a combining mark means the character has no ASCII
            // form, so the whole code point becomes one "?" and its ASCII parts are dropped.
            return QStringLiteral("?");
        }
    }
    // A decomposition made only of marks leaves nothing, which also counts as having no ASCII
    // form.
    return ascii.isEmpty() ? QStringLiteral("?") : ascii;
}

bool isMark(char32_t codePoint)
{
    const auto category = QChar::category(codePoint);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

} // namespace

QString foldToAscii(const QString& text)
{
    // Paths are mostly ASCII: those pass through untouched and cost one scan.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).unicode() < 0x80) {
        ++i;
    }
    if (i == text.size()) {
        return text;
    }
    // There is one cache per thread, so calls from several threads need no lock; it only grows, by
    // one entry per distinct non-ASCII code point met on that thread.
    thread_local QHash<char32_t, QString> folded;
    QString out = text.left(i);
    out.reserve(text.size());
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            out += c;
            ++i;
            continue;
        }
        char32_t codePoint = c.unicode();
        // A surrogate pair is joined into one code point and both units are consumed; a lone
        // surrogate is looked up on its own.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
        }
        ++i;
        if (isMark(codePoint)) {
            continue; // a combining mark on its own, as in text already decomposed
        }
        auto it = folded.constFind(codePoint);
        if (it == folded.cend()) {
            it = folded.insert(codePoint, foldCodePoint(codePoint));
        }
        out += *it;
    }
    return out;
}

int compareIgnoringAsciiCase(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = pa[i].unicode();
        char16_t cb = pb[i].unicode();
        // Only A to Z are lowered, so "É" and "é" stay different; for example, "Abc" against "abd"
        // compares 'c' with 'd' and gives -1.
        if (ca >= u'A' && ca <= u'Z') {
            ca += u'a' - u'A';
        }
        if (cb >= u'A' && cb <= u'Z') {
            cb += u'a' - u'A';
        }
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    // When the texts are equal up to the shorter length, the shorter one sorts first, so "ab"
    // comes before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString totalText(qint64 count, const QLocale& locale)
{
    QLocale grouped = locale;
    // Clearing OmitGroupSeparator shows the separator even when the caller's locale turned it off;
    // for example, 12345 in an English locale gives "Total: 12,345".
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return QStringLiteral("Total: ") + grouped.toString(count);
}

QString dateColumnFormat(const QLocale& locale)
{
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.timeFormat(QLocale::ShortFormat);
}

std::optional<qint64> modificationTime(const QString& path)
{
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    // lastModified gives an invalid QDateTime when the file is not available.
    if (!modified.isValid()) {
        return std::nullopt;
    }
    return modified.toMSecsSinceEpoch();
}

QString DosyaTarihi(const QString& Dosyaadi, const QString& format, const QLocale& locale)
{
    const auto ms = modificationTime(Dosyaadi);
    return ms ? locale.toString(QDateTime::fromMSecsSinceEpoch(*ms), format) : QString();
}

} // namespace velmora::ui
