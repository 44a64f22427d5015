#pragma once
// The skip-loud rule: the playing track is passed over as soon as either side is louder than
// a threshold.

#include <QString>

#include <cstdint>
#include <functional>

namespace velmora {
class SettingsStore;
}

namespace velmora::playback {

// Measures the playing channel for the skip-loud timer and keeps the last levels as texts for
// the "Skip Loud Audio Files" window. User-interface thread only (it reads the settings store
// at every call); it blocks only as long as the level reader does.
class SkipLoudRule
{
public:
    // Asks the audio library for the RMS level of each side (0..1, above 1 when clipping) over
    // the last `seconds` of the sound `channel` plays; false when it cannot (no channel,
    // nothing playing, the other engine). In the player: audio::getLevel.
    using LevelReader = std::function<bool(uint32_t channel, float levels[2], float seconds)>;

    SkipLoudRule(const SettingsStore& settings, LevelReader readLevels);

    // Reads LoudThreshold (dB below full scale) and LoudInterval (tenths of a second) from the
    // settings, measures `channel` over that interval, stores both sides in dB as texts and
    // returns true when either side is above the threshold: the caller then moves on to the
    // next track (SiradakiSarkiCal(-1)) without counting a finish. Returns false, and keeps
    // the last texts, when the levels cannot be read.
    bool GetVULevel(uint32_t channel);

    // The last measured levels in dB, in the locale's general number format (-1000 for
    // silence); empty before the first measurement.
    QString leftText() const { return leftText_; }
    QString rightText() const { return rightText_; }

    // 20 log10(level), or -1000.0 for a level of 0 or below.
    static double toDecibels(float level);

private:
    const SettingsStore& settings_;
    LevelReader readLevels_;
    QString leftText_;
    QString rightText_;
};

} // namespace velmora::playback
