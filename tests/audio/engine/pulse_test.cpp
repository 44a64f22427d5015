// The PulseAudio output against a private server with two null sinks: the device list, the
// choice of device, the sound itself (recorded from the sink's monitor), the program's
// volume in the server's mixer, and noticing a new default output.
#include "EngineTestSupport.h"
#include "PrivatePulse.h"
#include "Tools.h"
#include "audio/AudioLibrary.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

using namespace velmora::audio;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

class PulseTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = new PrivatePulse({{"null", "NullOne"}, {"second", "NullTwo"}});
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (!server->running()) {
            GTEST_SKIP() << "no private PulseAudio: " << server->error().toStdString();
        }
        qputenv("VELMORA_AUDIO_OUTPUT", "pulse");
        ASSERT_TRUE(makeTone(dir.filePath("tone.wav"), 880, 0.5));
    }

    Handle playTone(EndWatch& watch)
    {
        const std::string path = dir.filePath("tone.wav").toStdString();
        const Handle source = openFile(path, DecoderFamily::General, kDecode);
        const Handle h = createTempoStream(source, kFreeSource);
        EXPECT_NE(setEndSync(h, &EndWatch::proc, &watch), 0u);
        EXPECT_TRUE(play(h));
        return h;
    }

    // The volume of the program's sink input as pactl shows it, or -1.
    static std::pair<int, int> sinkInputVolume()
    {
        const QString text = QString::fromUtf8(server->pactl({"list", "sink-inputs"}).output);
        const QRegularExpression re("front-left: (\\d+) .*front-right: (\\d+) ");
        const auto m = re.match(text);
        if (!m.hasMatch()) {
            return {-1, -1};
        }
        return {m.captured(1).toInt(), m.captured(2).toInt()};
    }

    static PrivatePulse* server;
    QTemporaryDir dir;
};

PrivatePulse* PulseTest::server = nullptr;

TEST_F(PulseTest, DeviceListNamesTheSinks)
{
    EXPECT_EQ(deviceNames(), (std::vector<std::string>{"NullOne", "NullTwo"}));
    EXPECT_EQ(firstDeviceName(), "NullOne");
    EXPECT_FALSE(init(3, 44100));
    EXPECT_EQ(lastError(), Error::Device);
}

TEST_F(PulseTest, ChosenDeviceHearsTheTone)
{
    struct Case
    {
        int device;
        const char* heard;
        const char* silent;
    };
    for (const Case c :
         {Case{-1, "null.monitor", "second.monitor"}, Case{2, "second.monitor", "null.monitor"}}) {
        ASSERT_TRUE(init(c.device, 44100)) << int(lastError());
        EXPECT_EQ(deviceNames().size(), 2u) << "names while the output is open";
        auto heard = server->record(c.heard);
        auto silent = server->record(c.silent);
        EndWatch watch;
        const Handle h = playTone(watch);
        EXPECT_TRUE(watch.waitFor(1, 3s));
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(watch.count, 1);
        const auto mono = extract(heard->stop());
        const auto segments = loudSegments(mono);
        ASSERT_FALSE(segments.empty()) << c.heard;
        const std::vector<double> loud(mono.begin() + segments.front().first,
                                       mono.begin() + segments.back().first +
                                           segments.back().count);
        EXPECT_NEAR(dominantFrequency(loud, 44100), 880, 5);
        EXPECT_NEAR(double(loud.size()) / 44100, 0.5, 0.05);
        EXPECT_LT(peak(extract(silent->stop())), 1e-4) << c.silent;
        freeStream(h);
        ASSERT_TRUE(free());
    }
}

TEST_F(PulseTest, ProgramVolumeIsTheSinkInputVolume)
{
    ASSERT_TRUE(init(-1, 44100));
    ASSERT_TRUE(outputVolumeSupported());
    ASSERT_TRUE(setOutputVolume(65535u | (0u << 16)));
    EXPECT_EQ(sinkInputVolume(), std::make_pair(65536, 0)) << "100 % and 0 % in the mixer";

    // A change made in the desktop's mixer is what the program reads.
    const QString index = QString::fromUtf8(server->pactl({"list", "short", "sink-inputs"}).output)
                              .section('\t', 0, 0);
    ASSERT_EQ(server->pactl({"set-sink-input-volume", index, "50%", "25%"}).exitCode, 0);
    // It arrives as the server's change event, without a query of the program's own.
    uint32_t lr = 0;
    for (int i = 0; i < 100 && getOutputVolume(lr) && (lr & 0xFFFF) == 65535; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(getOutputVolume(lr));
    EXPECT_NEAR(double(lr & 0xFFFF), 32767.5, 1.0);
    EXPECT_NEAR(double(lr >> 16), 16383.75, 1.0);
    ASSERT_TRUE(free());
}

TEST_F(PulseTest, NewDefaultOutputIsNoticed)
{
    ASSERT_TRUE(init(-1, 44100));
    const uint32_t before = deviceChangeCount();
    ASSERT_EQ(server->pactl({"set-default-sink", "second"}).exitCode, 0);
    for (int i = 0; i < 20 && deviceChangeCount() == before; ++i) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_GT(deviceChangeCount(), before);
    EXPECT_EQ(firstDeviceName(), "NullTwo");
    server->pactl({"set-default-sink", "null"});
    ASSERT_TRUE(free());
}

} // namespace
