#pragma once
// The three equaliser bands and the reverb the start step hangs on every channel, and the
// sliders' settings put in force on them.

#include "playback/PlaybackHost.h"

namespace velmora {
class SettingsStore;
}

namespace velmora::playback {

// A band slider's position (0 at the top .. 30) as the band's gain: +15 dB .. -15 dB.
inline float bandGainDb(int position)
{
    return float(15 - position);
}

// The reverb slider's position (0..20) as the reverb's mix: -0.012 v^3 dB, so 20 gives -96 dB
// (no reverb) and 0 gives 0 dB (all of it).
inline float reverbMixDb(int position)
{
    const double v = position;
    return float(-0.012 * v * v * v);
}

// EqualizerGuncelle: reads Equalizer1..3 (default 15) and Equalizer4 (default 20) from the
// settings store and sets the bands' gains and the reverb's mix on `effects`, keeping their
// other parameters. Handles of a freed channel are ignored. UI thread.
void EqualizerGuncelle(const SettingsStore& settings, const EffectHandles& effects);

} // namespace velmora::playback
