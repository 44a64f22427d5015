// What all three effects share: how a DSP buffer is read, and state across calls.
#include "playback/effects/EchoEffect.h"
#include "playback/effects/FlangerEffect.h"
#include "playback/effects/RotateEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace velmora::playback;

namespace {

template <typename Effect> class EffectBuffers : public testing::Test
{};

using Effects = testing::Types<RotateEffect, EchoEffect, FlangerEffect>;
TYPED_TEST_SUITE(EffectBuffers, Effects);

// A stereo signal that differs on the two sides and never repeats within the delays.
std::vector<float> music(size_t frames)
{
    std::vector<float> x(frames * 2);
    for (size_t n = 0; n < frames; ++n) {
        x[2 * n] = 0.4f * std::sin(0.031f * float(n)) + 0.1f;
        x[2 * n + 1] = 0.3f * std::cos(0.017f * float(n)) - 0.05f;
    }
    return x;
}

constexpr size_t kFrames = 6000;

} // namespace

TYPED_TEST(EffectBuffers, StateCarriesAcrossCallsOfAnySize)
{
    std::vector<float> whole = music(kFrames);
    TypeParam once;
    once.process(whole.data(), whole.size() * sizeof(float));

    std::vector<float> pieces = music(kFrames);
    TypeParam chunked;
    const size_t sizes[] = {1, 7, 64, 333, 1200, 349, 2};
    size_t at = 0;
    for (size_t i = 0; at < kFrames; ++i) {
        const size_t frames = std::min(sizes[i % std::size(sizes)], kFrames - at);
        chunked.process(pieces.data() + 2 * at, frames * 2 * sizeof(float));
        at += frames;
    }
    EXPECT_EQ(pieces, whole);
}

TYPED_TEST(EffectBuffers, OnlyWholeFramesAreProcessed)
{
    // 3 floats, and 11 bytes (2 whole floats and a scrap): one frame each time; the odd
    // sample stays as it was.
    for (const size_t bytes : {size_t(12), size_t(11)}) {
        SCOPED_TRACE(bytes);
        std::vector<float> x = {0.5f, 0.5f, 0.25f};
        std::vector<float> reference = {0.5f, 0.5f};
        TypeParam effect;
        TypeParam fresh;
        effect.process(x.data(), bytes);
        fresh.process(reference.data(), 2 * sizeof(float));
        EXPECT_EQ(x[0], reference[0]);
        EXPECT_EQ(x[1], reference[1]);
        EXPECT_EQ(x[2], 0.25f);
    }
    // Less than a frame changes nothing, not even the state.
    std::vector<float> lone = {0.5f};
    std::vector<float> after = music(2000);
    std::vector<float> reference = music(2000);
    TypeParam effect;
    TypeParam fresh;
    effect.process(lone.data(), sizeof(float));
    effect.process(nullptr, 0);
    EXPECT_EQ(lone[0], 0.5f);
    effect.process(after.data(), after.size() * sizeof(float));
    fresh.process(reference.data(), reference.size() * sizeof(float));
    EXPECT_EQ(after, reference);
}

TYPED_TEST(EffectBuffers, ResetStartsAfresh)
{
    TypeParam used;
    std::vector<float> first = music(kFrames);
    used.process(first.data(), first.size() * sizeof(float));
    used.reset();

    std::vector<float> again = music(kFrames);
    std::vector<float> reference = music(kFrames);
    TypeParam fresh;
    used.process(again.data(), again.size() * sizeof(float));
    fresh.process(reference.data(), reference.size() * sizeof(float));
    EXPECT_EQ(again, reference);
}
