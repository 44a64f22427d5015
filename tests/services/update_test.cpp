// The update check against loopback servers: what it asks, how it counts and rations per day,
// which replies it believes, and the notice and menu entry it leaves behind.

#include "LoopbackServer.h"
#include "services/TNewVer.h"
#include "services/TUpdateChecker.h"
#include "services/UpdateNotifications.h"
#include "services/UpdateReply.h"
#include "services/UpdateStore.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace velmora::services;
using namespace velmora::test;

namespace {

// Exercises the start-up update check and its pieces against local servers. The pieces are the
// reply parser, the version test, the stored-address obscuring, the request fields, the per-day
// rationing, the notice window and the menu entry. Each test gets a fresh temporary directory
// holding a machine-id file and an empty settings store. A TUpdateChecker built from
// UpdateCheckSetup is started and waited on, after which the test reads the recorded requests, the
// checker's results and the counters the store kept. The clock is a lambda reading a test field,
// so advancing that field moves the check to another day. The notice tests drive TNewVer's timers
// and mouse handling directly, and catch web addresses with a desktop URL handler.
const QString kVersion = QStringLiteral("8.6");
// Written, with a line break after it, into the machine-id file before every test. The identifier
// that is sent must be derived from it, never equal to it.
const QByteArray kMachineId = "0123456789abcdef0123456789abcdef";

QByteArray replyOffering(const QByteArray& version, const QByteArray& url = "https://dl.example/v")
{
    // The four lines parseUpdateReply expects, in order: version, url, news and result. Result 1
    // together with an empty news line makes a valid reply.
    return "<version>" + version + "</version>\n<url>" + url + "</url>\n<news></news>\n" +
           "<result>1</result>\n";
}

// The fields of a recorded form body, decoded, in their order.
QList<std::pair<QString, QString>> formFields(const QByteArray& body)
{
    QList<std::pair<QString, QString>> fields;
    for (const QByteArray& pair : body.split('&')) {
        // The split is on '&' only, so each pair is expected to hold its name and value separated
        // by the first '='.
        const qsizetype eq = pair.indexOf('=');
        auto decode = [](QByteArray b) {
            // '+' is turned back into a blank before percent-decoding. A literal plus, sent as
            // %2B, therefore survives the decoding as '+'.
            b.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(b));
        };
        fields.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return fields;
}

} // namespace

// Captures the addresses the program hands to the desktop.
class OpenedAddresses : public QObject
{
    Q_OBJECT
public:
    // Any QDesktopServices::openUrl call for http or https is routed to the open slot by name, so
    // nothing reaches a real browser and the address is recorded instead.
    OpenedAddresses()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~OpenedAddresses() override
    {
        // The handlers are removed again so that later tests are not caught by a destroyed object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QList<QUrl> opened;

public slots:
    // Declared as a slot because QDesktopServices invokes the handler method by its name.
    void open(const QUrl& url) { opened.append(url); }
};

class UpdateTest : public QObject
{
    Q_OBJECT

private:
    // The trusted CA for the HTTPS servers, created once for the whole run.
    TestCertificate cert_;
    // Replaced in init before each test, so every test starts with an empty store and a fresh
    // machine-id file.
    std::unique_ptr<QTemporaryDir> dir_;
    // The day that setup's clock reports. It is changed only by the rationing test, to move to the
    // next day.
    QDate today_{2026, 3, 14};

    UpdateCheckSetup setup(const QString& httpsBase, const QString& httpBase) const
    {
        UpdateCheckSetup s;
        // The store sits in a subdirectory that does not exist yet, so the store must create that
        // directory to save itself.
        s.storePath = dir_->filePath(QStringLiteral("config/update.ini"));
        s.versionText = kVersion;
        s.appCaption = QStringLiteral("Orvante - Velmora Music Player");
        s.endpoint = ServiceEndpoint{httpsBase, httpBase};
        s.endpoint.tls = QSslConfiguration::defaultConfiguration();
        s.endpoint.tls->setCaCertificates({cert_.certificate});
        s.machineIdPath = dir_->filePath(QStringLiteral("machine-id"));
        // The lambda captures a pointer, not a copy of the date. Changing today_ later is
        // therefore seen by setups that were already built.
        const QDate* today = &today_;
        s.today = [today] { return *today; };
        return s;
    }

