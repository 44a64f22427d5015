#pragma once
// Synthesizers with a SoundFont already loaded, kept for the next MIDI file. Loading a
// SoundFont reads and parses megabytes; the player asks for the font with every MIDI file
// it opens, so a synthesizer whose font file is unchanged is handed back ready instead.
//
// Threads: any thread may acquire and release; one mutex guards the idle list and is never
// held while a font loads. A leased synthesizer belongs to its decoder alone.

#include <fluidsynth.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::audio::detail {

// One FluidSynth instance (settings and synth) and what it was built for.
//
// FluidSynth renders in blocks of blockFrames() and keeps what it rendered ahead for the
// next write, so an event takes effect at the first block boundary after it is given.
// The instance counts what it wrote so that restart() can drop that rendered-ahead rest:
// after a restart the synthesizer stands on a block boundary with nothing sounding, and
// renders the same samples as a new one would.
class SynthInstance
{
public:
    ~SynthInstance();
    fluid_synth_t* synth() const { return synth_; }
    bool hasFont() const { return hasFont_; }
    int blockFrames() const { return block_; }

    // Renders `frames` stereo frames, interleaved, into `out`.
    void write(float* out, int frames);
    // Silences every voice, resets every channel and the effects, and drops what was
    // rendered ahead.
    void restart();

private:
    friend class SoundFontCache;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    int block_ = 64;
    int64_t written_ = 0; // frames written since the synthesizer stood on a block boundary
    bool hasFont_ = false;
    std::string key_; // font path, size and modification time, and rate
};

class SoundFontCache
{
public:
    static SoundFontCache& instance();

    // A synthesizer rendering at `rate` with the font at `fontPath`, or with `fallbackPath`
    // when that one does not load, or with no font at all (silence) when neither does.
    // Blocks while a font loads; null only when FluidSynth cannot be set up.
    std::unique_ptr<SynthInstance> acquire(const std::string& fontPath,
                                           const std::string& fallbackPath, int rate);
    // Takes a synthesizer back for reuse (it is reset first).
    void release(std::unique_ptr<SynthInstance> instance);
    // Makes sure the synthesizer acquire() would hand out for these arguments is ready: when
    // none is idle, one is made on a thread of its own, so the font is read there and not on
    // the thread that opens the next MIDI file. Returns at once; one preparation at a time.
    void prepare(const std::string& fontPath, const std::string& fallbackPath, int rate);
    // Waits until a preparation under way is done.
    void waitForPrepared();

    // How many times a font was read from disk; lets tests see the cache work.
    int64_t fontLoads() const;

private:
    SoundFontCache() = default;
    ~SoundFontCache();
    std::unique_ptr<SynthInstance> create(const std::string& fontPath, const std::string& key,
                                          int rate);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<SynthInstance>> idle_; // oldest first
    int64_t fontLoads_ = 0;

    std::mutex prepareMutex_; // the preparing thread's handle; never held with mutex_
    std::thread preparer_;
    std::atomic<bool> preparing_{false};
};

} // namespace velmora::audio::detail
