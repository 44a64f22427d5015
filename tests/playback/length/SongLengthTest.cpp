// Track lengths of generated files through the real decoders.

#include "playback/length/SongLength.h"
#include "ModuleFixture.h"
#include "Tools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmora::playback {
namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// A format-0 MIDI file: one note held for `seconds` at 120 beats a minute (480 ticks a beat).
bool writeMidi(const QString& path, double seconds)
{
    const uint32_t ticks = uint32_t(seconds * 2 * 480);
    QByteArray track;
    auto varLen = [&track](uint32_t v) {
        QByteArray bytes;
        bytes.prepend(char(v & 0x7f));
        while ((v >>= 7) != 0) {
            bytes.prepend(char(0x80 | (v & 0x7f)));
        }
        track += bytes;
    };
    varLen(0);
    track += QByteArray::fromHex("c000"); // program 0
    varLen(0);
    track += QByteArray::fromHex("903c64"); // note on, middle C
    varLen(ticks);
    track += QByteArray::fromHex("803c40"); // note off
    varLen(0);
    track += QByteArray::fromHex("ff2f00");                                // end of track
    QByteArray file = QByteArray::fromHex("4d546864000000060000000101e0"); // MThd, 480 ticks
    file += "MTrk";
    const uint32_t n = uint32_t(track.size());
    file += char(n >> 24);
    file += char(n >> 16);
    file += char(n >> 8);
    file += char(n);
    file += track;
    return writeFile(path, file);
}

class SongLengthTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        struct
        {
            const char* name;
            int rate;
            int channels;
            double seconds;
        } tones[] = {
            {"tone.wav", 44100, 2, 2.5},  {"tone.flac", 48000, 2, 2.5}, {"tone.mp3", 44100, 2, 2.5},
            {"tone.ogg", 44100, 2, 2.5},  {"tone.opus", 48000, 2, 2.5}, {"tone.m4a", 44100, 2, 2.5},
            {"tone.wv", 44100, 1, 2.5},   {"tone.aiff", 22050, 1, 2.5}, {"tone.wma", 44100, 2, 2.5},
            {"tone.webm", 48000, 2, 2.5}, {"TONE.FLAC", 8000, 1, 3.0}};
        for (const auto& t : tones) {
            test::makeTone(dir->filePath(t.name), 440, t.seconds, t.rate, t.channels);
        }
        writeMidi(dir->filePath("note.mid"), 2.0);
        writeMidi(dir->filePath("note.MIDI"), 1.5);
        writeFile(dir->filePath("song.mod"), test::protrackerModule(16)); // 0.12 s a row
        writeFile(dir->filePath("song.s3m"), test::screamTrackerModule(25));
        QFile empty(dir->filePath("empty.mp3"));
        empty.open(QIODevice::WriteOnly);
        QFile garbage(dir->filePath("garbage.flac"));
        garbage.open(QIODevice::WriteOnly);
        garbage.write(QByteArray(4096, '\x5a'));
    }
    static void TearDownTestSuite() { delete dir; }

    static QString file(const char* name) { return dir->filePath(name); }

    static inline QTemporaryDir* dir = nullptr;
    QTemporaryDir programFolder;
    SongLengthCalculator calculator{programFolder.path()};
};

TEST_F(SongLengthTest, LengthOfEachFormatInSeconds)
{
    struct
    {
        const char* name;
        double seconds;
        double tolerance; // lossy codecs may pad their last frame
    } cases[] = {{"tone.wav", 2.5, 1e-9},  {"tone.flac", 2.5, 1e-9}, {"tone.mp3", 2.5, 0.03},
                 {"tone.ogg", 2.5, 0.03},  {"tone.opus", 2.5, 0.03}, {"tone.m4a", 2.5, 0.03},
                 {"tone.wv", 2.5, 1e-9},   {"tone.aiff", 2.5, 1e-9}, {"tone.wma", 2.5, 0.05},
                 {"tone.webm", 2.5, 0.03}, {"TONE.FLAC", 3.0, 1e-9}, {"note.mid", 2.0, 1e-9},
                 {"note.MIDI", 1.5, 1e-9}, {"song.mod", 1.92, 1e-6}, {"song.s3m", 3.0, 1e-6}};
    for (const auto& c : cases) {
        EXPECT_NEAR(calculator.CalculateSongLength(file(c.name)), c.seconds, c.tolerance) << c.name;
    }
}

TEST_F(SongLengthTest, ThreadsMeasureAtOnce)
{
    const char* names[] = {"tone.flac", "tone.mp3", "tone.ogg", "tone.wma"};
    std::vector<double> alone;
    for (const char* name : names) {
        alone.push_back(calculator.CalculateSongLength(file(name)));
    }
    std::vector<double> together(std::size(names));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(names); ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round) {
                together[i] = calculator.CalculateSongLength(file(names[i]));
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(together, alone);
}

TEST_F(SongLengthTest, UnopenableFilesGiveMinusOne)
{
    for (const char* name : {"missing.mp3", "empty.mp3", "garbage.flac", "missing.mid"}) {
        EXPECT_EQ(calculator.CalculateSongLength(file(name)), -1.0) << name;
    }
    EXPECT_EQ(calculator.CalculateSongLength(dir->path()), -1.0);
}

TEST_F(SongLengthTest, MidiWithAndWithoutAFontBesideTheProgram)
{
    const QString midi = file("note.mid");
    const double withDefaultFont = calculator.CalculateSongLength(midi);
    EXPECT_DOUBLE_EQ(withDefaultFont, 2.0);
    EXPECT_TRUE(SongLengthCalculator::optionsFor(midi, programFolder.path()).soundFontPath.empty());

    // A font that does not load leaves the default font in charge.
    const QString font = QDir(programFolder.path()).filePath("midisoundfont.sf2");
    QFile broken(font);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a sound font");
    broken.close();
    EXPECT_EQ(SongLengthCalculator::optionsFor(midi, programFolder.path()).soundFontPath,
              QFile::encodeName(font).toStdString());
    EXPECT_TRUE(SongLengthCalculator::optionsFor(file("tone.wav"), programFolder.path())
                    .soundFontPath.empty());
    EXPECT_DOUBLE_EQ(calculator.CalculateSongLength(midi), withDefaultFont);
}

} // namespace
} // namespace velmora::playback
