// favorites.txt: any bytes parse or are refused, and a parsed list survives being written out
// and read back.
#include "library/Favorites.h"

#include <cstdlib>

using velmora::library::Favorites;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto entries = Favorites::parse(bytes);
    if (entries && Favorites::parse(Favorites::serialize(*entries)) != entries) {
        std::abort();
    }
    return 0;
}
