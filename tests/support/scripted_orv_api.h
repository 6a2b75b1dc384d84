#pragma once

#include "api/http/http_orv_api.h"
#include "api/models/accounts.h"
#include "api/models/capabilities.h"
#include "api/models/expenses.h"
#include "api/models/face.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/payroll.h"
#include "api/models/session.h"
#include "api/models/supplies.h"
#include "fake_transport.h"
#include "gate.h"

#include <QStringList>

#include <functional>
#include <map>

namespace orv::test {

// An OrvApi whose session, PIN and money operations answer from scripts the test sets, and log
// every call ("capabilities", "login ana", "createMoney <key>"). Each operation answers on a later
// turn of the event loop, and can be held at a gate named after it until the test opens it. A
// handler answers by returning its record or throwing (an ApiError for a refusal). Every operation
// it does not script goes to a transport that refuses it with 501 and logs "unscripted …".
class ScriptedOrvApi final : public HttpOrvApi
{
public:
    ScriptedOrvApi();

    QStringList calls;
    // Holds the operation of that name (the first word of its log line) until the gate opens.
    std::map<QString, Gate *> gates;
    // The tokens the operations were called with, in call order ("logout" → token at the call).
    std::map<QString, QStringList> tokensSeen;

    std::function<LoginResult(const QString &login, const QString &password)> onLogin;
    std::function<LoginResult(const QString &challenge, const QString &code)> onVerifyTwoFactor;
    std::function<void()> onLogout;
    std::function<Device()> onRegisterDevice;
    std::function<Capabilities()> onCapabilities;
    std::function<void(const QString &password, const QString &pin, const QString &confirmation)> onSetPin;
    std::function<UnlockResult(const QString &pin, const std::optional<QString> &faceTicket)> onUnlock;
    std::function<std::optional<QDateTime>()> onExtendUnlock;
    std::function<void()> onLock;
    std::function<CommandStatus(const QString &key)> onCommandStatus;
    // When set, the status question goes there instead (a real server over a socket).
    std::function<QCoro::Task<CommandStatus>(QString key)> commandStatusVia;
    std::function<SupplyConfig()> onSupplyConfig;
    // Every money write of the stored-commands table: operation name, idempotency key, request JSON.
    std::function<void(const QString &op, const QString &key, const Json &request)> onMoneyWrite;
    // The money writes that reached the "server", in order: op, key and request JSON.
    struct Write
    {
        QString op;
        QString key;
        Json request;
    };
    std::vector<Write> writes;

    // The face check the session bound, for the test to call as the request frame would.
    FaceRequiredHandler faceHandler;
    int faceTicketsCleared = 0;

    // Defaults of the scripts: user 7 "ana", device registered with a PIN, unlock Ok with "ticket-1".
    static UserInfo defaultUser();
    static Capabilities defaultCaps();

    QCoro::Task<LoginResult> login(QString login, QString password, QString deviceName) override;
    QCoro::Task<LoginResult> verifyTwoFactor(QString challenge, QString code) override;
    QCoro::Task<void> logout() override;
    QCoro::Task<Device> registerDevice(QString appVersion, QString deviceUid, QString deviceName,
                                       QString platform) override;
    QCoro::Task<Capabilities> capabilities(std::optional<QString> deviceUid) override;
    QCoro::Task<void> setPin(QString currentPassword, QString deviceUid, QString pin, QString pinRepeated) override;
    QCoro::Task<UnlockResult> unlock(QString deviceUid, QString pin, std::optional<QString> faceTicket) override;
    QCoro::Task<std::optional<QDateTime>> extendUnlock() override;
    QCoro::Task<void> lock() override;
    QCoro::Task<CommandStatus> commandStatus(QString idempotencyKey) override;
    QCoro::Task<SupplyConfig> supplyConfig() override;

    QCoro::Task<MoneyRecord> createMoney(MoneyDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<MoneyRecord> ownerMoney(OwnerMoneyDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<void> transfer(TransferDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<Expense> createExpense(ExpenseDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<MoneyRecord> payExpense(qint64 id, PayDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<PayrollRow> paySalary(qint64 salaryId, PayDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<Advance> giveAdvance(AdvanceDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<Advance> returnAdvance(qint64 advanceId, PayDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<PayBatchResult> payBatch(int year, int month, AccountRef account, QDate date,
                                         std::optional<PayMethod> method, std::vector<PayBatchLine> items,
                                         bool preview, WriteKey idempotencyKey) override;
    QCoro::Task<Shift> approveShiftDiff(qint64 shiftId, std::optional<QString> comment,
                                        WriteKey idempotencyKey) override;

    void setOnFaceRequired(FaceRequiredHandler handler) override;
    void clearFaceTicket() override;

    std::shared_ptr<FakeTransport> transport;

private:
    ScriptedOrvApi(std::shared_ptr<FakeTransport> fake);
    QCoro::Task<void> enter(QString line);
    QCoro::Task<void> moneyWrite(QString op, QString key, Json request);
};

} // namespace orv::test
