/*
 * Answers the session calls of the demo server from state kept in a shared DemoFrame. Each method
 * first awaits the frame's wait() and keeps the returned visit until its body ends, then reads or
 * changes the frame. A sign-in sets the current user, which the session, device and capability
 * calls work from. Wrong passwords are counted per user, wrong PINs per device, and each count
 * leads to a timed block of its own. Refusals are thrown as demoError with a code and a status,
 * except in unlock, which returns its refusals as outcomes.
 */
#include "api/demo/demo_session_api.h"

#include "api/app_version.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_offers.h"
#include "api/demo/demo_receivables_rules.h"
#include "api/demo/demo_texts.h"
#include "api/models/capabilities.h"
#include "api/models/session.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/system_info.h"

namespace orv {

namespace {

// The password limit counts per user and the PIN limit per device. Both blocks last 900 seconds,
// which is 15 minutes, but they are separate: five wrong PINs leave the password usable, and a
// locked account does not block the PIN.
constexpr int kPasswordLimit = 5;
constexpr qint64 kLockOutSeconds = 900;
constexpr int kPinLimit = 5;
constexpr qint64 kPinBlockSeconds = 900;
// Five minutes, used both for the ticket that a right PIN earns and for the new end time that
// extendUnlock returns.
constexpr qint64 kTicketSeconds = 300;
// How long after a sign-in setPin still accepts a change of PIN without an unlock ticket: 15
// minutes, with the last second included.
constexpr qint64 kReauthSeconds = 900;
// Twelve hours from the sign-in.
constexpr qint64 kTokenSeconds = 43200;

// Throws while the user is locked out and returns quietly otherwise. It changes nothing, so an
// expired entry stays in lockedUntil until the next lock overwrites it.
void checkAccountLock(const DemoFrame &demo, qint64 userId)
{
    const auto it = demo.lockedUntil.find(userId);
    // The lock ends at the stored moment itself: with a lock until 10:15:00, a try at exactly
    // 10:15:00 goes through.
    if (it == demo.lockedUntil.end() || !(it->second > demo.now()))
        return;
    // The end of the lock travels twice: here as an ISO time with milliseconds for the client to
    // compute with, and in the message as a formatted time for the user.
    Json details = Json::object();
    details["blocked_until"] = it->second.toString(Qt::ISODateWithMs).toStdString();
    // The message spells out the number of tries, so a change of kPasswordLimit has to be made in
    // this text as well.
    throw demoError(QStringLiteral("ACCOUNT_LOCKED"),
                   QStringLiteral("Parol 5 marta notoʻgʻri kiritildi — ") + Fmt::time(it->second) +
                       QStringLiteral(" gacha kuting"),
                   423, std::move(details));
}

// Counts a wrong password; the fifth in a row locks the user out (and throws).
void passwordFailed(DemoFrame &demo, qint64 userId)
{
    // A user with no entry yet starts from zero, so the first wrong password gives 1. Counts 1 to
    // 4 return and leave it to the caller to throw its own error.
    const int count = ++demo.passwordFails[userId];
    if (count < kPasswordLimit)
        return;
    // The count goes as the lock begins, so after the 15 minutes the user has five tries again
    // instead of being locked out by the next mistake.
    demo.passwordFails.erase(userId);
    demo.lockedUntil[userId] = demo.now().addSecs(kLockOutSeconds);
    // The lock just written lies 900 seconds ahead, so this call throws ACCOUNT_LOCKED. The
    // caller's own wrong-password error is therefore not reached on the fifth failure.
    checkAccountLock(demo, userId);
}

// Six ASCII digits that are neither all the same nor a straight run up or down.
bool weakPin(const QString &pin)
{
    // True means the PIN is refused. The length is tested first because the loop below reads
    // positions 0 to 5 without checking them again.
    if (pin.size() != 6)
        return true;
    // A comparison with the characters 0 to 9 is narrower than QChar::isDigit, which also accepts
    // the decimal digits of other scripts.
    for (const QChar c : pin)
        if (c < u'0' || c > u'9')
            return true;
    // Each flag starts true and survives only if all five steps between neighbours agree. 123456
    // has steps of 1 throughout, so up holds and the PIN is weak. 112233 has steps 0, 1, 0, 1, 0,
    // so no flag holds and it passes. A run does not wrap: in 890123 the step from 9 to 0 is -9,
    // which clears up.
    bool same = true;
    bool up = true;
    bool down = true;
    for (int i = 1; i < 6; ++i) {
        const int step = pin.at(i).unicode() - pin.at(i - 1).unicode();
        same = same && step == 0;
        up = up && step == 1;
        down = down && step == -1;
    }
    return same || up || down;
}

// Every user has sessions of their own: ending one ends nobody else's.
QString ownSession(const DemoFrame &d, const QString &id)
{
    // For user 7 the session s2 becomes 7:s2. The listing and both ways of revoking must build the
    // key here, or a revoked session would stay in the list.
    return QString::number(d.currentUserId) + u':' + id;
}

// The audit's code of an unlock's answer.
const char *unlockOutcomeCode(UnlockOutcome outcome)
{
    switch (outcome) {
    case UnlockOutcome::Ok:
        return "ok";
    case UnlockOutcome::WrongPin:
        return "wrong_pin";
    case UnlockOutcome::Blocked:
        return "blocked";
    case UnlockOutcome::NeedsPin:
        return "needs_pin";
    case UnlockOutcome::DeviceProblem:
        return "device_problem";
    // Any outcome without a code of its own is logged as other, so a new enumerator needs a case
    // here to be told apart in the audit.
    default:
        return "other";
    }
}

// Builds one feature row. The flags are stored as given even when the feature is disabled: the
// bank row carries reconcile as true for a user who has no bank at all. A reader of the row has to
// look at enabled as well as at the flag.
Feature feature(bool enabled, std::initializer_list<std::pair<const char *, bool>> flags = {},
                std::initializer_list<std::pair<const char *, QString>> options = {})
{
    Feature f;
    f.enabled = enabled;
    for (const auto &[key, value] : flags)
        f.flags.insert(QString::fromLatin1(key), value);
    for (const auto &[key, value] : options)
        f.options.insert(QString::fromLatin1(key), value);
    return f;
}

} // namespace

// The strings are taken by value because the body suspends at the first co_await: a reference
// could outlive the caller's string, while a copy lives in the coroutine itself.
QCoro::Task<LoginResult> DemoSessionApi::login(QString login, QString password, QString deviceName)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const QString name = login.trimmed();
    const qint64 userId = d.userIdFor(name);
    // The lock is tested before the password, so during a lock even the right password is refused,
    // and a wrong one is not counted.
    checkAccountLock(d, userId);
    if (password != d.options.password) {
        // On the fifth failure this throws the lock error itself. The INVALID_CREDENTIALS below
        // answers the first four.
        passwordFailed(d, userId);
        throw demoError(QStringLiteral("INVALID_CREDENTIALS"), QStringLiteral("Login yoki parol notoʻgʻri"),
                       401);
    }
    // Only failures in a row count: four wrong passwords followed by the right one leave the user
    // with five tries again.
    d.passwordFails.erase(userId);
    LoginResult result;
    // With the login totp the password is only the first half. The answer holds a challenge and no
    // token, and the frame's current user stays as it was until verifyTwoFactor sets it.
    if (name == u"totp") {
        result.twoFactorRequired = true;
        result.challenge = QStringLiteral("qz-vafo");
        co_return result;
    }
    d.currentUserId = userId;
    result.user = DemoFrame::userInfo(d.me());
    // With the login totpsetup the user is already made current but gets a setup ticket, valid for
    // 15 minutes, in place of a token. The return comes before lastAuthAt is set, so this step
    // does not count as a recent sign-in for setPin.
    if (name == u"totpsetup") {
        d.pack.forcedSetup = true;
        result.totpSetupRequired = true;
        result.setupTicket = QStringLiteral("prep-voucher-lamb");
        result.setupExpiresAt = d.now().addSecs(900);
        co_return result;
    }
    d.lastAuthAt = d.now();
    // A ticket from an earlier unlock is not carried into the new sign-in.
    d.request.setUnlockTicket(std::nullopt);
    result.token = QStringLiteral("fake-pass1");
    result.expiresAt = d.now().addSecs(kTokenSeconds);
    // The user signed in, by the name the firm knows them by (the login typed is not it).
    d.names(DemoAuditObject{QStringLiteral("user"), userId, Json{{"name", d.me().name.toStdString()}}},
            Json{{"device", deviceName.toStdString()}});
    co_return result;
}

