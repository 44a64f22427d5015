// What the desktop's media widgets read about the playing track over a private session bus:
// the tags of each container, the cover art (embedded, cached once per picture, or beside the
// file) and the volume in the slider's steps.

#include "BusClient.h"
#include "BusTestMain.h"
#include "Tools.h"
#include "UiFixture.h"

#include "ui/MprisService.h"
#include "ui/PlayerStatus.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QUrl>
#include <QtEndian>

using namespace velmora;
using velmora::test::BusClient;
using velmora::test::UiFixture;

namespace {

// Handed to runOnPrivateBus in main; every test opens its clients and services on the bus this
// points to, not on the user's session bus.
velmora::test::PrivateSessionBus* privateBus = nullptr;

// Player state the service under test reads: a playing, seekable track one second long, whose file
// is whatever the test stores in file.
struct FakeStatus : PlayerStatus
{
    QString currentFile() const override { return file; }
    qint64 positionMs() const override { return 0; }
    // 1000 ms here is why the tags test expects mpris:length 1000000, since MPRIS reports length
    // in microseconds.
    qint64 lengthMs() const override { return 1000; }
    bool isPaused() const override { return false; }
    bool isStopped() const override { return false; }
    bool canGoNext() const override { return true; }
    bool canGoPrevious() const override { return true; }
    bool isSeekable() const override { return true; }
    QString file;
};

// Encodes a 16×16 solid image as PNG; the same colour gives the same bytes, which the tests rely
// on when they compare cached covers with the source picture byte for byte.
QByteArray pngOf(QRgb colour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void appendBigEndian(QByteArray& out, quint32 value)
{
    // qToBigEndian swaps only on little-endian hosts, so the four bytes appended are most
    // significant first on any machine.
    const quint32 be = qToBigEndian(value);
    out.append(reinterpret_cast<const char*>(&be), 4);
}

// A FLAC picture block (front cover), the form Vorbis comments carry a picture in.
QByteArray pictureBlock(const QByteArray& png)
{
    QByteArray block;
    // Fields follow the FLAC picture layout: picture type 3, MIME length and text, description
    // length, then width, height, colour depth and colour count, then the data length and the PNG
    // itself; 16, 16 and 24 match what pngOf writes.
    appendBigEndian(block, 3);
    appendBigEndian(block, 9);
    block.append("image/png");
    appendBigEndian(block, 0); // no description
    for (quint32 v : {16u, 16u, 24u, 0u}) {
        appendBigEndian(block, v);
    }
    appendBigEndian(block, quint32(png.size()));
    return block + png;
}

// Passed to ffmpeg as -metadata pairs; the tags test expects only the leading number of track and
// disc (3 and 2) and only the year of date (2019).
const QStringList kTags{"-metadata", "title=Tone 660",   "-metadata", "artist=Gen",
                        "-metadata", "album=Tones",      "-metadata", "album_artist=Various",
                        "-metadata", "track=3/12",       "-metadata", "disc=2/2",
                        "-metadata", "genre=Electronic", "-metadata", "date=2019-05-03"};

// A one-second tone written by ffmpeg with `args` between the inputs and the output; the
// cover file, when given, is the second input.
bool makeTrack(const QString& path, const QString& cover, const QStringList& args)
{
    // A 660 Hz sine from the lavfi source, one second long; -y overwrites a file left by an
    // earlier row.
    QStringList all{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=660:d=1"};
    if (!cover.isEmpty()) {
        // Both inputs are mapped and the picture stream is copied, not re-encoded, so the embedded
        // cover keeps the exact bytes of the cover file.
        all << "-i" << cover << "-map"
            << "0"
            << "-map"
            << "1"
            << "-c:v"
            << "copy";
    }
    all << args << path;
    const auto result = velmora::test::runTool("ffmpeg", all);
    // ffmpeg's error output goes to the log so a failed QVERIFY on the result shows its cause.
    if (result.exitCode != 0) {
        qWarning("ffmpeg: %s", result.output.constData());
    }
    return result.exitCode == 0;
}

// Hears the remote's PropertiesChanged signals, as a desktop's player widget does.
class Listener : public QObject
{
    Q_OBJECT
public:
    QVariantMap lastMetadata;

public slots:
    // Keeps only the latest change that carries Metadata; changes to other properties leave
    // lastMetadata as it was.
    void onChanged(const QString&, const QVariantMap& changed, const QStringList&)
    {
        if (changed.contains("Metadata")) {
            lastMetadata = velmora::test::metadataOf(changed);
        }
    }
};

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which then fails the byte comparison that
    // uses it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class MprisMetadataTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void tagsOfEachContainerReachTheRemote_data();
    void tagsOfEachContainerReachTheRemote();
    void tracksOfOneAlbumShareOneCachedCover();
    void coverBesideTheFile_data();
    void coverBesideTheFile();
    void cacheFolderFollowsXdg();
    void volumeMovesTheSliderInWholeSteps_data();
    void volumeMovesTheSliderInWholeSteps();

private:
    // Publishes a service for `file` and waits until its tags have been read; the remote's
    // Metadata then.
    QVariantMap publishedMetadata(const QString& file);

    // Recreated by init before each test, so every test starts from an empty folder.
    std::unique_ptr<QTemporaryDir> dir_;
    QString covers_;
};

void MprisMetadataTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    // Only a path, created by nothing in the test; coverBesideTheFile checks that it still does
    // not exist afterwards.
    covers_ = dir_->filePath("cache/covers");
}

QVariantMap MprisMetadataTest::publishedMetadata(const QString& file)
{
    UiFixture ui;
    FakeStatus status;
    status.file = file;
    MprisService mpris(ui.actions, ui.state, *ui.form, status, nullptr, covers_);
    // The spy and the listener's connection are both in place before publish, so neither tagsRead
    // nor the first PropertiesChanged can be missed.
    QSignalSpy read(&mpris, &MprisService::tagsRead);
    BusClient client(privateBus->address(), "metadata");
    Listener listener;
    client.bus().connect(QString(), MprisService::kObjectPath, "org.freedesktop.DBus.Properties",
                         "PropertiesChanged", &listener,
                         SLOT(onChanged(QString, QVariantMap, QStringList)));
    // Any failure returns an empty map, so the caller's comparisons fail on missing keys.
    if (!mpris.publish() || !read.wait(10000)) {
        return {};
    }
    // The map read back over the bus is what the broadcast must equal; equality with lastMetadata
    // shows the change signal carried the same tags.
    const QVariantMap metadata = velmora::test::metadataOf(client.player(mpris.serviceName()));
    // The desktop hears the tags once they are known, without asking.
    if (!QTest::qWaitFor([&] { return listener.lastMetadata == metadata; }, 5000)) {
        qWarning("the tags were not announced");
        return {};
    }
    return metadata;
}

void MprisMetadataTest::tagsOfEachContainerReachTheRemote_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("embedCover");
    QTest::addColumn<bool>("tagged");
    // The Ogg row carries its cover as a base64 picture block in a METADATA_BLOCK_PICTURE comment
    // rather than as a second stream, which is why its embedCover is false while it still expects
    // art.
    const QByteArray block = pictureBlock(pngOf(qRgb(200, 10, 10))).toBase64();
    QTest::newRow("ID3v2 in MP3") << "t660.mp3"
                                  << QStringList{"-c:a", "libmp3lame",    "-id3v2_version",
                                                 "3",    "-metadata:s:v", "comment=Cover (front)"} +
                                         kTags
                                  << true << true;
    QTest::newRow("Vorbis comments in Ogg")
        << "t660.ogg"
        << QStringList{"-c:a", "libvorbis", "-metadata",
                       "METADATA_BLOCK_PICTURE=" + QString::fromLatin1(block)} +
               kTags
        << false << true;
    QTest::newRow("FLAC") << "t660.flac" << QStringList{"-disposition:v", "attached_pic"} + kTags
                          << true << true;
    QTest::newRow("MP4") << "t660.m4a"
                         << QStringList{"-c:a", "aac", "-disposition:v", "attached_pic"} + kTags
                         << true << true;
    // The WAV row strips all metadata; the title then comes from the file name without its suffix,
    // t660, and no cover or other tag may appear.
    QTest::newRow("no tags") << "t660.wav" << QStringList{"-map_metadata", "-1"} << false << false;
}

