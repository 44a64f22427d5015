#pragma once
// The peak scan: the highest absolute 16-bit sample of a whole file.

#include "audio/Decoder.h"

#include <QString>

#include <atomic>

namespace velmora::playback {

// Decodes `path` with the decoder of its family (by extension) and returns the largest
// absolute sample over all channels, 0..32768 (-32768 counts as 32768). Returns 0 when the
// file cannot be opened or decoded, or holds only silence.
//
// Any thread may call it; it shares nothing. It blocks for the whole decode: its cost grows
// with the file (the caller limits it by size). A long file is split in two halves decoded
// side by side, one on a thread of its own. `options` are those the file is played with, so
// a MIDI file is scanned with the font it will sound with. When `cancel` becomes true the
// scan stops within one block and returns kPeakScanCancelled.
constexpr int kPeakScanCancelled = -1;
int peakScan(const QString& path, const audio::DecoderOptions& options = {},
             const std::atomic<bool>* cancel = nullptr);

} // namespace velmora::playback