QCoro::Task<LoginResult> DemoSessionApi::verifyTwoFactor(QString challenge, QString code)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    if (code != d.options.secondFactorCode)
        throw demoError(QStringLiteral("INVALID_2FA_CODE"), QStringLiteral("Kod notoʻgʻri"), 409);
    // Completes the sign-in that login left open. The user is fixed here, since login returned the
    // challenge without recording who had asked, and it must be set before d.me() is read for the
    // answer.
    d.currentUserId = FakeData::kAccountantId;
    d.lastAuthAt = d.now();
    LoginResult result;
    result.token = QStringLiteral("fake-pass1-2fx");
    result.user = DemoFrame::userInfo(d.me());
    d.names(DemoAuditObject{QStringLiteral("user"), d.currentUserId, Json{{"name", d.me().name.toStdString()}}});
    co_return result;
}

// The browser and computer each of the other sessions runs on, as the sessions list shows them.
static const char *demoSessionDevice(const QString &id)
{
    // The strings contain a non-ASCII dot, so callers must decode them with fromUtf8. An id other
    // than s2 and s3 gives an empty string, never null.
    return id == u"s2" ? "Chrome · Windows" : id == u"s3" ? "Safari · iPhone" : "";
}

QCoro::Task<void> DemoSessionApi::logout()
{
    const DemoVisit visit = co_await demo().wait();
    // What ends is this computer's session, not a sign-in.
    demo().names(DemoAuditObject{QStringLiteral("session"), std::nullopt,
                                 Json{{"name", SystemInfo::computerLabel().toStdString()}}});
    demo().request.setToken(std::nullopt);
    demo().request.setUnlockTicket(std::nullopt);
}

