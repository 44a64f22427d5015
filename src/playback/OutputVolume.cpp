/*
 * Converts between the 0..8 volume slider and packed left/right 16-bit output words, and sets or
 * reads those words through the audio library.
 */
#include "playback/OutputVolume.h"

#include "audio/AudioLibrary.h"

#include <algorithm>

namespace velmora::playback {

VolumeWords volumeWords(int slider, ChannelMode mode)
{
    slider = std::clamp(slider, 0, kVolumeSliderMax);
    // Slider 8 gives 8 * 8191 = 65528, just under 65535; a slider of -3 or 12 is clamped to 0 or 8
    // first.
    const auto v = uint16_t(uint32_t(slider) * kVolumeStep);
    VolumeWords words;
    words.left = mode == ChannelMode::Right ? 0 : v;
    words.right = mode == ChannelMode::Left ? 0 : v;
    return words;
}

int sliderForVolume(uint32_t packedLeftRight, ChannelMode mode)
{
    const uint32_t word =
        mode == ChannelMode::Right ? packedLeftRight >> 16 : packedLeftRight & 0xFFFF;
    // Division floors to whole steps: a word of 20000 gives 2, and 65535 gives 8.
    return std::min<int>(int(word / kVolumeStep), kVolumeSliderMax);
}

VolumeWords OutputVolume::apply(int slider, ChannelMode mode)
{
    const VolumeWords words = volumeWords(slider, mode);
    if (audio::outputVolumeSupported()) {
        audio::setOutputVolume(words.packed());
    }
    return words;
}

bool OutputVolume::applyToOtherStreams(const VolumeWords& words)
{
    return audio::setProcessStreamsVolume(words.packed());
}

std::optional<int> OutputVolume::follow(ChannelMode mode)
{
    uint32_t packed = 0;
    if (!audio::outputVolumeSupported() || !audio::getOutputVolume(packed)) {
        return std::nullopt;
    }
    return sliderForVolume(packed, mode);
}

} // namespace velmora::playback
