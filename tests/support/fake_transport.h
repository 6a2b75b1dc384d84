#pragma once

#include "api/http/transport.h"
#include "api/json.h"

#include <QElapsedTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace orv::test {

// One scripted outcome of a send: an answer, or a transport failure, after an optional delay.
struct FakeReply
{
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    std::optional<TransportFailure> failure;
    bool protocolOrSocketCause = false;
    std::chrono::milliseconds delay{0};
    // While the flag is set the reply is held back (after its delay): the test decides when it lands.
    std::shared_ptr<const bool> hold;

    static FakeReply json(int status, const Json &body);
    static FakeReply text(int status, QByteArray body);
    static FakeReply fail(TransportFailure kind, bool protocolOrSocketCause = false);
    FakeReply &after(std::chrono::milliseconds wait)
    {
        delay = wait;
        return *this;
    }
    FakeReply &heldWhile(std::shared_ptr<const bool> flag)
    {
        hold = std::move(flag);
        return *this;
    }
};

// A transport that answers from a script and records what was sent. Every send completes on a
// later turn of the event loop, as a real one does, so requests started together overlap.
class FakeTransport final : public Transport
{
public:
    using Handler = std::function<FakeReply(const HttpRequest &)>;

    // Queued replies answer first, in order; then the handler; with neither, a connection error.
    void push(FakeReply reply) { m_queue.push_back(std::move(reply)); }
    Handler handler;

    struct Sent
    {
        HttpRequest request;
        qint64 atMs = 0; // since the transport was made
    };
    const std::vector<Sent> &sent() const { return m_sent; }
    const HttpRequest &request(std::size_t i) const { return m_sent.at(i).request; }
    std::size_t count() const { return m_sent.size(); }
    // Sends started and not yet answered, now and at most at once since the transport was made:
    // tests of work that must run together (or one at a time) check these instead of a stopwatch.
    int inFlight() const { return m_flight->now; }
    int mostInFlight() const { return m_flight->most; }
    // Starts counting the most at once anew (from the sends in flight now).
    void resetMostInFlight() { m_flight->most = m_flight->now; }

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    // Helpers for checks.
    static Json jsonBody(const HttpRequest &request);
    static QString header(const HttpRequest &request, const QByteArray &name);

private:
    struct Flight
    {
        int now = 0;
        int most = 0;
    };

    std::deque<FakeReply> m_queue;
    // Shared with the sends in flight: a send may finish after its transport is gone.
    std::shared_ptr<Flight> m_flight = std::make_shared<Flight>();
    std::vector<Sent> m_sent;
    QElapsedTimer m_clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

} // namespace orv::test
