/*
 * Tests for SettingsStore, which loads an INI-style text file when it is constructed, keeps the
 * values in memory and writes the whole file back on save. Each test builds a store from a path in
 * a fresh temporary folder, changes or reads values, and usually checks the disk by reading the
 * raw bytes or by constructing a second store on the same path. The tests cover the line rules of
 * loading, the exact layout written by save (a byte-order mark, CRLF line ends and a blank line
 * after each section), quiet saves that are held until release, and missing, non-UTF-8 or FIFO
 * files. They also cover integer and locale date parsing, and a failed save that must leave the
 * old file untouched.
 */
#include "settings/SettingsStore.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

using velmora::SettingsStore;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERTs here return only from this helper, not from the calling test, which carries on after
// a failed write.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Each test gets its own temporary folder, removed when the fixture ends, so files never leak
// between tests.
class SettingsFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // dir is declared first so it exists before this initializer asks it for a path; the file
    // itself is not created until a test writes it.
    QString path = dir.filePath("settings.ini");
};

struct LoadCase
{
    const char* what;
    QByteArray file;
    const char* key;
    // The test below also reads the key with a default, so this field settles both valueExists and
    // readString.
    std::optional<QString> expected; // nothing: the key is absent
};

} // namespace

TEST_F(SettingsFile, LoadingFollowsTheLineRules)
{
    // The cases imply these rules: names and values are trimmed of blanks and control characters;
    // names and sections match in any letter case; a line is split at its first '=' only; and the
    // first value of a repeated key wins. For example, "SourceDirectory=/m=b;c " yields "/m=b;c",
    // because the split happens at the first '=' and only the trailing blank is trimmed.
    const LoadCase cases[] = {
        {"blanks around the line, the name and the value", "[Settings]\r\n  Shuffle  =  OFF  \r\n",
         "Shuffle", "OFF"},
        {"control characters at the ends", "[Settings]\r\n\tLoop=ON\t\x01\r\n", "Loop", "ON"},
        {"key name in other letter case", "[Settings]\r\nshuffle=OFF\r\n", "Shuffle", "OFF"},
        {"section name in other case, padded", "[ settings ]\r\nLoop=ON\r\n", "Loop", "ON"},
        {"comment line", "[Settings]\r\n; Shuffle=OFF\r\n", "Shuffle", std::nullopt},
        {"comment after blanks", "[Settings]\r\n   ;Loop=ON\r\n", "Loop", std::nullopt},
        {"line before the first section", "Loop=ON\r\n[Settings]\r\n", "Loop", std::nullopt},
        {"split at the first '='", "[Settings]\r\nSourceDirectory=/m=b;c \r\n", "SourceDirectory",
         "/m=b;c"},
        {"blanks inside the value are kept", "[Settings]\r\nDJ=a  b\r\n", "DJ", "a  b"},
        {"a line without '=' is a name", "[Settings]\r\nLoop\r\n", "Loop", ""},
        {"empty value", "[Settings]\r\nEngine=\r\n", "Engine", ""},
        {"a repeated key keeps its first value", "[Settings]\r\nEqualizer1=3\r\nequalizer1=7\r\n",
         "Equalizer1", "3"},
        {"a repeated section continues the first",
         "[Settings]\r\nA=1\r\n[Other]\r\n[SETTINGS]\r\nB=2\r\n", "B", "2"},
        {"keys of another section", "[Other]\r\nShuffle=OFF\r\n", "Shuffle", std::nullopt},
        {"LF line ends", "[Settings]\nLeft=5\nTop=6\n", "Top", "6"},
        {"CR line ends", "[Settings]\rLeft=5\rTop=6\r", "Top", "6"},
        {"no line end at the end", "[Settings]\r\nTop=6", "Top", "6"},
        {"byte-order mark", "\xEF\xBB\xBF[Settings]\r\nTop=6\r\n", "Top", "6"},
        {"unclosed bracket is a name", "[Settings]\r\n[Broken\r\nTop=6\r\n", "[Broken", ""},
        {"non-ASCII text", "[Settings]\r\nSourceDirectory=/müzik/şarkı\r\n", "SourceDirectory",
         QStringLiteral("/müzik/şarkı")},
    };
    // The same path is rewritten for every case and a new store is built each time, because
    // loading happens only in the constructor.
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(path, c.file);
        const SettingsStore store(path);
        EXPECT_EQ(store.valueExists(c.key), c.expected.has_value());
        // The "<default>" sentinel separates an absent key from one present with an empty value,
        // as in the "Engine=" case.
        EXPECT_EQ(store.readString(c.key, "<default>"), c.expected.value_or("<default>"));
    }
}

