#pragma once
// The audio library: decoding channels, tempo streams, effects, analysis and sound output,
// behind 32-bit handles. Every function may be called from any thread unless it says
// otherwise, and none of them decodes more than a file's opening on the caller's thread:
// decoding for playback happens on the library's update thread, mixing on the output's
// own thread. A failing call returns 0 / false / -1 and sets the calling thread's last
// error (lastError()); a successful one sets it to Error::Ok.
//
// Handles are never 0 for a live object. A freed, stale or wrong-kind handle makes a call
// fail with Error::Handle; it never reaches another object.
//
// Sample formats: a channel's positions and lengths are bytes of its source's 16-bit
// interleaved format (frames * channels * 2). DSP procs see 32-bit float interleaved samples
// at the source's rate and channel count. The output plays 16-bit stereo at the rate given
// to init() (44100 Hz for the player).

#include "audio/Decoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::audio {

using Handle = uint32_t;

// --- Set-up ------------------------------------------------------------------------------

// 0x0204 in the high word, like the library the player was made for.
uint32_t version();

// The last error of the calling thread.
Error lastError();

// Opens the sound output. `device`: -1 the default output, 0 "No sound" (consumes the sound
// in real time, plays nothing), 1..n the n-th output of deviceNames(). The output kind comes
// from VELMORA_AUDIO_OUTPUT: unset, "auto" or "pulse" (PulseAudio or PipeWire), "null"
// (no sound), "wav:PATH" (writes what a device would play to PATH, in real time).
// Fails with Error::Already when an output is open, Error::Device for an unknown device,
// Error::Driver when the sound server cannot be reached. Blocks on the connection to the
// sound server (a few ms). Call from one thread at a time (the UI thread).
bool init(int device, int rate);
// Closes the output and frees every channel, effect, DSP and sync (fonts stay). Blocks
// until the output's and the update thread have stopped. UI thread; a sync proc calling it
// fails with Error::Illegal.
bool free();
// The device init() opened; fails with Error::Init when no output is open (device numbers
// as for init). `setDevice` only checks that `device` is the open one (Error::Init if not).
bool setDevice(int device);
int device();

// Names of the outputs, in device-number order: entry 0 is device 1. Blocks on a round trip
// to the sound server. Works without init().
std::vector<std::string> deviceNames();
// The name of the output that plays when nothing is chosen (the server's default output),
// or empty when there is none. Blocks like deviceNames().
std::string firstDeviceName();
// Counts changes of the server's default output and of its set of outputs since the
// process started; a UI polls it (once a second) to follow a plugged headset.
uint32_t deviceChangeCount();

// DSP procs always get float samples; asking for anything else fails (Error::NotAvail).
bool setFloatDsp(bool on);

// --- Channels ----------------------------------------------------------------------------

enum Flags : uint32_t
{
    kLoop = 0x4,           // restart at 0 at the end; the end sync fires at every pass
    kMusicRamp = 0x200,    // modules: volume ramping against clicks
    kFreeSource = 0x10000, // tempo streams: freeing the tempo stream frees its source
    kDecode = 0x200000,    // a decoding channel: read with getData(), wrapped by a tempo
                           // stream, never played by itself
};

// Opens `path` (UTF-8) with the decoders of `family`. Modules give a music handle (free it
// with freeMusic), everything else a stream handle (freeStream). MIDI files use the default
// font list (setFonts on handle 0) in force now. Errors: Error::FileOpen, Format, Codec,
// Memory from the decoder; Error::Init when a playable channel is asked without init().
// Blocks on the file's opening (reads its header). Any thread.
Handle openFile(const std::string& path, DecoderFamily family, uint32_t flags);

// A stream fed by the caller with 16-bit interleaved PCM (the speech voice). Playable
// unless kDecode. Any thread.
Handle createPushStream(int rate, int channels, uint32_t flags);
// Queues `bytes` bytes of `data`; `end` marks the last data, after which the stream ends.
// Returns the bytes queued but not yet played, or -1. Never blocks on the output.
int64_t pushData(Handle stream, const void* data, uint32_t bytes, bool end);

// Wraps a decoding channel (kDecode, not yet wrapped) in a playable tempo stream. Flags:
// kFreeSource, kLoop. The tempo stream reports its source's position, length and format.
// Errors: Error::Handle, Error::Decode (not a free decoding channel), Error::Init.
Handle createTempoStream(Handle source, uint32_t flags);

