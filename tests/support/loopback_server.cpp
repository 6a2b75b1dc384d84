/*
 * Turns each incoming request into a scripted answer. handleRequest() copies the request into a
 * LoopbackRequest, records it, asks the test's handler for a reply, and then writes that reply by
 * hand, leaves the client waiting or aborts the connection, at once or after the reply's delay.
 * Recording comes before the handler runs, so a handler that looks at requests() finds the current
 * request last.
 */
#include "loopback_server.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace orv::test {

namespace {

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "UNKNOWN";
    }
}

void writeAnswer(QTcpSocket *socket, const LoopbackReply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    for (const auto &[name, value] : reply.headers.entries())
        out += name + ": " + value + "\r\n";
    // The length is taken from the body here, so a scripted reply should not set Content-Length
    // among its own headers, or it would be sent twice.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    out += reply.body;
    socket->write(out);
}

} // namespace

QString LoopbackRequest::header(const QByteArray &name) const
{
    // A missing header and an empty one both read as an empty string.
    return QString::fromUtf8(headers.value(name).value_or(QByteArray()));
}

Json LoopbackRequest::json() const
{
    // With exceptions switched off, a malformed body yields a discarded value instead of throwing
    // inside the server.
    return Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

LoopbackReply LoopbackReply::json(int status, const Json &body)
{
    LoopbackReply r;
    r.status = status;
    r.headers.set("Content-Type", QByteArray("application/json"));
    r.body = QByteArray::fromStdString(body.dump());
    return r;
}

LoopbackReply LoopbackReply::hold()
{
    LoopbackReply r;
    r.mode = Mode::Hold;
    return r;
}

LoopbackReply LoopbackReply::drop()
{
    LoopbackReply r;
    r.mode = Mode::Drop;
    return r;
}

LoopbackServer::LoopbackServer()
{
    // Port 0 lets the system pick a free port; listen() returns the one it took.
    m_port = listen(QHostAddress::LocalHost, 0);
}

QUrl LoopbackServer::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    return url;
}

bool LoopbackServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    LoopbackRequest r;
    r.method = methodName(request.method());
    r.url = request.url();
    for (const auto &[name, value] : request.headers())
        r.headers.set(name, value);
    r.body = request.body();
    m_requests.push_back(r);

    LoopbackReply reply = handler ? handler(r) : LoopbackReply::json(404, Json::object());
    // The client may hang up during the delay and the socket be deleted; the guarded pointer then
    // reads null and the reply is skipped.
    QPointer<QTcpSocket> guard(socket);
    auto act = [guard, reply] {
        if (!guard)
            return;
        if (reply.mode == LoopbackReply::Mode::Drop)
            guard->abort();
        else if (reply.mode == LoopbackReply::Mode::Answer)
            writeAnswer(guard, reply);
    };
    // With the server as context, a pending reply is cancelled when the server is destroyed.
    if (reply.delay.count() > 0)
        QTimer::singleShot(reply.delay, this, act);
    else
        act();
    // True claims the request even when it is held or dropped; false would make the base class
    // call missingHandler(), which writes a 404.
    return true;
}

void LoopbackServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    writeAnswer(socket, LoopbackReply::json(404, Json::object()));
}

} // namespace orv::test

// The meta-object code compiles here, beside the header it belongs to, not in a unit of its own.
#include "moc_loopback_server.cpp"
