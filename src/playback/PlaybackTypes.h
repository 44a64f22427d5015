#pragma once
// Small shared types of the playback engine.

namespace velmora::playback {

// Which engine plays: the audio library ("Bass (Recommended)") or the system media player
// ("MPlayer"). The setting `Engine` stores "Bass" or "MPlayer".
enum class EngineKind
{
    Bass,
    MPlayer,
};

// Which sides of the output sound: the actions Stereo, LeftChannel, RightChannel.
enum class ChannelMode
{
    Stereo,
    Left,
    Right,
};

} // namespace velmora::playback
