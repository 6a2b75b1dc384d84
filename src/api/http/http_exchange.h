#pragma once

#include "api/http/http_wire.h"
#include "api/http/transport.h"

#include <QAbstractSocket>
#include <QObject>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>

class QTcpSocket;

namespace orv {

// One request over one connection, on Qt's sockets: connects (unless it was given a kept
// connection), writes the request once, reads the answer until it is whole, and measures the
// connect, send and receive limits and the whole answer's deadline on its own clock. It never sends
// anything twice, and it tells a request that never left this machine from one that may have
// reached the server. It belongs to
// the coroutine that sends, which waits for done(); done() always arrives through the event loop.
class HttpExchange final : public QObject
{
    Q_OBJECT
public:
    enum class Phase { Connecting, Sending, Receiving };

    // `kept` is a live connection to the same origin from an earlier answer, or null for a new one.
    HttpExchange(HttpRequest request, RequestWire wire, std::unique_ptr<QTcpSocket> kept);
    ~HttpExchange() override;

    void start();
    bool isDone() const { return m_done; }
    // The answer, once done; throws the TransportError (or the sink's exception) that ended it.
    HttpResponse result();
    // The connection, when it can carry another request: the answer was whole, the server keeps
    // it open and sent nothing more. Null otherwise.
    std::unique_ptr<QTcpSocket> takeConnection();

Q_SIGNALS:
    void done();

private:
    void connectSignals();
    void enter(Phase phase);
    void beginSend();
    void pump();
    void onWritten(qint64 bytes);
    void onReadable();
    void feed(const QByteArray &bytes);
    void onSocketError(QAbstractSocket::SocketError error);
    void onClosed();
    void expire();
    void expireAnswer();
    // The failure for a connection that ended (or broke) before the answer was whole.
    TransportError ended(QString detail) const;
    bool onHead();
    bool onBody(QByteArrayView piece);
    void failWith(TransportError error);
    void finish();

    HttpRequest m_request;
    RequestWire m_wire;
    std::unique_ptr<QTcpSocket> m_socket;
    bool m_tls = false;
    bool m_reused = false;
    AnswerParser m_parser;
    QTimer m_timer;
    // The whole answer's deadline: started once the request is written, never restarted.
    QTimer m_deadline;
    Phase m_phase = Phase::Connecting;
    // Bytes of the request handed to the socket, and those the socket has passed to the system
    // (only these can have reached the server; over TLS, counted encrypted).
    qint64 m_sent = 0;
    qint64 m_written = 0;
    bool m_surplus = false;
    bool m_sslErrors = false;

    // Where the body goes: the sink for a successful answer when the request has one, else memory.
    bool m_toSink = false;
    qint64 m_limit = 0;
    qint64 m_received = 0;
    QByteArray m_body;
    bool m_tooLarge = false;
    std::exception_ptr m_sinkError;

    std::optional<TransportError> m_failure;
    bool m_done = false;
};

} // namespace orv
