#pragma once
// TagLib keeps process-wide state (file type resolvers, the ID3v2 frame factory) and does not
// promise that reads on several threads at once are safe: every TagLib read holds this lock.

#include <mutex>

namespace velmora::audio::detail {

std::mutex& tagLibMutex();

} // namespace velmora::audio::detail
