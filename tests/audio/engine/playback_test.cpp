// Listening to the engine through the wav output: what was written is what a device would
// have played, in real time, so these tests use short tones.
#include "CountingFrames.h"
#include "EngineTestSupport.h"
#include "Tools.h"
#include "WavFixture.h"
#include "audio/AudioLibrary.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace velmora::audio;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

class PlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(out.ok()) << "init failed: " << int(lastError()); }

    QString tone(double freq, double seconds, double amplitude = 0.5, int rate = 44100,
                 int channels = 2)
    {
        const QString path = out.file(QString("t%1_%2_%3_%4_%5.wav")
                                          .arg(freq)
                                          .arg(seconds)
                                          .arg(amplitude)
                                          .arg(rate)
                                          .arg(channels));
        makeTone(path, freq, seconds, rate, channels, {}, amplitude);
        return path;
    }

    // A tempo stream over a decoding channel of `path`, as the player builds it.
    Handle tempoStream(const QString& path, uint32_t flags = kFreeSource)
    {
        const Handle source = openFile(path.toStdString(), DecoderFamily::General, kDecode);
        if (!source) {
            return 0;
        }
        sourceHandle = source;
        return createTempoStream(source, flags);
    }

    // Tempo, pitch and rate as the player sets them at every start: the file as it is.
    void setNeutralTempo(Handle h)
    {
        ChannelInfo info;
        ASSERT_TRUE(getInfo(h, info));
        ASSERT_TRUE(setAttribute(h, Attribute::Tempo, 0));
        ASSERT_TRUE(setAttribute(h, Attribute::TempoPitch, 0));
        ASSERT_TRUE(setAttribute(h, Attribute::TempoFreq, float(info.rate)));
    }

    // Plays to the end and returns the loud part of the output, mixed to mono.
    std::vector<double> playToEnd(Handle h, EndWatch& watch, std::chrono::milliseconds limit = 5s)
    {
        watch.wavPath = out.path();
        EXPECT_NE(setEndSync(h, &EndWatch::proc, &watch), 0u);
        EXPECT_TRUE(play(h));
        EXPECT_TRUE(watch.waitFor(1, limit)) << "no end sync";
        std::this_thread::sleep_for(60ms);
        return extract(out.read());
    }

    static double seconds(const std::vector<double>& mono, double thresholdDb = -40)
    {
        const auto segments = loudSegments(mono, 441, thresholdDb);
        if (segments.empty()) {
            return 0;
        }
        return double(segments.back().first + segments.back().count - segments.front().first) /
               44100.0;
    }

    static std::vector<double> loudPart(const std::vector<double>& mono)
    {
        const auto segments = loudSegments(mono);
        if (segments.empty()) {
            return {};
        }
        const auto first = size_t(segments.front().first);
        const auto last = size_t(segments.back().first + segments.back().count);
        return {mono.begin() + ptrdiff_t(first), mono.begin() + ptrdiff_t(last)};
    }

    WavOutput out;
    Handle sourceHandle = 0;
};

TEST_F(PlaybackTest, NeutralChainIsBitExactAndTheEndSyncFollowsTheLastSample)
{
    const QString path = tone(440, 0.4);
    const Handle h = tempoStream(path);
    ASSERT_NE(h, 0u);
    // The player's chain at its neutral settings.
    for (const float centre : {125.0f, 1000.0f, 8000.0f}) {
        const Handle eq = setFx(h, FxType::PeakingEq, 1);
        ASSERT_TRUE(setFxParameters(eq, PeakingEqParameters{centre, 18.0f, 0.0f}));
    }
    const Handle reverb = setFx(h, FxType::Reverb, 1);
    ASSERT_TRUE(setFxParameters(reverb, ReverbParameters{0.0f, -96.0f, 1200.0f, 0.1f}));
    ASSERT_NO_FATAL_FAILURE(setNeutralTempo(h));

    EndWatch watch;
    playToEnd(h, watch);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(watch.count, 1) << "one end, one sync";

    Pcm source;
    ASSERT_TRUE(readWav(path, source));
    const Pcm heard = out.read();
    auto firstSound = [](const Pcm& p) {
        return size_t(
            std::find_if(p.samples.begin(), p.samples.end(), [](int16_t s) { return s != 0; }) -
            p.samples.begin());
    };
    const size_t s0 = firstSound(source) & ~size_t(1);
    const size_t h0 = firstSound(heard) & ~size_t(1);
    ASSERT_LT(h0, heard.samples.size());
    ASSERT_GE(heard.samples.size() - h0, source.samples.size() - s0);
    size_t mismatches = 0;
    for (size_t i = 0; i < source.samples.size() - s0; ++i) {
        mismatches += source.samples[s0 + i] != heard.samples[h0 + i];
    }
    EXPECT_EQ(mismatches, 0u);

    // The sync came after the last sample had been written out.
    const int64_t lastSoundByte = 44 + int64_t(h0 + source.samples.size() - s0) * 2;
    EXPECT_GE(watch.wavBytesAtFirst, lastSoundByte);
    EXPECT_LT(watch.wavBytesAtFirst, lastSoundByte + 44100 * 4 / 5) << "the sync came late";
    EXPECT_EQ(isActive(h), ActiveState::Stopped);
    EXPECT_TRUE(freeStream(h));
    EXPECT_EQ(length(sourceHandle), -1) << "the tempo stream freed its source";
}

