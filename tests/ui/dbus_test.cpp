// The player on a real (private) session bus: the MPRIS remote called from another connection,
// and the balloons sent to a notification server on the bus.

#include "BusTestMain.h"
#include "UiFixture.h"

#include "ui/DesktopNotifier.h"
#include "ui/MprisService.h"
#include "ui/PlayerStatus.h"

#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using namespace velmora;
using velmora::test::UiFixture;

namespace {

// main hands this pointer to runOnPrivateBus, and otherConnection dereferences it, so every test
// relies on it having been set by the time the test runs.
velmora::test::PrivateSessionBus* privateBus = nullptr;

// A PlayerStatus whose answers are plain fields that a test sets directly. reportsTheCurrentFile
// changes fields between two GetAll calls and sees the new values, so the service asks on every
// read rather than keeping a copy. With the defaults (empty file, paused, not stopped),
// PlaybackStatus reads "Stopped".
struct FakeStatus : PlayerStatus
{
    QString currentFile() const override { return file; }
    qint64 positionMs() const override { return position; }
    qint64 lengthMs() const override { return length; }
    bool isPaused() const override { return paused; }
    bool isStopped() const override { return stopped; }
    bool canGoNext() const override { return next; }
    bool canGoPrevious() const override { return previous; }
    bool isSeekable() const override { return seekable; }

    QString file;
    // Times here are in milliseconds, while the remote speaks microseconds: a position of 5000 is
    // reported as 5000000.
    qint64 position = 0;
    qint64 length = 0;
    bool paused = true;
    bool stopped = false;
    bool next = true;
    bool previous = true;
    bool seekable = true;
};

// A second connection to the bus: calls from it travel through the bus daemon, as a
// desktop's calls do. Calls are asynchronous so that the service in this process can answer.
QDBusConnection otherConnection(const QString& name)
{
    return QDBusConnection::connectToBus(privateBus->address(), name);
}

// Spins the event loop until the reply arrives or 5 s pass. isFinished is checked first so that a
// reply which is already in does not wait for a signal. On timeout it returns a default message,
// which is not a ReplyMessage, so callers that compare the type fail instead of hanging.
QDBusMessage callAndWait(QDBusConnection& connection, const QDBusMessage& call)
{
    QDBusPendingCall pending = connection.asyncCall(call);
    QDBusPendingCallWatcher watcher(pending);
    QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
    if (!pending.isFinished() && !finished.wait(5000)) {
        return {};
    }
    return pending.reply();
}

// Calls a method of the MPRIS Player interface with positional arguments. It gives back the reply,
// an error message, or an empty message on timeout.
QDBusMessage callPlayer(QDBusConnection& c, const QString& method, const QVariantList& args = {})
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(MprisService::kServiceName, MprisService::kObjectPath,
                                       QStringLiteral("org.mpris.MediaPlayer2.Player"), method);
    call.setArguments(args);
    return callAndWait(c, call);
}

// Fetches every property of one interface through Properties.GetAll. An error or a timeout yields
// an empty map, so later value() lookups give invalid variants and the comparisons fail. The a{sv}
// reply arrives as a QDBusArgument, hence qdbus_cast.
QVariantMap allProperties(QDBusConnection& c, const QString& interface)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        MprisService::kServiceName, MprisService::kObjectPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    call << interface;
    const QDBusMessage reply = callAndWait(c, call);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return {};
    }
    return qdbus_cast<QVariantMap>(reply.arguments().at(0));
}

// A desktop's notification server, as far as the player uses it.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call as the server received it: sender name, id to replace, summary and body.
    struct Call
    {
        QString app;
        uint replaces;
        QString summary;
        QString body;
    };
    // Notify calls in the order they arrived.
    QList<Call> calls;
    // Ids passed to CloseNotification, in order.
    QList<uint> closed;
    // Decides whether body-markup is advertised. balloonBodyIsPlainTextWithoutMarkup clears it and
    // expects the body left unescaped.
    bool markup = true;

