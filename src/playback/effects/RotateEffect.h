#pragma once
// "3D Rotation": the sound swings from one side to the other and back, one swing about
// every 104 720 frames (2.4 s at 44.1 kHz).
//
// Threads: process() runs on the audio library's processing thread, inside the DSP proc;
// reset() runs on the user-interface thread (RotateLoad) before the proc is attached,
// never while it is attached. Neither allocates nor blocks.

#include <cstddef>

namespace velmora::playback {

class RotateEffect
{
public:
    static constexpr float kInitialAngle = 0.7853981f; // pi/4: both sides at 0.707
    static constexpr float kStep = 0.00003f;           // radians per frame

    // The state a fresh load starts from.
    void reset() { angle_ = kInitialAngle; }

    // A DSP buffer: `bytes` bytes of 32-bit float samples, taken as left/right pairs (a
    // mono channel's consecutive samples pair up too). A trailing odd sample is left
    // alone. Per frame: left *= |sin a|, right *= |cos a|, then a advances by kStep
    // modulo pi. The angle carries over to the next call.
    void process(float* samples, size_t bytes);

    float angle() const { return angle_; }

private:
    float angle_ = kInitialAngle;
};

} // namespace velmora::playback
