// Threads: see SpeechEngine.h. run(), setUp(), listVoices(), loadVoice(), utter() and
// onSamples() run on the worker; everything else on the callers' threads under mutex_.
#include "voice/SpeechEngine.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <utility>

namespace velmora::voice {

namespace {

// espeak-ng hands its samples over in chunks of this many ms: short enough that a purged
// utterance stops synthesising at once, long enough to keep the calls few.
constexpr int kChunkMs = 40;

// espeak-ng has one global state per process: one engine at a time may own it. It is set up
// once and never terminated: espeak_ng_Terminate can hang on the library's own idle thread, and
// the state it would free lives until the process ends anyway. Written only by the owner.
std::atomic<bool> g_libraryTaken{false};
bool g_synthesizerSetUp = false;
int g_sampleRate = 0;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// espeak-ng's names are mostly "Language (Variant)"; a few carry a stray space or underscores.
std::string readable(const char* name)
{
    std::string text = name ? name : "";
    std::replace(text.begin(), text.end(), '_', ' ');
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string folded(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace

struct SpeechEngine::Synthesis
{
    SpeechEngine* engine = nullptr;
    uint64_t serial = 0;
    audio::Handle stream = 0;
    int64_t frames = 0;
    bool aborted = false;
};

SpeechEngine::SpeechEngine(std::string dataFolder) : requestedFolder_(std::move(dataFolder)) {}

SpeechEngine::~SpeechEngine()
{
    silenceAll();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
    if (stream_) {
        audio::freeStream(stream_);
    }
}

void SpeechEngine::start()
{
    std::lock_guard lock(mutex_);
    if (!started_) {
        started_ = true;
        worker_ = std::thread([this] { run(); });
    }
}

const std::vector<VoiceInfo>& SpeechEngine::voices()
{
    start();
    std::unique_lock lock(mutex_);
    listedCv_.wait(lock, [this] { return listed_; });
    return voices_;
}

const VoiceInfo& SpeechEngine::checkedVoice(int index, std::unique_lock<std::mutex>&)
{
    if (index >= 0 && size_t(index) < voices_.size()) {
        const VoiceInfo& voice = voices_[size_t(index)];
        // A voice removed while the program runs is gone for good: say so now rather than
        // speak with whatever espeak-ng falls back on.
        std::error_code error;
        const std::filesystem::path folder(dataFolder_);
        if (std::filesystem::exists(folder / "lang" / voice.identifier, error) ||
            std::filesystem::exists(folder / "voices" / voice.identifier, error)) {
            return voice;
        }
    }
    throw SpeechError("The speech voice " + std::to_string(index) + " is not installed.");
}

void SpeechEngine::setVoice(int index)
{
    voices();
    std::unique_lock lock(mutex_);
    chosen_ = checkedVoice(index, lock).identifier;
}

void SpeechEngine::prepare(int index)
{
    const auto& list = voices();
    if (index < 0 || size_t(index) >= list.size()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        preload_ = list[size_t(index)].identifier;
    }
    wake_.notify_one();
}

uint64_t SpeechEngine::speak(const std::string& ssml)
{
    audio::Handle old = 0;
    uint64_t serial = 0;
    {
        std::lock_guard lock(mutex_);
        if (chosen_.empty()) {
            throw SpeechError("No speech voice has been chosen.");
        }
        ++serial_;
        ++speakCalls_;
        pending_ = Utterance{serial_, chosen_, ssml};
        serial = serial_;
        old = std::exchange(stream_, 0);
    }
    wake_.notify_one();
    if (old) {
        audio::freeStream(old);
    }
    return serial;
}

void SpeechEngine::silenceAll()
{
    audio::Handle old = 0;
    {
        std::lock_guard lock(mutex_);
        ++serial_;
        pending_.reset();
        old = std::exchange(stream_, 0);
    }
    if (old) {
        audio::freeStream(old);
    }
}

std::string SpeechEngine::dataFolder() const
{
    std::lock_guard lock(mutex_);
    return dataFolder_;
}

audio::Handle SpeechEngine::currentStream() const
{
    std::lock_guard lock(mutex_);
    return stream_;
}

std::vector<UtteranceReport> SpeechEngine::reports() const
{
    std::lock_guard lock(mutex_);
    return reports_;
}

uint64_t SpeechEngine::speakCalls() const
{
    std::lock_guard lock(mutex_);
    return speakCalls_;
}

bool SpeechEngine::current(uint64_t serial) const
{
    std::lock_guard lock(mutex_);
    return !stopping_ && serial_ == serial;
}

// --- worker --------------------------------------------------------------------------------

void SpeechEngine::run()
{
    setUp();
    for (;;) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || pending_ || preload_; });
        if (stopping_) {
            break;
        }
        if (pending_) {
            const Utterance u = std::move(*pending_);
            pending_.reset();
            lock.unlock();
            utter(u);
            continue;
        }
        const std::string identifier = std::move(*preload_);
        preload_.reset();
        lock.unlock();
        if (ready_ && identifier != loaded_ && loadVoice(identifier)) {
            // A throw-away utterance reads the voice's tables now instead of at the first
            // announcement.
            static const char warmUp[] = "a";
            espeak_ng_Synthesize(warmUp, sizeof warmUp, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                                 nullptr, nullptr);
        }
    }
    if (ownsLibrary_) {
        g_libraryTaken.store(false);
    }
}

void SpeechEngine::setUp()
{
    ownsLibrary_ = !g_libraryTaken.exchange(true);
    if (ownsLibrary_) {
        espeak_ng_InitializePath(requestedFolder_.empty() ? nullptr : requestedFolder_.c_str());
        listVoices();
        if (!g_synthesizerSetUp) {
            g_synthesizerSetUp = true;
            espeak_ng_ERROR_CONTEXT context = nullptr;
            if (espeak_ng_Initialize(&context) == ENS_OK &&
                espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, kChunkMs, nullptr) ==
                    ENS_OK) {
                espeak_SetSynthCallback([](short* wav, int count, espeak_EVENT* events) {
                    return onSamples(wav, count, events);
                });
                g_sampleRate = espeak_ng_GetSampleRate();
            }
            espeak_ng_ClearErrorContext(&context);
        }
        sampleRate_ = g_sampleRate;
        ready_ = sampleRate_ > 0;
    }
    std::lock_guard lock(mutex_);
    listed_ = true;
    listedCv_.notify_all();
}

