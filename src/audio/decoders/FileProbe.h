#pragma once
// Checks made before a decoding library sees a path. Paths are byte strings handed to
// open() unchanged: a Linux file name need not be valid UTF-8.

#include "audio/Decoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::audio::detail {

// FileOpen for a missing, unreadable or non-regular path; Format for an empty file.
// Never waits on a FIFO or a device. Thread-safe.
Error checkReadableFile(const std::string& path);

// Reads a whole file of at most `maxBytes` bytes. FileOpen when it cannot be read,
// Format when it is empty or larger than `maxBytes`. Thread-safe; blocks on file I/O.
Error readWholeFile(const std::string& path, int64_t maxBytes, std::vector<uint8_t>& out);

// The extension with its dot, in lower case ("" when the name has none).
std::string lowerExtension(const std::string& path);

} // namespace velmora::audio::detail
