// Every extension the player plays opens by its family and is heard as the tone it was
// made from, through the wav output.
#include "EngineTestSupport.h"
#include "MidiFixture.h"
#include "ModuleFixture.h"
#include "Tools.h"

#include "audio/AudioLibrary.h"
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

using namespace velmora::audio;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// One row per extension. ffmpegArgs are passed to makeTone for encoded formats; rate and channels
// are the decoded format the engine must report; frequency is the pitch to be heard; seconds is
// the expected loud duration.
struct FormatCase
{
    const char* name;
    const char* extension;
    QStringList ffmpegArgs;
    int rate;
    int channels;
    double frequency = 660;
    double seconds = 0.5; // how long the sound lasts (0: not checked, a synth's release)
};

// This lets gtest print a case by its name rather than by its bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

// The upper-case .AIFF and .S3M rows check that family lookup by extension ignores case. Tracker
// and MIDI rows take their frequency from the fixture helpers, and the MIDI rows set seconds to 0
// so no duration is checked.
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
    // Written by the test, not by ffmpeg: four rows of 0.12 s, one note of about 440 Hz.
    {"mod", ".mod", {}, 44100, 2, velmora::test::protrackerToneHz(), 0.48},
    {"s3m", ".S3M", {}, 44100, 2, velmora::test::screamTrackerToneHz(), 0.48},
    {"mid", ".mid", {}, 44100, 2, 440, 0},
    {"midi", ".midi", {}, 44100, 2, 440, 0},
};

// The lower-cased extension picks a generator written in-process; every other row is encoded by
// makeTone with the row's ffmpeg arguments. It returns false if the file cannot be opened or is
// written short.
bool writeFixture(const FormatCase& c, const QString& path)
{
    QByteArray data;
    const QString ext = QString(c.extension).toLower();
    if (ext == ".mod") {
        data = velmora::test::protrackerModule(4);
    } else if (ext == ".s3m") {
        data = velmora::test::screamTrackerModule(4);
    } else if (ext == ".mid" || ext == ".midi") {
        velmora::test::MidiSong song;
        song.notes.push_back({0, 480}); // half a second at 120 BPM
        // The song ends when its single note does, so no extra silence follows it.
        song.endTick = 480;
        data = velmora::test::standardMidiFile(song);
    } else {
        return makeTone(path, c.frequency, c.seconds, c.rate, c.channels, c.ffmpegArgs);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

class FormatPlaybackTest : public ::testing::TestWithParam<FormatCase>
{};

TEST_P(FormatPlaybackTest, PlaysTheTone)
{
    const FormatCase& c = GetParam();
    WavOutput out;
    ASSERT_TRUE(out.ok());
    const QString path = out.file(QString("tone_%1%2").arg(c.name, c.extension));
    ASSERT_TRUE(writeFixture(c, path));

    const std::string file = path.toStdString();
    // The decoder family comes from the path, as the player chooses it, and the tempo stream takes
    // ownership of the source through kFreeSource.
    const Handle source = openFile(file, familyForPath(file), kDecode | kMusicRamp);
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
    // Up to 3 s for the end sync, then 50 ms so the last writes reach the wav file before it is
    // read.
    ASSERT_TRUE(watch.waitFor(1, 3s));
    std::this_thread::sleep_for(50ms);
    const auto mono = extract(out.read());
    const auto segments = loudSegments(mono);
    ASSERT_FALSE(segments.empty());
    const int64_t first = segments.front().first;
    const int64_t last = segments.back().first + segments.back().count;
    if (c.seconds > 0) {
        // Span from the first to the last loud sample at the 44100 Hz output rate, within 60 ms of
        // the expected length.
        EXPECT_NEAR(double(last - first) / 44100, c.seconds, 0.06);
    }
    // At most 11025 frames, 0.25 s, from the start of the sound, for the pitch check within 1%.
    const std::vector<double> loud(mono.begin() + first,
                                   mono.begin() + std::min(last, first + 11025));
    EXPECT_NEAR(dominantFrequency(loud, 44100), c.frequency, c.frequency * 0.01);
    EXPECT_TRUE(freeStream(h));
}

// Each test is named by its case, for example Extensions/FormatPlaybackTest.PlaysTheTone/ogg_opus.
INSTANTIATE_TEST_SUITE_P(Extensions, FormatPlaybackTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
