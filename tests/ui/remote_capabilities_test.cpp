// What the whole player tells the desktop it can do (CanGoNext, CanGoPrevious, CanPlay,
// CanPause, CanSeek), read over a private session bus as a media widget reads it: with an empty
// music list, in list order, in shuffle, and on the media-player engine.

#include "BusClient.h"
#include "BusTestMain.h"
#include "PlayerFixture.h"

#include "ui/MprisService.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnectionInterface>
#include <QTest>

using namespace velmora;
using velmora::test::BusClient;
using velmora::test::PlayerFixture;

namespace {

// The tests dereference this, so it must already point at the bus that runOnPrivateBus runs them
// on.
velmora::test::PrivateSessionBus* privateBus = nullptr;
const QString kService = MprisService::kServiceName;

using Capabilities = QMap<QString, bool>;

// All five flags come from one read of the player's properties; a flag that is missing reads as
// false.
Capabilities capabilities(BusClient& client)
{
    const QVariantMap player = client.player(kService);
    Capabilities can;
    for (const char* name : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek"}) {
        can.insert(name, player.value(name).toBool());
    }
    return can;
}

// CanPause always mirrors CanPlay, so all(true, true, true, true) expects all five flags to be
// true.
Capabilities all(bool next, bool previous, bool play, bool seek)
{
    return {{"CanGoNext", next},
            {"CanGoPrevious", previous},
            {"CanPlay", play},
            {"CanPause", play},
            {"CanSeek", seek}};
}

} // namespace

class RemoteCapabilitiesTest : public QObject
{
    Q_OBJECT
private slots:
    void anEmptyListOffersNothing();
    void aPlayingListOffersEverything();
    void shuffleGoesBackOnlyThroughItsHistory();
    void theMediaPlayerEngineSeeksOnceLoaded();
};

void RemoteCapabilitiesTest::anEmptyListOffersNothing()
{
    PlayerFixture p;
    p.start();
    BusClient client(privateBus->address(), "empty");
    QVERIFY(client.bus().interface()->isServiceRegistered(kService));
    // After 300 ms the scan has ended, so the flags describe an empty list rather than the moment
    // before scanning.
    velmora::test::processEventsFor(300); // the scan of the empty folder ends
    QCOMPARE(capabilities(client), all(false, false, false, false));
    // Even with nothing to play, CanControl stays true.
    QCOMPARE(client.player(kService).value("CanControl").toBool(), true);
}

void RemoteCapabilitiesTest::aPlayingListOffersEverything()
{
    PlayerFixture p;
    QVERIFY(velmora::test::makeTone(p.music("a.wav"), 500, 3.0));
    QVERIFY(velmora::test::makeTone(p.music("b.wav"), 700, 3.0));
    p.start();
    QVERIFY(p.waitForTrack("b.wav"));
    BusClient client(privateBus->address(), "list");
    QCOMPARE(capabilities(client), all(true, true, true, true));
    // After Stop, the flags are expected to stay exactly as they were while playing.
    p.actions().Stop1->trigger(); // a stopped track can still be played and moved in
    QCOMPARE(capabilities(client), all(true, true, true, true));
}

void RemoteCapabilitiesTest::shuffleGoesBackOnlyThroughItsHistory()
{
    PlayerFixture p;
    QVERIFY(velmora::test::makeTone(p.music("a.wav"), 500, 3.0));
    QVERIFY(velmora::test::makeTone(p.music("b.wav"), 700, 3.0));
    p.start({"Shuffle=ON"});
    // Waits until p.channel() is nonzero; with shuffle and no history yet, CanGoPrevious must be
    // false.
    QVERIFY(velmora::test::processEventsUntil([&] { return p.channel() != 0; }));
    BusClient client(privateBus->address(), "shuffle");
    QCOMPARE(capabilities(client).value("CanGoPrevious"), false);
    const QString first = p.selection().CurrentFile();
    p.actions().Next1->trigger();
    QVERIFY(velmora::test::processEventsUntil(
        [&] { return p.selection().CurrentFile() != first && p.channel() != 0; }));
    // One Next puts a track in the history, so going back becomes possible and every flag is true.
    QCOMPARE(capabilities(client), all(true, true, true, true));
}

void RemoteCapabilitiesTest::theMediaPlayerEngineSeeksOnceLoaded()
{
    PlayerFixture p;
    QVERIFY(velmora::test::makeTone(p.music("a.wav"), 500, 3.0));
    QVERIFY(velmora::test::makeTone(p.music("b.wav"), 700, 3.0));
    p.start({"Engine=MPlayer"});
    BusClient client(privateBus->address(), "mplayer");
    // On this engine CanSeek turns true only once the file is loaded, so it is polled for up to 10
    // s before the other flags are compared.
    QVERIFY(velmora::test::processEventsUntil([&] { return capabilities(client).value("CanSeek"); },
                                              10000));
    QCOMPARE(capabilities(client), all(true, true, true, true));
    QCOMPARE(p.selection().CurrentFileName(), QString("b.wav"));
}

int main(int argc, char* argv[])
{
    // Every test above runs on the one private bus whose address privateBus holds.
    return velmora::test::runOnPrivateBus<RemoteCapabilitiesTest>(argc, argv, privateBus);
}

#include "remote_capabilities_test.moc"
