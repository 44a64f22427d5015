/*
 * Puts the equaliser sliders' saved positions in force on the three bands and the reverb hung on
 * the current channel.
 */
#include "playback/Equalizer.h"

#include "settings/SettingsStore.h"

namespace velmora::playback {

void EqualizerGuncelle(const SettingsStore& settings, const EffectHandles& effects)
{
    const QString bandKeys[3] = {QStringLiteral("Equalizer1"), QStringLiteral("Equalizer2"),
                                 QStringLiteral("Equalizer3")};
    for (int i = 0; i < 3; ++i) {
        audio::PeakingEqParameters band;
        // Reading first keeps every other parameter; a read fails on a freed handle, and that band
        // is skipped.
        if (audio::getFxParameters(effects.bands[i], band)) {
            // Position 15 gives 0 dB, 0 gives +15 dB, 30 gives -15 dB.
            band.gain = bandGainDb(settings.readInteger(bandKeys[i]));
            audio::setFxParameters(effects.bands[i], band);
        }
    }
    audio::ReverbParameters reverb;
    if (audio::getFxParameters(effects.reverb, reverb)) {
        // Position 10 gives -0.012 × 1000 = -12 dB.
        reverb.reverbMix = reverbMixDb(settings.readInteger(QStringLiteral("Equalizer4")));
        audio::setFxParameters(effects.reverb, reverb);
    }
}

} // namespace velmora::playback
