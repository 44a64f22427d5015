/*
 * Turns a track's tags into MPRIS metadata fields and finds its cover, either an embedded picture
 * that CoverCache stores under a hash of its bytes or an image file in the track's folder.
 * readTrackMetadata does the blocking work; TrackMetadataReader runs it on a one-thread pool at
 * lower priority and keeps one QFutureWatcher for the newest request. Deleting that watcher drops
 * the request, and metadataRead is emitted on the reader's thread only for the watcher still
 * current when its read finishes.
 */
#include "ui/TrackMetadata.h"

#include "audio/TrackTags.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/resource.h>
#include <unistd.h>

namespace velmora {
namespace {

QString fromUtf8(const std::string& text)
{
    // Passes the length, so the whole std::string is converted, including any embedded null.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Nice 10 for the calling thread only (Linux schedules threads one by one). It stays so: the
// reader's thread does nothing else.
void lowerThisThreadsPriority()
{
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), 10);
}

QString fileUrl(const QString& path)
{
    return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
}

} // namespace

QString CoverCache::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/velmora/covers");
}

QString CoverCache::store(const QByteArray& picture) const
{
    // The name's suffix comes from the bytes, not from what the tag claims they are.
    const QMimeType type = QMimeDatabase().mimeTypeForData(picture);
    // Rejects empty data, any type outside image/, and any type with no known suffix.
    if (picture.isEmpty() || !type.name().startsWith(QLatin1String("image/")) ||
        type.preferredSuffix().isEmpty()) {
        return {};
    }
    // The SHA-256 hex of the bytes names the file, so the same picture from any number of tracks
    // maps to one path and is written only once.
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex());
    const QString path =
        folder_ + QLatin1Char('/') + name + QLatin1Char('.') + type.preferredSuffix();
    // Written whole or not at all (QSaveFile renames into place), so a file that is there
    // holds these bytes.
    if (QFileInfo::exists(path)) {
        return path;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder_)) {
        return {};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(picture) != picture.size() ||
        !file.commit()) {
        return {};
    }
    return path;
}

QString coverBeside(const QString& trackPath)
{
    const QDir folder = QFileInfo(trackPath).absoluteDir();
    const QStringList present = folder.entryList(QDir::Files | QDir::Readable);
    // Base name ranks before suffix: with folder.jpg and Cover.PNG both present, Cover.PNG is
    // returned because cover comes first, and the name comes back spelled as it is on disk.
    for (const char* base : {"cover", "folder", "front"}) {
        for (const char* suffix : {"jpg", "jpeg", "png"}) {
            const QString wanted =
                QString::fromLatin1(base) + QLatin1Char('.') + QString::fromLatin1(suffix);
            for (const QString& name : present) {
                if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
                    return folder.filePath(name);
                }
            }
        }
    }
    return {};
}

QVariantMap readTrackMetadata(const QString& trackPath, const CoverCache& covers)
{
    // encodeName gives the path in the local file-name encoding, passed as bytes to readTrackTags.
    const audio::TrackTags tags = audio::readTrackTags(QFile::encodeName(trackPath).toStdString());
    QVariantMap fields;
    // The three helpers leave out empty strings, empty lists and numbers of 0 or less, so a key
    // appears only when the file has a value for it.
    auto text = [&fields](const char* key, const std::string& value) {
        if (!value.empty()) {
            fields.insert(QString::fromLatin1(key), fromUtf8(value));
        }
    };
    auto list = [&fields](const char* key, const QStringList& values) {
        if (!values.isEmpty()) {
            fields.insert(QString::fromLatin1(key), values);
        }
    };
    auto number = [&fields](const char* key, int value) {
        if (value > 0) {
            fields.insert(QString::fromLatin1(key), value);
        }
    };
    text("xesam:title", tags.title);
    QStringList artists;
    for (const std::string& artist : tags.artists) {
        artists << fromUtf8(artist);
    }
    list("xesam:artist", artists);
    text("xesam:album", tags.album);
    list("xesam:albumArtist",
         tags.albumArtist.empty() ? QStringList() : QStringList{fromUtf8(tags.albumArtist)});
    list("xesam:genre", tags.genre.empty() ? QStringList() : QStringList{fromUtf8(tags.genre)});
    number("xesam:trackNumber", tags.trackNumber);
    number("xesam:discNumber", tags.discNumber);
    // Years outside 1 to 9999 are dropped; the rest are zero-padded to four digits, so 987 becomes
    // 0987.
    if (tags.year > 0 && tags.year <= 9999) {
        fields.insert(QStringLiteral("xesam:contentCreated"),
                      QStringLiteral("%1").arg(tags.year, 4, 10, QLatin1Char('0')));
    }

    QString cover;
    if (!tags.picture.empty()) {
        cover = covers.store(QByteArray(reinterpret_cast<const char*>(tags.picture.data()),
                                        qsizetype(tags.picture.size())));
    }
    // An embedded picture that is no image or cannot be cached falls back to a cover beside the
    // track, as does a track with no picture.
    if (cover.isEmpty()) {
        cover = coverBeside(trackPath);
    }
    if (!cover.isEmpty()) {
        fields.insert(QStringLiteral("mpris:artUrl"), fileUrl(cover));
    }
    return fields;
}

TrackMetadataReader::TrackMetadataReader(const QString& coverFolder, QObject* parent)
    : QObject(parent), covers_(coverFolder)
{
    // With a single thread, reads run one after another, so a dropped read that is still running
    // delays the next.
    thread_.setMaxThreadCount(1);
}

TrackMetadataReader::~TrackMetadataReader()
{
    // cancel detaches the pending result first, so nothing is emitted; waitForDone then blocks
    // until a running read ends.
    cancel();
    thread_.waitForDone();
}

void TrackMetadataReader::request(const QString& file)
{
    cancel();
    reading_ = new QFutureWatcher<QVariantMap>(this);
    QFutureWatcher<QVariantMap>* watcher = reading_;
    // Each watcher is deleted later whether it is current or not; only the one still held in
    // reading_ emits, and reading_ is cleared first so a later cancel does not delete it again.
    connect(watcher, &QFutureWatcher<QVariantMap>::finished, this, [this, watcher, file] {
        watcher->deleteLater();
        if (watcher != reading_) {
            return;
        }
        reading_ = nullptr;
        emit metadataRead(file, watcher->result());
    });
    // The cover cache is captured by value, so the worker uses its own copy and not the reader's
    // member.
    watcher->setFuture(QtConcurrent::run(&thread_, [file, covers = covers_] {
        lowerThisThreadsPriority();
        return readTrackMetadata(file, covers);
    }));
}

void TrackMetadataReader::cancel()
{
    // A watcher that goes takes its connection along; the read itself runs to its end.
    delete reading_;
    reading_ = nullptr;
}

} // namespace velmora