QCoro::Task<std::vector<SessionInfo>> DemoSessionApi::sessions()
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    const QDateTime now = d.now();
    // The age is given in seconds before now, so the list looks the same whenever the demo runs:
    // 10800 is three hours ago and 172800 two days ago.
    const auto session = [&now](const char *id, const char *client, const char *device, const char *ip,
                                qint64 agoSeconds, bool current) {
        SessionInfo s;
        s.id = QString::fromLatin1(id);
        s.client = QString::fromUtf8(client);
        s.device = QString::fromUtf8(device);
        s.ip = QString::fromLatin1(ip);
        s.lastUsedAt = now.addSecs(-agoSeconds);
        s.current = current;
        return s;
    };
    // The bytes need a name of their own: the lambda takes plain pointers, and those returned by
    // constData() are valid only while this array lives.
    const QByteArray web = orv::tr("demo.session.web").toUtf8();
    std::vector<SessionInfo> all{
        session("s1", "Orvanta (desktop)", "", "192.168.1.24", 0, true),
        session("s2", web.constData(), demoSessionDevice(QStringLiteral("s2")), "192.168.1.24", 10800, false),
        session("s3", web.constData(), demoSessionDevice(QStringLiteral("s3")), "10.12.4.8", 172800, false),
    };
    // The current session is this computer: the demo runs on it.
    all.front().device = SystemInfo::computerLabel();
    // Revoking only adds a key to revokedSessions, so the fixed list is filtered here on each
    // call. The key s1 is added by neither revoke method, which keeps the current session in the
    // list.
    std::vector<SessionInfo> out;
    for (const SessionInfo &s : all)
        if (!d.revokedSessions.count(ownSession(d, s.id)))
            out.push_back(s);
    co_return out;
}

