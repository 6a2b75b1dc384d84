#include "api/http/http_exchange.h"

#include <QTcpSocket>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#endif

#include <algorithm>

namespace orv {

namespace {

// Reads and writes go in pieces, so neither the socket's buffers nor a copy ever hold a large
// answer or upload twice.
constexpr qint64 kPiece = 64 * 1024;
constexpr qint64 kWriteWindow = 256 * 1024;
constexpr qint64 kReadBuffer = 256 * 1024;

bool isOkStatus(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

HttpExchange::HttpExchange(HttpRequest request, RequestWire wire, std::unique_ptr<QTcpSocket> kept)
    : m_request(std::move(request))
    , m_wire(std::move(wire))
    , m_socket(std::move(kept))
    , m_tls(m_request.url.scheme() == QLatin1String("https"))
    , m_reused(m_socket != nullptr)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpExchange::expire);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HttpExchange::expireAnswer);
    m_parser.onHead = [this] { return onHead(); };
    m_parser.onBody = [this](QByteArrayView piece) { return onBody(piece); };
}

HttpExchange::~HttpExchange()
{
    if (!m_socket)
        return;
    // The exchange ends on the event loop (after done()), never inside a signal of its socket.
    m_socket->disconnect(this);
    m_socket->abort();
}

void HttpExchange::start()
{
    if (m_reused) {
        connectSignals();
        beginSend();
        return;
    }
#if QT_CONFIG(ssl)
    if (m_tls) {
        auto socket = std::make_unique<QSslSocket>();
        QSslConfiguration config = socket->sslConfiguration();
        config.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        socket->setSslConfiguration(config);
        m_socket = std::move(socket);
    }
#endif
    if (m_tls && !m_socket) {
        failWith(TransportError(TransportFailure::BadCertificate, QStringLiteral("TLS is not available")));
        return;
    }
    if (!m_socket)
        m_socket = std::make_unique<QTcpSocket>();
    m_socket->setReadBufferSize(kReadBuffer);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connectSignals();
    enter(Phase::Connecting);
    const QString host = m_request.url.host();
    const auto port = quint16(m_request.url.port(m_tls ? 443 : 80));
#if QT_CONFIG(ssl)
    if (auto *ssl = qobject_cast<QSslSocket *>(m_socket.get())) {
        ssl->connectToHostEncrypted(host, port);
        return;
    }
#endif
    m_socket->connectToHost(host, port);
}

void HttpExchange::connectSignals()
{
    QTcpSocket *socket = m_socket.get();
#if QT_CONFIG(ssl)
    if (auto *ssl = qobject_cast<QSslSocket *>(socket)) {
        connect(ssl, &QSslSocket::encrypted, this, [this] {
            if (m_phase == Phase::Connecting)
                beginSend();
        });
        // The errors are not ignored, so the handshake fails; they only name the failure.
        connect(ssl, &QSslSocket::sslErrors, this, [this] { m_sslErrors = true; });
        // bytesWritten() counts what was encrypted, which may still wait in this process; what
        // reached the network after the handshake is the request.
        connect(ssl, &QSslSocket::encryptedBytesWritten, this, [this](qint64 bytes) {
            if (m_phase != Phase::Connecting)
                m_written += bytes;
        });
    } else
#endif
    {
        connect(socket, &QAbstractSocket::connected, this, [this] {
            if (m_phase == Phase::Connecting)
                beginSend();
        });
    }
    connect(socket, &QIODevice::bytesWritten, this, &HttpExchange::onWritten);
    connect(socket, &QIODevice::readyRead, this, &HttpExchange::onReadable);
    connect(socket, &QAbstractSocket::errorOccurred, this, &HttpExchange::onSocketError);
    connect(socket, &QAbstractSocket::disconnected, this, &HttpExchange::onClosed);
}

void HttpExchange::enter(Phase phase)
{
    m_phase = phase;
    switch (phase) {
    case Phase::Connecting:
        m_timer.start(m_request.timeouts.connect);
        return;
    case Phase::Sending:
        m_timer.start(m_request.timeouts.send);
        return;
    case Phase::Receiving:
        m_timer.start(m_request.timeouts.receive);
        m_deadline.start(m_request.timeouts.answerDeadline());
        return;
    }
}

void HttpExchange::beginSend()
{
    if (m_done)
        return;
    enter(Phase::Sending);
    pump();
}

void HttpExchange::pump()
{
    const qint64 headSize = m_wire.head.size();
    const qint64 total = headSize + m_wire.body.size();
    while (!m_done && m_sent < total && m_socket->bytesToWrite() < kWriteWindow) {
        const QByteArray &from = m_sent < headSize ? m_wire.head : m_wire.body;
        const qint64 offset = m_sent < headSize ? m_sent : m_sent - headSize;
        const qint64 n = std::min(kPiece, qint64(from.size()) - offset);
        const qint64 written = m_socket->write(from.constData() + offset, n);
        if (written <= 0)
            return; // the socket reports its error on its own
        m_sent += written;
    }
    if (!m_done && m_phase == Phase::Sending && m_sent == total && m_socket->bytesToWrite() == 0)
        enter(Phase::Receiving);
}

void HttpExchange::onWritten(qint64 bytes)
{
    if (m_done)
        return;
    if (!m_tls)
        m_written += bytes;
    if (m_phase != Phase::Sending)
        return;
    // Progress restarts the send limit: it is an idle limit.
    m_timer.start(m_request.timeouts.send);
    pump();
}

void HttpExchange::onReadable()
{
    if (m_done)
        return;
    if (m_phase == Phase::Receiving)
        m_timer.start(m_request.timeouts.receive);
    while (!m_done && m_socket->bytesAvailable() > 0)
        feed(m_socket->read(kPiece));
}

