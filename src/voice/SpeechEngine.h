#pragma once
// The speech engine behind the DJ voice: the installed espeak-ng voices in a stable order with
// readable names, one chosen by index, asynchronous speaking of SSML that drops the utterance
// before it, and silencing. Each utterance plays as a push stream of the audio library, so it
// is mixed with the music, follows the output device and the program's volume, and is heard
// in the WAV output.
//
// Threads and ownership:
// - One worker thread owns espeak-ng (the library keeps global state and is not thread-safe):
//   it sets it up, lists the voices, loads voices and synthesises. No other thread calls it.
// - Callers hand requests over under mutex_ and never wait for synthesis; only voices() waits,
//   once, for the listing.
// - Purging frees the current utterance's stream from the caller's thread (audio calls are
//   thread-safe), so it falls silent at once; the worker's synthesis of it stops at its next
//   chunk because the utterance's serial is no longer the current one.
// Lock order: mutex_, then the audio library's locks (a stream is freed after mutex_ is let go).

#include "audio/AudioLibrary.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmora::voice {

// A failure to choose a voice or to speak; what() is a text for the user.
class SpeechError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct VoiceInfo
{
    std::string description; // "English (Great Britain)"
    std::string identifier;  // espeak-ng's voice file, relative to its data folder: "gmw/en"
};

// What the worker measured for one utterance (tests and the benchmark read it).
struct UtteranceReport
{
    uint64_t serial = 0;     // grows with every speak() and silenceAll()
    bool completed = false;  // synthesised to its end (not purged, not silenced)
    int64_t frames = 0;      // samples pushed to the stream (mono)
    double cpuSeconds = 0.0; // the worker's CPU time for the utterance
};

class SpeechEngine
{
public:
    // dataFolder: espeak-ng's data folder; empty means the installed one (or the folder
    // ESPEAK_DATA_PATH names). Starts nothing.
    explicit SpeechEngine(std::string dataFolder = {});
    // Silences, then waits for the worker to leave what it is doing: a chunk of synthesis (a few
    // ms), or at most the set-up.
    ~SpeechEngine();
    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;

    // Starts the worker, which lists the voices and then sets the synthesizer up. Returns at
    // once; a second call does nothing. Any thread.
    void start();
    // The installed voices, sorted by description (then file) so that an index means the same
    // voice on every run. Starts the worker if needed and blocks until the voices are listed
    // (tens of ms, once). Empty when espeak-ng cannot be set up, or when another engine of
    // this process holds it. Any thread.
    const std::vector<VoiceInfo>& voices();
    // Chooses the voice for the following speak() calls and has the worker load it ahead.
    // Throws SpeechError for an index that is not a listed voice or whose file is gone. Blocks
    // like voices().
    void setVoice(int index);
    // Loads a voice ahead without choosing it (the menu's stored voice, so that the first
    // announcement is quick). An index that is not a listed voice is ignored. Returns at once
    // once the voices are listed.
    void prepare(int index);
    // Speaks `ssml` (UTF-8 SSML) with the chosen voice. Returns at once; an utterance still
    // sounding or waiting is dropped first. Throws SpeechError when no voice has been chosen.
    // Returns the utterance's serial (as in its report).
    uint64_t speak(const std::string& ssml);
    // Stops everything at once: the sounding utterance, the waiting one and the synthesis.
    // Never blocks on the worker.
    void silenceAll();

    // espeak-ng's data folder in use; empty before the voices are listed.
    std::string dataFolder() const;
    // The stream of the utterance sounding or last spoken, 0 when none.
    audio::Handle currentStream() const;
    // The reports of the last utterances the worker finished with (purged ones included),
    // oldest first; at most kReportsKept.
    static constexpr size_t kReportsKept = 16;
    std::vector<UtteranceReport> reports() const;
    // The number of speak() calls so far.
    uint64_t speakCalls() const;

private:
    struct Utterance
    {
        uint64_t serial = 0;
        std::string voice; // identifier
        std::string ssml;
    };
    struct Synthesis; // the worker's view of the utterance being synthesised

    void run();
    void setUp();
    void listVoices();
    bool loadVoice(const std::string& identifier);
    void utter(const Utterance& u);
    bool current(uint64_t serial) const;
    const VoiceInfo& checkedVoice(int index, std::unique_lock<std::mutex>& lock);
    static int onSamples(short* wav, int count, void* events);

    const std::string requestedFolder_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable listedCv_;
    std::thread worker_;
    bool started_ = false;
    bool stopping_ = false;
    bool listed_ = false;
    bool ownsLibrary_ = false;
    std::string dataFolder_;
    std::vector<VoiceInfo> voices_;
    std::string chosen_;
    std::optional<std::string> preload_;
    std::optional<Utterance> pending_;
    uint64_t serial_ = 0;
    uint64_t speakCalls_ = 0;
    audio::Handle stream_ = 0;
    std::vector<UtteranceReport> reports_;

    // Worker only.
    std::string loaded_;
    int sampleRate_ = 0;
    bool ready_ = false;
};

} // namespace velmora::voice
