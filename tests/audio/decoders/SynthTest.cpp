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

void PrintTo(const ModuleCase& c, std::ostream* os)
{
    *os << c.name;
}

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

// Where each note starts. The flute swells in over some 40 ms, so a level threshold finds
// its start late; but the notes of these songs are parted by digital silence (the
// synthesizer writes exact zeros when no voice sounds), so a note starts at the first
// sample that rises out of a silence of 10 ms or more (or out of the start of the song).
std::vector<int64_t> noteOnsets(const std::vector<int16_t>& stereo, int rate)
{
    std::vector<int64_t> onsets;
    int64_t silentFrames = rate; // the start counts as silence
    for (int64_t f = 0; f < int64_t(stereo.size()) / 2; ++f) {
        if (stereo[size_t(2 * f)] == 0 && stereo[size_t(2 * f + 1)] == 0) {
            ++silentFrames;
            continue;
        }
        if (silentFrames >= rate / 100) {
            onsets.push_back(f);
        }
        silentFrames = 0;
    }
    return onsets;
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

        // The first note sounds at A4 from the start; the second starts where the tempo
        // map puts it (1.25 s; at the first tempo it would be 1.5 s).
        const auto first = mono(all, 2, rate / 10, rate * 3 / 10);
        EXPECT_NEAR(velmora::test::dominantFrequency(first, rate), 440.0, 440.0 * 0.03);
        // The synthesizer starts a note on its next 64-frame block, and the attack of this
        // one begins with a few milliseconds below half a step.
        const std::vector<int64_t> onsets = noteOnsets(all, rate);
        ASSERT_EQ(onsets.size(), 2u);
        EXPECT_NEAR(double(onsets[0]) / rate, 0.0, 0.006);
        EXPECT_NEAR(double(onsets[1]) / rate, 1.25, 0.006);
        // Measured against the start of the first note, the second is where it belongs
        // to within one synthesizer block.
        EXPECT_NEAR(double(onsets[1] - onsets[0]) / rate, 1.25, 0.0015);
    }
}

std::vector<int16_t> readFrames(Decoder& d, int64_t frames)
{
    std::vector<int16_t> got(size_t(frames * 2));
    EXPECT_EQ(d.read(got.data(), frames), frames);
    return got;
}

std::vector<int16_t> span(const std::vector<int16_t>& all, int64_t first, int64_t frames)
{
    return {all.begin() + first * 2, all.begin() + (first + frames) * 2};
}

TEST(MidiDecoder, SeeksNearAndFar)
{
    // A note every two seconds, half a second long, for twelve seconds; each note rings
    // out in well under a second.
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
    const int64_t second = rate;

    // Near targets (ahead by at most a few seconds, or early in the song) are rendered
    // through, held notes included, and far targets jump with every controller set: in
    // both cases the samples are exactly those of the decode from the start. Each case
    // starts from where the one before left off; the middle of a note, a note's start and
    // the silence between notes are among the targets.
    struct Case
    {
        int64_t target;
        bool far; // for the trace: which road the seek takes from the position before
    };
    const Case exact[] = {
        {second * 2 + second / 4, false}, // back from the end, into the first 5 s
        {second / 2 - 100, false},        // back, just before a note's end
        {second * 3 + 300, false},        // ahead by under 5 s
        {second * 10 - second / 10, true},
        {second * 6 - second / 5, true}, // back, in the silence before a note
    };
    for (const Case& c : exact) {
        SCOPED_TRACE(testing::Message() << "seek to " << c.target << (c.far ? " (far)" : ""));
        ASSERT_TRUE(d.seek(c.target));
        EXPECT_EQ(readFrames(d, second), span(all, c.target, second));
    }

    // A far jump into a held note leaves that note silent (it is not struck again); the
    // next note, and all after it, sound exactly as from the start.
    const int64_t intoNote = second * 6 + second / 5;
    ASSERT_TRUE(d.seek(intoNote));
    const std::vector<int16_t> got = readFrames(d, second * 2 + second / 2);
    const int64_t silent = second * 8 - intoNote;
    EXPECT_GT(velmora::test::rmsDb(mono(all, 2, intoNote, silent)), -60.0) << "the note rings";
    EXPECT_EQ(span(got, 0, silent), std::vector<int16_t>(size_t(silent * 2), 0));
    EXPECT_EQ(span(got, silent, second / 2), span(all, second * 8, second / 2));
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

// A piano chord at a common velocity through the default font sounds at a level music files
// have (the synthesizer's own default gain left it some 15-30 dB lower), without clipping.
TEST(MidiDecoder, AGeneralMidiChordSoundsAtTheLevelOfOtherMusic)
{
    velmora::test::MidiSong song;
    song.program = 0; // acoustic grand piano
    for (const int key : {60, 64, 67}) {
        song.notes.push_back({0, 960, key, 90});
    }
    song.endTick = 1440;
    const std::string path = writeFixture("chord.mid", velmora::test::standardMidiFile(song));
    OpenResult opened = openDecoder(path, DecoderFamily::Midi);
    ASSERT_EQ(opened.error, Error::Ok);
    const auto all = decodeRest(*opened.decoder);
    const std::vector<double> chord = mono(all, 2, 2205, 22050); // 50 ms to 550 ms
    EXPECT_GT(velmora::test::rmsDb(chord), -28.0);
    EXPECT_LT(velmora::test::peak(chord), 0.99);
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

    // The MIDI synthesizers went back to the cache; one of them, reused, sounds the same.
    OpenResult again = openDecoder(mid, DecoderFamily::Midi);
    ASSERT_EQ(again.error, Error::Ok);
    EXPECT_EQ(decodeRest(*again.decoder), results[1]);
}

} // namespace