// Frees a stream (file, push or tempo stream). A music handle fails with Error::Handle.
bool freeStream(Handle stream);
// Frees a module channel. A stream handle fails with Error::Handle.
bool freeMusic(Handle music);

// --- MIDI sound fonts --------------------------------------------------------------------

struct FontRecord
{
    Handle font = 0;
    int preset = -1; // -1: every preset
    int bank = 0;
};

// Checks and registers a SoundFont file; returns a font handle. Error::FileOpen for a
// missing file, Error::Format for anything but a SoundFont. Blocks on reading its header.
Handle loadFont(const std::string& path);
bool freeFont(Handle font);
// The default font list lives on handle 0 and serves MIDI files opened later; an empty list
// means the built-in default (timgm6mb). Only handle 0 is accepted. getFonts returns how
// many records there are (and copies up to `count`), or -1.
int getFonts(Handle channel, FontRecord* records, int count);
bool setFonts(Handle channel, const FontRecord* records, int count);
// Readies the synthesizer that the next MIDI file will play with (with the font at
// `fontPath`, or the default font list in force now when it is empty) on a library thread,
// so that opening the file does not read its font. Returns at once; does nothing when one is
// ready. Any thread.
void prepareMidi(const std::string& fontPath = {});

// --- Playback ----------------------------------------------------------------------------

enum class ActiveState
{
    Stopped = 0,
    Playing = 1,
    Stalled = 2, // playing, but the decoder has not kept up
    Paused = 3,
};

// Starts or resumes where the channel stands; `restart` starts from 0. A channel that has
// played to its end starts again from 0. Error::Decode for a decoding channel. Returns at
// once; sound follows within one output period once the update thread has data. A playable
// channel decodes nothing before its first play.
bool play(Handle channel, bool restart = false);
// Starts `channel` so that its first sample follows the last sample of `after` on the output
// with no gap: a gapless join at `after`'s natural end. Until then `channel` decodes ahead
// and stays silent. When `after` is not a playable channel that is playing toward its end,
// it plays at once, like play(). Both channels may differ in rate and channel count.
bool playAfter(Handle channel, Handle after);
// Pausing, stopping, seeking or freeing a channel that plays or is freed mid-track ramps its
// sound out (and back in on play) over a few milliseconds, so no click is heard; positions
// are not moved by it.
bool pause(Handle channel);
// Stops; a later play() resumes at the same place (set the position to move).
bool stop(Handle channel);
// Stopped for a freed or invalid handle too (with the error set).
ActiveState isActive(Handle channel);

using SyncProc = void (*)(Handle sync, Handle channel, uint32_t data, void* user);
// Calls `proc` once each time the channel's end has been heard: after the last sample left
// the output (its latency accounted for), or at each pass with kLoop. Runs on a library
// thread: the application must hand the work to its UI thread itself (a queued call). The
// proc may call the library but must not block for long. Returns a sync handle.
Handle setEndSync(Handle channel, SyncProc proc, void* user);
// Calls `proc` once when the channel's last sample has been decoded and processed (its DSP
// procs and effects will not run again for this pass), well before that sample is heard
// (the channel's buffer and the output's latency lie between). Not with kLoop. Runs on the
// update thread, like the end sync. Returns a sync handle (removeSync removes it).
Handle setDecodeEndSync(Handle channel, SyncProc proc, void* user);
bool removeSync(Handle channel, Handle sync);

// --- Positions ---------------------------------------------------------------------------

// Bytes of the source format, or -1. For a playing channel the position is that of the
// sound leaving the mixer.
int64_t length(Handle channel);
int64_t position(Handle channel);
// Moves to the frame holding byte `bytes` (sample-exact); a playing channel flushes what it
// had buffered and refills on the update thread. Error::Position beyond the end.
bool setPosition(Handle channel, int64_t bytes);
// -1 on failure (and the error set).
double bytesToSeconds(Handle channel, int64_t bytes);
int64_t secondsToBytes(Handle channel, double seconds);

// --- Attributes --------------------------------------------------------------------------

enum class Attribute : uint32_t
{
    Volume = 2,           // 0..1 (more amplifies), on every channel; applied in the mixer
    Tempo = 0x10000,      // tempo streams: percent change, -95..+5000, 0 normal
    TempoPitch = 0x10001, // tempo streams: semitones, -60..+60
    TempoFreq = 0x10002,  // tempo streams: the source's playback rate in Hz; its own = normal
};
bool setAttribute(Handle channel, Attribute attribute, float value);
bool getAttribute(Handle channel, Attribute attribute, float& value);