// A channel queued behind another starts on the output frame after the other's last: no
// silence between them, here from another rate and channel count. One end sync each.
TEST_F(PlaybackTest, AQueuedChannelFollowsTheLastSampleWithNoGap)
{
    // Whole cycles: both tones end and start on a zero crossing.
    const QString first = out.file("first.wav");
    const QString second = out.file("second.wav");
    ASSERT_TRUE(makeTone(first, 441, 0.6, 44100, 2));
    ASSERT_TRUE(makeTone(second, 882, 0.5, 22050, 1));
    const Handle a = createTempoStream(
        openFile(first.toStdString(), DecoderFamily::General, kDecode), kFreeSource);
    const Handle b = createTempoStream(
        openFile(second.toStdString(), DecoderFamily::General, kDecode), kFreeSource);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EndWatch endA;
    EndWatch endB;
    ASSERT_NE(setEndSync(a, &EndWatch::proc, &endA), 0u);
    ASSERT_NE(setEndSync(b, &EndWatch::proc, &endB), 0u);
    ASSERT_TRUE(play(a));
    ASSERT_TRUE(playAfter(b, a));
    // Queued, it waits: nothing of it is heard while the first plays.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(position(b), 0);
    ASSERT_TRUE(endB.waitFor(1, 5s));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(endA.count, 1);
    EXPECT_EQ(endB.count, 1);

    const std::vector<double> mono = loudPart(extract(out.read()));
    size_t longest = 0;
    size_t run = 0;
    for (const double v : mono) {
        run = std::abs(v) < 1e-3 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // Under 5 ms, what the resampler's start may take.
    EXPECT_LT(longest, 220u);
    EXPECT_NEAR(double(mono.size()) / 44100, 1.1, 0.01);
    freeStream(a);
    freeStream(b);
}

// The wav output has heard what it has written: a position read while the file grows is never
// ahead of the frames written after the reading, nor behind those written before it by more
// than the one period written and not yet counted as played. Across a gapless join the first
// track reaches its end, and the next one leaves its start, only as they are written.
TEST_F(PlaybackTest, PositionIsTheSoundWritten)
{
    constexpr int64_t kTrack = 44100; // frames per file
    constexpr int64_t kPeriod = 44100 / 50;
    ASSERT_TRUE(writeWav(out.file("a.wav"), countingFrames(0, kTrack), 2));
    ASSERT_TRUE(writeWav(out.file("b.wav"), countingFrames(kTrack, kTrack), 2));
    const Handle a = tempoStream(out.file("a.wav"));
    const Handle b = tempoStream(out.file("b.wav"));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EndWatch second;
    ASSERT_NE(setEndSync(b, &EndWatch::proc, &second), 0u);
    const int64_t frameBytes = secondsToBytes(a, 1.0) / 44100;
    // The frames written so far, read as the file grows (whole frames after the header).
    CountedFrames written;
    qint64 taken = 44;
    auto look = [&] {
        QFile file(out.path());
        if (!file.open(QIODevice::ReadOnly) || !file.seek(taken)) {
            return;
        }
        const QByteArray data = file.read((file.size() - taken) / 4 * 4);
        std::vector<int16_t> samples(size_t(data.size() / 2));
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = qFromLittleEndian<int16_t>(data.constData() + 2 * i);
        }
        taken += data.size();
        written.add(samples);
    };
    ASSERT_TRUE(play(a));
    ASSERT_TRUE(playAfter(b, a));
    int64_t ahead = INT64_MIN;
    int64_t behind = INT64_MIN;
    int readings = 0;
    for (int i = 0; i < 2000 && !second.waitFor(1, 3ms); ++i) {
        look();
        const int64_t before = written.heard();
        const int64_t positionA = position(a) / frameBytes;
        const int64_t positionB = position(b) / frameBytes;
        look();
        if (before > 0) {
            const int64_t at = positionB > 0 ? kTrack + positionB : positionA;
            ahead = std::max(ahead, at - written.heard());
            behind = std::max(behind, before - at);
            ++readings;
        }
    }
    ASSERT_TRUE(second.waitFor(1, 1ms));
    look();
    EXPECT_EQ(written.heard(), 2 * kTrack);
    EXPECT_EQ(written.outOfOrder(), 0);
    ASSERT_GT(readings, 50);
    EXPECT_LE(ahead, 0) << "frames ahead of the sound written";
    EXPECT_LE(behind, kPeriod) << "frames behind the sound written";
    freeStream(a);
    freeStream(b);
}

