// Synthesised formats: tracker modules (libopenmpt) and MIDI (FluidSynth), on files written
// by the test itself.

#include "AudioAnalysis.h"
#include "DecoderTestSupport.h"
#include "MidiFixture.h"
#include "ModuleFixture.h"
#include "audio/Decoder.h"
#include "audio/decoders/SoundFontCache.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

using namespace velmora::audio;
using velmora::test::decodeRest;
using velmora::test::fixturePath;
using velmora::test::mono;

namespace {

std::string writeFixture(const QString& name, const QByteArray& bytes)
{
    const std::string path = fixturePath(name);
    QFile file(QFile::decodeName(path.c_str()));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

double relativeDifferenceDb(const std::vector<int16_t>& got, const std::vector<int16_t>& want)
{
    const auto g = mono(got, 2);
    const auto w = mono(want, 2);
    std::vector<double> diff(g.size());
    for (size_t i = 0; i < g.size(); ++i) {
        diff[i] = g[i] - w[i];
    }
    return velmora::test::rmsDb(diff) - velmora::test::rmsDb(w);
}

// Reads `frames` after seeking and compares with the same span of a decode from the start.
void expectSeekMatches(Decoder& d, const std::vector<int16_t>& all, int64_t target, int64_t frames,
                       double maxDifferenceDb)
{
    SCOPED_TRACE(testing::Message() << "seek to " << target);
    ASSERT_TRUE(d.seek(target));
    std::vector<int16_t> got(size_t(frames * 2));
    ASSERT_EQ(d.read(got.data(), frames), frames);
    const std::vector<int16_t> want(all.begin() + target * 2, all.begin() + (target + frames) * 2);
    EXPECT_LT(relativeDifferenceDb(got, want), maxDifferenceDb);
}

struct ModuleCase
{
    const char* name;
    QByteArray (*write)(int rows);
    double (*toneHz)();
};

class ModuleTest : public ::testing::TestWithParam<ModuleCase>
{};

TEST_P(ModuleTest, PlaysTheSongOnceWithExactLengthAndSeeks)
{
    const ModuleCase& c = GetParam();
    const int rows = 16; // 16 rows at speed 6, 125 BPM: 1.92 s
    const std::string path = writeFixture(c.name, c.write(rows));
    ASSERT_EQ(familyForPath(path), DecoderFamily::Module);
    for (int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        DecoderOptions options;
        options.synthRate = rate;
        OpenResult opened = openDecoder(path, DecoderFamily::Module, options);
        ASSERT_EQ(opened.error, Error::Ok);
        Decoder& d = *opened.decoder;
        EXPECT_EQ(d.rate(), rate);
        EXPECT_EQ(d.channels(), 2);
        EXPECT_NEAR(d.lengthFrames(), 1.92 * rate, rate * 0.01);
        const std::vector<int16_t> all = decodeRest(d, 777);
        ASSERT_EQ(int64_t(all.size()) / 2, d.lengthFrames());
        const auto middle = mono(all, 2, rate / 4, rate);
        EXPECT_NEAR(velmora::test::dominantFrequency(middle, rate), c.toneHz(), c.toneHz() * 0.01);
        EXPECT_GT(velmora::test::rmsDb(middle), -30.0);

        for (int64_t target : {int64_t(rate) + 13, int64_t(rate) / 3, int64_t(0)}) {
            expectSeekMatches(d, all, target, 2048, -30.0);
        }
        EXPECT_TRUE(d.seek(d.lengthFrames()));
        int16_t scratch[4];
        EXPECT_EQ(d.read(scratch, 2), 0);
        EXPECT_FALSE(d.seek(d.lengthFrames() + 1));
    }
    DecoderOptions noRamping;
    noRamping.ramping = false;
    OpenResult plain = openDecoder(path, DecoderFamily::Module, noRamping);
    ASSERT_EQ(plain.error, Error::Ok);
    EXPECT_EQ(int64_t(decodeRest(*plain.decoder).size()) / 2, plain.decoder->lengthFrames());
}

INSTANTIATE_TEST_SUITE_P(Trackers, ModuleTest,
                         ::testing::Values(ModuleCase{"tone.mod", velmora::test::protrackerModule,
                                                      velmora::test::protrackerToneHz},
                                           ModuleCase{"tone.s3m",
                                                      velmora::test::screamTrackerModule,
                                                      velmora::test::screamTrackerToneHz}),
                         [](const auto& info) { return std::string(info.param.name).substr(5); });

// 120 BPM for two quarters (1 s), then 240 BPM for four (0.5 s): 1.5 s in all. One note
// in each part.
velmora::test::MidiSong tempoChangeSong()
{
    velmora::test::MidiSong song;
    song.tempos = {{0, 500000}, {960, 250000}};
    song.notes = {{0, 480}, {1440, 240}};
    song.endTick = 1920;
    return song;
}

TEST(MidiDecoder, LengthFollowsTheTempoMapExactly)
{
    const std::string path =
        writeFixture("tempo.mid", velmora::test::standardMidiFile(tempoChangeSong()));
    ASSERT_EQ(familyForPath(path), DecoderFamily::Midi);
    for (int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        DecoderOptions options;
        options.synthRate = rate;
        OpenResult opened = openDecoder(path, DecoderFamily::Midi, options);
        ASSERT_EQ(opened.error, Error::Ok);
        Decoder& d = *opened.decoder;
        EXPECT_EQ(d.rate(), rate);
        EXPECT_EQ(d.channels(), 2);
        EXPECT_EQ(d.lengthFrames(), rate * 3 / 2);
        const std::vector<int16_t> all = decodeRest(d, 1000);
        ASSERT_EQ(int64_t(all.size()) / 2, d.lengthFrames());

        // The first note sounds at A4; the second starts where the tempo map says (1.25 s).
        const auto first = mono(all, 2, rate / 10, rate * 3 / 10);
        EXPECT_NEAR(velmora::test::dominantFrequency(first, rate), 440.0, 440.0 * 0.03);
        const auto segments = velmora::test::loudSegments(mono(all, 2), rate / 200, -40.0);
        ASSERT_GE(segments.size(), 2u) << segments.size();
        EXPECT_NEAR(double(segments.back().first) / rate, 1.25, 0.01);
    }
}

TEST(MidiDecoder, SeeksNearAndFar)
{
    // A note every two seconds, half a second long, for twelve seconds.
    velmora::test::MidiSong song;
    for (int beat = 0; beat < 24; beat += 4) {
        song.notes.push_back({beat * 480, 480});
    }
    song.endTick = 24 * 480;
    const std::string path = writeFixture("long.mid", velmora::test::standardMidiFile(song));
    OpenResult opened = openDecoder(path, DecoderFamily::Midi);
    ASSERT_EQ(opened.error, Error::Ok);
    Decoder& d = *opened.decoder;
    const int rate = d.rate();
    ASSERT_EQ(d.lengthFrames(), int64_t(rate) * 12);
    const std::vector<int16_t> all = decodeRest(d);

    // Near targets are rendered through: the same sound, notes held across included.
    expectSeekMatches(d, all, rate * 2 + rate / 4, 4096, -30.0);
    expectSeekMatches(d, all, rate / 2 - 100, 4096, -30.0);
    // Far targets jump: the next note starts on the frame it would have.
    for (int64_t target : {int64_t(rate) * 10 - rate / 10, int64_t(rate) * 6 - rate / 5}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(d.seek(target));
        std::vector<int16_t> got(static_cast<size_t>(rate)); // half a second of stereo
        ASSERT_EQ(d.read(got.data(), rate / 2), rate / 2);
        const auto segments = velmora::test::loudSegments(mono(got, 2), 32, -40.0);
        ASSERT_FALSE(segments.empty());
        const int64_t onset = target + segments.front().first;
        const int64_t expected = (target / rate + 1) * rate;
        EXPECT_NEAR(double(onset), double(expected), rate * 0.004);
    }
}

TEST(MidiDecoder, SoundFontIsLoadedOnceAndAMissingOneFallsBack)
{
    const std::string path =
        writeFixture("cache.mid", velmora::test::standardMidiFile(tempoChangeSong()));
    auto& cache = velmora::audio::detail::SoundFontCache::instance();
    {
        OpenResult warm = openDecoder(path, DecoderFamily::Midi);
    }
    const int64_t loads = cache.fontLoads();
    for (int i = 0; i < 3; ++i) {
        OpenResult again = openDecoder(path, DecoderFamily::Midi);
        ASSERT_EQ(again.error, Error::Ok);
    }
    EXPECT_EQ(cache.fontLoads(), loads);

    DecoderOptions missing;
    missing.soundFontPath = fixturePath("no-such-font.sf2");
    OpenResult fallback = openDecoder(path, DecoderFamily::Midi, missing);
    ASSERT_EQ(fallback.error, Error::Ok);
    const auto all = decodeRest(*fallback.decoder);
    EXPECT_GT(velmora::test::rmsDb(mono(all, 2, 4410, 8820)), -40.0) << "default font plays";
}

TEST(SynthDecoders, BadFilesGiveFormatErrors)
{
    const QByteArray noise = QByteArray(4096, '\x5a');
    const QByteArray midi = velmora::test::standardMidiFile(tempoChangeSong());
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty.mod", {}},        {"garbage.mod", noise},
        {"empty.s3m", {}},        {"garbage.s3m", noise},
        {"empty.mid", {}},        {"garbage.midi", noise},
        {"midi-named.mod", midi}, {"header-only.mid", midi.left(10)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string path = writeFixture(name, bytes);
        OpenResult r = openDecoder(path, familyForPath(path));
        EXPECT_EQ(r.error, Error::Format);
        EXPECT_FALSE(r.decoder);
    }
    EXPECT_EQ(openDecoder(fixturePath("missing.mid"), DecoderFamily::Midi).error, Error::FileOpen);
    EXPECT_EQ(openDecoder(fixturePath("missing.mod"), DecoderFamily::Module).error,
              Error::FileOpen);

    // Cut inside the note track: plays up to the last whole event (the tempo track, whole,
    // still sets the end).
    const std::string cut = writeFixture("cut.mid", midi.left(midi.size() - 6));
    OpenResult r = openDecoder(cut, DecoderFamily::Midi);
    ASSERT_EQ(r.error, Error::Ok);
    EXPECT_LE(r.decoder->lengthFrames(), r.decoder->rate() * 3 / 2);
    EXPECT_EQ(int64_t(decodeRest(*r.decoder).size()) / 2, r.decoder->lengthFrames());
}

TEST(SynthDecoders, DecodersOnSeveralThreadsAgree)
{
    const std::string mid =
        writeFixture("threads.mid", velmora::test::standardMidiFile(tempoChangeSong()));
    const std::string mod = writeFixture("threads.mod", velmora::test::protrackerModule(8));
    std::vector<std::vector<int16_t>> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&, i] {
            OpenResult r =
                openDecoder(i % 2 ? mid : mod, i % 2 ? DecoderFamily::Midi : DecoderFamily::Module);
            if (r.decoder) {
                results[i] = decodeRest(*r.decoder);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_FALSE(results[0].empty());
    EXPECT_FALSE(results[1].empty());
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[1], results[3]);
}

} // namespace
