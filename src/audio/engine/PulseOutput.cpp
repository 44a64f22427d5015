// The PulseAudio output (PipeWire's pulse server too), on libpulse's threaded main loop.
//
// Threads: libpulse's main-loop thread runs every callback, the write callback included,
// which only mixes (Mixer::mix) and hands the block to the server. Other threads call in
// with the main-loop lock held (pa_threaded_mainloop_lock) and wait on its condition for
// replies; the write callback never waits for anyone. playedFrames() reads atomics only.
// Lock order: the engine's table lock may be held when the main-loop lock is taken, never
// the other way round (callbacks do not call into the engine).
//
// While nothing plays, nothing is written: the server plays out what it has and waits. A
// sound that starts is then written as soon as it is decoded (the update thread's topUp()
// wakes the main loop), so it is heard at once instead of behind the silence that would
// otherwise be queued at the server.
#include "Output.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>

namespace velmora::audio::engine {

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

struct Sink
{
    uint32_t index = 0;
    std::string name;
    std::string description;
};

// A threaded main loop and a connected context; RAII.
class Connection
{
public:
    Connection()
    {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) {
            return;
        }
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Velmora Music Player");
        if (!context_) {
            return;
        }
        pa_context_set_state_callback(context_, &Connection::signal, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(loop_) < 0) {
            return;
        }
        started_ = true;
        Lock lock(*this);
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                ready_ = true;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state)) {
                break;
            }
            wait();
        }
    }

    ~Connection()
    {
        if (started_) {
            pa_threaded_mainloop_lock(loop_);
            pa_context_disconnect(context_);
            pa_threaded_mainloop_unlock(loop_);
            pa_threaded_mainloop_stop(loop_);
        }
        if (context_) {
            pa_context_unref(context_);
        }
        if (loop_) {
            pa_threaded_mainloop_free(loop_);
        }
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ready() const { return ready_; }
    pa_context* context() const { return context_; }
    pa_threaded_mainloop* loop() const { return loop_; }

    struct Lock
    {
        explicit Lock(Connection& c) : loop(c.loop_) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop* loop;
    };

    void wait() { pa_threaded_mainloop_wait(loop_); }
    static void signal(pa_context*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<Connection*>(self)->loop_, 0);
    }

    // With the lock held: waits for `op` to finish, then releases it.
    bool finish(pa_operation* op)
    {
        if (!op) {
            return false;
        }
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
            wait();
        }
        pa_operation_unref(op);
        return true;
    }

    // With the lock held.
    std::vector<Sink> sinks()
    {
        struct Query
        {
            Connection* self;
            std::vector<Sink> sinks;
        } query{this, {}};
        auto callback = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* q = static_cast<Query*>(data);
            if (eol == 0 && info) {
                q->sinks.push_back({info->index, info->name ? info->name : "",
                                    info->description ? info->description : ""});
            }
            pa_threaded_mainloop_signal(q->self->loop_, 0);
        };
        finish(pa_context_get_sink_info_list(context_, callback, &query));
        return query.sinks;
    }

    // With the lock held.
    std::string defaultSink()
    {
        struct Query
        {
            Connection* self;
            std::string name;
        } query{this, {}};
        auto callback = [](pa_context*, const pa_server_info* info, void* data) {
            auto* q = static_cast<Query*>(data);
            if (info && info->default_sink_name) {
                q->name = info->default_sink_name;
            }
            pa_threaded_mainloop_signal(q->self->loop_, 0);
        };
        finish(pa_context_get_server_info(context_, callback, &query));
        return query.name;
    }

private:
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool started_ = false;
    bool ready_ = false;
};

// 65535 is the full volume (100 % in the desktop's mixer); the scale is linear.
pa_volume_t fromWord(uint32_t w)
{
    return pa_volume_t((uint64_t(w) * PA_VOLUME_NORM + 32767) / 65535);
}

