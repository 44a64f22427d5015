/*
 * Joins the sound-shaping entries and timers to the player session. The constructor attaches the
 * shaping to the session's playback and connects the effect, channel-mode and window entries to
 * handlers here. It also connects the loudness timer to the skip-loud rule and the plug timer to
 * the device watch. Window handlers record each new window as a guarded pointer. The destructor
 * deletes those still alive and detaches the shaping.
 */
#include "app/SoundCommands.h"

#include "app/PlayerSession.h"
#include "library/TrackSelection.h"
#include "playback/Playback.h"
#include "playback/SoundShaping.h"
#include "playback/loudness/PeakLevelNormalization.h"
#include "settings/SettingsStore.h"
#include "ui/PlayerActions.h"
#include "ui/TControlForm.h"
#include "ui/TFormDevices.h"
#include "ui/TFormEqualizer.h"
#include "ui/TFormLimitDate.h"
#include "ui/TFormLoud.h"

#include <QAction>
#include <QSlider>
#include <QTimer>

namespace velmora::playback {

namespace {

// The three callbacks capture the playback by reference, so the session must outlive the watch.
// They report whether the Bass engine is active, call GoreveBasla with !Paused(), and call
// BassKapatAc.
DeviceWatch::Player devicePlayer(PlayerSession& player)
{
    Playback& playback = player.playback();
    return DeviceWatch::Player{
        [&playback] { return playback.engine() == EngineKind::Bass; },
        [&playback] { playback.GoreveBasla(!playback.Paused()); },
        [&playback] { playback.BassKapatAc(); },
    };
}

} // namespace

SoundCommands::SoundCommands(const Parts& parts, QObject* parent)
    : QObject(parent), parts_(parts),
      skipLoud_(parts.settings,
                [](uint32_t channel, float levels[2], float seconds) {
                    return audio::getLevel(channel, levels, seconds, audio::kLevelRms);
                }),
      devices_(devicePlayer(parts.player))
{
    // The destructor attaches nullptr to undo this.
    parts_.shaping.attach(&parts_.player.playback());
    PlayerActions& a = parts_.actions;
    SoundShaping& shaping = parts_.shaping;

    connect(a.Rotate1, &QAction::triggered, this, [&shaping] { shaping.Rotate1Execute(); });
    connect(a.Echo1, &QAction::triggered, this, [&shaping] { shaping.Echo1Execute(); });
    connect(a.Flanger1, &QAction::triggered, this, [&shaping] { shaping.Flanger1Execute(); });
    for (QAction* mode : {a.Stereo, a.LeftChannel, a.RightChannel}) {
        connect(mode, &QAction::triggered, this, &SoundCommands::channelModeChanged);
    }
    connect(a.Equalizer, &QAction::triggered, this, &SoundCommands::EqualizerExecute);
    connect(a.SkipLoudFiles1, &QAction::triggered, this, &SoundCommands::SkipLoudFiles1Click);
    connect(a.PlayDevices1, &QAction::triggered, this, &SoundCommands::PlayDevices1Click);
    connect(a.SkipOldAudioFiles1, &QAction::triggered, this,
            &SoundCommands::SkipOldAudioFiles1Click);
    connect(a.PeakLevelNormalization1, &QAction::triggered, this,
            &SoundCommands::PeakLevelNormalization1Click);
    connect(&parts_.timerDetectLoudness, &QTimer::timeout, this,
            &SoundCommands::TimerDetectLoudnessTimer);
    connect(&parts_.timerDetectAudioPlug, &QTimer::timeout, this,
            [this] { devices_.TimerDetectAudioPlugTimer(); });
}

SoundCommands::~SoundCommands()
{
    // A window already deleted elsewhere leaves a null QPointer, and deleting null does nothing,
    // so only live windows are freed.
    for (const QPointer<QWidget>& window : windows_) {
        delete window.data();
    }
    parts_.shaping.attach(nullptr);
}

QList<QWidget*> SoundCommands::openWindows() const
{
    QList<QWidget*> open;
    for (const QPointer<QWidget>& window : windows_) {
        if (window) {
            open << window.data();
        }
    }
    return open;
}

QWidget* SoundCommands::show(QWidget* window)
{
    // Prunes pointers to windows already deleted so the list does not grow with each open. For
    // example, [null, w2, null] plus a new w4 becomes [w2, w4].
    windows_.removeAll(nullptr);
    windows_ << window;
    window->show();
    return window;
}

QWidget* SoundCommands::EqualizerExecute()
{
    return show(new TFormEqualizer(parts_.settings, parts_.actions, parts_.shaping));
}

QWidget* SoundCommands::SkipLoudFiles1Click()
{
    return show(
        new TFormLoud(parts_.settings, parts_.actions, parts_.timerDetectLoudness, skipLoud_));
}

QWidget* SoundCommands::PlayDevices1Click()
{
    return show(new TFormDevices(devices_, parts_.actions));
}

QWidget* SoundCommands::SkipOldAudioFiles1Click()
{
    return show(new TFormLimitDate(parts_.settings, parts_.actions, parts_.player.selection()));
}

void SoundCommands::PeakLevelNormalization1Click()
{
    // Qt flips the check mark before triggered fires, so the state before the click is its
    // negation: checked now means it was off.
    const bool before = !parts_.actions.PeakLevelNormalization1->isChecked();
    // The callback runs SarkiSaniyeHatirla, then triggers the Stop entry so every handler
    // connected to Stop runs, then calls TimerPlayTimer directly.
    playback::PeakLevelNormalization1Click(before, parts_.settings, [this] {
        parts_.player.SarkiSaniyeHatirla();
        parts_.actions.Stop1->trigger();
        parts_.player.TimerPlayTimer();
    });
}

void SoundCommands::TimerDetectLoudnessTimer()
{
    if (skipLoud_.GetVULevel(parts_.player.playback().CurrentChannel())) {
        parts_.player.selection().SiradakiSarkiCal(-1);
    }
}

void SoundCommands::channelModeChanged()
{
    // Passes the slider's current value to the same handler its valueChanged reaches, so the mode
    // applies without the slider moving.
    parts_.player.TrackBar2Change(parts_.controlForm.TrackBar2->value());
}

} // namespace velmora::playback
