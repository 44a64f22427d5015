#pragma once
// What a file's tags say about the track, for the desktop's media widgets: the texts, the
// numbers and the embedded cover picture. Read with TagLib.
//
// Threads: any thread; blocks on file I/O. TagLib reads are serialised inside (one at a time
// in the process), so call it off the user-interface thread. No exception escapes.

#include <string>
#include <vector>

namespace velmora::audio {

struct TrackTags
{
    std::string title; // UTF-8; empty when the file has none
    std::vector<std::string> artists;
    std::string album;
    std::string albumArtist;
    std::string genre;
    int trackNumber = 0; // 0 when absent
    int discNumber = 0;
    int year = 0;
    // The front cover when the file marks one, else its first picture; empty when none.
    std::vector<unsigned char> picture;
};

// The tags of `path` (bytes passed to the file system unchanged). A file without tags, or one
// TagLib cannot read, gives an empty TrackTags.
TrackTags readTrackTags(const std::string& path);

} // namespace velmora::audio
