#pragma once
// The decoding and tagging libraries write warnings to the console on their own; failures
// reach the user as error codes and empty tags instead.

namespace velmora::audio::detail {

// Silences FFmpeg, FluidSynth and TagLib for the whole process. Any thread; the first
// call does the work.
void silenceLibraries();

} // namespace velmora::audio::detail
