// Channels without listening: errors and handles, positions, decoding reads, DSP order,
// fonts. Decoding channels need no output, so these run as fast as the decoder.
#include "EngineTestSupport.h"
#include "Tools.h"
#include "audio/AudioLibrary.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace velmora::audio;
using namespace velmora::test;

namespace {

class ChannelsTest : public ::testing::Test
{
protected:
    // The file name is built from seconds, rate and channels, and an existing file is reused
    // rather than regenerated, so repeated calls in one test cost a single generation.
    QString tone(double seconds = 0.5, int rate = 44100, int channels = 2, double freq = 440)
    {
        const QString path =
            dir.filePath(QString("tone_%1_%2_%3.wav").arg(seconds).arg(rate).arg(channels));
        if (!QFile::exists(path)) {
            makeTone(path, freq, seconds, rate, channels);
        }
        return path;
    }
    // The kDecode default makes a channel that is read with getData and never played, so no output
    // has to be initialised; passing 0 asks for a playable channel instead.
    Handle open(const QString& path, uint32_t flags = kDecode)
    {
        return openFile(path.toStdString(), DecoderFamily::General, flags);
    }
    // It belongs to the fixture, so each test starts with an empty directory and loses its files
    // when it ends.
    QTemporaryDir dir;
};

// Only the upper 16 bits of version() are compared; enabling float DSP must also be accepted.
TEST_F(ChannelsTest, VersionHasTheExpectedHighWord)
{
    EXPECT_EQ(version() >> 16, 0x0204u);
    EXPECT_TRUE(setFloatDsp(true));
}

TEST_F(ChannelsTest, UnreachableSoundServerFailsInit)
{
    // The socket path points into the empty temporary directory where nothing listens, so both the
    // automatic choice and the pulse output must fail with Error::Driver.
    qputenv("PULSE_SERVER", "unix:" + dir.filePath("no-server").toUtf8());
    for (const char* output : {"auto", "pulse"}) {
        qputenv("VELMORA_AUDIO_OUTPUT", output);
        EXPECT_FALSE(init(-1, 44100)) << output;
        EXPECT_EQ(lastError(), Error::Driver) << output;
    }
    qputenv("VELMORA_AUDIO_OUTPUT", "null");
    // Once an output is up, the engine's state rules are checked in order: a second init reports
    // Already, the first free succeeds, and a second free reports Init.
    ASSERT_TRUE(init(0, 44100)) << "device 0 needs no server";
    EXPECT_FALSE(init(-1, 44100));
    EXPECT_EQ(lastError(), Error::Already);
    EXPECT_TRUE(free());
    EXPECT_FALSE(free());
    EXPECT_EQ(lastError(), Error::Init);
}

// A failed open must return handle 0 and leave lastError at one of the codes listed for that
// input.
TEST_F(ChannelsTest, BadFilesFailWithTheirCodes)
{
    const QString missing = dir.filePath("missing.wav");
    const QString garbage = dir.filePath("garbage.wav");
    const QString empty = dir.filePath("empty.wav");
    QFile g(garbage);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' carry no recognisable header.
    g.write(QByteArray(4096, 'x'));
    g.close();
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();

    struct Case
    {
        QString path;
        std::vector<Error> expected;
    };
    // Garbage may be rejected either while probing the format or by the codec, and an empty file
    // may also fail at open, so those cases accept more than one code.
    const Case cases[] = {
        {missing, {Error::FileOpen}},
        {garbage, {Error::Format, Error::Codec}},
        {empty, {Error::Format, Error::Codec, Error::FileOpen}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(open(c.path), 0u) << c.path.toStdString();
        EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), lastError()), c.expected.end())
            << c.path.toStdString() << " gave " << int(lastError());
    }
}

