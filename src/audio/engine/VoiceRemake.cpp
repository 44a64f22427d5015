// A voice's sound made again when its effects change (see Voice::remake()). Threads: see
// Voice.h; remake() on any thread, producer* on the update thread, consumer* on the output's.
#include "Voice.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velmora::audio::engine {

namespace {

// Calls that come within this time of each other are one change (the player sets its bands
// and reverb one after the other; a DSP is taken off and put on again).
constexpr int64_t kRemakeSettleNs = 5'000'000;
// At most one re-make in this time: a dragged slider's changes are gathered, so the sound
// does not flutter with crossfades, and each one is heard.
constexpr int64_t kRemakeSpacingNs = 100'000'000;
// Decoded and dropped before the place a re-make starts, so the effects' memory (a filter's
// state, the reverb's and an echo's tails) is there as it was.
constexpr double kRemakePrerollSeconds = 0.5;

} // namespace

int64_t Voice::steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Voice::remake()
{
    const int64_t now = steadyNs();
    remakeAskedNs_.store(now, std::memory_order_relaxed);
    int64_t none = 0;
    remakeFirstNs_.compare_exchange_strong(none, now, std::memory_order_relaxed);
    remakeRequest_.fetch_add(1, std::memory_order_acq_rel);
}

int64_t Voice::producerRemakeWaitNs() const
{
    if (remakeRequest_.load(std::memory_order_acquire) == producerRemakeSeen_) {
        return -1;
    }
    // One re-made stretch at a time, and none while a seek is not taken up (it makes
    // everything anew anyway).
    if (remakeWaiting() || seekRequest_.load(std::memory_order_acquire) != producerSeen_ ||
        consumerApplied_.load(std::memory_order_acquire) != producerSeen_) {
        return -1;
    }
    const int64_t now = steadyNs();
    const int64_t asked = remakeAskedNs_.load(std::memory_order_relaxed);
    int64_t first = remakeFirstNs_.load(std::memory_order_relaxed);
    first = first == 0 ? now : first;
    const int64_t due = std::max(producerLastRemakeNs_ + kRemakeSpacingNs,
                                 std::min(asked + kRemakeSettleNs, first + kRemakeSpacingNs));
    return std::max<int64_t>(0, due - now);
}

void Voice::producerRemake(int64_t played)
{
    // A call after this point asks again; one before it is served by this re-make, as its
    // settings were in place before it asked.
    remakeFirstNs_.store(0, std::memory_order_relaxed);
    producerRemakeSeen_ = remakeRequest_.load(std::memory_order_acquire);
    producerLastRemakeNs_ = steadyNs();
    // Nothing made yet (what comes next has the new effects), or nothing to make again (a
    // push stream, a track played out).
    if (source_->isPush() || ended() ||
        (ring_.writeIndex() == ring_.readIndex() && producerPending_.empty())) {
        return;
    }
    const int64_t target = std::clamp<int64_t>(positionFrames(played), 0, lengthFrames_);
    const int64_t preroll =
        std::min(target, int64_t(kRemakePrerollSeconds * double(source_->rate())));
    if (!source_->seek(target - preroll)) {
        source_->seek(source_->decodePosition()); // go on where it was
        return;
    }
    const int64_t chunk = int64_t(producerIn_.size()) / source_->channels();
    for (int64_t left = preroll; left > 0;) {
        int64_t got = 0;
        const Source::ReadStatus status =
            source_->read(producerIn_.data(), std::min(chunk, left), got);
        left -= got;
        if (status != Source::ReadStatus::Data || got <= 0) {
            break;
        }
    }
    if (tempo_) {
        tempo_->clear();
    }
    resampler_.clear();
    producerPending_.clear();
    producerPendingAt_ = 0;
    producerFed_ = source_->decodePosition();
    producerFinished_.store(false, std::memory_order_relaxed);
    ++producerRemakes_;
    // The new sound goes behind the old, which the consumer plays on until it takes it up.
    const int64_t at = ring_.writeIndex();
    markers_.push({producerSeen_, producerRemakes_, at, double(producerFed_), ratio()});
    remakeAt_.store(at, std::memory_order_relaxed);
    remakeFrom_.store(double(producerFed_), std::memory_order_relaxed);
    ring_.flush();
    producerRemakeFresh_ = true;
}

int64_t Voice::consumerRemakeOffset() const
{
    const Marker& m = consumerMarker_;
    const double ratio = m.ratio > 0 ? m.ratio : 1.0;
    const double heard = m.sourceFrame + double(ring_.readIndex() - m.ringIndex) * ratio;
    return std::llround((heard - remakeFrom_.load(std::memory_order_relaxed)) / ratio);
}

int64_t Voice::consumerAhead() const
{
    const int64_t write = ring_.writeIndex();
    if (!remakeWaiting()) {
        return write - ring_.readIndex();
    }
    // Old sound up to the place the re-made stretch starts, then the new sound from there.
    return write - (remakeAt_.load(std::memory_order_relaxed) + consumerRemakeOffset());
}

int64_t Voice::consumerRemakeLead(bool remakeHere) const
{
    const int64_t at = remakeAt_.load(std::memory_order_relaxed);
    const int64_t old = at - rampFrames_ - ring_.readIndex();
    if (old <= 0) {
        return -1; // the old sound ends: go over now
    }
    // Silent, nothing heard changes by going over at once.
    if (remakeHere || !consumerAudible_) {
        const int64_t offset = consumerRemakeOffset();
        if (offset < 0) {
            return std::min(old, -offset); // it starts a little later than the sound here
        }
        if (at + offset + rampFrames_ <= ring_.writeIndex()) {
            return -1;
        }
    }
    return old;
}

int Voice::consumerTakeUpRemake(float* stereo, int frames, float gain)
{
    const uint32_t remake = remakeDone_.load(std::memory_order_acquire);
    const int64_t at = remakeAt_.load(std::memory_order_relaxed);
    const int64_t read = ring_.readIndex();
    const int64_t to =
        std::min(at + std::max<int64_t>(0, consumerRemakeOffset()), ring_.writeIndex());
    // The old sound ramps out over the new one ramping in: both are the same music at the
    // same place, so the sum neither dips nor clicks.
    int64_t n = 0;
    if (consumerAudible_ && consumerFadeIn_ < 0) {
        n = ring_.peek(consumerScratch_.data(),
                       std::min<int64_t>({frames, int64_t(rampFrames_), at - read}));
    }
    ring_.skipTo(to);
    consumerRemake_.store(remake, std::memory_order_release);
    n = ring_.peek(consumerScratchNew_.data(), n);
    for (int64_t i = 0; i < n; ++i) {
        const float in = rampGain(i, n);
        const float out = 1.0f - in;
        for (int side = 0; side < 2; ++side) {
            const size_t k = size_t(2 * i + side);
            stereo[k] += gain * (consumerScratch_[k] * out + consumerScratchNew_[k] * in);
        }
    }
    ring_.skipTo(to + n);
    consumerFollowMarkers(consumerApplied_.load(std::memory_order_relaxed));
    return int(n);
}

} // namespace velmora::audio::engine
