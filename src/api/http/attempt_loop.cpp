#include "api/http/attempt_loop.h"

#include "api/models/session.h"

#include <QPointer>

#include <QCoro/QCoroTimer>

namespace orv {

namespace {

// Failures after which a keyed write is probed and sent again with its key: the answer was lost,
// or the request never got through. The key keeps a second send from acting twice.
bool isRetryable(const TransportError &e)
{
    return e.kind() == TransportFailure::ReceiveTimeout || e.kind() == TransportFailure::SendTimeout ||
           e.kind() == TransportFailure::ConnectionError || e.kind() == TransportFailure::ConnectionLost;
}

// Failures after which a first attempt without a key is sent once more at once. A request that
// provably never reached the server may always go again. A read may also go again after it may have
// reached the server (its connection ended, or its answer could not be read): reading twice changes
// nothing. A write without a key may not: the server may have acted on it, and a second send would
// create a second record.
bool isSilentlyRetryable(const TransportError &e, const QString &method)
{
    if (e.kind() == TransportFailure::ConnectionError)
        return true;
    if (method != QLatin1String("GET"))
        return false;
    return e.kind() == TransportFailure::ConnectionLost ||
           (e.kind() == TransportFailure::Unknown && e.protocolOrSocketCause());
}

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

ApiError answerTooLarge(qint64 limit)
{
    Json details = Json::object();
    details["max_bytes"] = limit;
    return ApiError(QStringLiteral("ANSWER_TOO_LARGE"), QString(), 0, std::move(details));
}

} // namespace

QCoro::Task<AttemptOutcome> HttpOrvApi::attempts(FrameCall c)
{
    QPointer<HttpOrvApi> self(this);
    const AttemptRules rules = c.rules;
    const std::optional<QString> key = c.call.idempotencyKey;
    Extras extras;
    extras.rawBody = !rules.faceReplay;

    for (int attempt = 1;; ++attempt) {
        const bool last = attempt >= rules.limit;
        // Built anew each attempt: a new request id, the same key, the token and ticket as they are now.
        HttpHeaders h = headers(c.accept, key);
        h.merge(c.call.headers);
        const std::optional<QueryMap> query =
            c.firmQuery ? withFirm(c.method, c.path, c.call.query) : c.call.query;
        HttpRequest request =
            buildRequest(c.method, c.path, query, std::move(h), c.call.body, c.call.multipart);
        request.timeouts = c.timeouts;
        request.maxBodyBytes = c.maxBodyBytes;
        request.sink = c.sink;

        std::optional<HttpResponse> response;
        std::optional<TransportError> failure;
        try {
            response = co_await exchange(std::move(request), extras);
        } catch (const TransportError &e) {
            failure = e;
        }
        if (!self)
            throw clientClosed();

        if (failure && rules.answerOnBadResponse && failure->kind() == TransportFailure::BadResponse &&
            failure->response()) {
            response = *failure->response();
            failure.reset();
        }

        if (failure) {
            if (attempt == 1 && !key && rules.silentSecondTry && isSilentlyRetryable(*failure, c.method))
                continue;
            if (!key || last || attempt > rules.retryThrough || !isRetryable(*failure))
                throw network(*failure);
            co_await QCoro::sleepFor(m_timings.retryStep * attempt);
            if (!self)
                throw clientClosed();
            // The answer was lost, not necessarily the write: ask whether the command ran.
            std::optional<Json> settled =
                co_await probe(*key, rules.probe == AttemptRules::Probe::SettleWithObject);
            if (!self)
                throw clientClosed();
            if (settled) {
                AttemptOutcome outcome;
                outcome.settled = std::move(settled);
                co_return outcome;
            }
            continue;
        }

        reportOnline(true);
        const int status = response->status;
        // A successful answer too large to read is not a success; an error answer's body too large
        // to read counts as none, and the error is still the status's.
        if (isSuccessStatus(status) && response->bodyTooLarge)
            throw answerTooLarge(c.sink ? c.sink->limit() : c.maxBodyBytes);
        if (isSuccessStatus(status) && rules.rawAnswer)
            co_return AttemptOutcome{std::move(*response), Json(), std::nullopt};

        Json body = rules.rawAnswer ? decodeFileError(response->body) : decodeBody(response->body);
        if (!isSuccessStatus(status)) {
            if (status == 409 && data409Code(body) == QLatin1String("IDEMPOTENCY_IN_PROGRESS")) {
                if (!last) {
                    co_await QCoro::sleepFor(m_timings.inProgressWait);
                    if (!self)
                        throw clientClosed();
                    continue;
                }
                // Out of attempts while the server still works on the write: it is no refusal. Ask once
                // more how it ended; when that is not known yet the failure below is an undecided one,
                // and the caller keeps the key and settles it through the command-status check.
                if (key) {
                    std::optional<Json> settled =
                        co_await probe(*key, rules.probe == AttemptRules::Probe::SettleWithObject);
                    if (!self)
                        throw clientClosed();
                    if (settled) {
                        AttemptOutcome outcome;
                        outcome.settled = std::move(settled);
                        co_return outcome;
                    }
                }
            }
            if (rules.refusal == AttemptRules::Refusal::Face)
                failFace(status, body);
            fail(status, body, c.path, rules.quietLock, rules.soon);
        }
        if (status == 202 && rules.pending != AttemptRules::Pending::None) {
            if (auto pending = PendingApproval::tryParse(body))
                throw *pending;
            if (rules.pending == AttemptRules::Pending::ApprovalOrPhone) {
                if (auto pending = PendingPhoneConfirm::tryParse(body))
                    throw *pending;
            }
        }
        co_return AttemptOutcome{std::move(*response), std::move(body), std::nullopt};
    }
}

QCoro::Task<std::optional<Json>> HttpOrvApi::probe(QString idempotencyKey, bool objectOnly)
{
    std::optional<CommandStatus> status;
    try {
        status = co_await commandStatus(idempotencyKey);
    } catch (const PendingApproval &) {
        if (!objectOnly)
            throw;
    } catch (...) {
        // The probe's own failures have fired their callbacks; the write is simply sent again.
    }
    if (!status || !status->succeeded || !status->data)
        co_return std::nullopt;
    // A stored answer that waits for a second person or for a phone is the write queued, not done: it
    // may still be turned down, so it never settles the call as a success.
    Json wrapped = Json::object();
    wrapped["data"] = *status->data;
    if (objectOnly) {
        // Only a result object settles it: a stored wait for an approval or for the owner's phone is
        // none. The next send under the key gets that wait again, and its 202 is raised there.
        if (!status->data->is_object() || PendingApproval::tryParse(wrapped) || PendingPhoneConfirm::tryParse(wrapped))
            co_return std::nullopt;
        co_return *status->data;
    }
    if (auto pending = PendingApproval::tryParse(wrapped))
        throw *pending;
    if (auto pending = PendingPhoneConfirm::tryParse(wrapped))
        throw *pending;
    co_return *status->data;
}

} // namespace orv
