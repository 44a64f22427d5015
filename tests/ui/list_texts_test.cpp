// The texts of the list and statistics windows and of the file information: folding, sorting
// order, totals, sizes, the information box and the web addresses.

#include "ui/FileInformation.h"
#include "ui/FileListModel.h"
#include "ui/ListTexts.h"

#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::ui;

TEST(ListTexts, FoldingToAsciiKeepsBaseLettersAndMarksTheRest)
{
    const struct
    {
        const char16_t* text;
        const char* folded;
    } cases[] = {
        {u"Café", "Cafe"},
        {u"Ångström Öl", "Angstrom Ol"},
        {u"e\u0301te\u0301", "ete"}, // already decomposed: the marks go
        {u"Ĳ ﬁ", "IJ fi"},           // compatibility forms become their letters
        {u"日本語.mp3", "???.mp3"},
        {u"\U0001F3B5 x", "? x"}, // one code point outside the basic plane, one "?"
        {u"ß", "?"},
        {u"/music/plain.mp3", "/music/plain.mp3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foldToAscii(QString::fromUtf16(c.text)), QString::fromLatin1(c.folded))
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(ListTexts, NameOrderFoldsOnlyTheLettersAToZ)
{
    EXPECT_EQ(compareIgnoringAsciiCase("ABC", "abc"), 0);
    EXPECT_LT(compareIgnoringAsciiCase("a", "B"), 0);
    EXPECT_LT(compareIgnoringAsciiCase("ab", "abc"), 0);
    // É and é are different letters to this order: É (U+00C9) before é (U+00E9).
    EXPECT_LT(compareIgnoringAsciiCase(QString::fromUtf16(u"É"), QString::fromUtf16(u"é")), 0);
    // "_" (0x5F) sorts after the folded capitals would have (0x41..0x5A) but before a..z.
    EXPECT_LT(compareIgnoringAsciiCase("_", "A"), 0);
}

TEST(ListTexts, TotalsUseTheLocalesThousandsSeparator)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(totalText(0, us), "Total: 0");
    EXPECT_EQ(totalText(1234, us), "Total: 1,234");
    EXPECT_EQ(totalText(1234567, de), "Total: 1.234.567");
}

TEST(ListTexts, FilterMatchesThePathOrItsAsciiFolding)
{
    const QStringList entries = {QString::fromUtf16(u"/m/Café del Mar.mp3"), "/m/Cafe Latte.mp3",
                                 QString::fromUtf16(u"/m/日本/song.flac"), "/m/ab/other.ogg"};
    PathFilter filter;
    const struct
    {
        const char16_t* box;
        QStringList expected;
    } cases[] = {
        {u"café", {entries[0], entries[1]}}, // accented text finds the plain spelling too
        {u"CAFE", {entries[0], entries[1]}}, // and the reverse, ignoring case
        {u"latte", {entries[1]}},
        {u"/m/", entries},       // a folder lists everything below it
        {u"xyz", {}},            // nothing matches: an empty view
        {u"中国", {entries[2]}}, // folds to "??", as the two characters of 日本 do
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filter.matching(entries, QString::fromUtf16(c.box)), c.expected)
            << QString::fromUtf16(c.box).toStdString();
    }
}

TEST(FileInformation, SizeTexts)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const struct
    {
        qint64 size;
        const char* text;
    } cases[] = {
        {-1, "-1.00 bytes"},
        {0, ".00 bytes"},
        {5, "5.00 bytes"},
        {1024, "1024.00 bytes"},
        {1025, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},
        {1073741824, "1024.00 MB"},
        {5368709120, "5.00 GB"},
        {2199023255552, "2048.00 GB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sizeText(c.size, us), QString::fromLatin1(c.text)) << c.size;
    }
    EXPECT_EQ(sizeText(1536, de), "1,50 KB");
    EXPECT_EQ(sizeText(0, de), ",00 bytes");
}

TEST(FileInformation, FileSizeOfAFileAndOfNothing)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("a.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1025, 'x'));
    file.close();
    EXPECT_EQ(fileSize(file.fileName()), 1025);
    EXPECT_EQ(fileSize(dir.filePath("missing.mp3")), -1);
    EXPECT_EQ(fileSize(QString()), -1);
}

TEST(FileInformation, SearchTextsAndAddresses)
{
    const struct
    {
        const char16_t* name;
        const char* text;
    } cases[] = {
        {u"Rock & Roll (Live).mp3", "Rock+%26+Roll+(Live)"},
        {u"Café.flac", "Caf%C3%A9"},
        {u"a.b.c.ogg", "a.b.c"}, // only the last extension goes
        {u"no extension", "no+extension"},
        {u"", ""},
        {u"x@y!$'*-_~#/?=+.wav", "x@y!$'*-_%7E%23%2F%3F%3D%2B"},
        {u"日.mp3", "%E6%97%A5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(searchText(QString::fromUtf16(c.name)), QString::fromLatin1(c.text))
            << QString::fromUtf16(c.name).toStdString();
    }
    EXPECT_EQ(searchUrl("Rock & Roll (Live).mp3", false).toString(QUrl::FullyEncoded),
              "https://www.google.com/search?q=Rock+%26+Roll+(Live)");
    EXPECT_EQ(searchUrl("Rock & Roll (Live).mp3", true).toString(QUrl::FullyEncoded),
              "https://www.google.com/search?q=Rock+%26+Roll+(Live)+lyrics");
    EXPECT_EQ(helpPagePath("Velmora Music Player"), "/help/velmora-music-player/");
}

TEST(FileInformation, TheBoxTextLineByLine)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    FileFacts facts;
    facts.path = "/music/a.mp3";
    facts.size = 1025;
    facts.tags = {"3", "Song", "Band", "Album", "Rock", "1999", "Nice"};
    facts.frequency = 44100;
    facts.channels = 2;
    facts.peakLevel = 16384;
    facts.volumeBoostLevel = 1.5f;
    EXPECT_EQ(informationText(facts, us),
              "Filename: /music/a.mp3\r\rSize: 1.00 KB\r\rTrack: 3\rTitle: Song\rArtist: Band\r"
              "Album: Album\rGenre: Rock\rYear: 1999\rComments: Nice\r\rFrequency: 44100\r"
              "Channels: 2\r\rPeak Level: 16384 / 32768\rVolume Boost Level: 1.5");

    // No current file and no live channel: empty path and tags, no format lines.
    FileFacts none;
    none.volumeBoostLevel = 1.0f;
    EXPECT_EQ(informationText(none, us),
              "Filename: \r\rSize: -1.00 bytes\r\rTrack: \rTitle: \rArtist: \rAlbum: \rGenre: \r"
              "Year: \rComments: \r\rPeak Level: 0 / 32768\rVolume Boost Level: 1");

    facts.volumeBoostLevel = 2.34567f;
    EXPECT_TRUE(informationText(facts, us).endsWith("Volume Boost Level: 2.35"));
}
