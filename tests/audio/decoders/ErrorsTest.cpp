// Files that cannot be played give the library's error codes, never a crash; files cut
// short still play what they hold; a file only opens with the family of its real format.

#include "DecoderTestSupport.h"
#include "Tools.h"
#include "audio/Decoder.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

using namespace velmora::audio;
using velmora::test::decodeRest;
using velmora::test::fixtureDir;
using velmora::test::fixturePath;

namespace {

// Each family's extensions, so every per-extension loop reaches every family through
// familyForPath.
const char* const kExtensions[] = {".mp3", ".mp2",  ".mp1", ".mp4", ".aac", ".m4a",  ".aiff",
                                   ".wav", ".flac", ".wv",  ".wma", ".ogg", ".opus", ".webm"};

void writeBytes(const std::string& path, const QByteArray& bytes)
{
    QFile file(QFile::decodeName(path.c_str()));
    // Truncate lets a fixture name be rewritten with new bytes.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray garbage(int size)
{
    // A fixed seed makes the same garbage every run, so a failure can be reproduced.
    std::mt19937 random(1234);
    QByteArray bytes(size, '\0');
    for (char& c : bytes) {
        c = char(random() & 0xff);
    }
    return bytes;
}

// A tone made once per name.
std::string tone(const QString& name, const QStringList& args = {}, int rate = 44100,
                 double seconds = 1.0)
{
    const std::string path = fixturePath(name);
    // Made only when absent from this run's fixture folder, so a name must stand for one set of
    // arguments: a later call with the same name and other arguments gets the first file.
    if (!QFile::exists(QFile::decodeName(path.c_str()))) {
        velmora::test::makeTone(QFile::decodeName(path.c_str()), 440.0, seconds, rate, 2, args);
    }
    return path;
}

TEST(DecoderErrors, MissingFileOrFolderIsAFileError)
{
    const std::string folder = fixturePath("folder.mp3");
    // A folder named like an audio file must fail to open as a file, not as a format.
    QDir().mkpath(QFile::decodeName(folder.c_str()));
    for (const char* ext : kExtensions) {
        SCOPED_TRACE(ext);
        const std::string missing = fixturePath(QStringLiteral("missing") + ext);
        OpenResult r = openDecoder(missing, familyForPath(missing));
        EXPECT_EQ(r.error, Error::FileOpen);
        EXPECT_FALSE(r.decoder);
    }
    EXPECT_EQ(openDecoder(folder, DecoderFamily::General).error, Error::FileOpen);
}

TEST(DecoderErrors, UnreadableFileIsAFileError)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads files whatever their permissions";
    }
    const std::string path = tone("unreadable.wav");
    // An empty permission set leaves no one read access.
    QFile::setPermissions(QFile::decodeName(path.c_str()), QFileDevice::Permissions());
    EXPECT_EQ(openDecoder(path, DecoderFamily::General).error, Error::FileOpen);
}

TEST(DecoderErrors, EmptyAndGarbageFilesAreFormatErrors)
{
    for (const char* ext : kExtensions) {
        SCOPED_TRACE(ext);
        const std::string empty = fixturePath(QStringLiteral("empty") + ext);
        // A zero-length file opens as a file but has no header, so it is a format error.
        writeBytes(empty, {});
        OpenResult r = openDecoder(empty, familyForPath(empty));
        EXPECT_EQ(r.error, Error::Format);
        EXPECT_FALSE(r.decoder);

        const std::string noise = fixturePath(QStringLiteral("garbage") + ext);
        // 16384 random bytes carry no recognisable header for any extension in the list.
        writeBytes(noise, garbage(16384));
        r = openDecoder(noise, familyForPath(noise));
        EXPECT_EQ(r.error, Error::Format);
        EXPECT_FALSE(r.decoder);
    }
}

TEST(DecoderErrors, TruncatedFilesPlayWhatTheyHold)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"cut.wav", {}},  {"cut.aiff", {}},
        {"cut.flac", {}}, {"cut.wv", {}},
        {"cut.mp3", {}},  {"cut.mp2", {"-c:a", "mp2"}},
        {"cut.aac", {}},  {"cut.ogg", {"-c:a", "libvorbis"}},
        {"cut.opus", {}}, {"cut.webm", {}},
        {"cut.wma", {}},  {"cutfast.m4a", {"-movflags", "+faststart"}},
    };
    for (const auto& [name, args] : cases) {
        SCOPED_TRACE(name);
        // Long enough that the cut leaves the headers (Vorbis' are kilobytes) whole.
        const std::string whole = tone(QStringLiteral("whole-") + name, args, 44100, 3.0);
        QFile in(QFile::decodeName(whole.c_str()));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        const std::string cut = fixturePath(name);
        // Keeps the first 60%; e.g. 100000 bytes leave 60000.
        writeBytes(cut, bytes.left(bytes.size() * 6 / 10));

        OpenResult full = openDecoder(whole, familyForPath(whole));
        ASSERT_EQ(full.error, Error::Ok);
        OpenResult r = openDecoder(cut, familyForPath(cut));
        ASSERT_EQ(r.error, Error::Ok);
        const int64_t length = r.decoder->lengthFrames();
        EXPECT_LT(length, full.decoder->lengthFrames());
        // Only a loose lower bound: the cut should leave about 60% of the frames, but some
        // containers lose more.
        EXPECT_GT(length, full.decoder->lengthFrames() / 5); // Ogg drops the partial last page
        const auto samples = decodeRest(*r.decoder);
        // The frames actually decoded must match the length reported for the cut file.
        EXPECT_EQ(int64_t(samples.size()) / r.decoder->channels(), length);
        // Seeking inside the surviving audio must still work.
        EXPECT_TRUE(r.decoder->seek(length / 2));
    }
}

