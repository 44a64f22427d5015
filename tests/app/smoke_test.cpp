/*
 * Checks that the program folder holds the program, its decoder library, the database template and
 * the licence, and that the helpers every audio test uses measure a generated tone correctly:
 * rate, channels, length, frequency, level and a single loud segment.
 */
#include "AudioAnalysis.h"
#include "Tools.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ProgramFolder, HoldsTheProgramItsDecodersTemplateAndLicence)
{
    const QString bin = velmora::test::programFolder();
    for (const char* name : {"velmora", "velmora-ffmpeg.so", "empty.db", "license.txt"}) {
        EXPECT_TRUE(QFileInfo::exists(bin + "/" + name)) << name;
    }
}

// The listening helpers every audio test relies on must themselves hear right.
TEST(TestSupport, HearsAGeneratedToneAtItsFrequencyAndLevel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tone.wav");
    ASSERT_TRUE(velmora::test::makeTone(path, 1000, 1.0, 44100, 2, {"-c:a", "pcm_s16le"}, 0.5));
    velmora::test::Pcm pcm;
    ASSERT_TRUE(velmora::test::readWav(path, pcm));
    EXPECT_EQ(pcm.rate, 44100);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_NEAR(double(pcm.frames()), 44100, 2);
    const auto mono = velmora::test::extract(pcm);
    EXPECT_NEAR(velmora::test::dominantFrequency(mono, pcm.rate), 1000, 1);
    // A sine of peak 0.5 has an RMS of 0.5/√2 ≈ 0.354, which is about −9.03 dB.
    EXPECT_NEAR(velmora::test::rmsDb(mono), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.2);
    EXPECT_EQ(velmora::test::loudSegments(mono).size(), 1u);
}
