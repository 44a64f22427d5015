/*
 * Publishes the player over MPRIS on D-Bus and keeps remotes in step with it. Incoming calls
 * arrive through the adaptors and the bus object. They become triggers of the player's actions,
 * moves of the volume slider, or the seekRequested and openRequested signals. Reads come from
 * PlayerStatus, the control window and the actions' check states. refresh runs on a half-second
 * timer and on state, toggle and volume changes: it compares a snapshot of what remotes see with
 * the last one sent, emits PropertiesChanged for the properties that differ, and announces
 * position jumps as Seeked. Nothing is sent until publish succeeds.
 */
#include "ui/MprisService.h"

#include "library/FileNames.h"

#include "ui/ControlWindowState.h"
#include "ui/MprisAdaptors.h"
#include "ui/MprisBusObject.h"
#include "ui/PlayerActions.h"
#include "ui/PlayerStatus.h"
#include "ui/TControlForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <cstdlib>

namespace velmora {
namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
constexpr int kPollMs = 500;
// A position further than this from where playing on would have taken it was a seek.
constexpr qint64 kSeekToleranceMs = 1500;

} // namespace

MprisService::MprisService(PlayerActions& actions, ControlWindowState& state,
                           TControlForm& controlForm, const PlayerStatus& status, QObject* parent,
                           const QString& coverFolder)
    : QObject(parent), actions_(actions), state_(state), controlForm_(controlForm), status_(status),
      bus_(QString()), tagReader_(new TrackMetadataReader(coverFolder, this))
{
    connect(tagReader_, &TrackMetadataReader::metadataRead, this,
            [this](const QString& file, const QVariantMap& fields) {
                // A result for a file that is no longer current is dropped, so a late read cannot
                // attach old tags to a new track.
                if (file != taggedFile_) {
                    return;
                }
                tags_ = fields;
                // tagsRead_ is part of the Shown snapshot, so bumping it makes refresh resend
                // Metadata even when the file and length are unchanged.
                ++tagsRead_;
                // This clears the metadata cache so that metadata() rebuilds with the new tags.
                metadataValid_ = false;
                refresh();
                emit tagsRead(file);
            });
    // Answered by the bus object, which checks each request against the adaptors' types.
    busObject_ =
        new MprisBusObject({new MprisRootAdaptor(this), new MprisPlayerAdaptor(this)}, this);
    // Seeked goes onto the bus only once a service name is held.
    connect(this, &MprisService::Seeked, this, [this](qint64 positionUs) {
        if (!serviceName_.isEmpty()) {
            QDBusMessage signal =
                QDBusMessage::createSignal(kObjectPath, kPlayerInterface, QStringLiteral("Seeked"));
            signal << qlonglong(positionUs);
            bus_.send(signal);
        }
    });
    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &MprisService::refresh);
    // These sources call refresh at once, so remotes see play state, loop, shuffle and volume
    // changes without waiting for the poll.
    connect(&state_, &ControlWindowState::changed, this, &MprisService::refresh);
    for (QAction* checkable : {actions_.Loop1, actions_.Shuffle1}) {
        connect(checkable, &QAction::toggled, this, &MprisService::refresh);
    }
    connect(controlForm_.TrackBar2, &QSlider::valueChanged, this, &MprisService::refresh);
}

MprisService::~MprisService()
{
    // serviceName_ is set only after a successful publish, so an unpublished service unregisters
    // nothing.
    if (!serviceName_.isEmpty()) {
        bus_.unregisterObject(kObjectPath);
        bus_.unregisterService(serviceName_);
    }
}

