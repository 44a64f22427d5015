#include "playback/effects/EchoEffect.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace velmora::playback;

namespace {

using Frame = std::pair<float, float>;

// Runs `frames` frames with the given input frames (silence elsewhere) through a fresh
// echo in blocks of 512 frames, the way the library calls a DSP proc, and returns every
// non-silent output frame by index.
std::map<size_t, Frame> echoOf(const std::map<size_t, Frame>& input, size_t frames)
{
    std::vector<float> x(frames * 2, 0.0f);
    for (const auto& [n, f] : input) {
        x[2 * n] = f.first;
        x[2 * n + 1] = f.second;
    }
    EchoEffect echo;
    for (size_t at = 0; at < frames; at += 512) {
        const size_t block = std::min<size_t>(512, frames - at);
        echo.process(x.data() + 2 * at, block * 2 * sizeof(float));
    }
    std::map<size_t, Frame> out;
    for (size_t n = 0; n < frames; ++n) {
        if (x[2 * n] != 0.0f || x[2 * n + 1] != 0.0f) {
            out[n] = {x[2 * n], x[2 * n + 1]};
        }
    }
    return out;
}

} // namespace

TEST(EchoEffect, RepeatsHalveEvery1200FramesAndSwapSides)
{
    struct Case
    {
        const char* name;
        std::map<size_t, Frame> input;
        std::map<size_t, Frame> output;
    };
    const Case cases[] = {
        {"loud left frame, then silence",
         {{0, {1.0f, 0.0f}}},
         {{0, {1.0f, 0.0f}},
          {1200, {0.0f, 0.5f}},
          {2400, {0.25f, 0.0f}},
          {3600, {0.0f, 0.125f}},
          {4800, {0.0625f, 0.0f}},
          {6000, {0.0f, 0.03125f}}}},
        {"loud right frame, then silence",
         {{5, {0.0f, -0.8f}}},
         {{5, {0.0f, -0.8f}},
          {1205, {-0.4f, 0.0f}},
          {2405, {0.0f, -0.2f}},
          {3605, {-0.1f, 0.0f}},
          {4805, {0.0f, -0.05f}},
          {6005, {-0.025f, 0.0f}}}},
        // The echoed output, not the input, is what comes back.
        {"new input on top of a repeat",
         {{0, {1.0f, 0.0f}}, {1200, {0.0f, 1.0f}}},
         {{0, {1.0f, 0.0f}},
          {1200, {0.0f, 1.5f}},
          {2400, {0.75f, 0.0f}},
          {3600, {0.0f, 0.375f}},
          {4800, {0.1875f, 0.0f}},
          {6000, {0.0f, 0.09375f}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(echoOf(c.input, 6100), c.output);
    }
}
