/*
 * Measurement helpers for tests that check audio output. readWav parses a RIFF file carrying
 * 16-bit PCM into a Pcm; extract then takes one channel, or the mean of all channels, as doubles
 * scaled by 1/32768. Those samples feed dominantFrequency and bandDb, which use a Hann-windowed
 * radix-2 FFT, and rmsDb, peak and loudSegments, which work in the time domain.
 */
#include "AudioAnalysis.h"

#include <QFile>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

namespace velmora::test {

namespace {

// Each byte goes through uint8_t first so a negative char cannot sign-extend into the higher bits.
uint32_t le32(const char* p)
{
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}

uint16_t le16(const char* p)
{
    return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
}

// Radix-2 FFT in place; n must be a power of two.
void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    // Bit-reversal reordering. For n = 8, index 1 pairs with 4 and index 3 with 6, and each pair
    // is swapped once because of the i < j test.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    // Butterfly passes with len doubling from 2 to n; the negative angle makes this the forward
    // transform.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * M_PI / double(len);
        const std::complex<double> wlen(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wlen;
            }
        }
    }
}

} // namespace

bool readWav(const QString& path, Pcm& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray data = file.readAll();
    // At least the 12-byte RIFF header must be present with both tags; anything else is rejected.
    if (data.size() < 12 || std::memcmp(data.constData(), "RIFF", 4) != 0 ||
        std::memcmp(data.constData() + 8, "WAVE", 4) != 0) {
        return false;
    }
    qsizetype pos = 12;
    bool haveFormat = false;
    // Walks the chunks until a data chunk follows a format chunk. A data chunk seen before any
    // format chunk is skipped, which leads to false unless another data chunk follows the format.
    while (pos + 8 <= data.size()) {
        const char* chunk = data.constData() + pos;
        const uint32_t size = le32(chunk + 4);
        const qsizetype body = pos + 8;
        // The format chunk is read only if all 16 of its basic bytes are inside the file.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && body + 16 <= data.size()) {
            const char* f = data.constData() + body;
            // Format tag 1 means integer PCM in WAV; offset 14 holds bits per sample.
            if (le16(f) != 1 || le16(f + 14) != 16) {
                return false; // only 16-bit PCM
            }
            out.channels = le16(f + 2);
            out.rate = int(le32(f + 4));
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
            // A writer that is still running may not have patched the size yet.
            const qsizetype available = data.size() - body;
            // If the header claims 1000 bytes but only 600 follow, 300 samples are read; an odd
            // trailing byte is dropped by the division.
            const qsizetype bytes = std::min<qsizetype>(available, qsizetype(size));
            out.samples.resize(size_t(bytes / 2));
            std::memcpy(out.samples.data(), data.constData() + body, out.samples.size() * 2);
            return out.channels > 0 && out.rate > 0;
        }
        // Chunks of odd size carry one pad byte; a 5-byte chunk moves pos forward by 8 + 5 + 1 =
        // 14.
        pos = body + qsizetype(size) + (size & 1);
    }
    return false;
}

std::vector<double> extract(const Pcm& pcm, int channel, int64_t first, int64_t count)
{
    const int64_t total = pcm.frames();
    // first is clamped into the frames, and a negative count or one that runs past the end reads
    // up to the last frame.
    first = std::clamp<int64_t>(first, 0, total);
    if (count < 0 || first + count > total) {
        count = total - first;
    }
    std::vector<double> result(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const int16_t* frame = pcm.samples.data() + (first + i) * pcm.channels;
        double value = 0;
        if (channel >= 0) {
            // A non-negative channel is taken as is; a negative one gives the mean of all channels
            // in the frame.
            value = frame[channel];
        } else {
            for (int c = 0; c < pcm.channels; ++c) {
                value += frame[c];
            }
            value /= pcm.channels;
        }
        // Dividing by 32768 maps -32768 to -1.0 and 32767 to just below 1.0.
        result[size_t(i)] = value / 32768.0;
    }
    return result;
}

