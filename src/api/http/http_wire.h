#pragma once

#include "api/http/transport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace orv {

// The bytes of one HTTP/1.1 request: head and body. A form is encoded here, afresh for every send.
struct RequestWire
{
    QByteArray head;
    QByteArray body;
};

// Encodes a request for the origin of its URL. The caller's headers keep their order; Host and the
// framing headers are the transport's own and cannot be set by a caller. Answers are asked for
// without content coding, so the bytes that arrive are the bytes the length counts.
RequestWire encodeRequest(const HttpRequest &request);

// A multipart/form-data body and its boundary, which occurs in none of the parts.
QByteArray encodeMultipart(const MultipartForm &form, QByteArray *boundary);

// Reads one HTTP/1.1 answer from the bytes of a connection as they arrive, and knows exactly when
// the answer is whole: by its Content-Length, by the last chunk of a chunked body, or by the end of
// the connection when the answer says neither. Interim 1xx answers are skipped. It never holds a
// body: body bytes go to onBody as they come. (Answers to HEAD, which has none, are never asked for.)
class AnswerParser
{
public:
    enum class Framing { None, Length, Chunked, UntilClose };

    // The head of the final answer is read: status and headers are known. Returning false stops
    // the parse (the body is not wanted).
    std::function<bool()> onHead;
    // A piece of the body. Returning false stops the parse.
    std::function<bool(QByteArrayView)> onBody;

    // Takes the next bytes of the connection; the number used. Bytes after a whole answer are not
    // used: the connection carried more than one answer.
    qsizetype feed(QByteArrayView data);
    // The connection has ended: completes an answer that runs until the close, else the answer is
    // cut (or never began).
    void endOfStream();

    bool isDone() const { return m_state == State::Done; }
    bool isStopped() const { return m_state == State::Stopped; }
    bool hasFailed() const { return m_state == State::Failed; }
    // Why the answer is not an answer: malformed, or cut (see isCut).
    const QString &error() const { return m_error; }
    // The connection ended before the answer was whole.
    bool isCut() const { return m_cut; }
    // At least one byte of an answer arrived.
    bool hasStarted() const { return m_started; }

    int status() const { return m_status; }
    const HttpHeaders &headers() const { return m_headers; }
    Framing framing() const { return m_framing; }
    // The length the answer declares, for Framing::Length.
    qint64 contentLength() const { return m_length; }
    // The connection may carry another request once this answer is whole.
    bool keepAlive() const { return m_keepAlive; }

    // Heads (status line, headers, chunk lines and trailers) are text of bounded size.
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    static constexpr int kMaxHeaderCount = 200;

private:
    enum class State {
        StatusLine,
        Headers,
        Body,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailers,
        Done,
        Stopped,
        Failed
    };

    // The next whole line of the buffer and the input, when there is one.
    std::optional<QByteArray> takeLine(QByteArrayView data, qsizetype &used);
    bool statusLine(const QByteArray &line);
    bool headerLine(const QByteArray &line);
    bool headEnded();
    bool chunkSizeLine(const QByteArray &line);
    bool body(QByteArrayView piece);
    void fail(const QString &why);

    State m_state = State::StatusLine;
    QByteArray m_line;
    qsizetype m_headBytes = 0;
    std::vector<std::pair<QByteArray, QByteArray>> m_rawHeaders;
    int m_status = 0;
    bool m_http10 = false;
    HttpHeaders m_headers;
    Framing m_framing = Framing::None;
    qint64 m_length = 0;
    qint64 m_remaining = 0;
    bool m_keepAlive = false;
    bool m_started = false;
    bool m_cut = false;
    QString m_error;
};

} // namespace orv