public slots:
    QStringList GetCapabilities()
    {
        return markup ? QStringList{"body", "body-markup"} : QStringList{"body"};
    }
    // Icon, actions, hints and timeout are ignored. A nonzero replaces id is returned as is;
    // otherwise the id is 40 plus the count after appending, so the first new balloon gets 41,
    // which the later calls then replace and close.
    uint Notify(const QString& app, uint replaces, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int)
    {
        calls.append({app, replaces, summary, body});
        return replaces != 0 ? replaces : uint(40 + calls.size());
    }
    void CloseNotification(uint id) { closed.append(id); }
};

// Hears the remote's PropertiesChanged signals, as a desktop's player widget does.
class PropertiesListener : public QObject
{
    Q_OBJECT
public:
    // The changed-properties map of each PropertiesChanged signal, in order; the invalidated list
    // is dropped.
    QList<QVariantMap> changes;

public slots:
    void onChanged(const QString&, const QVariantMap& changed, const QStringList&)
    {
        changes.append(changed);
    }
};

} // namespace

// Each test builds its own UiFixture, FakeStatus and service, and its own named client connection,
// which it drops again with disconnectFromBus before returning.
class DbusTest : public QObject
{
    Q_OBJECT
private slots:
    void mprisIsOnTheBusUnderItsName();
    void remoteCommandsTriggerTheMenuEntries_data();
    void remoteCommandsTriggerTheMenuEntries();
    void reportsTheCurrentFile();
    void seekingAsksThePlayerToMove();
    void remoteSettingsGoThroughTheSameEntries();
    void remoteValuesOfTheWrongKindAreRefused_data();
    void remoteValuesOfTheWrongKindAreRefused();
    void changesAreAnnounced();
    void eachReportedValueIsAnnouncedWhenItChanges_data();
    void eachReportedValueIsAnnouncedWhenItChanges();
    void balloonsGoToTheNotificationServer();
    void balloonBodyIsPlainTextWithoutMarkup();
    void withoutAServerTheTrayShowsTheBalloon();
};

void DbusTest::mprisIsOnTheBusUnderItsName()
{
    UiFixture ui;
    FakeStatus status;
    MprisService mpris(ui.actions, ui.state, *ui.form, status);
    // publish() without an argument takes the base name, since no other instance holds it yet.
    QVERIFY(mpris.publish());
    QCOMPARE(mpris.serviceName(), QString("org.mpris.MediaPlayer2.velmora"));

    // The check goes through an independent connection, so it is the bus daemon that answers
    // whether the name is owned.
    QDBusConnection client = otherConnection("names");
    QVERIFY(client.interface()->isServiceRegistered(MprisService::kServiceName));
    const QVariantMap root = allProperties(client, QStringLiteral("org.mpris.MediaPlayer2"));
    QCOMPARE(root.value("Identity").toString(), QApplication::applicationDisplayName());
    QCOMPARE(root.value("DesktopEntry").toString(), QString("com.orvante.velmora"));
    QCOMPARE(root.value("CanQuit").toBool(), true);
    QCOMPARE(root.value("CanRaise").toBool(), true);

    // A second instance takes a name of its own.
    MprisService second(ui.actions, ui.state, *ui.form, status);
    QDBusConnection secondBus = otherConnection("second");
    // The first service still owns the base name, so publishing a second one on another connection
    // must fall back to a name with the instance suffix.
    QVERIFY(second.publish(secondBus));
    QVERIFY(second.serviceName().startsWith("org.mpris.MediaPlayer2.velmora.instance"));
    // Named connections stay in Qt's registry until they are disconnected by name.
    QDBusConnection::disconnectFromBus("names");
    QDBusConnection::disconnectFromBus("second");
}