double dominantFrequency(const std::vector<double>& samples, int rate)
{
    if (samples.size() < 64 || rate <= 0) {
        return 0;
    }
    // n becomes the largest power of two not above the sample count, capped at 2^18; 1000 samples
    // give n = 512, and the samples past n are ignored.
    size_t n = 1;
    while (n * 2 <= samples.size() && n < (1u << 18)) {
        n *= 2;
    }
    std::vector<std::complex<double>> buffer(n);
    for (size_t i = 0; i < n; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1));
        buffer[i] = samples[i] * window;
    }
    fft(buffer);
    // Bin 0, the DC component, is skipped, and only bins below n/2 are searched.
    size_t best = 1;
    double bestMagnitude = 0;
    for (size_t k = 1; k < n / 2; ++k) {
        const double magnitude = std::abs(buffer[k]);
        if (magnitude > bestMagnitude) {
            bestMagnitude = magnitude;
            best = k;
        }
    }
    if (bestMagnitude < 1e-6) {
        return 0;
    }
    // Fits a parabola through the log magnitudes of the peak and its two neighbours to place the
    // peak between bins, which is skipped when it sits at either edge of the searched range.
    double offset = 0;
    if (best > 1 && best + 1 < n / 2) {
        const double a = std::log(std::abs(buffer[best - 1]) + 1e-12);
        const double b = std::log(bestMagnitude);
        const double c = std::log(std::abs(buffer[best + 1]) + 1e-12);
        const double denominator = a - 2 * b + c;
        if (denominator != 0) {
            offset = 0.5 * (a - c) / denominator;
        }
    }
    // Bin to hertz: at rate 48000 with n = 4096, bin 10 with no offset gives 10 × 48000 / 4096 =
    // 117.1875 Hz.
    return (double(best) + offset) * rate / double(n);
}

double bandDb(const std::vector<double>& samples, int rate, double lowHz, double highHz)
{
    if (samples.size() < 64 || rate <= 0) {
        return -std::numeric_limits<double>::infinity();
    }
    // Unlike dominantFrequency, n is the smallest power of two at or above the count, and the tail
    // is zero-padded, so every sample counts.
    size_t n = 1;
    while (n < samples.size()) {
        n *= 2;
    }
    std::vector<std::complex<double>> buffer(n);
    double windowPower = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double window =
            0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(samples.size() - 1));
        buffer[i] = samples[i] * window;
        windowPower += window * window;
    }
    fft(buffer);
    double power = 0;
    // Bins from 1 to n/2 - 1 whose centre falls inside [lowHz, highHz] count, doubled to include
    // their mirrored negative-frequency bins. At 48000 Hz with n = 1024, bins are 46.875 Hz apart.
    for (size_t k = 1; k < n / 2; ++k) {
        const double hz = double(k) * rate / double(n);
        if (hz >= lowHz && hz <= highHz) {
            power += 2 * std::norm(buffer[k]);
        }
    }
    // Parseval: the band's share of the mean square of the windowed signal.
    const double meanSquare = power / double(n) / windowPower;
    return meanSquare > 0 ? 10 * std::log10(meanSquare) : -std::numeric_limits<double>::infinity();
}

double rmsDb(const std::vector<double>& samples)
{
    if (samples.empty()) {
        return -std::numeric_limits<double>::infinity();
    }
    double sum = 0;
    for (double s : samples) {
        sum += s * s;
    }
    const double rms = std::sqrt(sum / double(samples.size()));
    // Full-scale values give 0 dB; a sine of amplitude 1 has an RMS of about 0.707, about -3 dB.
    return rms > 0 ? 20 * std::log10(rms) : -std::numeric_limits<double>::infinity();
}

double peak(const std::vector<double>& samples)
{
    // An empty input gives 0.
    double result = 0;
    for (double s : samples) {
        result = std::max(result, std::abs(s));
    }
    return result;
}

std::vector<Segment> loudSegments(const std::vector<double>& samples, int block, double thresholdDb)
{
    std::vector<Segment> segments;
    // block must be positive, or start would never advance; the last block may be shorter than the
    // rest.
    for (size_t start = 0; start < samples.size(); start += size_t(block)) {
        const size_t end = std::min(samples.size(), start + size_t(block));
        const std::vector<double> part(samples.begin() + long(start), samples.begin() + long(end));
        if (rmsDb(part) < thresholdDb) {
            continue;
        }
        // A loud block that starts where the last segment ends extends it. With block 100, loud
        // blocks 0, 1 and 3 give segments {0, 200} and {300, 100}.
        if (!segments.empty() && segments.back().first + segments.back().count == int64_t(start)) {
            segments.back().count += int64_t(end - start);
        } else {
            segments.push_back({int64_t(start), int64_t(end - start)});
        }
    }
    return segments;
}

} // namespace velmora::test
