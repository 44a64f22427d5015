#pragma once
// The one road by which "the track has ended" reaches the user-interface thread, for both
// engines.
//
// Threads: the audio library calls the end sync on one of its own threads; that call only
// posts an event to this object's thread (the UI thread), tagged with the sync it came from and
// the serial in force when it fired. Everything else here, and the trackEnded signal, belongs
// to the UI thread. Each opened track, and each Stop, moves the serial on; an event under an
// older serial, or about another sync than the one armed now, is dropped, so a late notice
// about a track that was left or stopped meanwhile never moves the player on.

#include "audio/AudioLibrary.h"

#include <QObject>

#include <atomic>
#include <cstdint>

namespace velmora::playback {

class TrackEndRelay : public QObject
{
    Q_OBJECT
public:
    explicit TrackEndRelay(QObject* parent = nullptr);

    // A new track is being opened: whatever was armed before is void. Returns the new serial.
    uint64_t newTrack();
    // The track was stopped: notices already under way are void; the armed sync stays.
    void voidPending() { serial_.fetch_add(1, std::memory_order_acq_rel); }
    uint64_t serial() const { return serial_.load(std::memory_order_acquire); }

    // Registers the end sync on `channel` for the current track. Returns the sync handle, 0 when
    // the library refused (a channel that failed to open).
    audio::Handle armLibraryEnd(audio::Handle channel);
    // Whether an end notice is armed for the current track. Each arming gives one notice.
    bool armed() const { return armedSync_ != 0; }
    // After arming on a channel that already sounds (a next track that joined with no gap): when
    // it has played out before the sync was set (a track shorter than the way of the last end
    // notice to this thread), its notice is posted now, as the sync would have posted it.
    void catchUp();

    // The media player reached the end of the current track (already on the UI thread).
    void mediaEnded();

signals:
    // The current track played to its natural end. UI thread.
    void trackEnded();

private:
    static void libraryEndProc(audio::Handle sync, audio::Handle channel, uint32_t data,
                               void* user);
    void deliverLibraryEnd(audio::Handle sync, audio::Handle channel, uint64_t serial);

    // Written on the UI thread, read by the end sync on the library's thread.
    std::atomic<uint64_t> serial_{0};
    audio::Handle armedSync_ = 0;
    audio::Handle armedChannel_ = 0;
};

} // namespace velmora::playback