void MprisMetadataTest::tagsOfEachContainerReachTheRemote()
{
    QFETCH(QString, name);
    QFETCH(QStringList, args);
    QFETCH(bool, embedCover);
    QFETCH(bool, tagged);
    const QByteArray cover = pngOf(qRgb(200, 10, 10));
    // Written fresh for each row, since makeTrack reads the cover from disk.
    const QString coverPath = dir_->filePath("in.png");
    {
        QFile f(coverPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(cover);
    }
    QDir().mkpath(dir_->filePath("music"));
    const QString path = dir_->filePath("music/" + name);
    // Only rows with embedCover pass the picture as a second input.
    QVERIFY(makeTrack(path, embedCover ? coverPath : QString(), args));

    const QVariantMap m = publishedMetadata(path);
    QCOMPARE(m.value("xesam:url").toString(), QUrl::fromLocalFile(path).toString());
    QCOMPARE(m.value("mpris:length").toLongLong(), 1000000);
    QVERIFY(m.contains("mpris:trackid"));
    if (!tagged) {
        QCOMPARE(m.value("xesam:title").toString(), QString("t660"));
        for (const char* absent : {"xesam:artist", "xesam:album", "xesam:trackNumber",
                                   "xesam:contentCreated", "mpris:artUrl"}) {
            QVERIFY2(!m.contains(absent), absent);
        }
        return;
    }
    QCOMPARE(m.value("xesam:title").toString(), QString("Tone 660"));
    QCOMPARE(m.value("xesam:artist").toStringList(), QStringList{"Gen"});
    QCOMPARE(m.value("xesam:album").toString(), QString("Tones"));
    QCOMPARE(m.value("xesam:albumArtist").toStringList(), QStringList{"Various"});
    QCOMPARE(m.value("xesam:trackNumber").toInt(), 3);
    QCOMPARE(m.value("xesam:discNumber").toInt(), 2);
    QCOMPARE(m.value("xesam:genre").toStringList(), QStringList{"Electronic"});
    QCOMPARE(m.value("xesam:contentCreated").toString(), QString("2019"));
    // The cover is cached under the cache folder and holds the embedded bytes.
    const QUrl art(m.value("mpris:artUrl").toString());
    QVERIFY2(art.isLocalFile(), qPrintable(art.toString()));
    // The trailing slash keeps a sibling folder whose name merely starts with covers_ from
    // passing.
    QVERIFY(art.toLocalFile().startsWith(covers_ + "/"));
    QCOMPARE(contentsOf(art.toLocalFile()), cover);
}

void MprisMetadataTest::tracksOfOneAlbumShareOneCachedCover()
{
    const QString red = dir_->filePath("red.png");
    const QString blue = dir_->filePath("blue.png");
    // Two distinct pictures: a1 and a2 embed the same red bytes, b1 the blue ones.
    for (const auto& [path, colour] : {std::pair{red, qRgb(200, 0, 0)}, {blue, qRgb(0, 0, 200)}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngOf(colour));
    }
    const QStringList mp3{"-c:a", "libmp3lame", "-id3v2_version", "3"};
    QVERIFY(makeTrack(dir_->filePath("a1.mp3"), red, mp3));
    QVERIFY(makeTrack(dir_->filePath("a2.mp3"), red, mp3));
    QVERIFY(makeTrack(dir_->filePath("b1.mp3"), blue, mp3));

    const QString first =
        publishedMetadata(dir_->filePath("a1.mp3")).value("mpris:artUrl").toString();
    const QString second =
        publishedMetadata(dir_->filePath("a2.mp3")).value("mpris:artUrl").toString();
    const QString other =
        publishedMetadata(dir_->filePath("b1.mp3")).value("mpris:artUrl").toString();
    QVERIFY(!first.isEmpty());
    QCOMPARE(second, first);
    QVERIFY(other != first);
    // Three tracks but two distinct pictures must leave exactly two files in the cache folder, one
    // per picture rather than one per track.
    QCOMPARE(QDir(covers_).entryList(QDir::Files).size(), 2);
    QCOMPARE(contentsOf(QUrl(other).toLocalFile()), contentsOf(blue));
}

void MprisMetadataTest::coverBesideTheFile_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("found");
    QTest::newRow("cover.jpg") << "cover.jpg" << true;
    QTest::newRow("Folder.PNG") << "Folder.PNG" << true;
    QTest::newRow("FRONT.jpeg") << "FRONT.jpeg" << true;
    QTest::newRow("another name") << "back.jpg" << false;
    QTest::newRow("another kind") << "cover.gif" << false;
}

