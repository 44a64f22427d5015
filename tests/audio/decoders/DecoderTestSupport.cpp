/*
 * Helpers shared by the decoder tests: one temporary fixture folder per run, byte paths into it,
 * reading a decoder to its end, and mixing interleaved 16-bit samples down to one channel.
 */
#include "DecoderTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

namespace velmora::test {

QString fixtureDir()
{
    // Static, so the folder is made on first use and removed when the program exits; the XXXXXX
    // becomes a unique suffix.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora-decoders-XXXXXX"));
    return dir.path();
}

std::string fixturePath(const QString& name)
{
    // encodeName gives the local file-name bytes, which is what the decoder receives as a
    // std::string.
    return QFile::encodeName(fixtureDir() + '/' + name).toStdString();
}

std::vector<int16_t> decodeRest(audio::Decoder& decoder, int64_t block)
{
    std::vector<int16_t> all;
    // The buffer holds `block` frames of interleaved samples.
    std::vector<int16_t> buffer(size_t(block * decoder.channels()));
    for (;;) {
        const int64_t n = decoder.read(buffer.data(), block);
        if (n <= 0) {
            break;
        }
        // read() counts frames, so n frames are n × channels samples; a result of zero or less
        // ends the loop.
        all.insert(all.end(), buffer.begin(), buffer.begin() + n * decoder.channels());
    }
    return all;
}

std::vector<double> mono(const std::vector<int16_t>& samples, int channels, int64_t first,
                         int64_t count)
{
    const int64_t frames = int64_t(samples.size()) / channels;
    // A negative count means "to the end"; e.g. 1000 frames, first 900, count 200 gives end 1000.
    const int64_t end = count < 0 ? frames : std::min(frames, first + count);
    std::vector<double> out;
    for (int64_t f = first; f < end; ++f) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
            sum += samples[size_t(f * channels + c)] / 32768.0;
        }
        out.push_back(sum / channels);
    }
    return out;
}

} // namespace velmora::test
