#include "fake_transport.h"

#include <QCoro/QCoroTimer>

namespace orv::test {

FakeReply FakeReply::json(int status, const Json &body)
{
    FakeReply r;
    r.status = status;
    r.headers.set("Content-Type", QByteArray("application/json"));
    r.body = QByteArray::fromStdString(body.dump());
    return r;
}

FakeReply FakeReply::text(int status, QByteArray body)
{
    FakeReply r;
    r.status = status;
    r.headers.set("Content-Type", QByteArray("text/html"));
    r.body = std::move(body);
    return r;
}

FakeReply FakeReply::fail(TransportFailure kind, bool protocolOrSocketCause)
{
    FakeReply r;
    r.status = 0;
    r.failure = kind;
    r.protocolOrSocketCause = protocolOrSocketCause;
    return r;
}

QCoro::Task<HttpResponse> FakeTransport::send(HttpRequest request)
{
    m_sent.push_back(Sent{request, m_clock.elapsed()});
    FakeReply reply;
    if (!m_queue.empty()) {
        reply = std::move(m_queue.front());
        m_queue.pop_front();
    } else if (handler) {
        reply = handler(request);
    } else {
        reply = FakeReply::fail(TransportFailure::ConnectionError);
    }
    co_await QCoro::sleepFor(reply.delay);
    if (reply.failure)
        throw TransportError(*reply.failure, QStringLiteral("scripted"), reply.protocolOrSocketCause);
    co_return HttpResponse{reply.status, reply.headers, reply.body};
}

Json FakeTransport::jsonBody(const HttpRequest &request)
{
    return Json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr,
                       false);
}

QString FakeTransport::header(const HttpRequest &request, const QByteArray &name)
{
    return QString::fromUtf8(request.headers.value(name).value_or(QByteArray()));
}

} // namespace orv::test