// A left/right pair of volume words (left in the low word) spread over a stream's channels:
// the left-side positions get the left word, the right-side ones the right word, the rest
// (mono, centre, bass) the louder of the two.
pa_cvolume sideVolume(uint32_t leftRight, const pa_channel_map& map)
{
    const pa_volume_t left = fromWord(leftRight & 0xFFFF);
    const pa_volume_t right = fromWord(leftRight >> 16);
    pa_cvolume volume;
    pa_cvolume_init(&volume);
    volume.channels = uint8_t(std::clamp<unsigned>(map.channels, 1, PA_CHANNELS_MAX));
    for (unsigned i = 0; i < volume.channels; ++i) {
        switch (map.map[i]) {
        case PA_CHANNEL_POSITION_FRONT_LEFT:
        case PA_CHANNEL_POSITION_REAR_LEFT:
        case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
        case PA_CHANNEL_POSITION_SIDE_LEFT:
        case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
        case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
            volume.values[i] = left;
            break;
        case PA_CHANNEL_POSITION_FRONT_RIGHT:
        case PA_CHANNEL_POSITION_REAR_RIGHT:
        case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
        case PA_CHANNEL_POSITION_SIDE_RIGHT:
        case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
        case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
            volume.values[i] = right;
            break;
        default:
            volume.values[i] = std::max(left, right);
            break;
        }
    }
    return volume;
}

// Whether a stream at the server was opened by this process (on this machine).
bool ownProcess(const pa_proplist* properties)
{
    static const std::string pid = std::to_string(::getpid());
    static const std::string host = [] {
        char name[256] = {};
        return ::gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
    }();
    const char* streamPid = pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID);
    const char* streamHost = pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_HOST);
    return streamPid && pid == streamPid && (!streamHost || host.empty() || host == streamHost);
}

std::string describe(const std::vector<Sink>& sinks, const std::string& name)
{
    for (const Sink& s : sinks) {
        if (s.name == name) {
            return s.description.empty() ? s.name : s.description;
        }
    }
    return {};
}

class PulseOutput;
std::mutex g_liveMutex;
PulseOutput* g_live = nullptr; // the open output, whose connection name queries reuse

class PulseOutput final : public Output
{
public:
    explicit PulseOutput(Mixer& mixer) : Output(mixer), buffer_(size_t(Mixer::kMaxFrames * 2)) {}

