/*
 * Tests the folder walk searchAudioFiles and the MusicLibrary that runs it on behalf of
 * TrackSelection. Tree makes files, folders, links and FIFOs through POSIX calls on byte names, so
 * the walk can be fed names that are not UTF-8, loops and special files. relative maps found paths
 * back to byte names below the root. The Library fixture wires a FakeHost, a SettingsStore,
 * Favorites and a TrackSelection into one MusicLibrary inside a temporary folder. Because scans
 * finish later, tests spin the event loop with waitFor until scansRunning is false before reading
 * the list and the host's log.
 */
#include "FakeHost.h"

#include "library/Favorites.h"
#include "library/FileNames.h"
#include "library/MusicLibrary.h"
#include "library/TFileSearcher.h"
#include "library/TrackSelection.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora::library;
using velmora::library::test::FakeHost;

namespace {

// Builds a tree from raw byte names, so names that are not UTF-8 can be made.
class Tree
{
public:
    // The root as raw bytes; every path is built from it.
    QByteArray root;
    explicit Tree(const QTemporaryDir& dir) : root(QFile::encodeName(dir.path())) {}

    void file(const QByteArray& rel)
    {
        // Parent folders are made first, so a test can name a deep path in one call.
        folderOf(rel);
        // O_CREAT without O_TRUNC opens a file that already exists without emptying it.
        const int fd = ::open(path(rel), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0) << rel.constData();
        ::close(fd);
    }
    // mkdir's result is ignored, so a folder that already exists is no error; this lets folderOf
    // repeat prefixes.
    void folder(const QByteArray& rel) { ::mkdir(path(rel), 0755); }
    void link(const QByteArray& rel, const QByteArray& target)
    {
        folderOf(rel);
        ASSERT_EQ(::symlink(target.constData(), path(rel)), 0) << rel.constData();
    }
    void fifo(const QByteArray& rel) { ASSERT_EQ(::mkfifo(path(rel), 0644), 0); }
    // The returned pointer points into scratch_ and is valid only until the next call to path.
    const char* path(const QByteArray& rel)
    {
        scratch_ = root + "/" + rel;
        return scratch_.constData();
    }
    // The decoded form is what searchAudioFiles takes, and every path it returns starts with it.
    QString text() const { return decodeFileName(root); }

private:
    void folderOf(const QByteArray& rel)
    {
        const qsizetype slash = rel.lastIndexOf('/');
        // Makes each prefix that ends before a slash, up to the last slash: for "a/b/c.mp3" it
        // makes "a", then "a/b".
        for (qsizetype i = rel.indexOf('/'); i >= 0 && i <= slash; i = rel.indexOf('/', i + 1))
            folder(rel.left(i));
    }
    QByteArray scratch_;
};

// Each found path must lie below root. Its tail is encoded back to bytes, so non-UTF-8 names
// compare equal to the bytes the tree was built from.
QSet<QByteArray> relative(const QStringList& found, const QString& root)
{
    QSet<QByteArray> out;
    for (const QString& p : found) {
        EXPECT_TRUE(p.startsWith(root + "/")) << p.toStdString();
        out.insert(encodeFileName(p.mid(root.size() + 1)));
    }
    return out;
}

// Processes events until done holds, for at most 10 seconds, so results the scans post can arrive;
// returns false on timeout.
bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

TEST(FolderScan, FindsEveryPlayableFileAndNothingElse)
{
    QTemporaryDir dir;
    Tree tree(dir);
    struct Entry
    {
        const char* what;
        QByteArray name;
        bool listed;
    };
    const Entry files[] = {
        {"plain", "a.mp3", true},
        {"upper-case extension", "Sub/SONG.MP3", true},
        {"mixed-case extension", "Sub/song.Mp3", true},
        {"hidden file", ".hidden.ogg", true},
        {"file in a hidden folder", ".hiddendir/x.flac", true},
        {"file in a folder named like a song", "album.mp3/inner.wav", true},
        {"name not valid UTF-8", "Latin1 caf\xe9 \xff.mp3", true},
        {"deep", "1/2/3/4/5/6/7/8/9/deep.opus", true},
        {"other extension after .mp3", "song.mp3.txt", false},
        {"no extension", "noext", false},
        {"unsupported", "song.aif", false},
    };
    for (const auto& f : files)
        tree.file(f.name);
    tree.fifo("pipe.mp3");                       // would block whoever opened it
    tree.link("dead.mp3", "/nonexistent/x.mp3"); // dangling
    tree.link("loop", ".");                      // back to the root
    tree.link("Sub/up", "..");                   // back to the parent
    tree.link("again", "Sub");                   // a folder reached twice
    tree.link("linked.wav", "a.mp3");            // a link to a file is a file

    const QStringList found = searchAudioFiles(tree.text());
    // linked.wav counts as a file of its own; the FIFO, the dead link and the links back into the
    // tree add nothing.
    QSet<QByteArray> expected{"linked.wav"};
    for (const auto& f : files) {
        if (f.listed)
            expected.insert(f.name);
    }
    const QSet<QByteArray> got = relative(found, tree.text());
    // "Sub" may be reached through "again" first; either way its files appear once.
    QSet<QByteArray> normalised;
    // A path through "again" is rewritten by replacing its first 5 bytes, the length of "again",
    // with "Sub".
    for (QByteArray p : got) {
        if (p.startsWith("again/"))
            p.replace(0, 5, "Sub");
        normalised.insert(p);
    }
    EXPECT_EQ(normalised, expected);
    // The set hides duplicates, so the list's size is compared as well.
    EXPECT_EQ(found.size(), expected.size()) << "nothing listed twice";
    for (const QString& p : found) {
        struct stat st;
        // Each returned path must encode back to a name stat can find, which shows that the
        // non-UTF-8 name survived the round trip.
        EXPECT_EQ(::stat(encodeFileName(p).constData(), &st), 0)
            << "opens again: " << qPrintable(p);
    }
    // QTemporaryDir cannot name the non-UTF-8 file to remove it.
    ::unlink(tree.path(files[6].name));
}

// Root reads any folder whatever its mode, so as root the scan runs in a child process that
// has given up root first.
TEST(FolderScan, SkipsWhatCannotBeReadAndGoesOn)
{
    QTemporaryDir dir;
    Tree tree(dir);
    tree.file("open.mp3");
    tree.file("locked/secret.mp3");
    // The root is made searchable, so the zero-mode folder is the only unreadable one.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(tree.path("locked"), 0), 0);
    const QSet<QByteArray> expected{"open.mp3"};
    if (::geteuid() != 0) {
        ASSERT_NE(::access(tree.path("locked"), R_OK), 0);
        EXPECT_EQ(relative(searchAudioFiles(tree.text()), tree.text()), expected);
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child exits with 3 when it cannot give up its ids, or with 4 when the locked folder
        // is still readable; the parent turns both into a skip rather than a failure.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        if (::access(tree.path("locked"), R_OK) == 0)
            ::_exit(4);
        // _exit skips the exit handlers the forked child copied from the test process; status 0
        // means exactly open.mp3 was found.
        const QStringList found = searchAudioFiles(tree.text());
        ::_exit(found == QStringList{tree.text() + "/open.mp3"} ? 0 : 1);
    }
    int status = 0;
    // After the wait the locked folder's mode is restored, so QTemporaryDir can remove it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(tree.path("locked"), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4)
        GTEST_SKIP() << "cannot give up root here, so no folder can be made unreadable";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the scan did not skip the locked folder alone";
}

// /proc leads everywhere: each process's "cwd" and "root" are links to real folders. Here the
// working folder holds a song that only a walk through /proc would find.
TEST(FolderScan, KernelFileSystemsAreNotEntered)
{
    QTemporaryDir dir;
    Tree tree(dir);
    tree.file("song.mp3");
    tree.file("here/x.mp3");
    tree.link("proc", "/proc/self");
    tree.link("sys", "/sys");
    const QString before = QDir::currentPath();
    // With the working folder set to here, /proc/self/cwd leads back into the tree.
    ASSERT_TRUE(QDir::setCurrent(tree.text() + "/here"));
    const QStringList viaLinks = searchAudioFiles(tree.text());
    // A walk that starts at /proc/self itself must find nothing either.
    const QStringList fromProc = searchAudioFiles("/proc/self");
    // The working folder is restored before any expectation is checked.
    QDir::setCurrent(before);
    EXPECT_EQ(relative(viaLinks, tree.text()), (QSet<QByteArray>{"song.mp3", "here/x.mp3"}));
    EXPECT_TRUE(fromProc.isEmpty()) << fromProc.size() << " " << qPrintable(fromProc.value(0));
}

TEST(FolderScan, AMissingFolderGivesNothing)
{
    EXPECT_TRUE(searchAudioFiles("/nonexistent/velmora").isEmpty());
    EXPECT_TRUE(searchAudioFiles("").isEmpty());
}

class Library : public ::testing::Test
{
protected:
    // Members are built in declaration order. dir comes first because the store and the favourites
    // take paths inside it, and selection comes before library, which is given it.
    QTemporaryDir dir;
    velmora::SettingsStore settings{dir.filePath("settings.ini")};
    Favorites favorites{dir.filePath("favorites.txt")};
    FakeHost host;
    TrackSelection selection{host, settings, favorites, 7};
    MusicLibrary library{host, settings, selection};

