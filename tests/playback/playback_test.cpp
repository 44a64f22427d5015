// The playback engine on the real audio library (wav output) and real decoders: opening,
// the start step, transport, positions, the end of a track and the engine switch.
#include "AudioAnalysis.h"
#include "CountingFrames.h"
#include "QtPrinters.h"
#include "RecordingHost.h"
#include "Tools.h"
#include "WavFixture.h"
#include "audio/AudioLibrary.h"
#include "playback/Playback.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

using namespace velmora;
using namespace velmora::playback;
using namespace velmora::test;

namespace {

// Each test gets its own temporary folder. The audio library writes its sound into a wav file
// there, and a settings file sits beside it. The Playback under test is built on a RecordingHost,
// whose recorded messages, play states, play requests and finishes the tests inspect.
class PlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every path below lives in this folder, so the test stops here if the folder could not be
        // made.
        ASSERT_TRUE(dir.isValid());
        wav = dir.filePath("heard.wav");
        // The value is "wav:" followed by the UTF-8 path of heard.wav. setenv with 1 replaces any
        // value already set, and it runs before audio::init. APlacedStartBeginsAtItsPlace reads
        // the frames back from this file.
        const QByteArray output = "wav:" + wav.toUtf8();
        ::setenv("VELMORA_AUDIO_OUTPUT", output.constData(), 1);
        // 44100 is the rate that PlaybackFrequency is expected to report. The byte sums in the
        // tests assume it at 4 bytes a frame.
        ASSERT_TRUE(audio::init(-1, 44100));
        // The settings file has a fixed path so that ThePositionIsRememberedWhole can open a
        // second store on the same file and see what Playback wrote.
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.ini"));
        // The same recorder fills both host parameters, so everything the engine reports ends up
        // in one object.
        playback = std::make_unique<Playback>(host, host, *settings);
    }
    void TearDown() override
    {
        // The Playback is destroyed while the audio library is still initialised, and only then is
        // the library freed.
        playback.reset();
        audio::free();
    }

    // Makes the tone file only when no file of that name exists. A second call with the same name
    // returns the old file, even if seconds or frequency differ.
    QString tone(const QString& name, double seconds, double frequency = 440)
    {
        const QString path = dir.filePath(name);
        if (!QFile::exists(path)) {
            makeTone(path, frequency, seconds);
        }
        return path;
    }
    // Converts seconds to a byte position on the current channel. At 44100 Hz and 4 bytes a frame,
    // 1 s is 176400 bytes.
    int64_t bytesAt(double seconds) const
    {
        return audio::secondsToBytes(playback->CurrentChannel(), seconds);
    }
    // Reads the channel's byte position and turns it back into seconds.
    double secondsNow() const
    {
        const audio::Handle ch = playback->CurrentChannel();
        return audio::bytesToSeconds(ch, audio::position(ch));
    }

    QTemporaryDir dir;
    QString wav;
    RecordingHost host;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Playback> playback;
};

// A failed open leaves no channel, a zero length and one slider reset. The timer view still names
// the file at [00:00] but has no slider value.
TEST_F(PlaybackTest, AMissingFileIsReportedAndNothingPlays)
{
    host.file = dir.filePath("gone.mp3");
    playback->GoreveBasla(true);

    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.captions.first(), "ERROR");
    EXPECT_EQ(host.messages.first(), "Error No: 2\rCan't open the file!\r\rFilename: " + host.file);
    EXPECT_EQ(playback->CurrentChannel(), 0u);
    EXPECT_EQ(playback->TrackLength(), 0);
    EXPECT_EQ(host.sliderResets, 1);
    const TrackBarView view = playback->TimerTrackBarTimer();
    EXPECT_EQ(view.caption, "[00:00] gone.mp3");
    EXPECT_FALSE(view.slider.has_value());

    // The player stays on the track: no end notice, no next track.
    runEventsFor(300);
    // 300 ms of events pass and nothing arrives, so a failed open never yields an end notice.
    EXPECT_TRUE(host.playRequests.empty());
    EXPECT_TRUE(host.finishes.empty());
}

