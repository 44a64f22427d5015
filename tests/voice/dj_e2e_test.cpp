// The DJ in the real program: announcements heard in its wav output over the music, cut off by
// the next track, silenced by "Exit", absent when no voice is chosen.
#include "PlayerRun.h"
#include "PrivateSessionBus.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace velmora::test;

namespace {

constexpr int kSecond = 1000;
constexpr double kBlock = 0.1; // seconds

// One tenth of a second of the recording: how loud a tone is in it, and whether speech is.
struct Block
{
    double at = 0;
    double toneDb = -200;
    bool speech = false;
};

// Speech is broadband: it fills 1-4 kHz, where the test tones (below 1 kHz) leave nothing.
std::vector<Block> listen(const QString& wav, double toneHz)
{
    std::vector<Block> blocks;
    Pcm pcm;
    if (!readWav(wav, pcm) || pcm.rate <= 0) {
        return blocks;
    }
    const std::vector<double> mono = extract(pcm);
    const auto size = int64_t(kBlock * pcm.rate);
    for (int64_t at = 0; at + size <= int64_t(mono.size()); at += size) {
        const std::vector<double> part(mono.begin() + at, mono.begin() + at + size);
        blocks.push_back({double(at) / pcm.rate, bandDb(part, pcm.rate, toneHz - 40, toneHz + 40),
                          bandDb(part, pcm.rate, 1000, 4000) > -45});
    }
    return blocks;
}

constexpr double kToneDb = -9.03; // makeTone's amplitude 0.5, as RMS
bool toneOn(const Block& b)
{
    return b.toneDb > kToneDb - 6;
}

int count(const std::vector<Block>& blocks, const std::function<bool(const Block&)>& f)
{
    return int(std::count_if(blocks.begin(), blocks.end(), f));
}

std::string describe(const std::vector<Block>& blocks)
{
    std::string text;
    for (const Block& b : blocks) {
        text += toneOn(b) ? (b.speech ? 'B' : 'T') : (b.speech ? 'S' : '.');
    }
    return text;
}

QString wavOf(PlayerRun& run)
{
    return run.runner().homeFolder() + "/heard.wav";
}

bool waitFor(PlayerRun& run, const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(50);
    }
    (void)run;
    return true;
}

} // namespace

// DJ=0: the first voice announces the track as it starts, over the music, which goes on at
// its own level; "Exit" while the voice speaks ends the program at once with code 0.
TEST(DjVoice, AnnouncesTheTrackOverTheMusicAndExitSilencesIt)
{
    PlayerRun run;
    ASSERT_TRUE(run.isValid());
    run.addTone("01 - Intro.remix.wav", 440, 6.0);
    run.writeSettings({"SourceDirectory=" + run.musicFolder(), "DJ=0"});
    ASSERT_TRUE(run.start());
    std::vector<Block> blocks;
    ASSERT_TRUE(waitFor(
        run,
        [&] {
            blocks = listen(wavOf(run), 440);
            return count(blocks, [](const Block& b) { return toneOn(b) && b.speech; }) >= 5;
        },
        20 * kSecond))
        << describe(blocks) << run.output().toStdString();
    EXPECT_TRUE(run.stop()) << run.output().toStdString();

    blocks = listen(wavOf(run), 440);
    const auto firstTone = std::find_if(blocks.begin(), blocks.end(), toneOn);
    const auto firstSpeech =
        std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.speech; });
    ASSERT_NE(firstTone, blocks.end());
    ASSERT_NE(firstSpeech, blocks.end());
    // Announced as it starts: the voice comes in while this six-second track plays, not after.
    EXPECT_LT(firstSpeech->at, firstTone->at + 3.0) << describe(blocks);
    // The music is neither paused nor lowered while the voice speaks.
    const auto lastTone = std::find_if(blocks.rbegin(), blocks.rend(), toneOn).base() - 1;
    // Speech has energy of its own around 440 Hz, in or out of phase with the tone, so blocks
    // with speech are judged looser; ducking would take 6 dB or more away, a pause all.
    // The blocks at the track's edges hold part silence: they are left out.
    for (auto b = firstTone + 1; b < lastTone; ++b) {
        EXPECT_GT(b->toneDb, kToneDb - 3.0) << "at " << b->at << ": " << describe(blocks);
        if (!b->speech) {
            EXPECT_NEAR(b->toneDb, kToneDb, 1.0) << "at " << b->at << ": " << describe(blocks);
        }
    }
}

