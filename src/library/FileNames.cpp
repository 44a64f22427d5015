#include "library/FileNames.h"

#include <QFile>
#include <QUrl>

#include <sys/stat.h>

namespace velmora::library {
namespace {

// Escapes live in a private-use block, so they are ordinary characters to every text file and
// to SQLite, and a stored name leads back to the same bytes.
constexpr char16_t kEscapeBase = 0xEF00;
constexpr char16_t kEscapeBlockEnd = 0xEFFF;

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

// Bytes that are kept as escapes: line breaks (a stored name is one line) and every byte of
// a sequence that is not UTF-8 or that decodes into the escape block itself.
bool isLineBreak(unsigned char b)
{
    return b == '\r' || b == '\n';
}

bool isEscape(char16_t c)
{
    const char16_t byte = c - kEscapeBase;
    return c >= kEscapeBase && c <= kEscapeBlockEnd && (byte >= 0x80 || isLineBreak(byte));
}

} // namespace

QString decodeFileName(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size && p[i] < 0x80 && !isLineBreak(p[i]))
        ++i;
    if (i == size)
        return QString::fromLatin1(bytes.data(), size);

    QString out;
    out.reserve(size);
    out.append(QLatin1StringView(bytes.data(), i));
    for (qsizetype j = i; j < size;) {
        char32_t cp;
        const qsizetype n = validSequence(p + j, size - j, cp);
        if (n == 0 || isLineBreak(p[j]) || (cp >= kEscapeBase && cp <= kEscapeBlockEnd)) {
            const qsizetype raw = n == 0 ? 1 : n;
            for (qsizetype k = 0; k < raw; ++k)
                out.append(QChar(char16_t(kEscapeBase + p[j + k])));
            j += raw;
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
        if (!isEscape(c))
            continue;
        out += name.mid(start, i - start).toUtf8();
        out += char(c - kEscapeBase);
        start = i + 1;
    }
    out += name.mid(start).toUtf8();
    return out;
}

QString normalFileName(const QString& path)
{
    return decodeFileName(encodeFileName(path));
}

QString fileNameFromUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return url.toLocalFile();
    // The encoded path carries the name's bytes exactly, whatever their encoding.
    return decodeFileName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QUrl urlFromFileName(const QString& path)
{
    const QByteArray bytes = encodeFileName(path);
    if (bytes == QFile::encodeName(path))
        return QUrl::fromLocalFile(path);
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

bool isSpecialFile(const QString& path)
{
    // stat() follows links and, unlike open(), never waits for a FIFO's writer.
    struct stat st
    {};
    return !path.isEmpty() && ::stat(encodeFileName(path).constData(), &st) == 0 &&
           !S_ISREG(st.st_mode);
}

} // namespace velmora::library
