// Opening a file of one decoder family from any bytes, then decoding a little of it, seeking
// and decoding again: no crash, no hang, and what is decoded stays within the promised shape.
// VELMORA_FUZZ_FAMILY and VELMORA_FUZZ_EXTENSIONS come from the build.
#include "FuzzFile.h"
#include "audio/Decoder.h"

#include <cstdlib>
#include <vector>

using namespace velmora::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kExtensions[] = {VELMORA_FUZZ_EXTENSIONS};
    constexpr size_t kCount = sizeof kExtensions / sizeof kExtensions[0];
    if (size < 1) {
        return 0;
    }
    const std::string path =
        velmora::fuzz::writeInput(data + 1, size - 1, kExtensions[data[0] % kCount]);
    OpenResult opened = openDecoder(path, DecoderFamily::VELMORA_FUZZ_FAMILY);
    if (!opened.decoder) {
        return 0;
    }
    Decoder& decoder = *opened.decoder;
    const int channels = decoder.channels();
    if (decoder.rate() <= 0 || channels < 1 || channels > 8 || decoder.lengthFrames() < 0) {
        std::abort();
    }
    std::vector<int16_t> samples(size_t(4096) * size_t(channels));
    // A quarter of a second at most: synthesised songs can last for hours.
    int64_t budget = decoder.rate() / 4;
    for (int round = 0; round < 2; ++round) {
        while (budget > 0) {
            const int64_t got = decoder.read(samples.data(), 4096);
            if (got <= 0) {
                break;
            }
            if (got > 4096) {
                std::abort();
            }
            budget -= got;
        }
        (void)decoder.seek(decoder.lengthFrames() / 2);
        budget = decoder.rate() / 8;
    }
    return 0;
}
