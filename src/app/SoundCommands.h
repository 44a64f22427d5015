#pragma once
// The sound-shaping commands joined to the player: the effect and channel-mode entries, the
// equaliser, skip-loud, skip-old and device windows, peak-level normalisation, and the two
// timers that watch the loudness and the output device. The main object makes it once the
// player session exists; it connects the entries and timers to the handlers here.
//
// Threads: user-interface thread only.

#include "playback/DeviceWatch.h"
#include "playback/loudness/SkipLoudRule.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

namespace velmora {
class PlayerActions;
class SettingsStore;
class TControlForm;
} // namespace velmora

namespace velmora::playback {

class PlayerSession;
class SoundShaping;

class SoundCommands : public QObject
{
    Q_OBJECT
public:
    // Everything here must outlive this object.
    struct Parts
    {
        SettingsStore& settings;
        PlayerActions& actions;
        TControlForm& controlForm;
        PlayerSession& player;
        SoundShaping& shaping;
        QTimer& timerDetectLoudness;
        QTimer& timerDetectAudioPlug;
    };

    explicit SoundCommands(const Parts& parts, QObject* parent = nullptr);
    // Closes the windows still open, which refer to the player's parts.
    ~SoundCommands() override;

    // --- Handlers ---------------------------------------------------------------------------
    // "Equalizer...", "Skip Loud Audio Files...", "Play Devices...", "Skip Old Audio Files...":
    // a new window, shown without blocking. Returns it.
    QWidget* EqualizerExecute();
    QWidget* SkipLoudFiles1Click();
    QWidget* PlayDevices1Click();
    QWidget* SkipOldAudioFiles1Click();
    // The entry has flipped its check mark: store it, then replay the current file where it
    // stood so that it goes on with the new setting.
    void PeakLevelNormalization1Click();
    // Every 100 ms while the skip-loud rule is on.
    void TimerDetectLoudnessTimer();
    // Stereo, Left, Right: the group has checked the entry; the volume is set again.
    void channelModeChanged();

    SoundShaping& shaping() { return parts_.shaping; }
    SkipLoudRule& skipLoud() { return skipLoud_; }
    DeviceWatch& devices() { return devices_; }
    // The secondary windows of this part still open, oldest first.
    QList<QWidget*> openWindows() const;

private:
    QWidget* show(QWidget* window);

    Parts parts_;
    SkipLoudRule skipLoud_;
    DeviceWatch devices_;
    QList<QPointer<QWidget>> windows_;
};

} // namespace velmora::playback
