#include "SoundFontCache.h"

#include <algorithm>
#include <sys/stat.h>

namespace velmora::audio::detail {

namespace {

// Idle synthesizers kept in all: each holds its own copy of a font's samples.
constexpr size_t kMaxIdle = 3;

// The identity of a font file as it is now; empty when it cannot be read.
std::string fontKey(const std::string& path, int rate)
{
    struct stat info
    {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    return path + '\n' + std::to_string(info.st_size) + '\n' + std::to_string(info.st_mtim.tv_sec) +
           '.' + std::to_string(info.st_mtim.tv_nsec) + '\n' + std::to_string(rate);
}

} // namespace

SynthInstance::~SynthInstance()
{
    if (synth_) {
        delete_fluid_synth(synth_);
    }
    if (settings_) {
        delete_fluid_settings(settings_);
    }
}

void SynthInstance::write(float* out, int frames)
{
    fluid_synth_write_float(synth_, frames, out, 0, 2, out, 1, 2);
    written_ += frames;
}

void SynthInstance::restart()
{
    // In this order: the reset only releases the voices (they would ring on), and a
    // sounds-off given before the reset is undone by the release it queues.
    fluid_synth_system_reset(synth_);
    fluid_synth_all_sounds_off(synth_, -1);
    // The rest of the last block was rendered before the reset: play it out unheard. Then
    // one silent block puts the reset in force and frees the old voices; a note struck
    // before that would find them still there and start differently.
    int remaining = int((block_ - written_ % block_) % block_) + block_;
    float scratch[2 * 256];
    while (remaining > 0) {
        const int n = std::min(remaining, 256);
        fluid_synth_write_float(synth_, n, scratch, 0, 2, scratch, 1, 2);
        remaining -= n;
    }
    written_ = 0;
}

SoundFontCache& SoundFontCache::instance()
{
    static SoundFontCache cache;
    return cache;
}

int64_t SoundFontCache::fontLoads() const
{
    std::lock_guard lock(mutex_);
    return fontLoads_;
}

std::unique_ptr<SynthInstance> SoundFontCache::create(const std::string& fontPath,
                                                      const std::string& key, int rate)
{
    auto instance = std::make_unique<SynthInstance>();
    instance->settings_ = new_fluid_settings();
    if (!instance->settings_) {
        return nullptr;
    }
    fluid_settings_t* s = instance->settings_;
    fluid_settings_setnum(s, "synth.sample-rate", double(rate));
    fluid_settings_setint(s, "synth.cpu-cores", 1);
    // The synthesizer's own default (0.2) leaves a General MIDI song some 15-30 dB below
    // other music; at 1.0 a full arrangement peaks a few dB under full scale.
    fluid_settings_setnum(s, "synth.gain", 1.0);
    fluid_settings_setint(s, "synth.lock-memory", 0);
    // A reset does not bring the reverb and chorus back to their first state, so a song
    // restarted for a seek (or the next song on a reused synthesizer) would not sound as
    // from a new synthesizer; without them every restart is exact.
    fluid_settings_setint(s, "synth.reverb.active", 0);
    fluid_settings_setint(s, "synth.chorus.active", 0);
    // The player follows the samples we render, not the wall clock.
    fluid_settings_setstr(s, "player.timing-source", "sample");
    {
        // The first synthesizer of the process sets up FluidSynth's shared tables, and a
        // second one created meanwhile does not wait for them: it would copy unfinished
        // default modulators and sound different. One creation at a time.
        static std::mutex creation;
        std::lock_guard lock(creation);
        instance->synth_ = new_fluid_synth(s);
    }
    if (!instance->synth_) {
        return nullptr;
    }
    instance->block_ = std::max(1, fluid_synth_get_internal_bufsize(instance->synth_));
    if (!key.empty()) {
        {
            std::lock_guard lock(mutex_);
            ++fontLoads_;
        }
        instance->hasFont_ =
            fluid_synth_sfload(instance->synth_, fontPath.c_str(), 1) != FLUID_FAILED;
        instance->key_ = key;
    }
    return instance;
}

std::unique_ptr<SynthInstance> SoundFontCache::acquire(const std::string& fontPath,
                                                       const std::string& fallbackPath, int rate)
{
    for (const std::string* path : {&fontPath, &fallbackPath}) {
        const std::string key = fontKey(*path, rate);
        if (key.empty()) {
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(idle_.begin(), idle_.end(),
                                   [&](const auto& i) { return i->key_ == key; });
            if (it != idle_.end()) {
                auto instance = std::move(*it);
                idle_.erase(it);
                return instance;
            }
        }
        auto instance = create(*path, key, rate);
        if (!instance) {
            return nullptr;
        }
        if (instance->hasFont_) {
            return instance;
        }
    }
    return create({}, {}, rate); // no usable font: the synthesizer plays silence
}

SoundFontCache::~SoundFontCache()
{
    waitForPrepared();
}

void SoundFontCache::prepare(const std::string& fontPath, const std::string& fallbackPath, int rate)
{
    // The font acquire() tries first; ready when a synthesizer for it is idle.
    for (const std::string* path : {&fontPath, &fallbackPath}) {
        const std::string key = fontKey(*path, rate);
        if (key.empty()) {
            continue;
        }
        std::lock_guard lock(mutex_);
        if (std::any_of(idle_.begin(), idle_.end(),
                        [&](const auto& i) { return i->key_ == key; })) {
            return;
        }
        break;
    }
    std::lock_guard lock(prepareMutex_);
    if (preparing_.load()) {
        return;
    }
    if (preparer_.joinable()) {
        preparer_.join(); // done: it cleared the flag as its last step
    }
    preparing_.store(true);
    preparer_ = std::thread([this, fontPath, fallbackPath, rate] {
        release(acquire(fontPath, fallbackPath, rate));
        preparing_.store(false);
    });
}

void SoundFontCache::waitForPrepared()
{
    std::lock_guard lock(prepareMutex_);
    if (preparer_.joinable()) {
        preparer_.join();
    }
}

void SoundFontCache::release(std::unique_ptr<SynthInstance> instance)
{
    if (!instance || !instance->hasFont_) {
        return;
    }
    instance->restart();
    std::unique_ptr<SynthInstance> evicted; // freed after the lock is let go
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(instance));
    if (idle_.size() > kMaxIdle) {
        evicted = std::move(idle_.front());
        idle_.erase(idle_.begin());
    }
}

} // namespace velmora::audio::detail
