#pragma once
// A channel's source: one decoder and the processing chain on its samples (DSP procs and
// effects, by priority). The tempo stream that wraps a source, or a playable channel's own
// producer, reads it on the update thread; a decoding channel is read by its caller.
//
// Threads: read()/seek() from one reader at a time (the update thread for a playable channel,
// the caller holding ChannelObject::decodeMutex for a decoding one). The chain is changed
// from any thread under chainMutex_, which read() holds while the chain runs on one block
// (never across decoding). Lock order: a caller's decodeMutex, then chainMutex_.

#include "Effects.h"
#include "PushBuffer.h"
#include "audio/AudioLibrary.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora::audio::engine {

class Source
{
public:
    // `push` is the decoder itself when the source is a push stream.
    Source(std::unique_ptr<Decoder> decoder, PushBuffer* push, bool loop);

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    // Any thread: fixed for a file, growing for a push stream.
    int64_t lengthFrames() const { return push_ ? push_->lengthFrames() : length_; }
    bool loops() const { return loop_; }
    bool isPush() const { return push_ != nullptr; }
    PushBuffer* pushBuffer() const { return push_; }

    enum class ReadStatus
    {
        Data,    // frames were read
        Starved, // a push stream has no data yet
        End,     // the end of the source
    };
    // Reads up to `frames` frames as floats (-1..1) through the chain. Reader only.
    ReadStatus read(float* out, int64_t frames, int64_t& got);
    // The same as 16-bit samples: bit-exact when the chain is empty. Reader only.
    ReadStatus read16(int16_t* out, int64_t frames, int64_t& got);
    // Sample-exact; also clears the effects' memory. Reader only.
    bool seek(int64_t frame);
    // The frame the next read starts at. Reader only.
    int64_t decodePosition() const { return position_; }

    // Chain, any thread.
    void addDsp(Handle dsp, Handle channel, DspProc proc, void* user, int priority);
    void addFx(Handle fx, int priority, std::unique_ptr<Effect> effect);
    bool remove(Handle entry);
    // Runs `f(Effect&)` on an effect of this chain under the chain's lock.
    template <typename F> bool withEffect(Handle fx, F&& f)
    {
        std::lock_guard lock(chainMutex_);
        for (auto& e : chain_) {
            if (e.handle == fx && e.effect) {
                return f(*e.effect);
            }
        }
        return false;
    }

private:
    struct Entry
    {
        Handle handle = 0;
        int priority = 0;
        uint64_t order = 0;
        DspProc proc = nullptr;
        Handle channel = 0;
        void* user = nullptr;
        std::unique_ptr<Effect> effect;
    };

    void insert(Entry entry);
    void runChain(float* samples, int64_t frames);
    ReadStatus decode(int64_t frames, int64_t& got);

    std::unique_ptr<Decoder> decoder_;
    PushBuffer* push_;
    bool loop_;
    int rate_;
    int channels_;
    int64_t length_;
    int64_t position_ = 0;
    std::vector<int16_t> pcm_; // the reader's scratch

    std::mutex chainMutex_;
    std::vector<Entry> chain_; // sorted: higher priority first, then older first
    uint64_t nextOrder_ = 0;
};

} // namespace velmora::audio::engine
