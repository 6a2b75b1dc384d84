#pragma once

#include "api/http/transport.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace orv {

// Follows one QNetworkReply through its phases and enforces the connect, send and receive
// time-outs on them (Qt has a single transfer time-out only). It belongs to the coroutine that sent
// the request, so awaiting its done() signal can never outlive it. done() is always delivered
// through the event loop: never from inside the network manager's destruction.
class ReplyWatch final : public QObject
{
    Q_OBJECT
public:
    enum class Phase { Queued, Connecting, Sending, Receiving };

    ReplyWatch(QNetworkReply *reply, TransportTimeouts timeouts, bool hasBody);
    ~ReplyWatch() override;

    bool isDone() const { return m_done; }
    // The time-out that ended the request, when one did.
    std::optional<TransportFailure> timedOut() const { return m_timedOut; }
    Phase phase() const { return m_phase; }
    // Null when the reply was destroyed before it finished (its client went away).
    QNetworkReply *reply() const { return m_reply.data(); }

Q_SIGNALS:
    void done();

private:
    void enter(Phase phase);
    void progress(Phase phase);
    void expire();
    void finish();

    QPointer<QNetworkReply> m_reply;
    TransportTimeouts m_timeouts;
    bool m_hasBody = false;
    QTimer m_timer;
    Phase m_phase = Phase::Queued;
    std::optional<TransportFailure> m_timedOut;
    bool m_done = false;
};

} // namespace orv
