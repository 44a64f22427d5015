// How quickly the player gets sound out, through the real pieces: the track selection
// (settings saved, start counted in stats.db), the opening and start step, the audio library
// and its wav output, which plays in real time like a sound card.
//
// The output writes a 10 ms period at a time, in real time, and waits for a voice that is
// attached but not filled yet, so the recording alone hides such waits. A tail thread
// therefore notes when each period reaches the file, and a sample counts as heard at its
// period's arrival plus its place in the period, as a sound card would play it.
//
// StartToFirstSample/<format>: from the call of SiradakiSarkiCal to the first sample heard.
// Reference_PushStream: the same for a stream fed with samples already in memory, the least the
// output path takes.
// StartToFirstSample_Tags/<read>: the same for an MP3 with tags and a 480 KB embedded cover,
// without (0) and with (1) the desktop remote's tag and cover read started on a worker thread at
// the track start, as the program does; the difference is what reading tags costs the start.
// AnnouncementToFirstSpeech: from the call of DjAnonsYap to the first sample of the speech
// heard, the voice set up as the menu left it; its counters give the synthesizer's CPU time
// per announcement and how many times faster than real time it speaks. FirstAnnouncement does
// the same straight after the DJ was made and its menu built, as at the program's start.
// GapAtNaturalEnd: the silence heard between the end of a track that plays to its end and the
// start of the next (end notice, statistics, selection, settings, open, start).

#include "Tools.h"
#include "audio/AudioLibrary.h"
#include "library/Favorites.h"
#include "library/TrackSelection.h"
#include "library/TrackSelectionHost.h"
#include "playback/MessageReporter.h"
#include "playback/Playback.h"
#include "settings/SettingsStore.h"
#include "stats/StatisticsStore.h"
#include "ui/TrackMetadata.h"
#include "voice/DjVoice.h"

#include "BenchTiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmora;

namespace {

constexpr int kRate = 44100;
constexpr int kFrameBytes = 4;
constexpr int kWavHeader = 44;
constexpr int kLoud = 328; // about -40 dBFS in 16-bit samples

using velmora::bench::Clock;
using velmora::bench::secondsBetween;

// Follows the wav file as the output writes it and notes when each stretch arrived.
class Tail
{
public:
    explicit Tail(const QString& path) : path_(QFile::encodeName(path).toStdString())
    {
        thread_ = std::thread([this] { run(); });
    }
    ~Tail()
    {
        running_ = false;
        thread_.join();
    }

