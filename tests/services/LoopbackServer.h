#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the service tests: plain or TLS with a certificate
// made by the openssl tool at test time. It records every request and answers as scripted.
//
// Threads: the server runs on a thread of its own, so a client that blocks the test's thread
// still gets its answers. The script is set before requests arrive; the record is guarded by
// a mutex and read from the test's thread.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <utility>

namespace velmora::test {

struct RecordedRequest
{
    QByteArray method;
    QByteArray path;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool overTls = false;

    QByteArray header(const QByteArray& name) const;
};

struct Answer
{
    enum class Kind
    {
        Reply,  // status and body, then the connection closes
        Silent, // the request is read and never answered
    };
    Kind kind = Kind::Reply;
    QByteArray body;
    int status = 200;

    static Answer reply(QByteArray body, int status = 200) { return {Kind::Reply, body, status}; }
    static Answer silent() { return {Kind::Silent, {}, 0}; }
};

// A self-signed certificate for 127.0.0.1 and its key, made in a temporary folder.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;
    // Empty when openssl failed; the reason is in error.
    QString error;
    static TestCertificate make(const QString& commonName = QStringLiteral("127.0.0.1"));
};

class LoopbackServer
{
public:
    enum class Mode
    {
        Http,
        Https,
        // Takes connections and never reads, writes nor shakes hands on them.
        AcceptOnly,
    };

    using Script = std::function<Answer(const RecordedRequest&)>;

    LoopbackServer(Mode mode, Script script, const TestCertificate* tls = nullptr);
    ~LoopbackServer();

    quint16 port() const { return port_; }
    QString base() const; // "http://127.0.0.1:port" or "https://..."

    QList<RecordedRequest> requests() const;
    int connectionCount() const;

private:
    friend class LoopbackListener;
    void record(const RecordedRequest& request);
    void countConnection();

    Mode mode_;
    QThread thread_;
    class LoopbackListener* listener_ = nullptr;
    quint16 port_ = 0;
    mutable QMutex mutex_;
    QList<RecordedRequest> requests_;
    int connections_ = 0;
};

} // namespace velmora::test