// Next while the first announcement is being spoken: it stops, and only the newest is heard.
TEST(DjVoice, AQuickNextCutsTheAnnouncementOff)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.started());
    PlayerRun run;
    ASSERT_TRUE(run.isValid());
    // A fresh start in list order plays the second entry first; Next wraps to the first.
    run.addTone("a - Next.wav", 660, 6.0);
    run.addTone("b - a long announcement that the disc jockey reads out word by word so that "
                "it goes on for a good many seconds.wav",
                440, 10.0);
    run.writeSettings({"SourceDirectory=" + run.musicFolder(), "Shuffle=OFF", "DJ=0"});
    run.runner().setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.address());
    ASSERT_TRUE(run.start());
    std::vector<Block> blocks;
    ASSERT_TRUE(waitFor(
        run,
        [&] {
            blocks = listen(wavOf(run), 440);
            return count(blocks, [](const Block& b) { return toneOn(b) && b.speech; }) >= 3;
        },
        20 * kSecond))
        << describe(blocks) << run.output().toStdString();

    QDBusConnection desktop = QDBusConnection::connectToBus(bus.address(), "desktop");
    const QDBusMessage reply = desktop.call(
        QDBusMessage::createMethodCall("org.mpris.MediaPlayer2.velmora", "/org/mpris/MediaPlayer2",
                                       "org.mpris.MediaPlayer2.Player", "Next"),
        QDBus::Block, 5 * kSecond);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(waitFor(
        run, [&] { return count(listen(wavOf(run), 660), toneOn) >= 40; }, 20 * kSecond))
        << describe(listen(wavOf(run), 660));
    EXPECT_TRUE(run.stop()) << run.output().toStdString();
    QDBusConnection::disconnectFromBus("desktop");

    blocks = listen(wavOf(run), 660);
    const auto next = std::find_if(blocks.begin(), blocks.end(), toneOn);
    ASSERT_NE(next, blocks.end());
    const auto lastSpeech =
        std::find_if(blocks.rbegin(), blocks.rend(), [](const Block& b) { return b.speech; });
    ASSERT_NE(lastSpeech, blocks.rend());
    // The short second announcement is heard; the long first one (many seconds) is not heard
    // on after the next track has started.
    EXPECT_GE(lastSpeech->at, next->at - 0.5) << describe(blocks);
    EXPECT_LT(lastSpeech->at, next->at + 2.5) << describe(blocks);
}

// No voice chosen, or a stored voice that is not installed: nothing is announced.
TEST(DjVoice, NoAnnouncementWithoutAnInstalledVoiceChosen)
{
    for (const QString dj : {"DJ=OFF", "DJ=100000", "DJ=one"}) {
        SCOPED_TRACE(dj.toStdString());
        PlayerRun run;
        ASSERT_TRUE(run.isValid());
        run.addTone("Quiet please.wav", 440, 4.0);
        run.writeSettings({"SourceDirectory=" + run.musicFolder(), dj});
        ASSERT_TRUE(run.start());
        ASSERT_TRUE(waitFor(
            run, [&] { return count(listen(wavOf(run), 440), toneOn) >= 20; }, 20 * kSecond))
            << run.output().toStdString();
        EXPECT_TRUE(run.stop()) << run.output().toStdString();
        const std::vector<Block> blocks = listen(wavOf(run), 440);
        EXPECT_EQ(count(blocks, [](const Block& b) { return b.speech; }), 0) << describe(blocks);
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
