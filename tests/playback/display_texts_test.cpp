// The texts and numbers the user sees: elapsed-time captions, the position slider, seek
// targets, volume words and open-failure messages.
#include "QtPrinters.h"
#include "playback/OpenFailure.h"
#include "playback/OutputVolume.h"
#include "playback/PositionDisplay.h"

#include <gtest/gtest.h>

using namespace velmora::playback;

TEST(PositionCaption, ShowsMinutesAndSecondsBeforeTheName)
{
    struct Case
    {
        EngineKind engine;
        int64_t trackLength;
        int64_t seconds;
        QString expected;
    };
    // A zero length freezes the caption at [00:00] whatever the seconds. Minutes are not capped at
    // two digits, and MPlayer prefixes its name.
    const Case cases[] = {
        {EngineKind::Bass, 0, 125, "[00:00] song.mp3"}, // no length: nothing moves
        {EngineKind::Bass, 1000, 0, "[00:00] song.mp3"},
        {EngineKind::Bass, 1000, 9, "[00:09] song.mp3"},
        {EngineKind::Bass, 1000, 61, "[01:01] song.mp3"},
        {EngineKind::Bass, 1000, 75 * 60 + 5, "[75:05] song.mp3"},
        {EngineKind::Bass, 1000, 100 * 60, "[100:00] song.mp3"},
        {EngineKind::MPlayer, 1000, 3599, "MPlayer [59:59] song.mp3"},
        {EngineKind::MPlayer, 0, 20, "MPlayer [00:00] song.mp3"},
    };
    for (const Case& c : cases) {
        // The position goes in as milliseconds, with the elapsed seconds as a separate argument;
        // the slider value is present only when the length is positive.
        const TrackBarView view =
            trackBarView(c.engine, c.trackLength, c.seconds * 1000, c.seconds, "song.mp3");
        EXPECT_EQ(view.caption, c.expected);
        EXPECT_EQ(view.slider.has_value(), c.trackLength > 0) << c.expected.toStdString();
    }
}

TEST(PositionSlider, RoundsFiftiethsToNearestWithHalvesToEven)
{
    struct Case
    {
        int64_t position;
        int64_t length;
        int expected;
    };
    // The value is position * 50 / length rounded half to even: 50 of 1000 gives exactly 2.5 and
    // reads 2, while 51 gives 2.55 and reads 3.
    const Case cases[] = {
        {0, 1000, 0},
        {10, 1000, 0}, // 0.5 -> 0 (even)
        {30, 1000, 2}, // 1.5 -> 2 (even)
        {50, 1000, 2}, // 2.5 -> 2 (even)
        {51, 1000, 3}, // 2.55 -> 3
        {70, 1000, 4}, // 3.5 -> 4
        {1000, 1000, 50},
        {-5, 1000, 0}, // a failed position reads as 0
        // Past 2^32 bytes the product still fits: 64-bit before the division.
        {int64_t(3) << 32, int64_t(4) << 32, 38}, // 37.5 -> 38 (even)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sliderPosition(c.position, c.length), c.expected)
            << c.position << " of " << c.length;
    }
}

TEST(SeekTarget, IsTheSlidersShareOfTheLengthTruncated)
{
    // seekTarget is slider * length / 50 truncated, so slider 50 returns the whole length, and 25
    // of a length past 32 bits still gives exactly half.
    EXPECT_EQ(seekTarget(0, 1000), 0);
    EXPECT_EQ(seekTarget(1, 1001), 20); // 1001 / 50 = 20.02
    EXPECT_EQ(seekTarget(49, 99), 97);  // 4851 / 50 = 97.02
    EXPECT_EQ(seekTarget(50, 12345), 12345);
    EXPECT_EQ(seekTarget(25, int64_t(5) << 32), (int64_t(5) << 32) / 2);
}

TEST(VolumeWords, StepsOf8191AndTheChannelModeSilencesOneSide)
{
    struct Case
    {
        int slider;
        ChannelMode mode;
        uint16_t left;
        uint16_t right;
    };
    // Each slider step is worth 8191 per side, so 8 gives 65528 and 4 gives 32764; Left and Right
    // zero the opposite side.
    const Case cases[] = {
        {8, ChannelMode::Stereo, 65528, 65528}, {8, ChannelMode::Left, 65528, 0},
        {8, ChannelMode::Right, 0, 65528},      {0, ChannelMode::Stereo, 0, 0},
        {1, ChannelMode::Stereo, 8191, 8191},   {4, ChannelMode::Left, 32764, 0},
    };
    for (const Case& c : cases) {
        const VolumeWords words = volumeWords(c.slider, c.mode);
        EXPECT_EQ(words.left, c.left) << c.slider;
        EXPECT_EQ(words.right, c.right) << c.slider;
        // packed puts the right word in the high 16 bits and the left word in the low 16.
        EXPECT_EQ(words.packed(), uint32_t(c.right) << 16 | c.left);
    }
    EXPECT_EQ(kVolumeStep, 8191u);
}

TEST(VolumeWords, TheSliderFollowsTheSideTheModeKeeps)
{
    // sliderForVolume reads the left word for Stereo and Left and the right word for Right, then
    // divides by 8191 and drops the remainder: 65535 gives 8, 32768 gives 4 and 8190 gives 0.
    const uint32_t leftFull = 65535;         // right 0
    const uint32_t rightHalf = 32768u << 16; // left 0
    EXPECT_EQ(sliderForVolume(leftFull, ChannelMode::Stereo), 8);
    EXPECT_EQ(sliderForVolume(leftFull, ChannelMode::Left), 8);
    EXPECT_EQ(sliderForVolume(leftFull, ChannelMode::Right), 0);
    EXPECT_EQ(sliderForVolume(rightHalf, ChannelMode::Right), 4);
    EXPECT_EQ(sliderForVolume(8190, ChannelMode::Stereo), 0); // whole steps only
    // What the slider writes reads back as the same step.
    for (int s = 0; s <= kVolumeSliderMax; ++s) {
        EXPECT_EQ(
            sliderForVolume(volumeWords(s, ChannelMode::Stereo).packed(), ChannelMode::Stereo), s);
    }
}

TEST(OpenFailure, NamesTheCodeTheReasonAndTheFile)
{
    // The message joins code, reason and file name with carriage returns, with an empty line
    // before the file name.
    EXPECT_EQ(openFailureText(2, "/music/gone.mp3"),
              "Error No: 2\rCan't open the file!\r\rFilename: /music/gone.mp3");
    struct Case
    {
        int code;
        QString reason;
    };
    // Codes 1, 2, 41 and 44 have their own reasons, while 5 and -1 fall back to the general
    // message.
    const Case cases[] = {
        {1, "Memory error!"},
        {2, "Can't open the file!"},
        {41, "Unsupported file format!"},
        {44, "Codec is not available/supported!"},
        {5, "An error has occurred!"},
        {-1, "An error has occurred!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(openFailureReason(c.code), c.reason) << c.code;
    }
    EXPECT_EQ(openFailureText(-1, "x"), "Error No: -1\rAn error has occurred!\r\rFilename: x");
    // mediaFailureText takes a reason string instead of a code and leaves the file name as given,
    // spaces and apostrophe included.
    EXPECT_EQ(mediaFailureText("Could not open file", "/a b/c'd.wav"),
              "Error: Could not open file\r\rFilename: /a b/c'd.wav");
}
