/*
 * Has the server check the device PIN and turns its answer, or a failed request, into an unlock
 * outcome. A successful unlock leaves its ticket in the API object, where locked() clears it
 * again. Each coroutine holds a shared pointer to its own object, because the session may replace
 * the service while a request is still running.
 */
#include "session/pin_service.h"

#include "api/api_error.h"
#include "api/models/session.h"
#include "api/orv_api.h"

namespace orv {

std::shared_ptr<ServerPinService> ServerPinService::create(OrvApi &api, QString deviceUid, bool hasPin)
{
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<ServerPinService>(new ServerPinService(api, std::move(deviceUid), hasPin));
}

ServerPinService::ServerPinService(OrvApi &api, QString deviceUid, bool hasPin)
    : m_api(api), m_deviceUid(std::move(deviceUid)), m_hasPin(hasPin)
{
}

QCoro::Task<UnlockResult> ServerPinService::unlock(QString pin, std::optional<QString> faceTicket)
{
    if (m_busy) {
        UnlockResult busy(UnlockOutcome::Busy);
        busy.message = QStringLiteral("busy");
        co_return busy;
    }
    const auto self = shared_from_this();
    m_busy = true;
    std::optional<UnlockResult> result;
    try {
        result = co_await m_api.unlock(m_deviceUid, std::move(pin), std::move(faceTicket));
    } catch (const ApiError &e) {
        // Cleared before a rethrow too; otherwise one failed request would leave later unlocks
        // answered Busy.
        m_busy = false;
        if (e.isNetwork())
            result.emplace(UnlockOutcome::Offline);
        else if (e.status == 401)
            result.emplace(UnlockOutcome::SessionExpired);
        else
            throw;
    } catch (...) {
        m_busy = false;
        throw;
    }
    m_busy = false;
    if (result->outcome == UnlockOutcome::Ok)
        m_api.setUnlockTicket(result->unlockTicket);
    else if (result->outcome == UnlockOutcome::NeedsPin)
        m_hasPin = false;
    co_return *std::move(result);
}

QCoro::Task<void> ServerPinService::setPin(QString pin, QString confirmation, QString currentPassword)
{
    const auto self = shared_from_this();
    co_await m_api.setPin(std::move(currentPassword), m_deviceUid, std::move(pin), std::move(confirmation));
    m_hasPin = true;
}

QCoro::Task<void> ServerPinService::locked()
{
    const auto self = shared_from_this();
    m_api.setUnlockTicket(std::nullopt);
    try {
        co_await m_api.lock();
    } catch (...) {
        // The window is locked here anyway and the ticket is gone.
    }
}

bool isWeakPin(const QString &pin)
{
    if (pin.size() != 6)
        return true;
    int d[6];
    for (int i = 0; i < 6; ++i) {
        const char16_t c = pin[i].unicode();
        if (c < u'0' || c > u'9')
            return true;
        d[i] = c - u'0';
    }
    bool same = true;
    bool up = true;
    bool down = true;
    for (int i = 1; i < 6; ++i) {
        same = same && d[i] == d[0];
        // Modulo 10 wraps the run: after 9 it expects (9 + 1) % 10 = 0, so 789012 counts as
        // running up.
        up = up && d[i] == (d[i - 1] + 1) % 10;
        // Adding 9 modulo 10 steps down by one without going negative: after 0 it expects 9, so
        // 210987 counts as running down.
        down = down && d[i] == (d[i - 1] + 9) % 10;
    }
    return same || up || down;
}

} // namespace orv
