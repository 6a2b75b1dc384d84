/*
 * Runs the session as a state machine: sign-in, second factor, PIN set-up, locking and unlocking
 * move from stage to stage through go(), which signals the change. Server answers arrive in
 * coroutines, so after an await the code checks that the controller still exists and, where the
 * session may have ended, that m_epoch is the one it started with; purge() raises that counter.
 * Fresh capabilities pass through setCaps(), which also settles the chosen firm. Money writes run
 * between beginMoney() and endMoney(): the command is stored first and stays stored until the
 * server's answer is definite, and leftovers are checked with the server later.
 */
#include "session/session_controller.h"

#include "api/api_error.h"
#include "api/app_version.h"
#include "api/models/face.h"
#include "api/models/supplies.h"
#include "api/orv_api.h"
#include "api/uuid.h"
#include "l10n/tr.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "platform/system_info.h"
#include "session/pin_service.h"
#include "session/secure_store.h"
#include "session/write_outcome.h"

#include <QLoggingCategory>

#include <QCoro/QCoroTimer>
#include <QPointer>

namespace orv {

namespace {

Q_LOGGING_CATEGORY(lcSession, "orv.session")

constexpr qint64 kExtendEveryMs = 60'000;
constexpr qint64 kForbiddenEveryMs = 5'000;

const char *const kLegacyPinKeys[] = {"orv.pin_mode", "orv.local_pin", "orv.local_pin_fails",
                                      "orv.local_pin_blocked_until"};

QString key(const char *k)
{
    return QString::fromLatin1(k);
}

// An empty token counts as none, so a sign-in answer that carries one is not taken for a session.
bool hasSessionToken(const LoginResult &result)
{
    return result.token && !result.token->isEmpty();
}

QDateTime now()
{
    return Clock::current().now();
}

Feature feature(std::initializer_list<std::pair<const char *, bool>> flags = {},
                std::initializer_list<std::pair<const char *, const char *>> options = {})
{
    Feature f;
    f.enabled = true;
    for (const auto &[k, v] : flags)
        f.flags.insert(QString::fromLatin1(k), v);
    for (const auto &[k, v] : options)
        f.options.insert(QString::fromLatin1(k), QString::fromLatin1(v));
    return f;
}

// Text that is not a JSON object gives none instead of an exception, so start() can still go to
// the lock; a later capabilities answer then names the user.
std::optional<UserInfo> decodeUser(const QString &text)
{
    const Json json = Json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return UserInfo::fromJson(json);
}

} // namespace

// The switch has no default, which lets a compiler warn when a new stage has no name here. A value
// outside the enum gives an empty string.
QString stageCode(SessionStage stage)
{
    switch (stage) {
    case SessionStage::Starting:
        return QStringLiteral("starting");
    case SessionStage::StorageMissing:
        return QStringLiteral("storageMissing");
    case SessionStage::LoggedOut:
        return QStringLiteral("loggedOut");
    case SessionStage::TwoFactor:
        return QStringLiteral("twoFactor");
    case SessionStage::TotpSetup:
        return QStringLiteral("totpSetup");
    case SessionStage::PinSetup:
        return QStringLiteral("pinSetup");
    case SessionStage::Locked:
        return QStringLiteral("locked");
    case SessionStage::Unlocked:
        return QStringLiteral("unlocked");
    case SessionStage::Blocked:
        return QStringLiteral("blocked");
    case SessionStage::ZarviSetup:
        return QStringLiteral("zarviSetup");
    }
    return {};
}

// In force from construction until the first setCaps(). The pin mode "device" keeps zarviPinMode()
// false until the server says otherwise.
Capabilities defaultCapabilities()
{
    Capabilities c;
    c.security.pinMode = QStringLiteral("device");
    c.minClientBuild = 0;
    c.schemaVersion = 1;
    c.deviceStatus = QStringLiteral("active");
    c.features.insert(QStringLiteral("dashboard"), feature());
    c.features.insert(QStringLiteral("money"), feature({{"can_create", true},
                                                         {"can_reverse", true},
                                                         {"can_refund", true},
                                                         {"owner_money", true},
                                                         {"bank_out", true}}));
    c.features.insert(QStringLiteral("cashbox"), feature());
    c.features.insert(QStringLiteral("bank"), feature({{"import", false}, {"receive", true}}));
    c.features.insert(QStringLiteral("calendar"), feature());
    c.features.insert(QStringLiteral("debts"), feature());
    c.features.insert(QStringLiteral("suppliers"), feature({{"can_pay", true}}));
    c.features.insert(QStringLiteral("expenses"),
                      feature({{"can_create", true}, {"can_pay", true}}, {{"pay_accounts", "any"}}));
    c.features.insert(QStringLiteral("payroll"), feature({{"amounts", true}, {"can_pay", true}}));
    c.features.insert(QStringLiteral("stock_value"), feature());
    c.features.insert(QStringLiteral("reports"), feature({{"export", true}}));
    c.features.insert(QStringLiteral("settings"),
                      feature({{"manage", true}, {"opening_approve", false}, {"admin", false}}));
    return c;
}

SessionController::SessionController(OrvApi &api, SecureStore &store, QObject *parent)
    : QObject(parent), m_api(api), m_store(store), m_pending(store), m_caps(defaultCapabilities())
{
    // A change in the held writes leads to a write of the kept list, once heldChanged() finds that
    // the stored list of this user was read.
    m_held.setOnChange([this] { heldChanged(); });
    m_draftsLock = std::make_shared<AsyncMutex>();
    // Shared, because refreshCapabilities() takes its own copy: the mutex it waits on then
    // outlives a controller that is destroyed meanwhile.
    m_capsLock = std::make_shared<AsyncMutex>();
    connect(&m_drafts, &DraftStore::removed, this, &SessionController::draftRemoved);
    connect(&m_drafts, &DraftStore::changed, this, &SessionController::draftsChanged);
}

SessionController::~SessionController() = default;

// ---------------------------------------------------------------------------------------------------
// State

std::optional<QString> SessionController::notice() const
{
    // Key and text exclude each other, since setNotice() and noticeTr() each clear the other one.
    // A key is translated when the notice is read, not when it is set.
    if (m_noticeKey)
        return orv::tr(m_noticeKey->toStdString());
    return m_noticeText;
}

void SessionController::setNotice(std::optional<QString> text)
{
    m_noticeText = std::move(text);
    m_noticeKey.reset();
}

void SessionController::noticeTr(const char *k)
{
    m_noticeKey = key(k);
    m_noticeText.reset();
}

void SessionController::clearNotice()
{
    m_noticeKey.reset();
    m_noticeText.reset();
}

// Emits changed() even when the stage stays the same, so a new notice or user reaches the screens
// too. Whatever a screen reads for the new stage must be set before this call, because the signal
// goes out inside it.
void SessionController::go(SessionStage stage)
{
    if (stage != m_stage)
        qCInfo(lcSession).noquote() << "stage" << stageCode(m_stage) << "->" << stageCode(stage);
    m_stage = stage;
    // The drafts this user's forms left are offered again in the unlocked window.
    if (stage == SessionStage::Unlocked && m_user && m_draftsUser != m_user->id)
        spawn(loadDrafts(), "reading the kept drafts");
    Q_EMIT changed();
}

// Replaces the capabilities and reconciles the chosen firm with the new list. A single firm is
// chosen by itself; otherwise the choice survives only if it is still listed. With firm 7 chosen,
// a list of 3 and 5 clears the choice, and a list of 3 alone changes it to 3. changed() is left to
// the caller.
void SessionController::setCaps(Capabilities caps)
{
    m_caps = std::move(caps);
    const QList<FirmInfo> &firms = m_caps.security.firmList;
    std::optional<qint64> chosen = m_firmId;
    if (firms.size() == 1) {
        chosen = firms.front().id;
    } else if (chosen) {
        const bool listed = std::any_of(firms.begin(), firms.end(),
                                        [&](const FirmInfo &f) { return f.id == *chosen; });
        if (!listed)
            chosen.reset();
    }
    const bool changedFirm = chosen != m_firmId;
    m_firmId = chosen;
    // Set before firmIdChanged() goes out, so a listener that starts a request at once finds the
    // new firm in the API object.
    m_api.setFirmId(chosen);
    if (changedFirm)
        Q_EMIT firmIdChanged();
}

void SessionController::setOnline(bool online)
{
    if (online == m_online)
        return;
    m_online = online;
    Q_EMIT onlineChanged(online);
}

bool SessionController::zarviPinMode() const
{
    return m_caps.security.pinMode == QLatin1String("zarvi");
}

bool SessionController::zarviFaceMissing() const
{
    // Either source is enough: m_faceMissing comes from a refused unlock, the other pair from the
    // last capabilities.
    return m_faceMissing || (m_caps.security.faceRequired && !m_caps.security.faceEnrolled);
}

bool SessionController::securityMissing() const
{
    return m_caps.zarviSetupMissing() || zarviFaceMissing();
}

QString SessionController::deviceName()
{
    const QString host = SystemInfo::hostName();
    return (host.isEmpty() ? QStringLiteral("ORV-PC") : host) + QStringLiteral(" (") + SystemInfo::systemFamily() +
           QStringLiteral(")");
}

// Ends in StorageMissing with no token or ticket left in the API object. Unlike purge() it does
// not raise m_epoch or clear the user, so a coroutine that calls it has to stop by its own flag,
// as start() and afterAuth() do.
void SessionController::storageFailed(const std::exception &e)
{
    qCWarning(lcSession) << "the secure store failed:" << e.what();
    m_api.setToken(std::nullopt);
    m_api.setUnlockTicket(std::nullopt);
    go(SessionStage::StorageMissing);
}

// ---------------------------------------------------------------------------------------------------
// Start-up

QCoro::Task<void> SessionController::start()
{
    // Turns null when the controller is destroyed during an await; after that no member may be
    // touched. The other coroutines here use the same guard.
    QPointer<SessionController> self(this);
    const bool works = co_await m_store.probe();
    if (!self)
        co_return;
    if (!works) {
        go(SessionStage::StorageMissing);
        co_return;
    }
    std::optional<QString> token;
    std::optional<QString> userText;
    bool failed = false;
    try {
        co_await purgeLegacyLocalPin();
        std::optional<QString> uid = co_await m_store.read(key(kDeviceUidKey));
        // An empty stored id counts as missing. A new id is written before it is used: if the
        // write fails, the start ends in StorageMissing instead of running under an id that the
        // next start would not find.
        if (!uid || uid->isEmpty()) {
            uid = uuidV4();
            co_await m_store.write(key(kDeviceUidKey), *uid);
        }
        if (!self)
            co_return;
        m_deviceUid = uid;
        token = co_await m_store.read(key(kTokenKey));
        if (token && !token->isEmpty())
            userText = co_await m_store.read(key(kUserKey));
    } catch (const std::exception &e) {
        // The probe passed but the store fails now: the same as no store at all, not a start that
        // never ends.
        if (self)
            storageFailed(e);
        failed = true;
    }
    if (failed || !self)
        co_return;
    if (!token || token->isEmpty()) {
        go(SessionStage::LoggedOut);
        co_return;
    }
    m_api.setToken(token);
    if (userText)
        m_user = decodeUser(*userText);
    // A PIN is assumed until refreshDevice() learns the truth. Without a network the assumption
    // stands, and an unlock the server answers with NeedsPin corrects it.
    m_pin = ServerPinService::create(m_api, deviceUidOrEmpty(), true);
    go(SessionStage::Locked);
    // Not awaited: the lock screen is there at once, and the server's answer adjusts it when it
    // comes.
    spawn(refreshDevice(), "session device refresh");
}

QCoro::Task<void> SessionController::purgeLegacyLocalPin()
{
    // Each key has its own try, so a failing one does not stop the rest, and none of these
    // failures reaches start(), which would treat it as a missing store.
    for (const char *legacy : kLegacyPinKeys) {
        try {
            if (co_await m_store.read(key(legacy)))
                co_await m_store.remove(key(legacy));
        } catch (...) {
            // Keys of an earlier local PIN: one that cannot be removed is left for the next start.
        }
    }
}

// Completes a start made from a stored token: reads the capabilities, registers the device if the
// server does not know it, and replaces the PIN service by one that knows whether a PIN is set. An
// API failure that is neither a block, an ended session nor a network problem leaves the lock
// screen as it is.
QCoro::Task<void> SessionController::refreshDevice()
{
    QPointer<SessionController> self(this);
    const quint64 epoch = m_epoch;
    try {
        Capabilities caps = co_await m_api.capabilities(m_deviceUid);
        if (!self || epoch != m_epoch)
            co_return;
        // Copied before the move below takes caps away.
        std::optional<UserInfo> capsUser = caps.user;
        setCaps(std::move(caps));
        if (capsUser)
            m_user = capsUser;
        bool hasPin = m_caps.pinSet;
        if (!m_caps.deviceRegistered) {
            const Device device = co_await m_api.registerDevice(key(kAppVersion), deviceUidOrEmpty(), deviceName(),
                                                                SystemInfo::platformCode());
            if (!self || epoch != m_epoch)
                co_return;
            hasPin = device.pinSet;
        }
        m_pin = ServerPinService::create(m_api, deviceUidOrEmpty(), hasPin);
        setOnline(true);
        // Only a window still waiting at the lock is sent to set-up; one that was unlocked while
        // the requests ran is not pulled away from the user.
        if (m_stage == SessionStage::Locked && m_caps.zarviSetupMissing()) {
            go(SessionStage::ZarviSetup);
            co_return;
        }
        Q_EMIT changed();
    } catch (const ApiError &e) {
        if (!self || epoch != m_epoch)
            co_return;
        // Tested before the 401 case, so a blocked account gets its own stage and notice whatever
        // status the refusal carries.
        if (e.isAccountBlocked())
            accountBlocked();
        else if (e.status == 401 || e.code == QLatin1String("DESKTOP_SESSION_REQUIRED"))
            expire();
        else if (e.isNetwork())
            setOnline(false);
    }
}

// ---------------------------------------------------------------------------------------------------
// Sign-in

QCoro::Task<void> SessionController::login(QString login, QString password)
{
    QPointer<SessionController> self(this);
    clearNotice();
    m_username = login.trimmed();
    LoginResult result = co_await m_api.login(*m_username, password, deviceName());
    if (!self)
        co_return;
    // An answer that asks for a second factor but already carries a token is complete and goes on
    // below.
    if (result.twoFactorRequired && !hasSessionToken(result)) {
        m_challenge = result.challenge;
        // Kept in memory for setPin(), which has to send the current password. afterAuth() drops
        // it when no PIN is to be set here.
        m_password = password;
        go(SessionStage::TwoFactor);
        co_return;
    }
    m_password = password;
    if (result.needsTotpSetup())
        startTotpSetup(result);
    else
        co_await afterAuth(std::move(result));
}

void SessionController::startTotpSetup(const LoginResult &result)
{
    // The setup ticket stands in for the session token in the API object until afterAuth() or
    // cancelTotpSetup() replaces it. It is not written to the store, so a restart during the
    // set-up begins at the sign-in.
    m_api.setToken(result.setupTicket);
    if (result.user)
        m_user = result.user;
    clearNotice();
    go(SessionStage::TotpSetup);
}

// With a session token the set-up leads straight into the session. Without one the user has to
// sign in again, and cancelTotpSetup() serves as the way back, with a notice of its own.
QCoro::Task<void> SessionController::completeTotpSetup(std::optional<LoginResult> result)
{
    if (result && hasSessionToken(*result))
        co_await afterAuth(std::move(*result));
    else
        cancelTotpSetup(std::nullopt, key("c.session.totpDone"));
}

void SessionController::cancelTotpSetup(std::optional<QString> message, std::optional<QString> messageKey)
{
    // The request is built with the setup ticket before the ticket is dropped below.
    if (m_api.token())
        spawn(m_api.logout(), "server logout");
    m_api.setToken(std::nullopt);
    m_password.reset();
    setNotice(std::move(message));
    // A key wins over a text: noticeTr() clears what setNotice() has just set.
    if (messageKey)
        noticeTr(messageKey->toLatin1().constData());
    go(SessionStage::LoggedOut);
}

QCoro::Task<void> SessionController::verifyTwoFactor(QString code)
{
    QPointer<SessionController> self(this);
    LoginResult result = co_await m_api.verifyTwoFactor(m_challenge.value_or(QString()), code.trimmed());
    if (!self)
        co_return;
    // Dropped only after the call came back: a failure throws above and leaves the challenge in
    // place for another code.
    m_challenge.reset();
    co_await afterAuth(std::move(result));
}

QCoro::Task<void> SessionController::completeWithLogin(LoginResult result)
{
    m_challenge.reset();
    co_await afterAuth(std::move(result));
}

void SessionController::cancelTwoFactor()
{
    m_challenge.reset();
    m_password.reset();
    go(SessionStage::LoggedOut);
}

QCoro::Task<void> SessionController::storeSessionSecrets(QString token)
{
    // The token goes first: start() copes with a token that has no user record, while a user
    // record without a token is not even read.
    co_await m_store.write(key(kTokenKey), token);
    if (m_user) {
        const Json json = m_user->toJson();
        co_await m_store.write(key(kUserKey), QString::fromStdString(json.dump()));
    }
}

// The common end of the sign-in routes: keeps the token, registers the device, reads the
// capabilities and picks the next stage. The token must be in the API object before the two
// requests, and m_user must be set before storeSessionSecrets(), which writes it.
QCoro::Task<void> SessionController::afterAuth(LoginResult result)
{
    QPointer<SessionController> self(this);
    // Checked before anything changes, so an answer without a token leaves the API object and the
    // store untouched.
    if (!hasSessionToken(result))
        throw ApiError(QStringLiteral("NO_TOKEN"), orv::tr("c.session.noToken"));
    const quint64 epoch = m_epoch;
    m_api.setToken(result.token);
    if (result.user)
        m_user = result.user;
    bool stored = true;
    try {
        co_await storeSessionSecrets(*result.token);
    } catch (const std::exception &e) {
        if (self)
            storageFailed(e);
        stored = false;
    }
    // After a store failure the stage is already StorageMissing; going on would open a session
    // that the next start could not find.
    if (!self || !stored || epoch != m_epoch)
        co_return;
    setOnline(true);

    bool hasPin = false;
    bool unavailable = false;
    try {
        const Device device = co_await m_api.registerDevice(key(kAppVersion), deviceUidOrEmpty(), deviceName(),
                                                            SystemInfo::platformCode());
        if (!self)
            co_return;
        hasPin = device.pinSet;
        Capabilities caps = co_await m_api.capabilities(m_deviceUid);
        if (!self || epoch != m_epoch)
            co_return;
        setCaps(std::move(caps));
        // Either source is enough for a PIN to count as set: the capabilities can turn the
        // device's answer from false to true, not back.
        if (m_caps.pinSet)
            hasPin = true;
    } catch (const ApiError &e) {
        // A 404 from either request is reported under the code PIN_SERVICE_UNAVAILABLE; other
        // failures reach the caller unchanged.
        if (e.status != 404)
            throw;
        unavailable = true;
    }
    if (unavailable)
        throw ApiError(QStringLiteral("PIN_SERVICE_UNAVAILABLE"), QString(), 404);

    // The user named by the capabilities replaces the one from the sign-in answer.
    if (m_caps.user)
        m_user = m_caps.user;
    m_pin = ServerPinService::create(m_api, deviceUidOrEmpty(), hasPin);
    // In this mode the PinSetup stage is skipped, so a requested reset is over and the password is
    // no longer needed. Even a fresh sign-in ends at the lock or in the set-up, not in an open
    // window.
    if (zarviPinMode()) {
        m_pinResetRequested = false;
        m_password.reset();
        clearNotice();
        m_faceMissing = false;
        go(m_caps.zarviSetupMissing() ? SessionStage::ZarviSetup : SessionStage::Locked);
        co_return;
    }
    // Must come before the check for an existing PIN: otherwise a user who signed in again to
    // replace a forgotten PIN would land at the lock that asks for it. The password stays for
    // setPin().
    if (m_pinResetRequested && hasPin) {
        noticeTr("c.session.pinResetNew");
        go(SessionStage::PinSetup);
        co_return;
    }
    if (m_pin->hasPin()) {
        m_password.reset();
        clearNotice();
        go(SessionStage::Locked);
        co_return;
    }
    go(SessionStage::PinSetup);
}

// ---------------------------------------------------------------------------------------------------
// PIN set-up and reset

QCoro::Task<void> SessionController::setPin(QString pin, QString confirmation, std::optional<QString> currentPassword)
{
    QPointer<SessionController> self(this);
    // A password passed in wins over the one kept from the sign-in. With neither, nothing is sent,
    // and the error names the field current_password, so a form can show it in the same place as a
    // refusal by the server.
    const std::optional<QString> current = currentPassword ? currentPassword : m_password;
    if (!current) {
        FieldErrors fields;
        fields.insert(QStringLiteral("current_password"), QStringList{orv::tr("c.auth.passwordRequired")});
        throw ApiError(QStringLiteral("VALIDATION_FAILED"), QString(), 0, Json(), std::move(fields));
    }
    if (!m_pin)
        m_pin = ServerPinService::create(m_api, deviceUidOrEmpty(), false);
    // A copy of its own, since m_pin may be replaced while the requests below run; the PIN is then
    // set and used for the unlock through the same object.
    const std::shared_ptr<ServerPinService> service = m_pin;
    const quint64 epoch = m_epoch;
    // A catch block may not contain co_await, so the handler only records this case and the reload
    // follows after it.
    bool inZarvi = false;
    try {
        co_await service->setPin(pin, confirmation, *current);
    } catch (const ApiError &e) {
        if (e.code != QLatin1String("PIN_SET_IN_ZARVI"))
            throw;
        inZarvi = true;
    }
    if (!self || epoch != m_epoch)
        co_return;
    m_password.reset();
    m_pinResetRequested = false;
    if (inZarvi) {
        // Reloaded before the stage changes, so the set-up screen starts from the server's current
        // state. reloadCaps() does not throw, so the stage changes even when the reload fails.
        co_await reloadCaps();
        if (self && epoch == m_epoch)
            go(SessionStage::ZarviSetup);
        co_return;
    }
    // The PIN just set unlocks the window at once, so it is not asked for a second time. Any
    // outcome but Ok ends at the lock, where the user can enter it.
    const UnlockResult result = co_await service->unlock(pin);
    if (!self || epoch != m_epoch)
        co_return;
    if (result.outcome == UnlockOutcome::Ok)
        co_await onUnlocked(epoch);
    else
        go(SessionStage::Locked);
}

void SessionController::reauthForPin(std::optional<QString> reason)
{
    // Read before purge(), which clears m_user, the fallback when no name was typed since the
    // program started. The reset flag is set after purge() and makes afterAuth() lead to PinSetup
    // even though a PIN exists.
    std::optional<QString> name = m_username;
    if (!name && m_user)
        name = m_user->username;
    purge(true);
    m_username = name.value_or(QString());
    m_pinResetRequested = true;
    setNotice(reason);
    if (!reason)
        noticeTr("c.session.pinResetLogin");
    go(SessionStage::LoggedOut);
}

void SessionController::forgotPin()
{
    if (zarviPinMode())
        go(SessionStage::ZarviSetup);
    else
        reauthForPin();
}

void SessionController::cancelPinReset()
{
    if (!m_pinResetRequested)
        return;
    m_pinResetRequested = false;
    m_password.reset();
    clearNotice();
    go(SessionStage::Locked);
}

// Gives true while something is still missing. When nothing is, the window goes to the lock, not
// open, so the PIN is still asked for. A failed request is thrown to the caller and changes
// nothing.
QCoro::Task<bool> SessionController::recheckSecurity()
{
    QPointer<SessionController> self(this);
    Capabilities caps = co_await m_api.capabilities(m_deviceUid);
    if (!self)
        co_return false;
    std::optional<UserInfo> capsUser = caps.user;
    setCaps(std::move(caps));
    if (capsUser)
        m_user = capsUser;
    setOnline(true);
    m_pin = ServerPinService::create(m_api, deviceUidOrEmpty(), m_caps.pinSet);
    // Forgotten before securityMissing() is asked, so the fresh capabilities alone decide; a face
    // enrolled since the refused unlock would otherwise still count as missing.
    m_faceMissing = false;
    if (securityMissing()) {
        Q_EMIT changed();
        co_return true;
    }
    clearNotice();
    go(SessionStage::Locked);
    co_return false;
}

// A best effort: a failure leaves the previous capabilities and PIN service in place and does not
// reach the caller. Only a network failure shows, through the online state.
QCoro::Task<void> SessionController::reloadCaps()
{
    QPointer<SessionController> self(this);
    try {
        Capabilities caps = co_await m_api.capabilities(m_deviceUid);
        if (!self)
            co_return;
        std::optional<UserInfo> capsUser = caps.user;
        setCaps(std::move(caps));
        if (capsUser)
            m_user = capsUser;
        m_pin = ServerPinService::create(m_api, deviceUidOrEmpty(), m_caps.pinSet);
        setOnline(true);
    } catch (const ApiError &e) {
        if (self && e.isNetwork())
            setOnline(false);
    } catch (...) {
    }
}

// The last step of a successful unlock. It reads the capabilities and the pricing right before the
// window opens, so the screens start from fresh rights, but a failure of either does not keep the
// window shut.
QCoro::Task<void> SessionController::onUnlocked(quint64 epoch)
{
    QPointer<SessionController> self(this);
    if (epoch != m_epoch)
        co_return;
    const SessionStage from = m_stage;
    clearNotice();
    m_faceMissing = false;
    // The unlock counts as activity, so onUserActivity() sends no extension during the first
    // minute after it.
    m_lastActivity = now();
    setOnline(true);
    try {
        Capabilities caps = co_await m_api.capabilities(m_deviceUid);
        if (self && epoch == m_epoch) {
            // The user the server names: a start whose stored user did not read learns it here.
            std::optional<UserInfo> capsUser = caps.user;
            setCaps(std::move(caps));
            if (capsUser)
                m_user = capsUser;
        }
    } catch (...) {
        // The previous capabilities stay in force.
    }
    if (!self)
        co_return;
    co_await loadSupplyPricing();
    // A session that ended (or a stage that moved on) while the capabilities were asked for must not
    // come back as an open window.
    if (!self || epoch != m_epoch || m_stage != from)
        co_return;
    go(SessionStage::Unlocked);
}

// Without an answer there is no right to price: a failure gives false, and so replaces a true
// learnt at an earlier unlock.
QCoro::Task<void> SessionController::loadSupplyPricing()
{
    QPointer<SessionController> self(this);
    bool canPrice = false;
    try {
        const SupplyConfig config = co_await m_api.supplyConfig();
        canPrice = config.canPrice;
    } catch (...) {
        canPrice = false;
    }
    if (self)
        m_canPriceSupplies = canPrice;
}

// ---------------------------------------------------------------------------------------------------
// End of a session

void SessionController::purge(bool serverLogout)
{
    // The logout request is built with the token before the token is dropped below.
    if (serverLogout && m_api.token())
        spawn(m_api.logout(), "server logout");
    m_api.setToken(std::nullopt);
    m_api.setUnlockTicket(std::nullopt);
    // Neither removal is awaited, so purge() stays synchronous and its callers change the stage in
    // the same step. The device id stays in the store: the next sign-in registers the same device.
    spawn(m_store.remove(key(kTokenKey)), "removing the stored token");
    spawn(m_store.remove(key(kUserKey)), "removing the stored user");
    // Must come before m_held.clear(): heldChanged() returns when there is no user, so the emptied
    // list is not written over the one kept in the store.
    m_user.reset();
    m_password.reset();
    // The drafts stay kept for their user; the store of the next session starts empty.
    m_draftsUser.reset();
    m_draftsSavedText.clear();
    m_drafts.clear();
    // Held keys belong to the user who sent them; they and their stored commands stay kept for that user.
    m_held.clear();
    m_heldUser.reset();
    // m_nextOffer keeps counting, so a number from a dialog of the ended session cannot match a
    // command of the next one.
    m_offered.clear();
    // A coroutine that noted the old value before an await now sees a difference and drops its
    // result instead of bringing the ended session back.
    ++m_epoch;
}

// Requests that were under way together can be refused one after another. The first refusal ends
// the session; later ones change nothing and do not replace the notice of a blocked account.
void SessionController::expire()
{
    if (m_stage == SessionStage::LoggedOut || m_stage == SessionStage::Blocked)
        return;
    // No logout request is sent, because the server has already refused the session.
    purge(false);
    noticeTr("c.session.expired");
    go(SessionStage::LoggedOut);
}

void SessionController::accountBlocked()
{
    if (m_stage == SessionStage::Blocked)
        return;
    purge(false);
    m_pinResetRequested = false;
    noticeTr("c.err.ACCOUNT_BLOCKED");
    go(SessionStage::Blocked);
}

void SessionController::acknowledgeBlocked()
{
    if (m_stage != SessionStage::Blocked)
        return;
    // Set again for the sign-in screen, so the reason is still shown after the user has left the
    // blocked screen.
    noticeTr("c.err.ACCOUNT_BLOCKED");
    go(SessionStage::LoggedOut);
}

void SessionController::logout()
{
    purge(true);
    m_pinResetRequested = false;
    clearNotice();
    go(SessionStage::LoggedOut);
}

void SessionController::switchAccount()
{
    // The same as logout() except that the current notice stays.
    purge(true);
    m_pinResetRequested = false;
    go(SessionStage::LoggedOut);
}

// ---------------------------------------------------------------------------------------------------
// Unlock, lock, capabilities

QCoro::Task<UnlockResult> SessionController::unlock(QString pin)
{
    QPointer<SessionController> self(this);
    if (!m_pin)
        co_return UnlockResult(UnlockOutcome::NeedsPin);
    // Held here because m_pin may be replaced during the await; the second request with a face
    // ticket then goes through the same service as the first.
    const std::shared_ptr<ServerPinService> service = m_pin;
    const quint64 epoch = m_epoch;
    UnlockResult result = co_await service->unlock(pin);
    if (self && result.outcome == UnlockOutcome::FaceRequired)
        result = co_await unlockWithFace(service, pin, std::move(result));
    // If the session ended while the answer was on its way, the caller still gets the result, but
    // it no longer moves the stage.
    if (!self || epoch != m_epoch)
        co_return result;
    switch (result.outcome) {
    case UnlockOutcome::Ok:
        co_await onUnlocked(epoch);
        break;
    case UnlockOutcome::Offline:
        setOnline(false);
        break;
    case UnlockOutcome::NeedsPin:
        // In this mode a missing PIN leads to ZarviSetup instead of this client's own PinSetup,
        // with the capabilities reloaded first.
        if (zarviPinMode()) {
            co_await reloadCaps();
            if (self && epoch == m_epoch)
                go(SessionStage::ZarviSetup);
        } else {
            noticeTr("c.session.noPinHere");
            go(SessionStage::PinSetup);
        }
        break;
    case UnlockOutcome::SessionExpired:
        expire();
        break;
    case UnlockOutcome::FaceRequired:
        // With an enrolled face the stage stays at the lock: the check was cancelled or could not
        // run, and the user can try again.
        if (!result.faceEnrolled) {
            m_faceMissing = true;
            go(SessionStage::ZarviSetup);
        }
        break;
    // The stage stays as it is for these; the result tells the caller what to show.
    case UnlockOutcome::WrongPin:
    case UnlockOutcome::Blocked:
    case UnlockOutcome::DeviceProblem:
    case UnlockOutcome::Busy:
        break;
    }
    co_return result;
}

// Runs the face check between two unlock requests. Without an enrolled face or a hook the first
// answer goes back unchanged, and unlock() decides from it. Otherwise the hook is asked for a
// ticket and the PIN is sent again together with it. A hook that throws, or gives no ticket or an
// empty one, counts as cancelled.
QCoro::Task<UnlockResult> SessionController::unlockWithFace(std::shared_ptr<ServerPinService> service,
                                                            QString pinText, UnlockResult result)
{
    if (!result.faceEnrolled || !m_faceHook)
        co_return result;
    FaceRequirement requirement;
    requirement.enrolled = true;
    requirement.canSelfEnroll = false;
    requirement.message = result.message.value_or(QString());
    std::optional<FaceTicket> ticket;
    try {
        ticket = co_await m_faceHook(requirement);
    } catch (...) {
        ticket.reset();
    }
    if (ticket && !ticket->ticket.isEmpty())
        co_return co_await service->unlock(pinText, ticket->ticket);
    UnlockResult cancelled(UnlockOutcome::FaceRequired);
    // Has to be true: with false, unlock() would take the cancelled check for a face that was not
    // enrolled and send the user to set-up.
    cancelled.faceEnrolled = true;
    cancelled.message = orv::tr("face.err.cancelled");
    co_return cancelled;
}

// Checks the PIN again without moving the stage on success. Blocked locks an open window with the
// server's message. A required face is handed back like a wrong PIN: no face check is started
// here.
QCoro::Task<UnlockResult> SessionController::confirmPin(QString pin)
{
    QPointer<SessionController> self(this);
    if (!m_pin)
        co_return UnlockResult(UnlockOutcome::NeedsPin);
    const std::shared_ptr<ServerPinService> service = m_pin;
    UnlockResult result = co_await service->unlock(pin);
    if (!self)
        co_return result;
    switch (result.outcome) {
    case UnlockOutcome::Ok:
        m_lastActivity = now();
        setOnline(true);
        break;
    case UnlockOutcome::Blocked:
        lock(result.message.value_or(QString()));
        break;
    case UnlockOutcome::Offline:
        setOnline(false);
        break;
    case UnlockOutcome::SessionExpired:
        expire();
        break;
    default:
        break;
    }
    co_return result;
}

// Acts on an open window only, so a late lock answer cannot push a sign-in or set-up stage aside.
// reasonKey wins over reason; with neither, an earlier notice is cleared.
void SessionController::lock(std::optional<QString> reason, std::optional<QString> reasonKey)
{
    if (m_stage != SessionStage::Unlocked)
        return;
    setNotice(std::move(reason));
    if (reasonKey)
        noticeTr(reasonKey->toLatin1().constData());
    // The stage changes before the server is told, so the window is closed even when that request
    // fails.
    go(SessionStage::Locked);
    if (m_pin)
        spawn(m_pin->locked(), "lock notice");
    else
        m_api.setUnlockTicket(std::nullopt);
}

void SessionController::onUserActivity()
{
    if (m_stage != SessionStage::Unlocked)
        return;
    const QDateTime t = now();
    // Activity 59,999 ms after the last recorded one sends nothing; at 60,000 ms an extension goes
    // out. Skipped activity does not move the recorded time, so steady work still extends the
    // unlock about once a minute.
    if (m_lastActivity && m_lastActivity->msecsTo(t) < kExtendEveryMs)
        return;
    // Recorded before the request starts, so further activity while it runs does not start
    // another.
    m_lastActivity = t;
    spawn(extendUnlock(), "unlock extension");
}

// Only the server's statement that the window is locked has an effect. Other failures are dropped,
// and activity a minute later tries again.
QCoro::Task<void> SessionController::extendUnlock()
{
    QPointer<SessionController> self(this);
    try {
        co_await m_api.extendUnlock();
    } catch (const ApiError &e) {
        if (self && e.isLocked())
            lock(std::nullopt, key("c.session.serverLock"));
    } catch (...) {
    }
}

QCoro::Task<void> SessionController::refreshCapabilities()
{
    if (m_stage != SessionStage::Unlocked)
        co_return;
    QPointer<SessionController> self(this);
    std::shared_ptr<AsyncMutex> capsLock = m_capsLock;
    // A refresh asked while one is on its way may follow a change that one's answer does not hold: it
    // waits and reads once more. Whoever asks meanwhile shares that one read.
    const quint64 askedAfter = m_capsStarted;
    auto guard = co_await capsLock->lock();
    // Counting from 0: while the first refresh runs, m_capsStarted is 1 and m_capsEnded 0. Two
    // more callers both note 1 and wait. The first ends and makes m_capsEnded 1; 1 > 1 is false,
    // so the next caller reads. That read makes it 2, and 2 > 1 lets the last caller return
    // without a request. The stage is tested again because the window may have been locked during
    // the wait.
    if (!self || m_capsEnded > askedAfter || m_stage != SessionStage::Unlocked)
        co_return;
    const quint64 epoch = m_epoch;
    ++m_capsStarted;
    m_refreshingCaps = true;
    try {
        Capabilities fresh = co_await m_api.capabilities(m_deviceUid);
        if (!self)
            co_return;
        // An answer that arrives after a lock or a sign-out is dropped, but the read still counts
        // as ended below.
        if (m_stage == SessionStage::Unlocked && epoch == m_epoch) {
            setOnline(true);
            // Compared before setCaps() replaces m_caps, and before fresh is moved away. An answer
            // that brings nothing new then causes no changed().
            const bool differs = fresh.signature() != m_caps.signature() ||
                                 fresh.contractVersion != m_caps.contractVersion ||
                                 fresh.minClientBuild != m_caps.minClientBuild;
            std::optional<UserInfo> capsUser = fresh.user;
            const bool revoked = fresh.deviceStatus == QLatin1String("revoked");
            setCaps(std::move(fresh));
            if (capsUser)
                m_user = capsUser;
            if (revoked)
                lock(std::nullopt, key("c.err.DEVICE_REVOKED"));
            else if (differs)
                Q_EMIT changed();
        }
    } catch (const ApiError &e) {
        if (self) {
            if (e.isAccountBlocked())
                accountBlocked();
            else if (e.status == 401)
                expire();
            else if (e.isLocked())
                lock(std::nullopt, key("c.session.serverLock"));
            else if (e.isNetwork())
                setOnline(false);
        }
    } catch (...) {
    }
    // Reached after failures too. If a failed read did not count as ended, each caller waiting for
    // it would send a request of its own.
    if (self) {
        m_refreshingCaps = false;
        ++m_capsEnded;
    }
}

// An open window takes the shared refresh. A locked one with a token reads the capabilities
// directly, which also finds out whether the account is blocked or the session has ended. In the
// other stages nothing is asked.
QCoro::Task<void> SessionController::verifyWithServer()
{
    if (m_stage == SessionStage::Unlocked) {
        co_await refreshCapabilities();
        co_return;
    }
    if (m_stage != SessionStage::Locked || !m_api.token())
        co_return;
    QPointer<SessionController> self(this);
    const quint64 epoch = m_epoch;
    try {
        Capabilities caps = co_await m_api.capabilities(m_deviceUid);
        if (!self || epoch != m_epoch)
            co_return;
        setCaps(std::move(caps));
        setOnline(true);
    } catch (const ApiError &e) {
        if (!self || epoch != m_epoch)
            co_return;
        if (e.isAccountBlocked())
            accountBlocked();
        else if (e.status == 401)
            expire();
        else if (e.isNetwork())
            setOnline(false);
    }
}

// A refusal may mean that the user's rights changed, so the capabilities are read again. Refusals
// at 0, 2,000 and 5,000 ms start a refresh at 0 and at 5,000: the one in between is skipped and
// does not move the recorded time.
void SessionController::onForbidden()
{
    const QDateTime t = now();
    if (m_lastForbidden && m_lastForbidden->msecsTo(t) < kForbiddenEveryMs)
        return;
    m_lastForbidden = t;
    spawn(refreshCapabilities(), "capabilities refresh");
}

// A single firm needs no choice. With several firms and no listed choice the result is none, which
// accountInFirm() takes as no restriction.
std::optional<FirmInfo> SessionController::firm() const
{
    const QList<FirmInfo> &firms = m_caps.security.firmList;
    if (firms.isEmpty())
        return std::nullopt;
    if (firms.size() == 1)
        return firms.front();
    for (const FirmInfo &f : firms)
        if (m_firmId && f.id == *m_firmId)
            return f;
    return std::nullopt;
}

// The id is not compared with the list. With several firms, one that is not listed makes firm()
// give none, and the next setCaps() drops it.
void SessionController::selectFirm(std::optional<qint64> id)
{
    if (m_firmId == id)
        return;
    m_firmId = id;
    m_api.setFirmId(id);
    Q_EMIT firmIdChanged();
    Q_EMIT changed();
}

bool SessionController::accountInFirm(const AccountRef &account) const
{
    const std::optional<FirmInfo> chosen = firm();
    return !chosen || chosen->ownsAccount(account);
}

bool SessionController::isBusy() const
{
    // A form with unsaved input counts as busy even when no write is running.
    return m_busy > 0 || m_drafts.hasDirty();
}

void SessionController::holdBusy()
{
    ++m_busy;
    Q_EMIT busyChanged(m_busy);
}

void SessionController::releaseBusy()
{
    // A surplus release is ignored, so the count does not go below zero.
    if (m_busy <= 0)
        return;
    --m_busy;
    Q_EMIT busyChanged(m_busy);
}

// ---------------------------------------------------------------------------------------------------
// Money commands

QCoro::Task<std::optional<QString>> SessionController::beginMoney(std::optional<PendingCommand> pending)
{
    // Raised before the first await and on every path, even when no command is stored, because
    // endMoney() lowers the count whether or not it gets a key.
    ++m_busy;
    Q_EMIT busyChanged(m_busy);
    if (!pending)
        co_return std::nullopt;
    const std::optional<qint64> userId = m_user ? std::optional<qint64>(m_user->id) : std::nullopt;
    PendingCommand stamped = pending->copyWith(now(), userId);
    if (!stamped.userId) {
        // Another user could otherwise be offered this write and resend it under their own token.
        qCWarning(lcSession).noquote() << "money command" << stamped.op << "not stored: no user signed in";
        // None tells endMoney() that there is no stored command and no held write to release.
        co_return std::nullopt;
    }
    const QString stampedKey = stamped.key;
    try {
        co_await m_pending.add(std::move(stamped));
    } catch (const std::exception &e) {
        // The write still goes out; a stored command is a safety net, not a precondition.
        qCWarning(lcSession) << "money command not stored:" << e.what();
    }
    // Returned even after a failed add: endMoney() also needs the key to release the held write.
    co_return stampedKey;
}

QCoro::Task<void> SessionController::endMoney(std::optional<QString> storedKey, std::exception_ptr failure,
                                              quint64 epoch)
{
    QPointer<SessionController> self(this);
    // Kept while the server may still hold the write: resent or checked after the next unlock.
    const bool keep = !isDefiniteAnswer(failure);
    if (storedKey && !keep) {
        // Begun before a sign-out: its held write is kept for its user as it was, and found by the status
        // check when that user next meets it (nobody saw this answer).
        if (epoch == m_epoch)
            m_held.release(*storedKey);
        // A command that cannot be removed now stays in the store; checkPending() asks the server
        // about it later and removes it once the server reports success.
        try {
            co_await m_pending.remove(*storedKey);
        } catch (const std::exception &e) {
            qCWarning(lcSession) << "stored money command not removed:" << e.what();
        }
    }
    if (self) {
        // Has no lower bound, unlike releaseBusy(), so each beginMoney() must be followed by
        // exactly one endMoney().
        --m_busy;
        Q_EMIT busyChanged(m_busy);
    }
}

bool SessionController::owns(const PendingCommand &command) const
{
    return m_user && command.userId && *command.userId == m_user->id;
}

QCoro::Task<std::vector<PendingOutcome>> SessionController::checkPending()
{
    QPointer<SessionController> self(this);
    std::vector<PendingOutcome> outcomes;
    // A store that does not answer is no empty list: the caller tells the user they cannot be checked.
    const std::vector<PendingCommand> all = co_await m_pending.read();
    // The loop runs over its own copy of the list, so checkCommand() can remove finished commands
    // from the store without disturbing it. The requests go out one after another.
    for (const PendingCommand &command : all) {
        if (!self)
            break;
        // A command without a user, or another user's, is never offered: it could be resent under
        // this user's token.
        if (!owns(command))
            continue;
        auto checking = checkCommand(command.key);
        const PendingState state = co_await std::move(checking);
        if (!self)
            break;
        // The dialog names it by a number of this session's; the key stays here.
        int id = 0;
        // A command offered before in this session keeps its number, so an older dialog still
        // refers to the same command.
        for (const auto &[offered, key] : m_offered)
            if (key == command.key)
                id = offered;
        // Zero means not offered yet. The counter is raised before it is used, so zero is not
        // handed out as a number.
        if (id == 0) {
            id = ++m_nextOffer;
            m_offered[id] = command.key;
        }
        OfferedCommand offered{id, command.op, command.title, command.amount, command.createdAt,
                               command.resendable()};
        outcomes.push_back(PendingOutcome{std::move(offered), state});
    }
    co_return outcomes;
}

QCoro::Task<PendingState> SessionController::recheckPending(OfferedCommand command)
{
    // The number is unknown once purge() has emptied the map; the answer is then Unknown and the
    // server is not asked.
    const auto it = m_offered.find(command.id);
    if (it == m_offered.end())
        co_return PendingState::Unknown;
    auto checking = checkCommand(it->second);
    const PendingState state = co_await std::move(checking);
    co_return state;
}

// Asks the server what became of a command and turns the answer into a state. Success, including a
// write that waits for approval, removes the stored command, because the server has it now. In the
// other states it stays, so it can be checked again, resent or discarded.
QCoro::Task<PendingState> SessionController::checkCommand(QString key)
{
    QPointer<SessionController> self(this);
    PendingState state = PendingState::Unknown;
    bool succeeded = false;
    try {
        const CommandStatus status = co_await m_api.commandStatus(key);
        succeeded = status.succeeded;
        if (status.inProgress) {
            // Not an answer yet: the write may still be booked, so it is neither offered again nor dropped.
            state = PendingState::Processing;
        } else if (status.failed) {
            state = PendingState::NotDone;
        } else if (!status.succeeded) {
            // A word this client does not know, or none, is no answer: the write may still be booked,
            // so the key and the command stay until the server says done, failed or never seen.
            state = PendingState::Unknown;
        } else {
            state = PendingState::Done;
            if (status.responseStatus == 202 && status.data) {
                // Taken to wait for a second person or for a confirmation on a phone: not booked yet, and
                // it may still be turned down, so it is never reported as carried out.
                Json wrapped = Json::object();
                // The status carries only the inner data, while the two parsers are given it under
                // "data", as in a whole answer.
                wrapped["data"] = *status.data;
                if (PendingApproval::tryParse(wrapped) || PendingPhoneConfirm::tryParse(wrapped))
                    state = PendingState::Approval;
            }
        }
    } catch (const ApiError &e) {
        // A key the server has never seen means that nothing was booked. Other errors say nothing
        // about the write, so the state stays Unknown.
        state = isNeverSeen(e) ? PendingState::NotDone : PendingState::Unknown;
    } catch (...) {
        state = PendingState::Unknown;
    }
    if (succeeded && self) {
        // Found booked or queued: a form of its kind tells the user before it sends anything new.
        m_held.booked(key, state == PendingState::Approval);
        try {
            co_await m_pending.remove(key);
        } catch (const std::exception &e) {
            qCWarning(lcSession) << "checked money command not removed:" << e.what();
        }
    }
    co_return state;
}

namespace {

// One list per user: id 42 gives "orv.held_writes.42", so two users of one machine do not read or
// overwrite each other's held writes.
QString heldStoreKey(qint64 userId)
{
    return QStringLiteral("orv.held_writes.") + QString::number(userId);
}

} // namespace

// True means that the kept list of the signed-in user is part of m_held, so a write can be
// compared with those still open. After false the caller must not treat the list as empty.
QCoro::Task<bool> SessionController::loadHeld()
{
    QPointer<SessionController> self(this);
    // Another send is reading them now: wait for it, so no write goes before the held ones are known.
    while (m_heldLoading) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (!self)
            co_return false;
    }
    // Without a user there is no list to read, nor one a write of a held kind could be kept in: such a
    // write waits until the session knows whose it is.
    if (!m_user)
        co_return false;
    if (m_heldUser == m_user->id)
        co_return true;
    const qint64 userId = m_user->id;
    const quint64 epoch = m_epoch;
    m_heldLoading = true;
    std::optional<QString> text;
    bool read = true;
    try {
        text = co_await m_store.read(heldStoreKey(userId));
    } catch (const std::exception &e) {
        qCWarning(lcSession) << "held writes not read:" << e.what();
        read = false;
    }
    if (!self)
        co_return false;
    // Cleared before the returns below; left set, it would keep later callers waiting in the loop
    // above.
    m_heldLoading = false;
    // The user changed during the read, so the text belongs to another session and must not be
    // merged into this one.
    if (epoch != m_epoch || !m_user || m_user->id != userId)
        co_return false;
    // Not read: the kept list stays as it is in the store, never written over from here, and the next
    // scoped send reads it again.
    if (!read)
        co_return false;
    // A text that does not read as a kept list is no empty list: it may hold writes whose answers were
    // lost. It stays as it is and counts as unread, as after a failed read.
    if (text && !text->isEmpty() && !m_held.merge(Json::parse(text->toStdString(), nullptr, false))) {
        qCWarning(lcSession) << "held writes not read: the kept list does not parse";
        co_return false;
    }
    // Set only after the merge, since this is what allows heldChanged() to write. Set earlier, a
    // change could replace the stored list before it was read.
    m_heldUser = userId;
    // Changes made before the read were not written, as heldChanged() returned early then; this
    // call saves the merged list.
    heldChanged();
    co_return true;
}

