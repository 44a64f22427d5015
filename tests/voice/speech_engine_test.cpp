// The speech engine with the installed espeak-ng voices, heard through the wav output.
#include "EngineTestSupport.h"
#include "voice/Announcement.h"
#include "voice/SpeechEngine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

using namespace std::chrono_literals;
using namespace velmora;
using velmora::voice::SpeechEngine;
using velmora::voice::SpeechError;

namespace {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s)
{
    // The deadline is fixed once, before the first check, so the total wait is bounded by limit
    // however long each check of done takes.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        // Polls every 2 ms; done is checked again before the deadline test, so a condition that
        // turns true late in the wait still counts.
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Returns the position of the first voice whose description matches exactly, or -1 when none does,
// so callers must check for a negative result before using it as an index.
int indexOf(SpeechEngine& engine, const std::string& description)
{
    const auto& voices = engine.voices();
    const auto it = std::find_if(voices.begin(), voices.end(),
                                 [&](const auto& v) { return v.description == description; });
    return it == voices.end() ? -1 : int(it - voices.begin());
}

std::optional<voice::UtteranceReport> reportOf(const SpeechEngine& engine, uint64_t serial)
{
    for (const auto& r : engine.reports()) {
        if (r.serial == serial) {
            return r;
        }
    }
    return std::nullopt;
}

voice::UtteranceReport waitForReport(const SpeechEngine& engine, uint64_t serial)
{
    std::optional<voice::UtteranceReport> report;
    // The lambda stores each lookup in report, so on success the report found by the last poll is
    // what gets returned; on timeout the expectation fails but the test goes on.
    EXPECT_TRUE(waitUntil([&] { return (report = reportOf(engine, serial)).has_value(); }));
    // After a timeout a default-constructed report is returned, so later checks on it fail instead
    // of the test crashing.
    return report.value_or(voice::UtteranceReport{});
}

std::string markup(const char* text)
{
    return voice::announcementMarkup(QString::fromUtf8(text)).toStdString();
}

const char* const kLongText = "This announcement goes on for a long while, long enough to be cut "
                              "off in the middle by the next one, and then it goes on some more.";

} // namespace

TEST(SpeechEngine, VoicesHaveReadableNamesInAStableOrder)
{
    // The first engine lives in its own scope so it is destroyed before the second one is built;
    // only one engine at a time gets the voice list.
    std::vector<voice::VoiceInfo> first;
    {
        SpeechEngine engine;
        first = engine.voices();
    }
    ASSERT_GT(first.size(), 1u) << "espeak-ng-data is installed";
    for (const auto& v : first) {
        EXPECT_FALSE(v.description.empty()) << v.identifier;
        EXPECT_EQ(v.description.find('_'), std::string::npos) << v.description;
        EXPECT_EQ(v.description.find('/'), std::string::npos) << v.description;
        EXPECT_NE(v.description.front(), ' ');
        EXPECT_NE(v.description.back(), ' ');
    }
    SpeechEngine again;
    // A voice every installed data set is expected to have, also used by the later tests to pick
    // English.
    EXPECT_GE(indexOf(again, "English (Great Britain)"), 0);
    ASSERT_EQ(again.voices().size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(again.voices()[i].identifier, first[i].identifier) << i;
    }
}

TEST(SpeechEngine, OnlyOneEngineAtATimeHoldsTheSynthesizer)
{
    SpeechEngine owner;
    ASSERT_FALSE(owner.voices().empty());
    SpeechEngine second;
    // The second engine sees no voices while the first still holds the synthesizer, so even index
    // 0 is out of range for it.
    EXPECT_TRUE(second.voices().empty());
    EXPECT_THROW(second.setVoice(0), SpeechError);
}

TEST(SpeechEngine, ChoosingAVoiceByIndex)
{
    SpeechEngine engine;
    const int count = int(engine.voices().size());
    ASSERT_GT(count, 0);
    // Speaking before any voice has been chosen is refused.
    EXPECT_THROW(engine.speak(markup("nothing chosen")), SpeechError);
    // One past the end and both integer extremes are checked alongside -1, so the range check must
    // not overflow or wrap.
    for (const int bad : {-1, count, INT_MAX, INT_MIN}) {
        EXPECT_THROW(engine.setVoice(bad), SpeechError) << bad;
    }
    for (const int good : {0, count - 1}) {
        EXPECT_NO_THROW(engine.setVoice(good)) << good;
    }
}

