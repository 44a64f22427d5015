/*
 * Carries a track's end to the UI thread. The library end sync only posts an event, and
 * deliverLibraryEnd checks that event's serial and sync against what is armed before it emits
 * trackEnded. mediaEnded emits directly.
 */
#include "playback/TrackEndRelay.h"

#include <QMetaObject>

namespace velmora::playback {

TrackEndRelay::TrackEndRelay(QObject* parent) : QObject(parent) {}

uint64_t TrackEndRelay::newTrack()
{
    armedSync_ = 0;
    armedChannel_ = 0;
    // fetch_add returns the old value, so the new serial is that value plus one.
    return serial_.fetch_add(1, std::memory_order_acq_rel) + 1;
}

audio::Handle TrackEndRelay::armLibraryEnd(audio::Handle channel)
{
    const audio::Handle sync = audio::setEndSync(channel, &TrackEndRelay::libraryEndProc, this);
    // A refused sync leaves nothing armed, so no end is delivered for this channel.
    if (sync != 0) {
        armedSync_ = sync;
        armedChannel_ = channel;
    }
    return sync;
}

void TrackEndRelay::catchUp()
{
    // Only a channel that has already stopped needs catching up; otherwise the sync will still
    // fire.
    if (!armed() || audio::isActive(armedChannel_) != audio::ActiveState::Stopped) {
        return;
    }
    const audio::Handle sync = armedSync_;
    const audio::Handle channel = armedChannel_;
    const uint64_t serial = this->serial();
    QMetaObject::invokeMethod(
        this, [this, sync, channel, serial] { deliverLibraryEnd(sync, channel, serial); },
        Qt::QueuedConnection);
}

void TrackEndRelay::mediaEnded()
{
    emit trackEnded();
}

void TrackEndRelay::libraryEndProc(audio::Handle sync, audio::Handle channel, uint32_t, void* user)
{
    // A library thread: post and return. The event dies with the relay if it is gone first.
    auto* relay = static_cast<TrackEndRelay*>(user);
    // The serial is read when the sync fires, so a newTrack or voidPending call before delivery
    // makes the posted event stale.
    const uint64_t serial = relay->serial();
    QMetaObject::invokeMethod(
        relay, [relay, sync, channel, serial] { relay->deliverLibraryEnd(sync, channel, serial); },
        Qt::QueuedConnection);
}

void TrackEndRelay::deliverLibraryEnd(audio::Handle sync, audio::Handle channel, uint64_t serial)
{
    if (serial != this->serial() || !armed() || sync != armedSync_ || channel != armedChannel_) {
        return; // about a track that has been left already, or told already
    }
    // Disarming before emitting makes a second event from the same sync fail the check.
    armedSync_ = 0;
    armedChannel_ = 0;
    emit trackEnded();
}

} // namespace velmora::playback
