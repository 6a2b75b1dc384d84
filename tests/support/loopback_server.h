#pragma once

#include "api/http/transport.h"
#include "api/json.h"

#include <QAbstractHttpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <vector>

namespace orv::test {

// What the loopback server received.
struct LoopbackRequest
{
    QByteArray method;
    QUrl url;
    HttpHeaders headers;
    QByteArray body;

    QString path() const { return url.path(); }
    // The query exactly as it arrived, still percent-encoded.
    QString rawQuery() const { return url.query(QUrl::FullyEncoded); }
    QString header(const QByteArray &name) const;
    Json json() const;
};

// How the loopback server answers one request.
struct LoopbackReply
{
    enum class Mode {
        Answer,
        // Never answer: the client's receive limit has to end the request.
        Hold,
        // Close the connection without an answer.
        Drop,
    };

    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    Mode mode = Mode::Answer;

    static LoopbackReply json(int status, const Json &body);
    static LoopbackReply hold();
    static LoopbackReply drop();
};

// A real HTTP/1.1 server on 127.0.0.1 with an ephemeral port. Answers are written by hand, so any
// status, a delay, silence or a dropped connection can be scripted.
class LoopbackServer final : public QAbstractHttpServer
{
    Q_OBJECT
public:
    LoopbackServer();

    quint16 port() const { return m_port; }
    // http://127.0.0.1:port
    QUrl baseUrl() const;

    // Answers every request; without it every answer is 404.
    std::function<LoopbackReply(const LoopbackRequest &)> handler;
    const std::vector<LoopbackRequest> &requests() const { return m_requests; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    quint16 m_port = 0;
    std::vector<LoopbackRequest> m_requests;
};

} // namespace orv::test
