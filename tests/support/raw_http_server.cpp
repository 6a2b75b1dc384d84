/*
 * Speaks HTTP at the level of raw bytes, over plain TCP or TLS, so that a test controls what is
 * sent, how fast, and how the connection ends. accept() creates a Conn for a socket, readFrom()
 * cuts requests out of its buffer, act() starts the handler's action, drip() and pump() write it
 * out, and finish() returns to reading or ends the connection. While Conn::writing is set, no
 * further request is read. drop() destroys the Conn, so a caller must not touch its reference
 * after a step that may have dropped it.
 */
#include "raw_http_server.h"

#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <optional>

#include <sys/socket.h>

namespace orv::test {

namespace {

// The bytes that may wait unsent, 262144, before pump() stops asking a stream for more; this keeps
// a long streamed body from piling up in memory.
constexpr qint64 kRoomy = 256 * 1024;

} // namespace

// The state of one connection. The map owns it through a unique_ptr, so its address stays fixed
// and the signal handlers can hold a plain pointer to it until drop() disconnects them.
struct RawHttpServer::Conn
{
    QTcpSocket *socket = nullptr;
    int index = 0;
    // Received bytes not yet taken as a request: part of one, or further requests sent ahead of
    // the answer.
    QByteArray buffer;
    // The action being written, when it streams, trickles or ends the connection.
    std::optional<RawAction> writing;
    // Paces a trickled answer; lives as long as the connection.
    std::unique_ptr<QTimer> dripTimer;
};

QString RawRequest::path() const
{
    // A target of "/a?b=1" gives "/a"; percent escapes stay as they arrived.
    const qsizetype q = target.indexOf('?');
    return QString::fromLatin1(q < 0 ? target : target.left(q));
}

QString RawRequest::header(const QByteArray &name) const
{
    return QString::fromUtf8(headers.value(name).value_or(QByteArray()));
}

RawAction RawAction::answer(int status, const QByteArray &body, const QByteArray &contentType)
{
    RawAction a;
    a.bytes = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\nContent-Type: " + contentType +
              "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return a;
}

RawAction RawAction::close()
{
    RawAction a;
    a.then = Then::Close;
    return a;
}

RawAction RawAction::reset()
{
    RawAction a;
    a.then = Then::Reset;
    return a;
}

RawAction RawAction::hold()
{
    return RawAction();
}

RawAction RawAction::raw(QByteArray bytes, Then then)
{
    // The bytes go out exactly as given, with no status line or length added.
    RawAction a;
    a.bytes = std::move(bytes);
    a.then = then;
    return a;
}

RawHttpServer::RawHttpServer(std::optional<QSslConfiguration> tls)
    : m_tls(tls.has_value())
{
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    m_server->listen(QHostAddress::LocalHost, 0);
    // A TLS connection is pending once its handshake is done.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &RawHttpServer::accept);
}

RawHttpServer::~RawHttpServer()
{
    for (auto &[socket, conn] : m_conns) {
        // Disconnecting first keeps the signal raised by abort() from calling drop(), which would
        // erase from the map during this loop.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

QUrl RawHttpServer::baseUrl() const
{
    QUrl url;
    url.setScheme(m_tls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    return url;
}

void RawHttpServer::closeIdleConnections()
{
    // The sockets are collected first because drop() erases from the map being walked.
    std::vector<QTcpSocket *> open;
    for (auto &[socket, conn] : m_conns)
        if (!conn->writing)
            open.push_back(socket);
    for (QTcpSocket *socket : open) {
        socket->disconnectFromHost();
        drop(socket);
    }
}

void RawHttpServer::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Without a parent the socket belongs to this class, and the destructor or drop() has to
        // delete it.
        socket->setParent(nullptr);
        auto conn = std::make_unique<Conn>();
        conn->socket = socket;
        conn->index = m_connections++;
        Conn *c = conn.get();
        m_conns.emplace(socket, std::move(conn));
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { readFrom(*c); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, c] { pump(*c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        // Data that came in before readyRead was connected raises no new signal, so it is read
        // now.
        readFrom(*c);
    }
}

void RawHttpServer::readFrom(Conn &conn)
{
    conn.buffer += conn.socket->readAll();
    // One request at a time: the next is read once this one's answer is written.
    while (!conn.writing) {
        const qsizetype end = conn.buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        RawRequest r;
        r.connection = conn.index;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes.
        const QList<QByteArray> lines = conn.buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.set(lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing or unreadable length counts as 0, so the request has no body.
        const qint64 length = r.headers.value("Content-Length").value_or("0").toLongLong();
        // The 4 is the blank line's "\r\n\r\n". With end at 50 and a length of 10, the request is
        // complete at 64 bytes; until then the buffer stays whole and is parsed again when more
        // arrives.
        if (conn.buffer.size() < end + 4 + length)
            return;
        r.body = conn.buffer.mid(end + 4, length);
        conn.buffer.remove(0, end + 4 + length);
        m_requests.push_back(r);
        // act() may end the connection and free conn. The saved pointer is only looked up in the
        // map, to learn whether conn may still be used.
        QTcpSocket *socket = conn.socket;
        act(conn, handler ? handler(r) : RawAction::answer(404, "{}"));
        if (!m_conns.count(socket))
            return;
    }
}

void RawHttpServer::act(Conn &conn, RawAction action)
{
    if (action.drip.count() > 0 && !action.bytes.isEmpty()) {
        conn.writing = std::move(action);
        if (!conn.dripTimer) {
            conn.dripTimer = std::make_unique<QTimer>();
            Conn *c = &conn;
            connect(conn.dripTimer.get(), &QTimer::timeout, this, [this, c] { drip(*c); });
        }
        conn.dripTimer->start(conn.writing->drip);
        return;
    }
    conn.socket->write(action.bytes);
    // Bytes left in the action would look to pump() like a trickle still in progress.
    action.bytes.clear();
    // A plain answer on an open connection never sets writing, so the loop in readFrom() goes
    // straight on to the next buffered request.
    const bool endsHere = !action.stream && action.then == RawAction::Then::KeepOpen;
    if (endsHere)
        return;
    conn.writing = std::move(action);
    pump(conn);
}

void RawHttpServer::drip(Conn &conn)
{
    if (!conn.writing || conn.writing->bytes.isEmpty())
        return;
    RawAction &a = *conn.writing;
    conn.socket->write(a.bytes.left(1));
    a.bytes.remove(0, 1);
    if (!a.bytes.isEmpty())
        return;
    // The rest (stream, end) follows from pump() once this byte is written; the timer is never
    // destroyed inside its own signal.
    conn.dripTimer->stop();
}

void RawHttpServer::pump(Conn &conn)
{
    if (!conn.writing)
        return;
    RawAction &a = *conn.writing;
    // A trickle in progress paces itself.
    if (!a.bytes.isEmpty())
        return;
    // The stream is asked for chunks until enough is waiting; bytesWritten then calls pump()
    // again. An empty chunk ends the stream.
    while (a.stream && conn.socket->bytesToWrite() < kRoomy) {
        const QByteArray more = a.stream();
        if (more.isEmpty()) {
            a.stream = nullptr;
            break;
        }
        conn.socket->write(more);
    }
    // What was written reaches the client before the connection ends, however it ends.
    if (a.stream || conn.socket->bytesToWrite() > 0)
        return;
    finish(conn);
}

void RawHttpServer::finish(Conn &conn)
{
    QTcpSocket *socket = conn.socket;
    // Copied before the reset below destroys the action; writing must be empty before readFrom(),
    // whose loop would otherwise not run.
    const RawAction::Then then = conn.writing->then;
    conn.writing.reset();
    switch (then) {
    case RawAction::Then::KeepOpen:
        readFrom(conn);
        return;
    case RawAction::Then::Close:
        socket->disconnectFromHost();
        break;
    case RawAction::Then::Reset: {
        // A zero linger time makes close() send RST at once, whatever is still unsent.
        const linger hard{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        socket->abort();
        break;
    }
    }
    // abort() may already have led to drop() through the disconnected signal; a second call finds
    // no entry and returns.
    drop(socket);
}

void RawHttpServer::drop(QTcpSocket *socket)
{
    const auto it = m_conns.find(socket);
    if (it == m_conns.end())
        return;
    socket->disconnect(this);
    m_conns.erase(it);
    // drop() can run inside one of the socket's own signals, so deletion waits for the event loop.
    socket->deleteLater();
}

} // namespace orv::test

// The meta-object code compiles here, beside the header it belongs to, not in a unit of its own.
#include "moc_raw_http_server.cpp"