// "playing" drives both the fake status and the window state, and "fired" lists the object names
// of the actions expected to trigger. Play while playing and Pause while paused must fire nothing,
// and PlayPause picks Play1 or Pause1 from the current state.
void DbusTest::remoteCommandsTriggerTheMenuEntries_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QStringList>("fired");
    QTest::newRow("PlayPause while stopped") << "PlayPause" << false << QStringList{"Play1"};
    QTest::newRow("PlayPause while playing") << "PlayPause" << true << QStringList{"Pause1"};
    QTest::newRow("Play while paused") << "Play" << false << QStringList{"Play1"};
    QTest::newRow("Play while playing") << "Play" << true << QStringList{};
    QTest::newRow("Pause while playing") << "Pause" << true << QStringList{"Pause1"};
    QTest::newRow("Pause while paused") << "Pause" << false << QStringList{};
    QTest::newRow("Stop") << "Stop" << true << QStringList{"Stop1"};
    QTest::newRow("Next") << "Next" << true << QStringList{"Next1"};
    QTest::newRow("Previous") << "Previous" << true << QStringList{"Previous1"};
}

void DbusTest::remoteCommandsTriggerTheMenuEntries()
{
    QFETCH(QString, method);
    QFETCH(bool, playing);
    UiFixture ui;
    FakeStatus status;
    status.file = QStringLiteral("/music/a.mp3");
    status.position = 3000;
    status.paused = !playing;
    // Puts the window's button state in step with status.paused for this row.
    ui.state.setButtonsVisible(!playing, playing);
    MprisService mpris(ui.actions, ui.state, *ui.form, status);
    QVERIFY(mpris.publish());
    QStringList fired;
    for (QAction* a : {ui.actions.Play1, ui.actions.Pause1, ui.actions.Stop1, ui.actions.Next1,
                       ui.actions.Previous1}) {
        // Names are appended in trigger order, so QTEST also proves that no other entry fired; the
        // empty rows prove that nothing ran at all.
        connect(a, &QAction::triggered, this, [&fired, a] { fired.append(a->objectName()); });
    }
    QDBusConnection client = otherConnection("commands");
    const QDBusMessage reply = callPlayer(client, method);
    // Even the rows that trigger nothing must answer with a normal reply, not an error.
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QTEST(fired, "fired");
    QDBusConnection::disconnectFromBus("commands");
}

void DbusTest::reportsTheCurrentFile()
{
    UiFixture ui;
    FakeStatus status;
    MprisService mpris(ui.actions, ui.state, *ui.form, status);
    QVERIFY(mpris.publish());
    QDBusConnection client = otherConnection("report");

    // The file is still empty here, which is reported as Stopped even though stopped is false.
    QVariantMap player = allProperties(client, QStringLiteral("org.mpris.MediaPlayer2.Player"));
    QCOMPARE(player.value("PlaybackStatus").toString(), QString("Stopped"));

    status.file = QStringLiteral("/music/Tom & Jerry.live.flac");
    status.length = 200000;
    status.position = 5000;
    status.paused = false;
    player = allProperties(client, QStringLiteral("org.mpris.MediaPlayer2.Player"));
    QCOMPARE(player.value("PlaybackStatus").toString(), QString("Playing"));
    // 5000 ms becomes 5000000 µs.
    QCOMPARE(player.value("Position").toLongLong(), 5000000);
    QCOMPARE(player.value("CanSeek").toBool(), true);
    const QVariantMap metadata = qdbus_cast<QVariantMap>(player.value("Metadata"));
    // Only the last extension is dropped from the file name: "Tom & Jerry.live.flac" gives "Tom &
    // Jerry.live".
    QCOMPARE(metadata.value("xesam:title").toString(), QString("Tom & Jerry.live"));
    QCOMPARE(metadata.value("xesam:url").toString(),
             QString("file:///music/Tom%20&%20Jerry.live.flac"));
    // 200000 ms becomes 200000000 µs.
    QCOMPARE(metadata.value("mpris:length").toLongLong(), 200000000);
    const QString trackId = qdbus_cast<QDBusObjectPath>(metadata.value("mpris:trackid")).path();
    QVERIFY2(trackId.startsWith("/org/velmora/track/"), qPrintable(trackId));

    status.paused = true; // paused in the middle
    player = allProperties(client, QStringLiteral("org.mpris.MediaPlayer2.Player"));
    QCOMPARE(player.value("PlaybackStatus").toString(), QString("Paused"));

    status.position = 0; // paused before the first sample was heard
    player = allProperties(client, QStringLiteral("org.mpris.MediaPlayer2.Player"));
    // A position of 0 with a file loaded and paused set still counts as Paused, not Stopped.
    QCOMPARE(player.value("PlaybackStatus").toString(), QString("Paused"));
    status.stopped = true;
    player = allProperties(client, QStringLiteral("org.mpris.MediaPlayer2.Player"));
    // stopped wins over paused.
    QCOMPARE(player.value("PlaybackStatus").toString(), QString("Stopped"));
    QDBusConnection::disconnectFromBus("report");
}

