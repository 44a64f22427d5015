// Threads: see Source.h. read*/seek on the channel's one reader; the chain under chainMutex_.
#include "Source.h"

#include <algorithm>
#include <cmath>

namespace velmora::audio::engine {

Source::Source(std::unique_ptr<Decoder> decoder, PushBuffer* push, bool loop)
    : decoder_(std::move(decoder)), push_(push), loop_(loop), rate_(decoder_->rate()),
      channels_(decoder_->channels()), length_(decoder_->lengthFrames())
{
    // Scratch for 8192 frames per call, and decode() never asks for more.
    pcm_.resize(size_t(8192 * channels_));
    chain_.reserve(16);
}

Source::ReadStatus Source::decode(int64_t frames, int64_t& got)
{
    // With stereo, the 16384 scratch samples cap a call at 8192 frames.
    frames = std::min<int64_t>(frames, int64_t(pcm_.size()) / channels_);
    got = decoder_->read(pcm_.data(), frames);
    if (got < 0) {
        got = 0;
    }
    position_ += got;
    if (got > 0) {
        return ReadStatus::Data;
    }
    // Zero frames from a push stream that has not ended means data may still come, so the caller
    // gets Starved rather than End.
    if (push_ && !push_->ended()) {
        return ReadStatus::Starved;
    }
    return ReadStatus::End;
}

namespace {

// In blocks of eight, which the compiler turns into vector instructions at -O2 as well.
void toFloat(const int16_t* in, float* out, size_t n)
{
    // Maps -32768 to exactly -1.0 and 32767 to just under 1.0.
    constexpr float scale = 1.0f / 32768.0f;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (size_t k = 0; k < 8; ++k) {
            out[i + k] = float(in[i + k]) * scale;
        }
    }
    for (; i < n; ++i) {
        out[i] = float(in[i]) * scale;
    }
}

} // namespace

Source::ReadStatus Source::read(float* out, int64_t frames, int64_t& got)
{
    const ReadStatus status = decode(frames, got);
    toFloat(pcm_.data(), out, size_t(got * channels_));
    if (got > 0) {
        runChain(out, got);
    }
    return status;
}

Source::ReadStatus Source::read16(int16_t* out, int64_t frames, int64_t& got)
{
    bool empty;
    {
        // Emptiness is only sampled under the lock, so the chain may change before the read below
        // runs.
        std::lock_guard lock(chainMutex_);
        empty = chain_.empty();
    }
    if (empty) {
        const ReadStatus status = decode(frames, got);
        std::copy_n(pcm_.data(), size_t(got * channels_), out);
        return status;
    }
    // The 8192-frame cap matches decode()'s own cap, so read() never writes past this buffer.
    std::vector<float> buffer(size_t(std::min<int64_t>(frames, 8192) * channels_));
    const ReadStatus status = read(buffer.data(), frames, got);
    for (size_t i = 0; i < size_t(got * channels_); ++i) {
        // Scales back and rounds, and the clamp catches 1.0, which would give 32768.
        const float v = std::nearbyint(buffer[i] * 32768.0f);
        out[i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
    }
    return status;
}

bool Source::seek(int64_t frame)
{
    // When the decoder refuses, position_ and the effects' state stay as they were.
    if (!decoder_->seek(frame)) {
        return false;
    }
    position_ = frame;
    std::lock_guard lock(chainMutex_);
    // Only effects are reset; DSP procs have no reset hook.
    for (auto& e : chain_) {
        if (e.effect) {
            e.effect->reset();
        }
    }
    return true;
}

void Source::runChain(float* samples, int64_t frames)
{
    std::lock_guard lock(chainMutex_);
    for (auto& e : chain_) {
        if (e.effect) {
            e.effect->process(samples, size_t(frames));
        } else {
            // The length is passed in bytes of float: 256 stereo frames give 2048.
            e.proc(e.handle, e.channel, samples, uint32_t(frames * channels_ * 4), e.user);
        }
    }
}

void Source::insert(Entry entry)
{
    std::lock_guard lock(chainMutex_);
    entry.order = nextOrder_++;
    // The new entry goes before the first strictly lower priority, so it lands after every entry
    // of equal priority and older entries run first.
    const auto at = std::find_if(chain_.begin(), chain_.end(),
                                 [&](const Entry& e) { return e.priority < entry.priority; });
    chain_.insert(at, std::move(entry));
}

void Source::addDsp(Handle dsp, Handle channel, DspProc proc, void* user, int priority)
{
    Entry e;
    e.handle = dsp;
    e.channel = channel;
    e.proc = proc;
    e.user = user;
    e.priority = priority;
    insert(std::move(e));
}

void Source::addFx(Handle fx, int priority, std::unique_ptr<Effect> effect)
{
    Entry e;
    e.handle = fx;
    e.priority = priority;
    e.effect = std::move(effect);
    insert(std::move(e));
}

bool Source::remove(Handle entry)
{
    // Declared before the lock, so it is destroyed after the lock_guard releases the mutex.
    std::unique_ptr<Effect> doomed; // destroyed outside the lock
    std::lock_guard lock(chainMutex_);
    // Removes only the first entry whose handle matches.
    const auto it = std::find_if(chain_.begin(), chain_.end(),
                                 [&](const Entry& e) { return e.handle == entry; });
    if (it == chain_.end()) {
        return false;
    }
    doomed = std::move(it->effect);
    chain_.erase(it);
    return true;
}

} // namespace velmora::audio::engine
