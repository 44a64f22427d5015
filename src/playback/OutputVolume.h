#pragma once
// The volume slider and the program's left/right output volume. The slider has nine steps,
// 0..8; one step is `kVolumeStep` of the 16-bit volume word of each side. Channel mode Left
// silences the right word and Right the left word.

#include "playback/PlaybackTypes.h"

#include <cstdint>
#include <optional>

namespace velmora::playback {

inline constexpr int kVolumeSliderMax = 8;
inline constexpr uint32_t kVolumeStep = 65535 / kVolumeSliderMax; // 8191

struct VolumeWords
{
    uint16_t left = 0;
    uint16_t right = 0;
    // Left in the low word, right in the high word.
    uint32_t packed() const { return uint32_t(right) << 16 | left; }
};

// Pure: the words for slider position `slider` (0..8) in `mode`.
VolumeWords volumeWords(int slider, ChannelMode mode);

// Pure: the slider position that follows a packed output volume: the left word in Stereo and
// Left mode, the right word in Right mode, in whole steps (0..8).
int sliderForVolume(uint32_t packedLeftRight, ChannelMode mode);

// The output volume of the audio library, which serves both engines. UI thread: the calls
// block on a round trip to the sound server.
class OutputVolume
{
public:
    // TrackBar2Change: sets the output volume for the slider position. Failures and an output
    // without a volume of its own are ignored. Returns the words it asked for.
    static VolumeWords apply(int slider, ChannelMode mode);
    // The same words for the program's other streams at the sound server (the media player's
    // own output, now and when it opens the next file). False where the output has no sound
    // server: the media player then has only its own volume, one for both sides.
    static bool applyToOtherStreams(const VolumeWords& words);

    // TimerVolumeTimer: the slider position that follows the output's volume now, or nothing
    // when the output has no volume of its own or it cannot be read.
    static std::optional<int> follow(ChannelMode mode);
};

} // namespace velmora::playback
