#include "LoopbackServer.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

namespace velmora::test {

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    // Names are compared without regard to case and the first match wins; an absent header yields
    // an empty array.
    for (const auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            return v;
        }
    }
    return {};
}

TestCertificate TestCertificate::make(const QString& commonName)
{
    TestCertificate result;
    // The folder and both files are removed when make returns, so they are read before that.
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj",
                   "/CN=" + commonName, "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    // Waits up to 60 s; on a timeout or a non-zero exit, error joins the tool's stderr and
    // QProcess's message, and the certificate and key stay null.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        result.error =
            QString::fromLocal8Bit(openssl.readAllStandardError()) + openssl.errorString();
        return result;
    }
    QFile certFile(cert);
    QFile keyFile(key);
    if (certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly)) {
        result.certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        result.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    }
    // Also covers files that could not be opened, since the certificate and key are then never
    // assigned.
    if (result.certificate.isNull() || result.key.isNull()) {
        result.error = QStringLiteral("the certificate or key could not be read");
    }
    return result;
}

// Lives on the server's thread.
class LoopbackListener : public QTcpServer
{
public:
    // The certificate and key are copied, so tls need only be valid during construction.
    LoopbackListener(LoopbackServer& owner, LoopbackServer::Mode mode,
                     LoopbackServer::Script script, const TestCertificate* tls)
        : owner_(owner), mode_(mode), script_(std::move(script))
    {
        if (tls != nullptr) {
            certificate_ = tls->certificate;
            key_ = tls->key;
        }
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Counted before the mode check, so AcceptOnly connections are counted as well.
        owner_.countConnection();
        // Parented to the listener, so open sockets go when the listener is deleted.
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        if (mode_ == LoopbackServer::Mode::AcceptOnly) {
            return; // kept open, never served, closed with the server
        }
        // readyRead can fire several times for one request; serve gathers the pieces in buffers_.
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] { serve(socket); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        if (mode_ == LoopbackServer::Mode::Https) {
            socket->setLocalCertificate(certificate_);
            socket->setPrivateKey(key_);
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            // A client that refuses the certificate ends the handshake; nothing to serve.
            connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
            socket->startServerEncryption();
        }
    }

private:
    void serve(QSslSocket* socket)
    {
        // The buffer is created on first use and is dropped once a request is taken or the socket
        // is aborted.
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        // A TLS handshake sent to a plain server is refused at once, as a web server would.
        if (!socket->isEncrypted() && buffer.startsWith('\x16')) {
            buffers_.remove(socket);
            socket->abort();
            return;
        }
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        RecordedRequest request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        // A request line such as "GET /a HTTP/1.1" gives method GET and path /a; missing words
        // become empty through value().
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // colon > 0 skips lines with no colon or with an empty name.
            if (colon > 0) {
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
        }
        // A missing or non-numeric Content-Length gives 0, so the body is empty.
        length = request.header("Content-Length").toLongLong();
        // With headers ending at index 100 and length 5, the buffer needs 100 + 4 + 5 = 109 bytes
        // before the body is read.
        if (buffer.size() < headerEnd + 4 + length) {
            return;
        }
        // Bytes past the body are discarded with the buffer; only one request is served per
        // connection.
        request.body = buffer.mid(headerEnd + 4, length);
        request.overTls = socket->isEncrypted();
        buffers_.remove(socket);
        // Recorded before the script runs, so Silent requests also appear in requests().
        owner_.record(request);

        const Answer answer = script_(request);
        // The socket stays open with no reply.
        if (answer.kind == Answer::Kind::Silent) {
            return;
        }
        // The reason phrase is " OK" only for 200 and " Error" for anything else.
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) +
                              (answer.status == 200 ? " OK" : " Error") +
                              "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: " +
                              QByteArray::number(answer.body.size()) +
                              "\r\nConnection: close\r\n\r\n" + answer.body;
        socket->write(response);
        // Pending writes are flushed before the socket closes.
        socket->disconnectFromHost();
    }

    LoopbackServer& owner_;
    LoopbackServer::Mode mode_;
    LoopbackServer::Script script_;
    QSslCertificate certificate_;
    QSslKey key_;
    QHash<QSslSocket*, QByteArray> buffers_;
};

LoopbackServer::LoopbackServer(Mode mode, Script script, const TestCertificate* tls) : mode_(mode)
{
    // Created without a parent, which moveToThread requires.
    listener_ = new LoopbackListener(*this, mode, std::move(script), tls);
    listener_->moveToThread(&thread_);
    // When the thread finishes, the listener and its sockets are deleted on that thread.
    QObject::connect(&thread_, &QThread::finished, listener_, &QObject::deleteLater);
    thread_.start();
    // The lambda runs on the server thread while this thread waits, so port_ is set before the
    // constructor returns.
    QMetaObject::invokeMethod(
        listener_,
        [this] {
            // Port 0 lets the system pick a free port.
            listener_->listen(QHostAddress::LocalHost, 0);
            port_ = listener_->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

LoopbackServer::~LoopbackServer()
{
    // Quit and wait let the finished signal delete the listener before the members holding the
    // mutex and record go away.
    thread_.quit();
    thread_.wait();
}

QString LoopbackServer::base() const
{
    // AcceptOnly also reports http.
    const char* scheme = mode_ == Mode::Https ? "https" : "http";
    return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port_);
}

QList<RecordedRequest> LoopbackServer::requests() const
{
    const QMutexLocker lock(&mutex_);
    // Returns a copy taken under the lock, so the server thread may keep appending.
    return requests_;
}

int LoopbackServer::connectionCount() const
{
    const QMutexLocker lock(&mutex_);
    return connections_;
}

void LoopbackServer::record(const RecordedRequest& request)
{
    const QMutexLocker lock(&mutex_);
    requests_.append(request);
}

void LoopbackServer::countConnection()
{
    const QMutexLocker lock(&mutex_);
    ++connections_;
}

} // namespace velmora::test
