#include "api/http/qt_transport.h"

#include "api/http/reply_watch.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <QCoro/QCoroSignal>

namespace orv {

ReplyWatch::ReplyWatch(QNetworkReply *reply, TransportTimeouts timeouts, bool hasBody)
    : m_reply(reply)
    , m_timeouts(timeouts)
    , m_hasBody(hasBody)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ReplyWatch::expire);
    // The request has left Qt's queue (at most six connections per host) and a socket opens: the
    // clocks start here, not when the request was handed to the manager. A reused connection skips
    // this and goes straight to sending.
    connect(reply, &QNetworkReply::socketStartedConnecting, this, [this] { enter(Phase::Connecting); });
    connect(reply, &QNetworkReply::encrypted, this, [this] { progress(Phase::Sending); });
    // Qt reports the request as sent once its head is written; a body is done when the upload
    // progress reaches its size.
    connect(reply, &QNetworkReply::requestSent, this,
            [this] { progress(m_hasBody ? Phase::Sending : Phase::Receiving); });
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        if (total > 0 && sent >= total)
            progress(Phase::Receiving);
        else if (sent > 0)
            progress(Phase::Sending);
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { progress(Phase::Receiving); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > 0)
            progress(Phase::Receiving);
    });
    connect(reply, &QNetworkReply::finished, this, &ReplyWatch::finish);
    connect(reply, &QObject::destroyed, this, &ReplyWatch::finish);
}

ReplyWatch::~ReplyWatch()
{
    if (!m_reply)
        return;
    disconnect(m_reply, nullptr, this, nullptr);
    if (!m_done)
        m_reply->abort();
    m_reply->deleteLater();
}

void ReplyWatch::enter(Phase phase)
{
    if (m_done)
        return;
    m_phase = phase;
    switch (phase) {
    case Phase::Queued:
        m_timer.stop();
        return;
    case Phase::Connecting:
        m_timer.start(m_timeouts.connect);
        return;
    case Phase::Sending:
        m_timer.start(m_timeouts.send);
        return;
    case Phase::Receiving:
        m_timer.start(m_timeouts.receive);
        return;
    }
}

void ReplyWatch::progress(Phase phase)
{
    // Progress within a phase restarts its idle limit; signals of an earlier phase that arrive late
    // (an upload report after the request was sent) change nothing.
    if (phase >= m_phase)
        enter(phase);
}

void ReplyWatch::expire()
{
    if (m_done)
        return;
    switch (m_phase) {
    case Phase::Queued:
    case Phase::Connecting:
        m_timedOut = TransportFailure::ConnectTimeout;
        break;
    case Phase::Sending:
        m_timedOut = TransportFailure::SendTimeout;
        break;
    case Phase::Receiving:
        m_timedOut = TransportFailure::ReceiveTimeout;
        break;
    }
    if (m_reply)
        m_reply->abort();
    finish();
}

void ReplyWatch::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_timer.stop();
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT done(); }, Qt::QueuedConnection);
}

namespace {

// Quoting of names in a form-data header as browsers do it: a name can never close its quotes or
// start a new header line.
QByteArray quotedFormName(const QString &name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

QHttpMultiPart *buildForm(const MultipartForm &form)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const FormPart &part : form) {
        QHttpPart p;
        QByteArray disposition = "form-data; name=\"" + quotedFormName(part.name) + '"';
        if (!part.fileName.isEmpty())
            disposition += "; filename=\"" + quotedFormName(part.fileName) + '"';
        p.setRawHeader("Content-Disposition", disposition);
        if (!part.contentType.isEmpty())
            p.setRawHeader("Content-Type", part.contentType);
        p.setBody(part.data);
        multipart->append(p);
    }
    return multipart;
}

HttpHeaders headersOf(const QNetworkReply &reply)
{
    HttpHeaders out;
    for (const auto &[name, value] : reply.rawHeaderPairs())
        out.set(name, value);
    return out;
}

// Errors of the connection or the HTTP exchange itself, as opposed to those Qt derives from an
// answer's status (content and server errors), which leave the answer intact.
bool isExchangeFailure(QNetworkReply::NetworkError e)
{
    const int code = int(e);
    return (code >= 1 && code <= 199) || (code >= 301 && code <= 399);
}

TransportFailure timeoutOf(ReplyWatch::Phase phase)
{
    switch (phase) {
    case ReplyWatch::Phase::Sending:
        return TransportFailure::SendTimeout;
    case ReplyWatch::Phase::Receiving:
        return TransportFailure::ReceiveTimeout;
    default:
        return TransportFailure::ConnectTimeout;
    }
}

TransportError failureOf(const QNetworkReply &reply, ReplyWatch::Phase phase)
{
    const QString detail = reply.errorString();
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return TransportError(TransportFailure::ConnectionError, detail);
    case QNetworkReply::TimeoutError:
        return TransportError(timeoutOf(phase), detail);
    case QNetworkReply::OperationCanceledError:
        return TransportError(TransportFailure::Cancelled, detail);
    case QNetworkReply::SslHandshakeFailedError:
        return TransportError(TransportFailure::BadCertificate, detail);
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::UnknownNetworkError:
        return TransportError(TransportFailure::Unknown, detail, true);
    case QNetworkReply::NoError:
        return TransportError(TransportFailure::BadResponse, QStringLiteral("answer without a status"));
    default:
        return TransportError(TransportFailure::Unknown, detail);
    }
}

HttpResponse outcomeOf(const ReplyWatch &watch)
{
    if (const auto timedOut = watch.timedOut())
        throw TransportError(*timedOut);
    QNetworkReply *reply = watch.reply();
    if (!reply)
        throw TransportError(TransportFailure::Cancelled, QStringLiteral("the client was closed"));
    // The status first: Qt flags 4xx and 5xx answers as errors too, but they are answers.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && !isExchangeFailure(reply->error())) {
        HttpResponse response{status.toInt(), headersOf(*reply), reply->readAll()};
        if (response.status >= 100 && response.status <= 599)
            return response;
        throw TransportError(TransportFailure::BadResponse, QStringLiteral("status %1").arg(response.status),
                             false, std::move(response));
    }
    throw failureOf(*reply, watch.phase());
}

} // namespace

QtTransport::QtTransport()
    : m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_manager->setCookieJar(nullptr);
}

QtTransport::~QtTransport() = default;

QCoro::Task<HttpResponse> QtTransport::send(HttpRequest request)
{
    QNetworkRequest nr(request.url);
    nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    nr.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    nr.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    nr.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    nr.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    nr.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    nr.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    for (const auto &[name, value] : request.headers.entries())
        nr.setRawHeader(name, value);

    QNetworkReply *reply = nullptr;
    if (request.multipart) {
        // A form is consumed by its send: every attempt gets a body of its own.
        QHttpMultiPart *form = buildForm(*request.multipart);
        reply = m_manager->sendCustomRequest(nr, request.method, form);
        form->setParent(reply);
    } else if (request.body.isEmpty() && request.method == "GET") {
        reply = m_manager->get(nr);
    } else if (request.body.isEmpty()) {
        reply = m_manager->sendCustomRequest(nr, request.method);
    } else {
        reply = m_manager->sendCustomRequest(nr, request.method, request.body);
    }

    const bool hasBody = request.multipart ? !request.multipart->empty() : !request.body.isEmpty();
    const auto watch = std::make_unique<ReplyWatch>(reply, request.timeouts, hasBody);
    if (!watch->isDone())
        co_await qCoro(watch.get(), &ReplyWatch::done);
    co_return outcomeOf(*watch);
}

} // namespace orv
