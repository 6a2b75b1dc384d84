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
        // The server holds another write under this key: this one is not refused, and that one may
        // have been booked; the status check settles it.
        if (e.code == QLatin1String("IDEMPOTENCY_PAYLOAD_MISMATCH"))
            return WriteOutcome::Unclear;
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
        if (m_locked)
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
    if (!m_kept)
        m_key.reset();
    m_payload.reset();
    m_locked = false;
}

void IdempotencyKey::renew()
{
    m_key.reset();
    m_payload.reset();
    m_locked = false;
}

void IdempotencyKey::adopt(QString key, QString payload)
{
    m_key = std::move(key);
    m_payload = std::move(payload);
    m_locked = true;
}

void IdempotencyKey::resolve(bool carriedOut)
{
    settle(carriedOut ? WriteOutcome::Done : WriteOutcome::Refused);
}

} // namespace orv