bool MprisService::publish(QDBusConnection bus)
{
    if (!bus.isConnected()) {
        return false;
    }
    bus_ = bus;
    // The object is registered before the name, so a client that sees the name appear finds the
    // object already in place.
    if (!bus_.registerVirtualObject(kObjectPath, busObject_)) {
        return false;
    }
    QString name = kServiceName;
    // If the well-known name is taken, a per-process name is tried instead; for example, pid 4321
    // gives the base name followed by ".instance4321".
    if (!bus_.registerService(name)) {
        name = kServiceName + QStringLiteral(".instance") +
               QString::number(QCoreApplication::applicationPid());
        if (!bus_.registerService(name)) {
            // When no name can be had, the object is withdrawn again, leaving nothing registered.
            bus_.unregisterObject(kObjectPath);
            return false;
        }
    }
    serviceName_ = name;
    // Clearing what was last sent makes the first refresh announce every property.
    lastSent_ = {};
    lastShown_.reset();
    refresh();
    poll_->start();
    return true;
}

QString MprisService::playbackStatus() const
{
    // An empty current file means no track has been chosen yet.
    if (status_.currentFile().isEmpty()) {
        return QStringLiteral("Stopped");
    }
    if (!status_.isPaused()) {
        return QStringLiteral("Playing");
    }
    // Stop leaves the track paused at its start, but a Pause there is still a pause.
    return status_.isStopped() ? QStringLiteral("Stopped") : QStringLiteral("Paused");
}

QDBusObjectPath MprisService::trackId() const
{
    const QString file = status_.currentFile();
    if (file.isEmpty()) {
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    }
    // Object paths allow only [A-Za-z0-9_]: a digest of the path names the track.
    const QByteArray digest =
        QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    // The id is the first 24 hex digits of the SHA-1 of the UTF-8 path, after "t". The same file
    // always gives the same id, which SetPosition compares against.
    return QDBusObjectPath(QStringLiteral("/org/velmora/track/t") + QString::fromLatin1(digest));
}

QVariantMap MprisService::metadata() const
{
    const QString file = status_.currentFile();
    const qint64 lengthMs = status_.lengthMs();
    if (metadataValid_ && file == metadataFile_ && lengthMs == metadataLengthMs_) {
        return metadata_; // the poll asks twice a second; the digest and URL are not free
    }
    QVariantMap data;
    // mpris:trackid is present even with no track, as the NoTrack path.
    data.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    // The cache is keyed on file and length; metadataValid_ is also cleared whenever the tags
    // change.
    metadataFile_ = file;
    metadataLengthMs_ = lengthMs;
    metadataValid_ = true;
    if (file.isEmpty()) {
        metadata_ = data;
        return data;
    }
    // completeBaseName keeps everything but the last suffix: "/music/a.b.mp3" gives "a.b".
    data.insert(QStringLiteral("xesam:title"), QFileInfo(file).completeBaseName());
    data.insert(QStringLiteral("xesam:url"),
                QString::fromUtf8(library::urlFromFileName(file).toEncoded()));
    if (lengthMs > 0) {
        // mpris:length is in microseconds; an unknown or zero length leaves the key out.
        data.insert(QStringLiteral("mpris:length"), qlonglong(lengthMs * 1000));
    }
    if (file == taggedFile_) {
        // Tag fields are inserted last, so a title from the tags replaces the one taken from the
        // file name.
        data.insert(tags_);
    }
    metadata_ = data;
    return data;
}

void MprisService::followCurrentFile()
{
    const QString file = status_.currentFile();
    // refresh calls this every time; a change of file resets the tags and starts one read, while
    // an unchanged file does nothing.
    if (file == taggedFile_) {
        return;
    }
    taggedFile_ = file;
    tags_.clear();
    // Bumping tagsRead_ here too makes the cleared tags count as a change in the snapshot.
    ++tagsRead_;
    metadataValid_ = false;
    if (file.isEmpty()) {
        // With no file, any pending read is cancelled.
        tagReader_->cancel();
    } else {
        tagReader_->request(file);
    }
}

qint64 MprisService::positionUs() const
{
    // A negative position reports as 0; for example, 2500 ms gives 2500000 µs.
    return std::max<qint64>(0, status_.positionMs()) * 1000;
}