// The cut file keeps only the first third of the tone's bytes. Either the open fails with Format
// or Codec, or the reads drain what is there and then report the end.
TEST_F(ChannelsTest, TruncatedFileOpensAndEndsOrFailsCleanly)
{
    const QString whole = tone(0.5);
    const QString cut = dir.filePath("cut.wav");
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(in.read(in.size() / 3));
    out.close();

    const Handle h = open(cut);
    if (!h) {
        EXPECT_TRUE(lastError() == Error::Format || lastError() == Error::Codec);
        return;
    }
    std::vector<int16_t> buffer(4096);
    int64_t total = 0;
    // At most 1000 reads of 8192 bytes, so a stream that never reports its end cannot hang the
    // test; the loop stops at the first negative return.
    for (int i = 0; i < 1000; ++i) {
        const int64_t got = getData(h, buffer.data(), uint32_t(buffer.size() * 2));
        if (got < 0) {
            break;
        }
        total += got;
    }
    // One more read after the end must still return -1, not start over.
    EXPECT_EQ(getData(h, buffer.data(), 4096), -1);
    EXPECT_GT(total, 0);
    EXPECT_TRUE(freeStream(h));
}

TEST_F(ChannelsTest, WrongKindAndStaleHandlesAreRefused)
{
    const Handle h = open(tone());
    ASSERT_NE(h, 0u);

    // freeMusic is the wrong kind of free for a stream, so it is refused and the stream stays
    // usable, as length(h) then shows.
    EXPECT_FALSE(freeMusic(h));
    EXPECT_EQ(lastError(), Error::Handle);
    EXPECT_GT(length(h), 0) << "a refused free must leave the stream alive";

    EXPECT_FALSE(freeStream(0));
    EXPECT_EQ(lastError(), Error::Handle);
    EXPECT_EQ(length(0), -1);

    ASSERT_TRUE(freeStream(h));
    struct Call
    {
        const char* name;
        bool failed;
    };
    float f = 0;
    char buffer[64];
    ChannelInfo info;
    // All of these calls run while the array is built, in this order, after h has been freed.
    const Call calls[] = {
        {"length", length(h) == -1},
        {"position", position(h) == -1},
        {"setPosition", !setPosition(h, 0)},
        {"bytesToSeconds", bytesToSeconds(h, 4) == -1.0},
        {"play", !play(h)},
        {"getAttribute", !getAttribute(h, Attribute::Volume, f)},
        {"getData", getData(h, buffer, sizeof buffer) == -1},
        {"getInfo", !getInfo(h, info)},
        {"setDsp", setDsp(
                       h, [](Handle, Handle, void*, uint32_t, void*) {}, nullptr, 0) == 0},
        {"setFx", setFx(h, FxType::Reverb, 0) == 0},
        {"freeStream twice", !freeStream(h)},
    };
    for (const Call& c : calls) {
        EXPECT_TRUE(c.failed) << c.name;
        EXPECT_EQ(lastError(), Error::Handle) << c.name;
    }
    // A stale handle reads as Stopped rather than as an error value.
    EXPECT_EQ(isActive(h), ActiveState::Stopped);

    // A new object in the freed slot does not answer to the old handle.
    const Handle again = open(tone());
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, h);
    EXPECT_EQ(length(h), -1);
    EXPECT_TRUE(freeStream(again));
}

// Asking for a playable channel (flags 0) with no output reports Init. A tempo stream over a
// decoding channel fails the same way, and play on the decoding source then reports Decode rather
// than Handle, so the source outlived the failed tempo stream.
TEST_F(ChannelsTest, PlayableChannelsNeedAnOutput)
{
    EXPECT_EQ(open(tone(), 0), 0u);
    EXPECT_EQ(lastError(), Error::Init);
    const Handle h = open(tone());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(createTempoStream(h, kFreeSource), 0u);
    EXPECT_EQ(lastError(), Error::Init);
    EXPECT_FALSE(play(h));
    EXPECT_EQ(lastError(), Error::Decode);
    freeStream(h);
}

