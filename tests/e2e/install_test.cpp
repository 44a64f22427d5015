// The program as a desktop installs it: `cmake --install` into a prefix made read-only, the
// installed player heard through the wav output with its data in the per-user folder; the menu
// entry, icons and AppStream data checked by the desktop's own validators; the Debian package
// read back with dpkg-deb.

#include "PlayerRun.h"
#include "Tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace velmora::test;

namespace {

constexpr int kSecond = 1000;
const QString kAppId = QStringLiteral("com.orvante.velmora");

// One installation into a fresh temporary prefix, shared by the tests of this program.
class Installed : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root_ = new QTemporaryDir;
        const ToolResult result =
            runTool("cmake", {"--install", VELMORA_BUILD_DIR, "--prefix", prefix()}, 120 * kSecond);
        installOutput_ = new QByteArray(result.output);
        installed_ = result.exitCode == 0;
    }
    static void TearDownTestSuite()
    {
        runTool("chmod", {"-R", "u+w", root_->path()});
        delete root_;
        delete installOutput_;
    }
    void SetUp() override { ASSERT_TRUE(installed_) << installOutput_->toStdString(); }

    static QString prefix() { return root_->filePath("prefix"); }
    static QString file(const QString& relative) { return prefix() + "/" + relative; }

    static QTemporaryDir* root_;
    static QByteArray* installOutput_;
    static bool installed_;
};

QTemporaryDir* Installed::root_ = nullptr;
QByteArray* Installed::installOutput_ = nullptr;
bool Installed::installed_ = false;

// Every file below `folder`, relative to it, sorted.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(folder).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

// The "Key=Value" lines of a desktop entry's main group.
QMap<QString, QString> desktopEntry(const QString& path)
{
    QMap<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return keys;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0 && !line.startsWith('#')) {
            keys.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
    }
    return keys;
}

TEST_F(Installed, LaysOutTheProgramTheWayDesktopsExpect)
{
    QStringList expected{"bin/velmora",
                         "lib/velmora/velmora-ffmpeg.so",
                         "share/velmora/empty.db",
                         "share/velmora/license.txt",
                         "share/applications/" + kAppId + ".desktop",
                         "share/metainfo/" + kAppId + ".metainfo.xml",
                         "share/icons/hicolor/scalable/apps/" + kAppId + ".svg"};
    for (int size : {16, 32, 48, 64, 128, 256}) {
        expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId);
    }
    expected.sort();
    EXPECT_EQ(filesBelow(prefix()), expected);
    EXPECT_TRUE(QFileInfo(file("bin/velmora")).isExecutable());
    // The decoders' module holds FFmpeg; the program itself does not load it at start.
    const ToolResult program = runTool("readelf", {"-d", file("bin/velmora")});
    const ToolResult module = runTool("readelf", {"-d", file("lib/velmora/velmora-ffmpeg.so")});
    ASSERT_EQ(program.exitCode, 0) << program.output.toStdString();
    ASSERT_EQ(module.exitCode, 0) << module.output.toStdString();
    EXPECT_FALSE(program.output.contains("libavformat")) << program.output.toStdString();
    EXPECT_TRUE(module.output.contains("libavformat")) << module.output.toStdString();

    // Each PNG is drawn at the size its folder names.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QImage icon(
            file(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    QFile svg(file("share/icons/hicolor/scalable/apps/" + kAppId + ".svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().startsWith("<svg xmlns=\"http://www.w3.org/2000/svg\""));
}

TEST_F(Installed, MenuEntryAndAppStreamDataPassTheValidators)
{
    const QString desktop = file("share/applications/" + kAppId + ".desktop");
    const ToolResult entry = runTool("desktop-file-validate", {desktop});
    EXPECT_EQ(entry.exitCode, 0) << entry.output.toStdString();
    EXPECT_EQ(entry.output.trimmed(), QByteArray()) << "no warning either";

    const ToolResult metainfo =
        runTool("appstreamcli",
                {"validate", "--no-net", file("share/metainfo/" + kAppId + ".metainfo.xml")});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output.toStdString();

    const auto keys = desktopEntry(desktop);
    EXPECT_EQ(keys.value("Name"), "Velmora Music Player");
    EXPECT_EQ(keys.value("GenericName"), "Music Player");
    EXPECT_EQ(keys.value("Categories"), "AudioVideo;Audio;Player;");
    EXPECT_EQ(keys.value("Icon"), kAppId);
    // The program takes no command line: no file arguments, no MIME types to open.
    EXPECT_EQ(keys.value("Exec"), "velmora");
    EXPECT_FALSE(keys.contains("MimeType"));
    // The class of the program's windows is its application name.
    EXPECT_EQ(keys.value("StartupWMClass"), "Velmora Music Player");
}