    // Frames so far.
    int64_t frames()
    {
        std::lock_guard lock(mutex_);
        return int64_t(samples_.size() / 2);
    }
    // When frame `f` is heard, in seconds since `origin`; -1 when not yet written.
    double heardAt(int64_t f, Clock::time_point origin)
    {
        std::lock_guard lock(mutex_);
        for (auto it = chunks_.rbegin(); it != chunks_.rend(); ++it) {
            if (f >= it->first) {
                return secondsBetween(origin, it->arrival) + double(f - it->first) / kRate;
            }
        }
        return -1;
    }
    // The first loud frame at or after `from`, or -1.
    int64_t firstLoud(int64_t from)
    {
        std::lock_guard lock(mutex_);
        for (int64_t f = std::max<int64_t>(from, 0); f < int64_t(samples_.size() / 2); ++f) {
            if (loud(f)) {
                return f;
            }
        }
        return -1;
    }
    // The first frame of a quiet run of `run` frames at or after `from`, or -1.
    int64_t firstQuiet(int64_t from, int64_t run)
    {
        std::lock_guard lock(mutex_);
        int64_t count = 0;
        for (int64_t f = std::max<int64_t>(from, 0); f < int64_t(samples_.size() / 2); ++f) {
            count = loud(f) ? 0 : count + 1;
            if (count == run) {
                return f - run + 1;
            }
        }
        return -1;
    }

private:
    struct Chunk
    {
        int64_t first;
        Clock::time_point arrival;
    };
    bool loud(int64_t f) const
    {
        return std::abs(samples_[size_t(2 * f)]) > kLoud ||
               std::abs(samples_[size_t(2 * f + 1)]) > kLoud;
    }
    void run()
    {
        int fd = -1;
        int64_t offset = kWavHeader;
        std::vector<int16_t> buffer(size_t(kRate) * 2);
        while (running_) {
            if (fd < 0) {
                fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            }
            const ssize_t n = fd < 0 ? 0 : ::pread(fd, buffer.data(), buffer.size() * 2, offset);
            const int64_t whole = n > 0 ? n / kFrameBytes : 0;
            if (whole > 0) {
                const auto now = Clock::now();
                offset += whole * kFrameBytes;
                std::lock_guard lock(mutex_);
                chunks_.push_back({int64_t(samples_.size() / 2), now});
                samples_.insert(samples_.end(), buffer.begin(), buffer.begin() + whole * 2);
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }

    std::string path_;
    std::atomic<bool> running_{true};
    std::mutex mutex_;
    std::vector<int16_t> samples_;
    std::vector<Chunk> chunks_;
    std::thread thread_;
};

struct Rig : library::TrackSelectionHost,
             playback::PlaybackHost,
             playback::MessageReporter,
             voice::DjHost
{
    QTemporaryDir dir;
    QString wav;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<StatisticsStore> stats;
    std::unique_ptr<library::Favorites> favorites;
    std::unique_ptr<library::TrackSelection> selection;
    std::unique_ptr<playback::Playback> playback;
    QStringList files;
    std::unique_ptr<Tail> tail;
    // The remote's read of the tags at each track start, when on.
    bool readTagsOnStart = false;
    std::unique_ptr<TrackMetadataReader> tagReader;
    QVariantMap tagsRead;
    std::unique_ptr<voice::DjVoice> dj;

    Rig()
    {
        wav = dir.filePath("heard.wav");
        const QByteArray output = "wav:" + wav.toUtf8();
        ::setenv("VELMORA_AUDIO_OUTPUT", output.constData(), 1);
        audio::setFloatDsp(true);
        audio::init(-1, kRate);
        tail = std::make_unique<Tail>(wav);
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.ini"));
        stats = std::make_unique<StatisticsStore>();
        stats->open(dir.filePath("stats.db"), QStringLiteral(VELMORA_BIN_DIR "/empty.db"));
        favorites = std::make_unique<library::Favorites>(dir.filePath("favorites.txt"));
        selection = std::make_unique<library::TrackSelection>(*this, *settings, *favorites);
        playback = std::make_unique<playback::Playback>(*this, *this, *settings);
        const struct
        {
            const char* name;
            double frequency;
            double seconds;
        } tones[] = {{"a.wav", 500, 2.0},
                     {"b.mp3", 700, 2.0},
                     {"c.flac", 900, 2.0},
                     {"d.wav", 600, 0.3},
                     {"e.wav", 800, 0.3}};
        for (const auto& t : tones) {
            files << dir.filePath(t.name);
            test::makeTone(files.last(), t.frequency, t.seconds);
        }
        // A tagged MP3 with a cover of noise (it does not compress).
        QImage cover(400, 400, QImage::Format_RGB32);
        for (int y = 0; y < cover.height(); ++y) {
            for (int x = 0; x < cover.width(); ++x) {
                cover.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
            }
        }
        const QString coverPath = dir.filePath("cover-in.png");
        cover.save(coverPath, "PNG");
        tagReader = std::make_unique<TrackMetadataReader>(dir.filePath("covers"));
        QObject::connect(tagReader.get(), &TrackMetadataReader::metadataRead,
                         [this](const QString&, const QVariantMap& fields) { tagsRead = fields; });
        files << dir.filePath("f.mp3");
        test::makeTone(files.last(), 600, 2.0, kRate, 2,
                       {"-i", coverPath, "-map", "0", "-map", "1", "-c:v", "copy", "-id3v2_version",
                        "3", "-metadata", "title=Tone", "-metadata", "artist=Gen", "-metadata",
                        "album=Tones"});
        selection->replaceMusicList(library::MusicList::fromOrdered(files));
        settings->writeString(QStringLiteral("DJ"), QString::number(englishVoice()));
        makeDj();
    }
    ~Rig() override
    {
        dj.reset();
        playback.reset();
        audio::free();
        tail.reset();
    }

    // Runs the event loop until a loud frame at or after `from` has been written; -1 if none.
    int64_t waitForSound(int64_t from, int timeoutMs = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            if (const int64_t at = tail->firstLoud(from); at >= 0) {
                return at;
            }
            QThread::usleep(200);
        }
        return -1;
    }
    void silence()
    {
        audio::stop(playback->CurrentChannel());
        if (dj) {
            dj->SpVoiceDurdur();
        }
        QThread::msleep(60);
    }
    // A new DJ with its menu built from the stored voice, as the program's start leaves it.
    void makeDj()
    {
        dj.reset();
        dj = std::make_unique<voice::DjVoice>(*this, *settings);
        dj->TimerVoicesInitializeTimer();
    }
    int englishVoice()
    {
        voice::SpeechEngine engine;
        const auto& voices = engine.voices();
        for (size_t i = 0; i < voices.size(); ++i) {
            if (voices[i].description == "English (Great Britain)") {
                return int(i);
            }
        }
        return 0;
    }

    // DjHost
    void addVoiceItem(const QString&, int) override {}
    void checkVoiceItem(int) override {}
    void checkNone() override {}

    // TrackSelectionHost
    bool shuffleChecked() const override { return false; }
    void setShuffleChecked(bool) override {}
    bool loopChecked() const override { return false; }
    void setLoopChecked(bool) override {}
    bool playNotificationsOn() const override { return false; }
    bool djEnabled() const override { return false; }
    void showBalloon(const QString&) override {}
    void clearBalloon() override {}
    void setTrayHint(const QString&) override {}
    QString productName() const override { return QStringLiteral("Velmora Music Player"); }
    void setFavouriteCaption(const QString&) override {}
    QString controlCaption() const override { return {}; }
    void setControlCaption(const QString&) override {}
    void IstatistikEkleSarkiBasladi(const QString& name) override
    {
        stats->IstatistikEkleSarkiBasladi(name);
    }
    void DjAnonsYap(const QString&) override {}
    void GoreveBasla(bool start) override { playback->GoreveBasla(start); }
    void showPauseButton() override
    {
        if (readTagsOnStart) {
            tagsRead.clear();
            tagReader->request(selection->CurrentFile());
        }
    }
    void clearPaused() override { playback->setPaused(false); }
    void disarmTimerPlay() override {}
    void placeNextStart(const QString& path, qint64 at) override
    {
        playback->placeNextStart(path, at);
    }
    // PlaybackHost
    QString currentFile() const override { return selection->CurrentFile(); }
    QString currentFileName() const override { return selection->CurrentFileName(); }
    qint64 currentIndex() const override { return selection->CurrentIndex(); }
    void resetPositionSlider() override {}
    void showPlayState(bool) override {}
    void playTrack(qint64 index) override { selection->SiradakiSarkiCal(index); }
    void recordFinish(const QString& name) override { stats->IstatistikEkleSarkiBitti(name); }
    // MessageReporter
    void showError(const QString&, const QString& text) override
    {
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    }
};

Rig& rig()
{
    static Rig r;
    return r;
}

void StartToFirstSample(benchmark::State& state)
{
    Rig& r = rig();
    const qint64 index = state.range(0);
    for (auto _ : state) {
        r.silence();
        const int64_t at = r.tail->frames();
        const auto origin = Clock::now();
        r.selection->SiradakiSarkiCal(index);
        const int64_t heard = r.waitForSound(at);
        if (heard < 0) {
            state.SkipWithError("no sound");
            break;
        }
        state.SetIterationTime(r.tail->heardAt(heard, origin));
    }
    r.silence();
}
BENCHMARK(StartToFirstSample)
    ->ArgName("wav_mp3_flac")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void StartToFirstSample_Tags(benchmark::State& state)
{
    Rig& r = rig();
    r.readTagsOnStart = state.range(0) != 0;
    for (auto _ : state) {
        r.silence();
        const int64_t at = r.tail->frames();
        const auto origin = Clock::now();
        r.selection->SiradakiSarkiCal(5);
        const int64_t heard = r.waitForSound(at);
        if (heard < 0) {
            state.SkipWithError("no sound");
            break;
        }
        state.SetIterationTime(r.tail->heardAt(heard, origin));
        QElapsedTimer t;
        t.start();
        while (r.readTagsOnStart && r.tagsRead.isEmpty() && t.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        if (r.readTagsOnStart && !r.tagsRead.contains("mpris:artUrl")) {
            state.SkipWithError("no cover read");
            break;
        }
    }
    r.readTagsOnStart = false;
    r.silence();
}
BENCHMARK(StartToFirstSample_Tags)
    ->ArgName("read")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void Reference_PushStream(benchmark::State& state)
{
    Rig& r = rig();
    std::vector<int16_t> tone(size_t(kRate) / 5 * 2);
    for (size_t i = 0; i < tone.size() / 2; ++i) {
        tone[2 * i] = tone[2 * i + 1] =
            int16_t(16000 * std::sin(2 * M_PI * 440 * double(i) / kRate));
    }
    for (auto _ : state) {
        r.silence();
        const int64_t at = r.tail->frames();
        const auto origin = Clock::now();
        const audio::Handle push = audio::createPushStream(kRate, 2, 0);
        audio::pushData(push, tone.data(), uint32_t(tone.size() * 2), true);
        audio::play(push);
        const int64_t heard = r.waitForSound(at);
        if (heard < 0) {
            state.SkipWithError("no sound");
            break;
        }
        state.SetIterationTime(r.tail->heardAt(heard, origin));
        audio::freeStream(push);
    }
}
BENCHMARK(Reference_PushStream)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// One announcement from DjAnonsYap to its first sample heard; false when none was heard.
bool announce(Rig& r, benchmark::State& state, double& cpuSeconds, double& spokenSeconds)
{
    r.silence();
    const int64_t at = r.tail->frames();
    const auto origin = Clock::now();
    r.dj->DjAnonsYap(QStringLiteral("01 - Intro.remix"));
    const int64_t heard = r.waitForSound(at);
    if (heard < 0) {
        state.SkipWithError("no speech");
        return false;
    }
    state.SetIterationTime(r.tail->heardAt(heard, origin));
    voice::SpeechEngine& engine = r.dj->engine();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && (engine.reports().empty() || !engine.reports().back().completed)) {
        QThread::msleep(5);
    }
    if (!engine.reports().empty()) {
        cpuSeconds += engine.reports().back().cpuSeconds;
        spokenSeconds += double(engine.reports().back().frames) / 22050.0;
    }
    return true;
}

void AnnouncementToFirstSpeech(benchmark::State& state)
{
    Rig& r = rig();
    double cpu = 0;
    double spoken = 0;
    for (auto _ : state) {
        if (!announce(r, state, cpu, spoken)) {
            break;
        }
    }
    state.counters["cpu_ms_per_announcement"] = 1000 * cpu / double(state.iterations());
    state.counters["x_real_time"] = cpu > 0 ? spoken / cpu : 0;
    r.silence();
}
BENCHMARK(AnnouncementToFirstSpeech)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void FirstAnnouncement(benchmark::State& state)
{
    Rig& r = rig();
    double cpu = 0;
    double spoken = 0;
    for (auto _ : state) {
        state.PauseTiming();
        r.makeDj();
        state.ResumeTiming();
        if (!announce(r, state, cpu, spoken)) {
            break;
        }
    }
    r.silence();
}
BENCHMARK(FirstAnnouncement)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void GapAtNaturalEnd(benchmark::State& state)
{
    Rig& r = rig();
    const auto origin = Clock::now();
    for (auto _ : state) {
        r.silence();
        const int64_t at = r.tail->frames();
        r.selection->SiradakiSarkiCal(3); // 0.3 s; its end starts entry 4
        const int64_t first = r.waitForSound(at);
        int64_t end = -1;
        int64_t next = -1;
        QElapsedTimer t;
        t.start();
        while (first >= 0 && next < 0 && t.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            end = r.tail->firstQuiet(first, 10);
            next = end < 0 ? -1 : r.tail->firstLoud(end);
            QThread::usleep(200);
        }
        if (next < 0 || r.selection->CurrentIndex() != 4) {
            state.SkipWithError("no second track");
            break;
        }
        state.SetIterationTime(r.tail->heardAt(next, origin) - r.tail->heardAt(end, origin));
    }
    r.silence();
}
BENCHMARK(GapAtNaturalEnd)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
