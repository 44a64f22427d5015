// The feedback window against loopback servers: what it sends, the HTTPS-then-HTTP rule, the
// replies it takes as received, the certificate check and the time-outs.

#include "LoopbackServer.h"
#include "ModalCatcher.h"
#include "services/FeedbackRules.h"
#include "services/TFeedbackForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace velmora;
using namespace velmora::services;
using namespace velmora::test;

namespace {

// Drives the feedback dialog against local servers that record or refuse each request, with every
// message box caught instead of shown. Each test builds an endpoint whose HTTPS side trusts only a
// generated test certificate, fills the message and address fields, clicks Send, and then checks
// three things: the request bodies the servers recorded, the boxes that were caught, and the
// dialog's result, focus or visibility. The HTTPS base and the plain HTTP base are refused, silent
// or answering in different tests, to show when the form falls back from one to the other and when
// it gives up. The third identity string is the one that shows up as the appname field.
const ServiceIdentity kIdentity{QStringLiteral("Velmora Music Player"), QStringLiteral("8.6"),
                                QStringLiteral("Orvante - Velmora Music Player"), QIcon()};

// A loopback address where nothing listens: the HTTPS attempt fails at once.
QString refusingBase(const QString& scheme)
{
    // Listening on port 0 lets the system pick a free port. Closing the probe right away leaves
    // that port with no listener, so a connection to it is refused at once instead of timing out.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port);
}

LoopbackServer::Script answering(const QByteArray& body)
{
    // The body is captured by value, so the script can answer any number of requests after this
    // helper has returned.
    return [body](const RecordedRequest&) { return Answer::reply(body); };
}

} // namespace

