#include "app/DataFolder.h"
#include "app/VersionData.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using velmora::DataFolder;

namespace {

// Points the per-user folders at a temporary home for the life of the object.
class PrivateHome
{
public:
    explicit PrivateHome(bool withXdgDataHome)
        : savedHome_(qgetenv("HOME")), savedData_(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        if (withXdgDataHome) {
            qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    }
    ~PrivateHome()
    {
        qputenv("HOME", savedHome_);
        savedData_.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", savedData_);
    }
    QTemporaryDir home;

private:
    QByteArray savedHome_;
    QByteArray savedData_;
};

// An install prefix with the database template beside the program, in the shared data folder,
// both or neither.
bool layOutPrefix(const QTemporaryDir& prefix, bool beside, bool shared)
{
    QDir(prefix.path()).mkpath("bin");
    QDir(prefix.path()).mkpath("share/velmora");
    for (const auto& [present, path] :
         {std::pair{beside, "bin/empty.db"}, {shared, "share/velmora/empty.db"}}) {
        QFile f(prefix.filePath(path));
        if (present && !f.open(QIODevice::WriteOnly)) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(DataFolder, AWritableProgramFolderIsUsedAndNothingIsLeftBehind)
{
    PrivateHome home(true);
    QTemporaryDir program;
    const DataFolder folder = DataFolder::choose(program.path(), "Orvante", "Velmora Music Player");
    EXPECT_TRUE(folder.isPortable());
    EXPECT_EQ(folder.path(), program.path() + "/");
    EXPECT_EQ(folder.filePath("stats.db"), program.path() + "/stats.db");
    EXPECT_TRUE(
        QDir(program.path())
            .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    EXPECT_FALSE(QFileInfo::exists(home.home.filePath("data/Orvante")));
}

// Tests run as root, who may create files anywhere a disk allows; /proc refuses even root.
TEST(DataFolder, AProgramFolderThatTakesNoNewFileLeadsToThePerUserFolder)
{
    QTemporaryDir program;
    QFile leftover(program.filePath("chk.tmp"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    const struct
    {
        const char* what;
        QString programFolder;
        bool xdgDataHome;
        const char* perUserBase; // below the private home
    } cases[] = {
        {"read-only folder", "/proc", true, "data"},
        {"a chk.tmp left behind", program.path(), true, "data"},
        {"a folder that does not exist", program.filePath("gone"), true, "data"},
        {"no XDG_DATA_HOME", "/proc", false, ".local/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateHome home(c.xdgDataHome);
        const QString expected = home.home.filePath(QString::fromLatin1(c.perUserBase)) +
                                 "/Orvante/Velmora Music Player/";
        const DataFolder folder =
            DataFolder::choose(c.programFolder, "Orvante", "Velmora Music Player");
        EXPECT_FALSE(folder.isPortable());
        EXPECT_EQ(folder.path(), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir()); // created on first start
        // and found again, not created anew, on the next
        EXPECT_EQ(DataFolder::choose(c.programFolder, "Orvante", "Velmora Music Player").path(),
                  expected);
    }
    EXPECT_TRUE(QFileInfo::exists(program.filePath("chk.tmp"))); // never examined, never removed
}

// An installed program never writes beside itself, even where it could (root; a prefix in the
// home folder); a build or portable copy, with its template beside it, stays portable.
TEST(DataFolder, AnInstalledProgramKeepsItsDataInThePerUserFolderEvenWhereItCouldWrite)
{
    const struct
    {
        const char* what;
        bool beside;
        bool shared;
        bool portable;
    } cases[] = {
        {"installed: template only in share", false, true, false},
        {"portable copy in a prefix: template beside", true, true, true},
        {"template nowhere", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateHome home(true);
        QTemporaryDir prefix;
        ASSERT_TRUE(layOutPrefix(prefix, c.beside, c.shared));
        const QString bin = prefix.filePath("bin");
        const DataFolder folder = DataFolder::choose(bin, "Orvante", "Velmora Music Player");
        EXPECT_EQ(folder.isPortable(), c.portable);
        EXPECT_EQ(folder.path(), c.portable
                                     ? bin + "/"
                                     : home.home.filePath("data/Orvante/Velmora Music Player/"));
        EXPECT_EQ(QDir(bin).entryList(QDir::Files).size(), c.beside ? 1 : 0); // no probe left
    }
}

// The program's read-only files: beside it in a build or portable copy, else in the shared data
// folder of an installed program.
TEST(DataFolder, ProgramFilesAreFoundBesideTheProgramOrInTheSharedDataFolder)
{
    const struct
    {
        const char* name;
        bool beside;
        bool shared;
        const char* expected; // relative to the prefix
    } cases[] = {
        {"only beside", true, false, "bin/empty.db"},
        {"only in share", false, true, "share/velmora/empty.db"},
        {"both: beside wins", true, true, "bin/empty.db"},
        {"neither: beside, to fail there", false, false, "bin/empty.db"},
    };
    for (const auto& c : cases) {
        QTemporaryDir prefix;
        ASSERT_TRUE(layOutPrefix(prefix, c.beside, c.shared));
        EXPECT_EQ(DataFolder::programFile(prefix.filePath("bin"), "empty.db"),
                  prefix.filePath(c.expected))
            << c.name;
    }
}

TEST(Identity, TextsComeFromTheCompiledVersionData)
{
    const velmora::TEXEVersionData data = velmora::readVersionData();
    EXPECT_EQ(data.CompanyName, "Orvante");
    EXPECT_EQ(data.ProductName, "Velmora Music Player");
    EXPECT_EQ(data.LegalTrademarks, "");

    const velmora::FileVersion version = velmora::readFileVersion();
    EXPECT_EQ(data.FileVersion, QStringLiteral("%1.%2.%3.%4")
                                    .arg(version.major)
                                    .arg(version.minor)
                                    .arg(version.release)
                                    .arg(version.build));
    const auto identity = velmora::AppIdentity::from(data, version);
    EXPECT_EQ(identity.AppCaption, "Orvante - Velmora Music Player");

    const struct
    {
        velmora::FileVersion version;
        const char* text;
    } cases[] = {{{8, 6, 0, 0}, "8.6"}, {{10, 12, 3, 4}, "10.12"}, {{0, 0, 9, 9}, "0.0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(velmora::AppIdentity::from(data, c.version).VersionText, c.text);
    }
}