TEST_F(SettingsFile, SavesTheExactLayoutAndReadsItBack)
{
    // The input mixes a comment, a spaced lower-case key, a bare name and a second section, so the
    // expected bytes below show how each kind of line is written out.
    writeAll(path, "; comment\n[Settings]\nshuffle = OFF\nBare\n[Other]\nX=1\n");
    SettingsStore store(path);
    store.writeString("Loop", "ON");
    // Writing an existing key under another spelling keeps its place in the section, but the name
    // takes the new spelling.
    store.writeString("SHUFFLE", "ON"); // updated in place, new spelling of the name
    store.writeInteger("Equalizer1", -3);
    store.writeString("SourceDirectory", QStringLiteral("/müzik"));
    // Line breaks inside a value must not start new lines on disk; otherwise this value would
    // inject a "[Settings]" section and a "Loop=OFF" line.
    store.writeString("LastPlayedFilename", "/a\r\n[Settings]\nLoop=OFF"); // one line on disk
    ASSERT_TRUE(store.save());

    // The comment line is dropped and the blanks around '=' are gone, while "Bare" stays put. New
    // keys follow it in the order they were written, and each section ends with an empty line.
    // Each CR and each LF in the value became one space, so "\r\n" turned into two spaces.
    EXPECT_EQ(readAll(path), QByteArray("\xEF\xBB\xBF"
                                        "[Settings]\r\n"
                                        "SHUFFLE=ON\r\n"
                                        "Bare\r\n"
                                        "Loop=ON\r\n"
                                        "Equalizer1=-3\r\n"
                                        "SourceDirectory=/m\xC3\xBCzik\r\n"
                                        "LastPlayedFilename=/a  [Settings] Loop=OFF\r\n"
                                        "\r\n"
                                        "[Other]\r\n"
                                        "X=1\r\n"
                                        "\r\n"));

    // Reading back through a new store proves that the layout written above parses to the same
    // values, including a read from another section by naming it.
    const SettingsStore reloaded(path);
    EXPECT_EQ(reloaded.readString("Shuffle"), "ON");
    EXPECT_EQ(reloaded.readString("Loop"), "ON");
    EXPECT_EQ(reloaded.readInteger("Equalizer1"), -3);
    EXPECT_EQ(reloaded.readString("SourceDirectory"), QStringLiteral("/müzik"));
    EXPECT_EQ(reloaded.readString("X", "", "Other"), "1");
}