QCoro::Task<void> DemoSessionApi::revokeSession(QString sessionId)
{
    const DemoVisit visit = co_await demo().wait();
    // The current session is refused before anything is recorded; it ends through logout, as the
    // message tells the user.
    if (sessionId == u"s1")
        throw demoError(QStringLiteral("CANNOT_REVOKE_CURRENT"),
                       QStringLiteral("Joriy sessiyani bu yerdan tugatib boʻlmaydi — tizimdan chiqish uchun "
                                      "«Chiqish» tugmasini bosing"),
                       422);
    demo().revokedSessions.insert(ownSession(demo(), sessionId));
    // The session as the sessions list shows it: by the browser and computer it runs on.
    const QString shown = QString::fromUtf8(demoSessionDevice(sessionId));
    demo().names(DemoAuditObject{QStringLiteral("session"), std::nullopt, Json{{"name", shown.toStdString()}}});
}

QCoro::Task<qint64> DemoSessionApi::revokeOtherSessions()
{
    const DemoVisit visit = co_await demo().wait();
    qint64 ended = 0;
    // The second member of the insert result is true only for a key that was not there before. If
    // s2 has already been revoked, the call ends s3 alone and returns 1; a repeated call returns
    // 0.
    for (const char *id : {"s2", "s3"})
        if (demo().revokedSessions.insert(ownSession(demo(), QString::fromLatin1(id))).second)
            ++ended;
    demo().names(DemoAuditObject{QStringLiteral("session"), std::nullopt, Json::object()}, Json{{"count", ended}});
    co_return ended;
}

QCoro::Task<Device> DemoSessionApi::registerDevice(QString appVersion, QString deviceUid, QString deviceName,
                                                   QString platform)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    // Both lengths are checked before the device list is touched, so a text that is too long
    // leaves no half-made device behind.
    DemoFrame::checkTextLength(deviceName, QStringLiteral("name"), DemoFrame::kMaxName);
    DemoFrame::checkTextLength(deviceUid, QStringLiteral("device_uid"), DemoFrame::kMaxName);
    d.seedDevices();
    FakeDevice *device = d.device(deviceUid);
    // A revoked computer cannot get back in by registering again, because its old record is found
    // by the same uid and stops it here.
    if (device && device->status == u"revoked")
        throw demoError(QStringLiteral("DEVICE_REVOKED"),
                       QStringLiteral("Bu kompyuterga kirish bekor qilingan"), 403);
    const QDateTime now = d.now();
    if (!device) {
        FakeDevice created;
        // The counter is raised first and then used, so it holds the last id given out.
        created.id = ++d.nextDeviceId;
        created.userId = d.currentUserId;
        created.deviceUid = deviceUid;
        created.name = deviceName;
        created.platform = platform;
        created.appVersion = QString::fromLatin1(kAppVersion);
        created.created = now;
        created.lastSeen = now;
        // The record is moved into the list, so what follows reads the stored one through the
        // returned reference and not the emptied local.
        const FakeDevice &added = d.add(d.devices, std::move(created));
        d.named(d.deviceOut(added));
        co_return d.deviceOut(added);
    }
    // A known computer keeps its id, its PIN and the user and platform of its first registration.
    // Only the name, the version and the time last seen are renewed, so registering again never
    // creates a second record or loses the PIN.
    device->name = deviceName;
    device->appVersion = QString::fromLatin1(kAppVersion);
    device->lastSeen = now;
    d.named(d.deviceOut(*device));
    co_return d.deviceOut(*device);
}

