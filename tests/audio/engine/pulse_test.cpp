// The PulseAudio output against a private server with two null sinks: the device list, the
// choice of device, the sound itself (recorded from the sink's monitor), the program's
// volume in the server's mixer, and noticing a new default output.
#include "CountingFrames.h"
#include "EngineTestSupport.h"
#include "PrivatePulse.h"
#include "Tools.h"
#include "WavFixture.h"
#include "audio/AudioLibrary.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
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

// The output stops writing while nothing plays and starts again when a sound does: neither
// the start after the server ran dry nor the return after a pause may lose or repeat sound.
TEST_F(PulseTest, SoundAfterSilenceIsHeardWholeOnce)
{
    ASSERT_TRUE(makeTone(dir.filePath("low.wav"), 440, 0.3));
    ASSERT_TRUE(makeTone(dir.filePath("long.wav"), 660, 1.0));
    // The sounds heard: loud stretches less than 0.2 s apart are one sound (a loaded machine
    // may break one up), as (loud seconds, frequency of its longest stretch).
    auto heardSounds = [](const std::vector<double>& mono) {
        std::vector<std::pair<double, double>> out;
        int64_t lastEnd = -1;
        int64_t longest = 0;
        for (const Segment& s : loudSegments(mono, 44)) {
            if (lastEnd < 0 || s.first - lastEnd > 44100 / 5) {
                out.emplace_back(0.0, 0.0);
                longest = 0;
            }
            out.back().first += double(s.count) / 44100;
            if (s.count > longest) {
                longest = s.count;
                const std::vector<double> part(mono.begin() + s.first,
                                               mono.begin() + s.first + s.count);
                out.back().second = dominantFrequency(part, 44100);
            }
            lastEnd = s.first + s.count;
        }
        return out;
    };
    auto open = [&](const char* name, EndWatch& watch) {
        const Handle source =
            openFile(dir.filePath(name).toStdString(), DecoderFamily::General, kDecode);
        const Handle h = createTempoStream(source, kFreeSource);
        EXPECT_NE(setEndSync(h, &EndWatch::proc, &watch), 0u);
        return h;
    };
    ASSERT_TRUE(init(-1, 44100)) << int(lastError());

    // One sound, silence long enough for the server to run dry, another sound.
    {
        auto recording = server->record("null.monitor");
        EndWatch first;
        EndWatch second;
        const Handle a = playTone(first);
        ASSERT_TRUE(first.waitFor(1, 3s));
        std::this_thread::sleep_for(400ms);
        const Handle b = open("low.wav", second);
        ASSERT_TRUE(play(b));
        ASSERT_TRUE(second.waitFor(1, 3s));
        std::this_thread::sleep_for(200ms);
        const auto heard = heardSounds(extract(recording->stop()));
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_NEAR(heard[0].first, 0.5, 0.02);
        EXPECT_NEAR(heard[0].second, 880, 5);
        EXPECT_NEAR(heard[1].first, 0.3, 0.02);
        EXPECT_NEAR(heard[1].second, 440, 5);
        EXPECT_EQ(first.count, 1);
        EXPECT_EQ(second.count, 1);
        freeStream(a);
        freeStream(b);
    }

    // Paused once it is heard, played again after a silence: the whole second, once.
    {
        auto recording = server->record("null.monitor");
        EndWatch watch;
        const Handle h = open("long.wav", watch);
        ASSERT_TRUE(play(h));
        const int64_t tenth = secondsToBytes(h, 0.1);
        for (int i = 0; i < 300 && position(h) < tenth; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_GE(position(h), tenth);
        ASSERT_TRUE(pause(h));
        std::this_thread::sleep_for(400ms);
        ASSERT_TRUE(play(h));
        ASSERT_TRUE(watch.waitFor(1, 3s));
        std::this_thread::sleep_for(200ms);
        const auto heard = heardSounds(extract(recording->stop()));
        ASSERT_EQ(heard.size(), 2u) << "before and after the pause";
        EXPECT_NEAR(heard[0].first + heard[1].first, 1.0, 0.02);
        EXPECT_NEAR(heard[0].second, 660, 5);
        EXPECT_NEAR(heard[1].second, 660, 5);
        EXPECT_EQ(watch.count, 1);
        freeStream(h);
    }
    ASSERT_TRUE(free());
}

// The output queues half a second at the server; a pause and a seek must not wait for it.
// They replace the queued sound from just ahead of what is being heard: the pause resumes
// where the sound stopped, nothing is skipped or heard twice, and the cuts are ramped.
TEST_F(PulseTest, PauseAndSeekDoNotWaitForTheQueuedSound)
{
    const QString path = dir.filePath("two.wav");
    ASSERT_TRUE(makeTwoTones(path));
    ASSERT_TRUE(init(-1, 44100)) << int(lastError());
    auto recording = server->record("null.monitor");
    EndWatch watch;
    const Handle source = openFile(path.toStdString(), DecoderFamily::General, kDecode);
    const Handle h = createTempoStream(source, kFreeSource);
    ASSERT_NE(setEndSync(h, &EndWatch::proc, &watch), 0u);
    const int64_t frameBytes = secondsToBytes(h, 1.0) / 44100;
    ASSERT_TRUE(play(h));
    auto waitForPosition = [&](int64_t bytes) {
        for (int i = 0; i < 500 && position(h) < bytes; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return position(h) >= bytes;
    };
    ASSERT_TRUE(waitForPosition(secondsToBytes(h, 0.5)));

    // The position is the sound heard; the pause stops it a few hundredths of a second on
    // (were the queue played out, a quarter to half a second), and the play goes on there.
    const int64_t heardBefore = position(h);
    ASSERT_TRUE(pause(h));
    const int64_t resumeAt = position(h);
    EXPECT_GE(resumeAt, heardBefore);
    EXPECT_LT(resumeAt, heardBefore + secondsToBytes(h, 0.2)) << "the pause did not wait";
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(position(h), resumeAt);
    ASSERT_TRUE(play(h));
    ASSERT_TRUE(waitForPosition(resumeAt + secondsToBytes(h, 0.3)));
    const int64_t heardBeforeSeek = position(h);
    ASSERT_LT(heardBeforeSeek, secondsToBytes(h, 1.2));
    ASSERT_TRUE(setPosition(h, secondsToBytes(h, 2.5)));
    ASSERT_TRUE(watch.waitFor(1, 5s));
    std::this_thread::sleep_for(200ms);
    const Pcm heard = recording->stop();
    freeStream(h);
    ASSERT_TRUE(free());

    // Loud stretches as (frames, frequency): before the pause, after it up to the seek, and
    // the last half second.
    const std::vector<double> mono = extract(heard);
    std::vector<std::pair<int64_t, double>> parts;
    for (const Segment& s : loudSegments(mono, 44)) {
        const std::vector<double> part(mono.begin() + s.first, mono.begin() + s.first + s.count);
        const double f = dominantFrequency(part, 44100);
        if (!parts.empty() && std::abs(parts.back().second - f) < 20) {
            parts.back().first += s.count; // one sound broken up around a ramp
        } else {
            parts.emplace_back(s.count, f);
        }
    }
    ASSERT_EQ(parts.size(), 2u) << "440 Hz (with the pause inside), then 880 Hz";
    EXPECT_NEAR(parts[0].second, 440, 5);
    EXPECT_NEAR(parts[1].second, 880, 5);
    const std::vector<Segment> first = loudSegments(mono, 44);
    ASSERT_FALSE(first.empty());
    EXPECT_NEAR(double(first.front().count), double(resumeAt / frameBytes), 441)
        << "heard up to the resume point";
    EXPECT_LT(parts[0].first, heardBeforeSeek / frameBytes + 44100 / 5) << "the seek did not wait";
    EXPECT_NEAR(double(parts[1].first) / 44100, 0.5, 0.02) << "heard once from 2.5 s";
    // The new place follows the old one's ramp out, with no silence between (it was 0.65 s
    // while the ring was full of the old place's sound) nor inside it.
    int64_t oldEnd = 0;
    int64_t newStart = -1;
    int newPieces = 0;
    for (const Segment& s : loudSegments(mono, 44)) {
        const std::vector<double> part(mono.begin() + s.first, mono.begin() + s.first + s.count);
        if (dominantFrequency(part, 44100) < 660) {
            oldEnd = s.first + s.count;
        } else {
            newStart = newStart < 0 ? s.first : newStart;
            ++newPieces;
        }
    }
    EXPECT_LT(newStart - oldEnd, 44100 / 5) << "frames of silence at the seek";
    EXPECT_EQ(newPieces, 1) << "a gap after the seek";

    // No cut steps further from one sample to the next than the 880 Hz wave itself (and one
    // step of 16-bit rounding).
    double largest = 0;
    for (int side : {0, 1}) {
        const std::vector<double> x = extract(heard, side);
        for (size_t i = 1; i < x.size(); ++i) {
            largest = std::max(largest, std::abs(x[i] - x[i - 1]));
        }
    }
    EXPECT_LE(largest, 2 * 0.5 * std::sin(M_PI * 880 / 44100) + 2.0 / 32768);
}

// While playing, a channel's position is the sound being heard, not the sound handed to the
// server up to half a second ahead of it; across a gapless join the first track reaches its
// end, and the next one leaves its start, only as they are heard. Every frame of the two
// files says where it is in them, so the recording tells how far the sound had come before
// and after each reading.
TEST_F(PulseTest, PositionIsTheSoundHeard)
{
    constexpr int64_t kTrack = 44100; // frames per file
    ASSERT_TRUE(writeWav(dir.filePath("a.wav"), countingFrames(0, kTrack), 2));
    ASSERT_TRUE(writeWav(dir.filePath("b.wav"), countingFrames(kTrack, kTrack), 2));
    ASSERT_TRUE(init(-1, 44100)) << int(lastError());
    ASSERT_TRUE(setOutputVolume(0xFFFFFFFFu)); // the samples reach the sink as they are
    auto recording = server->record("null.monitor");
    auto open = [&](const char* name, EndWatch& watch) {
        const Handle source =
            openFile(dir.filePath(name).toStdString(), DecoderFamily::General, kDecode);
        const Handle h = createTempoStream(source, kFreeSource);
        EXPECT_NE(setEndSync(h, &EndWatch::proc, &watch), 0u);
        return h;
    };
    EndWatch first;
    EndWatch second;
    const Handle a = open("a.wav", first);
    const Handle b = open("b.wav", second);
    const int64_t frameBytes = secondsToBytes(a, 1.0) / 44100;
    CountedFrames heard;
    ASSERT_TRUE(play(a));
    ASSERT_TRUE(playAfter(b, a));
    // Frames by which a reading was ahead of the sound heard after it, or behind the sound
    // heard before it (the worst of each), and readings that went back.
    int64_t ahead = INT64_MIN;
    int64_t behind = INT64_MIN;
    int64_t lastA = 0;
    int64_t lastB = 0;
    int backwards = 0;
    int readings = 0;
    for (int i = 0; i < 2000 && !second.waitFor(1, 5ms); ++i) {
        heard.add(recording->takeNew());
        const int64_t before = heard.heard();
        const int64_t positionA = position(a) / frameBytes;
        const int64_t positionB = position(b) / frameBytes;
        heard.add(recording->takeNew());
        backwards += positionA < lastA || positionB < lastB;
        lastA = positionA;
        lastB = positionB;
        if (before > 0) {
            const int64_t at = positionB > 0 ? kTrack + positionB : positionA;
            ahead = std::max(ahead, at - heard.heard());
            behind = std::max(behind, before - at);
            ++readings;
        }
    }
    ASSERT_TRUE(second.waitFor(1, 1ms));
    // The recorder trails the sink: the last frames come a little after the end is heard.
    for (int i = 0; i < 400 && heard.heard() < 2 * kTrack; ++i) {
        std::this_thread::sleep_for(5ms);
        heard.add(recording->takeNew());
    }
    recording->stop();
    freeStream(a);
    freeStream(b);
    ASSERT_TRUE(free());

    ASSERT_EQ(heard.heard(), 2 * kTrack) << "both files heard to their ends";
    EXPECT_EQ(heard.outOfOrder(), 0) << "frames skipped or heard twice";
    ASSERT_GT(readings, 50);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
    // Both within a few milliseconds here; the margin is for a loaded machine, where the
    // recorder may write late and the output's clock be taken late. The mixed sound runs a
    // quarter to half a second ahead of the sound heard.
    EXPECT_LE(ahead, 44100 * 150 / 1000) << "frames ahead of the sound heard";
    EXPECT_LE(behind, 44100 * 150 / 1000) << "frames behind the sound heard";
}

// Effects are applied as the sound is made, half a second or more before it is heard through
// the server; a change must not wait for that. The sound made and queued is made again from
// just ahead of what is heard and crossfaded: heard soon after the place heard at the call,
// with nothing skipped, repeated or clicking, and a dragged band ends on its last setting.
TEST_F(PulseTest, AnEffectChangeDoesNotWaitForTheQueuedSound)
{
    const QString path = dir.filePath("long.wav");
    ASSERT_TRUE(makeTone(path, 1000, 3.0));
    ASSERT_TRUE(init(-1, 44100)) << int(lastError());
    auto recording = server->record("null.monitor");
    EndWatch watch;
    const Handle source = openFile(path.toStdString(), DecoderFamily::General, kDecode);
    const Handle h = createTempoStream(source, kFreeSource);
    ASSERT_NE(setEndSync(h, &EndWatch::proc, &watch), 0u);
    const Handle eq = setFx(h, FxType::PeakingEq, 1);
    auto band = [&](float gain) {
        return setFxParameters(eq, PeakingEqParameters{1000.0f, 12.0f, gain});
    };
    ASSERT_TRUE(band(0.0f));
    ASSERT_TRUE(play(h));
    auto heardFrame = [&] { return position(h) / 4; };
    auto waitFor = [&](int64_t frame) {
        for (int i = 0; i < 1000 && heardFrame() < frame; ++i) {
            std::this_thread::sleep_for(5ms);
        }
        return heardFrame() >= frame;
    };
    // Long enough for the server's queue and the ring to be full.
    ASSERT_TRUE(waitFor(44100 * 8 / 10));
    const int64_t cutAt = heardFrame();
    ASSERT_TRUE(band(-15.0f));
    ASSERT_TRUE(waitFor(cutAt + 44100 * 4 / 10));
    for (int i = 0; i < 24; ++i) {
        ASSERT_TRUE(band(-15.0f + 0.5f * float(i)));
        std::this_thread::sleep_for(8ms);
    }
    ASSERT_TRUE(band(-6.0f));
    const int64_t lastAt = heardFrame();
    ASSERT_LT(lastAt, 44100 * 2) << "no room left to listen";
    ASSERT_TRUE(watch.waitFor(1, 5s));
    std::this_thread::sleep_for(200ms);
    const Pcm heard = recording->stop();
    freeStream(h);
    ASSERT_TRUE(free());

    // The tone's frame 0 is the first loud one recorded; the tone is -9 dBFS.
    const std::vector<double> mono = extract(heard);
    const auto segments = loudSegments(mono, 44);
    ASSERT_EQ(segments.size(), 1u) << "a hole";
    const int64_t base = segments.front().first;
    EXPECT_NEAR(double(segments.front().count), 3.0 * 44100, 441) << "skipped or repeated";
    const double full = 20 * std::log10(0.5 / std::sqrt(2.0));
    // A fifth of a second after the place heard at the call, only the new setting (were the
    // queue and the ring played out first, half a second or more of the old).
    EXPECT_NEAR(rmsDb(std::vector<double>(mono.begin() + base + cutAt + 8820,
                                          mono.begin() + base + cutAt + 17640)),
                full - 15, 1.0)
        << "the change waited for the queued sound";
    EXPECT_NEAR(rmsDb(std::vector<double>(mono.begin() + base + lastAt + 11025,
                                          mono.begin() + base + 3 * 44100 - 441)),
                full - 6, 0.5)
        << "the last setting is not the one heard";
    double largest = 0;
    for (int side : {0, 1}) {
        const std::vector<double> x = extract(heard, side);
        for (size_t i = 1; i < x.size(); ++i) {
            largest = std::max(largest, std::abs(x[i] - x[i - 1]));
        }
    }
    EXPECT_LE(largest, 2 * 0.5 * std::sin(M_PI * 1000 / 44100) + 2.0 / 32768);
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