// A FIFO has no writer here, so a blocking open would never return: the call coming back at
// all is half the check, the message the other half.
TEST_F(PlaybackTest, AFifoOrAFolderIsRefusedOnBothEnginesWithoutWaiting)
{
    // With mode 0600 and no writer, opening the FIFO for reading would block.
    const QString fifo = dir.filePath("fifo.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The folder carries a playable extension, so only its being a folder can get it refused.
    const QString folder = dir.filePath("folder.wav");
    ASSERT_TRUE(QDir().mkdir(folder));
    // Four runs in all. The messages are cleared in each run, so each run must add exactly one.
    for (const EngineKind engine : {EngineKind::Bass, EngineKind::MPlayer}) {
        for (const QString& path : {fifo, folder}) {
            SCOPED_TRACE(path.toStdString() + (engine == EngineKind::Bass ? " bass" : " mplayer"));
            host.messages.clear();
            playback->setInitialEngine(engine);
            host.file = path;
            playback->GoreveBasla(true);
            // The event turns give the media-player engine time to report. Without them its
            // message could arrive after the check.
            runEventsFor(100);
            ASSERT_EQ(host.messages.size(), 1) << host.messages.join('|').toStdString();
            EXPECT_EQ(host.messages.first(),
                      "Error No: 2\rCan't open the file!\r\rFilename: " + path);
            EXPECT_EQ(playback->TrackLength(), 0);
        }
    }
}

TEST_F(PlaybackTest, AnExtensionInCapitalsOpensLikeLowerCase)
{
    const QString lower = tone("tone.flac", 0.3);
    const QString upper = dir.filePath("TONE.FLAC");
    ASSERT_TRUE(QFile::copy(lower, upper));
    for (const QString& path : {lower, upper}) {
        host.file = path;
        playback->GoreveBasla(false);
        EXPECT_NE(playback->CurrentChannel(), 0u) << path.toStdString();
        // A 0.3 s tone has int64(0.3 * 44100) = 13230 frames, and at 4 bytes a frame that is 52920
        // bytes. Both spellings of the extension must give this length.
        EXPECT_EQ(playback->TrackLength(), int64_t(0.3 * 44100) * 4) << path.toStdString();
    }
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join('|').toStdString();
}

TEST_F(PlaybackTest, TheStartStepWrapsPlaysAndTheEndLeadsToOneNextTrack)
{
    host.file = tone("end.wav", 0.4);
    playback->GoreveBasla(true);
    const audio::Handle tempo = playback->CurrentChannel();
    // The start step puts the decoded stream inside a tempo channel, and the library's own info
    // confirms the tempo flag.
    EXPECT_TRUE(playback->TempoWrapped());
    EXPECT_EQ(playback->PlaybackFrequency(), 44100);
    audio::ChannelInfo info;
    ASSERT_TRUE(audio::getInfo(tempo, info));
    EXPECT_TRUE(info.tempo);
    const EffectHandles effects = playback->effects();
    // A nonzero reverb handle shows the start step already set up the effects.
    EXPECT_NE(effects.reverb, 0u);

    // Play again while playing, and after a pause: the same channel, the same effects, and
    // still one end notice.
    playback->Play();
    playback->Pause();
    EXPECT_EQ(audio::isActive(tempo), audio::ActiveState::Paused);
    playback->Play();
    EXPECT_EQ(playback->CurrentChannel(), tempo);
    EXPECT_EQ(playback->effects().reverb, effects.reverb);
    EXPECT_EQ(playback->effects().bands[2], effects.bands[2]);
    // The start, Play, Pause and Play give only three states. So the start and the Play while
    // playing record a single true between them.
    EXPECT_EQ(host.playStates, (std::vector<bool>{true, false, true}));

    // The 0.4 s tone should end within 3 s. The extra 300 ms of events would catch a second
    // request or finish.
    ASSERT_TRUE(waitUntil([&] { return !host.playRequests.empty(); }, 3000));
    runEventsFor(300);
    EXPECT_EQ(host.finishes, QStringList{"end.wav"});
    // -1 is the request for the next track, as the rewind cases below also use it.
    EXPECT_EQ(host.playRequests, std::vector<qint64>{-1});
}

// The resume hands its place to the start of the file: the sound begins there, and nothing of
// the file's beginning is written before it (moved once playing, the output may already have
// had the first moments). The next start of another file drops the place.
TEST_F(PlaybackTest, APlacedStartBeginsAtItsPlace)
{
    const QString counting = dir.filePath("counting.wav");
    ASSERT_TRUE(writeWav(counting, countingFrames(0, 2 * 44100), 2));
    const QString other = tone("other.wav", 2.0);
    // expectedFirst is the first frame number the counting file should be heard from.
    struct Case
    {
        const char* what;
        QString placed;
        int64_t expectedFirst;
    };
    // Placed on this file, the sound starts one second in, at frame 44100. Placed on another file,
    // the place is dropped and the sound starts at frame 0.
    for (const Case& c : {Case{"this file", counting, 44100}, Case{"another file", other, 0}}) {
        SCOPED_TRACE(c.what);
        // Only output written after this case's start is examined. The first case starts past the
        // 44-byte wav header.
        const qint64 written = QFileInfo(wav).size();
        host.file = counting;
        // 4 * 44100 bytes is 44100 frames of 4 bytes, which is one second.
        playback->placeNextStart(c.placed, 4 * 44100); // bytes: one second in
        playback->GoreveBasla(true);
        ASSERT_TRUE(
            waitUntil([&] { return secondsNow() >= c.expectedFirst / 44100.0 + 0.2; }, 3000));
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.seek(std::max<qint64>(44, written)));
        // Reads whole frames only: 10 bytes left would be cut to 8.
        const QByteArray data = file.read((file.size() - file.pos()) / 4 * 4);
        std::vector<int16_t> samples(size_t(data.size() / 2));
        std::memcpy(samples.data(), data.constData(), size_t(data.size()));
        CountedFrames heard;
        heard.add(samples);
        // A start inside the file ramps in over 5 ms (frames the count cannot read).
        EXPECT_GE(heard.first(), c.expectedFirst);
        // A start inside the file may be late by its 5 ms ramp, which is 220 frames at 44100 Hz. A
        // start at frame 0 must be exact.
        EXPECT_LE(heard.first(), c.expectedFirst + (c.expectedFirst > 0 ? 44100 * 5 / 1000 : 0));
        EXPECT_EQ(heard.outOfOrder(), 0);
        // Stopping before the next case keeps the two cases' output separate.
        playback->Stop();
    }
}