QCoro::Task<std::vector<Device>> DemoSessionApi::devices()
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    d.seedDevices();
    std::vector<Device> out;
    for (const FakeDevice *device : d.reach(d.devices))
        out.push_back(d.deviceOut(*device));
    co_return out;
}

QCoro::Task<Device> DemoSessionApi::revokeDevice(qint64 deviceId, QString reason)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    DemoFrame::checkTextLength(reason, QStringLiteral("reason"));
    if (FakeDevice *device = d.reachOne(d.devices, [deviceId](const FakeDevice &x) { return x.id == deviceId; })) {
        // The record is marked and not removed. registerDevice and unlock both look for this
        // status, and without the record the same uid would register as a new computer.
        device->status = QStringLiteral("revoked");
        device->revokeReason = reason;
        d.names(demoAuditObject(d.deviceOut(*device)), Json{{"reason", reason.toStdString()}});
        co_return d.deviceOut(*device);
    }
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Qurilma topilmadi"), 404);
}

QCoro::Task<Capabilities> DemoSessionApi::capabilities(std::optional<QString> deviceUid)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const QStringList p = d.packPermissions();
    // Two kinds of test are used below: has looks for a permission code in the user's list, mostly
    // to decide whether a section shows, while may asks the access table about one operation.
    const auto has = [&p](const char *code) { return p.contains(QLatin1String(code)); };
    const bool u = !d.restricted();

    // A switch that stands for an operation is that operation's verdict in the access table, so the
    // client is never offered what the operation then refuses; the bank is a cashier's in neither
    // direction, whatever the table's row says of the operation itself.
    const auto may = [&d](const char *operation) { return demoAllows(d, operation); };
    // Posting money is asked once and reused. Where it is joined with u, a restricted user is
    // refused whatever the table says: such a user can have can_create true and bank_out false.
    const bool posts = may("createMoney");

    Capabilities caps;
    OrderedMap<Feature> &f = caps.features;
    f.insert(QStringLiteral("dashboard"), feature(true));
    f.insert(QStringLiteral("money"), feature(has("payments.payment.view"), {{"can_create", posts},
                                                                            {"can_reverse", may("storno")},
                                                                            {"can_refund", may("refund")},
                                                                            {"owner_money", may("ownerMoney")},
                                                                            {"bank_out", posts && u}}));
    f.insert(QStringLiteral("cashbox"),
             feature(has("cashbox.cashbox.view"), {{"diff_review", may("approveShiftDiff")},
                                                   {"shifts", may("openShift")}}));
    f.insert(QStringLiteral("bank"), feature(u && has("payments.payment.view"), {{"import", may("createBankImport")},
                                                                             {"match", may("matchBankLine")},
                                                                             {"reconcile", true},
                                                                             {"transit", false},
                                                                             {"receive", posts && u}}));
    f.insert(QStringLiteral("calendar"), feature(u && has("payments.payment.view")));
    f.insert(QStringLiteral("debts"), feature(u && has("customers.customer.finance")));
    f.insert(QStringLiteral("suppliers"), feature(u && has("payments.payment.view"),
                                                  {{"can_pay", posts && u}, {"can_add", may("createSupplier")}}));
    // A restricted user who may pay an expense pays it from their own cashbox only; others may
    // choose any account.
    f.insert(QStringLiteral("expenses"),
             feature(has("expenses.expense.view"), {{"can_create", may("createExpense")}, {"can_pay", may("payExpense")}},
                     {{"pay_accounts", u ? QStringLiteral("any") : QStringLiteral("own_cashbox")}}));
    // Seeing the amounts is a right of its own; paying them is a posting.
    f.insert(QStringLiteral("payroll"), feature(has("salaries.salary.view"), {{"amounts", has("salaries.salary.finance")},
                                                                             {"can_pay", may("paySalary")}}));
    f.insert(QStringLiteral("stock_value"), feature(has("warehouse.stock.view")));
    f.insert(QStringLiteral("reports"),
             // The demo writes every file it writes as CSV too: a list the user may export (the
             // cashier's own money list among them) offers it as the other lists do.
             feature(has("reports.report.view"), {{"export", has("reports.report.export")},
                                                  {"csv", true},
                                                  {"management", u && has("reports.report.view")}}));
    f.insert(QStringLiteral("settings"), feature(true, {{"manage", may("createCategory")},
                                                        {"opening_approve", may("approveOpening")},
                                                        {"admin", may("updateSettings")}}));
    d.addFeatureSetFeatures(f, p);
    f.insert(QStringLiteral("contracts"), feature(has("customers.customer.finance"),
                                                  {{"all", true}, {"export", has("reports.report.export")}}));
    f.insert(QStringLiteral("customers"),
             feature(has("customers.customer.finance"), {{"export", has("reports.report.export")}}));
    // The referral programme's switches are the verdicts of the writes they offer: deciding a reward is
    // an approver's, paying it a posting.
    f.insert(QStringLiteral("referrals"), feature(has("customers.customer.finance"),
                                                  {{"policy", may("createReferralPolicy")},
                                                   {"approve", may("approveReferralReward")},
                                                   {"settle", may("settleReferralReward")},
                                                   {"review", may("reviewReferral")}}));
    f.insert(QStringLiteral("customer_notifications"),
             feature(has("customers.customer.finance"), {{"manage", may("updateCustomerNotificationPolicy")}}));
    // The extras sections follow the reads behind them, so a role the server refuses gets no row.
    f.insert(QStringLiteral("debtors"), feature(u && has("customers.customer.finance")));
    f.insert(QStringLiteral("bonuses"), feature(has("salaries.salary.finance")));
    f.insert(QStringLiteral("stakeholders"), feature(has("reports.report.view")));

    caps.permissions = p;
    caps.minClientBuild = 1;
    caps.schemaVersion = 1;
    caps.contractVersion = d.apiVersion;
    caps.permissionsVersion = DemoFrame::permVersion(p);
    caps.serverVersion = orv::tr("demo.about.version", {{"version", QStringLiteral("2026.10.01")}});
    caps.businessDate = DemoFrame::midnight(d.today());
    caps.user = DemoFrame::userInfo(d.me());
    // Without a uid, or with an unknown one, the device is null. The answer then says not
    // registered and no PIN, yet its status is active, so the status alone does not show that the
    // computer is registered.
    const FakeDevice *device = deviceUid ? d.device(*deviceUid) : nullptr;
    caps.deviceRegistered = device != nullptr;
    // Only the presence of a PIN is reported, not its digits.
    caps.pinSet = device && device->pin;
    caps.deviceStatus = device ? device->status : QStringLiteral("active");
    caps.policy = LockPolicy{};
    caps.startDate = d.settings.startDate;
    caps.startDateLocked = d.settings.startDateLocked;
    // Archived cashboxes are left out, so the client cannot offer them for a new operation.
    for (const AccountRef &box : d.accounts())
        if (box.type == AccountType::Cashbox && !d.ledger.archivedCashboxes.count(box.id))
            caps.cashboxes.append(Ref{box.id, box.name});
    for (OperationType type : enumValues<OperationType>())
        caps.operationTypes.insert(code(type), FakeData::operationLabel(type));
    caps.methods = {{QStringLiteral("cash"), demoMethodLabel(PayMethod::Cash)},
                    {QStringLiteral("card"), demoMethodLabel(PayMethod::Card)},
                    {QStringLiteral("bank"), demoMethodLabel(PayMethod::Bank)},
                    {QStringLiteral("click"), demoMethodLabel(PayMethod::Click)},
                    {QStringLiteral("offset"), demoMethodLabel(PayMethod::Offset)}};
    // These are constants of the demo apart from faceEnrolled, which is looked up for the current
    // user.
    caps.security.pinMode = QStringLiteral("device");
    caps.security.faceRequired = false;
    caps.security.faceEnrolled = d.faceEnrolled.count(d.currentUserId) > 0;
    caps.security.outflowPhoneConfirm = false;
    caps.security.bankOnly = false;
    co_return caps;
}

