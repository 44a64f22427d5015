/*
 * Tests the extension check, the mapping between file-name bytes and text, and the locale-aware
 * order of the track list. Each extension case runs through both Destekleniyormu on text and
 * isSupportedName on raw bytes, and the two must agree. The round-trip cases include byte
 * sequences that are not valid UTF-8. The ordering cases compare sortPaths under the C locale with
 * its results under an English collator.
 */
#include "library/FileFormats.h"
#include "library/FileNames.h"
#include "library/MusicList.h"

#include <QCollator>
#include <gtest/gtest.h>

using namespace velmora::library;

TEST(Formats, SupportedByExtensionOnly)
{
    struct Case
    {
        const char* name;
        bool supported;
    };
    // Only the part after the last dot counts, compared without case. A dot in a folder name does
    // not help, ".mp3" alone counts, and a trailing space or an extra letter in the extension
    // spoils the match.
    const Case cases[] = {
        {"SONG.MP3", true},
        {"song.Mp3", true},
        {"/music/song.mp3", true},
        {"a.opus", true},
        {"a.MIDI", true},
        {"a.webm", true},
        {"a.s3m", true},
        {"a.wv", true},
        {"song.mp3.txt", false},
        {"song", false},
        {"song.aif", false},
        {"/music/dir.mp3/song", false},
        {".mp3", true},
        {"song.", false},
        {"song.mp3 ", false},
        {"song.\u0130mp3", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Destekleniyormu(QString::fromUtf8(c.name)), c.supported) << c.name;
        // The same table checks the byte form, so names read from disk and names shown as text are
        // judged alike.
        EXPECT_EQ(isSupportedName(QByteArray(c.name)), c.supported) << c.name;
    }
    // fileNamePart keeps everything after the last slash; baseNamePart drops only the last
    // extension, so "a.b.flac" gives "a.b".
    EXPECT_EQ(fileNamePart("/m/Rock & Roll.flac"), "Rock & Roll.flac");
    EXPECT_EQ(baseNamePart("/m/a.b.flac"), "a.b");
}

TEST(FileNames, EveryByteSequenceRoundTrips)
{
    // Valid UTF-8 comes first, then sequences that are not valid. Each must return as the same
    // bytes after decoding and encoding again.
    const QByteArray names[] = {
        "plain.mp3",
        "M\xC3\xBCzik.mp3",
        "\xF0\x9F\x8E\xB5.mp3",
        "caf\xE9.mp3",
        "\xFF\xFE",
        "\xC3",
        "\xED\xA0\x80 surrogate",
        "\xF0\x9F\x8E\xB5\xB5 after a pair",
        "\xC0\xAF overlong",
    };
    for (const QByteArray& name : names) {
        const QString text = decodeFileName(name);
        // Failures print the name in hex because its bytes may not be printable.
        EXPECT_EQ(encodeFileName(text), name) << name.toHex().constData();
    }
    // Valid UTF-8 decodes and encodes exactly as plain UTF-8 would.
    EXPECT_EQ(decodeFileName("M\xC3\xBCzik"), QString::fromUtf8("Müzik"));
    EXPECT_EQ(encodeFileName(QString::fromUtf8("Müzik")), "M\xC3\xBCzik");
}

TEST(MusicListOrder, SortsIgnoringCaseByTheLocale)
{
    const QStringList input{
        "/m/b.mp3",   "/m/a.mp3", "/m/C.mp3", "/m/A.mp3", "/m/\u00e9t\u00e9.mp3",
        "/m/ete.mp3", "/m/f.mp3"};
    // The C locale compares code points after case folding; English collation puts the
    // accented word beside its plain letters.
    QStringList c = input;
    // Under both locales, names equal apart from case come out with A before a, as the expected
    // lists show.
    sortPaths(c, QLocale::c());
    EXPECT_EQ(c, QStringList({"/m/A.mp3", "/m/a.mp3", "/m/b.mp3", "/m/C.mp3", "/m/ete.mp3",
                              "/m/f.mp3", "/m/\u00e9t\u00e9.mp3"}));
    QStringList english = input;
    sortPaths(english, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(english, QStringList({"/m/A.mp3", "/m/a.mp3", "/m/b.mp3", "/m/C.mp3", "/m/ete.mp3",
                                    "/m/\u00e9t\u00e9.mp3", "/m/f.mp3"}));

    // fromUnordered keeps duplicates, so "/x" sits at 0 and 1. nextEqual steps from one copy to
    // the next and gives -1 after the last.
    const MusicList list = MusicList::fromUnordered({"/x", "/y", "/x"}, QLocale::c());
    EXPECT_EQ(list.indexOf("/x"), 0);
    EXPECT_EQ(list.nextEqual(0), 1);
    EXPECT_EQ(list.nextEqual(1), -1);
    EXPECT_EQ(list.indexOf("/X"), -1) << "look-ups are case-sensitive";
}

// Large lists are keyed and sorted in slices on several threads and merged.
TEST(MusicListOrder, LargeListsEndInOrder)
{
    QStringList input;
    for (int i = 0; i < 20000; ++i) {
        // The 20000 paths vary in case, with a lower-case "dir" at every third index, and in a
        // non-ASCII letter at every seventh. The track number (i * 7919) % 20000 scatters the
        // input order.
        input << QString("/m/%1 %2/Track %3.mp3")
                     .arg(i % 3 ? "Dir" : "dir")
                     .arg(i % 7 ? "a" : "\u00e4")
                     .arg((i * 7919) % 20000);
    }
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QStringList sorted = input;
        sortPaths(sorted, locale);
        ASSERT_EQ(sorted.size(), input.size());
        for (qsizetype i = 1; i < sorted.size(); ++i) {
            // Neighbours are compared the way each locale is expected to order them: a
            // case-insensitive code-point compare for C, a case-insensitive collator otherwise.
            const int c = locale.language() == QLocale::C
                              ? QString::compare(sorted[i - 1], sorted[i], Qt::CaseInsensitive)
                              : collator.compare(sorted[i - 1], sorted[i]);
            ASSERT_LE(c, 0) << i << " " << qPrintable(sorted[i - 1]) << " > "
                            << qPrintable(sorted[i]);
        }
        // Sorting copies of both lists with the default sort proves the result is a permutation of
        // the input.
        QStringList a = sorted, b = input;
        a.sort();
        b.sort();
        EXPECT_EQ(a, b) << "nothing lost or doubled";
    }
}
