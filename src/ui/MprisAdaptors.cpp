/*
 * Two D-Bus adaptors for the MPRIS root and player interfaces. Each property getter, setter and
 * method forwards to the MprisService passed in, which is also the adaptors' Qt parent. The root
 * adaptor answers its fixed facts itself: the name, desktop entry, URI schemes and MIME types. The
 * player adaptor re-emits the service's Seeked signal as its own.
 */
#include "ui/MprisAdaptors.h"

#include "ui/MprisService.h"

#include <QGuiApplication>

namespace velmora {

// The base class makes the service the adaptor's parent, so the service owns and deletes it;
// service_ keeps the typed pointer used for forwarding.
MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service)
{}

QString MprisRootAdaptor::identity() const
{
    const QString name = QGuiApplication::applicationDisplayName();
    // When no display name is set on the application, the fixed player name is used.
    return name.isEmpty() ? QStringLiteral("Velmora Music Player") : name;
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QStringLiteral(VELMORA_APP_ID);
}

QStringList MprisRootAdaptor::supportedUriSchemes() const
{
    // Only local files are listed; the service's OpenUri ignores any URI that is not a local file.
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    return {QStringLiteral("audio/mpeg"),      QStringLiteral("audio/mp4"),
            QStringLiteral("audio/aac"),       QStringLiteral("audio/ogg"),
            QStringLiteral("audio/opus"),      QStringLiteral("audio/flac"),
            QStringLiteral("audio/x-wavpack"), QStringLiteral("audio/x-ms-wma"),
            QStringLiteral("audio/webm"),      QStringLiteral("audio/x-aiff"),
            QStringLiteral("audio/x-wav"),     QStringLiteral("audio/x-mod"),
            QStringLiteral("audio/x-s3m"),     QStringLiteral("audio/midi")};
}

void MprisRootAdaptor::Raise()
{
    service_->Raise();
}

void MprisRootAdaptor::Quit()
{
    service_->Quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service)
{
    // The lambda has this as its context object, so the connection ends when the adaptor is
    // destroyed.
    connect(service, &MprisService::Seeked, this, [this](qint64 at) { emit Seeked(at); });
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return service_->playbackStatus();
}

QString MprisPlayerAdaptor::loopStatus() const
{
    return service_->loopStatus();
}

void MprisPlayerAdaptor::setLoopStatus(const QString& loop)
{
    service_->setLoopStatus(loop);
}

bool MprisPlayerAdaptor::shuffle() const
{
    return service_->shuffle();
}

void MprisPlayerAdaptor::setShuffle(bool on)
{
    service_->setShuffle(on);
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return service_->metadata();
}

double MprisPlayerAdaptor::volume() const
{
    return service_->volume();
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    service_->setVolume(volume);
}

qlonglong MprisPlayerAdaptor::position() const
{
    // MPRIS positions are in microseconds; the service converts them from the player's
    // milliseconds.
    return service_->positionUs();
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return service_->canGoNext();
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return service_->canGoPrevious();
}

bool MprisPlayerAdaptor::canPlay() const
{
    return service_->canPlay();
}

bool MprisPlayerAdaptor::canPause() const
{
    return service_->canPause();
}

bool MprisPlayerAdaptor::canSeek() const
{
    return service_->canSeek();
}

void MprisPlayerAdaptor::Next()
{
    service_->Next();
}

void MprisPlayerAdaptor::Previous()
{
    service_->Previous();
}

void MprisPlayerAdaptor::Pause()
{
    service_->Pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    service_->PlayPause();
}

void MprisPlayerAdaptor::Stop()
{
    service_->Stop();
}

void MprisPlayerAdaptor::Play()
{
    service_->Play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    // Offset is relative, in microseconds; the service clamps it and goes to the next track when
    // the target runs past the end.
    service_->Seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    // The service acts only when TrackId equals the current track's id and Position lies within
    // the track.
    service_->SetPosition(TrackId, Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri)
{
    service_->OpenUri(Uri);
}

} // namespace velmora
