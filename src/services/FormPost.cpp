/*
 * Sends a form as a blocking POST and reports the outcome, falling back from HTTPS to HTTP.
 * encodeForm turns name/value pairs into a form-encoded body, byte by byte over UTF-8. postForm
 * checks the address, posts that body through a network manager that lives only for the call, and
 * runs a local event loop until the reply finishes, a timer aborts it or the thread asks to be
 * interrupted. postToService calls postForm on the HTTPS base, then, unless the thread is being
 * interrupted, on the HTTP base, and returns the body of the first success.
 */
#include "services/FormPost.h"

#include "platform/MakerSite.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace velmora::services {
namespace {

bool keptAsIs(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '*';
}

void appendEncoded(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    // Works on UTF-8 bytes, so a non-ASCII character becomes several groups, "é" giving "%C3%A9";
    // char may be signed, hence the cast to unsigned before the two nibbles are looked up.
    for (const char c : text.toUtf8()) {
        if (keptAsIs(c)) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
}

} // namespace

QByteArray encodeForm(const FormFields& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // The "&" goes only between pairs, so an empty list gives an empty body.
        if (!body.isEmpty()) {
            body += '&';
        }
        appendEncoded(body, name);
        body += '=';
        appendEncoded(body, value);
    }
    return body;
}

ServiceEndpoint ServiceEndpoint::maker()
{
    const QString host = makerServiceHost();
    return ServiceEndpoint{QStringLiteral("https://") + host, QStringLiteral("http://") + host};
}

PostResult postForm(const QString& address, const FormFields& fields, PostTimeouts timeouts,
                    const QSslConfiguration& tls, QEventLoop::ProcessEventsFlags flags)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty()) {
        return {false, {}, QStringLiteral("invalid address")};
    }
    // Names reserved for examples resolve nowhere: such a host is refused before any look-up,
    // so an unconfigured build sends nothing at all.
    const QString host = url.host().toLower();
    if (host == u"example" || host.endsWith(QLatin1String(".example")) || host == u"invalid" ||
        host.endsWith(QLatin1String(".invalid"))) {
        return {false, {}, QStringLiteral("reserved host")};
    }
    // Only the scheme text of the raw address, letter case ignored, decides whether the close
    // header and the TLS configuration are applied.
    const bool secure = address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    // One request per connection, over HTTP/1.1, where "Connection: close" means what it says.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (secure) {
        request.setRawHeader("Connection", "close");
        request.setSslConfiguration(tls);
    }

    QNetworkReply* reply = manager.post(request, encodeForm(fields));
    QEventLoop loop;
    bool timedOut = false;
    bool interrupted = false;

    // One timer for both limits: the connect limit until the request has gone out, then the
    // silence limit, restarted by every piece of the reply.
    QTimer limit;
    limit.setSingleShot(true);
    // The reply is the context object, so this lambda and the ones below are disconnected once the
    // reply is deleted at the end of the call.
    QObject::connect(&limit, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &limit,
                     [&] { limit.start(timeouts.responseMs); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &limit, [&] {
        // The check keeps a progress signal that arrives after the time-out, or after
        // limit.stop(), from starting the timer again.
        if (limit.isActive()) {
            limit.start(timeouts.responseMs);
        }
    });
    QTimer stopWatch;
    // The event loop does not end by itself on requestInterruption, so the thread's flag is polled
    // every 50 ms instead.
    stopWatch.setInterval(50);
    QObject::connect(&stopWatch, &QTimer::timeout, reply, [&] {
        if (QThread::currentThread()->isInterruptionRequested()) {
            interrupted = true;
            reply->abort();
        }
    });
    stopWatch.start();
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(timeouts.connectMs);
    // If the reply has already finished, its finished signal will not come again and exec would
    // have nothing to end it, so the loop is skipped.
    if (!reply->isFinished()) {
        loop.exec(flags);
    }
    limit.stop();
    stopWatch.stop();

    PostResult result;
    if (!reply->isFinished()) {
        // The loop was told to end (the application is quitting).
        reply->abort();
        result.error = QStringLiteral("interrupted");
    } else if (timedOut) {
        result.error = QStringLiteral("time-out");
    } else if (interrupted) {
        result.error = QStringLiteral("interrupted");
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else {
        result.ok = true;
        result.body = QString::fromUtf8(reply->readAll());
    }
    // The reply is deleted here, while its manager still exists; the manager goes when the call
    // returns.
    delete reply;
    return result;
}

std::optional<QString> postToService(const ServiceEndpoint& endpoint, const QString& path,
                                     const FormFields& fields, PostTimeouts timeouts,
                                     QEventLoop::ProcessEventsFlags flags)
{
    const QSslConfiguration tls =
        endpoint.tls ? *endpoint.tls : QSslConfiguration::defaultConfiguration();
    PostResult result = postForm(endpoint.httpsBase + path, fields, timeouts, tls, flags);
    if (!result.ok) {
        // An interrupted thread gets no second attempt, since the HTTP try would only be aborted
        // by the same flag.
        if (QThread::currentThread()->isInterruptionRequested()) {
            return std::nullopt;
        }
        result = postForm(endpoint.httpBase + path, fields, timeouts, tls, flags);
    }
    if (!result.ok) {
        return std::nullopt;
    }
    return result.body;
}

} // namespace velmora::services
