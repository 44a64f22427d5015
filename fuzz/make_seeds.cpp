// Writes the seed corpora of the fuzz targets: one folder per target under the folder given.
// Songs come from the test fixtures' writers and tones from the ffmpeg tool; for targets whose
// first byte picks an extension, each seed starts with the byte that picks its own.
#include "MidiFixture.h"
#include "ModuleFixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace velmora::test;

namespace {

// The seed folder from the command line; each target gets a subfolder beneath it.
QString root;
// Counts failed writes and failed ffmpeg runs. The remaining seeds are still written, and any
// failure makes the exit status 1.
int failures = 0;

// Creates the target's folder when missing and writes the seed, replacing any old one; a failed
// open or a short write counts as a failure.
void seed(const QString& target, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(root + "/" + target);
    QFile file(root + "/" + target + "/" + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s/%s\n", qPrintable(target), qPrintable(name));
        ++failures;
    }
}

// Puts the selector byte first. The targets pick their extension as data[0] modulo their list
// size, so picked(2, s3m) on the tags target selects ".s3m" (2 % 3 = 2).
QByteArray picked(int index, const QByteArray& bytes)
{
    return QByteArray(1, char(index)) + bytes;
}

// A twentieth of a second of a tone at 8 kHz, mono unless the codec wants more.
QByteArray tone(const QTemporaryDir& scratch, const QString& name, const QStringList& codec)
{
    // Output goes to the scratch folder, which main's QTemporaryDir removes at exit. The codec
    // options are placed before the path so that they apply to this output.
    const QString path = scratch.filePath(name);
    QStringList args{
        "-hide_banner", "-loglevel", "error", "-y",
        "-f",           "lavfi",     "-i",    "sine=frequency=440:sample_rate=8000:duration=0.05"};
    args << codec << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    QFile file(path);
    // A timeout, a non-zero exit or an unreadable output counts as a failure and yields an empty
    // array; the caller then writes the selector byte alone.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0 ||
        !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ffmpeg could not make %s: %s\n", qPrintable(name),
                     ffmpeg.readAllStandardError().constData());
        ++failures;
        return {};
    }
    return file.readAll();
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument is required; misuse exits with 2, kept apart from 1 for failed seeds.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    root = QFile::decodeName(argv[1]);
    QTemporaryDir scratch;

    // Starts with a byte-order mark and uses CRLF line ends, and carries the largest 64-bit value.
    seed("settings", "typical",
         "\xEF\xBB\xBF[Settings]\r\nShuffle=ON\r\nLoop=OFF\r\nEqualizer4=20\r\n"
         "LastPlayedTime=0x7fffffffffffffff\r\nSourceDirectory=/home/u/M\xC3\xBCzik\r\n\r\n");
    // Mixes a comment, a spaced section and key, a line without "=", a lone CR, the smallest
    // 32-bit and 64-bit values and a two-digit-year date.
    seed("settings", "odd-lines",
         "; comment\n[ settings ]\n  shuffle = off \nnovalue\nEqualizer4=-2147483648\r[Other]\r\n"
         "LimitDate=01/02/03\r\nLastPlayedTime=-9223372036854775808");
    // A byte-order mark, CRLF ends and an empty line between entries; the next seed mixes CR, LF
    // and no final end.
    seed("favorites", "list", "\xEF\xBB\xBF/m/a.mp3\r\n/m/B\xC3\xB6rk.flac\r\n\r\n/m/c.mid\r\n");
    seed("favorites", "line-ends", "/a.mp3\r/b.mp3\n/c.mp3");

    MidiSong song;
    song.tempos = {{0, 500000}, {480, 250000}};
    song.notes = {{0, 240}, {480, 480, 72, 90}};
    song.endTick = 960;
    // The same file seeds the MIDI reader directly and, behind selector 0, the open_midi target.
    const QByteArray midi = standardMidiFile(song);
    seed("midi_file", "song.mid", midi);
    seed("open_midi", "song", picked(0, midi));

    const QByteArray mod = protrackerModule(2);
    const QByteArray s3m = screamTrackerModule(2);
    seed("open_module", "song.mod", picked(0, mod));
    seed("open_module", "song.s3m", picked(1, s3m));

    // Each entry: target, the extension's index in that target's list, file name, codec.
    const struct
    {
        const char* target;
        int pick;
        const char* name;
        QStringList codec;
    } tones[] = {
        {"open_general", 0, "t.mp3", {"-c:a", "libmp3lame", "-b:a", "32k"}},
        {"open_general", 1, "t.wav", {"-c:a", "pcm_s16le"}},
        {"open_general", 2, "t.aiff", {}},
        {"open_general", 3, "t.m4a", {"-c:a", "aac", "-b:a", "24k"}},
        {"open_general", 4, "t.aac", {"-c:a", "aac", "-b:a", "24k"}},
        {"open_general", 5, "t.mp2", {"-ar", "16000", "-c:a", "mp2", "-b:a", "32k"}},
        {"open_flac", 0, "t.flac", {}},
        {"open_wavpack", 0, "t.wv", {}},
        {"open_wma", 0, "t.wma", {"-c:a", "wmav2", "-b:a", "32k"}},
        {"open_opus", 0, "t.ogg", {"-c:a", "libvorbis", "-ar", "22050"}},
        {"open_opus", 1, "t.opus", {"-c:a", "libopus", "-b:a", "16k"}},
        {"open_webm", 0, "t.webm", {"-c:a", "libopus", "-b:a", "16k"}},
    };
    // Each tone becomes a seed even when ffmpeg failed, so every target folder gets its file.
    for (const auto& t : tones) {
        const QByteArray bytes = tone(scratch, t.name, t.codec);
        seed(t.target, t.name, picked(t.pick, bytes));
    }
    // An MP3 with both ID3v2.3 and ID3v1 tags carrying title, artist and track, for the tag
    // readers behind selector 0.
    const QByteArray tagged =
        tone(scratch, "tagged.mp3",
             {"-c:a", "libmp3lame", "-b:a", "32k", "-id3v2_version", "3", "-write_id3v1", "1",
              "-metadata", "title=Song", "-metadata", "artist=Band", "-metadata", "track=3/12"});
    seed("tags", "tagged.mp3", picked(0, tagged));
    seed("tags", "song.mod", picked(1, mod));
    seed("tags", "song.s3m", picked(2, s3m));
    // Returns 1 when any seed failed, even though the others were written.
    return failures == 0 ? 0 : 1;
}