void HttpExchange::feed(const QByteArray &bytes)
{
    const qsizetype used = m_parser.feed(bytes);
    if (m_parser.isDone()) {
        m_surplus = used < bytes.size() || m_socket->bytesAvailable() > 0;
        finish();
    } else if (m_parser.isStopped()) {
        finish();
    } else if (m_parser.hasFailed()) {
        failWith(TransportError(TransportFailure::Unknown, m_parser.error(), true));
    }
}

void HttpExchange::onSocketError(QAbstractSocket::SocketError error)
{
    if (m_done)
        return;
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onClosed();
        return;
    }
    // Whatever arrived before the error may already be the whole answer.
    onReadable();
    if (m_done)
        return;
    if (m_written > 0 && !m_sslErrors) {
        failWith(ended(m_socket->errorString()));
        return;
    }
    TransportFailure kind = TransportFailure::Unknown;
    bool socketCause = false;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::SocketResourceError:
    case QAbstractSocket::TemporaryError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
        kind = TransportFailure::ConnectionError;
        break;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        kind = TransportFailure::BadCertificate;
        break;
    default:
        // Nothing of the request has left this machine (see above): whatever broke the socket, the
        // server cannot have seen the request.
        kind = TransportFailure::ConnectionError;
        socketCause = true;
        break;
    }
    if (m_sslErrors)
        kind = TransportFailure::BadCertificate;
    failWith(TransportError(kind, m_socket->errorString(), socketCause));
}

void HttpExchange::onClosed()
{
    if (m_done)
        return;
    while (!m_done && m_socket->bytesAvailable() > 0)
        feed(m_socket->read(kPiece));
    if (m_done)
        return;
    // The end of the connection completes only an answer that runs until it; any other answer
    // is cut, and one that never began was lost. Neither is ever an answer.
    m_parser.endOfStream();
    if (m_parser.isDone()) {
        m_surplus = true;
        finish();
        return;
    }
    failWith(ended(m_parser.error()));
}

TransportError HttpExchange::ended(QString detail) const
{
    // Only bytes the system took can have reached the server. Bytes merely handed to the socket
    // were still in this process when the connection ended (a kept connection the server closed
    // while idle is found out that way).
    if (m_written == 0)
        return TransportError(TransportFailure::ConnectionError, std::move(detail));
    return TransportError(TransportFailure::ConnectionLost, std::move(detail));
}

void HttpExchange::expire()
{
    if (m_done)
        return;
    switch (m_phase) {
    case Phase::Connecting:
        failWith(TransportError(TransportFailure::ConnectTimeout));
        return;
    case Phase::Sending:
        failWith(TransportError(TransportFailure::SendTimeout));
        return;
    case Phase::Receiving:
        failWith(TransportError(TransportFailure::ReceiveTimeout));
        return;
    }
}

void HttpExchange::expireAnswer()
{
    if (m_done)
        return;
    failWith(TransportError(
        TransportFailure::ReceiveTimeout,
        QStringLiteral("no whole answer within %1 ms").arg(m_request.timeouts.answerDeadline().count())));
}

bool HttpExchange::onHead()
{
    const int status = m_parser.status();
    m_toSink = m_request.sink && isOkStatus(status);
    m_limit = m_toSink ? m_request.sink->limit() : m_request.maxBodyBytes;
    const bool counted = m_parser.framing() == AnswerParser::Framing::Length;
    // A declared length over the limit is refused before a byte of the body is read.
    if (counted && m_parser.contentLength() > m_limit) {
        m_tooLarge = true;
        return false;
    }
    if (m_toSink) {
        try {
            m_request.sink->restart();
        } catch (...) {
            m_sinkError = std::current_exception();
            return false;
        }
    } else if (counted) {
        m_body.reserve(qsizetype(m_parser.contentLength()));
    }
    return true;
}

bool HttpExchange::onBody(QByteArrayView piece)
{
    m_received += piece.size();
    if (m_received > m_limit) {
        m_tooLarge = true;
        return false;
    }
    if (!m_toSink) {
        m_body.append(piece);
        return true;
    }
    try {
        m_request.sink->append(piece);
    } catch (...) {
        m_sinkError = std::current_exception();
        return false;
    }
    return true;
}

void HttpExchange::failWith(TransportError error)
{
    if (m_done)
        return;
    m_failure = std::move(error);
    finish();
}

void HttpExchange::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_timer.stop();
    m_deadline.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        const bool sentAll =
            m_sent == qint64(m_wire.head.size() + m_wire.body.size()) && m_socket->bytesToWrite() == 0;
        const bool reusable = !m_failure && m_parser.isDone() && m_parser.keepAlive() && !m_surplus &&
                              sentAll && m_socket->state() == QAbstractSocket::ConnectedState;
        if (!reusable) {
            // This runs inside a signal of the socket: it may only be deleted later.
            m_socket->abort();
            m_socket.release()->deleteLater();
        }
    }
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT done(); }, Qt::QueuedConnection);
}

HttpResponse HttpExchange::result()
{
    if (m_sinkError)
        std::rethrow_exception(m_sinkError);
    if (m_failure)
        throw *m_failure;
    HttpResponse response;
    response.status = m_parser.status();
    response.headers = m_parser.headers();
    response.bodyTooLarge = m_tooLarge;
    if (!m_tooLarge)
        response.body = std::move(m_body);
    if (response.status < 100 || response.status > 599)
        throw TransportError(TransportFailure::BadResponse, QStringLiteral("status %1").arg(response.status),
                             false, std::move(response));
    return response;
}

std::unique_ptr<QTcpSocket> HttpExchange::takeConnection()
{
    return std::move(m_socket);
}

} // namespace orv