// The checks run from who is asking to what is asked: the device, a recent sign-in or an unlock,
// the account lock, the password, and only then the PIN. Nothing on the device changes until all
// of them have passed.
QCoro::Task<void> DemoSessionApi::setPin(QString currentPassword, QString deviceUid, QString pin,
                                         QString pinRepeated)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    FakeDevice *device = d.device(deviceUid);
    if (!device)
        throw demoError(QStringLiteral("DEVICE_NOT_REGISTERED"),
                       QStringLiteral("Bu kompyuter roʻyxatdan oʻtmagan"), 403);
    const std::optional<QString> &ticket = d.request.unlockTicket();
    const bool unlocked = ticket && !ticket->isEmpty();
    const QDateTime now = d.now();
    // With a sign-in at 10:00:00 a change is still accepted at 10:15:00 and not at 10:15:01,
    // unless the request holds an unlock ticket. The first PIN of a device skips this test.
    const bool recent = d.lastAuthAt && d.lastAuthAt->secsTo(now) <= kReauthSeconds;
    if (device->pin && !unlocked && !recent)
        throw demoError(QStringLiteral("REAUTH_REQUIRED"),
                       QStringLiteral("PIN-kodni almashtirish uchun qaytadan kiring"), 409);
    checkAccountLock(d, d.currentUserId);
    if (currentPassword != d.options.password) {
        // Failures here add to the same count as those in login: three there and two here lock the
        // account.
        passwordFailed(d, d.currentUserId);
        const QString text = QStringLiteral("Joriy parol notoʻgʻri");
        throw demoError(QStringLiteral("CURRENT_PASSWORD_WRONG"), text, 422, Json(),
                       FieldErrors{{QStringLiteral("current_password"), {text}}});
    }
    // The password has been proved, so its count is cleared before the PIN is judged; a mismatched
    // or weak PIN costs no password try.
    d.passwordFails.erase(d.currentUserId);
    if (pin != pinRepeated) {
        const QString text = QStringLiteral("PINlar bir xil emas");
        throw demoError(QStringLiteral("PIN_MISMATCH"), text, 422, Json(),
                       FieldErrors{{QStringLiteral("pin_confirmation"), {text}}});
    }
    if (weakPin(pin))
        throw demoError(QStringLiteral("PIN_TOO_WEAK"), QStringLiteral("Juda oddiy PIN — boshqasini tanlang"),
                       422, Json(), FieldErrors{{QStringLiteral("pin"), {QStringLiteral("Juda oddiy PIN")}}});
    // This has to be read before the new PIN is stored, since afterwards the device always has
    // one.
    const bool changed = device->pin.has_value();
    device->pin = pin;
    // A new PIN starts with all five tries and lifts a block left by the old one. The ticket goes
    // too, so the next unlock has to use the new PIN.
    device->failedPins = 0;
    device->blockedUntil.reset();
    d.request.setUnlockTicket(std::nullopt);
    // The PIN itself never reaches the log; the first one is the computer's set-up.
    if (!changed)
        d.auditAs("auth.pin.set");
    d.names(DemoAuditObject{QStringLiteral("device"), device->id, Json{{"name", device->name.toStdString()}}});
}