    ~PulseOutput() override
    {
        {
            std::lock_guard live(g_liveMutex);
            if (g_live == this) {
                g_live = nullptr;
            }
        }
        // The events first: the stream's own removal must not reach a callback that asks
        // the stream for its index.
        if (connection_.ready()) {
            Connection::Lock lock(connection_);
            pa_context_set_subscribe_callback(connection_.context(), nullptr, nullptr);
        }
        if (stream_) {
            Connection::Lock lock(connection_);
            if (kick_) {
                pa_threaded_mainloop_get_api(connection_.loop())->defer_free(kick_);
                kick_ = nullptr;
            }
            if (refill_) {
                pa_threaded_mainloop_get_api(connection_.loop())->time_free(refill_);
                refill_ = nullptr;
            }
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
            pa_stream_set_started_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            if (timingAsked_) {
                pa_operation_cancel(timingAsked_);
                pa_operation_unref(std::exchange(timingAsked_, nullptr));
            }
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
    }

    bool open(int device, Error& error)
    {
        if (!connection_.ready()) {
            error = Error::Driver;
            return false;
        }
        Connection::Lock lock(connection_);
        const char* sinkName = nullptr;
        std::vector<Sink> sinks;
        if (device > 0) {
            sinks = connection_.sinks();
            if (size_t(device) > sinks.size()) {
                error = Error::Device;
                return false;
            }
            sinkName = sinks[size_t(device - 1)].name.c_str();
        }
        defaultSink_ = connection_.defaultSink();

        const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, uint32_t(mixer_.rate()), 2};
        stream_ =
            pa_stream_new(connection_.context(), "Velmora Music Player", &sampleFormat, nullptr);
        if (!stream_) {
            error = Error::Start;
            return false;
        }
        mixer_.setQueueRewritten();
        pa_stream_set_state_callback(stream_, &PulseOutput::onState, this);
        pa_stream_set_write_callback(stream_, &PulseOutput::onWrite, this);
        pa_stream_set_underflow_callback(stream_, &PulseOutput::onUnderflow, this);
        pa_stream_set_started_callback(stream_, &PulseOutput::onStarted, this);
        const uint32_t bytesPerMs = uint32_t(mixer_.rate()) * 4 / 1000;
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        // A long queue, asked for in large writes: each write callback costs this process
        // about the same whatever its size, so few large ones are cheapest. Control calls do
        // not wait for the queue to play out: endChange() replaces what is not heard yet.
        attr.tlength = uint32_t(kQueueSeconds * 1000) * bytesPerMs;
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(kWriteSeconds * 1000) * bytesPerMs;
        attr.fragsize = uint32_t(-1);
        // No automatic timing updates: libpulse would ask the server for them several times
        // after each write (each reply a wake-up of this process); onWrite asks once a
        // second, and the clock interpolates in between.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(stream_, sinkName, &attr, flags, nullptr, nullptr) < 0) {
            error = Error::Start;
            return false;
        }
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) {
                break;
            }
            if (!PA_STREAM_IS_GOOD(state)) {
                error = Error::Start;
                return false;
            }
            connection_.wait();
        }
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(connection_.loop());
        kick_ = api->defer_new(api, &PulseOutput::onKick, this);
        refill_ = api->time_new(api, nullptr, &PulseOutput::onRefill, this);
        if (kick_) {
            api->defer_enable(kick_, 0);
        }
        pa_context_set_subscribe_callback(connection_.context(), &PulseOutput::onEvent, this);
        pa_operation* op = pa_context_subscribe(
            connection_.context(),
            pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER |
                                   PA_SUBSCRIPTION_MASK_SINK_INPUT),
            nullptr, nullptr);
        if (op) {
            pa_operation_unref(op);
        }
        refreshVolume(connection_.context());
        std::lock_guard live(g_liveMutex);
        g_live = this;
        return true;
    }

    int64_t playedFrames() const override
    {
        const int64_t written = written_.load(std::memory_order_acquire);
        const int64_t base = playedAtStamp_.load(std::memory_order_acquire);
        const int64_t stamp = stampNs_.load(std::memory_order_acquire);
        if (stamp == 0) {
            return 0;
        }
        if (!running_.load(std::memory_order_acquire)) {
            return std::clamp<int64_t>(base, 0, written);
        }
        const int64_t since = (nowNs() - stamp) * mixer_.rate() / 1000000000;
        return std::clamp<int64_t>(base + since, 0, written);
    }

    bool getVolume(uint32_t& leftRight) override
    {
        if (volumeKnown_.load(std::memory_order_acquire)) {
            leftRight = volume_.load(std::memory_order_acquire);
            return true;
        }
        Connection::Lock lock(connection_);
        struct Query
        {
            PulseOutput* self;
            bool ok = false;
            pa_cvolume volume{};
        } query{this};
        auto callback = [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
            auto* q = static_cast<Query*>(data);
            if (eol == 0 && info) {
                q->volume = info->volume;
                q->ok = true;
            }
            pa_threaded_mainloop_signal(q->self->connection_.loop(), 0);
        };
        connection_.finish(pa_context_get_sink_input_info(
            connection_.context(), pa_stream_get_index(stream_), callback, &query));
        if (!query.ok || query.volume.channels == 0) {
            return false;
        }
        leftRight = toWords(query.volume);
        return true;
    }

    bool setVolume(uint32_t leftRight) override
    {
        Connection::Lock lock(connection_);
        const pa_cvolume volume = sideVolume(leftRight, *pa_stream_get_channel_map(stream_));
        const bool done = setStreamVolume(pa_stream_get_index(stream_), volume);
        if (done) {
            volume_.store(toWords(volume), std::memory_order_release);
        }
        return done;
    }

    bool setOtherStreamsVolume(uint32_t leftRight) override
    {
        Connection::Lock lock(connection_);
        othersVolume_ = leftRight;
        othersSet_ = true;
        struct Query
        {
            PulseOutput* self;
            std::vector<std::pair<uint32_t, pa_channel_map>> streams;
        } query{this, {}};
        auto callback = [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
            auto* q = static_cast<Query*>(data);
            if (eol == 0 && info && info->index != pa_stream_get_index(q->self->stream_) &&
                ownProcess(info->proplist)) {
                q->streams.emplace_back(info->index, info->channel_map);
            }
            pa_threaded_mainloop_signal(q->self->connection_.loop(), 0);
        };
        if (!connection_.finish(
                pa_context_get_sink_input_info_list(connection_.context(), callback, &query))) {
            return false;
        }
        for (const auto& [index, map] : query.streams) {
            // A stream that ended meanwhile is no failure.
            setStreamVolume(index, sideVolume(leftRight, map));
        }
        return true;
    }

    uint32_t deviceChanges() const override { return changes_.load(); }

    void topUp() override
    {
        // Nothing written for want of sound, a write cut short, silence queued where a
        // seek's sound is now there, or sound re-made with new effects: write (or write
        // again) now.
        if (!waiting_.load(std::memory_order_acquire) && !short_.load(std::memory_order_acquire) &&
            mixer_.starvedAt() < 0 && !mixer_.remakeWaiting()) {
            return;
        }
        Connection::Lock lock(connection_);
        if (kick_) {
            pa_threaded_mainloop_get_api(connection_.loop())->defer_enable(kick_, 1);
        }
    }

    // The voices step back to just ahead of the sound being heard before the change is made
    // (a change that reads the position, such as a new tempo, reads it there), and the queue
    // is mixed again from there once it is made.
    void beginChange() override
    {
        pa_threaded_mainloop_lock(connection_.loop());
        if (changing_++ == 0) {
            rewindQueue();
        }
    }

    void endChange() override
    {
        if (--changing_ == 0) {
            rewriteQueue();
        }
        pa_threaded_mainloop_unlock(connection_.loop());
    }

    // With the main-loop lock held: the default output's name, asked from the server again
    // only after it reported a change of outputs or of its settings (the device watch asks
    // every second).
    std::string defaultName()
    {
        if (!nameKnown_ || nameSeen_ != outputEvents_) {
            const uint32_t seen = outputEvents_; // an event during the queries asks again
            defaultName_ = describe(connection_.sinks(), connection_.defaultSink());
            nameSeen_ = seen;
            nameKnown_ = true;
        }
        return defaultName_;
    }

    // With the main-loop lock held.
    Connection& connection() { return connection_; }

