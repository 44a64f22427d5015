/*
 * Tells from a file name whether it ends in one of a fixed set of audio extensions, and splits
 * paths into their name parts. Both name checks find the last dot after the last slash and pass
 * the text after it to one template. That template lowers ASCII letters and compares the result
 * with the table. Extensions longer than four characters, or with any non-ASCII character, never
 * match.
 */
#include "library/FileFormats.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace velmora::library {
namespace {

constexpr std::array<std::string_view, 18> kExtensions = {
    "mp3",  "mp2",  "mp1", "mp4",  "aac", "m4a", "ogg", "opus", "mid",
    "midi", "aiff", "wav", "flac", "wv",  "mod", "s3m", "wma",  "webm"};

// Must be at least the longest table entry, since it sizes the lowering buffer and the byte scan
// window.
constexpr std::size_t kLongestExtension = 4;

inline unsigned codeOf(char c)
{
    return static_cast<unsigned char>(c);
}
inline unsigned codeOf(QChar c)
{
    return c.unicode();
}

// Compares the extension in ASCII lower case; anything outside ASCII never matches.
template <typename Char> bool extensionSupported(const Char* ext, qsizetype length)
{
    // A name ending in a dot gives length 0 and fails, and the upper bound keeps writes inside
    // lowered.
    if (length < 1 || length > qsizetype(kLongestExtension))
        return false;
    char lowered[kLongestExtension];
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned c = codeOf(ext[i]);
        if (c >= 0x80)
            return false;
        // For example "FLAC" becomes "flac" and matches, while "Mp3" becomes "mp3".
        lowered[i] = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : char(c);
    }
    const std::string_view candidate(lowered, std::size_t(length));
    for (std::string_view known : kExtensions) {
        if (known == candidate)
            return true;
    }
    return false;
}

} // namespace

bool Destekleniyormu(const QString& dosyaadi)
{
    const qsizetype slash = dosyaadi.lastIndexOf(u'/');
    const qsizetype dot = dosyaadi.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder, so "dir.d/file" is not supported.
    if (dot < 0 || dot < slash)
        return false;
    return extensionSupported(dosyaadi.constData() + dot + 1, dosyaadi.size() - dot - 1);
}

bool isSupportedName(QByteArrayView name)
{
    // Only the last few bytes can hold a supported extension.
    const qsizetype stop = std::max<qsizetype>(0, name.size() - qsizetype(kLongestExtension) - 1);
    for (qsizetype dot = name.size() - 1; dot >= stop; --dot) {
        if (name[dot] == '.')
            return extensionSupported(name.data() + dot + 1, name.size() - dot - 1);
        if (name[dot] == '/')
            return false;
    }
    return false;
}

bool isMidiName(const QString& path)
{
    return path.endsWith(QLatin1String(".mid"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".midi"), Qt::CaseInsensitive);
}

QString fileNamePart(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString baseNamePart(const QString& path)
{
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A name like ".hidden" gives an empty string. With no slash, fileNamePart() returns the whole
    // path, since -1 + 1 is 0.
    return dot < 0 ? name : name.left(dot);
}

} // namespace velmora::library