void SessionController::heldChanged()
{
    // Nothing is written before the kept list was read: it would be overwritten.
    if (!m_heldUser || !m_user || *m_heldUser != m_user->id)
        return;
    // A saver that is already running sees this flag in its loop and writes once more, so a second
    // one is not started.
    m_heldDirty = true;
    if (!m_heldSaving)
        spawn(saveHeld(), "keeping the held writes");
}

QCoro::Task<void> SessionController::saveHeld()
{
    QPointer<SessionController> self(this);
    m_heldSaving = true;
    // One write at a time, each of the list as it is then: the last one written is the newest.
    while (m_heldDirty && m_heldUser) {
        // Cleared before the list is taken: a change during the write sets it again and causes
        // another round. Cleared after the write, it would hide that change.
        m_heldDirty = false;
        const QString storeKey = heldStoreKey(*m_heldUser);
        const Json kept = m_held.toJson();
        // The list is empty when each of its parts is an empty array: {"a":[],"b":[]} removes the
        // key, while {"a":[],"b":[1]} is written. A part that is not an array also counts as
        // content.
        bool empty = true;
        for (const Json &part : kept)
            empty = empty && part.is_array() && part.empty();
        const QString text = QString::fromStdString(kept.dump());
        bool saved = true;
        try {
            if (empty)
                co_await m_store.remove(storeKey);
            else
                co_await m_store.write(storeKey, text);
        } catch (const std::exception &e) {
            qCWarning(lcSession) << "held writes not kept:" << e.what();
            saved = false;
        }
        if (!self)
            co_return;
        // Only the latest write counts: each one carries the whole list, so a later success makes
        // up for an earlier failure.
        m_heldSaved = saved;
    }
    m_heldSaving = false;
}

