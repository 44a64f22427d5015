// Normalisation end to end: files written at test time, scanned by the real decoders.

#include "WavFixture.h"

#include "ModuleFixture.h"
#include "Tools.h"
#include "playback/loudness/PeakLevelNormalization.h"
#include "playback/loudness/PeakScan.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace velmora::playback {
namespace {

class NormalizationTest : public ::testing::Test
{
protected:
    QString file(const QString& name) const { return dir.filePath(name); }

    // A WAV peaking at `peak`, re-encoded by ffmpeg when `extension` is not ".wav".
    QString peakingFile(const QString& name, int peak, const QString& extension)
    {
        const QString wav = file(name + ".wav");
        EXPECT_TRUE(test::writeWav(wav, test::samplesPeakingAt(peak)));
        if (extension == ".wav") {
            return wav;
        }
        const QString encoded = file(name + extension);
        const auto result =
            test::runTool("ffmpeg", {"-v", "error", "-y", "-i", wav, encoded}, 60000);
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        return encoded;
    }

    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("settings.ini")};
    PeakLevelNormalization normalization{settings};
};

struct PeakCase
{
    const char* name;
    int peak;             // the sample written
    const char* ext;      // lossless containers keep it exactly
    int expectedPeak;     // what the scan finds
    double expectedBoost; // 0: none applied
};

class PeakTable : public NormalizationTest, public ::testing::WithParamInterface<PeakCase>
{};

TEST_P(PeakTable, MeasureAndApply)
{
    const PeakCase& c = GetParam();
    const QString path = peakingFile(c.name, c.peak, c.ext);

    normalization.measure(path, true);
    EXPECT_EQ(normalization.PeakLevel(), c.expectedPeak);
    const std::optional<float> volume = normalization.apply();
    if (c.expectedBoost == 0) {
        EXPECT_FALSE(volume.has_value());
        EXPECT_FLOAT_EQ(normalization.VolumeBoostLevel(), 1.0f);
    } else {
        ASSERT_TRUE(volume.has_value());
        EXPECT_NEAR(*volume, c.expectedBoost, 1e-4);
        EXPECT_FLOAT_EQ(normalization.VolumeBoostLevel(), *volume);
        EXPECT_FALSE(normalization.apply().has_value()) << "the boost is applied once";
    }
}

