// Measures how long a player takes from its launch to its sound: starts the command given,
// and watches the sound server for the player's stream and the sink's monitor for the first
// loud sample. Prints two figures in milliseconds from the launch:
//
//   stream=MS sound=MS
//
// stream: the player's stream appeared at the sound server (a new sink input);
// sound: the sink played its first sample above -40 dBFS (the time that sample went through
// the sink, worked out from when its block arrived at the monitor).
//
//   launch_to_sound [--monitor SOURCE] [--timeout MS] [--settle MS] -- COMMAND [ARGS...]
//
// SOURCE is the monitor of the sink the player plays to (default "null.monitor"); the monitor
// stream asks for 5 ms blocks so the sink renders in small blocks. The player is sent SIGTERM
// once both were seen, or after the timeout (then the missing figure is printed as -1). Set
// VELMORA_BENCH_VERBOSE to see the launch time on the monotonic clock, for lining up a trace.

#include <pulse/pulseaudio.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kLoud = 328; // about -40 dBFS on 16 bits

int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Watch
{
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* monitor = nullptr;
    std::atomic<int64_t> launchNs{0};
    std::atomic<int64_t> streamNs{0};
    std::atomic<int64_t> soundNs{0};
    std::atomic<int64_t> monitorBytes{0};
};

void onContextState(pa_context* c, void* user)
{
    auto* w = static_cast<Watch*>(user);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        pa_threaded_mainloop_signal(w->loop, 0);
        break;
    default:
        break;
    }
}

void onEvent(pa_context*, pa_subscription_event_type_t type, uint32_t, void* user)
{
    auto* w = static_cast<Watch*>(user);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK_INPUT &&
        (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_NEW &&
        w->launchNs.load() != 0 && w->streamNs.load() == 0) {
        w->streamNs = nowNs();
    }
}

void onMonitorData(pa_stream* s, size_t, void* user)
{
    auto* w = static_cast<Watch*>(user);
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0) {
        if (bytes == 0) {
            break;
        }
        const int64_t arrived = nowNs();
        const size_t frames = bytes / 4;
        if (data != nullptr && w->launchNs.load() != 0 && w->soundNs.load() == 0) {
            const auto* samples = static_cast<const int16_t*>(data);
            for (size_t i = 0; i < frames; ++i) {
                if (std::abs(int(samples[2 * i])) >= kLoud ||
                    std::abs(int(samples[2 * i + 1])) >= kLoud) {
                    // The block went through the sink just before it arrived here; the sample
                    // sounded (frames - i) frames before the block's end.
                    w->soundNs = arrived - int64_t(frames - i) * 1000000000 / kRate;
                    break;
                }
            }
        }
        w->monitorBytes += int64_t(bytes);
        pa_stream_drop(s);
    }
}

void onSuccess(pa_context*, int, void* user)
{
    pa_threaded_mainloop_signal(static_cast<Watch*>(user)->loop, 0);
}

bool connectWatch(Watch& w, const char* source)
{
    w.loop = pa_threaded_mainloop_new();
    w.context = pa_context_new(pa_threaded_mainloop_get_api(w.loop), "launch_to_sound");
    pa_context_set_state_callback(w.context, onContextState, &w);
    pa_threaded_mainloop_lock(w.loop);
    pa_threaded_mainloop_start(w.loop);
    if (pa_context_connect(w.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        pa_threaded_mainloop_unlock(w.loop);
        return false;
    }
    while (pa_context_get_state(w.context) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(w.context))) {
            pa_threaded_mainloop_unlock(w.loop);
            return false;
        }
        pa_threaded_mainloop_wait(w.loop);
    }
    pa_context_set_subscribe_callback(w.context, onEvent, &w);
    pa_operation* op =
        pa_context_subscribe(w.context, PA_SUBSCRIPTION_MASK_SINK_INPUT, onSuccess, &w);
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
        pa_threaded_mainloop_wait(w.loop);
    }
    pa_operation_unref(op);

    const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 2};
    w.monitor = pa_stream_new(w.context, "monitor", &format, nullptr);
    pa_stream_set_read_callback(w.monitor, onMonitorData, &w);
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = uint32_t(pa_usec_to_bytes(5000, &format));
    const bool ok =
        pa_stream_connect_record(w.monitor, source, &attr, PA_STREAM_ADJUST_LATENCY) == 0;
    pa_threaded_mainloop_unlock(w.loop);
    return ok;
}

double msSince(int64_t from, int64_t to)
{
    return to == 0 ? -1.0 : double(to - from) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const char* source = "null.monitor";
    int timeoutMs = 5000;
    int settleMs = 300;
    int at = 1;
    for (; at < argc; ++at) {
        const std::string arg = argv[at];
        if (arg == "--") {
            ++at;
            break;
        }
        if (arg == "--monitor" && at + 1 < argc) {
            source = argv[++at];
        } else if (arg == "--timeout" && at + 1 < argc) {
            timeoutMs = std::atoi(argv[++at]);
        } else if (arg == "--settle" && at + 1 < argc) {
            settleMs = std::atoi(argv[++at]);
        } else {
            break;
        }
    }
    if (at >= argc) {
        std::fprintf(stderr, "usage: launch_to_sound [--monitor SOURCE] [--timeout MS] "
                             "[--settle MS] -- COMMAND [ARGS...]\n");
        return 2;
    }

    Watch w;
    if (!connectWatch(w, source)) {
        std::fprintf(stderr, "launch_to_sound: no sound server or no source %s\n", source);
        return 1;
    }
    // Let the monitor run (and the sink settle on small blocks) before the launch: an idle sink
    // may have been rendering in long blocks.
    for (int i = 0; i < 5000 && w.monitorBytes.load() == 0; ++i) {
        usleep(1000);
    }
    usleep(useconds_t(settleMs) * 1000);
    if (w.monitorBytes.load() == 0) {
        std::fprintf(stderr, "launch_to_sound: the monitor %s delivers nothing\n", source);
        return 1;
    }

    const int64_t launch = nowNs();
    w.launchNs = launch;
    const pid_t child = fork();
    if (child == 0) {
        if (std::getenv("VELMORA_BENCH_VERBOSE") == nullptr) {
            if (FILE* null = std::fopen("/dev/null", "w")) {
                dup2(fileno(null), 1);
                dup2(fileno(null), 2);
            }
        }
        execvp(argv[at], argv + at);
        _exit(127);
    }
    const int64_t deadline = launch + int64_t(timeoutMs) * 1000000;
    while (nowNs() < deadline && (w.streamNs.load() == 0 || w.soundNs.load() == 0)) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "launch_to_sound: %s ended early\n", argv[at]);
            break;
        }
        usleep(1000);
    }
    kill(child, SIGTERM);
    int status = 0;
    for (int i = 0; i < 3000 && waitpid(child, &status, WNOHANG) == 0; ++i) {
        usleep(1000);
    }
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }

    if (std::getenv("VELMORA_BENCH_VERBOSE") != nullptr) {
        std::fprintf(stderr, "launch at %lld ns (monotonic)\n", static_cast<long long>(launch));
    }
    std::printf("stream=%.1f sound=%.1f\n", msSince(launch, w.streamNs.load()),
                msSince(launch, w.soundNs.load()));
    pa_threaded_mainloop_lock(w.loop);
    pa_stream_disconnect(w.monitor);
    pa_stream_unref(w.monitor);
    pa_context_disconnect(w.context);
    pa_context_unref(w.context);
    pa_threaded_mainloop_unlock(w.loop);
    pa_threaded_mainloop_stop(w.loop);
    pa_threaded_mainloop_free(w.loop);
    return 0;
}
