#pragma once
// MPEG-1 Layer I streams written by the test itself: no encoder on this system writes
// Layer I (ffmpeg and twolame stop at Layer II). The stream is built in the subband
// domain, where a tone is simple: a sinusoid in one subband's samples comes out of the
// decoder's synthesis filter bank as a tone inside that subband's frequency range.

#include <QByteArray>

namespace velmora::test {

// A stereo 48 kHz, 384 kbit/s Layer I stream of whole frames (384 samples each) covering
// at least `seconds`, holding a sine of `frequencyHz` (below 24 kHz) with peak
// `amplitude` (at most 1) of full scale on both channels.
QByteArray mpeg1Layer1Tone(double frequencyHz, double seconds, double amplitude = 0.5);

} // namespace velmora::test
