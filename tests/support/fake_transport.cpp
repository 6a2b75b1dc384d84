/*
 * Builds scripted replies and plays them back as HTTP answers. A send is recorded and its reply
 * chosen before the first suspension, so queued replies are matched to sends in call order, even
 * when their delays make them finish in another order.
 */
#include "fake_transport.h"

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <chrono>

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
    // After the first suspension only locals and this copy are used, no members, so the transport
    // may be destroyed meanwhile.
    const std::shared_ptr<Flight> flight = m_flight;
    // Two overlapping sends take now to 2 and most to 2; when both end, now is 0 and most stays 2.
    flight->most = std::max(flight->most, ++flight->now);
    co_await QCoro::sleepFor(reply.delay);
    while (reply.hold && *reply.hold)
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    // Lowered before the throw below, so a failed send also stops counting as in flight.
    --flight->now;
    if (reply.failure)
        throw TransportError(*reply.failure, QStringLiteral("scripted"), reply.protocolOrSocketCause);
    // Bodies go where a real transport puts them, under the same limits.
    HttpResponse response{reply.status, reply.headers, reply.body};
    // An error answer's body stays in the response even when a sink was given, and is then held to
    // maxBodyBytes.
    const bool toSink = request.sink && reply.status >= 200 && reply.status <= 299;
    // A body exactly at the limit passes; one byte more is dropped and flagged, with the sink left
    // untouched.
    if (response.body.size() > (toSink ? request.sink->limit() : request.maxBodyBytes)) {
        response.body.clear();
        response.bodyTooLarge = true;
    } else if (toSink) {
        request.sink->restart();
        request.sink->append(response.body);
        response.body.clear();
    }
    co_return response;
}

Json FakeTransport::jsonBody(const HttpRequest &request)
{
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    return Json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr,
                       false);
}

QString FakeTransport::header(const HttpRequest &request, const QByteArray &name)
{
    return QString::fromUtf8(request.headers.value(name).value_or(QByteArray()));
}

} // namespace orv::test
