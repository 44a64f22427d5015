/*
 * Reads tempo and pitch from the settings once, and pushes a TempoState onto a tempo stream as
 * three attributes.
 */
#include "playback/Tempo.h"

#include "settings/SettingsStore.h"

namespace velmora::playback {

TempoState TempoState::fromSettings(const SettingsStore& settings)
{
    TempoState tempo;
    tempo.PlaybackTempo = settings.readInteger(QStringLiteral("PlaybackTempo"));
    tempo.PlaybackPitch = settings.readInteger(QStringLiteral("PlaybackPitch"));
    return tempo;
}

void BassTempoDegistir(audio::Handle channel, const TempoState& tempo)
{
    audio::setAttribute(channel, audio::Attribute::Tempo, float(tempo.PlaybackTempo));
    audio::setAttribute(channel, audio::Attribute::TempoPitch, float(tempo.PlaybackPitch));
    // Frequency is set last; a value of 0 leaves the source's own rate.
    audio::setAttribute(channel, audio::Attribute::TempoFreq, float(tempo.PlaybackFrequency));
}

} // namespace velmora::playback
