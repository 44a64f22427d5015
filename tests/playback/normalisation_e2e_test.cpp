// Peak-level normalisation end to end: the real program, run from a copy of the program
// folder, plays one file with normalisation on, and the WAV output says how loud it came out.
#include "WavFixture.h"

#include "AudioAnalysis.h"
#include "PlayerRun.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <cmath>

using namespace velmora::test;

namespace {

constexpr int kRate = 44100;
constexpr qint64 kLimit = 1048576; // PeakLevelNormalizationMaxFileSizeMB=1

// A stereo 440 Hz sine whose highest sample is exactly `peak`, in a WAV file of exactly
// `fileSize` bytes (44 bytes of header, then whole frames).
bool writeSine(const QString& path, int peak, qint64 fileSize)
{
    const size_t frames = size_t((fileSize - 44) / 4);
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const auto s =
            int16_t(std::lround(peak * std::sin(2 * M_PI * 440.0 * double(i) / kRate) * 0.999));
        samples[2 * i] = samples[2 * i + 1] = s;
    }
    samples[frames] = int16_t(peak); // a frame in the middle, left side
    return writeWav(path, samples, 2, kRate) && QFileInfo(path).size() == fileSize;
}

struct Case
{
    const char* name;
    int peak;
    qint64 fileSize;
    double expectedGain;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class Normalisation : public ::testing::TestWithParam<Case>
{};

TEST_P(Normalisation, OutputPeakFollowsTheFilesPeak)
{
    const Case c = GetParam();
    PlayerRun run;
    ASSERT_TRUE(run.isValid());
    const QString file = run.musicFolder() + "/" + c.name + ".wav";
    ASSERT_TRUE(writeSine(file, c.peak, c.fileSize));
    run.writeSettings({"SourceDirectory=" + run.musicFolder(), "LastPlayedFilename=" + file,
                       "PeakLevelNormalization=ON", "PeakLevelNormalizationMaxFileSizeMB=1"});
    ASSERT_TRUE(run.start());
    // Two seconds of the file, whatever silence came before it.
    const QString heard = run.wavPath();
    Pcm pcm;
    ASSERT_TRUE(run.runner().waitFor(
        [&] {
            if (!readWav(heard, pcm)) {
                return false;
            }
            const auto sound = loudSegments(extract(pcm, 0), 441, -50);
            return !sound.empty() && pcm.frames() - sound.front().first > 2 * kRate;
        },
        15000))
        << run.output().toStdString();
    ASSERT_TRUE(run.stop()) << run.output().toStdString();

    ASSERT_TRUE(readWav(heard, pcm));
    const double outputPeak = peak(extract(pcm, 0)) * 32768;
    EXPECT_NEAR(outputPeak / c.peak, c.expectedGain, 0.01 * c.expectedGain)
        << "output peak " << outputPeak;
}

// (32768 / 3000)^3 is far above the limit of 5.
INSTANTIATE_TEST_SUITE_P(
    Files, Normalisation,
    ::testing::Values(Case{"quiet", 3000, 600044, 5.0}, Case{"full_scale", 32767, 600044, 1.0},
                      Case{"quiet_just_below_the_size_limit", 3000, kLimit - 4, 5.0},
                      Case{"quiet_at_the_size_limit", 3000, kLimit, 1.0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