TEST_F(PlaybackTest, WithLoopTheEndPlaysTheSameEntryAgain)
{
    host.file = tone("loop.wav", 0.3);
    host.index = 7;
    host.loop = true;
    playback->GoreveBasla(true);
    ASSERT_TRUE(waitUntil([&] { return !host.playRequests.empty(); }, 3000));
    // With loop on, the end asks for the host's current index (7) instead of -1.
    EXPECT_EQ(host.playRequests, std::vector<qint64>{7});
    EXPECT_EQ(host.finishes, QStringList{"loop.wav"});
}

TEST_F(PlaybackTest, AnEndNoticeAboutALeftTrackIsDropped)
{
    host.file = tone("first.wav", 0.25);
    playback->GoreveBasla(true);
    const audio::Handle first = playback->CurrentChannel();
    // Let the first track end without running the event loop, so its notice waits in the
    // queue; then open the next track before the notice is handled.
    QElapsedTimer timer;
    timer.start();
    // The wait sleeps without running the event loop, so the end notice stays queued. The 3 s cap
    // stops a stuck channel from hanging the test.
    while (audio::isActive(first) != audio::ActiveState::Stopped && timer.elapsed() < 3000) {
        QThread::msleep(5);
    }
    // The extra 100 ms lets the end notice be posted before the second track opens.
    QThread::msleep(100);
    host.file = tone("second.wav", 2.0, 880);
    playback->GoreveBasla(true);
    runEventsFor(300);
    EXPECT_TRUE(host.playRequests.empty());
    EXPECT_TRUE(host.finishes.isEmpty());
}

