// The skip-loud decision and the level texts, with levels a test reader hands in.

#include "playback/loudness/SkipLoudRule.h"
#include "settings/SettingsStore.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmora::playback {
namespace {

class SkipLoudTest : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    bool measure(float left, float right)
    {
        levels[0] = left;
        levels[1] = right;
        return rule.GetVULevel(42);
    }

    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("settings.ini")};
    float levels[2] = {0, 0};
    bool readable = true;
    uint32_t askedChannel = 0;
    float askedSeconds = 0;
    SkipLoudRule rule{settings, [this](uint32_t channel, float out[2], float seconds) {
                          askedChannel = channel;
                          askedSeconds = seconds;
                          out[0] = levels[0];
                          out[1] = levels[1];
                          return readable;
                      }};
};

TEST_F(SkipLoudTest, SkipsWhenEitherSideIsAboveTheThreshold)
{
    struct
    {
        int threshold; // LoudThreshold: dB below full scale
        float left, right;
        bool skip;
    } cases[] = {
        {0, 1.0f, 1.0f, false},                              // exactly 0 dB is not above 0 dB
        {0, 1.2f, 0.0f, true},                               // clipping on the left
        {0, 0.0f, 1.01f, true},                              // and on the right
        {0, 0.9f, 0.9f, false},   {20, 0.09f, 0.09f, false}, // -20.9 dB
        {20, 0.11f, 0.0f, true},                             // -19.2 dB
        {20, 0.0f, 0.2f, true},   {10, 0.3f, 0.3f, false},   // -10.5 dB
        {10, 0.33f, 0.3f, true},                             // -9.6 dB
        {0, 0.0f, 0.0f, false},                              // silence is -1000 dB
        {20, 0.0f, -0.5f, false},
    };
    for (const auto& c : cases) {
        settings.writeInteger("LoudThreshold", c.threshold);
        EXPECT_EQ(measure(c.left, c.right), c.skip)
            << c.threshold << " dB, " << c.left << " / " << c.right;
    }
    EXPECT_EQ(askedChannel, 42u);
}

TEST_F(SkipLoudTest, LevelTextsAndInterval)
{
    struct
    {
        QLocale locale;
        float left, right;
        const char* leftText;
        const char* rightText;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 0.5f, 1.0f, "-6.02059991327962", "0"},
        {QLocale(QLocale::German, QLocale::Germany), 0.5f, 0.0f, "-6,02059991327962", "-1000"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 0.0f, 2.0f, "-1000", "6.02059991327962"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        measure(c.left, c.right);
        EXPECT_EQ(rule.leftText().toStdString(), c.leftText);
        EXPECT_EQ(rule.rightText().toStdString(), c.rightText);
    }
    EXPECT_FLOAT_EQ(askedSeconds, 1.0f) << "LoudInterval 10 tenths by default";
    settings.writeInteger("LoudInterval", 3);
    measure(0, 0);
    EXPECT_FLOAT_EQ(askedSeconds, 0.3f);
}

TEST_F(SkipLoudTest, UnreadableLevelsKeepTheTrackAndTheLastTexts)
{
    measure(0.5f, 0.5f);
    readable = false;
    EXPECT_FALSE(measure(2.0f, 2.0f));
    EXPECT_EQ(rule.leftText().toStdString(), "-6.02059991327962");
}

} // namespace
} // namespace velmora::playback