// Byte counts are 16-bit PCM at the source's own rate and channel count. For 22050 Hz mono, 0.5 s
// is 11025 frames × 1 × 2 = 22050 bytes, and secondsToBytes(0.25) truncates 5512.5 to 5512 frames,
// giving 11024 bytes. Negative inputs give -1.
TEST_F(ChannelsTest, LengthsAndConversionsUseTheSourceFormat)
{
    struct Case
    {
        int rate;
        int channels;
    };
    for (const Case c : {Case{44100, 2}, Case{22050, 1}, Case{48000, 2}}) {
        const Handle h = open(tone(0.5, c.rate, c.channels));
        ASSERT_NE(h, 0u);
        const int64_t frames = int64_t(0.5 * c.rate);
        EXPECT_EQ(length(h), frames * c.channels * 2);
        EXPECT_DOUBLE_EQ(bytesToSeconds(h, length(h)), 0.5);
        EXPECT_EQ(secondsToBytes(h, 0.25), int64_t(0.25 * c.rate) * c.channels * 2);
        EXPECT_EQ(bytesToSeconds(h, -2), -1.0);
        EXPECT_EQ(secondsToBytes(h, -1.0), -1);
        ChannelInfo info;
        ASSERT_TRUE(getInfo(h, info));
        EXPECT_EQ(info.rate, c.rate);
        EXPECT_EQ(info.channels, c.channels);
        freeStream(h);
    }
}

// The whole stream is first read as a reference, and the read past the end must report Ended.
// After that, every seek is checked against that copy.
TEST_F(ChannelsTest, SeekingLandsOnTheFrame)
{
    const Handle h = open(tone(0.5));
    ASSERT_NE(h, 0u);
    std::vector<int16_t> all(size_t(length(h) / 2));
    ASSERT_EQ(getData(h, all.data(), uint32_t(all.size() * 2)), int64_t(all.size() * 2));
    EXPECT_EQ(getData(h, all.data(), 64), -1) << "at the end";
    EXPECT_EQ(lastError(), Error::Ended);

    for (const int64_t frame : {int64_t(0), int64_t(1), int64_t(12345), int64_t(22040)}) {
        // Offsets round down to a frame start: for frame 12345, byte 49383 lands on 49380. The
        // 16-byte read that follows is 4 stereo frames, and from frame 22040 it still ends inside
        // the 22050 frames.
        ASSERT_TRUE(setPosition(h, frame * 4 + 3)) << "an odd byte lands on its frame";
        EXPECT_EQ(position(h), frame * 4);
        int16_t got[8];
        ASSERT_EQ(getData(h, got, sizeof got), int64_t(sizeof got));
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(got[i], all[size_t(frame * 2 + i)]) << "frame " << frame;
        }
    }
    // Seeking one frame past the end is refused with Error::Position.
    EXPECT_FALSE(setPosition(h, length(h) + 4));
    EXPECT_EQ(lastError(), Error::Position);
    freeStream(h);
}

struct Order
{
    std::vector<int> calls;
};

// Each Id makes a distinct callback that records itself in the shared Order. Id 9 treats the
// buffer as 32-bit floats, so it clears bytes / 4 samples.
template <int Id> void record(Handle, Handle, void* buffer, uint32_t bytes, void* user)
{
    static_cast<Order*>(user)->calls.push_back(Id);
    if (Id == 9) { // the silencer
        std::fill_n(static_cast<float*>(buffer), bytes / 4, 0.0f);
    }
}

TEST_F(ChannelsTest, DspProcsRunByPriorityAndCanBeRemoved)
{
    const Handle h = open(tone(0.5));
    ASSERT_NE(h, 0u);
    Order order;
    // Procs are added out of priority order, so the recorded order shows the sorting rather than
    // the insertion order.
    const Handle low = setDsp(h, record<1>, &order, 1);
    const Handle high = setDsp(h, record<3>, &order, 3);
    const Handle mid = setDsp(h, record<2>, &order, 2);
    const Handle mute = setDsp(h, record<9>, &order, -5);
    ASSERT_TRUE(low && high && mid && mute);

    int16_t buffer[512];
    ASSERT_GT(getData(h, buffer, sizeof buffer), 0);
    // Higher priority runs first, so the -5 silencer runs last and the 16-bit samples read back
    // are all zero.
    EXPECT_EQ(order.calls, (std::vector<int>{3, 2, 1, 9}));
    EXPECT_TRUE(
        std::all_of(std::begin(buffer), std::end(buffer), [](int16_t s) { return s == 0; }));

    EXPECT_FALSE(removeDsp(h, 0));
    EXPECT_TRUE(removeDsp(h, mid));
    EXPECT_TRUE(removeDsp(h, mute));
    EXPECT_FALSE(removeDsp(h, mute)) << "removed twice";
    order.calls.clear();
    ASSERT_GT(getData(h, buffer, sizeof buffer), 0);
    // With mid and mute removed, only 3 and then 1 run, and the tone is heard again.
    EXPECT_EQ(order.calls, (std::vector<int>{3, 1}));
    EXPECT_TRUE(
        std::any_of(std::begin(buffer), std::end(buffer), [](int16_t s) { return s != 0; }));
    freeStream(h);
}

