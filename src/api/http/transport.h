#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv {

// Request or answer headers: names compared without regard to case, kept in the order first set.
class HttpHeaders
{
public:
    using Entry = std::pair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // Replaces the value of a header already present (keeping its place), otherwise appends. CR, LF
    // and NUL are dropped from names and values: a header can never smuggle another one in.
    void set(const QByteArray &name, const QByteArray &value);
    void set(const QByteArray &name, const QString &value) { set(name, value.toUtf8()); }
    void remove(const QByteArray &name);
    std::optional<QByteArray> value(const QByteArray &name) const;
    bool contains(const QByteArray &name) const { return value(name).has_value(); }
    // Sets every entry of `other` over these.
    void merge(const HttpHeaders &other);

    const std::vector<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.empty(); }

    // A copy fit for logs: the values of credential headers are replaced by "<redacted>".
    HttpHeaders redacted() const;
    static bool isSecret(const QByteArray &name);

private:
    std::vector<Entry> m_entries;
};

// One part of a multipart form: a plain field when fileName is empty, else a file.
struct FormPart
{
    QString name;
    QByteArray data;
    QString fileName;
    QByteArray contentType;
};
using MultipartForm = std::vector<FormPart>;

// The time-outs of one request, each measured on its own phase from the moment the request really
// leaves the client's queue: connecting, sending the request, waiting for and reading the answer.
// Sending and receiving are idle limits: progress restarts them. So that a server trickling its
// answer cannot hold a request open without end, the whole answer also has a deadline that no
// progress restarts.
struct TransportTimeouts
{
    TransportTimeouts() = default;
    TransportTimeouts(std::chrono::milliseconds connectLimit, std::chrono::milliseconds sendLimit,
                      std::chrono::milliseconds receiveLimit,
                      std::optional<std::chrono::milliseconds> answerLimit = std::nullopt);

    std::chrono::milliseconds connect{12000};
    std::chrono::milliseconds send{30000};
    std::chrono::milliseconds receive{30000};
    // From the moment the request is written until its answer is whole. Unset, it is
    // kAnswerSpans times the receive limit (see answerDeadline()).
    std::optional<std::chrono::milliseconds> answer;

    // A server may fall silent for up to the receive limit; an answer that takes four such spans in
    // all is not coming at a pace worth waiting for. With the frame's limits that is 2 minutes for
    // a JSON answer (about 70 kB/s for the largest one kept) and 12 minutes for a file, while an
    // ordinary answer, ready on the server, arrives in well under one span.
    static constexpr int kAnswerSpans = 4;
    std::chrono::milliseconds answerDeadline() const { return answer.value_or(receive * kAnswerSpans); }
};

// Where the body of a successful answer goes instead of memory: a file being downloaded.
class BodySink
{
public:
    virtual ~BodySink() = default;
    // The most bytes it takes: a longer body is not read, and the answer is marked too large.
    virtual qint64 limit() const = 0;
    // A successful answer begins: whatever an earlier attempt left is dropped.
    virtual void restart() = 0;
    // The next piece of the body. Throws when it cannot be kept (a full disk); the exception ends
    // the request and reaches the caller as it is.
    virtual void append(QByteArrayView piece) = 0;
};

// The most bytes of an answer's body a request keeps in memory unless it says otherwise.
inline constexpr qint64 kDefaultMaxBodyBytes = 8 * 1024 * 1024;

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    // The raw body; ignored when a multipart form is given.
    QByteArray body;
    // A form is described, not built: the transport makes a fresh body from it for every send.
    std::optional<MultipartForm> multipart;
    TransportTimeouts timeouts;
    // The most bytes of an answer's body kept in memory. A longer body is not read: the answer
    // comes back marked too large, without its body.
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;
    // When set, the body of a 2xx answer streams here (under the sink's own limit) and the answer
    // comes back without it; other answers are read into memory as usual.
    std::shared_ptr<BodySink> sink;
};

struct HttpResponse
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    // The body was longer than the request allowed and was not read; body is empty.
    bool bodyTooLarge = false;
};

// Why a request got no usable answer.
enum class TransportFailure {
    ConnectTimeout,
    SendTimeout,
    ReceiveTimeout,
    // The request provably never reached the server: no connection could be made, or the
    // connection ended before any byte of the request left this machine (a kept connection the
    // server had closed while it was idle). Sending it again cannot do anything twice.
    ConnectionError,
    // The connection ended after (part of) the request was written and before the answer was
    // whole: the server may have received the request and acted on it.
    ConnectionLost,
    BadCertificate,
    // An answer without a status, or with one above 599.
    BadResponse,
    Cancelled,
    Unknown,
};

QString transportFailureName(TransportFailure kind);

// A transport failure. The frame turns it into the error "TIMEOUT" or "NETWORK".
class TransportError : public std::exception
{
public:
    explicit TransportError(TransportFailure kind, QString detail = {}, bool protocolOrSocketCause = false,
                            std::optional<HttpResponse> response = std::nullopt);

    TransportFailure kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }
    // For Unknown: the cause was an HTTP protocol error or a socket error.
    bool protocolOrSocketCause() const { return m_protocolOrSocketCause; }
    // For BadResponse: the answer that was refused, when there was one.
    const std::optional<HttpResponse> &response() const { return m_response; }

    bool isTimeout() const;

    const char *what() const noexcept override { return m_what.c_str(); }

private:
    TransportFailure m_kind;
    QString m_detail;
    bool m_protocolOrSocketCause = false;
    std::optional<HttpResponse> m_response;
    std::string m_what;
};

// The seam between the API client and the network: one request in, one answer out. Every answer
// with a status up to 599 is an answer, whatever the status; everything else throws TransportError.
// A transport sends each request exactly once: whether it goes again is the caller's decision. An
// answer is handed over only when it is whole; one that ends early is ConnectionLost.
class Transport
{
public:
    virtual ~Transport() = default;
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
};

// "POST /v1/x headers…" for debug output, with secrets redacted and without the query (it may hold
// what the user typed).
QString describeForLog(const HttpRequest &request);

} // namespace orv