// Held quiet saves leave the file as it was until the release (or the store's end) writes
// the whole copy once; a save that reports its errors is never held.
TEST_F(SettingsFile, HeldQuietSavesAreWrittenOnceAtTheRelease)
{
    // The two ways a hold can end; each case runs against a fresh file.
    const struct
    {
        const char* what;
        void (*end)(std::optional<SettingsStore>&);
    } cases[] = {
        {"the release", [](std::optional<SettingsStore>& s) { s->releaseQuietSaves(); }},
        {"the store's end", [](std::optional<SettingsStore>& s) { s.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(path, "[Settings]\r\nLoop=OFF\r\n");
        const QByteArray before = readAll(path);
        // An optional holds the store so that the second case can destroy it part way through the
        // loop.
        std::optional<SettingsStore> store(std::in_place, path);
        store->holdQuietSaves();
        store->writeString("LastPlayedFilename", "/music/a.wav");
        EXPECT_TRUE(store->saveQuietly());
        store->writeString("Loop", "ON");
        EXPECT_TRUE(store->saveQuietly());
        // Both quiet saves reported success, yet the bytes on disk are still those from before the
        // hold.
        EXPECT_EQ(readAll(path), before);
        c.end(store);
        const SettingsStore reloaded(path);
        EXPECT_EQ(reloaded.readString("LastPlayedFilename"), "/music/a.wav");
        EXPECT_EQ(reloaded.readString("Loop"), "ON");
    }

    // A plain save while quiet saves are held writes at once.
    SettingsStore store(path);
    store.holdQuietSaves();
    store.writeString("Shuffle", "OFF");
    ASSERT_TRUE(store.save());
    EXPECT_EQ(SettingsStore(path).readString("Shuffle"), "OFF");
    // Nothing is behind after a save, so the release writes nothing.
    ASSERT_TRUE(QFile::remove(path));
    store.releaseQuietSaves();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SettingsFile, AMissingFileGivesTheTableDefaultsAndAnEmptySaveIsValid)
{
    // Constructing a store on a missing path must not create the file; reads then fall back to the
    // store's built-in defaults.
    SettingsStore store(path);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(store.readString("Shuffle"), "ON");
    EXPECT_EQ(store.readString("Loop"), "OFF");
    EXPECT_EQ(store.readString("PlayNotifications"), "OFF");
    EXPECT_EQ(store.readInteger("Equalizer4"), 20);
    EXPECT_EQ(store.readInteger("Settings-VCL"), 28);
    EXPECT_EQ(store.readInt64("LastPlayedTime"), 0);
    // "Left" has no built-in default, so it counts as absent.
    EXPECT_FALSE(store.valueExists("Left"));
    ASSERT_TRUE(store.save());
    // A save with no values still writes the byte-order mark and nothing else.
    EXPECT_EQ(readAll(path), QByteArray("\xEF\xBB\xBF"));
}

TEST_F(SettingsFile, AFileThatIsNotUtf8IsDeletedAndTheStoreStartsEmpty)
{
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"legacy code page", "[Settings]\r\nSourceDirectory=C:\\M\xFCzik\r\nShuffle=OFF\r\n"},
        {"sequence cut at the end", "[Settings]\r\nShuffle=OFF\r\nX=\xC3"},
        {"encoded surrogate", "[Settings]\r\nShuffle=OFF\r\nX=\xED\xA0\x80\r\n"},
        {"overlong encoding", "[Settings]\r\nShuffle=OFF\r\nX=\xC0\xAF\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(path, c.bytes);
        SettingsStore store(path);
        // The bad file is gone straight after construction, before any save.
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(store.valueExists("Shuffle"));
        store.writeString("Loop", "ON");
        ASSERT_TRUE(store.save());
        EXPECT_EQ(SettingsStore(path).readString("Loop"), "ON");
    }
}

// Nothing writes to the FIFO: a blocking open would never return.
TEST_F(SettingsFile, AFifoInThePlaceOfTheFileGivesDefaultsAndASaveReplacesIt)
{
    // A FIFO sits where the settings file should be. The store must neither block while reading it
    // nor give up on saving; the reread below shows that the save put a readable file there.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    {
        SettingsStore store(path);
        EXPECT_FALSE(store.valueExists("Shuffle"));
        store.writeString("Loop", "ON");
        ASSERT_TRUE(store.save());
    }
    EXPECT_EQ(SettingsStore(path).readString("Loop"), "ON");
}

TEST_F(SettingsFile, IntegersAreSignedWithHexAndAnythingElseGivesTheDefault)
{
    // Each row gives the text stored and what each width reads back, with 15 as the default passed
    // to both reads.
    const struct
    {
        const char* text;
        int asInt;      // default 15
        qint64 asInt64; // default 15
    } cases[] = {
        {"42", 42, 42},
        {"-7", -7, -7},
        {"+5", 5, 5},
        {"0x1F", 31, 31},
        {"0XfF", 255, 255},
        {"-0x10", -16, -16},
        {"0xFFFFFFFF", -1, 4294967295},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483647 - 1, -2147483648},
        {"2147483648", 15, 2147483648},
        {"5000000000", 15, 5000000000},
        {"9223372036854775807", 15, 9223372036854775807},
        {"-9223372036854775808", 15, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", 15, 15},
        {"abc", 15, 15},
        {"", 15, 15},
        {"12abc", 15, 15},
        {"1.5", 15, 15},
        {"0x", 15, 15},
        {"0xG1", 15, 15},
        {"-", 15, 15},
        {"OFF", 15, 15},
        {"\xD9\xA3", 15, 15}, // an Arabic-Indic digit is not a digit here
    };
    // One store is reused for every row, since only in-memory values are read.
    SettingsStore store(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        store.writeString("Equalizer1", QString::fromUtf8(c.text));
        EXPECT_EQ(store.readInteger("Equalizer1", 15), c.asInt);
        EXPECT_EQ(store.readInt64("Equalizer1", 15), c.asInt64);
    }
    store.writeString("Equalizer1", "abc");
    // Without an explicit default, the key's built-in default is returned for unparsable text.
    EXPECT_EQ(store.readInteger("Equalizer1"), 15); // the table's default
    store.writeInt64("LastPlayedTime", 6000000000);
    EXPECT_EQ(store.readInt64("LastPlayedTime"), 6000000000);
    // Written through the 32-bit setter, -5 reads back the same through the 64-bit getter.
    store.writeInteger("LastPlayedTime", -5); // a position written as 32-bit reads the same
    EXPECT_EQ(store.readInt64("LastPlayedTime"), -5);
}

