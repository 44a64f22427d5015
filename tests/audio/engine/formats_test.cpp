// Every extension the player plays opens by its family and is heard as the tone it was
// made from, through the wav output.
#include "EngineTestSupport.h"
#include "Tools.h"
#include "audio/AudioLibrary.h"

#include <gtest/gtest.h>

#include <thread>

using namespace velmora::audio;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

struct FormatCase
{
    const char* name;
    const char* extension;
    QStringList ffmpegArgs;
    int rate;
    int channels;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

const FormatCase kCases[] = {
    {"wav", ".wav", {}, 44100, 2},
    {"aiff", ".AIFF", {"-f", "aiff"}, 44100, 2},
    {"mp3", ".mp3", {"-c:a", "libmp3lame"}, 44100, 2},
    {"mp2", ".mp2", {"-c:a", "mp2"}, 44100, 2},
    {"mp4", ".mp4", {"-c:a", "aac"}, 44100, 2},
    {"m4a", ".m4a", {"-c:a", "aac"}, 48000, 1},
    {"aac", ".aac", {"-c:a", "aac"}, 44100, 2},
    {"ogg_vorbis", ".ogg", {"-c:a", "libvorbis"}, 44100, 2},
    {"ogg_opus", ".ogg", {"-c:a", "libopus"}, 48000, 2},
    {"opus", ".opus", {"-c:a", "libopus"}, 48000, 1},
    {"flac", ".flac", {}, 44100, 2},
    {"wv", ".wv", {}, 44100, 2},
    {"wma", ".wma", {"-c:a", "wmav2"}, 44100, 2},
    {"webm", ".webm", {"-c:a", "libopus"}, 48000, 2},
};

class FormatPlaybackTest : public ::testing::TestWithParam<FormatCase>
{};

TEST_P(FormatPlaybackTest, PlaysTheTone)
{
    const FormatCase& c = GetParam();
    WavOutput out;
    ASSERT_TRUE(out.ok());
    const QString path = out.file(QString("tone_%1%2").arg(c.name, c.extension));
    ASSERT_TRUE(makeTone(path, 660, 0.5, c.rate, c.channels, c.ffmpegArgs));

    const std::string file = path.toStdString();
    const Handle source = openFile(file, familyForPath(file), kDecode);
    ASSERT_NE(source, 0u) << "error " << int(lastError());
    const Handle h = createTempoStream(source, kFreeSource);
    ASSERT_NE(h, 0u);
    ChannelInfo info;
    ASSERT_TRUE(getInfo(h, info));
    EXPECT_EQ(info.rate, c.rate);
    EXPECT_EQ(info.channels, c.channels);

    EndWatch watch;
    ASSERT_NE(setEndSync(h, &EndWatch::proc, &watch), 0u);
    ASSERT_TRUE(play(h));
    ASSERT_TRUE(watch.waitFor(1, 3s));
    std::this_thread::sleep_for(50ms);
    const auto mono = extract(out.read());
    const auto segments = loudSegments(mono);
    ASSERT_FALSE(segments.empty());
    const int64_t first = segments.front().first;
    const int64_t last = segments.back().first + segments.back().count;
    EXPECT_NEAR(double(last - first) / 44100, 0.5, 0.06);
    const std::vector<double> loud(mono.begin() + first, mono.begin() + last);
    EXPECT_NEAR(dominantFrequency(loud, 44100), 660, 5);
    EXPECT_TRUE(freeStream(h));
}

INSTANTIATE_TEST_SUITE_P(Extensions, FormatPlaybackTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