TEST_F(PlaybackTest, TempoPitchAndRateChangeWhatIsHeard)
{
    const QString path = tone(440, 0.6);
    struct Case
    {
        Attribute attribute;
        float value;
        double frequency;
        double duration;
    };
    const Case cases[] = {
        {Attribute::TempoPitch, 12.0f, 880.0, 0.6},
        {Attribute::Tempo, 100.0f, 440.0, 0.3},
        {Attribute::TempoFreq, 66150.0f, 660.0, 0.4},
    };
    for (const Case& c : cases) {
        const Handle h = tempoStream(path);
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(setAttribute(h, c.attribute, c.value));
        const auto before = out.read().frames();
        EndWatch watch;
        playToEnd(h, watch);
        const auto mono = extract(out.read(), -1, before);
        const auto loud = loudPart(mono);
        EXPECT_NEAR(dominantFrequency(loud, 44100), c.frequency, c.frequency * 0.02)
            << int(c.attribute);
        EXPECT_NEAR(seconds(mono, -30), c.duration, 0.04) << int(c.attribute);
        freeStream(h);
    }
}

// A tone at the neutral settings goes straight from the decoder into the ring; a tempo setting
// changed while it plays must still be heard at once through the whole chain, and the neutral
// setting again plays the samples unchanged, from where the sound was.
TEST_F(PlaybackTest, ATempoChangeWhilePlayingIsHeardAtOnceAndNeutralAgainIsBitExact)
{
    const QString path = tone(441, 2.0);
    const Handle h = tempoStream(path);
    ASSERT_NE(h, 0u);
    ASSERT_NO_FATAL_FAILURE(setNeutralTempo(h));
    EndWatch watch;
    watch.wavPath = out.path();
    ASSERT_NE(setEndSync(h, &EndWatch::proc, &watch), 0u);
    const int64_t start = out.read().frames();
    ASSERT_TRUE(play(h));
    auto waitFor = [](const auto& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return position(h) >= secondsToBytes(h, 0.4); }));
    ASSERT_TRUE(setAttribute(h, Attribute::TempoPitch, 12));
    const int64_t pitched = out.read().frames();
    ASSERT_TRUE(waitFor([&] { return out.read().frames() >= pitched + 22050; }));
    ASSERT_TRUE(setAttribute(h, Attribute::TempoPitch, 0));
    const int64_t neutral = out.read().frames();
    ASSERT_TRUE(watch.waitFor(1, 10s));
    const Pcm heard = out.read();

    // Past the period being written when each call returned and the declick ramp, only the
    // new sound is heard.
    const int64_t settled = 882 + 441;
    const auto afterPitch = extract(heard, -1, pitched + settled, 8820);
    EXPECT_LT(bandDb(afterPitch, 44100, 400, 480), rmsDb(afterPitch) - 30) << "the old pitch";
    EXPECT_NEAR(dominantFrequency(afterPitch, 44100), 882, 882 * 0.02);
    const auto afterNeutral = extract(heard, -1, neutral + settled, 8820);
    EXPECT_LT(bandDb(afterNeutral, 44100, 840, 920), rmsDb(afterNeutral) - 30) << "still pitched";
    EXPECT_NEAR(dominantFrequency(afterNeutral, 44100), 441, 441 * 0.02);

    // Nothing lost or repeated at either change: the two seconds of the tone, all heard.
    const auto segments = loudSegments(extract(heard, -1, start));
    ASSERT_FALSE(segments.empty());
    EXPECT_NEAR(double(segments.back().first + segments.back().count - segments.front().first) /
                    44100,
                2.0, 0.03);

    // Back at neutral, the samples are the file's own: a fifth of a second of them, found
    // where they line up with the file (the tone repeats every 100 frames).
    Pcm source;
    ASSERT_TRUE(readWav(path, source));
    const size_t from = size_t(neutral + settled) * 2;
    const size_t run = 8820 * 2;
    ASSERT_LT(from + run, heard.samples.size());
    bool found = false;
    for (size_t at = 0; at + run < source.samples.size() && at < 200 * 2 && !found; at += 2) {
        found = std::equal(heard.samples.begin() + ptrdiff_t(from),
                           heard.samples.begin() + ptrdiff_t(from + run),
                           source.samples.begin() + ptrdiff_t(at + 44100));
    }
    EXPECT_TRUE(found) << "the neutral sound is not the file's samples";
    freeStream(h);
}

