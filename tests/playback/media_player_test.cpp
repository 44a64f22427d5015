// The "MPlayer" engine on the system media stack: loading, length in milliseconds, a position
// asked for while loading, the end of the media, and failures.
#include "QtPrinters.h"
#include "RecordingHost.h"
#include "Tools.h"
#include "playback/MediaPlayerEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora::playback;
using namespace velmora::test;

namespace {

class MediaPlayerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    MediaPlayerEngine engine;
};

TEST_F(MediaPlayerTest, PlaysToTheEndAndSaysSo)
{
    const QString path = dir.filePath("tone.wav");
    ASSERT_TRUE(makeTone(path, 440, 0.6));
    QSignalSpy ended(&engine, &MediaPlayerEngine::endOfMedia);
    QSignalSpy failed(&engine, &MediaPlayerEngine::failed);
    engine.open(path);
    engine.play();
    ASSERT_TRUE(waitUntil([&] { return engine.length() > 0; }, 5000));
    EXPECT_NEAR(double(engine.length()), 600.0, 30.0);
    ASSERT_TRUE(waitUntil([&] { return ended.count() > 0; }, 5000)) << failed.count();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(failed.count(), 0);
}
TEST_F(MediaPlayerTest, APositionAskedForWhileLoadingIsTakenOnceLoaded)
{
    const QString path = dir.filePath("long.wav");
    ASSERT_TRUE(makeTone(path, 440, 6.0));
    engine.open(path);
    engine.setPosition(4000);
    engine.play();
    ASSERT_TRUE(waitUntil([&] { return engine.position() >= 4000; }, 5000)) << engine.position();
    EXPECT_LT(engine.position(), 5500);
}

TEST_F(MediaPlayerTest, FilesThatCannotPlayAreReported)
{
    const QString garbage = dir.filePath("garbage.mp3");
    QFile g(garbage);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(QByteArray(8192, 'x'));
    g.close();
    for (const QString& path : {garbage, dir.filePath("missing.wav"), QString()}) {
        QSignalSpy failed(&engine, &MediaPlayerEngine::failed);
        QSignalSpy ended(&engine, &MediaPlayerEngine::endOfMedia);
        engine.open(path);
        engine.play();
        EXPECT_TRUE(waitUntil([&] { return failed.count() > 0; }, 5000)) << path.toStdString();
        EXPECT_FALSE(failed.isEmpty() || failed.first().first().toString().isEmpty());
        EXPECT_EQ(ended.count(), 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
