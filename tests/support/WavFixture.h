#pragma once
// Writes 16-bit PCM WAV files sample by sample, so a test knows every value the decoder sees.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

namespace velmora::test {

// Writes `samples` (interleaved) as a WAV file. When `fileSize` is larger than the WAV,
// zero bytes after the data chunk make the file exactly that long; decoders stop at the end
// of the data chunk, so they do not hear them.
inline bool writeWav(const QString& path, const std::vector<int16_t>& samples, int channels = 1,
                     int rate = 44100, qint64 fileSize = 0)
{
    auto u32 = [](QByteArray& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b.append(char((v >> (8 * i)) & 0xff));
        }
    };
    auto u16 = [](QByteArray& b, uint16_t v) {
        b.append(char(v & 0xff));
        b.append(char(v >> 8));
    };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    const qint64 wavSize = 44 + qint64(dataBytes);
    const qint64 total = fileSize > wavSize ? fileSize : wavSize;
    QByteArray b;
    b.reserve(int(total));
    b.append("RIFF");
    u32(b, uint32_t(total - 8));
    b.append("WAVEfmt ");
    u32(b, 16);
    u16(b, 1); // PCM
    u16(b, uint16_t(channels));
    u32(b, uint32_t(rate));
    u32(b, uint32_t(rate * channels * 2));
    u16(b, uint16_t(channels * 2));
    u16(b, 16);
    b.append("data");
    u32(b, dataBytes);
    for (int16_t s : samples) {
        u16(b, uint16_t(s));
    }
    b.append(QByteArray(int(total - wavSize), '\0'));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(b) == b.size();
}

// A mono ramp that reaches `peak` once (negative: that value once) in an otherwise quiet
// signal of `frames` samples.
inline std::vector<int16_t> samplesPeakingAt(int peak, size_t frames = 44100)
{
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        samples[i] = int16_t((int(i % 200) - 100) * (peak == 0 ? 0 : 1)); // |s| <= 100
    }
    if (peak != 0) {
        samples[frames / 2] = int16_t(peak);
    }
    return samples;
}

} // namespace velmora::test