void MprisMetadataTest::coverBesideTheFile()
{
    QFETCH(QString, picture);
    QFETCH(bool, found);
    const QString track = dir_->filePath("album/t.mp3");
    QDir().mkpath(dir_->filePath("album"));
    // No cover input, so any artUrl must come from the picture beside the track.
    QVERIFY(makeTrack(track, QString(), {"-c:a", "libmp3lame", "-metadata", "title=T"}));
    {
        QFile f(dir_->filePath("album/" + picture));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngOf(qRgb(0, 150, 0)));
    }
    const QVariantMap m = publishedMetadata(track);
    QCOMPARE(m.value("xesam:title").toString(), QString("T"));
    if (found) {
        QCOMPARE(m.value("mpris:artUrl").toString(),
                 QUrl::fromLocalFile(dir_->filePath("album/" + picture)).toString());
    } else {
        QVERIFY(!m.contains("mpris:artUrl"));
    }
    // A picture found beside the file is pointed to where it lies; in neither case is the cache
    // folder created.
    QVERIFY(!QFileInfo::exists(covers_)); // nothing was cached
}

void MprisMetadataTest::cacheFolderFollowsXdg()
{
    // The old value is kept so later tests see the environment as before.
    const QByteArray before = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", dir_->filePath("xdg").toUtf8());
    QCOMPARE(CoverCache::defaultFolder(), dir_->filePath("xdg/velmora/covers"));
    qputenv("XDG_CACHE_HOME", before);
}