TEST_F(Installed, ReadOnlyInstallPlaysWithItsDataInThePerUserFolder)
{
    ASSERT_EQ(runTool("chmod", {"-R", "a-w", prefix()}).exitCode, 0);
    PlayerRun run;
    ASSERT_TRUE(run.isValid());
    run.addTone("a.wav", 660, 3.0);
    const QString home = run.runner().homeFolder();
    const QString data = run.runner().perUserDataFolder();
    ASSERT_TRUE(QDir().mkpath(data));
    {
        QFile f(data + "settings.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[Settings]\r\nSourceDirectory=" + run.musicFolder() + "\r\n").toUtf8());
    }
    const QString program = file("bin/velmora");
    if (::geteuid() == 0) {
        // Root writes into read-only folders: the player runs as an ordinary user instead.
        ASSERT_EQ(runTool("chmod", {"a+rx", QFileInfo(home).path(), root_->path()}).exitCode, 0);
        for (const QString& folder : {home, run.runner().runtimeFolder()}) {
            ASSERT_EQ(runTool("chown", {"-R", "nobody:nogroup", folder}).exitCode, 0);
        }
        run.runner().setProgram(
            "setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", program});
    } else {
        run.runner().setProgram(program);
    }
    ASSERT_TRUE(run.start());
    // Heard to its end: as long as the file (the one-file list then begins it again).
    ASSERT_TRUE(run.runner().waitFor(
        [&run] {
            double seconds = 0;
            for (const Heard& tone : run.heard()) {
                seconds += tone.seconds;
            }
            return seconds >= 3.0;
        },
        60 * kSecond))
        << describe(run.heard()) << run.output().toStdString();
    const std::vector<Heard> heard = run.heard();
    EXPECT_EQ(toneOrder(heard, {660}), std::vector<int>(heard.size(), 660)) << describe(heard);
    EXPECT_TRUE(run.stop()) << run.output().toStdString();

    // The statistics started from the installed template; nothing was written beside the
    // program.
    const ToolResult schema = runTool("sqlite3", {data + "stats.db", ".schema"});
    const ToolResult templateSchema =
        runTool("sqlite3", {file("share/velmora/empty.db"), ".schema"});
    ASSERT_EQ(schema.exitCode, 0) << schema.output.toStdString();
    EXPECT_FALSE(templateSchema.output.trimmed().isEmpty());
    EXPECT_EQ(schema.output, templateSchema.output);
    QFile settings(data + "settings.ini");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        settings.readAll().contains("LastPlayedFilename=" + run.musicFolder().toUtf8() + "/a.wav"));
    EXPECT_EQ(filesBelow(prefix() + "/bin"), QStringList{"velmora"});
}

TEST(DebianPackage, HoldsTheInstallAndNamesItsRuntimeDependencies)
{
    QTemporaryDir out;
    const ToolResult made =
        runTool("cpack", {"--config", VELMORA_BUILD_DIR "/CPackConfig.cmake", "-B", out.path()},
                240 * kSecond);
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QStringList debs = QDir(out.path()).entryList({"velmora_*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << QDir(out.path()).entryList().join(' ').toStdString();
    const QString deb = out.filePath(debs.first());

    const ToolResult contents = runTool("dpkg-deb", {"--contents", deb});
    ASSERT_EQ(contents.exitCode, 0);
    QStringList files;
    for (const QByteArray& line : contents.output.split('\n')) {
        if (!line.isEmpty() && !line.endsWith('/')) {
            files << QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1));
        }
    }
    for (const QString& wanted :
         QStringList{"./usr/bin/velmora", "./usr/lib/velmora/velmora-ffmpeg.so",
                     "./usr/share/velmora/empty.db", "./usr/share/velmora/license.txt",
                     "./usr/share/applications/" + kAppId + ".desktop",
                     "./usr/share/metainfo/" + kAppId + ".metainfo.xml",
                     "./usr/share/icons/hicolor/256x256/apps/" + kAppId + ".png",
                     "./usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg"}) {
        EXPECT_TRUE(files.contains(wanted)) << wanted.toStdString();
    }
    EXPECT_EQ(files.size(), 13) << files.join('\n').toStdString();

    // The program goes without its debugging data (many times its size).
    const ToolResult unpacked = runTool("dpkg-deb", {"-x", deb, out.filePath("root")});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output.toStdString();
    const ToolResult sections = runTool("readelf", {"-S", out.filePath("root/usr/bin/velmora")});
    ASSERT_EQ(sections.exitCode, 0) << sections.output.toStdString();
    EXPECT_TRUE(sections.output.contains(".text"));
    EXPECT_FALSE(sections.output.contains(".debug_info"));
    const ToolResult moduleSections =
        runTool("readelf", {"-S", out.filePath("root/usr/lib/velmora/velmora-ffmpeg.so")});
    ASSERT_EQ(moduleSections.exitCode, 0) << moduleSections.output.toStdString();
    EXPECT_FALSE(moduleSections.output.contains(".debug_info"));

    auto field = [&deb](const char* name) {
        return QString::fromUtf8(runTool("dpkg-deb", {"--field", deb, name}).output.trimmed());
    };
    EXPECT_EQ(field("Package"), "velmora");
    // The text as written: a CMake list would have joined its lines with ';'.
    EXPECT_FALSE(field("Description").contains(';')) << field("Description").toStdString();
    EXPECT_EQ(field("Architecture"), "amd64");
    const QString depends = field("Depends");
    // The libraries the program links, as dpkg-shlibdeps names their packages, and what it
    // loads at run time.
    for (const char* package :
         {"libqt6widgets6", "libqt6dbus6", "libqt6multimedia6", "libavformat59", "libtag1v5",
          "libpulse0", "libsqlite3-0", "libopenmpt0", "libfluidsynth3", "libsoundtouch1",
          "timgm6mb-soundfont", "gstreamer1.0-plugins-good"}) {
        EXPECT_TRUE(depends.contains(QLatin1String(package)))
            << package << " in " << depends.toStdString();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
