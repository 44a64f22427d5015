#pragma once
// Tiny tracker modules written at test time: one looped sine-cycle sample playing one note
// for `rows` rows at speed 6 / 125 BPM (0.12 s a row), then the song ends.

#include <QByteArray>

namespace velmora::test {

// ProTracker "M.K." module; the note is Amiga period 254, giving a tone of
// 3546895 / 254 / 32 Hz (about 436.4 Hz) from the 32-sample cycle.
QByteArray protrackerModule(int rows);
double protrackerToneHz();

// Scream Tracker 3 module; the note is A-4 of a sample whose C-4 plays at 8363 Hz, so the
// 32-sample cycle gives 8363 * 2^(9/12) / 32 Hz (about 439.5 Hz).
QByteArray screamTrackerModule(int rows);
double screamTrackerToneHz();

} // namespace velmora::test