TEST(SpeechEngine, AVoiceRemovedWhileRunningIsRefused)
{
    std::string installed;
    {
        // Scoped like the first test so the probe releases the synthesizer before the engine over
        // the copied folder is built.
        SpeechEngine probe;
        probe.voices();
        installed = probe.dataFolder();
    }
    ASSERT_FALSE(installed.empty());
    // A copy of the data folder made of links, whose voice files can be taken away.
    QTemporaryDir dir;
    namespace fs = std::filesystem;
    const fs::path copy = dir.path().toStdString();
    for (const auto& top : fs::directory_iterator(installed)) {
        // Everything outside lang is linked whole; only lang is rebuilt with real directories and
        // a link per file, so one voice can be removed without touching the installed data.
        if (top.path().filename() != "lang") {
            fs::create_symlink(top.path(), copy / top.path().filename());
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
            const fs::path target = copy / fs::relative(entry.path(), installed);
            if (entry.is_directory()) {
                fs::create_directories(target);
            } else {
                fs::create_directories(target.parent_path());
                fs::create_symlink(entry.path(), target);
            }
        }
    }
    SpeechEngine engine(copy.string());
    const int english = indexOf(engine, "English (Great Britain)");
    const int german = indexOf(engine, "German");
    ASSERT_GE(english, 0);
    ASSERT_GE(german, 0);
    EXPECT_NO_THROW(engine.setVoice(english));
    // Removing the link deletes only the copy's entry, taking away exactly the voice file behind
    // English.
    fs::remove(copy / "lang" / engine.voices()[size_t(english)].identifier);
    EXPECT_THROW(engine.setVoice(english), SpeechError);
    // German still works, so the refusal is checked per voice when it is chosen, not for the whole
    // folder.
    EXPECT_NO_THROW(engine.setVoice(german));
}

TEST(Announcement, MarkupEscapesTheNameAndSetsTheProsody)
{
    const struct
    {
        const char* text;
        const char* body;
    } cases[] = {
        {"01 - Intro.remix", "01 - Intro.remix"},
        {"Simon & Garfunkel", "Simon &amp; Garfunkel"},
        {"a<b > c", "a&lt;b > c"},
        {R"(<break time="5s"/>)", R"(&lt;break time="5s"/>)"},
        {"&amp;", "&amp;amp;"},
        {"", ""},
    };
    // Only < and & are escaped: > and quotes pass through, an already escaped &amp; is escaped
    // again, and an empty name gives an empty body inside the same prosody wrapper.
    for (const auto& c : cases) {
        EXPECT_EQ(markup(c.text),
                  std::string(R"(<speak><prosody volume="100" rate="1.0" pitch="+0%">)") + c.body +
                      "</prosody></speak>")
            << c.text;
    }
}

// Members are built in declaration order, so the wav output exists before the engine and outlives
// it.
class SpeechHeard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(out.ok());
        const int english = indexOf(engine, "English (Great Britain)");
        ASSERT_GE(english, 0);
        engine.setVoice(english);
    }

    test::WavOutput out;
    SpeechEngine engine;
};

TEST_F(SpeechHeard, MarkupLookingTextIsSpokenAsText)
{
    const char* name = R"(<break time="5s"/>)";
    const auto asText = waitForReport(engine, engine.speak(markup(name)));
    ASSERT_TRUE(asText.completed);
    // The same words as markup would hold five seconds of silence: the test can tell.
    const auto asMarkup =
        waitForReport(engine, engine.speak(std::string("<speak>a ") + name + " b</speak>"));
    ASSERT_TRUE(asMarkup.completed);
    // The checks take report frames as counted at 22050 per second: the plain text should last 0.5
    // to 4.5 s, the real break over 5 s.
    const double rate = 22050;
    EXPECT_GT(asText.frames, 0.5 * rate);
    EXPECT_LT(asText.frames, 4.5 * rate);
    EXPECT_GT(asMarkup.frames, 5.0 * rate);
}