// The fake never moves, so every Seek is taken relative to 10000 ms.
void DbusTest::seekingAsksThePlayerToMove()
{
    UiFixture ui;
    FakeStatus status;
    status.file = QStringLiteral("/music/a.mp3");
    status.length = 60000;
    status.position = 10000;
    status.paused = false;
    MprisService mpris(ui.actions, ui.state, *ui.form, status);
    QVERIFY(mpris.publish());
    QSignalSpy seek(&mpris, &MprisService::seekRequested);
    QSignalSpy next(ui.actions.Next1, &QAction::triggered);
    QDBusConnection client = otherConnection("seek");

    // A +5 s offset gives 15000 ms; -20 s would give -10000 ms, which is clamped to 0.
    callPlayer(client, "Seek", {QVariant::fromValue(qlonglong(5000000))});
    callPlayer(client, "Seek", {QVariant::fromValue(qlonglong(-20000000))});
    const QDBusObjectPath track = mpris.trackId();
    // SetPosition only acts when the track id matches the current one: the matching call moves to
    // 30000 ms, the "/other/track" call is ignored, and so the count stays 3.
    callPlayer(client, "SetPosition",
               {QVariant::fromValue(track), QVariant::fromValue(qlonglong(30000000))});
    callPlayer(client, "SetPosition",
               {QVariant::fromValue(QDBusObjectPath("/other/track")),
                QVariant::fromValue(qlonglong(1000000))});
    QCOMPARE(seek.count(), 3);
    QCOMPARE(seek.at(0).at(0).toLongLong(), 15000);
    QCOMPARE(seek.at(1).at(0).toLongLong(), 0);
    QCOMPARE(seek.at(2).at(0).toLongLong(), 30000);

    // Past the end: the next track, as Forward near the end does.
    callPlayer(client, "Seek", {QVariant::fromValue(qlonglong(120000000))});
    QCOMPARE(next.count(), 1);
    QDBusConnection::disconnectFromBus("seek");
}

void DbusTest::remoteSettingsGoThroughTheSameEntries()
{
    UiFixture ui;
    FakeStatus status;
    MprisService mpris(ui.actions, ui.state, *ui.form, status);
    QVERIFY(mpris.publish());
    QSignalSpy shuffle(ui.actions.Shuffle1, &QAction::triggered);
    QDBusConnection client = otherConnection("set");
    // The value is wrapped in a QDBusVariant so that it travels as a D-Bus variant, the type
    // Properties.Set takes for its third argument.
    auto set = [&](const char* name, const QVariant& value) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            MprisService::kServiceName, MprisService::kObjectPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        call << QStringLiteral("org.mpris.MediaPlayer2.Player") << QString::fromLatin1(name)
             << QVariant::fromValue(QDBusVariant(value));
        return callAndWait(client, call);
    };
    // A known starting step, so that the move to 6 can be seen. Volume 0.75 lands on step 6, and
    // eachReportedValueIsAnnouncedWhenItChanges reports step 2 as 0.25.
    ui.form->TrackBar2->setValue(2);
    QCOMPARE(set("Volume", 0.75).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(ui.form->TrackBar2->value(), 6);
    set("Shuffle", false);
    // Setting Shuffle to false goes through Shuffle1's trigger once and leaves the action
    // unchecked.
    QCOMPARE(shuffle.count(), 1);
    QVERIFY(!ui.actions.Shuffle1->isChecked());
    set("Shuffle", false); // already off: nothing runs
    // Setting the value it already has triggers nothing.
    QCOMPARE(shuffle.count(), 1);
    set("LoopStatus", QStringLiteral("Track"));
    QVERIFY(ui.actions.Loop1->isChecked());
    QDBusConnection::disconnectFromBus("set");
}

