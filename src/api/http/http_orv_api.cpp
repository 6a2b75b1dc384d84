#include "api/http/http_orv_api.h"

#include "api/http/api_url.h"
#include "api/http/qt_transport.h"
#include "api/json_rules.h"
#include "api/models/session.h"
#include "api/uuid.h"
#include "l10n/l10n.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QStringDecoder>

#include <QCoro/QCoroTimer>

#include <stdexcept>

namespace orv {

namespace {

Q_LOGGING_CATEGORY(lcHttp, "orv.http", QtInfoMsg)

// Failures after which a keyed write may have reached the server: probe, then send again.
bool isRetryable(const TransportError &e)
{
    return e.kind() == TransportFailure::ReceiveTimeout || e.kind() == TransportFailure::SendTimeout ||
           e.kind() == TransportFailure::ConnectionError;
}

// Failures after which a request without a key is sent once more at once.
bool isSilentlyRetryable(const TransportError &e)
{
    return e.kind() == TransportFailure::ConnectionError ||
           (e.kind() == TransportFailure::Unknown && e.protocolOrSocketCause());
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

bool isSignInPath(const QString &path)
{
    return path.startsWith(QLatin1String("/v1/auth/login")) || path.startsWith(QLatin1String("/v1/auth/2fa"));
}

// A file's error answer: UTF-8 text holding JSON, else none.
Json decodeUtf8Json(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return Json();
    const std::string utf8 = text.toStdString();
    Json parsed = Json::parse(utf8, nullptr, false);
    return parsed.is_discarded() ? Json() : parsed;
}

} // namespace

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

ApiCall &ApiCall::withKey(QString key)
{
    idempotencyKey = std::move(key);
    return *this;
}

ApiCall &ApiCall::withQuietLock(bool on)
{
    quietLock = on;
    return *this;
}

ApiCall &ApiCall::withSoon(bool on)
{
    soon = on;
    return *this;
}

HttpOrvApi::Extras HttpOrvApi::rawExtras()
{
    Extras e;
    e.rawBody = true;
    return e;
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
    m_baseUrl = *accepted;
}

HttpOrvApi::~HttpOrvApi() = default;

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

HttpHeaders HttpOrvApi::headers(const QString &accept, const std::optional<QString> &idempotencyKey) const
{
    HttpHeaders h;
    h.set("Accept", accept);
    h.set("X-App-Version", QByteArray(kAppVersion));
    h.set("Accept-Language", code(L10n::lang()));
    h.set("X-Request-Id", uuidV4());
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
    if (multipart) {
        r.multipart = multipart;
    } else if (body) {
        r.body = QByteArray::fromStdString(body->dump(-1, ' ', false, Json::error_handler_t::replace));
        if (!headers.contains("Content-Type"))
            headers.set("Content-Type", QByteArray("application/json"));
    }
    r.headers = std::move(headers);
    return r;
}

namespace {

// Copying and printing a JSON value recurse once per level, so an answer nested tens of thousands of
// levels deep would overflow the stack in every decoder. No answer of ours comes near this limit.
constexpr int kMaxJsonDepth = 512;

bool nestedTooDeep(const QByteArray &bytes)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

Json HttpOrvApi::decodeBody(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return Json();
    if (nestedTooDeep(bytes))
        return Json(std::string("(answer nested too deeply)"));
    Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!parsed.is_discarded())
        return parsed;
    // An answer that is not JSON (an HTML error page) is kept as its text.
    return Json(QString::fromUtf8(bytes).toStdString());
}

ApiError HttpOrvApi::clientClosed()
{
    return ApiError(QStringLiteral("NETWORK"), QString());
}

void HttpOrvApi::fire(const std::function<void()> &callback)
{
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
    ApiError error = ApiError::fromEnvelope(body, status);
    if (soon && status == 404)
        error = ApiError(QStringLiteral("COMING_SOON"), QString(), 404);
    const bool signIn = isSignInPath(path);
    if (error.isAccountBlocked() && !signIn) {
        fire(onAccountBlocked);
        throw error;
    }
    if (status == 401 && !signIn)
        fire(onUnauthorized);
    if (error.code == QLatin1String("UNLOCK_REQUIRED") && !path.endsWith(QLatin1String("/unlock")) &&
        !quietLock)
        fire(onUnlockRequired);
    if (error.isUpdateRequired())
        fire(onUpdateRequired);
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
    const std::shared_ptr<Transport> transport = m_transport;
    HttpResponse response = co_await transport->send(request);
    if (!self)
        throw clientClosed();
    qCDebug(lcHttp).noquote() << request.method << request.url.path() << "->" << response.status;
    if (m_faceHooked && needsFace(request, extras, response)) {
        response = co_await retryWithFace(std::move(request), std::move(extras), std::move(response));
        if (!self)
            throw clientClosed();
    }
    co_return response;
}

QCoro::Task<Json> HttpOrvApi::envelope(QString method, QString path, ApiCall call)
{
    QPointer<HttpOrvApi> self(this);
    const int limit = call.idempotencyKey ? 4 : 1;
    for (int attempt = 1;; ++attempt) {
        const bool last = attempt >= limit;
        // Built anew each attempt: a new request id, the same key, the token and ticket as they are now.
        HttpHeaders h = headers(QStringLiteral("application/json"), call.idempotencyKey);
        h.merge(call.headers);
        HttpRequest request = buildRequest(method, path, withFirm(method, path, call.query), std::move(h),
                                           call.body, call.multipart);

        std::optional<HttpResponse> response;
        std::optional<TransportError> failure;
        try {
            response = co_await exchange(std::move(request), Extras{});
        } catch (const TransportError &e) {
            failure = e;
        }
        if (!self)
            throw clientClosed();

        if (failure) {
            if (attempt == 1 && !call.idempotencyKey && isSilentlyRetryable(*failure))
                continue;
            if (!call.idempotencyKey || last || !isRetryable(*failure))
                throw network(*failure);
            co_await QCoro::sleepFor(m_timings.retryStep * attempt);
            if (!self)
                throw clientClosed();
            // The answer was lost, not necessarily the write: ask whether the command ran.
            std::optional<Json> settled;
            try {
                const CommandStatus status = co_await commandStatus(*call.idempotencyKey);
                if (status.succeeded && status.data) {
                    Json wrapped = Json::object();
                    wrapped["data"] = *status.data;
                    if (auto pending = PendingApproval::tryParse(wrapped))
                        throw *pending;
                    settled = std::move(wrapped);
                }
            } catch (const PendingApproval &) {
                throw;
            } catch (...) {
                // The probe's own failures have fired their callbacks; the write is simply sent again.
            }
            if (!self)
                throw clientClosed();
            if (settled)
                co_return *settled;
            continue;
        }

        reportOnline(true);
        const int status = response->status;
        const Json body = decodeBody(response->body);
        if (!isSuccess(status)) {
            if (status == 409 && !last && data409Code(body) == QLatin1String("IDEMPOTENCY_IN_PROGRESS")) {
                co_await QCoro::sleepFor(m_timings.inProgressWait);
                if (!self)
                    throw clientClosed();
                continue;
            }
            fail(status, body, path, call.quietLock, call.soon);
        }
        if (status == 202) {
            if (auto pending = PendingApproval::tryParse(body))
                throw *pending;
            if (auto pending = PendingPhoneConfirm::tryParse(body))
                throw *pending;
        }
        if (body.is_object())
            co_return body;
        Json out = Json::object();
        if (!body.is_null() && !(body.is_string() && body.get_ref<const std::string &>().empty()))
            out["data"] = body;
        co_return out;
    }
}

QCoro::Task<Json> HttpOrvApi::data(QString method, QString path, ApiCall call)
{
    const Json answer = co_await envelope(std::move(method), std::move(path), std::move(call));
    if (answer.is_object()) {
        const auto it = answer.find("data");
        if (it != answer.end())
            co_return *it;
    }
    co_return answer;
}

QCoro::Task<Json> HttpOrvApi::obj(QString method, QString path, ApiCall call)
{
    Json value = co_await data(std::move(method), std::move(path), std::move(call));
    co_return value.is_object() ? std::move(value) : Json::object();
}

QCoro::Task<std::vector<Json>> HttpOrvApi::arr(QString path, std::optional<QueryMap> query, bool soon)
{
    const Json value = co_await data(QStringLiteral("GET"), std::move(path),
                                     ApiCall().withQuery(std::move(query)).withSoon(soon));
    co_return jr::list(value);
}

QCoro::Task<QByteArray> HttpOrvApi::bytes(QString path)
{
    QPointer<HttpOrvApi> self(this);
    HttpRequest request =
        buildRequest(QStringLiteral("GET"), path, withFirm(QStringLiteral("GET"), path, std::nullopt),
                     headers(QStringLiteral("*/*")), std::nullopt, std::nullopt);
    request.timeouts.receive = m_timings.downloadReceive;

    std::optional<HttpResponse> response;
    std::optional<TransportError> failure;
    try {
        response = co_await exchange(std::move(request), rawExtras());
    } catch (const TransportError &e) {
        failure = e;
    }
    if (!self)
        throw clientClosed();
    if (failure)
        throw network(*failure);
    reportOnline(true);
    if (isSuccess(response->status))
        co_return response->body;
    fail(response->status, decodeUtf8Json(response->body), path);
}

QCoro::Task<CommandStatus> HttpOrvApi::commandStatus(QString idempotencyKey)
{
    const Json o = co_await obj(QStringLiteral("GET"),
                                QStringLiteral("/v1/accounting/commands/") + pathSegment(idempotencyKey));
    co_return CommandStatus::fromJson(o);
}

} // namespace orv