private:
    static uint32_t toWord(pa_volume_t v)
    {
        return uint32_t(
            std::min<uint64_t>(65535, (uint64_t(v) * 65535 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM));
    }
    static uint32_t toWords(const pa_cvolume& v)
    {
        const pa_volume_t left = v.values[0];
        const pa_volume_t right = v.values[v.channels > 1 ? 1 : 0];
        return toWord(left) | (toWord(right) << 16);
    }
    // Main-loop thread: asks the server for the stream's volume and keeps the answer.
    void refreshVolume(pa_context* context)
    {
        auto callback = [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
            auto* self = static_cast<PulseOutput*>(data);
            if (eol == 0 && info && info->volume.channels > 0) {
                self->volume_.store(toWords(info->volume), std::memory_order_release);
                self->volumeKnown_.store(true, std::memory_order_release);
            }
        };
        if (pa_operation* op = pa_context_get_sink_input_info(context, pa_stream_get_index(stream_),
                                                              callback, this)) {
            pa_operation_unref(op);
        }
    }
    // With the lock held: sets a stream's volume and waits for the server's answer.
    bool setStreamVolume(uint32_t index, const pa_cvolume& volume)
    {
        struct Result
        {
            PulseOutput* self;
            bool ok = false;
        } result{this};
        auto callback = [](pa_context*, int success, void* data) {
            auto* r = static_cast<Result*>(data);
            r->ok = success != 0;
            pa_threaded_mainloop_signal(r->self->connection_.loop(), 0);
        };
        connection_.finish(pa_context_set_sink_input_volume(connection_.context(), index, &volume,
                                                            callback, &result));
        return result.ok;
    }

    // Main-loop thread: a new stream of this process (a media stack's) gets the volume asked
    // for the program's other streams. Nothing waits for the answers.
    void adoptNewStream(pa_context* context, uint32_t index)
    {
        if (!othersSet_) {
            return;
        }
        auto callback = [](pa_context* c, const pa_sink_input_info* info, int eol, void* data) {
            auto* self = static_cast<PulseOutput*>(data);
            if (eol != 0 || !info || !ownProcess(info->proplist)) {
                return;
            }
            const pa_cvolume volume = sideVolume(self->othersVolume_, info->channel_map);
            if (pa_operation* op =
                    pa_context_set_sink_input_volume(c, info->index, &volume, nullptr, nullptr)) {
                pa_operation_unref(op);
            }
        };
        if (pa_operation* op = pa_context_get_sink_input_info(context, index, callback, this)) {
            pa_operation_unref(op);
        }
    }

    static void onState(pa_stream*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->connection_.loop(), 0);
    }

    static void onWrite(pa_stream*, size_t, void* data) { static_cast<PulseOutput*>(data)->fill(); }

    // Main-loop thread: fill() runs again once the queue is down to a write's worth.
    void armRefill(int64_t queued)
    {
        if (!refill_) {
            return;
        }
        const int64_t low = int64_t((kQueueSeconds - kWriteSeconds) * mixer_.rate());
        const int64_t wait = std::max<int64_t>(queued - low, mixer_.rate() / 200);
        timeval when{};
        pa_gettimeofday(&when);
        pa_timeval_add(&when, pa_usec_t(wait * 1000000 / mixer_.rate()));
        pa_threaded_mainloop_get_api(connection_.loop())->time_restart(refill_, &when);
    }

    static void onRefill(pa_mainloop_api*, pa_time_event*, const timeval*, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        if (!self->waiting_.load(std::memory_order_relaxed)) {
            self->fill();
        }
    }

    static void onKick(pa_mainloop_api* api, pa_defer_event* event, void* data)
    {
        api->defer_enable(event, 0);
        auto* self = static_cast<PulseOutput*>(data);
        if (self->mixer_.starvedAt() >= 0 || self->mixer_.remakeWaiting()) {
            self->rewindQueue();
            self->rewriteQueue();
        }
        self->fill();
    }

    // Replacing the queued sound, with the main-loop lock held (any thread): the voices step
    // back to just ahead of the sample being heard (see Mixer::rewindTo()), then that stretch
    // is mixed again and written over the old. Nothing is skipped or heard twice: up to a
    // change the new sound is the old one sample for sample, and a change made in between
    // (a pause's ramp, a seek, a new volume) starts there.
    void rewindQueue()
    {
        const int64_t ahead = int64_t(kRequeueAheadSeconds * mixer_.rate());
        // Also when there is nothing to replace: a gap that cannot be closed is not tried
        // again (starvedAt() is reset).
        if (stream_) {
            mixer_.rewindTo(playedFrames() + ahead);
        }
    }

    void rewriteQueue()
    {
        int64_t left = written_.load(std::memory_order_relaxed) - mixer_.mixedFrames();
        if (!stream_ || left <= 0) {
            return;
        }
        int64_t offset = -left * 4;
        while (left > 0) {
            const int n = int(std::min<int64_t>(left, Mixer::kMaxFrames));
            mixer_.mix(buffer_.data(), n);
            pa_stream_write(stream_, buffer_.data(), size_t(n) * 4, nullptr, offset,
                            PA_SEEK_RELATIVE);
            offset = 0;
            left -= n;
        }
    }

    // Main-loop thread: writes what the server asks for, unless nothing plays, or a sound is
    // about to start and is not decoded yet (the update thread's topUp() comes back then).
    void fill()
    {
        // libpulse and the server count a rewrite against what the server asks for, so after
        // one their requests come late or not at all: the queue is kept full by our own clock
        // (the server's requests and the refill timer below only say when to look).
        const int64_t queued = written_.load(std::memory_order_relaxed) - playedFrames();
        int64_t frames = int64_t(kQueueSeconds * mixer_.rate()) - queued;
        timeIfDue();
        if (mixer_.idle()) {
            waiting_.store(true, std::memory_order_release);
            return;
        }
        const bool starting = waiting_.load(std::memory_order_relaxed);
        if (frames < int64_t(kLeastSeconds * mixer_.rate())) {
            armRefill(queued);
            return;
        }
        if (starting && !mixer_.ready(int(std::min<int64_t>(frames, Mixer::kMaxFrames)))) {
            return;
        }
        // Only as much as every voice has ready is written (a ring holds less than one
        // request at times, and more would be a gap); the update thread's topUp() brings the
        // rest. Silence is written for a voice that has nothing only when the server is
        // about to run dry.
        const int64_t ready = mixer_.available(frames);
        short_.store(ready < frames, std::memory_order_release);
        if (ready >= int64_t(kLeastSeconds * mixer_.rate())) {
            frames = ready;
        } else if (starting || queued >= int64_t(kLowSeconds * mixer_.rate())) {
            armRefill(queued);
            return; // a start waits for its sound; a running stream has time for it
        }
        waiting_.store(false, std::memory_order_release);
        while (frames > 0) {
            const int n = int(std::min<int64_t>(frames, Mixer::kMaxFrames));
            mixer_.mix(buffer_.data(), n);
            pa_stream_write(stream_, buffer_.data(), size_t(n) * 4, nullptr, 0, PA_SEEK_RELATIVE);
            frames -= n;
            written_.fetch_add(n, std::memory_order_acq_rel);
        }
        armRefill(written_.load(std::memory_order_relaxed) - playedFrames());
        timeIfDue();
    }

    // Main-loop thread. The server's clock and ours run at the same speed to a few parts in a
    // million, so a timing reply once a second keeps the interpolation within a millisecond;
    // more often only while the stream is not running yet (start, after an underrun).
    void timeIfDue()
    {
        const int64_t now = nowNs();
        if (!timingAsked_ && (!running_.load(std::memory_order_relaxed) ||
                              now - stampNs_.load(std::memory_order_relaxed) >= kTimingEveryNs)) {
            askTiming(stream_);
        }
    }

    // Main-loop thread.
    void askTiming(pa_stream* stream)
    {
        timingAsked_ = pa_stream_update_timing_info(stream, &PulseOutput::onTiming, this);
    }

    static void onTiming(pa_stream* stream, int success, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        pa_operation_unref(std::exchange(self->timingAsked_, nullptr));
        if (std::exchange(self->timingAgain_, false)) {
            self->askTiming(stream); // this reply may be from before the start
        }
        const pa_timing_info* info = success ? pa_stream_get_timing_info(stream) : nullptr;
        if (!info || info->read_index_corrupt) {
            return;
        }
        // The sample being heard: the server's read index less what its sink still holds,
        // plus the time the reply took to come back while the stream runs.
        const int64_t rate = self->mixer_.rate();
        int64_t played = info->read_index / 4 - int64_t(info->sink_usec) * rate / 1000000;
        if (info->playing) {
            played += int64_t(info->transport_usec) * rate / 1000000;
        }
        const int64_t written = self->written_.load(std::memory_order_relaxed);
        self->playedAtStamp_.store(std::clamp<int64_t>(played, 0, written),
                                   std::memory_order_release);
        self->running_.store(info->playing != 0, std::memory_order_release);
        self->stampNs_.store(nowNs(), std::memory_order_release);
        if (!self->waiting_.load(std::memory_order_relaxed)) {
            self->armRefill(written - self->playedFrames());
        }
    }

    // The server starts playing (the first time, or again after running dry): the clock runs
    // from here, not from the next timing reply asked for at a write a quarter second on.
    static void onStarted(pa_stream* stream, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        if (self->timingAsked_) {
            self->timingAgain_ = true;
        } else {
            self->askTiming(stream);
        }
    }

    // The server ran dry (nothing more to play, or a late write): the sound stops until the
    // buffer is full again.
    static void onUnderflow(pa_stream* stream, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        // Held where the clock had taken it until the server says more.
        self->playedAtStamp_.store(self->playedFrames(), std::memory_order_release);
        self->stampNs_.store(nowNs(), std::memory_order_release);
        self->running_.store(false, std::memory_order_release);
        if (!self->timingAsked_) {
            self->askTiming(stream);
        }
    }

    static void onEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t index,
                        void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
            if (self->stream_ && index == pa_stream_get_index(self->stream_)) {
                self->refreshVolume(context);
            } else if (kind == PA_SUBSCRIPTION_EVENT_NEW) {
                self->adoptNewStream(context, index);
            }
            return;
        }
        if (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            ++self->outputEvents_;
        }
        if (facility == PA_SUBSCRIPTION_EVENT_SINK &&
            (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE)) {
            self->changes_.fetch_add(1);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            auto callback = [](pa_context*, const pa_server_info* info, void* d) {
                auto* s = static_cast<PulseOutput*>(d);
                const std::string name =
                    info && info->default_sink_name ? info->default_sink_name : "";
                if (name != s->defaultSink_) {
                    s->defaultSink_ = name;
                    s->changes_.fetch_add(1);
                }
            };
            if (pa_operation* op = pa_context_get_server_info(context, callback, self)) {
                pa_operation_unref(op);
            }
        }
    }

    Connection connection_;
    pa_stream* stream_ = nullptr;
    std::vector<int16_t> buffer_;
    std::string defaultSink_;        // main-loop thread after open()
    pa_defer_event* kick_ = nullptr; // runs fill() on the main loop for topUp()
    // Nothing was written at the last request: nothing played, or a start was not decoded.
    std::atomic<bool> waiting_{true};
    std::atomic<bool> short_{false};  // the last write was cut to the sound ready
    pa_time_event* refill_ = nullptr; // runs fill() when the queue is low, see armRefill()
    static constexpr double kQueueSeconds = 0.5;
    static constexpr double kWriteSeconds = 0.25;
    int changing_ = 0; // main-loop lock: changes under way (they may nest)
    // How far ahead of the sample being heard a rewrite starts: the time it takes to reach
    // the server, with room to spare.
    static constexpr double kRequeueAheadSeconds = 0.04;
    // A write is cut to the sound ready, and waits while less than kLeastSeconds is ready
    // unless less than kLowSeconds is left at the server.
    static constexpr double kLowSeconds = 0.1;
    static constexpr double kLeastSeconds = 0.02;
    std::atomic<int64_t> written_{0};
    std::atomic<int64_t> playedAtStamp_{0};
    std::atomic<int64_t> stampNs_{0};
    std::atomic<bool> running_{false};    // the last timing reply found the stream playing
    pa_operation* timingAsked_ = nullptr; // main-loop thread
    bool timingAgain_ = false;            // main-loop thread: started while a reply was due
    static constexpr int64_t kTimingEveryNs = 1000000000;
    std::atomic<uint32_t> changes_{0};
    // Main-loop lock: the default output's name and the count of events it was asked after.
    uint32_t outputEvents_ = 0;
    uint32_t nameSeen_ = 0;
    bool nameKnown_ = false;
    std::string defaultName_;
    // The stream's volume as the server last told it (left word low, right word high); kept
    // up to date from the server's change events, so reading it costs no round trip.
    std::atomic<uint32_t> volume_{0};
    std::atomic<bool> volumeKnown_{false};
    // The volume of this process's other streams; under the main-loop lock.
    uint32_t othersVolume_ = 0;
    bool othersSet_ = false;
};