// Each row pairs a property with a value of the wrong D-Bus type or an undefined loop name. Loop
// names are matched by case, and text or a number is not converted to a boolean.
void DbusTest::remoteValuesOfTheWrongKindAreRefused_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("LoopStatus outside the three names") << "LoopStatus" << QVariant("Forever");
    QTest::newRow("LoopStatus in lower case") << "LoopStatus" << QVariant("track");
    QTest::newRow("Shuffle as text") << "Shuffle" << QVariant("false");
    QTest::newRow("Shuffle as a number") << "Shuffle" << QVariant(0);
    QTest::newRow("Volume as text") << "Volume" << QVariant("0.1");
    QTest::newRow("Rate as a boolean") << "Rate" << QVariant(true);
}

// A value of the wrong D-Bus type, or a loop name MPRIS does not define, is refused with
// InvalidArgs and changes nothing (Shuffle is on, Loop off, the volume slider where it was).
void DbusTest::remoteValuesOfTheWrongKindAreRefused()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    UiFixture ui;
    FakeStatus status;
    MprisService mpris(ui.actions, ui.state, *ui.form, status);
    QVERIFY(mpris.publish());
    // The known state is set before the spies exist, so only the remote Set could add to their
    // counts.
    ui.actions.Shuffle1->setChecked(true);
    ui.actions.Loop1->setChecked(false);
    ui.form->TrackBar2->setValue(4);
    QSignalSpy shuffle(ui.actions.Shuffle1, &QAction::triggered);
    QSignalSpy loop(ui.actions.Loop1, &QAction::triggered);
    QDBusConnection client = otherConnection("wrong");
    QDBusMessage call = QDBusMessage::createMethodCall(
        MprisService::kServiceName, MprisService::kObjectPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    call << QStringLiteral("org.mpris.MediaPlayer2.Player") << property
         << QVariant::fromValue(QDBusVariant(value));
    const QDBusMessage reply = callAndWait(client, call);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    QCOMPARE(shuffle.count(), 0);
    QCOMPARE(loop.count(), 0);
    QVERIFY(ui.actions.Shuffle1->isChecked());
    QVERIFY(!ui.actions.Loop1->isChecked());
    QCOMPARE(ui.form->TrackBar2->value(), 4);
    // A call with arguments of the wrong type is refused the same way.
    const QDBusMessage seek = callPlayer(client, "Seek", {QVariant("ten")});
    QCOMPARE(seek.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    QDBusConnection::disconnectFromBus("wrong");
}

void DbusTest::changesAreAnnounced()
{
    UiFixture ui;
    FakeStatus status;
    status.file = QStringLiteral("/music/a.mp3");
    status.length = 60000;
    status.position = 1000;
    status.paused = true;
    MprisService mpris(ui.actions, ui.state, *ui.form, status);
    QVERIFY(mpris.publish());

    QDBusConnection client = otherConnection("listen");
    PropertiesListener listener;
    // An empty service matches any sender. QDBusConnection::connect takes the slot by its SLOT()
    // signature string.
    QVERIFY(client.connect(QString(), MprisService::kObjectPath,
                           QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), &listener,
                           SLOT(onChanged(QString, QVariantMap, QStringList))));
    // Seeked carries the new position in microseconds.
    QSignalSpy seeked(&mpris, &MprisService::Seeked);

    status.paused = false;
    // No refresh() is called here, so the announcement must come from the window-state change
    // alone; QTRY_VERIFY keeps spinning the event loop until the signal is heard.
    ui.state.showPlaying(); // the window's state changes: the remote hears at once
    QTRY_VERIFY(
        std::any_of(listener.changes.begin(), listener.changes.end(), [](const QVariantMap& m) {
            return m.value("PlaybackStatus").toString() == "Playing";
        }));

    status.position = 40000; // a jump
    // The jump from 1000 ms to 40000 ms is reported as Seeked(40000000) within refresh() itself,
    // since the count is checked without waiting.
    mpris.refresh();
    QCOMPARE(seeked.count(), 1);
    QCOMPARE(seeked.at(0).at(0).toLongLong(), 40000000);
    QDBusConnection::disconnectFromBus("listen");
}

