// Tag text for the file information: TagLib reads the tags, and the player's tag-format
// language picks them out. WebM (Matroska) and ADTS AAC, which this TagLib does not read,
// have their tags read by FFmpeg's demuxers instead.
//
// Threads: any thread. One TagLib read runs at a time (TagLibLock.h). The FFmpeg road (the
// decoders' module, FfmpegModule.h) needs no lock.

#include "FfmpegModule.h"
#include "LibraryLogging.h"
#include "TagLibLock.h"
#include "audio/Decoder.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

namespace velmora::audio {

std::mutex& detail::tagLibMutex()
{
    static std::mutex mutex;
    return mutex;
}

namespace {

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

struct TagValues
{
    std::string track;
    std::string title;
    std::string artist;
    std::string album;
    std::string genre;
    std::string year;
    std::string comment;
};

// The leading digits of a text, without leading zeros ("3/12" gives "3", "2021-05-03"
// gives "2021").
std::string leadingNumber(const std::string& text)
{
    std::string digits;
    for (size_t i = 0; i < text.size() && isAsciiDigit(text[i]); ++i) {
        if (!digits.empty() || text[i] != '0') {
            digits += text[i];
        }
    }
    return digits;
}

std::string joined(const TagLib::PropertyMap& properties, const char* key)
{
    const auto it = properties.find(key);
    return it == properties.end() ? std::string() : it->second.toString(" / ").to8Bit(true);
}

bool readWithTagLib(const std::string& path, TagValues& out)
{
    std::lock_guard lock(detail::tagLibMutex());
    // The path's bytes go to fopen() unchanged: a name need not be valid UTF-8.
    const TagLib::FileRef file(path.c_str(), false);
    if (file.isNull()) {
        return false;
    }
    // The property map merges every tag a file carries (a WAV file's INFO list and its
    // ID3v2 chunk, an MP3's COMM and TXXX comments); the plain tag fills the gaps.
    const TagLib::PropertyMap properties = file.file()->properties();
    const TagLib::Tag* tag = file.tag();
    auto text = [&](const char* key, TagLib::String (TagLib::Tag::*plain)() const) {
        std::string value = joined(properties, key);
        if (value.empty() && tag) {
            value = (tag->*plain)().to8Bit(true);
        }
        return value;
    };
    auto number = [&](const char* key, unsigned (TagLib::Tag::*plain)() const) {
        std::string value = leadingNumber(joined(properties, key));
        if (value.empty() && tag && (tag->*plain)() > 0) {
            value = std::to_string((tag->*plain)());
        }
        return value;
    };
    out.title = text("TITLE", &TagLib::Tag::title);
    out.artist = text("ARTIST", &TagLib::Tag::artist);
    out.album = text("ALBUM", &TagLib::Tag::album);
    out.genre = text("GENRE", &TagLib::Tag::genre);
    out.comment = text("COMMENT", &TagLib::Tag::comment);
    out.year = number("DATE", &TagLib::Tag::year);
    out.track = number("TRACKNUMBER", &TagLib::Tag::track);
    return true;
}

bool readWithFfmpeg(const std::string& path, TagValues& out)
{
    const detail::FfmpegModule* ffmpeg = detail::ffmpegModule();
    detail::FfmpegTags tags;
    if (ffmpeg == nullptr || !ffmpeg->readTags(path, tags)) {
        return false;
    }
    out.title = std::move(tags.title);
    out.artist = std::move(tags.artist);
    out.album = std::move(tags.album);
    out.genre = std::move(tags.genre);
    out.comment = std::move(tags.comment);
    out.year = leadingNumber(tags.date);
    out.track = leadingNumber(tags.track);
    return true;
}

TagValues readValues(const std::string& path)
{
    TagValues values;
    try {
        if (!readWithTagLib(path, values)) {
            readWithFfmpeg(path, values);
        }
    } catch (const std::bad_alloc&) {
        values = {}; // no memory for the tags: show none
    }
    return values;
}

} // namespace

std::string readTags(const std::string& path, const std::string& format)
{
    if (format.find('%') == std::string::npos) {
        return format;
    }
    detail::silenceLibraries();
    const TagValues values = readValues(path);
    static const std::pair<const char*, std::string TagValues::*> codes[] = {
        {"TRCK", &TagValues::track},   {"TITL", &TagValues::title}, {"ARTI", &TagValues::artist},
        {"ALBM", &TagValues::album},   {"GNRE", &TagValues::genre}, {"YEAR", &TagValues::year},
        {"CMNT", &TagValues::comment},
    };
    std::string text;
    size_t i = 0;
    while (i < format.size()) {
        // A code is '%' and four capitals or digits; one this reader does not know reads
        // as an absent tag. Everything else is copied.
        const bool isCode =
            format[i] == '%' && i + 5 <= format.size() &&
            std::all_of(format.begin() + long(i) + 1, format.begin() + long(i) + 5,
                        [](char c) { return (c >= 'A' && c <= 'Z') || isAsciiDigit(c); });
        if (!isCode) {
            text += format[i++];
            continue;
        }
        for (const auto& [code, member] : codes) {
            if (format.compare(i + 1, 4, code) == 0) {
                text += values.*member;
                break;
            }
        }
        i += 5;
    }
    return text;
}

} // namespace velmora::audio