// Each private slot is one test case. Slots named with a _data suffix supply the rows that QFETCH
// reads in the test of the same name.
class FeedbackTest : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and shared by every test. Its certificate is the only CA the
    // form's TLS setup trusts.
    TestCertificate cert_;

    // The CA list is replaced rather than added to. A server that presents any other certificate
    // therefore fails the handshake, which is what the untrusted-certificate test relies on.
    ServiceEndpoint endpoint(const QString& httpsBase, const QString& httpBase) const
    {
        ServiceEndpoint e{httpsBase, httpBase};
        e.tls = QSslConfiguration::defaultConfiguration();
        e.tls->setCaCertificates({cert_.certificate});
        return e;
    }

    // Types a message (and an address), presses "Send" and waits until the window has
    // answered with a message box, or sent nothing.
    static void send(TFeedbackForm& form, const QString& message, const QString& email = {})
    {
        // The address is typed exactly as given, with no trimming here. Stripping blanks is left
        // to the form, as the blank-address test shows.
        form.Memo1->setPlainText(message);
        form.Edit1->setText(email);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // TestCertificate reports problems through its error string rather than by throwing, so
        // the check on the next line is what stops the run early.
        cert_ = TestCertificate::make();
        QVERIFY2(cert_.error.isEmpty(), qPrintable(cert_.error));
    }

    void sendsTheFieldsInOrderFormEncodedOverHttps()
    {
        LoopbackServer https(LoopbackServer::Mode::Https, answering("OK\n"), &cert_);
        TFeedbackForm form(kIdentity, endpoint(https.base(), refusingBase("http")));
        form.show();
        ModalCatcher boxes;
        // Marking Like adds a fixed sentence in front of the message. In the expected body it
        // appears as I+like+it%21, followed by a lone CR (%0D) and then the typed text.
        QTest::mouseClick(form.Panel4, Qt::LeftButton);
        send(form, QStringLiteral("  a&b=c+d é ✓\nsecond line \n\n"),
             QStringLiteral(" me.too+x@host-1.example.org "));

        const QList<RecordedRequest> requests = https.requests();
        QCOMPARE(requests.size(), 1);
        const RecordedRequest& r = requests[0];
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QByteArray("/php/feedback.php"));
        QVERIFY(r.overTls);
        QCOMPARE(r.header("Connection").toLower(), QByteArray("close"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // Worked example: the leading blanks and the trailing " \n\n" are cut, the inner \n
        // becomes CR LF (%0D%0A), and the message is UTF-8 encoded, so é becomes %C3%A9 and ✓
        // becomes %E2%9C%93. Blanks become '+', and the characters & = + are escaped. The address
        // is trimmed too; its '+' becomes %2B and '@' becomes %40, while '.' and '-' stay as they
        // are. The fields come in a fixed order: cmd, appname, version, feedback, email.
        QCOMPARE(r.body, QByteArray("cmd=feedback&appname=Orvante+-+Velmora+Music+Player"
                                    "&version=8.6&feedback=I+like+it%21%0Da%26b%3Dc%2Bd+%C3%A9+"
                                    "%E2%9C%93%0D%0Asecond+line"
                                    "&email=me.too%2Bx%40host-1.example.org"));
        // Exactly one box is expected, so a success must not also raise a second, failure box.
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Success"));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Information);
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Your feedback is received.\n\nThank you!"));
        // A received reply closes the dialog as accepted, unlike the failure case further down,
        // which leaves it open.
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void anEmptyAddressSendsNoEmailField()
    {
        LoopbackServer https(LoopbackServer::Mode::Https, answering("OK"), &cert_);
        TFeedbackForm form(kIdentity, endpoint(https.base(), refusingBase("http")));
        form.show();
        ModalCatcher boxes;
        // An address made only of blanks trims to empty. The email field is then left out entirely
        // rather than sent with an empty value.
        send(form, QStringLiteral("fine"), QStringLiteral("   "));
        QCOMPARE(https.requests().size(), 1);
        QCOMPARE(https.requests()[0].body,
                 QByteArray("cmd=feedback&appname=Orvante+-+Velmora+Music+Player&version=8.6"
                            "&feedback=fine"));
    }

    void httpsFailingThenHttpAnsweringOkIsReceived()
    {
        LoopbackServer http(LoopbackServer::Mode::Http, answering("OK\n"));
        // Here the HTTPS base is the refusing one, so only the plain HTTP fallback can carry the
        // request.
        TFeedbackForm form(kIdentity, endpoint(refusingBase("https"), http.base()));
        form.show();
        ModalCatcher boxes;
        send(form, QStringLiteral("hello"));
        QCOMPARE(http.requests().size(), 1);
        QVERIFY(!http.requests()[0].overTls);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Success"));
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    // Together with the "OK\n" replies that succeed elsewhere, these rows pin the rule down. A
    // trailing line break is tolerated, but the text must be exactly OK and the status must not be
    // an error. Case, extra text, an empty body and status 500 all count as a failure.
    void repliesOtherThanOkAreFailures_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::newRow("lower case") << QByteArray("ok") << 200;
        QTest::newRow("other text") << QByteArray("OK, but no") << 200;
        QTest::newRow("empty") << QByteArray() << 200;
        QTest::newRow("error status") << QByteArray("OK") << 500;
    }

    void repliesOtherThanOkAreFailures()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        // The lambda copies reply and status, so each data row builds a server with its own
        // answer.
        LoopbackServer https(
            LoopbackServer::Mode::Https,
            [=](const RecordedRequest&) { return Answer::reply(reply, status); }, &cert_);
        TFeedbackForm form(kIdentity, endpoint(https.base(), refusingBase("http")));
        form.show();
        ModalCatcher boxes;
        send(form, QStringLiteral("kept"), QStringLiteral("a@b.cd"));
        QCOMPARE(https.requests().size(), 1);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Failure"));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.boxes[0].text,
                 QStringLiteral("Something went wrong. Your feedback could not be delivered.\n\n"
                                "Please try again later."));
        // The window stays with its contents, so the user can try again.
        QVERIFY(form.isVisible());
        // Both fields keep exactly what was typed. On failure the form does not clear or trim
        // them.
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("kept"));
        QCOMPARE(form.Edit1->text(), QStringLiteral("a@b.cd"));
    }

    void anUntrustedCertificateIsAFailedAttempt()
    {
        // A second certificate, made under another name, that the endpoint's CA list does not
        // include.
        const TestCertificate stranger = TestCertificate::make(QStringLiteral("stranger"));
        QVERIFY2(stranger.error.isEmpty(), qPrintable(stranger.error));
        LoopbackServer https(LoopbackServer::Mode::Https, answering("OK"), &stranger);
        LoopbackServer http(LoopbackServer::Mode::Http, answering("OK"));
        TFeedbackForm form(kIdentity, endpoint(https.base(), http.base()));
        form.show();
        ModalCatcher boxes;
        send(form, QStringLiteral("hello"));
        // The handshake was refused before anything was sent; the plain attempt followed.
        QVERIFY(https.connectionCount() >= 1);
        QCOMPARE(https.requests().size(), 0);
        QCOMPARE(http.requests().size(), 1);
        // The plain HTTP answer alone is enough for success, even though the HTTPS attempt failed
        // first.
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Success"));
    }

    void serversThatNeverAnswerEndInTheTimeOutsWhileTheWindowRepaints()
    {
        // AcceptOnly takes the connection but never answers, so the TLS handshake stalls. The HTTP
        // server reads the request and then stays silent. Both attempts can therefore end only
        // through the form's time-outs.
        LoopbackServer https(LoopbackServer::Mode::AcceptOnly, {});
        LoopbackServer http(LoopbackServer::Mode::Http,
                            [](const RecordedRequest&) { return Answer::silent(); });
        TFeedbackForm form(kIdentity, endpoint(https.base(), http.base()));
        form.show();
        ModalCatcher boxes;
        int ticksWhileSending = 0;
        QTimer ticker;
        // Ticks only count while the override cursor is set, that is, while the send is in
        // progress. Any tick proves that the event loop kept running, so the window could repaint,
        // during the waits.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (QApplication::overrideCursor() != nullptr) {
                ++ticksWhileSending;
                QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
            }
        });
        ticker.start(20);
        send(form, QStringLiteral("hello"));
        // Exactly one HTTPS connection: a stalled handshake is not retried before the form falls
        // back to HTTP.
        QCOMPARE(https.connectionCount(), 1);
        QCOMPARE(http.requests().size(), 1);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Failure"));
        QVERIFY(ticksWhileSending > 0);
        // The busy cursor must be removed again once the send has ended in failure.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void nothingIsSentWithoutAMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString();
        // A message made only of blanks, tabs and line breaks counts as no message, just like an
        // empty one.
        QTest::newRow("blanks and line breaks") << QStringLiteral("  \n \t\n  ");
    }

    void nothingIsSentWithoutAMessage()
    {
        QFETCH(QString, message);
        LoopbackServer https(LoopbackServer::Mode::Https, answering("OK"), &cert_);
        TFeedbackForm form(kIdentity, endpoint(https.base(), refusingBase("http")));
        form.show();
        // The form is made the active window so that the focus checks at the end see real focus
        // changes.
        QApplication::setActiveWindow(&form);
        ModalCatcher boxes;
        // A Dislike mark is set so that the test shows a mark alone does not make the feedback
        // worth sending.
        QTest::mouseClick(form.Panel5, Qt::LeftButton);
        // Focus starts in the address field, so moving it back to the message field is something
        // the test can observe.
        form.Edit1->setFocus();
        send(form, message);
        QCOMPARE(https.connectionCount(), 0);
        QVERIFY(boxes.boxes.empty());
        // No box is shown. The form simply puts the cursor back in the empty message field.
        QCOMPARE(form.focusWidget(), form.Memo1);
    }

    void aBadAddressIsRefusedBeforeSending()
    {
        LoopbackServer https(LoopbackServer::Mode::Https, answering("OK"), &cert_);
        TFeedbackForm form(kIdentity, endpoint(https.base(), refusingBase("http")));
        form.show();
        QApplication::setActiveWindow(&form);
        ModalCatcher boxes;
        // The domain has no dot after the '@'. The address is refused by the pattern checked in
        // emailPattern before any connection is made.
        send(form, QStringLiteral("hello"), QStringLiteral("someone@localhost"));
        QCOMPARE(https.connectionCount(), 0);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Failure"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Invalid e-mail address!"));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        // After the error box, focus goes to the address field so that the user can correct it.
        QCOMPARE(form.focusWidget(), form.Edit1);
    }

    void emailPattern_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        // The rows mark out the accepted shape. The local part is non-empty and made of ASCII
        // letters, digits and . _ + -. There is exactly one '@'. The domain does not start with a
        // dot, contains a dot, and ends in neither a dot nor a dash. Blanks, non-ASCII characters
        // and a trailing line feed are refused, so the match must run to the very last character.
        QTest::newRow("plain") << QStringLiteral("a@b.cd") << true;
        QTest::newRow("dots plus dash underscore")
            << QStringLiteral("j.o_e+x-y@my-host.co.uk") << true;
        // Digits alone are enough on either side of the dot, so the last label is not required to
        // contain letters.
        QTest::newRow("digits") << QStringLiteral("1@2.3") << true;
        QTest::newRow("no dot after at") << QStringLiteral("a@bcd") << false;
        QTest::newRow("ends in dot") << QStringLiteral("a@b.cd.") << false;
        QTest::newRow("ends in dash") << QStringLiteral("a@b.cd-") << false;
        QTest::newRow("no local part") << QStringLiteral("@b.cd") << false;
        QTest::newRow("two at signs") << QStringLiteral("a@b@c.de") << false;
        QTest::newRow("dot right after at") << QStringLiteral("a@.cd") << false;
        QTest::newRow("blank inside") << QStringLiteral("a b@c.de") << false;
        QTest::newRow("non-ASCII") << QStringLiteral("é@b.cd") << false;
        QTest::newRow("line feed at end") << QStringLiteral("a@b.cd\n") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void emailPattern()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(isValidEmail(address), valid);
    }

    void aPanelStaysMarkedUntilTheOtherIsClicked()
    {
        TFeedbackForm form(kIdentity, endpoint(refusingBase("https"), refusingBase("http")));
        form.show();
        QCOMPARE(form.mark(), FeedbackMark::None);
        // Clicking the picture inside the panel counts as clicking the panel itself.
        QTest::mouseClick(form.Panel4->picture(), Qt::LeftButton);
        QCOMPARE(form.mark(), FeedbackMark::Like);
        QCOMPARE(form.Panel4->frameShadow(), QFrame::Sunken);
        // A second click on the panel that is already marked keeps Like selected; it does not
        // toggle the mark off.
        QTest::mouseClick(form.Panel4, Qt::LeftButton);
        QCOMPARE(form.mark(), FeedbackMark::Like);
        QTest::mouseClick(form.Panel5, Qt::LeftButton);
        QCOMPARE(form.mark(), FeedbackMark::Dislike);
        // Choosing the other panel raises the first panel again and fills the chosen panel with
        // the application's highlight colour.
        QCOMPARE(form.Panel4->frameShadow(), QFrame::Raised);
        QCOMPARE(form.Panel5->palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Highlight));
    }

    void escapeClosesFromEachField()
    {
        TFeedbackForm form(kIdentity, endpoint(refusingBase("https"), refusingBase("http")));
        // The three widgets are cast to QWidget* so the initializer list has a single element
        // type.
        for (QWidget* w : {static_cast<QWidget*>(form.Memo1), static_cast<QWidget*>(form.Edit1),
                           static_cast<QWidget*>(form.BitBtn1)}) {
            // The form is shown again on each pass because the previous Escape hid it.
            form.show();
            QApplication::setActiveWindow(&form);
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Escape);
            // On failure the message names the class of the widget that had focus.
            QVERIFY2(!form.isVisible(), qPrintable(w->metaObject()->className()));
            QCOMPARE(form.result(), int(QDialog::Rejected));
        }
    }
};

// QTEST_MAIN creates the application object that the widgets, the cursor and the message boxes
// need. The .moc include supplies the meta-object code for this Q_OBJECT class.
QTEST_MAIN(FeedbackTest)
#include "feedback_test.moc"
