/*
 * Tests the favourites file format and the Favorites class that keeps it. parse turns file bytes
 * into a list of paths, or into nothing when the bytes are not UTF-8. serialize writes a list back
 * with a byte-order mark and CRLF line ends. load and reload read the file on disk, and
 * ButtonFavClick toggles a path by the caption passed in. Two small helpers read and write whole
 * files directly, so each test can compare the bytes on disk before and after.
 */
#include "library/Favorites.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using velmora::library::Favorites;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An unreadable file gives a marker value that no expected content equals, so a failed read
    // cannot pass as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT inside a void helper returns only from the helper; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(FavoritesFile, ReadsEveryLineEndAndOptionalMark)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        QStringList entries;
    };
    // Each case pairs raw bytes with the entries parse must yield. An empty line is kept as an
    // empty entry and duplicates stay. Only one leading mark is dropped: a second one becomes part
    // of the first name.
    const Case cases[] = {
        {"as the player writes it", "\xEF\xBB\xBF/a.mp3\r\n/b.mp3\r\n", {"/a.mp3", "/b.mp3"}},
        {"no byte-order mark", "/a.mp3\r\n", {"/a.mp3"}},
        {"LF and CR line ends", "/a.mp3\n/b.mp3\r/c.mp3\n", {"/a.mp3", "/b.mp3", "/c.mp3"}},
        {"no break after the last line", "/a.mp3\r\n/b.mp3", {"/a.mp3", "/b.mp3"}},
        {"empty line in the middle", "/a.mp3\r\n\r\n/b.mp3\r\n", {"/a.mp3", "", "/b.mp3"}},
        {"a repeated path stays twice", "/a.mp3\n/a.mp3\n", {"/a.mp3", "/a.mp3"}},
        {"empty file", "", {}},
        {"only the mark", "\xEF\xBB\xBF", {}},
        {"outside ASCII",
         "\xEF\xBB\xBF/M\xC3\xBCzik/\xC5\x9E\x61rk\xC4\xB1.mp3\r\n",
         {QString::fromUtf8("/Müzik/Şarkı.mp3")}},
        {"a second mark starts the first name",
         "\xEF\xBB\xBF\xEF\xBB\xBF/a.mp3\r\n",
         {QChar(0xFEFF) + QStringLiteral("/a.mp3")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = Favorites::parse(c.bytes);
        // parse returns an optional; the assertion ends the test before *parsed is read when
        // parsing failed.
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, c.entries);
    }
    // A single byte that is not valid UTF-8 makes the whole parse fail rather than being replaced.
    EXPECT_FALSE(Favorites::parse("/caf\xE9.mp3\r\n")) << "not UTF-8";
}

TEST(FavoritesFile, WritesMarkAndCrLfAndRoundTrips)
{
    // The empty middle entry checks that serialize keeps blank lines, so the round trip gives back
    // all three entries.
    const QStringList entries{QString::fromUtf8("/Müzik/Şarkı & 曲.mp3"), "", "/a.mp3"};
    const QByteArray bytes = Favorites::serialize(entries);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("/a.mp3\r\n"));
    EXPECT_EQ(Favorites::parse(bytes), entries);
}

TEST(FavoritesFile, ALoadErrorLeavesTheListAndTheFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("favorites.txt");

    Favorites missing(path);
    EXPECT_FALSE(missing.load());
    EXPECT_TRUE(missing.FavoritesList().isEmpty());

    // After a failed load the list stays empty and the bad file is left byte for byte as it was.
    writeAll(path, "/latin1-caf\xE9.mp3\r\n");
    Favorites broken(path);
    EXPECT_FALSE(broken.load());
    EXPECT_TRUE(broken.FavoritesList().isEmpty());
    EXPECT_EQ(readAll(path), "/latin1-caf\xE9.mp3\r\n");

    // Refresh keeps what it had when the file went bad; a folder in its place is unreadable.
    writeAll(path, "/a.mp3\r\n");
    Favorites refreshed(path);
    ASSERT_TRUE(refreshed.load());
    // A bad rewrite after a good load makes reload fail, and the one entry it already had is kept.
    writeAll(path, "\xFF\r\n");
    EXPECT_FALSE(refreshed.reload());
    EXPECT_EQ(refreshed.FavoritesList(), QStringList{"/a.mp3"});
    QFile::remove(path);
    // A directory at the path cannot be read as a file, and again the old list is kept.
    QDir().mkdir(path);
    EXPECT_FALSE(refreshed.reload());
    EXPECT_EQ(refreshed.FavoritesList(), QStringList{"/a.mp3"});
}

// Nothing writes to the FIFO: a blocking open would never return.
TEST(FavoritesFile, AFifoInThePlaceOfTheFileIsNotRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("favorites.txt");
    // Nothing ever opens the write end of this FIFO, so load must not make a blocking open for
    // reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    Favorites favorites(path);
    EXPECT_FALSE(favorites.load());
    EXPECT_TRUE(favorites.FavoritesList().isEmpty());
}

TEST(FavoriteToggle, DecidesByTheCaptionAndKeepsTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("favorites.txt");
    writeAll(path, "\xEF\xBB\xBF/b.mp3\r\n/a.mp3\r\n/b.mp3\r\n");
    Favorites favorites(path);
    ASSERT_TRUE(favorites.load());
    const QByteArray before = readAll(path);

    // An empty path means no track is chosen: the result is nullopt and the file is untouched.
    EXPECT_EQ(favorites.ButtonFavClick("", Favorites::kAddCaption), std::nullopt);
    EXPECT_EQ(readAll(path), before) << "nothing chosen yet: nothing happens";

    const QString song = QString::fromUtf8("/Müzik/çay.mp3");
    // The returned caption is the one the button shows next; after an add that is the remove
    // caption.
    EXPECT_EQ(favorites.ButtonFavClick(song, Favorites::kAddCaption), Favorites::kRemoveCaption);
    EXPECT_TRUE(favorites.contains(song));
    EXPECT_EQ(favorites.ButtonFavClick(song, Favorites::kRemoveCaption), Favorites::kAddCaption);
    // Comparing bytes checks that the order and the duplicate /b.mp3 were written back unchanged.
    EXPECT_EQ(readAll(path), before) << "added then removed: the file as it began";

    // Adding one already there adds nothing; removing takes every copy.
    EXPECT_EQ(favorites.ButtonFavClick("/b.mp3", Favorites::kAddCaption),
              Favorites::kRemoveCaption);
    // The add still reports the remove caption, but /b.mp3 keeps only the two copies it had.
    EXPECT_EQ(favorites.FavoritesList().count("/b.mp3"), 2);
    favorites.ButtonFavClick("/b.mp3", Favorites::kRemoveCaption);
    EXPECT_EQ(favorites.FavoritesList(), QStringList{"/a.mp3"});
    // A fresh Favorites reading the same file shows that the removal was written to disk.
    Favorites reread(path);
    reread.load();
    EXPECT_EQ(reread.FavoritesList(), QStringList{"/a.mp3"});
}