TEST_F(PlaybackTest, AnEndHeardJustBeforeStopDoesNotMoveOnButTheNextEndDoes)
{
    host.file = tone("stopped.wav", 0.25);
    playback->GoreveBasla(true);
    const audio::Handle channel = playback->CurrentChannel();
    QElapsedTimer timer;
    timer.start();
    while (audio::isActive(channel) != audio::ActiveState::Stopped && timer.elapsed() < 3000) {
        QThread::msleep(5);
    }
    QThread::msleep(100);
    // The end has been heard but not handled when Stop runs, and after Stop it requests nothing.
    playback->Stop();
    runEventsFor(300);
    EXPECT_TRUE(host.playRequests.empty());

    // Play after Stop starts the same channel from its beginning; its end still counts.
    playback->Play();
    EXPECT_EQ(playback->CurrentChannel(), channel);
    ASSERT_TRUE(waitUntil([&] { return !host.playRequests.empty(); }, 3000));
    EXPECT_EQ(host.playRequests, std::vector<qint64>{-1});
    EXPECT_EQ(host.finishes, QStringList{"stopped.wav"});
}

TEST_F(PlaybackTest, RewindAndForwardMoveTenSecondsOrToTheEdges)
{
    host.file = tone("long.wav", 20.0);
    playback->GoreveBasla(false);
    ASSERT_GT(playback->TrackLength(), 0);

    struct Case
    {
        double from;
        bool forward;
        double to; // -1: the next track
    };
    // From 4 s, rewinding clamps at 0. From 12 s it goes to 2, and from 0 it stays at 0. Forward
    // from 5 goes to 15 and from 9.5 to 19.5. From 15, 25 s would pass the 20 s track, so it asks
    // for the next track.
    const Case cases[] = {
        {4.0, false, 0.0}, {12.0, false, 2.0}, {0.0, false, 0.0},
        {5.0, true, 15.0}, {9.5, true, 19.5},  {15.0, true, -1},
    };
    for (const Case& c : cases) {
        host.playRequests.clear();
        playback->CalanSarkininSaniyesiniDegistir(bytesAt(c.from));
        c.forward ? playback->FastForward() : playback->Rewind();
        if (c.to < 0) {
            EXPECT_EQ(host.playRequests, std::vector<qint64>{-1}) << c.from;
        } else {
            EXPECT_TRUE(host.playRequests.empty()) << c.from;
            // The check allows 1 ms around the expected place, so the move is exact in bytes.
            EXPECT_NEAR(secondsNow(), c.to, 0.001) << c.from << (c.forward ? " +" : " -");
        }
    }
}

TEST_F(PlaybackTest, TheSliderSeeksAndTheTimerShowsTheElapsedTime)
{
    host.file = tone("slider.wav", 8.0);
    playback->GoreveBasla(false);
    const int64_t length = playback->TrackLength();

    EXPECT_TRUE(playback->seekToSlider(25));
    // The slider has 50 steps, so step 25 on this 8 s track is byte length * 25 / 50, which is 4
    // s.
    EXPECT_EQ(audio::position(playback->CurrentChannel()), length * 25 / 50);
    TrackBarView view = playback->TimerTrackBarTimer();
    EXPECT_EQ(view.slider, 25);
    EXPECT_EQ(view.caption, "[00:04] slider.wav");

    playback->CalanSarkininSaniyesiniDegistir(bytesAt(7.99));
    view = playback->TimerTrackBarTimer();
    EXPECT_EQ(view.slider, 50);
    // At 7.99 s the caption shows 07, so seconds are cut down, not rounded. The slider shows its
    // last step, 50.
    EXPECT_EQ(view.caption, "[00:07] slider.wav");

    host.file.clear();
    // With no current file, seekToSlider refuses and returns false.
    EXPECT_FALSE(playback->seekToSlider(10));
}

