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

#include <QByteArray>
#include <QString>
#include <QVariantMap>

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

} // namespace velmora
