#pragma once
// Magnitude spectrum of 1024 samples, as the visualizer's spectrum bars consume it: 512
// magnitudes, lowest frequency first, bin k centred on k * rate / 1024 Hz. The channels
// are mixed to mono and a Hann window applied; magnitudes are scaled so that a full-scale
// sine centred on a bin reads 1.0 there.
//
// Threads: not thread-safe (one working buffer per object); give each calling thread its
// own Spectrum. compute() neither allocates nor blocks; construction allocates the FFT plan.

#include <array>
#include <cstddef>
#include <memory>
#include <span>

namespace velmora::audio::dsp {

class Spectrum
{
public:
    static constexpr size_t kSize = 1024;
    static constexpr size_t kBins = kSize / 2;

    Spectrum();
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // Uses the first min(frames, 1024) frames of `interleaved` (pass the newest 1024);
    // fewer frames are padded with silence. channels < 1 or no data give all zeros.
    void compute(const float* interleaved, size_t frames, int channels,
                 std::span<float, kBins> magnitudes);

private:
    struct Plan;
    std::unique_ptr<Plan> plan_;
};

} // namespace velmora::audio::dsp
