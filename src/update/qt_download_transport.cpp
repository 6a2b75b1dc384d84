#include "update/download_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

namespace orv {

namespace {

constexpr qint64 kDownloadPiece = 64 * 1024;
constexpr qint64 kDownloadReadBuffer = 256 * 1024;

// An error code of QNetworkReply that only reports the answer's status (4xx, 5xx): the answer is whole.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

class QtDownloadTransport final : public DownloadTransport
{
public:
    QCoro::Task<void> get(QUrl url, HttpHeaders headers, std::chrono::milliseconds idleTimeout,
                          std::shared_ptr<DownloadReceiver> receiver) override;

private:
    // Made on the first download: nothing of the network stack is set up at start-up.
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

QCoro::Task<void> QtDownloadTransport::get(QUrl url, HttpHeaders headers, std::chrono::milliseconds idleTimeout,
                                           std::shared_ptr<DownloadReceiver> receiver)
{
    if (!m_manager) {
        m_manager = std::make_unique<QNetworkAccessManager>();
        m_manager->setCookieJar(nullptr);
        m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // A byte range must come back as the server stored it, not re-encoded on the way.
    request.setRawHeader("Accept-Encoding", "identity");
    for (const auto &[name, value] : headers.entries())
        request.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_manager->get(request), [](QNetworkReply *r) {
        r->disconnect();
        r->abort();
        r->deleteLater();
    });
    reply->setReadBufferSize(kDownloadReadBuffer);

    bool headDone = false;
    bool declined = false;
    bool timedOut = false;
    std::exception_ptr failure;
    QNetworkReply *r = reply.get();

    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(idleTimeout);
    // Ending the request is always deferred to the event loop: aborting inside one of the reply's own
    // signals would resume this coroutine (and destroy its locals) in the middle of that signal.
    auto end = [r] { QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection); };
    QObject::connect(&idle, &QTimer::timeout, r, [&] {
        timedOut = true;
        end();
    });

    // Hands the head, then every piece that arrived, to the receiver. A receiver that throws or
    // declines the body ends the request.
    auto pump = [&] {
        if (failure || declined || timedOut)
            return;
        try {
            if (!headDone) {
                const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                if (!status.isValid())
                    return;
                headDone = true;
                DownloadHead head;
                head.status = status.toInt();
                for (const auto &[name, value] : r->rawHeaderPairs())
                    head.headers.set(name, value);
                if (!receiver->head(head)) {
                    declined = true;
                    end();
                    return;
                }
            }
            while (r->bytesAvailable() > 0) {
                const QByteArray bytes = r->read(kDownloadPiece);
                if (bytes.isEmpty())
                    break;
                receiver->piece(bytes);
            }
        } catch (...) {
            failure = std::current_exception();
            end();
        }
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] {
        idle.start();
        pump();
    });
    QObject::connect(r, &QIODevice::readyRead, r, [&] {
        idle.start();
        pump();
    });
    idle.start();

    if (!r->isFinished())
        co_await qCoro(r).waitForFinished(std::chrono::milliseconds(-1));
    idle.stop();
    pump();
    r->disconnect();

    if (failure)
        std::rethrow_exception(failure);
    if (declined)
        co_return;
    if (timedOut)
        throw TransportError(TransportFailure::ReceiveTimeout, QStringLiteral("no data for %1 ms").arg(idleTimeout.count()));
    const QNetworkReply::NetworkError error = r->error();
    if (error == QNetworkReply::NoError || (headDone && isStatusError(error)))
        co_return;
    if (error == QNetworkReply::SslHandshakeFailedError)
        throw TransportError(TransportFailure::BadCertificate, r->errorString());
    throw TransportError(TransportFailure::ConnectionError, r->errorString(), true);
}

} // namespace

std::shared_ptr<DownloadTransport> makeQtDownloadTransport()
{
    return std::make_shared<QtDownloadTransport>();
}

} // namespace orv
