#pragma once
// "Echo": a cross-channel echo 1200 frames late with feedback one half; each repeat comes
// from the other side at half the level, the echoed output itself being fed back.
//
// Threads: process() runs on the audio library's processing thread, inside the DSP proc;
// reset() runs on the user-interface thread (EchoLoad) before the proc is attached, never
// while it is attached. Neither allocates nor blocks: the buffer is part of the object.

#include <array>
#include <cstddef>

namespace velmora::playback {

class EchoEffect
{
public:
    static constexpr size_t kFrames = 1200;

    // The state a fresh load starts from: buffer zeroed, index 0.
    void reset();

    // A DSP buffer: `bytes` bytes of 32-bit float samples, taken as left/right pairs (a
    // mono channel's consecutive samples pair up too). A trailing odd sample is left
    // alone. Per frame, with E the buffer and p the index:
    //   l = left + E[p].right / 2;  r = right + E[p].left / 2;
    //   left = l; right = r; E[p] = (l, r); p = (p + 1) mod 1200.
    void process(float* samples, size_t bytes);

private:
    struct Frame
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    std::array<Frame, kFrames> E_{}; // the last 1200 output frames
    size_t p_ = 0;
};

} // namespace velmora::playback
