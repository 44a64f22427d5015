#include "library/FileNames.h"

#include <QFile>

namespace velmora::library {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlongs, no surrogates,
// nothing above U+10FFFF), or 0 when the byte at p does not start one.
qsizetype validSequence(const unsigned char* p, qsizetype left, char32_t& cp)
{
    const unsigned char b = p[0];
    qsizetype n;
    char32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (left < n)
        return 0;
    for (qsizetype i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool isEscape(char16_t c)
{
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
}

} // namespace

QString decodeFileName(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size && p[i] < 0x80)
        ++i;
    if (i == size)
        return QString::fromLatin1(bytes.data(), size);
    // Check first: almost every name is valid, and then Qt's own decoder is used as is.
    bool valid = true;
    for (qsizetype j = i; j < size;) {
        char32_t cp;
        const qsizetype n = validSequence(p + j, size - j, cp);
        if (n == 0) {
            valid = false;
            break;
        }
        j += n;
    }
    if (valid)
        return QFile::decodeName(bytes.toByteArray());

    QString out;
    out.reserve(size);
    for (qsizetype j = 0; j < size;) {
        char32_t cp;
        const qsizetype n = validSequence(p + j, size - j, cp);
        if (n == 0) {
            out.append(QChar(char16_t(kEscapeBase + p[j])));
            ++j;
            continue;
        }
        if (cp >= 0x10000) {
            out.append(QChar::highSurrogate(cp));
            out.append(QChar::lowSurrogate(cp));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        j += n;
    }
    return out;
}

QByteArray encodeFileName(const QString& name)
{
    bool escaped = false;
    for (QChar c : name) {
        if (isEscape(c.unicode())) {
            escaped = true;
            break;
        }
    }
    if (!escaped)
        return QFile::encodeName(name);

    QByteArray out;
    out.reserve(name.size() * 3);
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        // A lone low surrogate is an escape; one that ends a pair is an ordinary character.
        const bool paired = i > 0 && QChar::isHighSurrogate(name.at(i - 1).unicode());
        if (!isEscape(c) || paired)
            continue;
        out += name.mid(start, i - start).toUtf8();
        out += char(c - kEscapeBase);
        start = i + 1;
    }
    out += name.mid(start).toUtf8();
    return out;
}

} // namespace velmora::library