TEST_F(PlaybackTest, StopGoesBackToTheStart)
{
    host.file = tone("stop.wav", 3.0);
    playback->GoreveBasla(true);
    ASSERT_TRUE(waitUntil([&] { return secondsNow() > 0.3; }, 3000));
    playback->Stop();
    EXPECT_TRUE(playback->Paused());
    EXPECT_TRUE(playback->Stopped());
    // Stop returns the position to 0 and reports both Paused and Stopped.
    EXPECT_EQ(audio::position(playback->CurrentChannel()), 0);
    EXPECT_EQ(host.playStates.back(), false);

    // Stopped until Play or a track start; a Pause in between changes nothing.
    playback->Pause();
    EXPECT_TRUE(playback->Stopped());
    playback->Play();
    EXPECT_FALSE(playback->Paused());
    EXPECT_FALSE(playback->Stopped());
    playback->Stop();
    // setPaused(false) clears Stopped without Play.
    playback->setPaused(false);
    EXPECT_FALSE(playback->Stopped());
}

TEST_F(PlaybackTest, APauseAtTheFirstSampleIsNotAStop)
{
    host.file = tone("early.wav", 3.0);
    playback->GoreveBasla(true);
    // A Pause at position 0, right after the start, must not count as a Stop.
    playback->Pause();
    EXPECT_TRUE(playback->Paused());
    EXPECT_FALSE(playback->Stopped());
}

TEST_F(PlaybackTest, ThePositionIsRememberedWhole)
{
    // A sparse WAV whose data runs past 2 GiB: the remembered position must come back
    // exactly, not cut to 32 bits.
    const QString big = dir.filePath("big.wav");
    {
        // 3,000,000,000 data bytes, more than 2^31.
        const int64_t dataBytes = int64_t(3) * 1000 * 1000 * 1000;
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        auto le32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto le16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f.write("RIFF");
        // 36 + 3e9 = 3,000,000,036 still fits in uint32.
        le32(uint32_t(36 + dataBytes));
        f.write("WAVEfmt ");
        le32(16);
        le16(1);
        le16(2);
        le32(44100);
        // The byte rate is 176400 and the block align is 4: 16-bit stereo at 44100 Hz.
        le32(44100 * 4);
        le16(4);
        le16(16);
        f.write("data");
        le32(uint32_t(dataBytes));
        // Resizing instead of writing makes a file of the full size without writing the 3 GB of
        // data.
        ASSERT_TRUE(f.resize(44 + dataBytes));
    }
    host.file = big;
    playback->GoreveBasla(false);
    ASSERT_GT(playback->TrackLength(), int64_t(1) << 31);
    // 2,500,000,000 / 4 = 625,000,000 frames exactly, so the place is on a frame boundary.
    const int64_t far = 2'500'000'000; // a whole frame, past 2 GiB
    playback->CalanSarkininSaniyesiniDegistir(far);
    // SarkiSaniyeHatirla writes the current byte position to LastPlayedTime, and it is read back
    // as a decimal string.
    playback->SarkiSaniyeHatirla();

    SettingsStore reread(dir.filePath("settings.ini"));
    EXPECT_EQ(reread.readString("LastPlayedTime"), "2500000000");
    const int64_t stored = reread.readInt64("LastPlayedTime", 0);
    // Reopening and seeking to the reread value must land on the same byte.
    playback->GoreveBasla(false);
    playback->CalanSarkininSaniyesiniDegistir(stored);
    EXPECT_EQ(audio::position(playback->CurrentChannel()), far);

    // A value an older version stored (32 bits) reads the same.
    reread.writeString("LastPlayedTime", "123456788");
    // A value below 2^31 must read back unchanged too.
    EXPECT_EQ(reread.readInt64("LastPlayedTime", 0), 123456788);
}

TEST_F(PlaybackTest, SelectingTheEngineInForceDoesNothing)
{
    host.file = tone("engine.wav", 2.0);
    playback->GoreveBasla(true);
    const audio::Handle channel = playback->CurrentChannel();
    host.playStates.clear();
    // Choosing the engine already in use returns false. It touches neither the channel nor the
    // play states, and it writes no Engine setting.
    EXPECT_FALSE(playback->selectEngine(EngineKind::Bass));
    EXPECT_TRUE(host.playStates.empty());
    EXPECT_EQ(playback->CurrentChannel(), channel);
    EXPECT_EQ(audio::isActive(channel), audio::ActiveState::Playing);
    EXPECT_FALSE(settings->valueExists("Engine"));
}

