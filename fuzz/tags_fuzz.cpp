// The tag readers for MP3 (ID3v1/v2, APE, the encoder's Info frame and the audio start behind
// a tag header) and for modules (MOD, S3M titles and comments). The first byte picks the kind.
#include "FuzzFile.h"
#include "Mp3InfoTag.h"
#include "audio/Decoder.h"

using namespace velmora::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    static const char* const kExtensions[] = {".mp3", ".mod", ".s3m"};
    const std::string extension = kExtensions[data[0] % 3];
    const std::string path = velmora::fuzz::writeInput(data + 1, size - 1, extension);
    (void)readTags(path, "%TRCK|%TITL|%ARTI|%ALBM|%GNRE|%YEAR|%CMNT|%IFV1(%ARTI,%ARTI - )%TITL");
    if (extension == ".mp3") {
        (void)detail::mp3LengthFromInfoTag(path, 44100);
        (void)detail::audioStartPastOverlongId3(data + 1, size - 1);
    }
    return 0;
}