TEST_F(PlaybackTest, LoopRestartsAndSyncsAtEachPass)
{
    const Handle h = tempoStream(tone(440, 0.3), kFreeSource | kLoop);
    ASSERT_NE(h, 0u);
    EndWatch watch;
    ASSERT_NE(setEndSync(h, &EndWatch::proc, &watch), 0u);
    ASSERT_TRUE(play(h));
    ASSERT_TRUE(watch.waitFor(2, 2s));
    EXPECT_EQ(isActive(h), ActiveState::Playing);
    const int64_t pos = position(h);
    EXPECT_LT(pos, length(h)) << "position restarts with each pass";
    ASSERT_TRUE(freeStream(h));
}

TEST_F(PlaybackTest, SetPositionStartsThereAndPlayResumes)
{
    const Handle h = tempoStream(tone(440, 1.0));
    ASSERT_NE(h, 0u);
    const int64_t target = secondsToBytes(h, 0.6);
    ASSERT_TRUE(setPosition(h, target));
    EXPECT_EQ(position(h), target);
    EndWatch watch;
    const auto mono = playToEnd(h, watch);
    EXPECT_NEAR(seconds(mono), 0.4, 0.03);
    EXPECT_EQ(position(h), length(h));

    // Pause keeps the place; play goes on from it.
    const auto before = out.read().frames();
    ASSERT_TRUE(setPosition(h, secondsToBytes(h, 0.2)));
    ASSERT_TRUE(play(h));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(pause(h));
    EXPECT_EQ(isActive(h), ActiveState::Paused);
    const double pausedAt = bytesToSeconds(h, position(h));
    EXPECT_NEAR(pausedAt, 0.5, 0.08);
    std::this_thread::sleep_for(200ms);
    EXPECT_DOUBLE_EQ(bytesToSeconds(h, position(h)), pausedAt);
    ASSERT_TRUE(play(h));
    ASSERT_TRUE(watch.waitFor(2, 3s));
    std::this_thread::sleep_for(60ms);
    const auto segments = loudSegments(extract(out.read(), -1, before));
    int64_t heard = 0;
    for (const auto& s : segments) {
        heard += s.count;
    }
    EXPECT_NEAR(double(heard) / 44100, 0.8, 0.04) << "nothing lost or repeated across the pause";
    freeStream(h);
}

TEST_F(PlaybackTest, EqGainAtItsCentreHoldsThroughTheChain)
{
    const Handle h = tempoStream(tone(1000, 0.5, 0.1));
    ASSERT_NE(h, 0u);
    const Handle eq = setFx(h, FxType::PeakingEq, 1);
    ASSERT_TRUE(setFxParameters(eq, PeakingEqParameters{1000.0f, 12.0f, 12.0f}));
    EndWatch watch;
    const auto loud = loudPart(playToEnd(h, watch));
    ASSERT_GT(loud.size(), 10000u);
    const std::vector<double> middle(loud.begin() + 4410, loud.end() - 4410);
    const double expected = 20 * std::log10(0.1 / std::sqrt(2.0)) + 12.0;
    EXPECT_NEAR(rmsDb(middle), expected, 0.5);
    freeStream(h);
}