TEST_F(SpeechHeard, SpeechIsMixedOverTheMusicWithoutLoweringIt)
{
    // Four seconds of a 440 Hz tone at -9 dBFS stand for the music.
    const int rate = 44100;
    // Interleaved stereo: rate times four seconds frames, two samples each.
    std::vector<int16_t> tone(size_t(rate * 4) * 2);
    for (size_t i = 0; i < tone.size() / 2; ++i) {
        // Both channels get the same sample; amplitude 0.35 of full scale is about -9.1 dBFS at
        // its peak.
        tone[2 * i] = tone[2 * i + 1] =
            int16_t(0.35 * 32767 * std::sin(2 * M_PI * 440 * double(i) / rate));
    }
    const audio::Handle music = audio::createPushStream(rate, 2, 0);
    ASSERT_NE(music, 0u);
    audio::pushData(music, tone.data(), uint32_t(tone.size() * 2), true);
    ASSERT_TRUE(audio::play(music));
    // Positions are read as bytes, four per 16-bit stereo frame, so 22050 times 4 means half a
    // second of music has played before the speech starts.
    ASSERT_TRUE(waitUntil([&] { return audio::position(music) > rate / 2 * 4; }));
    const auto report = waitForReport(engine, engine.speak(markup("01 - Intro.remix")));
    ASSERT_TRUE(report.completed);
    // Waits for the tone to run out so the recording holds the whole piece of music.
    ASSERT_TRUE(waitUntil([&] { return audio::isActive(music) == audio::ActiveState::Stopped; }));
    audio::freeStream(music);

    const auto heard = test::extract(out.read());
    // Speech fills 1-4 kHz, where the tone leaves nothing; the tone stays as loud throughout.
    // Blocks are judged whole inside the music.
    const auto loud = [](double v) { return std::abs(v) > 0.05; };
    const int64_t musicStart = std::find_if(heard.begin(), heard.end(), loud) - heard.begin();
    // Reverse iterators turn the last loud sample into an end index one past it.
    const int64_t musicEnd = heard.rend() - std::find_if(heard.rbegin(), heard.rend(), loud);
    const int block = rate / 10;
    int speechBlocks = 0;
    // Blocks of 4410 samples (0.1 s) start half a block in, skipping the onset, and only whole
    // blocks before musicEnd are judged.
    for (int64_t at = musicStart + block / 2; at + block <= musicEnd; at += block) {
        const std::vector<double> part(heard.begin() + at, heard.begin() + at + block);
        const bool speech = test::bandDb(part, rate, 1000, 4000) > -45;
        speechBlocks += speech;
        // Speech has energy of its own around 440 Hz, in or out of phase with the tone, so
        // blocks with speech are judged looser; ducking would take 6 dB or more away.
        const double toneDb = test::bandDb(part, rate, 400, 480);
        // The RMS of a sine with peak 0.35 is 0.35/√2, about -12.1 dB.
        const double expected = 20 * std::log10(0.35 / std::sqrt(2.0));
        EXPECT_GT(toneDb, expected - 3.0) << "block at " << at;
        if (!speech) {
            EXPECT_NEAR(toneDb, expected, 1.0) << "block at " << at;
        }
    }
    EXPECT_GE(speechBlocks, 5) << "about a second of speech heard";
}

TEST_F(SpeechHeard, ANewUtterancePurgesTheOneSounding)
{
    // A first uninterrupted run gives the full length against which the cut one is compared.
    const auto whole = waitForReport(engine, engine.speak(markup(kLongText)));
    ASSERT_TRUE(whole.completed);

    const uint64_t first = engine.speak(markup(kLongText));
    audio::Handle firstStream = 0;
    // Waits until the engine's stream holds audio, so the next speak interrupts an utterance that
    // is already sounding.
    ASSERT_TRUE(waitUntil([&] {
        firstStream = engine.currentStream();
        return firstStream && audio::length(firstStream) > 0;
    }));
    const uint64_t second = engine.speak(markup("Next"));
    // The purged stream is gone at once, not when the worker notices.
    EXPECT_EQ(audio::isActive(firstStream), audio::ActiveState::Stopped);
    // Querying the old handle both reports Stopped and sets the handle error, showing the stream
    // was freed rather than just paused.
    EXPECT_EQ(audio::lastError(), audio::Error::Handle);
    const auto cut = waitForReport(engine, first);
    EXPECT_FALSE(cut.completed);
    EXPECT_LT(cut.frames, whole.frames);
    const auto next = waitForReport(engine, second);
    EXPECT_TRUE(next.completed);
    EXPECT_GT(next.frames, 0);
}

TEST_F(SpeechHeard, SilenceAllStopsTheSpeechAtOnce)
{
    const uint64_t serial = engine.speak(markup(kLongText));
    audio::Handle stream = 0;
    ASSERT_TRUE(waitUntil([&] {
        stream = engine.currentStream();
        return stream && audio::length(stream) > 0;
    }));
    engine.silenceAll();
    EXPECT_EQ(audio::isActive(stream), audio::ActiveState::Stopped);
    EXPECT_EQ(audio::lastError(), audio::Error::Handle);
    // After silenceAll the engine holds no current stream.
    EXPECT_EQ(engine.currentStream(), 0u);
    // The interrupted utterance still gets a report, marked not completed.
    EXPECT_FALSE(waitForReport(engine, serial).completed);
}
