// CPU cost of playback with the player's whole chain in place at its neutral settings
// (tempo stream, three 0 dB EQ bands, a -96 dB reverb), per minute of sound, measured with
// getrusage over the process (every thread) while a file plays in real time; and the cost
// of one output callback (Mixer::mix), measured directly.
//
// Files: VELMORA_BENCH_FLAC and VELMORA_BENCH_MP3 (made with ffmpeg when unset).
// Play time: VELMORA_BENCH_SECONDS (default 20). The pulse case needs a reachable server.
#include "audio/AudioLibrary.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/Source.h"
#include "audio/engine/Voice.h"

#include "BenchTiming.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace velmora::audio;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

double playSeconds()
{
    const char* v = std::getenv("VELMORA_BENCH_SECONDS");
    return v ? std::atof(v) : 20.0;
}

std::string fixture(const char* variable, const char* extension)
{
    if (const char* path = std::getenv(variable)) {
        return path;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::string("velmora_bench") + extension))
            .string();
    if (!std::filesystem::exists(path)) {
        const std::string command = "ffmpeg -v error -y -f lavfi -i sine=f=440:d=30 -f lavfi -i "
                                    "anoisesrc=d=30:c=pink:a=0.1 "
                                    "-filter_complex amix=inputs=2 -ac 2 -ar 44100 " +
                                    path;
        if (std::system(command.c_str()) != 0) {
            return {};
        }
    }
    return path;
}

// The player's chain on a decoding channel, wrapped in a tempo stream.
Handle openWithChain(const std::string& path)
{
    const Handle source = openFile(path, familyForPath(path), kDecode);
    if (!source) {
        return 0;
    }
    for (const float centre : {125.0f, 1000.0f, 8000.0f}) {
        setFxParameters(setFx(source, FxType::PeakingEq, 1),
                        PeakingEqParameters{centre, 18.0f, 0.0f});
    }
    setFxParameters(setFx(source, FxType::Reverb, 1),
                    ReverbParameters{0.0f, -96.0f, 1200.0f, 0.1f});
    const Handle tempo = createTempoStream(source, kFreeSource | kLoop);
    ChannelInfo info;
    getInfo(tempo, info);
    setAttribute(tempo, Attribute::Tempo, 0.0f);
    setAttribute(tempo, Attribute::TempoPitch, 0.0f);
    setAttribute(tempo, Attribute::TempoFreq, float(info.rate));
    return tempo;
}

void playback(benchmark::State& state, const char* variable, const char* extension,
              const char* output)
{
    const std::string path = fixture(variable, extension);
    setenv("VELMORA_AUDIO_OUTPUT", output, 1);
    if (path.empty() || !init(-1, 44100)) {
        state.SkipWithError("no fixture or no output");
        return;
    }
    const double seconds = playSeconds();
    for (auto _ : state) {
        const Handle h = openWithChain(path);
        const double cpu0 = cpuSeconds();
        const auto t0 = velmora::bench::Clock::now();
        play(h);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double cpu = cpuSeconds() - cpu0;
        const double wall = velmora::bench::secondsBetween(t0, velmora::bench::Clock::now());
        freeStream(h);
        state.counters["cpu_s_per_min"] = cpu * 60.0 / wall;
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
    }
    free();
}

// One output period of 10 ms (441 frames) mixed from a voice that runs the whole chain; the
// ring is refilled outside the timing, as the update thread would.
void outputCallback(benchmark::State& state)
{
    const std::string path = fixture("VELMORA_BENCH_FLAC", ".flac");
    OpenResult opened = openDecoder(path, familyForPath(path));
    if (!opened.decoder) {
        state.SkipWithError("no fixture");
        return;
    }
    auto source = std::make_shared<engine::Source>(std::move(opened.decoder), nullptr, true);
    const int voices = int(state.range(0));
    std::vector<std::unique_ptr<engine::Voice>> all;
    engine::Mixer mixer(44100);
    for (int i = 0; i < voices; ++i) {
        all.push_back(std::make_unique<engine::Voice>(source, true, true, 44100));
        all.back()->play();
        mixer.attach(all.back().get());
    }
    std::vector<int16_t> out(441 * 2);
    // CPU time of the calling thread: what the callback costs, without the time a loaded
    // machine keeps it off the processor.
    auto threadCpuUs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
    };
    std::vector<double> costs;
    costs.reserve(1 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& v : all) {
            while (v->wantsData() && v->produce(44100) > 0) {
            }
        }
        state.ResumeTiming();
        const double t0 = threadCpuUs();
        mixer.mix(out.data(), 441);
        costs.push_back(threadCpuUs() - t0);
        benchmark::DoNotOptimize(out.data());
    }
    std::sort(costs.begin(), costs.end());
    state.counters["worst_cpu_us"] = costs.empty() ? 0 : costs.back();
    state.counters["p999_cpu_us"] =
        costs.empty() ? 0 : costs[size_t(double(costs.size() - 1) * 0.999)];
}

} // namespace

BENCHMARK_CAPTURE(playback, flac_null, "VELMORA_BENCH_FLAC", ".flac", "null")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(playback, mp3_null, "VELMORA_BENCH_MP3", ".mp3", "null")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(playback, flac_pulse, "VELMORA_BENCH_FLAC", ".flac", "pulse")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(playback, mp3_pulse, "VELMORA_BENCH_MP3", ".mp3", "pulse")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(outputCallback)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