// An effect changed while a tone plays is heard at once, not after the sound already made:
// that is made again from where it is heard and crossfaded, with nothing skipped, repeated or
// clicking; a dragged band's many changes end on its last setting.
TEST_F(PlaybackTest, AnEffectChangeIsHeardAtOnceAndADraggedBandEndsOnItsLastSetting)
{
    const QString path = tone(1000, 3.0);
    const Handle h = tempoStream(path);
    ASSERT_NE(h, 0u);
    const Handle eq = setFx(h, FxType::PeakingEq, 1);
    auto band = [&](float gain) {
        return setFxParameters(eq, PeakingEqParameters{1000.0f, 12.0f, gain});
    };
    ASSERT_TRUE(band(0.0f));
    ASSERT_NO_FATAL_FAILURE(setNeutralTempo(h));
    EndWatch watch;
    watch.wavPath = out.path();
    ASSERT_NE(setEndSync(h, &EndWatch::proc, &watch), 0u);
    ASSERT_TRUE(play(h));
    auto heardFrame = [&] { return position(h) / 4; };
    auto waitFor = [&](int64_t frame) {
        for (int i = 0; i < 1000 && heardFrame() < frame; ++i) {
            std::this_thread::sleep_for(5ms);
        }
        return heardFrame() >= frame;
    };
    ASSERT_TRUE(waitFor(44100 * 6 / 10));
    const int64_t cutAt = heardFrame();
    ASSERT_TRUE(band(-15.0f));
    ASSERT_TRUE(waitFor(cutAt + 44100 * 4 / 10));
    // A dragged slider: a change every few milliseconds, ending on -6 dB.
    for (int i = 0; i < 24; ++i) {
        ASSERT_TRUE(band(-15.0f + 0.5f * float(i)));
        std::this_thread::sleep_for(8ms);
    }
    ASSERT_TRUE(band(-6.0f));
    const int64_t lastAt = heardFrame();
    ASSERT_LT(lastAt, 44100 * 5 / 2) << "no room left to listen";
    ASSERT_TRUE(watch.waitFor(1, 10s));
    std::this_thread::sleep_for(60ms);

    Pcm source;
    ASSERT_TRUE(readWav(path, source));
    const Pcm heard = out.read();
    auto firstSound = [](const Pcm& p) {
        return int64_t(std::find_if(p.samples.begin(), p.samples.end(),
                                    [](int16_t s) { return s != 0; }) -
                       p.samples.begin()) /
               2;
    };
    // Output frame of the tone's frame 0.
    const int64_t base = firstSound(heard) - firstSound(source);
    ASSERT_GE(base, 0);
    ASSERT_GE(heard.frames(), base + source.frames());

    // Up to the change, the file's own samples.
    EXPECT_TRUE(std::equal(source.samples.begin(), source.samples.begin() + cutAt * 2,
                           heard.samples.begin() + base * 2))
        << "the sound before the change was touched";
    // A tenth of a second after the place heard at the call, only the new setting: the tone's
    // -9 dB less the band's 15.
    const double full = rmsDb(extract(source, -1, 0, 44100));
    EXPECT_NEAR(rmsDb(extract(heard, -1, base + cutAt + 4410, 8820)), full - 15, 0.5)
        << "the change came late";
    EXPECT_NEAR(
        rmsDb(extract(heard, -1, base + lastAt + 6615, source.frames() - lastAt - 6615 - 441)),
        full - 6, 0.3)
        << "the last setting is not the one heard";

    // The whole tone, once, in one piece: nothing skipped or repeated at any change.
    const auto segments = loudSegments(extract(heard, -1, base), 44);
    ASSERT_EQ(segments.size(), 1u) << "a hole";
    EXPECT_NEAR(double(segments.front().count), double(source.frames()), 44);
    int64_t lastSound = heard.frames() - 1;
    while (lastSound > 0 && heard.samples[size_t(lastSound * 2)] == 0 &&
           heard.samples[size_t(lastSound * 2 + 1)] == 0) {
        --lastSound;
    }
    EXPECT_NEAR(double(lastSound - base), double(source.frames() - 1), 2);
    // No step from one sample to the next larger than the tone's own.
    double largest = 0;
    for (int side : {0, 1}) {
        const std::vector<double> x = extract(heard, side, base);
        for (size_t i = 1; i < x.size(); ++i) {
            largest = std::max(largest, std::abs(x[i] - x[i - 1]));
        }
    }
    EXPECT_LE(largest, 2 * 0.5 * std::sin(M_PI * 1000 / 44100) + 2.0 / 32768);
    freeStream(h);
}

