#pragma once
// The output device: the choice made in "Play Devices" and the watch that follows the
// system's default output when it changes (headphones plugged in or out).
//
// How a choice and the watch get along: OutputDeviceName is always the name of the default
// output as last seen, also after a choice, so the watch fires only when the default output
// itself changes; then it follows the new default and the choice is dropped. A chosen output
// that disappears from the list is dropped too, and the default output takes over. While the
// list stays the same, the choice stands.
//
// Threads: user-interface thread only. The device queries block on a round trip to the sound
// server (a few ms).

#include "audio/AudioLibrary.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::playback {

class DeviceWatch
{
public:
    // What the watch and the choice do to the player; the main object passes the playback
    // engine's operations.
    struct Player
    {
        // Whether the library engine is selected.
        std::function<bool()> libraryEngine;
        // GoreveBasla(not Paused): reopens the current track from its start, playing only if it
        // was playing.
        std::function<void()> reopenFromStart;
        // BassKapatAc: the output opened again on the default device, the current track
        // reopened where it stood.
        std::function<void()> reopenOnDefault;
    };

    explicit DeviceWatch(Player player);

    // The name of the first device: the default output's, empty when there is none.
    static QString firstDeviceName();
    // ListWaveOutDeviceList: the outputs' names in device-number order (device 1 first).
    static QStringList ListWaveOutDeviceList();

    QString OutputDeviceName() const { return outputDeviceName_; }
    // The output chosen in "Play Devices", empty while the default output plays.
    QString chosenDevice() const { return chosen_; }

    // "OK" of "Play Devices" with list entry `entry` (showing `name`) selected: 0 is "System
    // Default" (nothing happens), n >= 1 the n-th name of ListWaveOutDeviceList() when the
    // window was filled. On the library engine the output is opened again on that device and
    // the current track reopened from its start; on the media player nothing changes.
    // Returns false when nothing was done (entry 0, or a name that is no longer listed).
    bool chooseDevice(int entry, const QString& name);

    // TimerDetectAudioPlugTimer, every second.
    void TimerDetectAudioPlugTimer();

private:
    // The device number of `name` now, preferring `hint`; 0 when it is not listed.
    static int deviceNumber(const QString& name, int hint);

    Player player_;
    QString outputDeviceName_;
    QString chosen_;
    int chosenNumber_ = 0;
    uint32_t changeCount_ = 0;
};

} // namespace velmora::playback
