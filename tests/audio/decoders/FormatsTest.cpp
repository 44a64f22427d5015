// Every extension the player plays: opens with its family, has the right shape and length,
// decodes the tone it was made from, and seeks to the exact frame asked for.

#include "AudioAnalysis.h"
#include "DecoderTestSupport.h"
#include "Layer1Fixture.h"
#include "Tools.h"
#include "audio/Decoder.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace velmora::audio;
using velmora::test::decodeRest;
using velmora::test::fixturePath;
using velmora::test::mono;

namespace {

constexpr double kToneHz = 1000.0;
constexpr double kSeconds = 2.5;

struct FormatCase
{
    const char* name;      // test name and file stem
    const char* extension; // chooses the family, as the player does
    QStringList ffmpegArgs;
    int rate;
    int channels;
    bool lossless;
    int64_t lengthTolerance; // frames the codec may add or drop at the ends
    // Writes the tone where no ffmpeg encoder exists for the format (null: ffmpeg does).
    QByteArray (*write)(double hz, double seconds) = nullptr;
};

QByteArray layer1Tone(double hz, double seconds)
{
    return velmora::test::mpeg1Layer1Tone(hz, seconds);
}

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

const FormatCase kCases[] = {
    {"wav", ".wav", {}, 44100, 2, true, 0},
    {"wav_mono_22k", ".wav", {}, 22050, 1, true, 0},
    {"aiff", ".aiff", {}, 44100, 2, true, 0},
    {"mp3", ".mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, 2, false, 0},
    {"mp3_vbr", ".mp3", {"-c:a", "libmp3lame", "-q:a", "4"}, 44100, 2, false, 0},
    {"mp3_id3v1", ".mp3", {"-c:a", "libmp3lame", "-write_id3v1", "1"}, 44100, 2, false, 0},
    // Without the LAME tag nothing says how much the encoder added: all of it plays.
    {"mp3_no_lame_tag", ".mp3", {"-c:a", "libmp3lame", "-write_xing", "0"}, 44100, 2, false, 2304},
    {"mp2", ".mp2", {"-c:a", "mp2"}, 44100, 2, false, 1152},
    // Whole 384-sample frames: up to one frame more than asked for.
    {"mp1", ".mp1", {}, 48000, 2, false, 384, layer1Tone},
    {"mp4", ".mp4", {"-c:a", "aac"}, 44100, 2, false, 0},
    {"m4a", ".m4a", {"-c:a", "aac"}, 48000, 1, false, 0},
    {"aac", ".aac", {"-c:a", "aac"}, 44100, 2, false, 2048},
    {"ogg_vorbis", ".ogg", {"-c:a", "libvorbis"}, 44100, 2, false, 0},
    {"ogg_opus", ".ogg", {"-c:a", "libopus"}, 48000, 2, false, 0},
    {"opus", ".opus", {"-c:a", "libopus"}, 48000, 1, false, 0},
    {"flac", ".flac", {}, 44100, 2, true, 0},
    {"wv", ".wv", {}, 44100, 2, true, 0},
    {"wma", ".wma", {"-c:a", "wmav2"}, 44100, 2, false, 2048},
    {"webm", ".webm", {"-c:a", "libopus"}, 48000, 2, false, 0},
    // Matroska has no end trimming for Vorbis: the last block plays whole, as in ffmpeg.
    {"webm_vorbis", ".webm", {"-c:a", "libvorbis"}, 44100, 2, false, 1024},
};

class FormatTest : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        const FormatCase& c = GetParam();
        const QString name = QString::fromLatin1(c.name) + QString::fromLatin1(c.extension);
        path_ = fixturePath(name);
        const QString file = QFile::decodeName(path_.c_str());
        if (QFile::exists(file)) {
            return;
        }
        if (c.write) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            const QByteArray bytes = c.write(kToneHz, kSeconds);
            ASSERT_EQ(out.write(bytes), bytes.size());
        } else {
            ASSERT_TRUE(
                velmora::test::makeTone(file, kToneHz, kSeconds, c.rate, c.channels, c.ffmpegArgs));
        }
    }

    OpenResult open() const { return openDecoder(path_, familyForPath(path_)); }

    std::string path_;
};

TEST_P(FormatTest, OpensWithShapeAndLengthOfTheTone)
{
    const FormatCase& c = GetParam();
    OpenResult opened = open();
    ASSERT_EQ(opened.error, Error::Ok);
    ASSERT_TRUE(opened.decoder);
    Decoder& d = *opened.decoder;
    EXPECT_EQ(d.rate(), c.rate);
    EXPECT_EQ(d.channels(), c.channels);
    const int64_t expected = std::llround(kSeconds * c.rate);
    EXPECT_LE(std::llabs(d.lengthFrames() - expected), c.lengthTolerance)
        << "length " << d.lengthFrames() << " expected " << expected;

    const std::vector<int16_t> all = decodeRest(d, 1000);
    EXPECT_EQ(int64_t(all.size()) / c.channels, d.lengthFrames())
        << "read() must deliver exactly the length it reports";
    int16_t scratch[64];
    EXPECT_EQ(d.read(scratch, 8 / c.channels), 0);

    const auto middle = mono(all, c.channels, c.rate / 2, c.rate);
    EXPECT_NEAR(velmora::test::dominantFrequency(middle, c.rate), kToneHz, 5.0);
    EXPECT_NEAR(velmora::test::rmsDb(middle), 20 * std::log10(0.5 / std::sqrt(2.0)), 1.5);
}

