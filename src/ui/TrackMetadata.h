#pragma once
// What the desktop's media widgets show about a track beyond its file: the MPRIS metadata
// fields taken from the file's tags (xesam:title, xesam:artist, ...) and its cover art as a
// file:// URL in mpris:artUrl. An embedded cover is written once per picture into a cache
// folder, under a name made from a hash of its bytes, so all tracks of an album share one file;
// without one, a cover image beside the track (cover, folder or front; .jpg, .jpeg or .png, in
// any letter case) is named as it is.
//
// Threads: readTrackMetadata() and CoverCache run on a worker thread (they block on file I/O
// and on TagLib); they touch no shared state but the cache folder, where each write is atomic.
// TrackMetadataReader lives on the user-interface thread and runs them on a thread of its own.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>

template <typename T> class QFutureWatcher;

namespace velmora {

class CoverCache
{
public:
    // folder: where pictures are written (created when needed).
    explicit CoverCache(QString folder) : folder_(std::move(folder)) {}

    // The cache's default place: "<XDG cache home>/velmora/covers".
    static QString defaultFolder();

    // The cached file holding `picture`, written when not there yet; empty when the bytes are
    // no image or the file cannot be written.
    QString store(const QByteArray& picture) const;

    QString folder() const { return folder_; }

private:
    QString folder_;
};

// A cover image in the folder of `trackPath`, or empty.
QString coverBeside(const QString& trackPath);

// The metadata fields that the tags of `trackPath` give (only those the file has), plus
// mpris:artUrl when a cover is found.
QVariantMap readTrackMetadata(const QString& trackPath, const CoverCache& covers);

// Reads one track's metadata at a time on its own thread, at a lower priority (nice 10): the
// read runs while the track it belongs to starts, and must not take the processor from that
// start, yet still ends soon on a busy machine.
class TrackMetadataReader : public QObject
{
    Q_OBJECT
public:
    explicit TrackMetadataReader(const QString& coverFolder, QObject* parent = nullptr);
    // Waits for a read in progress (one file's tags and cover).
    ~TrackMetadataReader() override;

    // Starts reading `file`; a read asked for before and not finished is dropped.
    void request(const QString& file);
    // Drops the read in progress, if any.
    void cancel();

signals:
    // The fields of the file asked for last.
    void metadataRead(const QString& file, const QVariantMap& fields);

private:
    CoverCache covers_;
    QThreadPool thread_;
    QFutureWatcher<QVariantMap>* reading_ = nullptr;
};

} // namespace velmora
