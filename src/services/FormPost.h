#pragma once
// Posting a form to the maker's web service: one form-encoded UTF-8 POST, HTTPS first, then
// plain HTTP.
//
// Threads: every call blocks the calling thread until the reply has arrived or the attempt
// has failed, running a local event loop meanwhile (the network objects live and die inside
// the call, on the calling thread). On the user-interface thread pass
// QEventLoop::ExcludeUserInputEvents so the windows keep repainting but take no input; on a
// worker thread the call ends early once the thread is asked to stop (requestInterruption).

#include <QEventLoop>
#include <QList>
#include <QSslConfiguration>
#include <QString>

#include <optional>
#include <utility>

namespace velmora::services {

using FormFields = QList<std::pair<QString, QString>>;

struct PostTimeouts
{
    int connectMs;  // until the request has been sent (name look-up, connection, TLS)
    int responseMs; // the longest silence while waiting for and reading the reply
};

// The body of an "application/x-www-form-urlencoded" request: name=value pairs joined by "&",
// each byte of the UTF-8 text outside A-Z a-z 0-9 and "-._*" written as %XX, a space as "+".
QByteArray encodeForm(const FormFields& fields);

// Where the service lives. The addresses end before the path ("https://host[:port]").
struct ServiceEndpoint
{
    QString httpsBase;
    QString httpBase;
    // The TLS set-up of the HTTPS attempt; none: the system's default, made when a request is
    // sent (it loads the TLS library, which has no place in the program's start). Peer
    // verification is always on; tests add their own authority to the CA list.
    std::optional<QSslConfiguration> tls = std::nullopt;

    // The maker's host (VELMORA_SERVICE_HOST or the compiled-in default).
    static ServiceEndpoint maker();
};

struct PostResult
{
    bool ok = false;
    QString body;  // the reply body, UTF-8 decoded, when ok
    QString error; // why the attempt failed, when not ok
};

// One attempt. An address starting with "https://" (any letter case) carries the header
// "Connection: close". A failure to connect, a TLS error (never ignored), an HTTP error
// status, a time-out or an interruption fails the attempt.
PostResult postForm(const QString& address, const FormFields& fields, PostTimeouts timeouts,
                    const QSslConfiguration& tls = QSslConfiguration::defaultConfiguration(),
                    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// The service's rule: HTTPS first; if that fails, plain HTTP. Nothing when both fail.
std::optional<QString> postToService(const ServiceEndpoint& endpoint, const QString& path,
                                     const FormFields& fields, PostTimeouts timeouts,
                                     QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

} // namespace velmora::services
