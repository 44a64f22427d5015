// CPU cost of playback with the player's whole chain in place at its neutral settings
// (tempo stream, three 0 dB EQ bands, a -96 dB reverb), per minute of sound, measured with
// getrusage over the process (every thread) while a file plays in real time; the update
// thread's own work per minute of sound (decoding and the chain up to the ring, without its
// wake-ups), measured directly; and the cost of one output callback (Mixer::mix).
//
// Files: VELMORA_BENCH_FLAC and VELMORA_BENCH_MP3 (made with ffmpeg when unset).
// Play time: VELMORA_BENCH_SECONDS (default 20). The pulse case needs a reachable server.
#include "audio/AudioLibrary.h"
#include "audio/engine/Effects.h"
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

// The update thread's work per minute of sound: a voice with the player's neutral chain (three
// 0 dB bands, a -96 dB reverb, a neutral tempo stage) produces two minutes of a file into its
// ring in 0.25 s refills, as the update thread does; the consumer empties the ring outside the
// timing. CPU time of this thread only, so other load on the machine does not count.
void produce(benchmark::State& state, const char* variable, const char* extension)
{
    const std::string path = fixture(variable, extension);
    OpenResult opened = path.empty() ? OpenResult{} : openDecoder(path, familyForPath(path));
    if (!opened.decoder) {
        state.SkipWithError("no fixture");
        return;
    }
    auto source = std::make_shared<engine::Source>(std::move(opened.decoder), nullptr, true);
    Handle fx = 1000;
    for (const float centre : {125.0f, 1000.0f, 8000.0f}) {
        auto eq =
            std::make_unique<engine::Effect>(FxType::PeakingEq, source->rate(), source->channels());
        eq->set(PeakingEqParameters{centre, 18.0f, 0.0f});
        source->addFx(fx++, 1, std::move(eq));
    }
    auto reverb =
        std::make_unique<engine::Effect>(FxType::Reverb, source->rate(), source->channels());
    reverb->set(ReverbParameters{0.0f, -96.0f, 1200.0f, 0.1f});
    source->addFx(fx++, 1, std::move(reverb));
    auto threadCpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    constexpr int kRate = 44100;
    constexpr int64_t kRefill = kRate / 4;
    std::vector<float> out(size_t(kRefill * 2));
    for (auto _ : state) {
        engine::Voice voice(source, true, true, kRate);
        voice.setTempo(0.0f, 0.0f, float(source->rate()));
        voice.play();
        double cpu = 0;
        int64_t made = 0;
        int64_t mixed = 0;
        while (made < int64_t(120) * kRate) {
            const double t0 = threadCpu();
            while (voice.wantsData()) {
                const int64_t n = voice.produce(8820);
                if (n <= 0) {
                    break;
                }
                made += n;
            }
            cpu += threadCpu() - t0;
            std::fill(out.begin(), out.end(), 0.0f);
            voice.mix(out.data(), int(kRefill), mixed);
            mixed += kRefill;
        }
        state.counters["cpu_s_per_min"] = cpu * 60.0 * kRate / double(made);
    }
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
BENCHMARK_CAPTURE(produce, flac, "VELMORA_BENCH_FLAC", ".flac")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(produce, mp3, "VELMORA_BENCH_MP3", ".mp3")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(outputCallback)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
