// Tag text in the player's tag-format language, read from files tagged by ffmpeg in each
// container's own way (ID3v2, Vorbis comments, MP4 atoms, ASF, APE, RIFF INFO, Matroska).

#include "DecoderTestSupport.h"
#include "Tools.h"
#include "audio/Decoder.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

using namespace velmora::audio;
using velmora::test::fixturePath;

namespace {

// Seven codes joined by '|', so a file with none of the tags reads as the six bars "||||||". The
// track value "3/12" is expected to read as "3", and the date "2021-05-03" as "2021".
const char* const kAllTags = "%TRCK|%TITL|%ARTI|%ALBM|%GNRE|%YEAR|%CMNT";
// Holds multi-byte UTF-8 sequences, so a reader that hands back any other encoding fails the
// comparison.
const char* const kTitle = "Caf\xc3\xa9 \xe2\x80\x94 \xe6\x9d\xb1\xe4\xba\xac"; // Café — 東京

// Passed to ffmpeg after each case's own codec arguments by makeFixture.
const QStringList kMetadata = {
    "-metadata", QStringLiteral("title=") + QString::fromUtf8(kTitle),
    "-metadata", "artist=The Artist",
    "-metadata", "album=An Album",
    "-metadata", "genre=Jazz",
    "-metadata", "date=2021-05-03",
    "-metadata", "comment=A comment",
    "-metadata", "track=3/12",
};

// One container under test: the fixture's file name, extra ffmpeg arguments, and the text kAllTags
// must read back.
struct TagCase
{
    const char* file;
    QStringList args;
    std::string expected; // kAllTags read from the file
};

// GoogleTest calls this to print a parameter in failure messages; only the file name is shown
// instead of the raw struct.
void PrintTo(const TagCase& c, std::ostream* os)
{
    *os << c.file;
}

// The seven values in kAllTags order, joined by '|'.
std::string everyTag()
{
    return std::string("3|") + kTitle + "|The Artist|An Album|Jazz|2021|A comment";
}

const TagCase kCases[] = {
    {"tagged.mp3", {"-c:a", "libmp3lame"}, everyTag()},
    {"tagged.flac", {}, everyTag()},
    {"tagged.ogg", {"-c:a", "libvorbis"}, everyTag()},
    {"tagged-opus.ogg", {"-c:a", "libopus"}, everyTag()},
    {"tagged.opus", {"-c:a", "libopus"}, everyTag()},
    {"tagged.m4a", {"-c:a", "aac"}, everyTag()},
    {"tagged.wav", {}, everyTag()},
    {"tagged.aiff", {"-write_id3v2", "1"}, everyTag()},
    {"tagged.wv", {}, everyTag()},
    {"tagged.webm", {"-c:a", "libopus"}, everyTag()},
    {"tagged.aac", {"-c:a", "aac", "-write_id3v2", "1"}, everyTag()},
    // ffmpeg writes the date and comment of ASF under names no WMA reader knows.
    {"tagged.wma", {"-c:a", "wmav2"}, std::string("3|") + kTitle + "|The Artist|An Album|Jazz||"},
};

// Builds the 0.3 s, 440 Hz stereo tone at 44.1 kHz only when the file is absent. An existing
// fixture is reused across tests and runs, whatever arguments made it.
std::string makeFixture(const TagCase& c)
{
    const std::string path = fixturePath(c.file);
    if (!QFile::exists(QFile::decodeName(path.c_str()))) {
        velmora::test::makeTone(QFile::decodeName(path.c_str()), 440.0, 0.3, 44100, 2,
                                c.args + kMetadata);
    }
    return path;
}

class TagFormatTest : public ::testing::TestWithParam<TagCase>
{};

TEST_P(TagFormatTest, ReadsEveryTagAsUtf8)
{
    const TagCase& c = GetParam();
    const std::string path = makeFixture(c);
    EXPECT_EQ(readTags(path, kAllTags), c.expected);
}

// GoogleTest names may hold only letters, digits and '_'. The generator maps '.' and '-' to '_',
// so "tagged-opus.ogg" becomes "tagged_opus_ogg".
INSTANTIATE_TEST_SUITE_P(Containers, TagFormatTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& ch : name) {
                                 if (ch == '.' || ch == '-') {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

TEST(ReadTags, TextAroundTheCodesIsCopied)
{
    const std::string path = makeFixture(kCases[0]);
    // The '\r' separators and labels pass through unchanged between the expanded codes.
    EXPECT_EQ(readTags(path, "Title: %TITL\rArtist: %ARTI\r"),
              std::string("Title: ") + kTitle + "\rArtist: The Artist\r");
    EXPECT_EQ(readTags(path, "no codes at all"), "no codes at all");
    // A code this reader does not know reads as an absent tag; anything that is not a code
    // (lower case, too short, a lone sign) is copied.
    EXPECT_EQ(readTags(path, "[%COMP]"), "[]");
    // "%titl" is lower case, the '%' in "100% " is a lone sign, and "%TIT" has only three letters,
    // so all three are copied as text.
    EXPECT_EQ(readTags(path, "%titl 100% %TIT"), "%titl 100% %TIT");
    // Codes may touch: "3" then "2021", with the trailing lone '%' copied, gives "32021%".
    EXPECT_EQ(readTags(path, "%TRCK%YEAR%"), "32021%");
    EXPECT_EQ(readTags(path, ""), "");
}

// Six inputs that hold no usable tags must read as empty values rather than fail: stripped
// metadata, a zero-byte file, 8 KB of one repeated byte, a folder, a missing path and an empty
// path.
TEST(ReadTags, FilesWithoutTagsGiveEmptyTags)
{
    const std::string untagged = fixturePath("untagged.mp3");
    // "-map_metadata -1" drops all input metadata, and "+bitexact" keeps ffmpeg from adding its
    // own encoder tag.
    velmora::test::makeTone(QFile::decodeName(untagged.c_str()), 440.0, 0.3, 44100, 2,
                            {"-map_metadata", "-1", "-fflags", "+bitexact"});
    const std::string empty = fixturePath("empty-tags.flac");
    // The temporary QFile creates or truncates the file to zero bytes and closes it when the
    // statement ends.
    QFile(QFile::decodeName(empty.c_str())).open(QIODevice::WriteOnly);
    const std::string garbage = fixturePath("garbage-tags.mp3");
    {
        QFile file(QFile::decodeName(garbage.c_str()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, '\x5a'));
    }
    const std::string folder = fixturePath("folder-tags.ogg");
    // A directory whose name looks like an audio file.
    QDir().mkpath(QFile::decodeName(folder.c_str()));

    for (const std::string& path :
         {untagged, empty, garbage, folder, fixturePath("missing.mp3"), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(readTags(path, kAllTags), "||||||");
        EXPECT_EQ(readTags(path, "Title: %TITL"), "Title: ");
    }
}

TEST(ReadTags, NamesNeedNotBeUtf8)
{
    const std::string tagged = makeFixture(kCases[1]);
    // A lone 0xE9 byte followed by 'd' is not a valid UTF-8 sequence, so the path cannot
    // round-trip through UTF-8.
    const std::string latin1 = fixturePath("tagg") + "\xe9" + "d.flac";
    // The fixture is renamed in place and restored at the end, so later tests still find it. A
    // failed EXPECT_EQ does not return, so the restoring rename still runs.
    ASSERT_EQ(std::rename(tagged.c_str(), latin1.c_str()), 0);
    EXPECT_EQ(readTags(latin1, "%ARTI"), "The Artist");
    ASSERT_EQ(std::rename(latin1.c_str(), tagged.c_str()), 0);
}

// Four threads each read every case five times at once.
TEST(ReadTags, ReadsOnSeveralThreadsAgree)
{
    std::vector<std::string> paths;
    for (const TagCase& c : kCases) {
        paths.push_back(makeFixture(c));
    }
    std::vector<std::thread> threads;
    // Each thread counts its mismatches in its own slot, so no counter is shared while the threads
    // run.
    std::vector<int> wrong(4, 0);
    for (size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (size_t i = 0; i < paths.size(); ++i) {
                    if (readTags(paths[i], kAllTags) != kCases[i].expected) {
                        ++wrong[t];
                    }
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Read only after every join, so all counts are final.
    EXPECT_EQ(wrong, std::vector<int>(wrong.size(), 0));
}

} // namespace
