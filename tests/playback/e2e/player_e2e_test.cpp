// The player as a user runs it: the real program from a copy of the program folder, a folder
// of tones of distinct pitches, and the wav output to hear in which order they played.
#include "PlayerRun.h"
#include "QtPrinters.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

using namespace velmora::test;

namespace {

constexpr int kSecond = 1000;
const int64_t kBytesPerSecond = 44100 * 4;

// List order from a fresh start begins at the second entry and wraps around after the last;
// every start and every natural end is counted, an apostrophe in the name included.
TEST(Player, PlaysInListOrderAndWrapsAround)
{
    PlayerRun run;
    ASSERT_TRUE(run.isValid());
    run.addTone("1a.wav", 400, 0.5);
    const QString second = run.addTone("2 it's.wav", 600, 0.5);
    run.addTone("3c.flac", 800, 0.5);
    run.writeSettings({"SourceDirectory=" + run.musicFolder(), "Shuffle=OFF"});
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitForTones(4, 15 * kSecond)) << describe(run.heard());
    ASSERT_TRUE(run.stop()) << run.output().toStdString();

    const std::vector<Heard> heard = run.heard();
    const std::vector<int> order = toneOrder(heard, {400, 600, 800});
    ASSERT_GE(order.size(), 4u) << describe(heard);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 4),
              (std::vector<int>{600, 800, 400, 600}))
        << describe(heard);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(heard[i].seconds, 0.5, 0.05) << describe(heard);
    }

    const auto apostrophe = run.stats("2 it's.wav");
    ASSERT_TRUE(apostrophe.has_value());
    EXPECT_EQ(apostrophe->start, 2);
    EXPECT_EQ(apostrophe->finish, 2);
    const auto first = run.stats("1a.wav");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->start, 1);
    EXPECT_EQ(first->finish, 1);
    EXPECT_EQ(run.statsRowCount(), 3);
    EXPECT_TRUE(run.setting("LastPlayedFilename").startsWith(run.musicFolder()));
    EXPECT_EQ(run.setting("SourceDirectory"), run.musicFolder());
}

// Shuffle: a round of every entry once in random order, then the same round again.
TEST(Player, ShufflesOneRoundThenReplaysIt)
{
    PlayerRun run;
    ASSERT_TRUE(run.isValid());
    run.addTone("a.wav", 400, 0.4);
    run.addTone("b.wav", 600, 0.4);
    run.addTone("c.wav", 800, 0.4);
    run.writeSettings({"SourceDirectory=" + run.musicFolder()});
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitForTones(6, 20 * kSecond)) << describe(run.heard());
    ASSERT_TRUE(run.stop());

    const std::vector<int> order = toneOrder(run.heard(), {400, 600, 800});
    ASSERT_GE(order.size(), 6u) << describe(run.heard());
    std::vector<int> round(order.begin(), order.begin() + 3);
    std::vector<int> sorted = round;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{400, 600, 800})) << describe(run.heard());
    EXPECT_EQ(std::vector<int>(order.begin() + 3, order.begin() + 6), round)
        << describe(run.heard());
}

// The last file resumes at the byte position remembered in LastPlayedTime; then the list goes
// on. The position the program leaves behind is a byte position of the file it played.
TEST(Player, ResumesTheLastFileAtItsBytePosition)
{
    PlayerRun run;
    ASSERT_TRUE(run.isValid());
    const QString longTone = run.addTone("1long.wav", 400, 3.0);
    run.addTone("2short.wav", 800, 0.4);
    run.writeSettings({"SourceDirectory=" + run.musicFolder(), "Shuffle=OFF",
                       "LastPlayedFilename=" + longTone,
                       "LastPlayedTime=" + QString::number(2 * kBytesPerSecond)});
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitForTones(2, 15 * kSecond)) << describe(run.heard());
    // Stop a little into the long tone's next pass (the list wraps to it).
    ASSERT_TRUE(run.runner().waitFor([&] { return run.heard().size() >= 3; }, 5 * kSecond));
    QThread::msleep(500);
    ASSERT_TRUE(run.stop());

    const std::vector<Heard> heard = run.heard();
    EXPECT_EQ(toneOrder(heard, {400, 800}), (std::vector<int>{400, 800, 400})) << describe(heard);
    EXPECT_NEAR(heard[0].seconds, 1.0, 0.06) << describe(heard);
    EXPECT_EQ(run.setting("LastPlayedFilename"), longTone);
    const qint64 stored = run.setting("LastPlayedTime").toLongLong();
    EXPECT_GT(stored, kBytesPerSecond / 4) << run.setting("LastPlayedTime").toStdString();
    EXPECT_LT(stored, 2 * kBytesPerSecond);
    EXPECT_EQ(stored % 4, 0); // a whole stereo frame
}

