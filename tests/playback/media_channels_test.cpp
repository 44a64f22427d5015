// The channel modes on the "MPlayer" engine, heard through a private PulseAudio null sink: the
// media player's own stream at the sound server gets the per-side volume, so Left silences the
// right side and Right the left one, also for the stream of the next file, and Stereo brings
// both back.
#include "PlayerFixture.h"
#include "PrivatePulse.h"

#include <QAction>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace velmora;
using namespace velmora::test;

namespace {

struct Sides
{
    double left = -INFINITY;
    double right = -INFINITY;
};

// The level of each side over a recording, leaving out its first 50 ms (what the sink had
// mixed before the recorder joined).
Sides levels(const Pcm& pcm)
{
    const int64_t skip = 2205;
    if (pcm.frames() <= skip + 4410) {
        return {};
    }
    return {rmsDb(extract(pcm, 0, skip)), rmsDb(extract(pcm, 1, skip))};
}

} // namespace

class MediaChannelsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void channelModesMuteASideOfTheMediaPlayer();

private:
    // The volumes the server holds for this process's streams other than the library's own,
    // as "left%/right%" texts.
    QStringList mediaStreamVolumes() const;
    Sides listen(int ms) const;

    std::unique_ptr<PrivatePulse> pulse_;
};

void MediaChannelsTest::init()
{
    pulse_ =
        std::make_unique<PrivatePulse>(std::vector<std::pair<QString, QString>>{{"null", "Null"}});
    QVERIFY2(pulse_->running(), qPrintable(pulse_->error()));
}

void MediaChannelsTest::cleanup()
{
    pulse_.reset();
}

QStringList MediaChannelsTest::mediaStreamVolumes() const
{
    // Blocks of "Sink Input #n" with their volume line and properties.
    const QString list = QString::fromUtf8(pulse_->pactl({"list", "sink-inputs"}).output);
    QStringList volumes;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (const QString& block : list.split("Sink Input #", Qt::SkipEmptyParts)) {
        if (!block.contains("application.process.id = \"" + pid + "\"") ||
            block.contains("media.name = \"Velmora Music Player\"")) {
            continue;
        }
        const QRegularExpression volume(
            R"(Volume: front-left: \d+ / +(\d+)% .*front-right: \d+ / +(\d+)%)");
        const QRegularExpressionMatch m = volume.match(block);
        volumes << (m.hasMatch() ? m.captured(1) + "/" + m.captured(2) : QString("?"));
    }
    return volumes;
}

Sides MediaChannelsTest::listen(int ms) const
{
    auto recording = pulse_->record("null.monitor");
    processEventsFor(ms);
    return levels(recording->stop());
}

void MediaChannelsTest::channelModesMuteASideOfTheMediaPlayer()
{
    PlayerFixture p;
    QVERIFY(makeTone(p.music("a.wav"), 440, 30));
    QVERIFY(makeTone(p.music("b.wav"), 660, 30));
    p.start({"Engine=MPlayer"}, "pulse");
    playback::MediaPlayerEngine& media = p.playback().mediaPlayer();
    QVERIFY(processEventsUntil([&] { return media.position() > 200; }, 10000));
    const QString first = p.selection().CurrentFileName();

    // Stereo at the start: both sides sound.
    QVERIFY(processEventsUntil([&] { return mediaStreamVolumes().size() == 1; }));
    Sides heard = listen(600);
    QCOMPARE_GT(heard.left, -15.0);
    QCOMPARE_GT(heard.right, -15.0);

    p.actions().LeftChannel->trigger();
    QCOMPARE(mediaStreamVolumes(), QStringList{"100/0"});
    heard = listen(600);
    QCOMPARE_GT(heard.left, -15.0);
    QCOMPARE_LT(heard.right, -80.0);

    p.actions().RightChannel->trigger();
    QCOMPARE(mediaStreamVolumes(), QStringList{"0/100"});
    heard = listen(600);
    QCOMPARE_LT(heard.left, -80.0);
    QCOMPARE_GT(heard.right, -15.0);

    // The next file has a stream of its own, which gets the same volume.
    p.actions().Next1->trigger();
    QVERIFY(processEventsUntil(
        [&] { return p.selection().CurrentFileName() != first && media.position() > 200; }, 10000));
    QVERIFY(processEventsUntil([&] { return mediaStreamVolumes() == QStringList{"0/100"}; }));
    heard = listen(600);
    QCOMPARE_LT(heard.left, -80.0);
    QCOMPARE_GT(heard.right, -15.0);

    p.actions().Stereo->trigger();
    QCOMPARE(mediaStreamVolumes(), QStringList{"100/100"});
    heard = listen(600);
    QCOMPARE_GT(heard.left, -15.0);
    QCOMPARE_GT(heard.right, -15.0);
}

QTEST_MAIN(MediaChannelsTest)
#include "media_channels_test.moc"