// A tag header whose size runs past the end of the file must not hide the audio after it.
TEST(DecoderErrors, AudioBehindATagHeaderClaimingTooMuchStillPlays)
{
    // The ID3v2 version 0 option writes no ID3v2 tag, so the file starts with audio and any header
    // below is the only tag.
    const std::string clean = tone("untagged.mp3", {"-id3v2_version", "0"}, 44100, 2.0);
    QFile in(QFile::decodeName(clean.c_str()));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray audio = in.readAll();
    OpenResult reference = openDecoder(clean, DecoderFamily::General);
    ASSERT_EQ(reference.error, Error::Ok);

    // Each header is put in front of the untagged audio; the audio must still be found and play in
    // full.
    const struct
    {
        const char* what;
        QByteArray header;
    } cases[] = {
        {"bare header, 256 MB claimed", QByteArray("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 10)},
        {"header and a short frame, 1 MB claimed",
         QByteArray("ID3\x03\x00\x00\x00\x40\x00\x00", 10) + "TIT2\0\0\0\x03\0\0\0ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = fixturePath("overlong-tag.mp3");
        writeBytes(path, c.header + audio);
        OpenResult r = openDecoder(path, DecoderFamily::General);
        ASSERT_EQ(r.error, Error::Ok);
        EXPECT_EQ(r.decoder->rate(), 44100);
        // Allows the length to differ by up to two frames of 1152 samples from the untagged file.
        EXPECT_NEAR(double(r.decoder->lengthFrames()), double(reference.decoder->lengthFrames()),
                    2 * 1152.0);
        const auto samples = decodeRest(*r.decoder);
        // Every frame counted in the length must really be decoded.
        EXPECT_EQ(int64_t(samples.size()) / r.decoder->channels(), r.decoder->lengthFrames());
    }
}

TEST(DecoderErrors, AFileOpensOnlyWithTheFamilyOfItsFormat)
{
    // A real file of one format, copied under an extension whose family does not take it, and the
    // error expected.
    struct Case
    {
        const char* source; // a real file of one format...
        QStringList args;
        int rate;
        const char* renamed; // ...under another family's extension
        Error error;
        bool sourceOpens = true; // false: no family takes this codec in this container
    };
    const Case cases[] = {
        {"real-flac.flac", {}, 44100, "flac-named.mp3", Error::Format},
        {"real-wav.wav", {}, 44100, "wav-named.flac", Error::Format},
        {"real-mp3.mp3", {}, 44100, "mp3-named.wma", Error::Format},
        {"real-wv.wv", {}, 44100, "wv-named.flac", Error::Format},
        {"real-webm.webm", {}, 48000, "webm-named.opus", Error::Format},
        {"real-opus.opus", {}, 48000, "opus-named.webm", Error::Format},
        {"real-wma.wma", {}, 44100, "wma-named.m4a", Error::Format},
        // Right container, codec of another family.
        {"real-vorbis.ogg", {"-c:a", "libvorbis"}, 44100, "vorbis-named.opus", Error::Codec},
        {"real-opus-in-mp4.mp4",
         {"-c:a", "libopus"},
         48000,
         "opus-in-mp4.m4a",
         Error::Codec,
         false},
        {"real-flac-in-ogg.oga", {"-c:a", "flac"}, 44100, "flac-in-ogg.ogg", Error::Codec, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renamed);
        const std::string source = tone(c.source, c.args, c.rate);
        const std::string renamed = fixturePath(c.renamed);
        // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
        QFile::remove(QFile::decodeName(renamed.c_str()));
        ASSERT_TRUE(
            QFile::copy(QFile::decodeName(source.c_str()), QFile::decodeName(renamed.c_str())));
        // The source is checked first, so a failure of the renamed copy comes from the family and
        // not from a bad file.
        if (c.sourceOpens) {
            ASSERT_EQ(openDecoder(source, familyForPath(source)).error, Error::Ok);
        }
        OpenResult r = openDecoder(renamed, familyForPath(renamed));
        // Format where the container itself is foreign to the family, Codec where the container
        // fits but the codec belongs to another family.
        EXPECT_EQ(r.error, c.error);
        EXPECT_FALSE(r.decoder);
    }
}

TEST(DecoderErrors, FileNamesReachTheFileSystemByteForByte)
{
    // One file is renamed to each odd name and back, so only one fixture is needed.
    const std::string source = tone("plain.wav");
    // Not UTF-8, a protocol-like prefix, and a leading dash: all just names.
    const std::string names[] = {fixturePath("caf") + "\xe9-latin1.wav",
                                 fixturePath("http:not-a-url.wav"), fixturePath("concat:a.wav"),
                                 fixturePath("-dash.wav")};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // std::rename takes the raw bytes, so the file on disk has exactly the name the decoder is
        // given.
        ASSERT_EQ(std::rename(source.c_str(), name.c_str()), 0);
        OpenResult r = openDecoder(name, DecoderFamily::General);
        EXPECT_EQ(r.error, Error::Ok);
        // Renamed back so the next name starts from the same source file.
        ASSERT_EQ(std::rename(name.c_str(), source.c_str()), 0);
    }
}

} // namespace