QCoro::Task<bool> SessionController::keepHeldNow()
{
    QPointer<SessionController> self(this);
    // Without a user nothing can be kept; a list that was never read is never written (the caller met
    // the held writes first, which reads it).
    if (!m_user || !m_heldUser || *m_heldUser != m_user->id)
        co_return false;
    // Every change is written as it comes (heldChanged): the write under way, and any change after it,
    // is the list this caller waits for.
    while (m_heldSaving || m_heldDirty) {
        // Gives control back to the event loop, without which the save being waited for could not
        // go on.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (!self)
            co_return false;
    }
    // True only if the last write reached the store, so the caller can tell a kept list from one
    // that exists in memory alone.
    co_return m_heldSaved;
}

QCoro::Task<void> SessionController::forgetCommand(QString key)
{
    // A send under the key is on its way (the same write pressed again, or sent again from another form):
    // an answer about the earlier send says nothing of it, and its own end decides.
    if (m_held.isFlying(key))
        co_return;
    // Released first, so the write is free again in this session even if the stored command cannot
    // be removed.
    m_held.release(key);
    try {
        co_await m_pending.remove(key);
    } catch (const std::exception &e) {
        qCWarning(lcSession) << "money command not removed:" << e.what();
    }
}

// Reads the store again, because the command may have been finished or removed since the dialog
// was filled. The offer itself carries neither key nor arguments, so a resend needs the stored
// record.
QCoro::Task<PendingCommand> SessionController::storedCommand(OfferedCommand offered)
{
    const auto it = m_offered.find(offered.id);
    // An unknown number gives an empty key; the loop then skips the entries and ends in the error
    // below.
    const QString key = it == m_offered.end() ? QString() : it->second;
    std::vector<PendingCommand> all;
    try {
        all = co_await m_pending.read();
    } catch (const std::exception &) {
        // An unreadable store gets its own message: the command may still be there, which is not
        // the same as being unable to resend it.
        throw PendingCommandError(PendingCommandError::Kind::State, orv::tr("c.write.keptUnread"));
    }
    for (const PendingCommand &command : all) {
        if (key.isEmpty() || command.key != key)
            continue;
        // A key occurs once in the list, since adding replaces a command of the same key, so the
        // search can stop here and end in the error.
        if (!owns(command) || !command.resendable())
            break;
        co_return command;
    }
    throw PendingCommandError(PendingCommandError::Kind::State,
                              orv::tr("c.pending.notResendable", {{QStringLiteral("op"), offered.op}}));
}

QCoro::Task<void> SessionController::discardPending(OfferedCommand command)
{
    const auto it = m_offered.find(command.id);
    std::optional<PendingCommand> kept;
    if (it != m_offered.end()) {
        for (const PendingCommand &c : co_await m_pending.read())
            if (c.key == it->second)
                kept = c;
    }
    // Ownership is tested on the stored record, not on the offer, so a command of another user is
    // not removed through an old dialog.
    if (!kept || !owns(*kept))
        throw PendingCommandError(PendingCommandError::Kind::State,
                                  orv::tr("c.pending.notResendable", {{QStringLiteral("op"), command.op}}));
    // A send under its key is on its way (a form sent the same write): that send decides, nothing goes.
    if (m_held.isFlying(kept->key))
        throw PendingCommandError(PendingCommandError::Kind::State, orv::tr("c.write.held"));
    // A failure of the store goes to the caller, who would otherwise report a command as discarded
    // that is still kept.
    co_await m_pending.remove(kept->key);
}

} // namespace orv