// "Loop" plays the same entry again at each end, counting a finish and a start each time.
TEST(Player, LoopRepeatsTheSameEntry)
{
    PlayerRun run;
    ASSERT_TRUE(run.isValid());
    run.addTone("1a.wav", 400, 0.4);
    run.addTone("2b.wav", 800, 0.4);
    run.writeSettings({"SourceDirectory=" + run.musicFolder(), "Shuffle=OFF", "Loop=ON"});
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitForTones(3, 15 * kSecond)) << describe(run.heard());
    ASSERT_TRUE(run.stop());

    const std::vector<int> order = toneOrder(run.heard(), {400, 800});
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3),
              (std::vector<int>{800, 800, 800}));
    const auto looped = run.stats("2b.wav");
    ASSERT_TRUE(looped.has_value());
    EXPECT_GE(looped->start, 3);
    EXPECT_GE(looped->finish, 3);
    EXPECT_LE(looped->start - looped->finish, 1);
    EXPECT_FALSE(run.stats("1a.wav").has_value());
}

// A file that cannot be opened shows its message (which does not stop the program), and no
// other track starts on its own; the start was counted, no finish.
TEST(Player, ACorruptFileIsReportedAndThePlayerWaits)
{
    PlayerRun run;
    ASSERT_TRUE(run.isValid());
    run.addTone("1a.wav", 400, 0.4);
    const QString bad = run.addFile("2bad.mp3", QByteArray(16384, 'x'));
    run.addTone("3c.wav", 800, 0.4);
    run.writeSettings({"SourceDirectory=" + run.musicFolder(), "Shuffle=OFF"});
    ASSERT_TRUE(run.start());
    const QString shown = "message box [ERROR]: Error No: ";
    ASSERT_TRUE(run.runner().waitFor([&] { return run.output().contains(shown); }, 10 * kSecond))
        << run.output().toStdString();
    QThread::msleep(1500);
    EXPECT_TRUE(run.heard().empty()) << describe(run.heard());
    ASSERT_TRUE(run.stop()) << run.output().toStdString();

    const QString output = run.output();
    const QString line = output.mid(output.indexOf(shown)).section('\n', 0, 0);
    EXPECT_TRUE(line == shown + "41\\rUnsupported file format!\\r\\rFilename: " + bad ||
                line == shown + "44\\rCodec is not available/supported!\\r\\rFilename: " + bad)
        << line.toStdString();
    const auto counted = run.stats("2bad.mp3");
    ASSERT_TRUE(counted.has_value());
    EXPECT_EQ(counted->start, 1);
    EXPECT_EQ(counted->finish, 0);
    EXPECT_EQ(run.setting("LastPlayedFilename"), bad);
}

// FFmpeg's decoders are a module of the program folder. Without it, or with a broken one, their
// files give the usual message for a missing codec and the program carries on.
TEST(Player, WithoutTheDecodersModuleItsFilesGiveTheCodecMessage)
{
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken module" : "no module");
        PlayerRun run;
        ASSERT_TRUE(run.isValid());
        const QString tone = run.addTone("1a.wav", 400, 0.4);
        run.writeSettings({"SourceDirectory=" + run.musicFolder(), "Shuffle=OFF"});
        const QString module = run.runner().programFolder() + "/velmora-ffmpeg.so";
        ASSERT_TRUE(QFile::remove(module));
        if (broken) {
            QFile f(module);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        }
        ASSERT_TRUE(run.start());
        const QString shown = "message box [ERROR]: Error No: 44\\rCodec is not "
                              "available/supported!\\r\\rFilename: " +
                              tone + "\n";
        ASSERT_TRUE(
            run.runner().waitFor([&] { return run.output().contains(shown); }, 10 * kSecond))
            << run.output().toStdString();
        EXPECT_TRUE(run.output().contains("FFmpeg's decoders are not available"))
            << run.output().toStdString();
        EXPECT_TRUE(run.heard().empty()) << describe(run.heard());
        ASSERT_TRUE(run.stop()) << run.output().toStdString();
    }
}

} // namespace