QCoro::Task<UnlockResult> DemoSessionApi::unlock(QString deviceUid, QString pin,
                                                 std::optional<QString> faceTicket)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const QDateTime now = d.now();
    FakeDevice *device = d.device(deviceUid);
    // The PIN typed on an open screen (to confirm an approval) unlocks nothing: the trail says it confirmed.
    if (const std::optional<QString> &held = d.request.unlockTicket(); held && !held->isEmpty())
        d.auditAs("auth.pin.confirm");
    // Every answer is the audit's: a wrong PIN and a block are what the trail is for.
    const auto outcome = [&d, device](UnlockOutcome result) {
        d.names(device ? DemoAuditObject{QStringLiteral("device"), device->id,
                                         Json{{"name", device->name.toStdString()}}}
                       : DemoAuditObject{QStringLiteral("device"), std::nullopt, Json::object()},
                Json{{"outcome", unlockOutcomeCode(result)}});
        return UnlockResult(result);
    };
    if (!device) {
        UnlockResult r = outcome(UnlockOutcome::DeviceProblem);
        r.message = QStringLiteral("Bu kompyuter roʻyxatdan oʻtmagan. Qaytadan kiring.");
        co_return r;
    }
    if (device->status == u"revoked") {
        UnlockResult r = outcome(UnlockOutcome::DeviceProblem);
        r.message = QStringLiteral("Bu kompyuterga kirish bekor qilingan. Administratorga murojaat qiling.");
        co_return r;
    }
    // A block is answered before the PIN is compared, so the right PIN does not help during it and
    // a wrong one does not prolong it.
    if (device->blockedUntil && *device->blockedUntil > now) {
        UnlockResult r = outcome(UnlockOutcome::Blocked);
        r.blockedUntil = device->blockedUntil;
        co_return r;
    }
    if (!device->pin)
        co_return outcome(UnlockOutcome::NeedsPin);
    if (pin == *device->pin) {
        device->failedPins = 0;
        device->lastUnlockAt = now;
        // The number is the current time in milliseconds times 1000, so tickets issued at
        // different milliseconds differ.
        const QString ticket = QStringLiteral("ticket-") + QString::number(now.toMSecsSinceEpoch() * 1000);
        d.request.setUnlockTicket(ticket);
        UnlockResult r = outcome(UnlockOutcome::Ok);
        r.unlockTicket = ticket;
        r.expiresAt = now.addSecs(kTicketSeconds);
        r.ttlSeconds = kTicketSeconds;
        co_return r;
    }
    // The first wrong PIN leaves 5 - 1 = 4 tries and the fourth leaves 1. The fifth falls through
    // to the block.
    ++device->failedPins;
    if (device->failedPins < kPinLimit) {
        UnlockResult r = outcome(UnlockOutcome::WrongPin);
        r.attemptsLeft = kPinLimit - device->failedPins;
        co_return r;
    }
    // Zeroed as the block begins, so that five tries are available again once it ends. If the
    // count stayed at 5, the next wrong PIN would block at once.
    device->failedPins = 0;
    device->blockedUntil = now.addSecs(kPinBlockSeconds);
    UnlockResult r = outcome(UnlockOutcome::Blocked);
    r.blockedUntil = device->blockedUntil;
    co_return r;
}

QCoro::Task<std::optional<QDateTime>> DemoSessionApi::extendUnlock()
{
    const DemoVisit visit = co_await demo().wait();
    // The new end is counted from this call and not added to the time left: with two minutes
    // remaining the answer is five minutes from now, not seven.
    co_return demo().now().addSecs(kTicketSeconds);
}

QCoro::Task<void> DemoSessionApi::lock()
{
    const DemoVisit visit = co_await demo().wait();
    // Only the unlock ticket is dropped. The token stays, so the user remains signed in and needs
    // just the PIN to go on.
    demo().request.setUnlockTicket(std::nullopt);
}

QCoro::Task<std::optional<AppUpdateInfo>> DemoSessionApi::appConfig(bool linuxEntry)
{
    const DemoVisit visit = co_await demo().wait();
    // The client's own release: nothing newer on offer.
    AppUpdateInfo offer;
    // Version and build are written out here, so they have to be raised by hand with each release
    // for the offer to stay the client's own.
    offer.version = QStringLiteral("1.4.32");
    offer.build = 45;
    offer.minBuild = 0;
    co_return offer;
}

} // namespace orv