// Default boost ratio 3, at most 5.0.
INSTANTIATE_TEST_SUITE_P(
    Peaks, PeakTable,
    ::testing::Values(PeakCase{"quiet", 3000, ".wav", 3000, 5.0},
                      PeakCase{"half", 16384, ".wav", 16384, 5.0},
                      PeakCase{"loud", 29000, ".wav", 29000, std::pow(32768.0 / 29000.0, 3)},
                      PeakCase{"loudFlac", 29000, ".flac", 29000, std::pow(32768.0 / 29000.0, 3)},
                      PeakCase{"almostFull", 32766, ".wav", 32766, std::pow(32768.0 / 32766, 3)},
                      PeakCase{"fullScale", 32767, ".wav", 32767, 0},
                      PeakCase{"fullScaleFlac", 32767, ".flac", 32767, 0},
                      PeakCase{"negativeFull", -32768, ".wav", 32768, 0},
                      PeakCase{"silent", 0, ".wav", 0, 0},
                      PeakCase{"silentFlac", 0, ".flac", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NormalizationTest, LossyFilesPeakingNearThreeThousandGetTheFullBoost)
{
    for (const char* name : {"quiet.mp3", "quiet.ogg"}) {
        const QString path = file(name);
        ASSERT_TRUE(test::makeTone(path, 440, 1.0, 44100, 2, {}, 3000.0 / 32768));
        normalization.measure(path, true);
        EXPECT_NEAR(normalization.PeakLevel(), 3000, 300) << name;
        const std::optional<float> volume = normalization.apply();
        ASSERT_TRUE(volume.has_value()) << name;
        EXPECT_FLOAT_EQ(*volume, 5.0f) << name;
    }
}

TEST_F(NormalizationTest, ModulesAreScannedWithTheirOwnDecoder)
{
    for (const auto& [name, bytes] : {std::pair{"song.mod", test::protrackerModule(8)},
                                      std::pair{"song.s3m", test::screamTrackerModule(8)}}) {
        QFile out(file(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        const int peak = peakScan(file(name));
        EXPECT_GT(peak, 1000) << name;
        EXPECT_LE(peak, 32768) << name;
    }
}

// A long file is scanned in two halves side by side: the peak is found wherever it lies,
// the middle (where the halves meet) and the last frame included.
TEST_F(NormalizationTest, ALongFileSplitInHalvesFindsThePeakAnywhere)
{
    constexpr int64_t kFrames = 44100 * 30;
    for (const int64_t at : {int64_t(0), kFrames / 2 - 1, kFrames / 2, kFrames / 2 + 1,
                             kFrames * 3 / 4, kFrames - 1}) {
        std::vector<int16_t> samples(size_t(kFrames * 2), 100);
        samples[size_t(at * 2 + 1)] = -23456;
        const QString path = file(QString("long_%1.wav").arg(at));
        ASSERT_TRUE(test::writeWav(path, samples, 2));
        EXPECT_EQ(peakScan(path), 23456) << at;
    }
}

TEST_F(NormalizationTest, ACancelledScanReturnsNoPeakAndIsNotRemembered)
{
    const QString path = peakingFile("quiet", 3000, ".flac");
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(peakScan(path, {}, &cancelled), kPeakScanCancelled);
    EXPECT_FALSE(normalization.remembered(path));
    normalization.measure(path, true);
    EXPECT_TRUE(normalization.remembered(path));
    // A rewrite with another size is measured again.
    ASSERT_TRUE(test::writeWav(path, test::samplesPeakingAt(1000)));
    EXPECT_FALSE(normalization.remembered(path));
}

TEST_F(NormalizationTest, BoostRatioIsAnIntegralPowerReadAtMeasure)
{
    const QString path = peakingFile("loud", 29000, ".wav");
    struct
    {
        int ratio;
        double boost;
    } cases[] = {{1, 32768.0 / 29000},
                 {2, std::pow(32768.0 / 29000, 2)},
                 {0, 1.0},
                 {-1, 29000 / 32768.0},
                 {2000000000, 5.0}};
    for (const auto& c : cases) {
        settings.writeInteger("PeakLevelNormalizationMaxBoostRatio", c.ratio);
        normalization.measure(path, true);
        settings.writeInteger("PeakLevelNormalizationMaxBoostRatio", 3); // too late to count
        const std::optional<float> volume = normalization.apply();
        ASSERT_TRUE(volume.has_value()) << c.ratio;
        EXPECT_NEAR(*volume, c.boost, 1e-4) << c.ratio;
    }
}

TEST_F(NormalizationTest, SwitchedOffOrUndecodableGivesNoScanAndNoBoost)
{
    const QString quiet = peakingFile("quiet", 3000, ".wav");
    normalization.measure(quiet, true);
    ASSERT_EQ(normalization.PeakLevel(), 3000);

    // Every measure starts afresh: a switched-off measure forgets the previous track.
    normalization.measure(quiet, false);
    EXPECT_EQ(normalization.PeakLevel(), 0);
    EXPECT_FALSE(normalization.apply().has_value());

    QFile garbage(file("garbage.mp3"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(5000, 'x'));
    garbage.close();
    for (const QString& path : {file("garbage.mp3"), file("missing.flac"), dir.path()}) {
        normalization.measure(path, true);
        EXPECT_EQ(normalization.PeakLevel(), 0) << path.toStdString();
        EXPECT_FALSE(normalization.apply().has_value());
        EXPECT_EQ(peakScan(path), 0);
    }
}

TEST_F(NormalizationTest, FileOfTheSizeLimitIsNotScanned)
{
    settings.writeInteger("PeakLevelNormalizationMaxFileSizeMB", 1);
    struct
    {
        qint64 size;
        int peak;
    } cases[] = {{1048576, 0}, {1048575, 16384}, {1048577, 0}};
    for (const auto& c : cases) {
        const QString path = file(QString("sized%1.wav").arg(c.size));
        // Enough samples to come close to the size; the rest is padding after the data.
        ASSERT_TRUE(test::writeWav(path, test::samplesPeakingAt(16384, 524000), 1, 44100, c.size));
        ASSERT_EQ(QFile(path).size(), c.size);
        normalization.measure(path, true);
        EXPECT_EQ(normalization.PeakLevel(), c.peak) << c.size;
        EXPECT_EQ(normalization.apply().has_value(), c.peak != 0) << c.size;
    }
}

TEST_F(NormalizationTest, LargeSizeSettingsDoNotWrapAround)
{
    // A 32-bit product would turn these into 0 or a negative limit and refuse every file.
    const QString path = peakingFile("quiet", 3000, ".wav");
    struct
    {
        int megabytes;
        int peak;
    } cases[] = {{2048, 3000}, {4095, 3000}, {4096, 3000}, {2147483647, 3000}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) {
        settings.writeInteger("PeakLevelNormalizationMaxFileSizeMB", c.megabytes);
        normalization.measure(path, true);
        EXPECT_EQ(normalization.PeakLevel(), c.peak) << c.megabytes;
    }
    EXPECT_EQ(PeakLevelNormalization::sizeLimit(2048), qint64(2048) * 1024 * 1024);
}

TEST_F(NormalizationTest, MenuClickWritesTheSwitchAndSavesThenReplays)
{
    settings.writeInteger("PeakLevelNormalizationMaxBoostRatio", 7);
    settings.writeInteger("PeakLevelNormalizationMaxFileSizeMB", 500);
    int replays = 0;
    const auto replay = [&] { ++replays; };

    EXPECT_TRUE(PeakLevelNormalization1Click(false, settings, replay));
    {
        const SettingsStore saved(settings.filePath());
        EXPECT_EQ(saved.readString("PeakLevelNormalization"), "ON");
        EXPECT_EQ(saved.readInteger("PeakLevelNormalizationMaxBoostRatio"), 3);
        EXPECT_EQ(saved.readInteger("PeakLevelNormalizationMaxFileSizeMB"), 100);
    }
    EXPECT_EQ(replays, 1);

    settings.writeInteger("PeakLevelNormalizationMaxBoostRatio", 7);
    EXPECT_FALSE(PeakLevelNormalization1Click(true, settings, replay));
    const SettingsStore saved(settings.filePath());
    EXPECT_EQ(saved.readString("PeakLevelNormalization"), "OFF");
    EXPECT_EQ(saved.readInteger("PeakLevelNormalizationMaxBoostRatio"), 7) << "kept when off";
    EXPECT_EQ(replays, 2);
}

} // namespace
} // namespace velmora::playback
