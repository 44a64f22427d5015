#pragma once
// The library's state behind the public functions: the handle table, the output, the mixer
// and the update thread.
//
// Threads and ownership:
// - API calls run on any thread and take mutex_ (the table lock) for table look-ups and
//   changes only; file opening, decoding and sync procs run without it.
// - The update thread (run()) produces every playable channel's sound and fires end syncs;
//   it takes mutex_ only to copy the list of voices and the procs to call.
// - The output's own thread mixes (see Mixer.h) and never takes mutex_.
// Lock order: mutex_, then a channel's decodeMutex, then a Source's chain lock, then the
// pulse main-loop lock. Sync procs and DSP procs are called with none of the engine's locks
// held except, for DSP procs, their Source's chain lock.

#include "HandleTable.h"
#include "Mixer.h"
#include "Output.h"
#include "Source.h"
#include "Voice.h"
#include "audio/AudioLibrary.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmora::audio::engine {

struct ChannelObject : Object
{
    enum class Type
    {
        File,
        Push,
        Tempo,
    };
    ChannelObject(Kind k, Type t) : Object(k), type(t) {}

    Type type;
    uint32_t flags = 0;
    std::string path;
    DecoderFamily family = DecoderFamily::General;
    std::shared_ptr<Source> source;
    std::shared_ptr<Voice> voice; // playable channels only
    Handle sourceHandle = 0;      // a tempo stream's source
    Handle wrappedBy = 0;         // a source's tempo stream
    std::vector<Handle> children; // DSPs, effects and syncs that go with this channel
    float volume = 1.0f;
    float tempo = 0.0f;
    float pitch = 0.0f;
    float freq = 0.0f;
    std::mutex decodeMutex; // a decoding channel's reads and seeks
};

struct FontObject : Object
{
    FontObject() : Object(Kind::Font) {}
    std::string path;
};

struct ChainObject : Object // a DSP or an effect
{
    explicit ChainObject(Kind k) : Object(k) {}
    Handle owner = 0; // the channel whose source holds it
    std::shared_ptr<Source> source;
    FxType type = FxType::PeakingEq;
};

struct SyncObject : Object
{
    SyncObject() : Object(Kind::Sync) {}
    Handle channel = 0;
    SyncProc proc = nullptr;
    void* user = nullptr;
    bool decodeEnd = false; // fires when decoding ends, not when the end is heard
};

void setError(Error e);

// Results of the public calls: each call leaves its thread's error code behind.
template <typename R> R fail(Error e, R r)
{
    setError(e);
    return r;
}

inline bool ok()
{
    setError(Error::Ok);
    return true;
}

class Engine
{
public:
    static Engine& instance();

    // Callers hold mutex().
    std::mutex& mutex() { return mutex_; }
    HandleTable& table() { return table_; }
    bool initialised() const { return output_ != nullptr; }
    bool onUpdateThread() const { return std::this_thread::get_id() == threadId_; }
    int outputRate() const { return rate_; }
    int device() const { return device_; }
    Output* output() { return output_.get(); }
    std::vector<FontRecord>& defaultFonts() { return defaultFonts_; }
    // The volume asked for this process's other streams; an output opened later gets it too.
    void setOtherStreamsVolume(uint32_t leftRight) { othersVolume_ = leftRight; }

    // Takes the lock itself.
    Error init(int device, int rate);
    Error free();

    // Callers hold mutex().
    std::shared_ptr<ChannelObject> channel(Handle h) const;
    // The voice that plays `h`: its own, or its tempo stream's.
    std::shared_ptr<Voice> voiceOf(const ChannelObject& c) const;
    // Attaches a new playable channel's voice to the mixer and the update thread.
    bool startVoice(Handle h, const std::shared_ptr<ChannelObject>& c);
    // Releases a channel and what goes with it; the source too when its tempo stream owns it.
    void releaseChannel(Handle h);
    void wake()
    {
        wakes_.fetch_add(1, std::memory_order_acq_rel);
        wakeup_.notify_one();
    }

private:
    Engine() = default;
    void run();
    void fireSyncs(const std::shared_ptr<ChannelObject>& c, Handle h);
    void callSyncs(const std::shared_ptr<ChannelObject>& c, Handle h, bool decodeEnd);

    std::mutex mutex_;
    HandleTable table_;
    std::unique_ptr<Mixer> mixer_;
    std::unique_ptr<Output> output_;
    int rate_ = 44100;
    int device_ = 0;
    std::vector<FontRecord> defaultFonts_;
    std::optional<uint32_t> othersVolume_;

    struct Playing
    {
        Handle handle;
        std::shared_ptr<ChannelObject> channel;
    };
    std::vector<Playing> playing_;
    struct Retired
    {
        std::shared_ptr<Voice> voice;
        uint64_t epoch;
    };
    std::vector<Retired> retired_;
    // Voices of freed channels ramping out; taken off the mixer once they are silent.
    struct Fading
    {
        std::shared_ptr<Voice> voice;
        std::chrono::steady_clock::time_point deadline; // it goes then regardless
    };
    std::vector<Fading> fading_;

    std::thread thread_;
    std::thread::id threadId_;
    std::atomic<bool> running_{false};
    std::condition_variable wakeup_;
    std::atomic<uint64_t> wakes_{0}; // a wake that comes while the thread works is not lost
};

} // namespace velmora::audio::engine
