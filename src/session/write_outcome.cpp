#include "session/write_outcome.h"

#include "api/api_error.h"
#include "api/uuid.h"

namespace orv {

bool isUndecided(const ApiError &error)
{
    // "Still in progress" answers a repeat while the first send runs: the write may yet be booked.
    // 408: the server gave up waiting; whether it acted on what it read is not said.
    return error.code == QLatin1String("IDEMPOTENCY_IN_PROGRESS") || error.status == 408;
}

bool isNeverSeen(const ApiError &error)
{
    return error.status == 404 && error.code == QLatin1String("NOT_FOUND") && !error.codeFromStatus;
}

bool isKeySpent(const ApiError &error)
{
    return error.code == QLatin1String("IDEMPOTENCY_PAYLOAD_MISMATCH") && !error.codeFromStatus && !error.isNetwork();
}

WriteOutcome writeOutcome(const std::exception_ptr &failure)
{
    if (!failure)
        return WriteOutcome::Done;
    try {
        std::rethrow_exception(failure);
    } catch (const PendingApproval &) {
        return WriteOutcome::Done;
    } catch (const PendingPhoneConfirm &) {
        return WriteOutcome::Done;
    } catch (const ApiError &e) {
        // A status of 0 is no answer at all, whatever the code says.
        if (e.isNetwork() || e.status < 400 || e.status >= 500 || isUndecided(e))
            return WriteOutcome::Unclear;
        // Only the server's own code is its decision: a code made from the status line (an empty or
        // HTML 404, 403 or 409 of a proxy or a wrong route) says nothing of what became of the write.
        if (e.codeFromStatus)
            return WriteOutcome::Unclear;
        // Another request under the key (IDEMPOTENCY_PAYLOAD_MISMATCH) is a refusal of this one as
        // well: the server ran none of it. Whatever the other request did is not this write's end: the
        // status check of the key would answer for that one, and tell this write booked when it was not.
        return WriteOutcome::Refused;
    } catch (...) {
        return WriteOutcome::Unclear;
    }
}

IdempotencyKey::IdempotencyKey(QString preset)
{
    if (!preset.isEmpty())
        m_key = std::move(preset);
}

std::optional<QString> IdempotencyKey::keyFor(const QString &payload)
{
    if (m_key && m_payload && *m_payload != payload) {
        if (m_locked || m_bound)
            return std::nullopt;
        // Never sent under this key with an unclear end: the changed payload is a new write (unless the
        // key is kept for every send).
        if (!m_kept)
            m_key.reset();
    }
    if (!m_key)
        m_key = uuidV4();
    m_payload = payload;
    return m_key;
}

QString IdempotencyKey::reserve()
{
    if (!m_key)
        m_key = uuidV4();
    return *m_key;
}

void IdempotencyKey::settle(WriteOutcome outcome)
{
    if (outcome == WriteOutcome::Unclear) {
        m_locked = m_key.has_value();
        return;
    }
    m_locked = false;
    if (m_kept && outcome == WriteOutcome::Done) {
        // The server took this payload under the kept key (a wait for the owner's phone included):
        // the same request may go again, another never under this key.
        m_bound = m_key.has_value();
        return;
    }
    if (!m_kept)
        m_key.reset();
    m_payload.reset();
    m_bound = false;
}

void IdempotencyKey::renew()
{
    m_key.reset();
    m_payload.reset();
    m_locked = false;
    m_bound = false;
}

void IdempotencyKey::adopt(QString key, QString payload)
{
    m_key = std::move(key);
    m_payload = std::move(payload);
    m_locked = true;
    m_bound = false;
}

void IdempotencyKey::resolve(bool carriedOut)
{
    settle(carriedOut ? WriteOutcome::Done : WriteOutcome::Refused);
}

} // namespace orv