TEST_F(ChannelsTest, FxParametersHaveTheirKinds)
{
    const Handle h = open(tone(0.5));
    // Priority 1 for both effects; each returned effect handle is what the parameter calls take.
    const Handle eq = setFx(h, FxType::PeakingEq, 1);
    const Handle reverb = setFx(h, FxType::Reverb, 1);
    ASSERT_TRUE(eq && reverb);
    ReverbParameters r;
    ASSERT_TRUE(getFxParameters(reverb, r));
    // A new reverb starts with a reverbTime of 1000.
    EXPECT_FLOAT_EQ(r.reverbTime, 1000.0f);
    r.reverbMix = -96.0f;
    r.reverbTime = 1200.0f;
    ASSERT_TRUE(setFxParameters(reverb, r));
    ReverbParameters back;
    ASSERT_TRUE(getFxParameters(reverb, back));
    EXPECT_FLOAT_EQ(back.reverbTime, 1200.0f);

    // The parameter struct must match the effect's kind: reverb parameters on a peaking EQ are
    // refused with Illegal.
    EXPECT_FALSE(getFxParameters(eq, r));
    EXPECT_EQ(lastError(), Error::Illegal);
    PeakingEqParameters p{1000.0f, 18.0f, 3.0f};
    ASSERT_TRUE(setFxParameters(eq, p));
    ASSERT_TRUE(getFxParameters(eq, p));
    EXPECT_FLOAT_EQ(p.gain, 3.0f);

    ASSERT_TRUE(freeStream(h));
    // Freeing the stream also invalidates the effect handles made on it.
    EXPECT_FALSE(getFxParameters(eq, p)) << "effects go with their channel";
    EXPECT_EQ(lastError(), Error::Handle);
}

TEST_F(ChannelsTest, FontsServeAsTheDefaultList)
{
    const QString fake = dir.filePath("not-a-font.sf2");
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given explicitly because the literal has embedded zero bytes, which a plain
    // C-string write would stop at. The data has a RIFF header but is not a font, so it fails with
    // Format, not FileOpen.
    f.write("RIFF\0\0\0\0WAVE", 12);
    f.close();
    EXPECT_EQ(loadFont(dir.filePath("none.sf2").toStdString()), 0u);
    EXPECT_EQ(lastError(), Error::FileOpen);
    EXPECT_EQ(loadFont(fake.toStdString()), 0u);
    EXPECT_EQ(lastError(), Error::Format);

    const QString sf2 = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!QFile::exists(sf2)) {
        GTEST_SKIP() << "no TimGM6mb.sf2 installed";
    }
    const Handle font = loadFont(sf2.toStdString());
    ASSERT_NE(font, 0u);
    FontRecord record{font, -1, 0};
    // Default list 0 starts empty, and a null buffer with a count of 0 just returns how many
    // entries it has.
    EXPECT_EQ(getFonts(0, nullptr, 0), 0);
    ASSERT_TRUE(setFonts(0, &record, 1));
    FontRecord back;
    ASSERT_EQ(getFonts(0, &back, 1), 1);
    EXPECT_EQ(back.font, font);
    EXPECT_TRUE(freeFont(font));
    // Freeing a font also drops it from the default list, and a second free is refused.
    EXPECT_EQ(getFonts(0, &back, 1), 0) << "a freed font leaves the default list";
    EXPECT_FALSE(freeFont(font));
}

} // namespace
