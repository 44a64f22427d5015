#pragma once
// Listening helpers for tests: reading what the player wrote and measuring tones.

#include <QString>
#include <cstdint>
#include <vector>

namespace velmora::test {

struct Pcm
{
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples; // interleaved

    int64_t frames() const { return channels ? int64_t(samples.size()) / channels : 0; }
};

// Reads a 16-bit PCM WAV file. Returns false for anything else.
bool readWav(const QString& path, Pcm& out);

// One channel (0-based) or, with channel -1, the mean of all channels, as doubles in -1..1,
// frames [first, first + count) (count -1: to the end).
std::vector<double> extract(const Pcm& pcm, int channel = -1, int64_t first = 0,
                            int64_t count = -1);

// The strongest frequency in the samples (Hann window, FFT, parabolic interpolation);
// 0 for silence.
double dominantFrequency(const std::vector<double>& samples, int rate);

// The level in dB relative to full scale of the part of the signal between lowHz and highHz
// (Hann window, FFT). Speech is broadband: a pure test tone outside the band leaves it near
// silence, speech fills it. -inf for silence.
double bandDb(const std::vector<double>& samples, int rate, double lowHz, double highHz);

// Root mean square level in dB relative to full scale (-inf for digital silence).
double rmsDb(const std::vector<double>& samples);

// Peak absolute sample value in -1..1.
double peak(const std::vector<double>& samples);

// Frame ranges where the signal is above `thresholdDb` RMS, measured in blocks of `block`
// frames; adjacent loud blocks merge. Used to find tones and gaps in a recording.
struct Segment
{
    int64_t first = 0;
    int64_t count = 0;
};
std::vector<Segment> loudSegments(const std::vector<double>& samples, int block = 441,
                                  double thresholdDb = -40.0);

} // namespace velmora::test
