#pragma once
// The Xing/Info frame and LAME tag an MP3 encoder writes at the start of the file: the
// frame count and the encoder's delay and padding give the exact length FFmpeg decodes
// to, without reading the whole file.

#include <cstdint>
#include <string>

namespace velmora::audio::detail {

// Samples per channel the MP3 at `path` decodes to (FFmpeg trims the delay and padding
// the LAME tag names), or -1 when the file has no such tag, its rate is not `rate`, or it
// is not whole as the tag describes it (its byte count differs): then count the frames.
// Thread-safe; reads a few hundred bytes.
int64_t mp3LengthFromInfoTag(const std::string& path, int rate);

// Where the MPEG audio frames begin in a file whose ID3v2 header claims more bytes than the
// file holds: the first frame header after the tag's own ten bytes that the next frame
// confirms. 0 when the header is absent or truthful, or no frames follow it. Thread-safe;
// reads at most a few megabytes.
int64_t audioStartPastOverlongId3(const std::string& path);

// The same search over bytes in memory: `bytes` is the whole file.
int64_t audioStartPastOverlongId3(const uint8_t* bytes, size_t size);

} // namespace velmora::audio::detail
