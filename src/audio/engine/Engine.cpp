// Threads: see Engine.h. init()/free() on the UI thread; run() is the update thread.
#include "Engine.h"

#include <algorithm>
#include <chrono>

namespace velmora::audio::engine {

namespace {

thread_local Error t_lastError = Error::Ok;

// Output time one voice produces per turn: a whole refill, so it is done in one turn rather
// than spread over several passes of the loop; a ring filled from empty (a start) gets its
// first half second out to the output before the rest.
constexpr double kBudgetSeconds = 0.5;
constexpr double kIdleNapSeconds = 0.5; // nothing to make: a control call wakes the thread

} // namespace

void setError(Error e)
{
    t_lastError = e;
}

} // namespace velmora::audio::engine

namespace velmora::audio {
Error lastError()
{
    return engine::t_lastError;
}
} // namespace velmora::audio

namespace velmora::audio::engine {

Engine& Engine::instance()
{
    // Never destroyed: the output and update threads may outlive static destruction.
    static Engine* engine = new Engine;
    return *engine;
}

Error Engine::init(int device, int rate)
{
    std::lock_guard lock(mutex_);
    if (output_) {
        return Error::Already;
    }
    if (device < -1 || rate < 8000 || rate > 192000) {
        return device < -1 ? Error::Device : Error::Illegal;
    }
    auto mixer = std::make_unique<Mixer>(rate);
    Error error = Error::Ok;
    auto output = openOutput(outputChoiceFromEnvironment(), device, *mixer, error);
    if (!output) {
        return error == Error::Ok ? Error::Driver : error;
    }
    if (othersVolume_) {
        output->setOtherStreamsVolume(*othersVolume_);
    }
    mixer_ = std::move(mixer);
    output_ = std::move(output);
    rate_ = rate;
    device_ = device;
    running_ = true;
    thread_ = std::thread([this] { run(); });
    threadId_ = thread_.get_id();
    return Error::Ok;
}

Error Engine::free()
{
    {
        std::lock_guard lock(mutex_);
        if (!output_) {
            return Error::Init;
        }
        if (onUpdateThread()) {
            return Error::Illegal; // a sync proc cannot stop the thread it runs on
        }
        running_ = false;
    }
    wakeup_.notify_all();
    thread_.join();
    std::lock_guard lock(mutex_);
    output_.reset(); // no mixing after this
    for (Handle h : table_.handles()) {
        if (Object* o = table_.find(h)) {
            if (o->kind == Kind::Stream || o->kind == Kind::Music) {
                releaseChannel(h);
            }
        }
    }
    for (Handle h : table_.handles()) {
        if (Object* o = table_.find(h); o && o->kind != Kind::Font) {
            table_.remove(h);
        }
    }
    playing_.clear();
    fading_.clear();
    retired_.clear();
    mixer_.reset();
    return Error::Ok;
}

std::shared_ptr<ChannelObject> Engine::channel(Handle h) const
{
    Object* o = table_.find(h);
    if (!o || (o->kind != Kind::Stream && o->kind != Kind::Music)) {
        return nullptr;
    }
    return table_.get<ChannelObject>(h, o->kind);
}

std::shared_ptr<Voice> Engine::voiceOf(const ChannelObject& c) const
{
    if (c.voice) {
        return c.voice;
    }
    if (c.wrappedBy) {
        if (auto wrapper = channel(c.wrappedBy)) {
            return wrapper->voice;
        }
    }
    return nullptr;
}

bool Engine::startVoice(Handle h, const std::shared_ptr<ChannelObject>& c)
{
    if (!mixer_->attach(c->voice.get())) {
        return false;
    }
    playing_.push_back({h, c});
    wake();
    return true;
}

void Engine::releaseChannel(Handle h)
{
    const std::shared_ptr<ChannelObject> c = channel(h);
    if (!c) {
        return;
    }
    for (Handle child : c->children) {
        if (auto chain = table_.get<ChainObject>(child, Kind::Dsp)) {
            chain->source->remove(child);
        } else if (auto fx = table_.get<ChainObject>(child, Kind::Fx)) {
            fx->source->remove(child);
        }
        table_.remove(child);
    }
    if (c->voice) {
        if (mixer_) {
            // A playing voice ramps out first (no click); the update thread takes it off.
            OutputChange change(output_.get());
            c->voice->release();
            fading_.push_back(
                {c->voice, std::chrono::steady_clock::now() + std::chrono::milliseconds(300)});
            wake();
        }
        std::erase_if(playing_, [&](const Playing& p) { return p.channel == c; });
    }
    table_.remove(h);
    if (c->type == ChannelObject::Type::Tempo) {
        if (auto source = channel(c->sourceHandle)) {
            source->wrappedBy = 0;
            if (c->flags & kFreeSource) {
                releaseChannel(c->sourceHandle);
            }
        }
    }
}

void Engine::callSyncs(const std::shared_ptr<ChannelObject>& c, Handle h, bool decodeEnd)
{
    struct Call
    {
        Handle sync;
        SyncProc proc;
        void* user;
    };
    std::vector<Call> calls;
    {
        std::lock_guard lock(mutex_);
        auto collect = [&](const ChannelObject& owner) {
            for (Handle child : owner.children) {
                if (auto s = table_.get<SyncObject>(child, Kind::Sync);
                    s && s->decodeEnd == decodeEnd) {
                    calls.push_back({child, s->proc, s->user});
                }
            }
        };
        if (table_.find(h) != c.get()) {
            return; // freed meanwhile
        }
        collect(*c);
        if (auto source = channel(c->sourceHandle)) {
            collect(*source);
        }
    }
    for (const Call& call : calls) {
        call.proc(call.sync, h, 0, call.user);
    }
}

void Engine::fireSyncs(const std::shared_ptr<ChannelObject>& c, Handle h)
{
    Voice& voice = *c->voice;
    if (voice.takeDecodeEnd()) {
        callSyncs(c, h, true);
    }
    while (const int64_t* end = voice.heardEnd()) {
        if (*end > output_->playedFrames()) {
            break;
        }
        voice.popHeardEnd();
        callSyncs(c, h, false);
    }
}

void Engine::run()
{
    std::vector<Playing> snapshot;
    std::vector<Retired> dying;
    snapshot.reserve(Mixer::kSlots);
    uint64_t wakesBefore = 0;
    std::unique_lock lock(mutex_);
    const auto budget = int64_t(kBudgetSeconds * rate_);
    while (running_) {
        const uint64_t wakesSeen = wakes_.load(std::memory_order_acquire);
        snapshot.assign(playing_.begin(), playing_.end());
        const auto now = std::chrono::steady_clock::now();
        for (auto it = fading_.begin(); it != fading_.end();) {
            if (it->voice->released() || now >= it->deadline) {
                retired_.push_back({it->voice, mixer_->detach(it->voice.get())});
                it = fading_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = retired_.begin(); it != retired_.end();) {
            if (mixer_->retired(it->epoch)) {
                dying.push_back(std::move(*it));
                it = retired_.erase(it);
            } else {
                ++it;
            }
        }
        const bool fadingNow = !fading_.empty();
        lock.unlock();
        dying.clear(); // decoders close outside the lock
        bool busy = false;
        bool endNear = false;
        double nap = kIdleNapSeconds;
        for (const Playing& p : snapshot) {
            Voice& voice = *p.channel->voice;
            if (voice.wantsData()) {
                busy |= voice.produce(budget, output_->playedFrames()) > 0;
            }
            nap = std::min(nap, voice.secondsUntilWanted(kIdleNapSeconds));
        }
        // Fresh sound, or a control call (a play after a pause finds its ring full): an
        // output that stopped writing for want of sound starts again now, not at its next
        // request.
        if (busy || wakesSeen != wakesBefore) {
            output_->topUp();
        }
        wakesBefore = wakesSeen;
        for (const Playing& p : snapshot) {
            fireSyncs(p.channel, p.handle);
            endNear |= p.channel->voice->heardEnd() != nullptr || p.channel->voice->endAhead();
        }
        endNear |= fadingNow;
        snapshot.clear();
        lock.lock();
        // The thread sleeps until a ring has room for a worthwhile refill (rings hold 0.25 to
        // 0.75 s); an end about to be heard is watched every 5 ms so its sync is on time.
        // Control calls wake the thread at once.
        if (!busy && running_) {
            const auto sleep = endNear ? std::chrono::microseconds(5000)
                                       : std::chrono::microseconds(
                                             std::clamp<int64_t>(int64_t(nap * 1e6), 2000, 500000));
            wakeup_.wait_for(lock, sleep, [&] {
                return !running_ || wakes_.load(std::memory_order_acquire) != wakesSeen;
            });
        }
    }
}

} // namespace velmora::audio::engine