void SpeechEngine::listVoices()
{
    const char* folder = nullptr;
    espeak_Info(&folder);
    std::vector<VoiceInfo> list;
    if (const espeak_VOICE** all = espeak_ListVoices(nullptr)) {
        for (; *all; ++all) {
            const espeak_VOICE* v = *all;
            if (v->identifier && *v->identifier) {
                list.push_back({readable(v->name), v->identifier});
            }
        }
    }
    // espeak-ng orders by language code; an order by the names the user reads is easier to
    // search, and the file name settles equal names so the order never depends on the disk.
    std::sort(list.begin(), list.end(), [](const VoiceInfo& a, const VoiceInfo& b) {
        const std::string fa = folded(a.description);
        const std::string fb = folded(b.description);
        return fa != fb ? fa < fb : a.identifier < b.identifier;
    });
    std::lock_guard lock(mutex_);
    dataFolder_ = folder ? folder : "";
    voices_ = std::move(list);
}

bool SpeechEngine::loadVoice(const std::string& identifier)
{
    if (espeak_ng_SetVoiceByName(identifier.c_str()) != ENS_OK) {
        loaded_.clear();
        return false;
    }
    loaded_ = identifier;
    return true;
}

void SpeechEngine::utter(const Utterance& u)
{
    const double cpuStart = threadCpuSeconds();
    Synthesis s{this, u.serial};
    bool completed = false;
    if (ready_ && (u.voice == loaded_ || loadVoice(u.voice))) {
        s.stream = audio::createPushStream(sampleRate_, 1, 0);
    }
    bool own = false;
    if (s.stream) {
        std::lock_guard lock(mutex_);
        own = !stopping_ && serial_ == u.serial;
        if (own) {
            stream_ = s.stream;
        }
    }
    if (own) {
        audio::play(s.stream);
        const espeak_ng_STATUS status =
            espeak_ng_Synthesize(u.ssml.c_str(), u.ssml.size() + 1, 0, POS_CHARACTER, 0,
                                 espeakCHARS_UTF8 | espeakSSML, nullptr, &s);
        completed = status == ENS_OK && !s.aborted;
        // The end lets the stream finish; a stream freed meanwhile refuses this harmlessly.
        audio::pushData(s.stream, nullptr, 0, true);
    } else if (s.stream) {
        audio::freeStream(s.stream);
    }
    std::lock_guard lock(mutex_);
    if (reports_.size() == kReportsKept) {
        reports_.erase(reports_.begin());
    }
    reports_.push_back({u.serial, completed, s.frames, threadCpuSeconds() - cpuStart});
}

int SpeechEngine::onSamples(short* wav, int count, void* events)
{
    const auto* event = static_cast<const espeak_EVENT*>(events);
    auto* s = event ? static_cast<Synthesis*>(event->user_data) : nullptr;
    if (!s) {
        return 0; // the warm-up: nothing to play
    }
    if (!s->engine->current(s->serial)) {
        s->aborted = true;
        return 1; // purged or silenced: stop synthesising
    }
    if (wav && count > 0) {
        audio::pushData(s->stream, wav, uint32_t(count) * 2, false);
        s->frames += count;
    }
    return 0;
}

} // namespace velmora::voice
