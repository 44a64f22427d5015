// Measures the silences inside a recording of the whole program: reads 16-bit stereo sound
// (a WAV file, or raw samples as parec writes them) and prints, between the first and the
// last loud sample, the longest run where both sides stay below -60 dBFS, in milliseconds.
//
//   silence_gap FILE [RATE]     (RATE for raw input, 44100 by default)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: silence_gap FILE [RATE]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int rate = argc > 2 ? std::atoi(argv[2]) : 44100;
    size_t at = 0;
    if (bytes.size() >= 44 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        std::memcpy(&rate, bytes.data() + 24, 4);
        at = 44;
    }
    const size_t frames = (bytes.size() - at) / 4;
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.data() + at);
    constexpr int kQuiet = 33;   // -60 dBFS
    constexpr int kLoud = 1000;  // about -30 dBFS
    auto level = [&](size_t i) {
        return std::max(std::abs(int(samples[2 * i])), std::abs(int(samples[2 * i + 1])));
    };
    size_t first = frames;
    size_t last = 0;
    for (size_t i = 0; i < frames; ++i) {
        if (level(i) >= kLoud) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first >= last) {
        std::printf("no sound\n");
        return 1;
    }
    size_t longest = 0;
    size_t run = 0;
    for (size_t i = first; i <= last; ++i) {
        run = level(i) < kQuiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    std::printf("%.2f\n", 1000.0 * double(longest) / rate);
    return 0;
}