double MprisService::volume() const
{
    const QSlider* slider = controlForm_.TrackBar2;
    // The volume is the slider value over its maximum: 40 of 100 gives 0.4, and a slider without a
    // positive maximum reports 0.
    return slider->maximum() > 0 ? double(slider->value()) / slider->maximum() : 0.0;
}

bool MprisService::shuffle() const
{
    return actions_.Shuffle1->isChecked();
}

QString MprisService::loopStatus() const
{
    // Only Track or None is ever reported, with a checked Loop1 reading as Track.
    return actions_.Loop1->isChecked() ? QStringLiteral("Track") : QStringLiteral("None");
}

bool MprisService::canGoNext() const
{
    return status_.canGoNext();
}

bool MprisService::canGoPrevious() const
{
    return status_.canGoPrevious();
}

// Play and Pause act on the track chosen last; before the first there is nothing to play.
bool MprisService::canPlay() const
{
    return !status_.currentFile().isEmpty();
}

bool MprisService::canPause() const
{
    return !status_.currentFile().isEmpty();
}

bool MprisService::canSeek() const
{
    // Seeking needs a known positive length and a seekable stream, because Seek and SetPosition
    // compare targets against the length.
    return !status_.currentFile().isEmpty() && status_.lengthMs() > 0 && status_.isSeekable();
}

void MprisService::PlayPause()
{
    // As the media play/pause key.
    if (state_.toggleTarget() == ControlWindowState::Button::Play) {
        // The control window's toggle target decides which action runs, so PlayPause and the
        // window's button stay in agreement.
        actions_.Play1->trigger();
    } else {
        actions_.Pause1->trigger();
    }
}

void MprisService::Play()
{
    // Play on a playing track does nothing; from Paused or Stopped it triggers Play1.
    if (playbackStatus() != QLatin1String("Playing")) {
        actions_.Play1->trigger();
    }
}

void MprisService::Pause()
{
    if (playbackStatus() == QLatin1String("Playing")) {
        actions_.Pause1->trigger();
    }
}

void MprisService::Stop()
{
    actions_.Stop1->trigger();
}

void MprisService::Next()
{
    actions_.Next1->trigger();
}

void MprisService::Previous()
{
    actions_.Previous1->trigger();
}

void MprisService::Seek(qint64 offsetUs)
{
    if (!canSeek()) {
        return;
    }
    // The µs offset is cut to ms by integer division, and a target before the start clamps to 0;
    // at 10000 ms, an offset of -15000000 gives 0.
    const qint64 targetMs = std::max<qint64>(0, status_.positionMs() + offsetUs / 1000);
    // A target beyond the length behaves as Next.
    if (targetMs > status_.lengthMs()) {
        actions_.Next1->trigger();
        return;
    }
    emit seekRequested(targetMs);
}

void MprisService::SetPosition(const QDBusObjectPath& track, qint64 positionUs)
{
    // The call is ignored unless it names the current track's id and a position from 0 to the
    // length; a length of 200000 ms allows up to 200000000 µs.
    if (!canSeek() || track != trackId() || positionUs < 0 ||
        positionUs > status_.lengthMs() * 1000) {
        return;
    }
    emit seekRequested(positionUs / 1000);
}

void MprisService::OpenUri(const QString& uri)
{
    const QUrl url(uri);
    if (url.isLocalFile()) {
        // Non-local URLs are ignored; the file is sent as a one-item list.
        emit openRequested({library::fileNameFromUrl(url)});
    }
}

void MprisService::Raise()
{
    controlForm_.showForm();
}

void MprisService::Quit()
{
    actions_.Exit1->trigger();
}

void MprisService::setVolume(double volume)
{
    QSlider* slider = controlForm_.TrackBar2;
    // NaN and infinite volumes are ignored; others are clamped to 0..1 and scaled, so 0.555 on a
    // maximum of 100 gives 56.
    if (!std::isfinite(volume)) {
        return;
    }
    slider->setValue(int(std::lround(std::clamp(volume, 0.0, 1.0) * slider->maximum())));
}