// Runs `f(Connection&)` with the lock held, on the open output's connection or a short-lived
// one.
template <typename F> auto withConnection(F&& f) -> decltype(f(std::declval<Connection&>()))
{
    {
        std::lock_guard live(g_liveMutex);
        if (g_live) {
            Connection::Lock lock(g_live->connection());
            return f(g_live->connection());
        }
    }
    Connection connection;
    if (!connection.ready()) {
        return {};
    }
    Connection::Lock lock(connection);
    return f(connection);
}

} // namespace

std::unique_ptr<Output> openPulseOutput(Mixer& mixer, int device, Error& error)
{
    auto output = std::make_unique<PulseOutput>(mixer);
    if (!output->open(device, error)) {
        return nullptr;
    }
    return output;
}

std::vector<std::string> pulseSinkNames()
{
    return withConnection([](Connection& c) {
        std::vector<std::string> names;
        for (const Sink& s : c.sinks()) {
            names.push_back(s.description.empty() ? s.name : s.description);
        }
        return names;
    });
}

std::string pulseDefaultSinkName()
{
    {
        std::lock_guard live(g_liveMutex);
        if (g_live) {
            Connection::Lock lock(g_live->connection());
            return g_live->defaultName();
        }
    }
    return withConnection([](Connection& c) { return describe(c.sinks(), c.defaultSink()); });
}

} // namespace velmora::audio::engine
