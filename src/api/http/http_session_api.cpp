/*
 * Carries out sign-in, session, device, PIN and unlock requests and reads the application
 * configuration. Operations build a body or query, await the frame from http() and decode the
 * answer; login may lead to verifyTwoFactor, which needs the challenge passed back by the caller.
 * Unlock differs from the rest: it catches ApiError and turns the refusals it knows into an
 * UnlockResult, so the caller handles a wrong PIN as a result and other failures as exceptions. No
 * session state is held here.
 */
#include "api/http/http_session_api.h"

#include "api/api_error.h"
#include "api/api_url.h"
#include "api/app_version.h"
#include "api/http/http_frame.h"
#include "api/http/op_paths.h"
#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "api/models/session.h"
#include "money/format.h"
#include "platform/clock.h"
#include "platform/system_info.h"

namespace orv {

namespace {

using jr::text;

// An integer only when the value is a JSON number (a real loses its fraction); texts do not count.
std::optional<qint64> numberOrNone(const Json &v)
{
    return v.is_number() ? jr::in(v) : std::nullopt;
}

// Whether the user has a face enrolled, as a face demand on unlock tells it. A server that does not
// say counts as yes, so the client offers the face check; yes is also true, 1 or the text "true".
bool faceEnrolled(const Json &enrolled)
{
    // The tests run from null to typed values to text, so get is called just on a value whose type
    // has been checked.
    if (enrolled.is_null())
        return true;
    if (enrolled.is_boolean())
        return enrolled.get<bool>();
    // Just the number one means yes: 1 and 1.0 pass, while 0 and 2 do not.
    if (enrolled.is_number())
        return enrolled.get<double>() == 1.0;
    return jr::textForm(enrolled) == QLatin1String("true");
}

// Builds the success result. The ticket is set just when the answer has a non-null one, so the
// caller can tell a missing ticket from an empty text.
UnlockResult unlocked(const Json &o)
{
    UnlockResult r(UnlockOutcome::Ok);
    const Json &ticket = jr::at(o, "unlock_ticket");
    if (!ticket.is_null())
        r.unlockTicket = jr::textForm(ticket);
    r.expiresAt = jr::dt(jr::at(o, "expires_at"));
    r.ttlSeconds = numberOrNone(jr::at(o, "ttl_seconds"));
    return r;
}

// The end of a PIN block: the server's absolute time wins, and the relative wait is used just when
// that time cannot be read. With a clock at 10:00:00 and a wait of 90 seconds, the result is
// 10:01:30.
std::optional<QDateTime> blockedUntil(const Json &details)
{
    if (auto until = jr::dt(jr::at(details, "blocked_until")))
        return until;
    if (const auto seconds = numberOrNone(jr::at(details, "retry_after_seconds"))) {
        const QDateTime end = Clock::current().now().addSecs(*seconds);
        // Adding a huge number of seconds can leave the range of QDateTime and give an invalid
        // value, which is reported as no known end.
        if (end.isValid())
            return end;
    }
    return std::nullopt;
}

// The outcome an unlock refusal stands for, or none when it is not one of them (the caller rethrows).
std::optional<UnlockResult> unlockRefusal(const ApiError &e)
{
    // Details of another kind become an empty object, so the lookups below find no fields and
    // their values stay unset.
    const Json details = e.details.is_object() ? e.details : Json::object();
    if (e.code == QLatin1String("PIN_BLOCKED")) {
        UnlockResult r(UnlockOutcome::Blocked);
        r.blockedUntil = blockedUntil(details);
        r.message = e.message;
        return r;
    }
    // The count of attempts left stays unset when the server sends none or sends it as text; it is
    // not turned into zero.
    if (e.code == QLatin1String("PIN_INVALID")) {
        UnlockResult r(UnlockOutcome::WrongPin);
        r.attemptsLeft = numberOrNone(jr::at(details, "attempts_left"));
        r.message = e.message;
        return r;
    }
    if (e.code == QLatin1String("PIN_NOT_SET"))
        return UnlockResult(UnlockOutcome::NeedsPin);
    if (e.code == QLatin1String("FACE_REQUIRED")) {
        UnlockResult r(UnlockOutcome::FaceRequired);
        r.message = e.message;
        r.faceEnrolled = faceEnrolled(jr::at(details, "enrolled"));
        return r;
    }
    // Both device refusals share one outcome, so just the message tells them apart. It comes from
    // userMessage() here, not from the raw message used above.
    if (e.code == QLatin1String("DEVICE_NOT_REGISTERED") || e.code == QLatin1String("DEVICE_REVOKED")) {
        UnlockResult r(UnlockOutcome::DeviceProblem);
        r.message = e.userMessage();
        return r;
    }
    // Tested after the codes on purpose of order: a PIN_INVALID answer with status 401 has to stay
    // a wrong PIN and not end the session.
    if (e.status == 401)
        return UnlockResult(UnlockOutcome::SessionExpired);
    if (e.isNetwork())
        return UnlockResult(UnlockOutcome::Offline);
    return std::nullopt;
}

// The configuration with the Linux entry in place of the Windows one, so the one offer decoder reads
// it; the Linux entry borrows the Windows entry's minimum build when it has none of its own.
Json withLinuxEntry(const Json &config)
{
    // Without an "apps" object there is nothing to swap, and the configuration goes on unchanged.
    const Json &apps = jr::at(config, "apps");
    if (!apps.is_object())
        return config;
    // A copy, because the minimum build may be added to it while config stays as it was.
    Json entry = jr::at(apps, "orvanta_linux");
    // With a Windows minimum of 120, a Linux entry without the key gets 120, while one with its
    // own 90 keeps 90. A key that is present but null also counts as its own.
    if (entry.is_object() && !entry.contains("min_build")) {
        const Json &minBuild = jr::at(jr::at(apps, "orvanta"), "min_build");
        if (!minBuild.is_null())
            entry["min_build"] = minBuild;
    }
    Json out = config;
    // The replacement happens whatever was read for Linux, even when that is not an object, so the
    // Windows offer never reaches the decoder by way of this function.
    out["apps"]["orvanta"] = entry;
    return out;
}

} // namespace

// The login and password go out as typed, with no trimming.
QCoro::Task<LoginResult> HttpSessionApi::login(QString login, QString password, QString deviceName)
{
    Json body = Json::object();
    body["login"] = text(login);
    body["password"] = text(password);
    body["client"] = "desktop";
    body["device"] = text(deviceName);
    const Json o =
        co_await http().obj(kPost, QStringLiteral("/v1/auth/login"), ApiCall().withBody(std::move(body)));
    co_return LoginResult::fromJson(o);
}

QCoro::Task<LoginResult> HttpSessionApi::verifyTwoFactor(QString challenge, QString code)
{
    Json body = Json::object();
    body["challenge"] = text(challenge);
    body["code"] = text(code);
    body["client"] = "desktop";
    const Json o = co_await http().obj(kPost, QStringLiteral("/v1/auth/2fa/verify"),
                                       ApiCall().withBody(std::move(body)));
    co_return LoginResult::fromJson(o);
}

// The answer is awaited but not decoded; a failure still reaches the caller as an exception.
QCoro::Task<void> HttpSessionApi::logout()
{
    co_await http().envelope(kPost, QStringLiteral("/v1/auth/logout"));
}

QCoro::Task<std::vector<SessionInfo>> HttpSessionApi::sessions()
{
    const std::vector<Json> rows = co_await http().arr(QStringLiteral("/v1/auth/sessions"));
    std::vector<SessionInfo> out;
    out.reserve(rows.size());
    for (const Json &row : rows)
        out.push_back(SessionInfo::fromJson(row));
    co_return out;
}

QCoro::Task<void> HttpSessionApi::revokeSession(QString sessionId)
{
    // The id is passed through pathSegment, as it becomes part of the URL path.
    co_await http().envelope(kDelete, QStringLiteral("/v1/auth/sessions/") + pathSegment(sessionId));
}

QCoro::Task<qint64> HttpSessionApi::revokeOtherSessions()
{
    const Json o = co_await http().obj(kPost, QStringLiteral("/v1/auth/sessions/revoke-others"));
    // Falls back to 0 when the answer holds no usable count.
    co_return jr::i(jr::at(o, "revoked"), 0);
}

// The version and platform arguments are ignored, as their commented-out names show; they remain
// because the interface has them.
QCoro::Task<Device> HttpSessionApi::registerDevice(QString /*appVersion*/, QString deviceUid,
                                                   QString deviceName, QString /*platform*/)
{
    Json body = Json::object();
    body["device_uid"] = text(deviceUid);
    body["name"] = text(deviceName);
    // The client names its own system, whatever the caller passes.
    body["platform"] = text(SystemInfo::platformCode());
    // The version comes from the build itself, so a caller cannot register the device under
    // another one.
    body["app_version"] = kAppVersion;
    const Json o = co_await http().obj(kPost, QStringLiteral("/v1/accounting/devices"),
                                       ApiCall().withBody(std::move(body)));
    co_return Device::fromJson(o);
}

QCoro::Task<std::vector<Device>> HttpSessionApi::devices()
{
    const std::vector<Json> rows = co_await http().arr(QStringLiteral("/v1/accounting/devices"));
    std::vector<Device> out;
    out.reserve(rows.size());
    for (const Json &row : rows)
        out.push_back(Device::fromJson(row));
    co_return out;
}

QCoro::Task<Device> HttpSessionApi::revokeDevice(qint64 deviceId, QString reason)
{
    Json body = Json::object();
    body["reason"] = text(reason);
    const Json o = co_await http().obj(
        kPost, QStringLiteral("/v1/accounting/devices/") + pathSegment(deviceId) + QStringLiteral("/revoke"),
        ApiCall().withBody(std::move(body)));
    co_return Device::fromJson(o);
}

QCoro::Task<Capabilities> HttpSessionApi::capabilities(std::optional<QString> deviceUid)
{
    // Without a device the query stays unset. A device id that is given is sent even if it is
    // empty.
    std::optional<QueryMap> query;
    if (deviceUid)
        query = QueryMap{{QStringLiteral("device_uid"), *deviceUid}};
    const Json o = co_await http().obj(kGet, QStringLiteral("/v1/accounting/capabilities"),
                                       ApiCall().withQuery(std::move(query)));
    co_return Capabilities::fromJson(o);
}

// The PIN and its repetition are both sent as they are; they are not compared on this side.
QCoro::Task<void> HttpSessionApi::setPin(QString currentPassword, QString deviceUid, QString pin,
                                         QString pinRepeated)
{
    Json body = Json::object();
    body["device_uid"] = text(deviceUid);
    body["pin"] = text(pin);
    body["pin_confirmation"] = text(pinRepeated);
    body["current_password"] = text(currentPassword);
    co_await http().envelope(kPost, QStringLiteral("/v1/accounting/pin"),
                             ApiCall().withBody(std::move(body)));
}

// Known refusals come back as an outcome, so a caller must check the result even when nothing is
// thrown.
QCoro::Task<UnlockResult> HttpSessionApi::unlock(QString deviceUid, QString pin,
                                                 std::optional<QString> faceTicket)
{
    Json body = Json::object();
    body["device_uid"] = text(deviceUid);
    body["pin"] = text(pin);
    ApiCall call = ApiCall().withBody(std::move(body));
    // The header is added just for a non-empty ticket; a plain PIN unlock goes without it.
    if (faceTicket && !faceTicket->isEmpty())
        call.withHeader("X-Face-Ticket", *faceTicket);
    try {
        const Json o = co_await http().obj(kPost, QStringLiteral("/v1/accounting/unlock"), std::move(call));
        co_return unlocked(o);
    } catch (const ApiError &e) {
        if (auto outcome = unlockRefusal(e))
            co_return std::move(*outcome);
        // A bare throw passes on the original error with its code, status and details.
        throw;
    }
}

QCoro::Task<std::optional<QDateTime>> HttpSessionApi::extendUnlock()
{
    const Json o = co_await http().obj(kPost, QStringLiteral("/v1/accounting/unlock/extend"));
    // An expiry that is missing or unreadable gives no value, so the caller must not assume a new
    // end time.
    co_return jr::dt(jr::at(o, "expires_at"));
}

QCoro::Task<void> HttpSessionApi::lock()
{
    co_await http().envelope(kPost, QStringLiteral("/v1/accounting/lock"));
}

QCoro::Task<std::optional<AppUpdateInfo>> HttpSessionApi::appConfig(bool linuxEntry)
{
    const Json config = co_await http().data(kGet, QStringLiteral("/v1/app/config"));
    // The same decoder serves both systems; for Linux the entries are swapped before it runs.
    co_return AppUpdateInfo::fromConfig(linuxEntry ? withLinuxEntry(config) : config);
}

} // namespace orv
