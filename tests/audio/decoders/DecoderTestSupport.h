#pragma once
// Shared by the decoder tests: a folder of fixtures made once per run and helpers that
// decode a whole file.

#include "audio/Decoder.h"

#include <QString>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace velmora::audio {
// Error codes print as the numbers the user would see.
inline void PrintTo(Error error, std::ostream* os)
{
    *os << int(error);
}
} // namespace velmora::audio

namespace velmora::test {

// The folder the fixtures of this run are written to (deleted at exit).
QString fixtureDir();
std::string fixturePath(const QString& name);

// Reads everything from the decoder's current position, in blocks of `block` frames.
std::vector<int16_t> decodeRest(audio::Decoder& decoder, int64_t block = 4096);

// Mean of all channels as doubles in -1..1, frames [first, first + count).
std::vector<double> mono(const std::vector<int16_t>& samples, int channels, int64_t first = 0,
                         int64_t count = -1);

} // namespace velmora::test
