/*
 * Runs an operation's method, path and ApiCall as an HTTP exchange and gives back JSON, bytes, a
 * saved file or a thrown ApiError. The JSON calls are stacked: arr and obj read through data, data
 * through envelope, and envelope through statusEnvelope, which fills a FrameCall for attempts.
 * File reads and uploads fill a FrameCall of their own and join at the same loop. Retry policy is
 * therefore data, set in FrameCall::rules before the loop starts. The client may be destroyed
 * while a request is out, so exchange checks that it still exists before touching members again.
 */
#include "api/http/http_orv_api.h"

#include "api/api_error.h"
#include "api/api_url.h"
#include "api/app_version.h"
#include "api/http/answer_json.h"
#include "api/http/attempt_loop.h"
#include "api/http/body_sinks.h"
#include "api/http/qt_transport.h"
#include "api/json_reader.h"
#include "api/json_rules.h"
#include "api/json_write.h"
#include "api/models/session.h"
#include "api/uuid.h"
#include "api/write_key_wire.h"
#include "l10n/l10n.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QStringDecoder>

#include <stdexcept>

namespace orv {

namespace {

// The threshold is info, so the qCDebug lines of this category stay silent until a logging rule
// enables them.
Q_LOGGING_CATEGORY(lcHttp, "orv.http", QtInfoMsg)

bool isSignInPath(const QString &path)
{
    // A prefix match, so deeper paths such as /v1/auth/2fa/verify count too. fail() relies on it
    // to keep a refused sign-in from being reported as a lost session.
    return path.startsWith(QLatin1String("/v1/auth/login")) || path.startsWith(QLatin1String("/v1/auth/2fa"));
}

} // namespace

// These setters change the call in place and return a reference to it. A chain begun on a
// temporary ApiCall() must be handed over within the same expression, where the frame's by-value
// parameter copies it.
ApiCall &ApiCall::withQuery(std::optional<QueryMap> q)
{
    query = std::move(q);
    return *this;
}

ApiCall &ApiCall::withBody(Json b)
{
    body = std::move(b);
    return *this;
}

ApiCall &ApiCall::withMultipart(MultipartForm form)
{
    multipart = std::move(form);
    return *this;
}

ApiCall &ApiCall::withHeader(const QByteArray &name, const QString &value)
{
    headers.set(name, value);
    return *this;
}

// The key does more than fill a header: statusEnvelope takes its presence as leave to repeat the
// request.
ApiCall &ApiCall::withKey(const WriteKey &key)
{
    idempotencyKey = wireText(key);
    return *this;
}

// Only the onUnlockRequired callback is held back; the error itself is still thrown to the caller.
ApiCall &ApiCall::withQuietLock(bool on)
{
    quietLock = on;
    return *this;
}

// With this set, fail() turns a 404 into COMING_SOON, whatever code the body carried.
ApiCall &ApiCall::withSoon(bool on)
{
    soon = on;
    return *this;
}

ApiCall &ApiCall::withoutFirm()
{
    firm = false;
    return *this;
}

HttpOrvApi::HttpOrvApi(QObject *parent)
    : HttpOrvApi(std::make_shared<QtTransport>(), apiBaseUrl(), ApiTimings{}, parent)
{}

HttpOrvApi::HttpOrvApi(std::shared_ptr<Transport> transport, const QUrl &baseUrl, ApiTimings timings,
                       QObject *parent)
    : QObject(parent)
    , m_transport(std::move(transport))
    , m_timings(timings)
{
    const auto accepted = acceptBaseUrl(baseUrl.toString());
    if (!accepted)
        throw std::invalid_argument("the API base URL must be https (http only on a loopback host)");
    // Kept in the form acceptBaseUrl returned, so later request URLs are built on the accepted
    // value, not on the raw argument.
    m_baseUrl = *accepted;
}

HttpOrvApi::~HttpOrvApi() = default;

// Only a non-null code inside an error object counts; {"error": "text"} gives none.
std::optional<QString> HttpOrvApi::data409Code(const Json &body)
{
    const Json &error = jr::at(body, "error");
    if (!error.is_object())
        return std::nullopt;
    const Json &code = jr::at(error, "code");
    if (code.is_null())
        return std::nullopt;
    return jr::textForm(code);
}

// Token, ticket and language are read anew on each call, so the headers show the session as it is
// at that moment. X-Request-Id is also new each time, while the idempotency key comes from the
// caller and can stay the same across repeats of one write.
HttpHeaders HttpOrvApi::headers(const QString &accept, const std::optional<QString> &idempotencyKey) const
{
    HttpHeaders h;
    h.set("Accept", accept);
    h.set("X-App-Version", QByteArray(kAppVersion));
    h.set("Accept-Language", code(L10n::lang()));
    h.set("X-Request-Id", uuidV4());
    // An empty token counts as none, otherwise a bare "Bearer " would be sent.
    if (token() && !token()->isEmpty())
        h.set("Authorization", QStringLiteral("Bearer ") + *token());
    if (unlockTicket() && !unlockTicket()->isEmpty())
        h.set("X-Unlock-Ticket", *unlockTicket());
    if (idempotencyKey)
        h.set("Idempotency-Key", *idempotencyKey);
    return h;
}

std::optional<QueryMap> HttpOrvApi::withFirm(const QString &method, const QString &path,
                                             const std::optional<QueryMap> &query) const
{
    // Writes never carry the firm: the server takes it from the records they name.
    if (!firmId() || method != QLatin1String("GET") ||
        !(path.startsWith(QLatin1String("/v1/accounting")) || path.startsWith(QLatin1String("/v1/kassa"))))
        return query;
    // Works on a copy, so the caller's query stays as it was. With firm 7, a GET of /v1/kassa/…
    // gains firm_id=7, while a POST to the same path has already returned unchanged above.
    QueryMap out = query.value_or(QueryMap());
    out.insert(QStringLiteral("firm_id"), QString::number(*firmId()));
    return out;
}

HttpRequest HttpOrvApi::buildRequest(const QString &method, const QString &path,
                                     const std::optional<QueryMap> &query, HttpHeaders headers,
                                     const std::optional<Json> &body,
                                     const std::optional<MultipartForm> &multipart) const
{
    const auto url = requestUrl(m_baseUrl, path, query);
    if (!url)
        throw ApiError(QStringLiteral("INVALID_PATH"), QString());
    HttpRequest r;
    r.method = method.toLatin1();
    r.url = *url;
    r.timeouts = m_timings.defaults;
    // A form wins over a JSON body if both are set, and gets no Content-Type here. A JSON body is
    // labelled application/json unless the caller's headers already name a type.
    if (multipart) {
        r.multipart = multipart;
    } else if (body) {
        r.body = QByteArray::fromStdString(writeJson(*body));
        if (!headers.contains("Content-Type"))
            headers.set("Content-Type", QByteArray("application/json"));
    }
    r.headers = std::move(headers);
    return r;
}

// Empty bytes become null and unparsable text becomes a JSON string. Wrapped by statusEnvelope,
// such a string ends up under "data", where obj() replaces it with an empty object.
Json HttpOrvApi::decodeBody(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return Json();
    bool tooDeep = false;
    if (auto parsed = parseAnswerJson(bytes, &tooDeep))
        return std::move(*parsed);
    if (tooDeep)
        return Json(std::string("(answer nested too deeply)"));
    // An answer that is not JSON (an HTML error page) is kept as its text.
    return Json(QString::fromUtf8(bytes).toStdString());
}

Json HttpOrvApi::decodeFileError(const QByteArray &bytes)
{
    // Only UTF-8 text holding JSON counts; anything else is no body.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: the conversion to QString is what runs it, so hasError() is meaningful
    // only after this line. Being stateless, the decoder also reports a sequence cut off at the
    // end as an error.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return Json();
    return parseAnswerJson(bytes).value_or(Json());
}

// Uses the same code as a lost connection, so callers need no separate case for a client destroyed
// during a request. Static, because no live object is left to call it on.
ApiError HttpOrvApi::clientClosed()
{
    return ApiError(QStringLiteral("NETWORK"), QString());
}

void HttpOrvApi::fire(const std::function<void()> &callback)
{
    // Calling an empty std::function throws, which would replace the ApiError about to be raised.
    if (callback)
        callback();
}

void HttpOrvApi::reportOnline(bool online)
{
    if (onOnline)
        onOnline(online);
}

ApiError HttpOrvApi::network(const TransportError &failure)
{
    qCDebug(lcHttp) << "transport failure:" << failure.what();
    reportOnline(false);
    return ApiError(failure.isTimeout() ? QStringLiteral("TIMEOUT") : QStringLiteral("NETWORK"), QString());
}

void HttpOrvApi::fail(int status, const Json &body, const QString &path, bool quietLock, bool soon)
{
    // Callbacks run before the throw, and one answer can fire several: a 401 with UNLOCK_REQUIRED
    // fires both onUnauthorized and onUnlockRequired. The COMING_SOON swap comes first, so the
    // later checks see the replaced error.
    ApiError error = ApiError::fromEnvelope(body, status);
    if (soon && status == 404)
        error = ApiError(QStringLiteral("COMING_SOON"), QString(), 404);
    const bool signIn = isSignInPath(path);
    // A blocked account ends here, so the same answer does not also fire onUnauthorized or
    // onForbidden.
    if (error.isAccountBlocked() && !signIn) {
        fire(onAccountBlocked);
        throw error;
    }
    if (status == 401 && !signIn)
        fire(onUnauthorized);
    // The unlock call itself is left out, so its own refusal does not ask for another unlock.
    if (error.code == QLatin1String("UNLOCK_REQUIRED") && !path.endsWith(QLatin1String("/unlock")) &&
        !quietLock)
        fire(onUnlockRequired);
    if (error.isUpdateRequired())
        fire(onUpdateRequired);
    // A handler that responds by reading the capabilities again cannot set itself off through a
    // refused read.
    if (status == 403 && !path.endsWith(QLatin1String("/capabilities")))
        fire(onForbidden);
    throw error;
}

QCoro::Task<HttpResponse> HttpOrvApi::exchange(HttpRequest request, Extras extras)
{
    QPointer<HttpOrvApi> self(this);
    if (m_faceHooked)
        applyFaceTicket(request, extras);
    qCDebug(lcHttp).noquote() << describeForLog(request);
    // The local copy keeps the transport alive until send() finishes, even if the client and its
    // m_transport are gone by then.
    const std::shared_ptr<Transport> transport = m_transport;
    HttpResponse response = co_await transport->send(request);
    if (!self)
        throw clientClosed();
    qCDebug(lcHttp).noquote() << request.method << request.url.path() << "->" << response.status;
    if (m_faceHooked && needsFace(request, extras, response)) {
        response = co_await retryWithFace(std::move(request), std::move(extras), std::move(response));
        // The face retry suspends as well, so the earlier check of self no longer holds.
        if (!self)
            throw clientClosed();
    }
    co_return response;
}

QCoro::Task<Json> HttpOrvApi::envelope(QString method, QString path, ApiCall call)
{
    std::pair<int, Json> answer = co_await statusEnvelope(std::move(method), std::move(path), std::move(call));
    co_return std::move(answer.second);
}

QCoro::Task<std::pair<int, Json>> HttpOrvApi::statusEnvelope(QString method, QString path, ApiCall call)
{
    FrameCall c;
    // With a key the limit is 4 and retryThrough 3; without one they are 1 and 0.
    c.rules.limit = call.idempotencyKey ? 4 : 1;
    c.rules.retryThrough = c.rules.limit - 1;
    c.rules.silentSecondTry = true;
    c.rules.pending = AttemptRules::Pending::ApprovalOrPhone;
    c.rules.quietLock = call.quietLock;
    c.rules.soon = call.soon;
    c.firmQuery = call.firm;
    c.method = std::move(method);
    c.path = std::move(path);
    // Moved last: the key and the flags above must be read from call before it is emptied.
    c.call = std::move(call);
    c.timeouts = m_timings.defaults;
    c.maxBodyBytes = m_limits.answerBytes;
    AttemptOutcome outcome = co_await attempts(std::move(c));
    // The write was settled by the command-status probe, which yields bare data. Wrapping it with
    // status 200 lets callers unwrap it like a direct answer.
    if (outcome.settled) {
        Json wrapped = Json::object();
        wrapped["data"] = std::move(*outcome.settled);
        co_return std::pair<int, Json>(200, std::move(wrapped));
    }
    Json &body = outcome.body;
    const int status = outcome.answer.status;
    if (body.is_object())
        co_return std::pair<int, Json>(status, std::move(body));
    // An answer of [1,2] becomes {"data":[1,2]}; null and the empty string become {}.
    Json out = Json::object();
    if (!body.is_null() && !(body.is_string() && body.get_ref<const std::string &>().empty()))
        out["data"] = std::move(body);
    co_return std::pair<int, Json>(status, std::move(out));
}

QCoro::Task<Json> HttpOrvApi::data(QString method, QString path, ApiCall call)
{
    const Json answer = co_await envelope(std::move(method), std::move(path), std::move(call));
    if (answer.is_object()) {
        // Presence decides, not value: {"data":null} gives null, while {"id":5} has no such key
        // and is returned whole.
        const auto it = answer.find("data");
        if (it != answer.end())
            co_return *it;
    }
    co_return answer;
}

QCoro::Task<Json> HttpOrvApi::obj(QString method, QString path, ApiCall call)
{
    Json value = co_await data(std::move(method), std::move(path), std::move(call));
    // Lists, null and plain values become {}, so model readers are given an object in every case.
    co_return value.is_object() ? std::move(value) : Json::object();
}

QCoro::Task<std::vector<Json>> HttpOrvApi::arr(QString path, std::optional<QueryMap> query, bool soon)
{
    const Json value = co_await data(QStringLiteral("GET"), std::move(path),
                                     ApiCall().withQuery(std::move(query)).withSoon(soon));
    co_return jr::list(value);
}

namespace {

// A GET of a file: one attempt, no retry of any kind, a long receive limit, the body into a sink.
FrameCall fileCall(QString path, std::shared_ptr<BodySink> sink, const ApiTimings &timings,
                   const ApiLimits &limits)
{
    FrameCall c;
    c.rules.rawAnswer = true;
    // A file's error answer is never replayed after a face check.
    c.rules.faceReplay = false;
    c.method = QStringLiteral("GET");
    c.path = std::move(path);
    c.accept = QStringLiteral("*/*");
    c.timeouts = timings.defaults;
    // Only the receive limit is lengthened, to 180 seconds by default; the others stay as for JSON
    // calls.
    c.timeouts.receive = timings.downloadReceive;
    // Error answers are read into memory like any JSON answer.
    c.maxBodyBytes = limits.answerBytes;
    c.sink = std::move(sink);
    return c;
}

} // namespace

QCoro::Task<QByteArray> HttpOrvApi::bytes(QString path)
{
    // Shared with the call that fills it. If attempts throws, take() is not reached and partial
    // bytes are not returned.
    const auto sink = std::make_shared<MemorySink>(m_limits.bytesInMemory);
    co_await attempts(fileCall(std::move(path), sink, m_timings, m_limits));
    co_return sink->take();
}

QCoro::Task<qint64> HttpOrvApi::download(QString path, QString filePath, FileReaders readers)
{
    // Opened before anything is sent: a folder that cannot take the file fails at once.
    const auto sink = std::make_shared<FileSink>(filePath, m_limits.fileBytes, readers);
    // commit() sits inside the try, so a failure while finishing the file also abandons it. The
    // rethrow passes the original error on.
    try {
        co_await attempts(fileCall(std::move(path), sink, m_timings, m_limits));
        co_return sink->commit();
    } catch (...) {
        sink->abandon();
        throw;
    }
}

QCoro::Task<Json> HttpOrvApi::upload(QString path, MultipartForm form, WriteKey idempotencyKey)
{
    FrameCall c;
    c.rules.limit = 4;
    // Files are large: at most three sends after lost answers, and never a silent resend.
    c.rules.retryThrough = 2;
    c.rules.probe = AttemptRules::Probe::SettleWithObject;
    // A file the server keeps until the owner's phone confirms is no stored attachment yet: its 202 is
    // raised like any write's, never read as the attachment.
    c.rules.pending = AttemptRules::Pending::ApprovalOrPhone;
    c.method = QStringLiteral("POST");
    c.path = std::move(path);
    c.call.withMultipart(std::move(form)).withKey(idempotencyKey);
    c.firmQuery = false;
    c.timeouts = m_timings.defaults;
    // The file travels in the request, so sending needs the long limit as much as receiving does.
    c.timeouts.send = m_timings.downloadReceive;
    c.timeouts.receive = m_timings.downloadReceive;
    c.maxBodyBytes = m_limits.answerBytes;
    AttemptOutcome outcome = co_await attempts(std::move(c));
    // Already bare data, so it is returned without looking for a "data" key, unlike the body
    // below.
    if (outcome.settled)
        co_return std::move(*outcome.settled);
    const Json &data = jr::at(outcome.body, "data");
    co_return data.is_object() ? data : Json::object();
}

QCoro::Task<CommandStatus> HttpOrvApi::commandStatus(QString idempotencyKey)
{
    // Sent without a key, so this lookup runs under the single-attempt limit of statusEnvelope.
    const Json o = co_await obj(QStringLiteral("GET"),
                                QStringLiteral("/v1/accounting/commands/") + pathSegment(idempotencyKey));
    co_return CommandStatus::fromJson(o);
}

} // namespace orv