TEST_F(PlaybackTest, SwitchingEnginesBeforeAnyTrackReportsTheEmptyPath)
{
    // Each switch stores the engine name and then tries to open the empty current path. Each
    // engine reports that in its own form of message.
    EXPECT_TRUE(playback->selectEngine(EngineKind::MPlayer));
    EXPECT_EQ(settings->readString("Engine"), "MPlayer");
    EXPECT_TRUE(playback->selectEngine(EngineKind::Bass));
    EXPECT_EQ(settings->readString("Engine"), "Bass");
    ASSERT_EQ(host.messages.size(), 2) << host.messages.join('|').toStdString();
    EXPECT_TRUE(host.messages[0].startsWith("Error: ")) << host.messages[0].toStdString();
    EXPECT_TRUE(host.messages[0].endsWith("\r\rFilename: "));
    EXPECT_EQ(host.messages[1], "Error No: 2\rCan't open the file!\r\rFilename: ");
}

TEST_F(PlaybackTest, ReinitialisingTheOutputKeepsThePlaceAndThePauseState)
{
    host.file = tone("reinit.wav", 10.0);
    playback->GoreveBasla(true);
    playback->CalanSarkininSaniyesiniDegistir(bytesAt(6.0));
    playback->Pause();
    // BassKapatAc keeps the place within 50 ms and keeps the pause. It also stores LastPlayedTime
    // as the exact byte position.
    playback->BassKapatAc();
    EXPECT_NEAR(secondsNow(), 6.0, 0.05);
    EXPECT_NE(audio::isActive(playback->CurrentChannel()), audio::ActiveState::Playing);
    EXPECT_EQ(settings->readInt64("LastPlayedTime", 0), bytesAt(6.0));

    playback->Play();
    EXPECT_EQ(audio::isActive(playback->CurrentChannel()), audio::ActiveState::Playing);
}

TEST_F(PlaybackTest, OnTheMediaPlayerTheEndAlwaysMovesOnAndRewindPlays)
{
    playback->setInitialEngine(EngineKind::MPlayer);
    host.file = tone("mplayer.wav", 12.0);
    host.loop = true; // "Loop" does nothing on this engine
    playback->GoreveBasla(true);
    ASSERT_TRUE(waitUntil([&] { return playback->TrackLength() > 0; }, 5000));
    // On this engine TrackLength is in milliseconds: about 12000 for 12 s.
    EXPECT_NEAR(double(playback->TrackLength()), 12000.0, 50.0);
    EXPECT_TRUE(playback->TimerTrackBarTimer().caption.startsWith("MPlayer [00:0"));

    playback->Pause();
    playback->Rewind();
    // Rewind while paused, within 10 s of the start, goes to 0.
    EXPECT_EQ(playback->mediaPlayer().position(), 0);
    // 11500 ms is half a second before the end. The end then asks for the next track even though
    // loop is set.
    playback->CalanSarkininSaniyesiniDegistir(11500);
    ASSERT_TRUE(waitUntil([&] { return !host.playRequests.empty(); }, 5000));
    EXPECT_EQ(host.playRequests, std::vector<qint64>{-1});
    EXPECT_EQ(host.finishes, QStringList{"mplayer.wav"});
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join('|').toStdString();
}

TEST_F(PlaybackTest, TheHiddenUnloadAndLoadEntriesCloseAndReopenTheOutput)
{
    host.file = tone("manual.wav", 5.0);
    playback->GoreveBasla(true);
    playback->UnloadBass();
    // UnloadBass drops the channel. Without an open output the library reports no output volume.
    EXPECT_EQ(playback->CurrentChannel(), 0u);
    EXPECT_FALSE(audio::outputVolumeSupported()); // no output open
    playback->LoadBass();
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join('|').toStdString();
    // LoadBass opens the output again and the track plays with no message.
    EXPECT_EQ(audio::isActive(playback->CurrentChannel()), audio::ActiveState::Playing);
}

} // namespace

int main(int argc, char** argv)
{
    // The application object is made before any test runs, since the tests spin the Qt event loop.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The result of the test run becomes the process's exit code.
    return RUN_ALL_TESTS();
}
