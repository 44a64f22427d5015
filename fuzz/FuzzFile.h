#pragma once
// A file on disk that each fuzz input is written to, for readers that take a path. One per
// process, in a private folder removed at exit.

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::fuzz {

// Writes `data` to "<private folder>/input<extension>" (replacing what was there) and
// returns that path.
std::string writeInput(const uint8_t* data, size_t size, const std::string& extension);

} // namespace velmora::fuzz
