// Threads: see Mixer.h. mix() and ready() run on the output thread; the rest on any thread
// holding the engine's table lock.
#include "Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora::audio::engine {

namespace {

// Rounds to the nearest 16-bit value (halves away from zero) and clips; exact for samples
// that came in as 16-bit, so an untouched signal leaves bit for bit.
inline int16_t toSample(float v)
{
    const float scaled = std::clamp(v * 32768.0f, -32768.0f, 32767.0f);
    return int16_t(scaled + (scaled >= 0.0f ? 0.5f : -0.5f));
}

} // namespace

Mixer::Mixer(int rate) : rate_(rate), accumulator_(size_t(kMaxFrames * 2)) {}

bool Mixer::attach(Voice* voice)
{
    for (auto& slot : slots_) {
        Voice* expected = nullptr;
        if (slot.compare_exchange_strong(expected, voice)) {
            return true;
        }
    }
    return false;
}

uint64_t Mixer::detach(Voice* voice)
{
    for (auto& slot : slots_) {
        Voice* expected = voice;
        if (slot.compare_exchange_strong(expected, nullptr)) {
            break;
        }
    }
    return epoch_.load();
}

bool Mixer::retired(uint64_t epoch) const
{
    // An even epoch: no mix() ran when the voice left its slot, and later ones cannot see it.
    return (epoch & 1) == 0 || epoch_.load() > epoch;
}

bool Mixer::ready(int frames) const
{
    for (const auto& slot : slots_) {
        const Voice* voice = slot.load();
        if (voice && !voice->ready(frames)) {
            return false;
        }
    }
    return true;
}

int64_t Mixer::available(int64_t limit) const
{
    for (const auto& slot : slots_) {
        if (const Voice* voice = slot.load()) {
            limit = std::min(limit, voice->available(limit));
        }
    }
    return limit;
}

void Mixer::rewindTo(int64_t frame)
{
    const int64_t mixed = mixed_.load(std::memory_order_relaxed);
    frame = std::clamp(frame, steadyFrom_, mixed);
    epoch_.fetch_add(1); // odd: voices in use
    for (auto& slot : slots_) {
        if (Voice* voice = slot.load()) {
            voice->rewind(mixed - frame);
        }
    }
    mixed_.store(frame, std::memory_order_release);
    starvedAt_.store(-1, std::memory_order_release);
    if (remakeBefore_ != INT64_MAX) {
        remakeBefore_ = frame + rate_ / 10;
    }
    epoch_.fetch_add(1); // even: done
}

bool Mixer::remakeWaiting() const
{
    for (const auto& slot : slots_) {
        const Voice* voice = slot.load();
        if (voice && voice->remakeWaiting()) {
            return true;
        }
    }
    return false;
}

bool Mixer::idle() const
{
    for (const auto& slot : slots_) {
        const Voice* voice = slot.load();
        if (voice && voice->sounding()) {
            return false;
        }
    }
    return true;
}

void Mixer::mix(int16_t* out, int frames)
{
    epoch_.fetch_add(1); // odd: voices in use
    const uint32_t gain = gain_.load(std::memory_order_relaxed);
    const float left = float(gain & 0xFFFF) / 65535.0f;
    const float right = float(gain >> 16) / 65535.0f;
    while (frames > 0) {
        const int n = std::min(frames, kStepFrames);
        std::memset(accumulator_.data(), 0, size_t(n) * 2 * sizeof(float));
        const int64_t at = mixed_.load(std::memory_order_relaxed);
        const bool remakeHere = at < remakeBefore_;
        // Freed voices ramping out go first, so a track starting in this block can wait for
        // them; voices queued behind another one go last, so one that starts in this block
        // starts on the frame after the other's last.
        enum Pass : uint8_t
        {
            None,
            Releasing,
            Plain,
            Queued,
        };
        Pass pass[kSlots];
        int hold = 0;
        for (size_t i = 0; i < slots_.size(); ++i) {
            Voice* voice = slots_[i].load();
            pass[i] = !voice               ? None
                      : voice->releasing() ? Releasing
                      : voice->queued()    ? Queued
                                           : Plain;
            if (pass[i] == Releasing) {
                hold = std::max(hold, voice->mix(accumulator_.data(), n, at, 0, remakeHere));
            }
        }
        for (const Pass p : {Plain, Queued}) {
            for (size_t i = 0; i < slots_.size(); ++i) {
                if (Voice* voice = slots_[i].load(); voice && pass[i] == p) {
                    voice->mix(accumulator_.data(), n, at, hold, remakeHere);
                }
            }
        }
        bool steady = true;
        bool starved = false;
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (const Voice* voice = slots_[i].load(); voice && pass[i] != None) {
                steady = steady && voice->steady();
                starved = starved || voice->starved();
            }
        }
        if (!steady) {
            steadyFrom_ = at + n;
        }
        if (starved && starvedAt_.load(std::memory_order_relaxed) < 0) {
            starvedAt_.store(at, std::memory_order_release);
        }
        for (int i = 0; i < n; ++i) {
            out[2 * i] = toSample(accumulator_[size_t(2 * i)] * left);
            out[2 * i + 1] = toSample(accumulator_[size_t(2 * i + 1)] * right);
        }
        mixed_.store(at + n, std::memory_order_release);
        out += 2 * n;
        frames -= n;
    }
    epoch_.fetch_add(1); // even: done
}

} // namespace velmora::audio::engine