// --- DSP procs and effects ---------------------------------------------------------------

// Runs on the update thread with float samples of the source (32-bit interleaved, the
// source's rate and channel count); rewrites `buffer` in place. Must not allocate or block.
using DspProc = void (*)(Handle dsp, Handle channel, void* buffer, uint32_t bytes, void* user);

// DSP procs and effects set on a channel or on the tempo stream that wraps it join one chain
// on the source, run by priority (higher first; equal priorities in the order added), ahead
// of the tempo stage. Any thread; blocks at most for one block of processing.
Handle setDsp(Handle channel, DspProc proc, void* user, int priority);
bool removeDsp(Handle channel, Handle dsp);

enum class FxType
{
    PeakingEq = 7,
    Reverb = 8,
};
struct PeakingEqParameters
{
    float center = 8000.0f;  // Hz, 80..16000
    float bandwidth = 12.0f; // semitones, 1..36
    float gain = 0.0f;       // dB, -15..+15
};
struct ReverbParameters
{
    float inGain = 0.0f;            // dB, -96..0
    float reverbMix = 0.0f;         // dB, -96..0; -96 is off
    float reverbTime = 1000.0f;     // ms, 0.001..3000
    float highFreqRtRatio = 0.001f; // 0.001..0.999
};
Handle setFx(Handle channel, FxType type, int priority);
bool removeFx(Handle channel, Handle fx);
// The wrong parameter kind for the effect fails with Error::Illegal.
bool getFxParameters(Handle fx, PeakingEqParameters& out);
bool setFxParameters(Handle fx, const PeakingEqParameters& in);
bool getFxParameters(Handle fx, ReverbParameters& out);
bool setFxParameters(Handle fx, const ReverbParameters& in);

// --- Analysis ----------------------------------------------------------------------------

constexpr uint32_t kDataFft1024 = 0x80000002;

// A decoding channel: decodes the next `request` bytes of 16-bit data on the calling thread
// (through its DSP chain). A playable channel: the sound just heard (before the volume
// attribute), 16-bit at the output rate, mono for a mono source and stereo otherwise, never
// consuming anything. `request` = kDataFft1024 gives 512 float magnitudes of the last 1024
// frames. Returns the bytes written, -1 at the end or on error. Never blocks on decoding
// for a playable channel.
int64_t getData(Handle channel, void* buffer, uint32_t request);

constexpr uint32_t kLevelRms = 4;
// RMS of each side (0..1) over the last `seconds` (at most 1) of the sound heard. Fails with
// Error::NoPlay when the channel is not playing.
bool getLevel(Handle channel, float levels[2], float seconds, uint32_t flags = kLevelRms);

struct ChannelInfo
{
    int rate = 0;     // the source's own rate
    int channels = 0; // the source's channel count
    DecoderFamily family = DecoderFamily::General;
    bool tempo = false;   // a tempo stream
    bool push = false;    // a push stream
    std::string fileName; // empty for push streams
};
bool getInfo(Handle channel, ChannelInfo& out);
// Tags of the channel's file in the tag-format language (readTags()); empty on failure.
std::string channelTags(Handle channel, const std::string& format);

// --- Output volume -----------------------------------------------------------------------

// Whether the output has a volume of its own for this program: on PulseAudio/PipeWire the
// program's stream in the system mixer (the desktop's mixer shows the same value); on the
// null and wav outputs a software gain in the mixer. False without init().
bool outputVolumeSupported();
// Left volume in the low word, right in the high word, 0..65535 each (linear).
// Setting blocks on a round trip to the sound server. Reading costs none on PulseAudio: the
// output follows the server's change events for its stream, so a change made in the
// desktop's mixer is read once its event has arrived (milliseconds later).
bool getOutputVolume(uint32_t& leftRight);
bool setOutputVolume(uint32_t leftRight);
// The same per-side volume for every other stream this process plays through the sound server
// (a media stack's own output): those playing now, and each one opened later as it appears
// (also after the output was opened again). Fails with Error::NotAvail where the output has no
// sound server (null, wav), with Error::Init without init(). Blocks like setOutputVolume.
bool setProcessStreamsVolume(uint32_t leftRight);

} // namespace velmora::audio