// Each row names one property and the value it should be announced with. The Metadata row compares
// only mpris:length: 90000 ms becomes 90000000 µs.
void DbusTest::eachReportedValueIsAnnouncedWhenItChanges_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("paused to playing") << "PlaybackStatus" << QVariant("Playing");
    QTest::newRow("volume slider") << "Volume" << QVariant(0.25);
    QTest::newRow("shuffle") << "Shuffle" << QVariant(false);
    QTest::newRow("loop") << "LoopStatus" << QVariant("Track");
    QTest::newRow("list emptied") << "CanGoNext" << QVariant(false);
    QTest::newRow("no way back") << "CanGoPrevious" << QVariant(false);
    QTest::newRow("not seekable") << "CanSeek" << QVariant(false);
    QTest::newRow("no track") << "CanPlay" << QVariant(false);
    QTest::newRow("length known") << "Metadata" << QVariant(qlonglong(90000000));
}

// Nothing but the player's own values changes here: the remote still hears each of them.
void DbusTest::eachReportedValueIsAnnouncedWhenItChanges()
{
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    UiFixture ui;
    // A known start, so that each row's single change really is a change.
    ui.actions.Shuffle1->setChecked(true);
    ui.actions.Loop1->setChecked(false);
    FakeStatus status;
    status.file = QStringLiteral("/music/a.mp3");
    status.length = 60000;
    MprisService mpris(ui.actions, ui.state, *ui.form, status);
    QVERIFY(mpris.publish());
    mpris.refresh(); // an unchanged refresh first, as the poll makes them

    QDBusConnection client = otherConnection("each");
    // The scope guard disconnects even when a QVERIFY or QTRY_VERIFY returns early.
    const auto leave = qScopeGuard([] { QDBusConnection::disconnectFromBus("each"); });
    PropertiesListener listener;
    QVERIFY(client.connect(QString(), MprisService::kObjectPath,
                           QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), &listener,
                           SLOT(onChanged(QString, QVariantMap, QStringList))));
    // Exactly one value changes per row; the fake status has no signals, so the refresh below must
    // find each change by itself.
    if (property == "PlaybackStatus") {
        status.paused = false;
    } else if (property == "Volume") {
        ui.form->TrackBar2->setValue(2);
    } else if (property == "Shuffle") {
        ui.actions.Shuffle1->setChecked(false);
    } else if (property == "LoopStatus") {
        ui.actions.Loop1->setChecked(true);
    } else if (property == "CanGoNext") {
        status.next = false;
    } else if (property == "CanGoPrevious") {
        status.previous = false;
    } else if (property == "CanSeek") {
        status.seekable = false;
    } else if (property == "CanPlay") {
        status.file.clear();
    } else if (property == "Metadata") {
        status.length = 90000;
    }
    mpris.refresh();
    // Looks for any announced map that holds the property with the expected value. Metadata is a
    // nested a{sv} map, which is unpacked so that only its length is compared.
    const auto heard = [&] {
        return std::any_of(
            listener.changes.begin(), listener.changes.end(), [&](const QVariantMap& m) {
                if (!m.contains(property)) {
                    return false;
                }
                if (property != "Metadata") {
                    return m.value(property) == expected;
                }
                return qdbus_cast<QVariantMap>(m.value(property)).value("mpris:length") == expected;
            });
    };
    QTRY_VERIFY(heard());
}