    void SetUp() override
    {
        // Lets FakeHost record which track was current each time GoreveBasla runs.
        host.currentFile = [this] { return selection.CurrentFile(); };
    }

    QString makeFolder(const QString& name, int files)
    {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        for (int i = 0; i < files; ++i)
            QFile(QString("%1/%2 track.mp3").arg(folder).arg(i)).open(QIODevice::WriteOnly);
        return folder;
    }
    QStringList listed() const { return selection.musicList().paths(); }
};

TEST_F(Library, AFolderIsScannedSortedAndThenTimerPlayIsArmed)
{
    const QString folder = makeFolder("Music", 0);
    // The mixed-case names check that the order ignores case: a.flac, A.mp3, b.mp3, c.MP3.
    for (const char* name : {"b.mp3", "A.mp3", "c.MP3", "a.flac"})
        QFile(folder + "/" + name).open(QIODevice::WriteOnly);
    host.notifications = true;
    // The trailing slash is dropped, so the stored source and the last chosen folder are the bare
    // folder.
    library.AddMyFolder(folder + "/");
    EXPECT_EQ(settings.readString("SourceDirectory"), folder);
    EXPECT_EQ(library.lastChosenFolder(), folder);
    ASSERT_TRUE(waitFor([&] { return !library.scansRunning(); }));
    EXPECT_EQ(listed(), QStringList({folder + "/a.flac", folder + "/A.mp3", folder + "/b.mp3",
                                     folder + "/c.MP3"}));
    // Timer play is armed exactly once for the finished scan.
    EXPECT_EQ(host.timerPlayArmed, 1);
    // With notifications on, the search is announced in a balloon that names the folder.
    EXPECT_TRUE(host.log.contains("balloon:Searching music files... (" + folder + ")"));
    EXPECT_TRUE(host.log.contains("sourceHint:" + folder + ":1"));
}

TEST_F(Library, TheSourceChosenLastWins)
{
    const QString big = makeFolder("Big", 3000);
    const QString small = makeFolder("Small", 2);
    const QStringList picked{dir.filePath("x.mp3"), dir.filePath("y.mp3")};

    // Folder after folder; then files picked while a folder is scanned.
    library.AddMyFolder(big);
    // Big's 3000 files make its scan the slower one, so Small is chosen while Big's scan may still
    // be running; only Small's list is kept and only one arm happens.
    library.AddMyFolder(small);
    ASSERT_TRUE(waitFor([&] { return !library.scansRunning(); }));
    EXPECT_EQ(listed(), QStringList({small + "/0 track.mp3", small + "/1 track.mp3"}));
    EXPECT_EQ(host.timerPlayArmed, 1);

    library.AddMyFolder(big);
    // Picked files replace the list at once. Big's scan, which finishes after them, must neither
    // overwrite them nor arm timer play.
    library.DosyalariAc(picked);
    ASSERT_TRUE(waitFor([&] { return !library.scansRunning(); }));
    EXPECT_EQ(listed(), picked);
    EXPECT_EQ(host.timerPlayArmed, 1) << "the overtaken scan arms nothing";
}

TEST_F(Library, PickedFilesPlayAtOnceAndClearTheSource)
{
    settings.writeString("SourceDirectory", "/old");
    library.DosyalariAc({"/m/b.txt", "/m/a.mp3"}); // no extension test here
    // Picking files clears the stored source both in memory and in the file, as a second store
    // reading the same file shows.
    EXPECT_EQ(settings.readString("SourceDirectory"), "");
    EXPECT_EQ(velmora::SettingsStore(dir.filePath("settings.ini")).readString("SourceDirectory"),
              "");
    EXPECT_TRUE(library.sourceDirectory().isEmpty());
    EXPECT_TRUE(host.log.contains("sourceHint::0"));
    EXPECT_EQ(listed(), QStringList({"/m/a.mp3", "/m/b.txt"}));
    EXPECT_EQ(host.started, QStringList{"/m/b.txt"}) << "list order from index 0 plays index 1";

    library.DosyalariAc({});
    EXPECT_EQ(host.started.size(), 1) << "an empty pick does nothing";
}

TEST_F(Library, DroppedItemsFollowTheirRules)
{
    const QString first = makeFolder("First", 1);
    const QString second = makeFolder("Second", 1);
    struct Case
    {
        const char* what;
        QStringList dropped;
        QString source;      // empty: no folder scanned
        QStringList started; // files opened at once
    };
    // A folder wins over files dropped with it, the last of several folders wins, and only files
    // with a supported extension are started.
    const Case cases[] = {
        {"two folders: the last", {first, second}, second, {}},
        {"a folder with files: the folder", {"/m/a.mp3", first}, first, {}},
        {"only unsupported files: nothing", {"/m/a.txt", "/m/b.aif"}, "", {}},
        {"supported files among others", {"/m/a.txt", "/m/z.mp3"}, "", {"/m/z.mp3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own host, selection and library, so arms and starts do not carry
        // over; the fixture's settings and favourites are shared.
        FakeHost fresh;
        TrackSelection s(fresh, settings, favorites, 1);
        fresh.currentFile = [&s] { return s.CurrentFile(); };
        MusicLibrary lib(fresh, settings, s);
        lib.itemsDropped(c.dropped);
        ASSERT_TRUE(waitFor([&] { return !lib.scansRunning(); }));
        EXPECT_EQ(s.sourceDirectory(), c.source);
        EXPECT_EQ(fresh.started, c.started);
        // Timer play is armed only when a folder was scanned.
        EXPECT_EQ(fresh.timerPlayArmed, c.source.isEmpty() ? 0 : 1);
    }
}

TEST_F(Library, AtStartTheStoredFolderIsScanned)
{
    const QString folder = makeFolder("Stored", 3);
    settings.writeString("SourceDirectory", folder);
    // lastChosenFolder is set as soon as the call returns, before the scan of the stored folder
    // has finished.
    library.startStoredSource();
    EXPECT_EQ(library.lastChosenFolder(), folder);
    ASSERT_TRUE(waitFor([&] { return !library.scansRunning(); }));
    EXPECT_EQ(listed().size(), 3);
    EXPECT_EQ(host.timerPlayArmed, 1);
}

int main(int argc, char** argv)
{
    // A QCoreApplication exists before the tests run because waitFor processes its events.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
