// The tags of a track for the desktop's media widgets: TagLib's property map for the texts
// and numbers, and each container's own picture store for the cover (ID3v2 APIC in MP3, WAV
// and AIFF; FLAC picture blocks; Vorbis-comment pictures in Ogg Vorbis, Opus and Ogg FLAC;
// MP4 covr; ASF WM/Picture).
//
// Threads: any thread; TagLib reads hold the lock of TagLibLock.h.

#include "audio/TrackTags.h"
#include "LibraryLogging.h"
#include "TagLibLock.h"

#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <new>

namespace velmora::audio {
namespace {

// The leading decimal number of a text ("3/12" gives 3, "2021-05-03" gives 2021), 0 when none.
int leadingNumber(const TagLib::String& text)
{
    const std::string s = text.stripWhiteSpace().to8Bit(true);
    long long value = 0;
    size_t i = 0;
    // The loop stops at the first non-digit, or once the value reaches 1,000,000, so the int cast
    // cannot overflow. "2021-05-03" gives 2021; "12345678" stops at 1234567.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && value < 1'000'000; ++i) {
        value = value * 10 + (s[i] - '0');
    }
    return i == 0 ? 0 : int(value);
}

TagLib::String first(const TagLib::PropertyMap& properties, const char* key)
{
    const auto it = properties.find(key);
    // An empty value list is checked before front(), which would otherwise read from an empty
    // list; a missing key and an empty list both give an empty string.
    return it == properties.end() || it->second.isEmpty() ? TagLib::String() : it->second.front();
}

std::vector<unsigned char> bytesOf(const TagLib::ByteVector& data)
{
    return std::vector<unsigned char>(data.begin(), data.end());
}

// Keeps the first picture seen, and replaces it once with a front cover.
class PicturePicker
{
public:
    // Empty data is ignored, and nothing replaces a held front cover. A non-front picture is taken
    // only when none is held. The offers back, other, front, front2 keep back, then front, and
    // ignore front2, so the result is the first front cover, else the first picture.
    void offer(const TagLib::ByteVector& data, bool frontCover)
    {
        if (data.isEmpty() || haveFront_ || (!chosen_.empty() && !frontCover)) {
            return;
        }
        chosen_ = bytesOf(data);
        haveFront_ = frontCover;
    }
    // Moves the bytes out, so call it once, after all offers.
    std::vector<unsigned char> take() { return std::move(chosen_); }

private:
    std::vector<unsigned char> chosen_;
    bool haveFront_ = false;
};

void offerId3v2(TagLib::ID3v2::Tag* tag, PicturePicker& picker)
{
    if (!tag) {
        return;
    }
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        // Only frames that cast to AttachedPictureFrame are offered; a null tag offers nothing.
        if (auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
            picker.offer(apic->picture(),
                         apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        }
    }
}

void offerFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures, PicturePicker& picker)
{
    for (const TagLib::FLAC::Picture* picture : pictures) {
        picker.offer(picture->data(), picture->type() == TagLib::FLAC::Picture::FrontCover);
    }
}

std::vector<unsigned char> embeddedPicture(const TagLib::FileRef& ref)
{
    PicturePicker picker;
    TagLib::File* file = ref.file();
    // MPEG, WAV, AIFF and FLAC are recognised by file class; any other format falls through to a
    // check of its tag's class.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        offerId3v2(mpeg->ID3v2Tag(), picker);
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        offerId3v2(wav->ID3v2Tag(), picker);
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
        offerId3v2(aiff->tag(), picker);
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        // A FLAC file's picture blocks are offered before its Vorbis-comment pictures, so when
        // neither is a front cover, the first block wins.
        offerFlacPictures(flac->pictureList(), picker);
        if (flac->hasXiphComment()) {
            offerFlacPictures(flac->xiphComment()->pictureList(), picker);
        }
    } else if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(ref.tag())) {
        offerFlacPictures(xiph->pictureList(), picker);
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::Tag*>(ref.tag())) {
        if (mp4->contains("covr")) {
            for (const TagLib::MP4::CoverArt& art : mp4->item("covr").toCoverArtList()) {
                // covr items carry no picture type, so each is offered as non-front and the first
                // non-empty one is kept.
                picker.offer(art.data(), false);
            }
        }
    } else if (auto* asf = dynamic_cast<TagLib::ASF::Tag*>(ref.tag())) {
        const TagLib::ASF::AttributeListMap& attributes = asf->attributeListMap();
        if (attributes.contains("WM/Picture")) {
            for (const TagLib::ASF::Attribute& a : attributes["WM/Picture"]) {
                const TagLib::ASF::Picture picture = a.toPicture();
                // Attributes that do not convert to a valid picture are skipped.
                if (picture.isValid()) {
                    picker.offer(picture.picture(),
                                 picture.type() == TagLib::ASF::Picture::FrontCover);
                }
            }
        }
    }
    return picker.take();
}

TrackTags read(const std::string& path)
{
    TrackTags tags;
    // The lock is held for the whole read, including the cover search, because the property map,
    // tags and frames all come from this one TagLib file.
    std::lock_guard lock(detail::tagLibMutex());
    // The second argument is false, so TagLib reads the tags but skips the audio properties.
    const TagLib::FileRef ref(path.c_str(), false);
    if (ref.isNull()) {
        return tags;
    }
    const TagLib::PropertyMap properties = ref.file()->properties();
    auto text = [&](const char* key) { return first(properties, key).to8Bit(true); };
    tags.title = text("TITLE");
    // Every non-empty ARTIST value is kept; the other text fields take only the first value.
    if (const auto it = properties.find("ARTIST"); it != properties.end()) {
        for (const TagLib::String& artist : it->second) {
            if (!artist.isEmpty()) {
                tags.artists.push_back(artist.to8Bit(true));
            }
        }
    }
    tags.album = text("ALBUM");
    tags.albumArtist = text("ALBUMARTIST");
    tags.genre = text("GENRE");
    // Missing or non-numeric values give 0; "3/12" gives track 3.
    tags.trackNumber = leadingNumber(first(properties, "TRACKNUMBER"));
    tags.discNumber = leadingNumber(first(properties, "DISCNUMBER"));
    tags.year = leadingNumber(first(properties, "DATE"));
    tags.picture = embeddedPicture(ref);
    return tags;
}

} // namespace

TrackTags readTrackTags(const std::string& path)
{
    detail::silenceLibraries();
    try {
        return read(path);
    } catch (const std::bad_alloc&) {
        return {}; // no memory for the tags (a huge picture): show none
    }
}

} // namespace velmora::audio
