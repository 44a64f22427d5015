#pragma once
// "Flanger": the input plus a copy of itself delayed by 350 - s frames, where the sweep
// position s runs from 175 up to 350, down to 0 and back (about 350 000 frames a cycle),
// read between buffer frames by linear interpolation. The output is not scaled down.
//
// Threads: process() runs on the audio library's processing thread, inside the DSP proc;
// reset() runs on the user-interface thread (FlangerLoad) before the proc is attached,
// never while it is attached. Neither allocates nor blocks: the buffer is part of the object.

#include <array>
#include <cstddef>

namespace velmora::playback {

class FlangerEffect
{
public:
    static constexpr size_t kFrames = 350;
    static constexpr float kInitialSweep = 175.0f;
    static constexpr float kInitialStep = 0.002f;

    // The state a fresh load starts from: buffer zeroed, write index 0, sweep 175, step
    // 0.002. The zeroed buffer means the first 174 frames after a load pass unchanged.
    void reset();

    // A DSP buffer: `bytes` bytes of 32-bit float samples, taken as left/right pairs (a
    // mono channel's consecutive samples pair up too). A trailing odd sample is left
    // alone. Per frame, with F the buffer of past inputs, q the write index, s the sweep
    // position and ds its step:
    //   p1 = (q + trunc(s)) mod 350; p2 = (p1 + 1) mod 350; f = s - trunc(s);
    //   out = in + (1 - f) F[p1] + f F[p2]; F[q] = in; q = (q + 1) mod 350;
    //   s += ds; if s < 0 or s > 350, ds = -ds.
    // F[q] still holds the input of 350 frames ago when it is read, so near the top of the
    // sweep, where the delay approaches 0, the newest tap is the current input rather than
    // F[q]; and s, which overshoots 0 or 350 by one step at a turn, is read clamped.
    // Without both the delay would jump by 350 frames at each turn (an audible click).
    void process(float* samples, size_t bytes);

    float sweepPosition() const { return s_; }

private:
    struct Frame
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    std::array<Frame, kFrames> F_{}; // the last 350 input frames
    size_t q_ = 0;
    float s_ = kInitialSweep;
    float ds_ = kInitialStep;
};

} // namespace velmora::playback