void MprisService::setShuffle(bool on)
{
    // Triggering the action, only when the state differs, runs its own handlers, and a repeated
    // set changes nothing.
    if (on != actions_.Shuffle1->isChecked()) {
        actions_.Shuffle1->trigger();
    }
}

void MprisService::setLoopStatus(const QString& loop)
{
    // Any value other than None turns looping on, so both Track and Playlist check Loop1; the bus
    // object has already refused other names.
    const bool on = loop != QLatin1String("None");
    if (on != actions_.Loop1->isChecked()) {
        actions_.Loop1->trigger();
    }
}

MprisService::Shown MprisService::shown() const
{
    // refresh builds and compares the property map only when this snapshot differs from
    // lastShown_.
    Shown now;
    now.playbackStatus = playbackStatus();
    now.file = status_.currentFile();
    now.lengthMs = status_.lengthMs();
    now.tags = tagsRead_;
    now.volume = volume();
    now.shuffle = shuffle();
    now.loop = actions_.Loop1->isChecked();
    now.canGoNext = canGoNext();
    now.canGoPrevious = canGoPrevious();
    now.canSeek = canSeek();
    return now;
}

void MprisService::refresh()
{
    if (serviceName_.isEmpty()) {
        return;
    }
    // followCurrentFile runs first, so a new file's stale tags are dropped and its read requested
    // before the snapshot is taken.
    followCurrentFile();
    const Shown shownNow = shown();
    bool sameTrack = true;
    if (shownNow != lastShown_) {
        QVariantMap now;
        now.insert(QStringLiteral("PlaybackStatus"), shownNow.playbackStatus);
        now.insert(QStringLiteral("Metadata"), metadata());
        now.insert(QStringLiteral("Volume"), shownNow.volume);
        now.insert(QStringLiteral("Shuffle"), shownNow.shuffle);
        now.insert(QStringLiteral("LoopStatus"), loopStatus());
        now.insert(QStringLiteral("CanGoNext"), shownNow.canGoNext);
        now.insert(QStringLiteral("CanGoPrevious"), shownNow.canGoPrevious);
        now.insert(QStringLiteral("CanPlay"), canPlay());
        now.insert(QStringLiteral("CanPause"), canPause());
        now.insert(QStringLiteral("CanSeek"), shownNow.canSeek);

        QVariantMap changed;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            // A key missing from lastSent_ reads as an invalid QVariant, which equals no real
            // value, so right after publish every property is sent.
            if (lastSent_.value(it.key()) != it.value()) {
                changed.insert(it.key(), it.value());
            }
        }
        // A changed Metadata means a new track, length or tags, and a position jump then is not
        // counted as a seek.
        sameTrack = !changed.contains(QStringLiteral("Metadata"));
        lastSent_ = now;
        lastShown_ = shownNow;
        if (!changed.isEmpty()) {
            sendPropertiesChanged(changed);
        }
    }

    // Position is read on demand; a jump is announced.
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 positionMs = status_.positionMs();
    const bool playing = shownNow.playbackStatus == QLatin1String("Playing");
    // This is where the position should be now. If it was last at 10000 ms and is playing, 500 ms
    // later expected is 10500; a reading of 14000 is off by 3500, more than 1500, so Seeked is
    // sent.
    const qint64 expected = lastPositionMs_ + (playing ? nowMs - lastPollMs_ : 0);
    // A lastPollMs_ of 0 marks the first poll, which has no earlier position to compare with.
    if (sameTrack && lastPollMs_ != 0 && std::llabs(positionMs - expected) > kSeekToleranceMs) {
        emit Seeked(positionMs * 1000);
    }
    lastPositionMs_ = positionMs;
    lastPollMs_ = nowMs;
}

void MprisService::sendPropertiesChanged(const QVariantMap& changed)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed map and an empty list of invalidated names, so
    // every changed value is sent in full.
    signal << kPlayerInterface << changed << QStringList();
    bus_.send(signal);
}

} // namespace velmora