TEST_F(SettingsFile, DatesRoundTripInTheLocaleShortFormat)
{
    // The process-wide default locale is saved so it can be restored after the loop changes it.
    const QLocale saved;
    const QDate fallback(2001, 2, 3);
    // The locales include ones with different date orders and with non-ASCII digits; each must
    // read back its own written form.
    for (const char* name : {"C", "en_US", "de_DE", "en_GB", "ja_JP", "ar_EG"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // One date per store, including a leap day and a date in the previous century, saved to
        // disk and read by a fresh store.
        for (const QDate& date : {QDate(2024, 5, 1), QDate(1999, 12, 31), QDate(2028, 2, 29)}) {
            SettingsStore store(path);
            store.writeDate("LimitDateValue", date);
            ASSERT_TRUE(store.save());
            const SettingsStore reloaded(path);
            // The text on disk must equal the current default locale's short date format.
            EXPECT_EQ(reloaded.readString("LimitDateValue"),
                      QLocale().toString(date, QLocale::ShortFormat));
            EXPECT_EQ(reloaded.readDate("LimitDateValue", fallback), date);
        }
        SettingsStore store(path);
        store.writeString("LimitDateValue", "not a date");
        // Text that does not parse as a date and a missing key both give the fallback.
        EXPECT_EQ(store.readDate("LimitDateValue", fallback), fallback);
        EXPECT_EQ(store.readDate("Absent", fallback), fallback);
    }
    QLocale::setDefault(saved);
}

// A full disk or a crash mid-save must never cost the settings already on disk. A file size
// limit makes the write fail for real, even for root.
TEST_F(SettingsFile, ASaveThatCannotCompleteLeavesTheOldFileIntact)
{
    // A first successful save puts a small known file on disk to compare against later.
    SettingsStore store(path);
    store.writeString("Shuffle", "OFF");
    ASSERT_TRUE(store.save());
    const QByteArray before = readAll(path);

    QStringList reported;
    store.setErrorReporter([&](const QString& message) { reported << message; });
    // 4096 characters make the new file larger than the 1024-byte limit set below, so writing it
    // must fail.
    store.writeString("SourceDirectory", QString(4096, QLatin1Char('x')));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring it turns
    // the overrun into a failed write.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Both saves run while the limit is in force, and the limit and handler are restored before
    // any assertion can return early.
    const bool quiet = store.saveQuietly();
    const bool loud = store.save();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(quiet);
    EXPECT_FALSE(loud);
    // The quiet save failed silently; only the plain save called the reporter, with a message
    // naming the file.
    ASSERT_EQ(reported.size(), 1); // only save() reports
    EXPECT_TRUE(reported.front().contains(path)) << reported.front().toStdString();
    EXPECT_EQ(store.lastError(), reported.front());
    // The old bytes are intact and no partial or temporary file is left beside them.
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.ini"});

    // The value stayed in memory and reaches the disk with the next successful save.
    EXPECT_EQ(store.readString("SourceDirectory").size(), 4096);
    ASSERT_TRUE(store.save());
    // A later successful save clears the last error.
    EXPECT_TRUE(store.lastError().isEmpty());
    EXPECT_EQ(SettingsStore(path).readString("SourceDirectory").size(), 4096);
}
