#pragma once

#include "update/download_transport.h"

#include <QCoro/QCoroTimer>

#include <deque>
#include <optional>
#include <vector>

namespace orv::test {

// One scripted answer of a download: a head and a body delivered in pieces; optionally the
// connection breaks after `breakAfter` bytes of the body, or there is no answer at all.
struct FakeDownloadReply
{
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    std::optional<qsizetype> breakAfter;
    bool noAnswer = false;
    qsizetype pieceSize = 1000;
};

// A download transport that answers from a script (first in, first out) and records the headers each
// request carried. Answers complete on a later turn of the event loop, as real ones do.
class FakeDownloadTransport final : public DownloadTransport
{
public:
    std::deque<FakeDownloadReply> script;
    std::vector<HttpHeaders> requests;
    std::vector<QUrl> urls;
    // Keeps every receiver it was handed, as a transport whose request outlives the attempt would.
    bool keepReceivers = false;
    std::vector<std::shared_ptr<DownloadReceiver>> kept;

    QCoro::Task<void> get(QUrl url, HttpHeaders headers, std::chrono::milliseconds,
                          std::shared_ptr<DownloadReceiver> receiver) override
    {
        urls.push_back(url);
        requests.push_back(headers);
        if (keepReceivers)
            kept.push_back(receiver);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (script.empty())
            throw TransportError(TransportFailure::ConnectionError, QStringLiteral("nothing scripted"));
        FakeDownloadReply reply = script.front();
        script.pop_front();
        if (reply.noAnswer)
            throw TransportError(TransportFailure::ConnectionError, QStringLiteral("refused"));
        DownloadHead head{reply.status, reply.headers};
        if (!receiver->head(head))
            co_return;
        const qsizetype end = reply.breakAfter.value_or(reply.body.size());
        for (qsizetype at = 0; at < end; at += reply.pieceSize)
            receiver->piece(QByteArrayView(reply.body).sliced(at, std::min(reply.pieceSize, end - at)));
        if (reply.breakAfter)
            throw TransportError(TransportFailure::ConnectionError, QStringLiteral("connection reset"));
    }
};

// Bytes 0, 1, 2, … 255, 0, 1, … of the given length: every offset has a known value.
inline QByteArray patternBytes(qsizetype n, qsizetype from = 0)
{
    QByteArray b(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((from + i) & 0xff);
    return b;
}

} // namespace orv::test
