/*
 * Answers API calls from callbacks that a test can replace, without any network. An override
 * passes through enter(), which logs the call and waits at a gate if the test has set one, and
 * only then asks its callback for the result. Money writes share moneyWrite(), which also keeps
 * the key and the request as JSON. Operations not overridden here go through HttpOrvApi to the
 * fake transport, whose default handler logs them as unscripted and answers 501.
 */
#include "scripted_orv_api.h"

#include "api/write_key_wire.h"
#include "frame_harness.h"
#include "money/format.h"

#include <QCoro/QCoroTimer>

#include <chrono>

namespace orv::test {

UserInfo ScriptedOrvApi::defaultUser()
{
    UserInfo u;
    u.id = 7;
    u.fullName = QStringLiteral("Ana Karimova");
    u.username = QStringLiteral("ana");
    u.roles = QStringList{QStringLiteral("cashier")};
    return u;
}

// Describes a client that is fully set up, with a registered device and a PIN; a test of the setup
// steps replaces onCapabilities.
Capabilities ScriptedOrvApi::defaultCaps()
{
    Capabilities c;
    c.user = defaultUser();
    c.deviceRegistered = true;
    c.pinSet = true;
    c.contractVersion = QStringLiteral("0.12");
    return c;
}

ScriptedOrvApi::ScriptedOrvApi() : ScriptedOrvApi(std::make_shared<FakeTransport>()) {}

// The base is initialized before the members, so it receives a copy of the pointer first and the
// move into transport comes last. Both then share one fake.
ScriptedOrvApi::ScriptedOrvApi(std::shared_ptr<FakeTransport> fake)
    : HttpOrvApi(fake, QUrl(QStringLiteral("https://api.test")), fastTimings()), transport(std::move(fake))
{
    // Replaces any handler the given transport already had. An entry such as "unscripted GET /x"
    // in calls shows that the client used an operation with no script.
    transport->handler = [this](const HttpRequest &request) {
        calls << QStringLiteral("unscripted ") + request.method + u' ' + request.url.path();
        return FakeReply::json(501, errorBody("NOT_SCRIPTED"));
    };
    // The default answers succeed, so a test replaces only the callback it is about. The tokens
    // differ, tok-1 here and tok-2fa after the second step, which lets a test tell which login
    // supplied the one in use.
    onLogin = [](const QString &, const QString &) {
        LoginResult r;
        r.token = QStringLiteral("tok-1");
        r.user = defaultUser();
        return r;
    };
    onVerifyTwoFactor = [](const QString &, const QString &) {
        LoginResult r;
        r.token = QStringLiteral("tok-2fa");
        r.user = defaultUser();
        return r;
    };
    onLogout = [] {};
    onRegisterDevice = [] {
        Device d;
        d.pinSet = true;
        return d;
    };
    onCapabilities = [] { return defaultCaps(); };
    onSetPin = [](const QString &, const QString &, const QString &) {};
    onUnlock = [](const QString &, const std::optional<QString> &) {
        UnlockResult r(UnlockOutcome::Ok);
        r.unlockTicket = QStringLiteral("ticket-1");
        return r;
    };
    // An empty value: the call succeeds but names no new time.
    onExtendUnlock = [] { return std::optional<QDateTime>(); };
    onLock = [] {};
    // A server that never saw the key says so: the only status answer that frees it.
    onCommandStatus = [](const QString &) -> CommandStatus {
        // A callback scripts a failure by throwing; the error reaches the caller through the
        // awaited task.
        throw ApiError(QStringLiteral("NOT_FOUND"), QString(), 404);
    };
    onSupplyConfig = [] { return SupplyConfig(); };
    onMoneyWrite = [](const QString &, const QString &, const Json &) {};
}

// The common entrance of the scripted calls. The log line and the token are noted before the first
// suspension, so they are there as soon as the call is made, even if it then waits at a gate.
QCoro::Task<void> ScriptedOrvApi::enter(QString line)
{
    calls << line;
    // The first word is the key for gates and tokens: "unlock face" and "unlock" both fall under
    // "unlock", and one gate holds both.
    const QString name = line.section(u' ', 0, 0);
    // Notes the token held at the moment of the call, with an empty text when there is none.
    tokensSeen[name] << token().value_or(QString());
    // Goes through the event loop once, so a call never finishes synchronously and callers meet
    // the same ordering as with a real request.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Looked up after the pause, so a gate set just after the call was made still stops it.
    const auto gate = gates.find(name);
    if (gate != gates.end() && gate->second)
        co_await gate->second->wait();
}

QCoro::Task<LoginResult> ScriptedOrvApi::login(QString login, QString password, QString deviceName)
{
    co_await enter(QStringLiteral("login ") + login);
    // The callback is read after the gate, so a test can hold a call, replace the callback and
    // then let it go on.
    co_return onLogin(login, password);
}

QCoro::Task<LoginResult> ScriptedOrvApi::verifyTwoFactor(QString challenge, QString code)
{
    co_await enter(QStringLiteral("verifyTwoFactor"));
    co_return onVerifyTwoFactor(challenge, code);
}

QCoro::Task<void> ScriptedOrvApi::logout()
{
    co_await enter(QStringLiteral("logout"));
    onLogout();
}

QCoro::Task<Device> ScriptedOrvApi::registerDevice(QString, QString deviceUid, QString, QString platform)
{
    co_await enter(QStringLiteral("registerDevice ") + platform);
    Device d = onRegisterDevice();
    // The uid sent by the client overrides whatever the callback put there, so the device always
    // matches the request.
    d.deviceUid = deviceUid;
    co_return d;
}

QCoro::Task<Capabilities> ScriptedOrvApi::capabilities(std::optional<QString>)
{
    co_await enter(QStringLiteral("capabilities"));
    co_return onCapabilities();
}

QCoro::Task<void> ScriptedOrvApi::setPin(QString currentPassword, QString, QString pin, QString pinRepeated)
{
    co_await enter(QStringLiteral("setPin"));
    onSetPin(currentPassword, pin, pinRepeated);
}

QCoro::Task<UnlockResult> ScriptedOrvApi::unlock(QString, QString pin, std::optional<QString> faceTicket)
{
    // The log tells whether a face ticket was sent, but does not show the ticket or the PIN.
    co_await enter(faceTicket ? QStringLiteral("unlock face") : QStringLiteral("unlock"));
    co_return onUnlock(pin, faceTicket);
}

QCoro::Task<std::optional<QDateTime>> ScriptedOrvApi::extendUnlock()
{
    co_await enter(QStringLiteral("extendUnlock"));
    co_return onExtendUnlock();
}

QCoro::Task<void> ScriptedOrvApi::lock()
{
    co_await enter(QStringLiteral("lock"));
    onLock();
}

QCoro::Task<CommandStatus> ScriptedOrvApi::commandStatus(QString idempotencyKey)
{
    co_await enter(QStringLiteral("commandStatus ") + idempotencyKey);
    // When set, this takes precedence over onCommandStatus. It returns a task, so the status
    // itself can take time or wait on something else.
    if (commandStatusVia) {
        auto asking = commandStatusVia(idempotencyKey);
        const CommandStatus status = co_await std::move(asking);
        co_return status;
    }
    co_return onCommandStatus(idempotencyKey);
}

QCoro::Task<SupplyConfig> ScriptedOrvApi::supplyConfig()
{
    co_await enter(QStringLiteral("supplyConfig"));
    co_return onSupplyConfig();
}

// The write is recorded before the callback runs. A callback that throws therefore leaves the
// request in writes, like a server that received a command whose answer then failed. A write still
// held at a gate is in calls but not yet in writes.
QCoro::Task<void> ScriptedOrvApi::moneyWrite(QString op, QString key, Json request)
{
    co_await enter(op + u' ' + key);
    writes.push_back(Write{op, key, request});
    onMoneyWrite(op, key, request);
}

QCoro::Task<MoneyRecord> ScriptedOrvApi::createMoney(MoneyDraft draft, WriteKey idempotencyKey)
{
    // A refusal thrown by onMoneyWrite passes through this await; on success the caller gets an
    // empty record, so tests check the request rather than the result.
    co_await moneyWrite(QStringLiteral("createMoney"), wireText(idempotencyKey), draft.toJson());
    co_return MoneyRecord();
}

QCoro::Task<MoneyRecord> ScriptedOrvApi::ownerMoney(OwnerMoneyDraft draft, WriteKey idempotencyKey)
{
    co_await moneyWrite(QStringLiteral("ownerMoney"), wireText(idempotencyKey), draft.toJson());
    co_return MoneyRecord();
}

QCoro::Task<void> ScriptedOrvApi::transfer(TransferDraft draft, WriteKey idempotencyKey)
{
    co_await moneyWrite(QStringLiteral("transfer"), wireText(idempotencyKey), draft.toJson());
}

QCoro::Task<Expense> ScriptedOrvApi::createExpense(ExpenseDraft draft, WriteKey idempotencyKey)
{
    co_await moneyWrite(QStringLiteral("createExpense"), wireText(idempotencyKey), draft.toJson());
    co_return Expense();
}

QCoro::Task<MoneyRecord> ScriptedOrvApi::payExpense(qint64 id, PayDraft draft, WriteKey idempotencyKey)
{
    // The id is not part of the draft, so both are joined in one object and a test can check which
    // expense was paid and how.
    Json request = Json::object();
    request["id"] = id;
    request["pay"] = draft.toJson();
    co_await moneyWrite(QStringLiteral("payExpense"), wireText(idempotencyKey), request);
    co_return MoneyRecord();
}

QCoro::Task<PayrollRow> ScriptedOrvApi::paySalary(qint64 salaryId, PayDraft draft, WriteKey idempotencyKey)
{
    Json request = Json::object();
    request["id"] = salaryId;
    request["pay"] = draft.toJson();
    co_await moneyWrite(QStringLiteral("paySalary"), wireText(idempotencyKey), request);
    co_return PayrollRow();
}

QCoro::Task<Advance> ScriptedOrvApi::giveAdvance(AdvanceDraft draft, WriteKey idempotencyKey)
{
    co_await moneyWrite(QStringLiteral("giveAdvance"), wireText(idempotencyKey), draft.toJson());
    co_return Advance();
}

QCoro::Task<Advance> ScriptedOrvApi::returnAdvance(qint64 advanceId, PayDraft draft, WriteKey idempotencyKey)
{
    Json request = Json::object();
    request["id"] = advanceId;
    request["pay"] = draft.toJson();
    co_await moneyWrite(QStringLiteral("returnAdvance"), wireText(idempotencyKey), request);
    co_return Advance();
}

QCoro::Task<PayBatchResult> ScriptedOrvApi::payBatch(int year, int month, AccountRef account, QDate date,
                                                     std::optional<PayMethod> method,
                                                     std::vector<PayBatchLine> items, bool preview,
                                                     WriteKey idempotencyKey)
{
    // Rebuilds the batch as JSON from the separate arguments, so that a test can compare the whole
    // command at once.
    Json request = Json::object();
    request["month"] = Fmt::isoMonth(year, month).toStdString();
    request["account"] = account.key().toStdString();
    request["date"] = date.toString(Qt::ISODate).toStdString();
    // Without a method the member is present and null, not left out.
    request["method"] = method ? Json(code(*method).toStdString()) : Json();
    Json lines = Json::array();
    for (const PayBatchLine &line : items) {
        Json l = Json::object();
        l["salary_id"] = line.salaryId;
        // The amount is kept as decimal text, which avoids the rounding of a floating-point
        // number.
        l["amount"] = line.amount.toDecimalString().toStdString();
        lines.push_back(l);
    }
    request["items"] = lines;
    // A preview is recorded in writes like a real batch, so a test that counts payments has to
    // look at this member.
    request["preview"] = preview;
    co_await moneyWrite(QStringLiteral("payBatch"), wireText(idempotencyKey), request);
    co_return PayBatchResult();
}

QCoro::Task<Shift> ScriptedOrvApi::approveShiftDiff(qint64 shiftId, std::optional<QString> comment,
                                                    WriteKey idempotencyKey)
{
    Json request = Json::object();
    request["id"] = shiftId;
    // No comment is recorded as null, which stays distinct from an empty text.
    request["comment"] = comment ? Json(comment->toStdString()) : Json();
    co_await moneyWrite(QStringLiteral("approveShiftDiff"), wireText(idempotencyKey), request);
    co_return Shift();
}

void ScriptedOrvApi::setOnFaceRequired(FaceRequiredHandler handler)
{
    // A copy is kept so that a test can call the handler itself; it must be taken before the move
    // below empties the parameter.
    faceHandler = handler;
    HttpOrvApi::setOnFaceRequired(std::move(handler));
}

void ScriptedOrvApi::clearFaceTicket()
{
    // Counts the calls for the test, and still lets the base clear its ticket.
    ++faceTicketsCleared;
    HttpOrvApi::clearFaceTicket();
}

} // namespace orv::test