    // One start's check, run to its end.
    static std::unique_ptr<TUpdateChecker> runCheck(const UpdateCheckSetup& s)
    {
        // start followed by wait blocks until the check has ended. The checker is returned so the
        // test can read its results afterwards.
        auto checker = std::make_unique<TUpdateChecker>(s);
        checker->start();
        checker->wait();
        return checker;
    }

    // Same trick as in the feedback tests: bind to port 0, note the port, then close it, so that
    // connecting to it is refused.
    static QString refusingBase(const QString& scheme)
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port);
    }

private slots:
    void initTestCase()
    {
        cert_ = TestCertificate::make();
        QVERIFY2(cert_.error.isEmpty(), qPrintable(cert_.error));
    }

    void init()
    {
        // init runs before each test function. The file written here is the machine-id file that
        // setup points at.
        dir_ = std::make_unique<QTemporaryDir>();
        QFile id(dir_->filePath(QStringLiteral("machine-id")));
        QVERIFY(id.open(QIODevice::WriteOnly));
        id.write(kMachineId + "\n");
    }

    void replyParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::newRow("all lines") << QString::fromUtf8(replyOffering("9.1")) << true << "9.1"
                                   << "https://dl.example/v";
        // CR LF line ends, an empty news line and result 0 are all accepted, so result 0 still
        // makes the reply valid.
        QTest::newRow("CR LF, result 0")
            << "<version>9.1</version>\r\n<url>u</url>\r\n\r\n<result>0</result>" << true << "9.1"
            << "u";
        QTest::newRow("missing fourth line")
            << "<version>9.1</version>\n<url>u</url>\n<news></news>\n"
            << false << ""
            << "";
        QTest::newRow("starts with ERROR")
            << "ERROR<version>9.1</version>\n<url>u</url>\n\n<result>1</result>" << false << ""
            << "";
        QTest::newRow("result other than 0 or 1")
            << "<version>9.1</version>\n<url>u</url>\n\n<result>2</result>" << false << ""
            << "";
        // The reply is still valid when a line lacks its element. The version then reads as empty,
        // and a blank after </url> still lets the url be read.
        QTest::newRow("lines without their element")
            << "version 9.1\n<url>u</url> \n\n<result>1</result>" << true << ""
            << "";
        // Tags are matched case-sensitively: <VERSION> is not recognised, so the version stays
        // empty while the url is still read.
        QTest::newRow("upper-case tag")
            << "<VERSION>9.1</VERSION>\n<url>u</url>\n\n<result>1</result>" << true << ""
            << "u";
    }

    void replyParsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, version);
        QFETCH(QString, url);
        const UpdateReply reply = parseUpdateReply(text);
        QCOMPARE(reply.valid, valid);
        // Version and url are only compared for valid replies; the parsed values of an invalid
        // reply are not checked.
        if (valid) {
            QCOMPARE(reply.version, version);
            QCOMPARE(reply.url, url);
        }
    }

    void versionNumbers_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("number");
        QTest::newRow("major.minor") << "9.1" << true;
        // Only digits and dots count. Text after the number, a letter suffix, an empty string and
        // a value too long for an integer all fail.
        QTest::newRow("three parts") << "10.0.2" << true;
        QTest::newRow("word after the number") << "9.1 beta" << false;
        QTest::newRow("letter suffix") << "9.1b" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("too long for an integer") << "99999.99999" << false;
    }

    void versionNumbers()
    {
        QFETCH(QString, version);
        QFETCH(bool, number);
        QCOMPARE(versionReadsAsNumber(version), number);
    }

    void theStoredAddressIsObscuredAndComesBack()
    {
        const QString address = QStringLiteral("https://dl.example/velmora-9.1.tar.gz?ü=1");
        const QString stored = obscureAddress(address);
        // The stored form must not show the host in plain text. The round trip must give back the
        // exact address, including the non-ASCII character.
        QVERIFY(!stored.contains(QLatin1String("example")));
        QCOMPARE(revealAddress(stored), address);
        // Input that cannot be revealed yields an empty string rather than partly decoded text.
        QCOMPARE(revealAddress(QStringLiteral("not base64!")), QString());
    }

    void asksWithTheFieldsInOrderAndAnAppSpecificMachineId()
    {
        LoopbackServer https(
            LoopbackServer::Mode::Https,
            [](const RecordedRequest&) { return Answer::reply(replyOffering(kVersion.toUtf8())); },
            &cert_);
        // Both checks share one setup and therefore one store, which is what makes the second
        // request's count and identifier comparable with the first.
        const UpdateCheckSetup s = setup(https.base(), refusingBase("http"));
        runCheck(s);
        runCheck(s);
        const QList<RecordedRequest> requests = https.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].path, QByteArray("/php/check2.php"));
        QCOMPARE(requests[0].header("Connection").toLower(), QByteArray("close"));
        const auto fields = formFields(requests[0].body);
        QStringList names;
        for (const auto& f : fields) {
            names << f.first;
        }
        QCOMPARE(names,
                 QStringList({"cmd", "appname", "version", "os", "local", "guid", "howmany"}));
        QCOMPARE(fields[0].second, QStringLiteral("check"));
        QCOMPARE(fields[1].second, QStringLiteral("Orvante - Velmora Music Player"));
        QCOMPARE(fields[2].second, kVersion);
        // The os field only has to contain the kernel version; any other text around it is not
        // checked.
        QVERIFY(fields[3].second.contains(QSysInfo::kernelVersion()));
        QCOMPARE(fields[4].second, QStringLiteral("xx")); // the tests run in the C locale
        const QString guid = fields[5].second;
        // The identifier has the layout of a version-4 UUID: lowercase hex, the third group
        // starting with 4 and the fourth with 8, 9, a or b.
        QVERIFY(QRegularExpression(
                    "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(guid)
                    .hasMatch());
        QString bare = guid;
        bare.remove(u'-');
        // With the dashes removed, the identifier is still not the raw machine id, so it is
        // derived from it rather than copied.
        QVERIFY(bare != QString::fromLatin1(kMachineId));
        QCOMPARE(fields[6].second, QStringLiteral("1"));
        // The same machine gives the same identifier; the start count grows.
        QCOMPARE(formFields(requests[1].body)[5].second, guid);
        QCOMPARE(formFields(requests[1].body)[6].second, QStringLiteral("2"));
    }

    void theMachineIdIsEmptyWhenItCannotBeRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not an id") << QByteArray("hello\n");
    }

    void theMachineIdIsEmptyWhenItCannotBeRead()
    {
        QFETCH(QByteArray, content);
        const QString path = dir_->filePath(QStringLiteral("other-id"));
        // For the missing row no file is written, so the path does not exist at all.
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QCOMPARE(appSpecificMachineId(path), QString());
    }

    void aNewVersionStartsTheCountAgain()
    {
        UpdateCheckSetup s = setup(refusingBase("https"), refusingBase("http"));
        runCheck(s);
        runCheck(s);
        // Both servers refuse, yet each start is still counted.
        QCOMPARE(UpdateStore(s.storePath).readInteger("HowMany", -1), 2);
        // Changing the running version resets the start count to 1 and records the new version as
        // the installed one.
        s.versionText = QStringLiteral("8.7");
        runCheck(s);
        const UpdateStore store(s.storePath);
        QCOMPARE(store.readInteger("HowMany", -1), 1);
        QCOMPARE(store.readString("InstalledVersion"), QStringLiteral("8.7"));
        // A failed request is not a check.
        QCOMPARE(store.readString("LastUpdateCheck"), QString());
    }

    // On a day when another version is offered, the first four starts show the notice, the
    // fifth still asks but shows none, the sixth does not ask; the next day starts afresh.
    void checksAndNoticesAreRationedPerDay()
    {
        LoopbackServer https(
            LoopbackServer::Mode::Https,
            [](const RecordedRequest&) { return Answer::reply(replyOffering("9.0")); }, &cert_);
        const UpdateCheckSetup s = setup(https.base(), refusingBase("http"));
        // Worked trace for one day: starts 1 to 4 ask and show the notice; start 5 asks without a
        // notice; start 6 does not ask, so the request count stays at 5.
        const bool noticeWanted[] = {true, true, true, true, false, false};
        const int requestsAfter[] = {1, 2, 3, 4, 5, 5};
        for (int start = 0; start < 6; ++start) {
            const auto checker = runCheck(s);
            QVERIFY(checker->isCheckFinished());
            QCOMPARE(checker->noticeWanted(), noticeWanted[start]);
            QCOMPARE(https.requests().size(), requestsAfter[start]);
        }
        // The daily check counter stops at 5, because the sixth start made no request.
        QCOMPARE(UpdateStore(s.storePath).readInteger("LastUpdateCheckCount", -1), 5);
        today_ = today_.addDays(1);
        // On the next day the counter restarts at 1 and the notice comes back, carrying the
        // offered version and download address.
        const auto nextDay = runCheck(s);
        QVERIFY(nextDay->noticeWanted());
        QCOMPARE(nextDay->offeredVersion(), QStringLiteral("9.0"));
        QCOMPARE(nextDay->downloadAddress(), QStringLiteral("https://dl.example/v"));
        QCOMPARE(UpdateStore(s.storePath).readInteger("LastUpdateCheckCount", -1), 1);
    }

    void repliesThatGiveNoNotice_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("counted");
        // A reply naming the running version, or a version that does not read as a number, is
        // still counted as a check but gives no notice. Invalid replies are not counted at all.
        QTest::newRow("the running version") << replyOffering(kVersion.toUtf8()) << true;
        QTest::newRow("a word after the number") << replyOffering("9.1 beta") << true;
        QTest::newRow("missing fourth line")
            << QByteArray("<version>9.1</version>\n<url>u</url>\n") << false;
        QTest::newRow("starts with ERROR") << "ERROR " + replyOffering("9.1") << false;
    }

    void repliesThatGiveNoNotice()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, counted);
        LoopbackServer https(
            LoopbackServer::Mode::Https,
            [=](const RecordedRequest&) { return Answer::reply(reply); }, &cert_);
        const UpdateCheckSetup s = setup(https.base(), refusingBase("http"));
        const auto checker = runCheck(s);
        QCOMPARE(https.requests().size(), 1);
        QVERIFY(!checker->noticeWanted());
        // The default of 0 stands for a counter that was never written.
        QCOMPARE(UpdateStore(s.storePath).readInteger("LastUpdateCheckCount", 0), counted ? 1 : 0);
    }

    void anOlderVersionOfferedOverPlainHttpGivesANotice()
    {
        LoopbackServer http(LoopbackServer::Mode::Http, [](const RecordedRequest&) {
            return Answer::reply(replyOffering("7.9"));
        });
        // The offered version is older than the running one, yet it still gives a notice, so any
        // differing numeric version qualifies. The reply came over plain HTTP after HTTPS was
        // refused.
        const auto checker = runCheck(setup(refusingBase("https"), http.base()));
        QCOMPARE(http.requests().size(), 1);
        QVERIFY(checker->noticeWanted());
        QCOMPARE(checker->offeredVersion(), QStringLiteral("7.9"));
    }

    void switchedOffAsksNothingButCountsTheStart()
    {
        LoopbackServer https(
            LoopbackServer::Mode::Https,
            [](const RecordedRequest&) { return Answer::reply(replyOffering("9.0")); }, &cert_);
        const UpdateCheckSetup s = setup(https.base(), refusingBase("http"));
        UpdateStore store(s.storePath);
        // Setting ShowUpdate to 0 switches the check off. It is written and saved before the
        // checker reads the store.
        store.writeInteger("ShowUpdate", 0);
        QVERIFY(store.save());
        const auto checker = runCheck(s);
        QVERIFY(!checker->noticeWanted());
        // With the check off, no connection is made, yet the start still raises HowMany.
        QCOMPARE(https.connectionCount(), 0);
        QCOMPARE(UpdateStore(s.storePath).readInteger("HowMany", 0), 1);
    }

    // TimerChecker's first tick starts the check, a later one finds it finished: the timer
    // stops, the entry is enabled (unchecked when notices are off) and the notice opens.
    void theTimerEnablesTheEntryAndOpensTheNotice_data()
    {
        QTest::addColumn<int>("showUpdate");
        QTest::newRow("notices on") << 1;
        QTest::newRow("notices off") << 0;
    }

    void theTimerEnablesTheEntryAndOpensTheNotice()
    {
        QFETCH(int, showUpdate);
        LoopbackServer https(
            LoopbackServer::Mode::Https,
            [](const RecordedRequest&) { return Answer::reply(replyOffering("9.0")); }, &cert_);
        const UpdateCheckSetup s = setup(https.base(), refusingBase("http"));
        UpdateStore store(s.storePath);
        store.writeInteger("ShowUpdate", showUpdate);
        QVERIFY(store.save());

        // A local timer under the same name is handed over by reference; UpdateNotifications
        // starts the check from its ticks and stops it.
        QTimer TimerChecker;
        TimerChecker.setInterval(1000);
        QAction entry(QStringLiteral("Update Notifications"));
        entry.setCheckable(true);
        // The entry starts checked and disabled, so that enabling it and setting its checked state
        // from the store can both be observed.
        entry.setChecked(true);
        entry.setEnabled(false);
        UpdateNotifications updates(TimerChecker, &entry, s,
                                    {QStringLiteral("Velmora Music Player"), kVersion, {}, {}});
        TimerChecker.start();
        // The first tick is called by hand rather than waiting out the 1000 ms interval. Later
        // ticks come from the running timer.
        updates.TimerCheckerTimer(); // the first tick
        // Up to 60 seconds are allowed for a later tick to find the check finished and stop the
        // timer.
        QTRY_VERIFY_WITH_TIMEOUT(!TimerChecker.isActive(), 60000);
        QVERIFY(entry.isEnabled());
        QCOMPARE(entry.isChecked(), showUpdate == 1);
        QCOMPARE(updates.notice() != nullptr, showUpdate == 1);
        if (updates.notice() != nullptr) {
            QCOMPARE(updates.notice()->Label2->text(),
                     QStringLiteral("Click to download Velmora Music Player 9.0"));
        }

        // The entry writes the store at once.
        entry.trigger();
        // Triggering the checkable entry flips it, and the store is written at once: 1 becomes 0
        // and 0 becomes 1.
        QCOMPARE(UpdateStore(s.storePath).readInteger("ShowUpdate", -1), showUpdate == 1 ? 0 : 1);
    }

    void theNoticeOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        const QString home = QStringLiteral("https://orvante.example/");
        // Only http and https addresses with a host are opened as given. An empty address, file,
        // javascript or an address with no host falls back to the home address instead.
        QTest::newRow("https") << "https://dl.example/v.tar.gz"
                               << "https://dl.example/v.tar.gz";
        QTest::newRow("http") << "http://dl.example/v"
                              << "http://dl.example/v";
        QTest::newRow("empty") << "" << home;
        QTest::newRow("file") << "file:///usr/bin/xterm" << home;
        QTest::newRow("command") << "javascript:alert(1)" << home;
        QTest::newRow("no host") << "https://" << home;
    }

    void theNoticeOpensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        // The environment variable is cleared before the notice is built, so that the outcome does
        // not depend on what the test environment holds.
        qunsetenv("VELMORA_SERVICE_HOST");
        OpenedAddresses desktop;
        // The notice is created without a parent. The spy shows it deleting itself after the
        // click.
        auto* notice = new TNewVer({QStringLiteral("Velmora Music Player"), kVersion, {}, {}},
                                   QStringLiteral("9.0"), address);
        QSignalSpy destroyed(notice, &QObject::destroyed);
        QTRY_VERIFY(notice->isVisible());
        QTest::mouseClick(notice->Label2, Qt::LeftButton);
        // Exactly one address is opened per click.
        QCOMPARE(desktop.opened, QList<QUrl>({QUrl(opened)}));
        QTRY_COMPARE(destroyed.count(), 1);
    }

    void theNoticeSitsAtTheTopRightOfTheWorkAreaAndClosesAfterElevenTicks()
    {
        // Worked example: the work area spans x 100 to 1100 and y 30 to 730, and the notice is 320
        // by 68. Its left edge is 1100 - 320 - 5 = 775 and its top is 30 + 5 = 35, a 5 px margin
        // from the right and top.
        QCOMPARE(TNewVer::placeOn(QRect(100, 30, 1000, 700)), QRect(775, 35, 320, 68));
        auto* notice = new TNewVer({QStringLiteral("Velmora Music Player"), kVersion, {}, {}},
                                   QStringLiteral("9.0"), QString());
        QSignalSpy destroyed(notice, &QObject::destroyed);
        QCOMPARE(notice->TimerClose.interval(), 1000);
        QCOMPARE(notice->TimerLinkHover.interval(), 100);
        QVERIFY(notice->TimerClose.isActive());
        QTRY_VERIFY(notice->isVisible());
        QTRY_COMPARE(notice->size(), QSize(320, 68));
        // The timer slot is called directly ten times, standing in for ten seconds, and the notice
        // must survive all of them.
        for (int tick = 1; tick <= 10; ++tick) {
            notice->TimerCloseTimer();
        }
        // The short wait lets pending events run, so a close requested too early would show before
        // the visibility check.
        QTest::qWait(50);
        QVERIFY(notice->isVisible());
        // The eleventh tick stops the close timer and the notice destroys itself.
        notice->TimerCloseTimer();
        QVERIFY(!notice->TimerClose.isActive());
        QTRY_COMPARE(destroyed.count(), 1);
    }

    void theLinkTakesTheHighlightColourUnderThePointer()
    {
        auto* notice = new TNewVer({QStringLiteral("Velmora Music Player"), kVersion, {}, {}},
                                   QStringLiteral("9.0"), QString());
        QTRY_COMPARE(notice->size(), QSize(320, 68));
        const struct
        {
            QPoint at; // in the notice
            QPalette::ColorRole role;
        } cases[] = {
            {notice->Label2->geometry().center(), QPalette::Highlight},
            {QPoint(30, 30), QPalette::WindowText},
        };
        for (const auto& c : cases) {
            // The pointer is moved and the hover slot is called by hand. The link colour follows
            // the pointer position read on each tick, not mouse-move events.
            QCursor::setPos(notice->mapToGlobal(c.at));
            notice->TimerLinkHoverTimer();
            // Under the link, the label's text takes the notice's Highlight colour; elsewhere it
            // takes the WindowText colour.
            QCOMPARE(notice->Label2->palette().color(QPalette::WindowText),
                     notice->palette().color(c.role));
        }
        notice->Button1->click();
    }

    void theNoticeIsDraggedByItsBackground()
    {
        auto* notice = new TNewVer({QStringLiteral("Velmora Music Player"), kVersion, {}, {}},
                                   QStringLiteral("9.0"), QString());
        QTRY_COMPARE(notice->size(), QSize(320, 68));
        const QPoint before = notice->pos();
        // The drag starts at a point on the notice's background, away from the link label, using
        // the middle button.
        QTest::mousePress(notice, Qt::MiddleButton, {}, QPoint(300, 60));
        QMouseEvent move(QEvent::MouseMove, QPointF(260, 80), notice->mapToGlobal(QPointF(260, 80)),
                         Qt::NoButton, Qt::MiddleButton, {});
        QApplication::sendEvent(notice, &move);
        QTest::mouseRelease(notice, Qt::MiddleButton, {}, QPoint(260, 80));
        // Worked example: the pointer moves from (300, 60) to (260, 80), so the notice moves by
        // (-40, 20), the same offset as the pointer.
        QCOMPARE(notice->pos(), before + QPoint(-40, 20));
        notice->Button1->click();
    }
};

QTEST_MAIN(UpdateTest)
#include "update_test.moc"