TEST_P(FormatTest, SeekLandsOnTheRequestedFrame)
{
    const FormatCase& c = GetParam();
    OpenResult opened = open();
    ASSERT_EQ(opened.error, Error::Ok);
    Decoder& d = *opened.decoder;
    const std::vector<int16_t> all = decodeRest(d);
    const int64_t length = d.lengthFrames();
    ASSERT_EQ(int64_t(all.size()) / c.channels, length);

    // Forwards, backwards, near both ends, and back to the very start.
    const int64_t targets[] = {length / 3 + 17, 5, length * 2 / 3 + 3, length - 300, 0, c.rate + 1};
    for (int64_t target : targets) {
        SCOPED_TRACE(testing::Message() << "seek to " << target);
        ASSERT_TRUE(d.seek(target));
        std::vector<int16_t> got(size_t(2048 * c.channels));
        const int64_t n = d.read(got.data(), 2048);
        ASSERT_EQ(n, std::min<int64_t>(2048, length - target));
        got.resize(size_t(n * c.channels));
        const std::vector<int16_t> want(all.begin() + target * c.channels,
                                        all.begin() + (target + n) * c.channels);
        if (c.lossless) {
            EXPECT_EQ(got, want);
        } else {
            // A lossy decoder restarted mid-stream converges on the same samples; one frame
            // of misplacement would leave a difference of about -17 dB at this tone.
            const auto g = mono(got, c.channels);
            const auto w = mono(want, c.channels);
            std::vector<double> diff(g.size());
            for (size_t i = 0; i < g.size(); ++i) {
                diff[i] = g[i] - w[i];
            }
            EXPECT_LT(velmora::test::rmsDb(diff) - velmora::test::rmsDb(w), -30.0);
        }
    }
    EXPECT_TRUE(d.seek(length));
    int16_t scratch[64];
    EXPECT_EQ(d.read(scratch, 8 / c.channels), 0);
    EXPECT_FALSE(d.seek(length + 1));
    EXPECT_FALSE(d.seek(-1));
}

INSTANTIATE_TEST_SUITE_P(AllExtensions, FormatTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes this process has read through the kernel so far; -1 when it does not say.
int64_t bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) {
            return line.mid(6).trimmed().toLongLong();
        }
    }
    return -1;
}

// Opening happens when a track starts: a long WMA must not be decoded whole to learn its
// length, yet the length stays exact and seeks still land on their frame.
TEST(LongWma, OpensWithoutReadingTheWholeFile)
{
    constexpr int kRate = 22050;
    const std::string path = fixturePath("five_minutes.wma");
    const QString file = QFile::decodeName(path.c_str());
    ASSERT_TRUE(velmora::test::makeTone(file, kToneHz, 300, kRate, 1, {"-c:a", "wmav2"}));
    const int64_t size = QFileInfo(file).size();
    const int64_t before = bytesReadSoFar();
    if (before < 0) {
        GTEST_SKIP() << "the kernel does not count this process's reads";
    }
    OpenResult opened = openDecoder(path, DecoderFamily::Wma);
    const int64_t read = bytesReadSoFar() - before;
    ASSERT_EQ(opened.error, Error::Ok);
    EXPECT_LT(read, size / 10) << "open read " << read << " of " << size << " bytes";

    Decoder& d = *opened.decoder;
    const int64_t length = d.lengthFrames();
    EXPECT_NEAR(double(length), 300.0 * kRate, 2048);
    const int64_t target = length * 3 / 4 + 11;
    ASSERT_TRUE(d.seek(target));
    std::vector<int16_t> sought(2048);
    ASSERT_EQ(d.read(sought.data(), 2048), 2048);
    ASSERT_TRUE(d.seek(0));
    const std::vector<int16_t> all = decodeRest(d);
    EXPECT_EQ(int64_t(all.size()), length) << "read() delivers exactly the length";
    ASSERT_GE(int64_t(all.size()), target + 2048);
    const auto g = mono(sought, 1);
    const auto w = mono(all, 1, target, 2048);
    std::vector<double> diff(g.size());
    for (size_t i = 0; i < g.size(); ++i) {
        diff[i] = g[i] - w[i];
    }
    EXPECT_LT(velmora::test::rmsDb(diff) - velmora::test::rmsDb(w), -30.0)
        << "the seek landed off its frame";
}

TEST(FamilyForPath, ChoosesByExtensionIgnoringCase)
{
    const std::pair<const char*, DecoderFamily> cases[] = {
        {"/m/a.mp3", DecoderFamily::General},
        {"/m/a.MP1", DecoderFamily::General},
        {"/m/a.Wav", DecoderFamily::General},
        {"/m/a.FLAC", DecoderFamily::Flac},
        {"/m/a.wv", DecoderFamily::WavPack},
        {"/m/a.WMA", DecoderFamily::Wma},
        {"/m/a.ogg", DecoderFamily::Opus},
        {"/m/a.Opus", DecoderFamily::Opus},
        {"/m/a.webm", DecoderFamily::WebM},
        {"/m/a.MOD", DecoderFamily::Module},
        {"/m/a.s3m", DecoderFamily::Module},
        {"/m/a.mid", DecoderFamily::Midi},
        {"/m/a.MIDI", DecoderFamily::Midi},
        {"/m/x.flac/noext", DecoderFamily::General},
        {"/m/archive.flac.mp3", DecoderFamily::General},
    };
    for (const auto& [path, family] : cases) {
        EXPECT_EQ(familyForPath(path), family) << path;
    }
}

} // namespace