TEST_F(PlaybackTest, AnalysisReadsTheSoundBeingPlayed)
{
    const Handle h = tempoStream(tone(1000, 1.0, 0.5));
    ASSERT_NE(h, 0u);
    float levels[2];
    EXPECT_FALSE(getLevel(h, levels, 0.2f));
    EXPECT_EQ(lastError(), Error::NoPlay);
    ASSERT_TRUE(play(h));
    std::this_thread::sleep_for(450ms);

    float fft[512];
    ASSERT_GT(getData(h, fft, kDataFft1024), 0);
    EXPECT_EQ(std::max_element(fft, fft + 512) - fft, std::lround(1000.0 * 1024 / 44100));

    ASSERT_TRUE(getLevel(h, levels, 0.2f));
    const float expected = 0.5f / std::sqrt(2.0f);
    EXPECT_NEAR(levels[0], expected, 0.01);
    EXPECT_NEAR(levels[1], expected, 0.01);

    int16_t wave[1024];
    EXPECT_EQ(getData(h, wave, 2048), 2048) << "512 stereo frames";

    // The wav file is valid while it grows: its header counts the data written so far.
    QFile wav(out.path());
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    ASSERT_GT(bytes.size(), 44);
    auto le32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_LE(le32(40), quint32(bytes.size() - 44));
    EXPECT_GE(le32(40) + 44100 * 4 / 10, quint32(bytes.size() - 44))
        << "sizes keep up with the data";
    EXPECT_EQ(le32(4), le32(40) + 36);
    EXPECT_GT(*std::max_element(wave, wave + 1024), 10000);
    stop(h);
    EXPECT_EQ(isActive(h), ActiveState::Stopped);
    freeStream(h);
}

TEST_F(PlaybackTest, PushStreamPlaysWhatIsPushed)
{
    const Handle h = createPushStream(22050, 1, 0);
    ASSERT_NE(h, 0u);
    std::vector<int16_t> pcm(size_t(22050 * 0.3));
    for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = int16_t(16000 * std::sin(2 * M_PI * 660 * double(i) / 22050));
    }
    EndWatch watch;
    watch.wavPath = out.path();
    ASSERT_NE(setEndSync(h, &EndWatch::proc, &watch), 0u);
    ASSERT_TRUE(play(h));
    const size_t half = pcm.size() / 2;
    ASSERT_GE(pushData(h, pcm.data(), uint32_t(half * 2), false), 0);
    std::this_thread::sleep_for(50ms);
    ASSERT_GE(pushData(h, pcm.data() + half, uint32_t((pcm.size() - half) * 2), true), 0);
    ASSERT_TRUE(watch.waitFor(1, 3s));
    std::this_thread::sleep_for(60ms);
    const auto mono = extract(out.read());
    EXPECT_NEAR(dominantFrequency(loudPart(mono), 44100), 660, 10);
    EXPECT_NEAR(seconds(mono), 0.3, 0.04);
    freeStream(h);
}

TEST_F(PlaybackTest, VolumeAttributeAndOutputVolumeScaleTheSides)
{
    ASSERT_TRUE(outputVolumeSupported());
    ASSERT_TRUE(setOutputVolume(65535u | (0u << 16)));
    uint32_t lr = 0;
    ASSERT_TRUE(getOutputVolume(lr));
    EXPECT_EQ(lr, 65535u);
    const Handle h = tempoStream(tone(440, 0.3, 0.5));
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(setAttribute(h, Attribute::Volume, 0.5f));
    EndWatch watch;
    playToEnd(h, watch);
    const Pcm heard = out.read();
    const auto left = loudPart(extract(heard, 0));
    EXPECT_NEAR(rmsDb(left), 20 * std::log10(0.25 / std::sqrt(2.0)), 0.3);
    EXPECT_LT(peak(extract(heard, 1)), 1e-4) << "right side muted";
    freeStream(h);
}

} // namespace
