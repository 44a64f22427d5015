#pragma once
// The player on the desktop's media-player remote (MPRIS 2): published on the session bus as
// org.mpris.MediaPlayer2.velmora, so that the desktop's media keys and player widgets reach
// it. Its commands trigger the same tray-menu entries as the keys do; what it reports comes
// from PlayerStatus, the control window's state and the menu's check marks. Changes are sent
// as PropertiesChanged when refresh() finds them (every 500 ms, on the display's own 100 ms
// ticks so it adds no wake-up of its own, and whenever the control window's state changes).
//
// User-interface thread only. The bus delivers calls through the event loop; nothing here
// waits for the bus. A new track's tags and cover are read on a thread of TrackMetadataReader;
// the result is dropped when another track has started meanwhile, and is announced as a
// Metadata change.

#include "ui/TrackMetadata.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QTimer;

namespace velmora {

class ControlWindowState;
class MprisBusObject;
class PlayerActions;
class PlayerStatus;
class TControlForm;

class MprisService : public QObject
{
    Q_OBJECT
public:
    static inline const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.velmora");
    static inline const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

    // Everything passed must outlive the service. Embedded covers are written to coverFolder.
    MprisService(PlayerActions& actions, ControlWindowState& state, TControlForm& controlForm,
                 const PlayerStatus& status, QObject* parent = nullptr,
                 const QString& coverFolder = CoverCache::defaultFolder());
    ~MprisService() override;

    // Publishes the player on bus under kServiceName (a second instance adds ".instance" and
    // its process id, as MPRIS asks). False when the bus is not there.
    bool publish(QDBusConnection bus = QDBusConnection::sessionBus());
    QString serviceName() const { return serviceName_; }

    // Sends what changed since the last call.
    void refresh();

    // Reported to the remote.
    QString playbackStatus() const; // "Playing", "Paused" or "Stopped"
    // The file's own fields, then those its tags add once they have been read.
    QVariantMap metadata() const;
    qint64 positionUs() const;
    double volume() const;
    bool shuffle() const;
    QString loopStatus() const; // "Track" while Loop is checked, else "None"
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    QDBusObjectPath trackId() const;

    // From the remote.
    void PlayPause();
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qint64 offsetUs);
    void SetPosition(const QDBusObjectPath& track, qint64 positionUs);
    void OpenUri(const QString& uri);
    void Raise();
    void Quit();
    void setVolume(double volume);
    void setShuffle(bool on);
    void setLoopStatus(const QString& loop);

signals:
    // The remote asks to play the current track from this position (milliseconds).
    void seekRequested(qint64 positionMs);
    // The remote asks to open local files (same road as files dropped on the control window).
    void openRequested(const QStringList& paths);
    // The position jumped (a seek): the remote's Seeked signal.
    void Seeked(qint64 positionUs);
    // The tags of `file` have been read (they are in metadata() while it is current).
    void tagsRead(const QString& file);

private:
    // What the remote is shown, in plain values. refresh() runs several times a second and
    // compares these; the bus's property map is built only when one of them changed.
    struct Shown
    {
        QString playbackStatus;
        QString file; // the track id, CanPlay and CanPause follow from it
        qint64 lengthMs = 0;
        quint64 tags = 0; // tagsRead_ when shown
        double volume = 0;
        bool shuffle = false;
        bool loop = false;
        bool canGoNext = false;
        bool canGoPrevious = false;
        bool canSeek = false;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const;
    void sendPropertiesChanged(const QVariantMap& changed);
    // Starts reading the tags of the current file when it changed.
    void followCurrentFile();

    PlayerActions& actions_;
    ControlWindowState& state_;
    TControlForm& controlForm_;
    const PlayerStatus& status_;
    MprisBusObject* busObject_;
    QDBusConnection bus_;
    QString serviceName_;
    QTimer* poll_;
    QVariantMap lastSent_;
    std::optional<Shown> lastShown_;
    qint64 lastPositionMs_ = 0;
    qint64 lastPollMs_ = 0;
    TrackMetadataReader* tagReader_;
    QString taggedFile_;   // the file whose tags are read or being read
    QVariantMap tags_;     // its fields, once read
    quint64 tagsRead_ = 0; // counts changes of tags_
    // metadata() as last built, for the file and length it was built for; tags arriving
    // invalidate it.
    mutable QVariantMap metadata_;
    mutable QString metadataFile_;
    mutable qint64 metadataLengthMs_ = 0;
    mutable bool metadataValid_ = false;
};

} // namespace velmora
