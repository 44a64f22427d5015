#pragma once
// The arithmetic behind the position slider and the elapsed-time caption. Plain functions
// without widgets, so the rules can be tested on their own. Any thread.

#include "playback/PlaybackTypes.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmora::playback {

// The position slider's range: it moves in fiftieths of the track length.
inline constexpr int kPositionSliderMax = 50;

// What TimerTrackBarTimer shows at one tick.
struct TrackBarView
{
    std::optional<int> slider; // set only when the track has a length
    QString caption;           // the control window's caption
};

// The slider position for `position` of `trackLength` (same units): position × 50 in 64-bit
// integers, divided in floating point and rounded to nearest with halves to even. Negative
// positions count as 0.
int sliderPosition(int64_t position, int64_t trackLength);

// The caption "[mm:ss] name" (BASS) or "MPlayer [mm:ss] name". Minutes are not limited to 59
// and have at least two digits; a negative second count shows as 0.
QString positionCaption(EngineKind engine, int64_t seconds, const QString& fileName);

// One tick of the display. `position` is in the engine's unit (bytes on BASS, ms on MPlayer);
// `seconds` is the whole seconds already worked out from it. A track length of 0 or less
// shows "[00:00]" and leaves the slider alone.
TrackBarView trackBarView(EngineKind engine, int64_t trackLength, int64_t position, int64_t seconds,
                          const QString& fileName);

// The position a user move of the slider seeks to: slider × trackLength div 50 (truncating).
int64_t seekTarget(int slider, int64_t trackLength);

} // namespace velmora::playback
