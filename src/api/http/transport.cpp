/*
 * Keeps the header list of requests and answers, the failure type of the transport and the text
 * used for logging. The constructor and merge() both write through set(), which strips line breaks
 * and replaces an entry of the same name, so a name occurs once whatever its case. Logging goes
 * through redacted(), which relies on isSecret() to choose the values to hide.
 */
#include "api/http/transport.h"

namespace orv {

namespace {

// encodeRequest() writes names and values as they are stored, so this is the step that keeps one
// entry to one header line.
QByteArray headerWithoutLineBreaks(QByteArray v)
{
    v.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return v;
}

bool sameHeaderName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries)
{
    for (const auto &[name, value] : entries)
        set(name, value);
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    // Cleaned before the search, so that a name with a stray line break still finds its existing
    // entry.
    const QByteArray cleanName = headerWithoutLineBreaks(name);
    const QByteArray cleanValue = headerWithoutLineBreaks(value);
    for (auto &e : m_entries) {
        if (sameHeaderName(e.first, cleanName)) {
            // The entry keeps its position and the spelling it was first given; only the value
            // changes.
            e.second = cleanValue;
            return;
        }
    }
    m_entries.emplace_back(cleanName, cleanValue);
}

void HttpHeaders::remove(const QByteArray &name)
{
    std::erase_if(m_entries, [&](const Entry &e) { return sameHeaderName(e.first, name); });
}

std::optional<QByteArray> HttpHeaders::value(const QByteArray &name) const
{
    for (const auto &e : m_entries)
        if (sameHeaderName(e.first, name))
            return e.second;
    // An absent header gives nullopt, while a present one with no content gives an empty array.
    return std::nullopt;
}

// On a clash the value from other wins; new names are appended in their order.
void HttpHeaders::merge(const HttpHeaders &other)
{
    for (const auto &[name, value] : other.m_entries)
        set(name, value);
}

bool HttpHeaders::isSecret(const QByteArray &name)
{
    // A header that carries a credential has to be listed here, as redacted() shows all others in
    // full.
    static const QByteArray kSecret[] = {"Authorization", "X-Unlock-Ticket", "X-Face-Ticket",
                                         "Cookie",        "Set-Cookie",      "Proxy-Authorization"};
    for (const QByteArray &s : kSecret)
        if (sameHeaderName(name, s))
            return true;
    return false;
}

HttpHeaders HttpHeaders::redacted() const
{
    // Works on a copy, so the headers to be sent keep their values. Names stay visible, which
    // shows that a secret header was present.
    HttpHeaders out = *this;
    for (auto &e : out.m_entries)
        if (isSecret(e.first))
            e.second = "<redacted>";
    return out;
}

TransportTimeouts::TransportTimeouts(std::chrono::milliseconds connectLimit, std::chrono::milliseconds sendLimit,
                                     std::chrono::milliseconds receiveLimit,
                                     std::optional<std::chrono::milliseconds> answerLimit)
    : connect(connectLimit)
    , send(sendLimit)
    , receive(receiveLimit)
    , answer(answerLimit)
{}

QString transportFailureName(TransportFailure kind)
{
    switch (kind) {
    case TransportFailure::ConnectTimeout:
        return QStringLiteral("connect time-out");
    case TransportFailure::SendTimeout:
        return QStringLiteral("send time-out");
    case TransportFailure::ReceiveTimeout:
        return QStringLiteral("receive time-out");
    case TransportFailure::ConnectionError:
        return QStringLiteral("connection error");
    case TransportFailure::ConnectionLost:
        return QStringLiteral("connection lost after the request was sent");
    case TransportFailure::BadCertificate:
        return QStringLiteral("bad certificate");
    case TransportFailure::BadResponse:
        return QStringLiteral("bad response");
    case TransportFailure::Cancelled:
        return QStringLiteral("cancelled");
    // Leaves the switch for the final return, which also covers a value outside the enumeration.
    case TransportFailure::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// The text is built from m_detail because detail has been moved from by then, so m_detail must be
// declared before m_what. Without a detail the text is the bare name, such as "send time-out".
TransportError::TransportError(TransportFailure kind, QString detail, bool protocolOrSocketCause,
                               std::optional<HttpResponse> response)
    : m_kind(kind)
    , m_detail(std::move(detail))
    , m_protocolOrSocketCause(protocolOrSocketCause)
    , m_response(std::move(response))
    , m_what((transportFailureName(kind) + (m_detail.isEmpty() ? QString() : QStringLiteral(": ") + m_detail))
                 .toStdString())
{}

bool TransportError::isTimeout() const
{
    return m_kind == TransportFailure::ConnectTimeout || m_kind == TransportFailure::SendTimeout ||
           m_kind == TransportFailure::ReceiveTimeout;
}

QString describeForLog(const HttpRequest &request)
{
    // The query and the body are left out. A line looks like "GET /a | Accept: text/plain |
    // Cookie: <redacted>".
    QString out = QString::fromLatin1(request.method) + u' ' + request.url.path(QUrl::FullyEncoded);
    const HttpHeaders shown = request.headers.redacted();
    for (const auto &[name, value] : shown.entries())
        out += QStringLiteral(" | ") + QString::fromLatin1(name) + QStringLiteral(": ") +
               QString::fromUtf8(value);
    return out;
}

} // namespace orv