void DbusTest::balloonsGoToTheNotificationServer()
{
    FakeNotificationServer server;
    // The server lives on its own connection, so the notifier reaches it through the bus daemon
    // like a desktop server.
    QDBusConnection serverBus = otherConnection("server");
    QVERIFY(serverBus.registerObject("/org/freedesktop/Notifications", &server,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService("org.freedesktop.Notifications"));

    QStringList fallback;
    DesktopNotifier notifier(QStringLiteral("Velmora Music Player"),
                             [&fallback](const QString& text) { fallback.append(text); });
    QSignalSpy delivered(&notifier, &DesktopNotifier::balloonDelivered);
    // The text before '\r' becomes the summary and the rest the body. Because the server
    // advertises body-markup, the body is escaped: & becomes &amp;, and < and > become &lt; and
    // &gt;.
    notifier.showBalloon(QStringLiteral("Playing file:\rTom & Jerry <live>.mp3"));
    QTRY_COMPARE(delivered.count(), 1);
    notifier.showBalloon(QStringLiteral("Searching music files... (/music)"));
    QTRY_COMPARE(delivered.count(), 2);
    // 21 characters of prefix plus 300 x's put the '\r' at index 321. The summary is cut at 255
    // before it, so the whole text stays in the summary.
    const QString longText =
        "No files to play at /" + QString(300, QLatin1Char('x')) + "\rPlease change source!";
    notifier.showBalloon(longText);
    QTRY_COMPARE(delivered.count(), 3);

    QCOMPARE(server.calls.size(), 3);
    QCOMPARE(server.calls[0].app, QString("Velmora Music Player"));
    QCOMPARE(server.calls[0].replaces, 0u);
    QCOMPARE(server.calls[0].summary, QString("Playing file:"));
    QCOMPARE(server.calls[0].body, QString("Tom &amp; Jerry &lt;live&gt;.mp3"));
    // Each balloon replaces the one before it.
    QCOMPARE(server.calls[1].replaces, 41u);
    QCOMPARE(server.calls[1].summary, QString("Searching music files... (/music)"));
    // Text without '\r' gives an empty body.
    QCOMPARE(server.calls[1].body, QString());
    QCOMPARE(server.calls[2].replaces, 41u);
    QCOMPARE(server.calls[2].summary.size(), 255); // the line break fell past the cut
    // The server answered every call, so the tray callback never ran.
    QVERIFY(fallback.isEmpty());

    notifier.clearBalloon();
    // clearBalloon closes the one id still shown.
    QTRY_COMPARE(server.closed, QList<uint>{41u});
    serverBus.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus("server");
}

void DbusTest::balloonBodyIsPlainTextWithoutMarkup()
{
    FakeNotificationServer server;
    server.markup = false;
    QDBusConnection serverBus = otherConnection("plainServer");
    QVERIFY(serverBus.registerObject("/org/freedesktop/Notifications", &server,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService("org.freedesktop.Notifications"));
    // An empty callback: here the server answers, so no tray fallback is needed.
    DesktopNotifier notifier(QStringLiteral("Velmora Music Player"), {});
    QSignalSpy delivered(&notifier, &DesktopNotifier::balloonDelivered);
    notifier.showBalloon(QStringLiteral("Playing file:\rTom & Jerry.mp3"));
    QTRY_COMPARE(delivered.count(), 1);
    // Without the body-markup capability the ampersand is sent as it is.
    QCOMPARE(server.calls.value(0).body, QString("Tom & Jerry.mp3"));
    serverBus.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus("plainServer");
}

// Each earlier test unregistered the notification service, so no server holds the name here.
void DbusTest::withoutAServerTheTrayShowsTheBalloon()
{
    QStringList fallback;
    DesktopNotifier notifier(QStringLiteral("Velmora Music Player"),
                             [&fallback](const QString& text) { fallback.append(text); });
    QSignalSpy delivered(&notifier, &DesktopNotifier::balloonDelivered);
    notifier.showBalloon(QStringLiteral("No files to play.\rPlease change source!"));
    QTRY_COMPARE(delivered.count(), 1);
    // Delivery through the tray reports id 0.
    QCOMPARE(delivered.at(0).at(0).toUInt(), 0u);
    // The tray receives the whole text, with the '\r' turned into '\n'.
    QCOMPARE(fallback, QStringList{"No files to play.\nPlease change source!"});
}

int main(int argc, char* argv[])
{
    // Runs DbusTest on a private session bus, handing over the pointer that otherConnection relies
    // on and the player's display name.
    return velmora::test::runOnPrivateBus<DbusTest>(argc, argv, privateBus,
                                                    QStringLiteral("Velmora Music Player"));
}

#include "dbus_test.moc"