void MprisMetadataTest::volumeMovesTheSliderInWholeSteps_data()
{
    QTest::addColumn<double>("set");
    QTest::addColumn<int>("step");
    // Steps are eighths of full volume, rounded to the nearest: 0.3×8 = 2.4 gives 2, 0.45×8 = 3.6
    // gives 4, 0.5×8 = 4.
    QTest::newRow("half") << 0.5 << 4;
    QTest::newRow("between steps, nearer the lower") << 0.3 << 2;
    QTest::newRow("between steps, nearer the upper") << 0.45 << 4;
    QTest::newRow("full") << 1.0 << 8;
    QTest::newRow("silent") << 0.0 << 0;
}

void MprisMetadataTest::volumeMovesTheSliderInWholeSteps()
{
    QFETCH(double, set);
    QFETCH(int, step);
    UiFixture ui;
    FakeStatus status;
    // Starts at 7, a value no row expects, so every row shows the slider actually moved.
    ui.form->TrackBar2->setValue(7);
    MprisService mpris(ui.actions, ui.state, *ui.form, status, nullptr, covers_);
    QVERIFY(mpris.publish());
    BusClient client(privateBus->address(), "volume");
    QCOMPARE(client.setPlayerProperty(mpris.serviceName(), "Volume", set).type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(ui.form->TrackBar2->value(), step);
    // Reading back gives the rounded step, not the value set: 0.3 comes back as 2/8 = 0.25.
    QCOMPARE(client.player(mpris.serviceName()).value("Volume").toDouble(), step / 8.0);
}

int main(int argc, char* argv[])
{
    return velmora::test::runOnPrivateBus<MprisMetadataTest>(argc, argv, privateBus);
}

#include "mpris_metadata_test.moc"
