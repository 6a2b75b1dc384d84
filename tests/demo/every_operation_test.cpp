#include "api/demo/demo_access.h"
#include "api/models/accountable_advances.h"
#include "api/models/accountant.h"
#include "api/models/accounts.h"
#include "api/models/alerts.h"
#include "api/models/approvals.h"
#include "api/models/attachments.h"
#include "api/models/attendance.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/models/bank_recon.h"
#include "api/models/calendar.h"
#include "api/models/capabilities.h"
#include "api/models/cash_handovers.h"
#include "api/models/cash_reports.h"
#include "api/models/cashier.h"
#include "api/models/clients.h"
#include "api/models/collections.h"
#include "api/models/contracts.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/drill.h"
#include "api/models/expense_analysis.h"
#include "api/models/expense_templates.h"
#include "api/models/expenses.h"
#include "api/models/face.h"
#include "api/models/finance_release.h"
#include "api/models/installments.h"
#include "api/models/material_config.h"
#include "api/models/meetings.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/nettings.h"
#include "api/models/notifications.h"
#include "api/models/opening_balance.h"
#include "api/models/outflow.h"
#include "api/models/payroll.h"
#include "api/models/period_close.h"
#include "api/models/referral.h"
#include "api/models/search_export.h"
#include "api/models/security_records.h"
#include "api/models/session.h"
#include "api/models/settings_admin.h"
#include "api/models/status_enums.h"
#include "api/models/supplies.h"
#include "access_judges.h"
#include "access_said.h"
#include "api/write_key_wire.h"
#include "demo_fixture.h"
#include "pdf_tools.h"
#include "write_keys.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <typeinfo>
#include <vector>

namespace every_operation_test {
using namespace orv;
using namespace orv::test;

const AccountRef kCash{AccountType::Cashbox, 1, {}};
const AccountRef kBank{AccountType::Bank, 3, {}};
const QDate kDay(2026, 3, 18);

// The records of other users an operation is called with: in the reach test they are what the
// signed-in user may not see (another cash desk's entry, another user's draft, file, export, device,
// request or key); in the other tests they are plain ids that mostly name nothing. Each id is read
// through its accessor, which notes that the operation took it: the reach test then knows which
// operations to call once more with ids nobody holds.
struct Others
{
    struct Ids
    {
        qint64 entry = 1;
        AccountRef account = kBank;
        AccountRef own = kCash;
        qint64 shift = 1;
        // A cashbox whose shifts are listed, and one a shift is opened on.
        qint64 box = 1;
        qint64 openBox = 2;
        qint64 handover = 7001;
        QString draft = QStringLiteral("d-1");
        QString exportId = QStringLiteral("x-1");
        qint64 attachment = 7001;
        qint64 device = 999;
        QString deviceUid = QStringLiteral("uid-other");
        qint64 approval = 101;
        QString key = QStringLiteral("k-1");
        // The customer a payment is allocated to: none lists the orders across customers.
        std::optional<qint64> customer;
    } ids;
    qint64 category = 1;
    QDate today = kDay;
    // A customer who pays.
    qint64 payer = 1;
    // The name a computer is registered under, and the PIN set on it.
    QString deviceName = QStringLiteral("PC2");
    QString pin = QStringLiteral("284719");
    // Told apart from every earlier call's keys: a call repeated on one server is a new write, never
    // the replay of an earlier answer.
    QString keySuffix;
    WriteKey writeKey(const char *name) const { return testWriteKey(QString::fromLatin1(name) + keySuffix); }
    // The ids the last calls took, by name.
    mutable std::set<QString> taken;

    qint64 entry() const { return take("entry", ids.entry); }
    AccountRef account() const { return take("account", ids.account); }
    AccountRef own() const { return ids.own; }
    qint64 shift() const { return take("shift", ids.shift); }
    qint64 box() const { return take("box", ids.box); }
    qint64 openBox() const { return take("openBox", ids.openBox); }
    qint64 handover() const { return take("handover", ids.handover); }
    QString draft() const { return take("draft", ids.draft); }
    QString exportId() const { return take("exportId", ids.exportId); }
    qint64 attachment() const { return take("attachment", ids.attachment); }
    qint64 device() const { return take("device", ids.device); }
    QString deviceUid() const { return take("deviceUid", ids.deviceUid); }
    qint64 approval() const { return take("approval", ids.approval); }
    QString key() const { return take("key", ids.key); }
    ListQuery customerQuery() const
    {
        ListQuery q;
        if (take("customer", ids.customer))
            q.filters.insert(QStringLiteral("customer_id"), QString::number(*ids.customer));
        return q;
    }

    // A plain posting, an owner's withdrawal, a transfer and a refund that touch `account`.
    MoneyDraft posting() const
    {
        MoneyDraft d;
        d.operationType = OperationType::OtherIn;
        d.account = account();
        d.method = d.account.type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Bank;
        d.amount = Money::som(7000);
        d.date = today;
        d.expenseCategoryId = category;
        d.comment = QStringLiteral("tekshiruv");
        return d;
    }
    OwnerMoneyDraft ownerMoney() const
    {
        OwnerMoneyDraft d;
        d.kind = Direction::Outflow;
        d.account = account();
        d.amount = Money::som(7000);
        d.date = today;
        return d;
    }
    TransferDraft transfer() const { return TransferDraft(account(), own(), Money::som(7000), today, QString()); }
    RefundDraft refund() const
    {
        RefundDraft d;
        d.paymentId = entry();
        d.amount = Money::som(7000);
        d.account = account();
        d.date = today;
        d.reason = QStringLiteral("qaytarish kerak");
        return d;
    }

private:
    template<class T> const T &take(const char *name, const T &value) const
    {
        taken.insert(QString::fromLatin1(name));
        return value;
    }
};

// What the answers of the last operations showed, as text in which another's records are told by
// tokens of their own: an entry's number, an account's key ("bank:3"), a draft's, export's or file's
// id ("draft:…", "export:…", "attachment:…"), the names the test gave its marked records. A result
// type the describers do not know is named in `unknown`: the reach test requires every answer of an
// operation whose records decide to be described.
struct Answers
{
    QString text;
    QStringList unknown;
};
Answers g_answers;

QString oracleText(const QString &s)
{
    return s + u'\n';
}
QString oracleText(const QByteArray &bytes)
{
    // Files the demo writes (CSV, workbooks, PDFs) and files users attach: their text as it stands in
    // the bytes, and a PDF's as a reader reads it.
    QString text = QString::fromLatin1(bytes) + u'\n';
    if (bytes.startsWith("%PDF") && bytes.size() > 200)
        text += runOnPdf(QStringLiteral("pdftotext"), {QStringLiteral("%in"), QStringLiteral("-")}, bytes)
                    .value_or(QString()) +
                u'\n';
    return text;
}
QString oracleText(const QStringList &list)
{
    return list.join(u'\n') + u'\n';
}
QString oracleText(const Json &json)
{
    return QString::fromStdString(json.dump()) + u'\n';
}
QString oracleText(bool)
{
    return {};
}
QString oracleText(qint64)
{
    return {};
}
QString oracleText(const AccountRef &account)
{
    return account.key() + u'\n';
}
QString oracleText(const MoneyRecord &r)
{
    return r.number + u' ' + r.account.key() + u' ' + r.comment + u'\n';
}
QString oracleText(const CashbookRow &row)
{
    return oracleText(row.record);
}
QString oracleText(const Account &a)
{
    return oracleText(a.ref);
}
QString oracleText(const DraftInfo &d)
{
    const QString key = d.idempotencyKey ? wireText(*d.idempotencyKey) : QString();
    return QStringLiteral("draft:") + d.id + u' ' + d.title + u' ' + key + u' ' +
           (d.payload ? QString::fromStdString(d.payload->dump()) : QString()) + u'\n';
}
QString oracleText(const ExportJob &job)
{
    return QStringLiteral("export:") + job.id + u'\n';
}
QString oracleText(const Attachment &a)
{
    return QStringLiteral("attachment:") + QString::number(a.id) + u' ' + a.fileName + u'\n';
}
QString oracleText(const AttachmentList &list)
{
    QString out;
    for (const Attachment &a : list.items)
        out += oracleText(a);
    return out;
}
QString oracleText(const Device &d)
{
    return QStringLiteral("device:") + QString::number(d.id) + u' ' + d.name + u'\n';
}
QString oracleText(const SessionInfo &s)
{
    return s.id + u'\n';
}
QString oracleText(const Shift &s)
{
    return QStringLiteral("cashbox:") + QString::number(s.cashboxId) + u'\n';
}
QString oracleText(const CashHandover &h)
{
    return h.number + u' ' + (h.cashbox ? QStringLiteral("cashbox:") + QString::number(h.cashbox->id) : QString()) +
           u'\n';
}
QString oracleText(const DashHandovers &h)
{
    // How many handovers wait: those of the cashboxes the user reaches.
    return QStringLiteral("handovers:") + QString::number(h.countPending) + u'\n';
}
QString oracleText(const Dashboard &board)
{
    QString out;
    for (const DashAccount &a : board.accounts)
        out += oracleText(a.account);
    for (const DashTask &t : board.tasks)
        if (const QString *box = t.filter.find(QStringLiteral("cashbox_id")))
            out += QStringLiteral("cashbox:") + *box + u'\n';
    return out;
}
QString oracleText(const DayClose &day)
{
    QString out;
    for (const DayCashbox &c : day.cashboxes)
        out += QStringLiteral("cashbox:") + QString::number(c.id) + u'\n';
    for (const DayBank &b : day.banks)
        out += QStringLiteral("bank:") + QString::number(b.id) + u'\n';
    for (const PeriodCheck &c : day.checks)
        out += c.account.value_or(QString()) + u'\n';
    return out;
}
QString oracleText(const SearchResult &result)
{
    QString out;
    for (const SearchGroup &g : result.groups)
        for (const SearchHit &h : g.items)
            out += h.title + u' ' + h.subtitle + u'\n';
    return out;
}
QString oracleText(const Capabilities &caps)
{
    QString out;
    for (const Ref &box : caps.cashboxes)
        out += QStringLiteral("cashbox:") + QString::number(box.id) + u'\n';
    return out;
}
QString oracleText(const Approval &a)
{
    return QStringLiteral("approval:") + QString::number(a.id) + u' ' + a.subject + u' ' +
           (a.account ? a.account->key : QString()) + u'\n';
}
QString oracleText(const AuditLogRow &row)
{
    return row.action + u' ' + QString::fromStdString(row.details.dump()) + QStringLiteral("\naudit-by:") +
           row.actor + u'\n';
}
QString oracleText(const AccountingSettings &s)
{
    QString out;
    for (const SettingsBankAccount &b : s.bankAccounts)
        out += QStringLiteral("bank:") + QString::number(b.id) + u'\n';
    return out;
}
QString oracleText(const CommandStatus &status)
{
    return status.data ? oracleText(*status.data) : QString();
}
QString oracleText(const DebtOrder &order)
{
    return QStringLiteral("order:") + order.number + u'\n';
}
QString oracleText(const Counterparty &c)
{
    return c.name + u'\n';
}
QString oracleText(const Category &c)
{
    return c.name + u'\n';
}
QString oracleText(const OutflowConfirmation &)
{
    // The demo never asks for a phone confirmation: there is none to show.
    return {};
}
// Answers about the user's own session, second factor, face, meetings and alerts: nothing in them is
// another's record.
QString oracleText(const LoginResult &)
{
    return {};
}
QString oracleText(const UnlockResult &r)
{
    return r.outcome == UnlockOutcome::Ok ? QStringLiteral("unlock:ok\n") : QString();
}
QString oracleText(const ApprovalsSummary &s)
{
    // Whether requests of others wait for this user, and whether the user's own do.
    return (s.pendingToMe > 0 ? QStringLiteral("to-me:some\n") : QStringLiteral("to-me:none\n")) +
           (s.minePending > 0 ? QStringLiteral("mine:some\n") : QStringLiteral("mine:none\n"));
}
QString oracleText(const TotpStatus &)
{
    return {};
}
QString oracleText(const TotpSetup &)
{
    return {};
}
QString oracleText(const TotpConfirmResult &)
{
    return {};
}
QString oracleText(const FaceStatus &)
{
    return {};
}
QString oracleText(const FaceChallenge &)
{
    return {};
}
QString oracleText(const FaceTicket &)
{
    return {};
}
QString oracleText(const HeartbeatResult &)
{
    return {};
}
QString oracleText(const JoinInfo &)
{
    return {};
}
QString oracleText(const MeetingHistoryPage &)
{
    return {};
}
QString oracleText(const MeetingInfo &)
{
    return {};
}
QString oracleText(const AlertInbox &)
{
    return {};
}
QString oracleText(const InnInfo &)
{
    return {};
}
QString oracleText(const StaffOption &s)
{
    return s.name + u'\n';
}
QString oracleText(const AppUpdateInfo &)
{
    return {};
}
QString oracleText(const QDateTime &)
{
    return {};
}
template<class T> QString oracleText(const std::optional<T> &value);
template<class T> QString oracleText(const std::vector<T> &rows);
template<class T> QString oracleText(const Paged<T> &page);
// Any other answer: named as not described.
template<class T> QString oracleText(const T &)
{
    g_answers.unknown.append(QString::fromLatin1(typeid(T).name()));
    return {};
}
template<class T> QString oracleText(const std::optional<T> &value)
{
    return value ? oracleText(*value) : QString();
}
template<class T> QString oracleText(const std::vector<T> &rows)
{
    QString out;
    for (const T &row : rows)
        out += oracleText(row);
    return out;
}
template<class T> QString oracleText(const Paged<T> &page)
{
    return oracleText(page.rows) + oracleText(page.meta);
}

// Awaits an operation and keeps what its answer shows.
template<class T> QCoro::Task<void> seen(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
    } else {
        const T result = co_await std::move(task);
        g_answers.text += oracleText(result);
    }
}

// Every operation of the contract, called on the demo server. The answer may be a refusal (the
// arguments are the simplest valid ones, not always a case the books allow) but never the demo's
// own "not in the demo yet": every operation has its demo twin.
using Call = QCoro::Task<void> (*)(FakeOrvApi &, const Others &);
struct Operation
{
    const char *name;
    Call call;
};

#define ORV_OP(name, ...)                                                                                   \
    Operation{name, [](FakeOrvApi &a, [[maybe_unused]] const Others &o) -> QCoro::Task<void> {                 \
                  __VA_ARGS__ co_return;                                                                        \
              }}

std::vector<Operation> operations()
{
    return {
        // Session and devices.
        ORV_OP("sessions", co_await seen(a.sessions());), ORV_OP("devices", co_await seen(a.devices());),
            ORV_OP("capabilities", co_await seen(a.capabilities(QStringLiteral("uid-direktor")));),
            ORV_OP("commandStatus", co_await seen(a.commandStatus(o.key()));),
            ORV_OP("appConfig", co_await seen(a.appConfig(false));),
            ORV_OP("extendUnlock", co_await seen(a.extendUnlock());),
            ORV_OP("revokeDevice", co_await seen(a.revokeDevice(o.device(), QStringLiteral("lost")));),
            ORV_OP("revokeSession", co_await seen(a.revokeSession(QStringLiteral("s-unknown")));),
            // Money.
            ORV_OP("money", co_await seen(a.money(ListQuery()));),
            ORV_OP("moneyDetail", co_await seen(a.moneyDetail(o.entry()));),
            ORV_OP("createMoney",
                   co_await seen(a.createMoney(o.posting(), o.writeKey("k-money")));),
            ORV_OP("ownerMoney",
                   co_await seen(a.ownerMoney(o.ownerMoney(), o.writeKey("k-owner")));),
            ORV_OP("transfer",
                   co_await seen(a.transfer(o.transfer(), o.writeKey("k-transfer")));),
            ORV_OP("refund", co_await seen(a.refund(o.refund(), o.writeKey("k-refund")));),
            ORV_OP("storno", co_await seen(a.storno(o.entry(), o.writeKey("k-storno"),
                                               QStringLiteral("xato yozuv")));),
            ORV_OP("setMethod", co_await seen(a.setMethod(o.entry(), PayMethod::Cash));),
            ORV_OP("receiptPdf", co_await seen(a.receiptPdf(o.entry()));),
            ORV_OP("entryChanges", co_await seen(a.entryChanges(std::nullopt));),
            ORV_OP("requestEntryChange",
                   co_await seen(a.requestEntryChange(QStringLiteral("cancel"), o.entry(), QStringLiteral("payment"),
                                                 std::nullopt, QStringLiteral("xato yozuv")));),
            ORV_OP("drafts", co_await seen(a.drafts(QStringLiteral("money"), 10));),
            ORV_OP("draft", co_await seen(a.draft(o.draft()));),
            ORV_OP("createDraft",
                   co_await seen(a.createDraft(std::nullopt, o.writeKey("k-draft"),
                                          QStringLiteral("money"), Json::object(), QStringLiteral("t")));),
            ORV_OP("updateDraft", co_await seen(a.updateDraft(o.draft(), std::nullopt,
                                                         o.writeKey("k-draft2"),
                                                         Json::object(), QStringLiteral("t"), 1));),
            ORV_OP("deleteDraft", co_await seen(a.deleteDraft(o.draft()));),
            ORV_OP("approveShiftDiff",
                   co_await seen(a.approveShiftDiff(o.shift(), std::nullopt, o.writeKey("k-shift")));),
            ORV_OP("cashbook", co_await seen(a.cashbook(o.account(), ListQuery()));),
            ORV_OP("cashShifts", co_await seen(a.cashShifts(o.box(), ListQuery()));),
            ORV_OP("openShift", co_await seen(a.openShift(o.openBox(), Money(), o.writeKey("k-open")));),
            ORV_OP("closeShift", co_await seen(a.closeShift(o.shift(), Money(), std::nullopt,
                                                            o.writeKey("k-close")));),
            ORV_OP("categories", co_await seen(a.categories());),
            ORV_OP("createCategory", co_await seen(a.createCategory(Direction::Outflow, QStringLiteral("Boshqa"),
                                                               QStringLiteral("Yangi"), false));),
            ORV_OP("updateCategory", co_await seen(a.updateCategory(1, CategoryUpdate()));),
            ORV_OP("counterparties", std::vector<CounterpartyType> types{CounterpartyType::Customer};
                   co_await seen(a.counterparties(types, QString()));),
            ORV_OP("expenses", co_await seen(a.expenses(ListQuery()));),
            ORV_OP("createExpense",
                   co_await seen(a.createExpense(ExpenseDraft(), o.writeKey("k-exp")));),
            ORV_OP("payExpense",
                   co_await seen(a.payExpense(1, PayDraft(), o.writeKey("k-payexp")));),
            ORV_OP("cashboxes", co_await seen(a.cashboxes());), ORV_OP("bankAccounts", co_await seen(a.bankAccounts());),
            // Cashier.
            ORV_OP("kassaStaff", co_await seen(a.kassaStaff());),
            ORV_OP("cashierTransfers", co_await seen(a.cashierTransfers());),
            ORV_OP("sendCashierTransfer", co_await seen(a.sendCashierTransfer(
                                              CashierTransferDraft(), o.writeKey("k-ct")));),
            // Material-request configuration.
            ORV_OP("materialRequestConfig", co_await seen(a.materialRequestConfig());),
            ORV_OP("saveMaterialRequestConfig",
                   co_await seen(a.saveMaterialRequestConfig(MaterialConfigChange()));),
            // Payroll and debts.
            ORV_OP("payrollMonths", co_await seen(a.payrollMonths(2026));),
            ORV_OP("payrollMonth", co_await seen(a.payrollMonth(2026, 2, ListQuery()));),
            ORV_OP("paySalary", co_await seen(a.paySalary(1, PayDraft(), o.writeKey("k-sal")));),
            ORV_OP("payBatch", std::vector<PayBatchLine> items; co_await seen(a.payBatch(
                2026, 2, kBank, kDay, std::nullopt, items, true, o.writeKey("k-batch")));),
            ORV_OP("payslipPdf", co_await seen(a.payslipPdf(1));),
            ORV_OP("advances", co_await seen(a.advances(ListQuery()));),
            ORV_OP("giveAdvance",
                   co_await seen(a.giveAdvance(AdvanceDraft(), o.writeKey("k-adv")));),
            ORV_OP("returnAdvance",
                   co_await seen(a.returnAdvance(1, PayDraft(), o.writeKey("k-radv")));),
            ORV_OP("voidAdvance", co_await seen(a.voidAdvance(1, o.writeKey("k-vadv"),
                                                         QStringLiteral("xato")));),
            ORV_OP("employeeHistory", co_await seen(a.employeeHistory(1, 2026));),
            ORV_OP("attendance", AttendanceQuery query; query.from = kDay.addDays(-7); query.to = kDay;
                   co_await seen(a.attendance(query));),
            ORV_OP("customerDebts", co_await seen(a.customerDebts(ListQuery()));),
            ORV_OP("customerDebt", co_await seen(a.customerDebt(1));),
            ORV_OP("supplierDebts", co_await seen(a.supplierDebts(ListQuery()));),
            ORV_OP("supplierDebt", co_await seen(a.supplierDebt(1));),
            ORV_OP("debtOrders", co_await seen(a.debtOrders(o.customerQuery()));),
            ORV_OP("paymentDueHistory", co_await seen(a.paymentDueHistory(1));),
            ORV_OP("changePaymentDue",
                   co_await seen(a.changePaymentDue(1, kDay.addDays(30), o.writeKey("k-due"),
                                               QStringLiteral("kechikdi")));),
            // Reports.
            ORV_OP("dashboard", co_await seen(a.dashboard(std::nullopt));),
            ORV_OP("calendar", co_await seen(a.calendar(kDay, kDay.addDays(30)));),
            ORV_OP("dailyReport", co_await seen(a.dailyReport(kDay));),
            ORV_OP("monthlyReport", co_await seen(a.monthlyReport(2026, 3));),
            ORV_OP("yearlyReport", co_await seen(a.yearlyReport(2026));),
            ORV_OP("payrollFund", co_await seen(a.payrollFund(2026));),
            ORV_OP("expenseAnalysis", co_await seen(a.expenseAnalysis(2026, 1, 2026, 3));),
            ORV_OP("agingReport", co_await seen(a.agingReport(ListQuery(), kDay));),
            ORV_OP("stockValue", co_await seen(a.stockValue(ListQuery()));),
            ORV_OP("search", co_await seen(a.search(QStringLiteral("Ijara")));),
            ORV_OP("createExport",
                   co_await seen(a.createExport(QStringLiteral("money"), QStringLiteral("csv"), Json::object(),
                                           o.writeKey("k-export")));),
            ORV_OP("exportStatus", co_await seen(a.exportStatus(o.exportId()));),
            ORV_OP("exportDownload", co_await seen(a.exportDownload(o.exportId()));),
            // Bank.
            ORV_OP("bankImports", co_await seen(a.bankImports(ListQuery()));),
            ORV_OP("bankImport", co_await seen(a.bankImport(41));),
            ORV_OP("createBankImport", const QByteArray csv("Sana;Summa;Maqsad\n18.03.2026;1000,00;test\n");
                   co_await seen(a.createBankImport(3, csv, QStringLiteral("v.csv"), QStringLiteral("csv"),
                                               o.writeKey("k-imp")));),
            ORV_OP("updateBankImportMapping",
                   co_await seen(a.updateBankImportMapping(
                       41, OrderedMap<QString>(), o.writeKey("k-map"), Json::object()));),
            ORV_OP("commitBankImport",
                   co_await seen(a.commitBankImport(41, false, o.writeKey("k-commit")));),
            ORV_OP("cancelBankImport",
                   co_await seen(a.cancelBankImport(41, o.writeKey("k-cancel")));),
            ORV_OP("autoMatchBankImport",
                   co_await seen(a.autoMatchBankImport(41, o.writeKey("k-auto")));),
            ORV_OP("bankImportRows", co_await seen(a.bankImportRows(41, ListQuery()));),
            ORV_OP("bankImportFile", co_await seen(a.bankImportFile(41));),
            ORV_OP("bankLines", co_await seen(a.bankLines(ListQuery()));),
            ORV_OP("bankFirmSummary", co_await seen(a.bankFirmSummary(kDay.addDays(-30), kDay));),
            ORV_OP("bankLine", co_await seen(a.bankLine(901));),
            ORV_OP("bankLineSuggestions", co_await seen(a.bankLineSuggestions(901));),
            ORV_OP("matchBankLine", std::vector<MatchPart> parts;
                   co_await seen(a.matchBankLine(901, parts, o.writeKey("k-match")));),
            ORV_OP("unmatchBankLine",
                   co_await seen(a.unmatchBankLine(901, o.writeKey("k-unmatch"),
                                              QStringLiteral("xato")));),
            ORV_OP("postBankLine",
                   co_await seen(a.postBankLine(901, BankPostDraft(), o.writeKey("k-post")));),
            ORV_OP("settleBankLine", co_await seen(a.settleBankLine(901, Money::som(1), Money::som(100),
                                                               o.writeKey("k-settle"), 1));),
            ORV_OP("reclassifyBankLine",
                   co_await seen(a.reclassifyBankLine(901, 1, BankPostDraft(),
                                                 o.writeKey("k-reclass")));),
            // Close and approvals.
            ORV_OP("bankReconciliation", co_await seen(a.bankReconciliation(kBank, kDay.addDays(-30), kDay));),
            ORV_OP("approveBankReconciliation", co_await seen(a.approveBankReconciliation(
                                                    kBank, QStringLiteral("tekshirildi"), kDay.addDays(-30),
                                                    o.writeKey("k-recon"), kDay));),
            ORV_OP("dashboardHandovers", co_await seen(a.dashboardHandovers());),
            ORV_OP("periodYear", co_await seen(a.periodYear(2026));),
            ORV_OP("monthChecklist", co_await seen(a.monthChecklist(2026, 2));),
            ORV_OP("lockMonth", co_await seen(a.lockMonth(2026, 1, true, o.writeKey("k-lock"),
                                                     QStringLiteral("yanvar yopildi")));),
            ORV_OP("requestUnlock",
                   co_await seen(a.requestUnlock(2026, 1, o.writeKey("k-unlock"),
                                            QStringLiteral("tuzatish kerak")));),
            ORV_OP("periodDay", co_await seen(a.periodDay(kDay));),
            ORV_OP("closeDay", std::vector<BankObserved> observed;
                   co_await seen(a.closeDay(kDay.addDays(-1), true, observed, QStringLiteral("koʻrib chiqildi"),
                                       o.writeKey("k-close")));),
            ORV_OP("approvals", co_await seen(a.approvals(ListQuery()));),
            ORV_OP("approval", co_await seen(a.approval(o.approval()));),
            ORV_OP("approvalsSummary", co_await seen(a.approvalsSummary());),
            ORV_OP("decideApproval",
                   co_await seen(a.decideApproval(103, false, o.writeKey("k-decide"),
                                             QStringLiteral("yoʻq")));),
            ORV_OP("cancelApproval",
                   co_await seen(a.cancelApproval(o.approval(), o.writeKey("k-cancelapp")));),
            // Receivables.
            ORV_OP("collections", co_await seen(a.collections(ListQuery()));),
            ORV_OP("collection", co_await seen(a.collection(7001));),
            ORV_OP("assignCollection",
                   co_await seen(a.assignCollection(7001, o.writeKey("k-assign"), 501));),
            ORV_OP("logCollection", co_await seen(a.logCollection(7001, CollectionLogDraft(),
                                                             o.writeKey("k-log")));),
            ORV_OP("installments", co_await seen(a.installments(1));),
            ORV_OP("saveInstallments", std::vector<InstallmentDue> items; co_await seen(a.saveInstallments(
                1, o.writeKey("k-inst"), items, QStringLiteral("kelishildi")));),
            ORV_OP("nettings", co_await seen(a.nettings(ListQuery()));),
            ORV_OP("nettingCandidates", co_await seen(a.nettingCandidates());),
            ORV_OP("createNetting",
                   co_await seen(a.createNetting(NettingDraft(), o.writeKey("k-net")));),
            ORV_OP("reverseNetting", co_await seen(a.reverseNetting(7001, o.writeKey("k-rnet"),
                                                               QStringLiteral("xato")));),
            ORV_OP("reconActs", co_await seen(a.reconActs(ListQuery()));),
            ORV_OP("reconAct", co_await seen(a.reconAct(7001));),
            ORV_OP("reconActPreview",
                   co_await seen(a.reconActPreview(kDay.addDays(-60), 1, kDay, QStringLiteral("customer")));),
            ORV_OP("createReconAct",
                   co_await seen(a.createReconAct(kDay.addDays(-60), 1, o.writeKey("k-act"),
                                             kDay, QStringLiteral("customer")));),
            ORV_OP("updateReconAct",
                   co_await seen(a.updateReconAct(7001, QStringLiteral("ok"), std::nullopt,
                                             o.writeKey("k-uact"), ReconStatus::Sent));),
            ORV_OP("reconActPdf", co_await seen(a.reconActPdf(7001));),
            ORV_OP("financeApprovals", co_await seen(a.financeApprovals(ListQuery()));),
            ORV_OP("releaseOrder", co_await seen(a.releaseOrder(1, std::nullopt, std::nullopt,
                                                           o.writeKey("k-rel")));),
            ORV_OP("blockOrder", co_await seen(a.blockOrder(1, o.writeKey("k-block"),
                                                       QStringLiteral("qarz")));),
            ORV_OP("unblockOrder", co_await seen(a.unblockOrder(1, o.writeKey("k-unblock")));),
            ORV_OP("askManager", co_await seen(a.askManager(1, o.writeKey("k-ask"),
                                                       QStringLiteral("toʻlov qachon?")));),
            ORV_OP("managementReport", co_await seen(a.managementReport(kDay.addDays(-30), kDay));),
            // Operations.
            ORV_OP("accountableAdvances", co_await seen(a.accountableAdvances(ListQuery()));),
            ORV_OP("accountableAdvance", co_await seen(a.accountableAdvance(7001));),
            ORV_OP("giveAccountable",
                   co_await seen(a.giveAccountable(AccountableDraft(), o.writeKey("k-acc")));),
            ORV_OP("reportAccountable", std::vector<AccountableReportItem> items;
                   co_await seen(a.reportAccountable(7001, items, o.writeKey("k-racc")));),
            ORV_OP("returnAccountable",
                   co_await seen(a.returnAccountable(7001, kCash, Money::som(1),
                                                o.writeKey("k-retacc")));),
            ORV_OP("reimburseAccountable",
                   co_await seen(a.reimburseAccountable(7001, kCash, Money::som(1),
                                                   o.writeKey("k-reimb")));),
            ORV_OP("voidAccountableItem",
                   co_await seen(a.voidAccountableItem(7001, 1, o.writeKey("k-void"),
                                                  QStringLiteral("xato")));),
            ORV_OP("cashHandovers", co_await seen(a.cashHandovers(ListQuery()));),
            ORV_OP("createHandover", HandoverDraft d; d.customerId = o.payer; d.amount = Money::som(1000);
                   d.receivedAt = QDateTime(o.today, QTime(9, 0)); co_await seen(a.createHandover(d, o.writeKey("k-ho")));),
            ORV_OP("acceptHandover", co_await seen(a.acceptHandover(o.handover(), o.own().id, Money::som(1),
                                                               o.writeKey("k-acho")));),
            ORV_OP("rejectHandover", co_await seen(a.rejectHandover(o.handover(), o.writeKey("k-rjho"),
                                                               QStringLiteral("kam")));),
            ORV_OP("expenseTemplates", co_await seen(a.expenseTemplates(ListQuery()));),
            ORV_OP("expenseTemplate", co_await seen(a.expenseTemplate(7001));),
            ORV_OP("createExpenseTemplate",
                   co_await seen(a.createExpenseTemplate(ExpenseTemplateDraft(),
                                                    o.writeKey("k-tpl")));),
            ORV_OP("updateExpenseTemplate",
                   co_await seen(a.updateExpenseTemplate(7001, ExpenseTemplateDraft(),
                                                    o.writeKey("k-utpl")));),
            ORV_OP("cancelExpenseTemplate",
                   co_await seen(a.cancelExpenseTemplate(7001, o.writeKey("k-ctpl"),
                                                    QStringLiteral("kerak emas")));),
            ORV_OP("attachments", const AttachmentOwner owner{QStringLiteral("money"), o.entry()};
                   co_await seen(a.attachments(owner, false));),
            ORV_OP("uploadAttachment", const AttachmentOwner owner{QStringLiteral("money"), o.entry()};
                   co_await seen(a.uploadAttachment(owner, QByteArray("%PDF-1.4\n"), QString(),
                                               QStringLiteral("a.pdf"), o.writeKey("k-att"),
                                               QStringLiteral("receipt"), QStringLiteral("application/pdf"),
                                               std::nullopt));),
            ORV_OP("attachmentDownload", co_await seen(a.attachmentDownload(o.attachment()));),
            ORV_OP("deleteAttachment",
                   co_await seen(a.deleteAttachment(o.attachment(), o.writeKey("k-datt"),
                                               QStringLiteral("xato")));),
            // Security.
            ORV_OP("totpStatus", co_await seen(a.totpStatus());),
            ORV_OP("totpSetup", co_await seen(a.totpSetup(std::nullopt, QStringLiteral("lark"), std::nullopt));),
            ORV_OP("totpConfirm", co_await seen(a.totpConfirm(QStringLiteral("000000")));),
            ORV_OP("totpRecoveryCodes",
                   co_await seen(a.totpRecoveryCodes(QStringLiteral("000000"), QStringLiteral("lark")));),
            ORV_OP("verifyRecoveryCode",
                   co_await seen(a.verifyRecoveryCode(QStringLiteral("c"), QStringLiteral("AAAA-BBBB")));),
            ORV_OP("auditLog", co_await seen(a.auditLog(ListQuery(1, 100)));),
            ORV_OP("salaryApprovalRows", co_await seen(a.salaryApprovalRows(2026, 2));),
            ORV_OP("approveSalary",
                   co_await seen(a.approveSalary(1, 1, o.writeKey("k-appsal")));),
            // Administration.
            ORV_OP("settings", co_await seen(a.settings());), ORV_OP("adminSettings", co_await seen(a.adminSettings());),
            ORV_OP("updateSettings", co_await seen(a.updateSettings(SettingsPatch()));),
            ORV_OP("adminCashboxes", co_await seen(a.adminCashboxes());),
            ORV_OP("createCashbox", co_await seen(a.createCashbox(QStringLiteral("Filial kassasi")));),
            ORV_OP("updateCashbox",
                   co_await seen(a.updateCashbox(1, std::nullopt, QStringLiteral("Asosiy kassa")));),
            ORV_OP("setCashiers", const QList<qint64> users{503}; co_await seen(a.setCashiers(1, users));),
            ORV_OP("accountingUsers", co_await seen(a.accountingUsers(ListQuery()));),
            ORV_OP("accountingRoles", co_await seen(a.accountingRoles());),
            ORV_OP("setUserRoles", const QStringList roles{QStringLiteral("accountant")};
                   co_await seen(a.setUserRoles(502, roles));),
            ORV_OP("adminDevices", co_await seen(a.adminDevices(ListQuery()));),
            ORV_OP("adminRevokeDevice", co_await seen(a.adminRevokeDevice(o.device(), QStringLiteral("yoʻqolgan")));),
            ORV_OP("openingBalances", co_await seen(a.openingBalances());),
            ORV_OP("openingProposal", co_await seen(a.openingProposal(QDate(2026, 1, 1)));),
            ORV_OP("saveOpening", QList<OpeningLineInput> lines; co_await seen(a.saveOpening(
                QDate(2026, 1, 1), o.writeKey("k-open"), lines, QString()));),
            ORV_OP("approveOpening", co_await seen(a.approveOpening(1, o.writeKey("k-aopen")));),
            // Referral, notifications, contracts, clients.
            ORV_OP("referrals", co_await seen(a.referrals(ListQuery()));),
            ORV_OP("reviewReferral", co_await seen(a.reviewReferral(1, QStringLiteral("approve")));),
            ORV_OP("referralPolicies", co_await seen(a.referralPolicies());),
            ORV_OP("createReferralPolicy", co_await seen(a.createReferralPolicy(ReferralPolicyDraft()));),
            ORV_OP("activateReferralPolicy", co_await seen(a.activateReferralPolicy(1));),
            ORV_OP("archiveReferralPolicy", co_await seen(a.archiveReferralPolicy(1));),
            ORV_OP("referralRewards", co_await seen(a.referralRewards(ListQuery()));),
            ORV_OP("referralReward", co_await seen(a.referralReward(1));),
            ORV_OP("approveReferralReward", co_await seen(a.approveReferralReward(1, 1));),
            ORV_OP("rejectReferralReward", co_await seen(a.rejectReferralReward(1, QStringLiteral("yoʻq")));),
            ORV_OP("reverseReferralReward", co_await seen(a.reverseReferralReward(1, QStringLiteral("xato")));),
            ORV_OP("recalculateReferralReward", co_await seen(a.recalculateReferralReward(1));),
            ORV_OP("settleReferralReward",
                   co_await seen(a.settleReferralReward(1, QStringLiteral("cashbox:1"), QStringLiteral("1000"),
                                                   QString(), o.writeKey("k-settlerw")));),
            ORV_OP("customerNotifications", co_await seen(a.customerNotifications(ListQuery()));),
            ORV_OP("retryCustomerNotification", co_await seen(a.retryCustomerNotification(1));),
            ORV_OP("previewCustomerNotification",
                   co_await seen(a.previewCustomerNotification(QStringLiteral("payment_received"),
                                                          QStringLiteral("Rahmat")));),
            ORV_OP("customerNotificationPolicy", co_await seen(a.customerNotificationPolicy());),
            ORV_OP("updateCustomerNotificationPolicy",
                   co_await seen(a.updateCustomerNotificationPolicy(Json::object()));),
            ORV_OP("contracts", co_await seen(a.contracts(ListQuery()));),
            ORV_OP("contractPdf", co_await seen(a.contractPdf(1));),
            ORV_OP("clients", co_await seen(a.clients(ListQuery()));),
            // Salary settings, accountant, supplies, outflow, counterparties, extras.
            ORV_OP("salarySettings", co_await seen(a.salarySettings(1));),
            ORV_OP("requestSalarySettings",
                   co_await seen(a.requestSalarySettings(1, SalaryType::Monthly, DecimalNumber(5000000)));),
            ORV_OP("requestSalaryBonus", co_await seen(a.requestSalaryBonus(1, Money::som(100000), std::nullopt));),
            ORV_OP("salaryChanges", co_await seen(a.salaryChanges(ListQuery()));),
            ORV_OP("managerIncome", co_await seen(a.managerIncome(ListQuery()));),
            ORV_OP("employeePay", co_await seen(a.employeePay(ListQuery()));),
            ORV_OP("bankAlerts", co_await seen(a.bankAlerts());),
            ORV_OP("supplyConfig", co_await seen(a.supplyConfig());),
            ORV_OP("supplies", co_await seen(a.supplies(ListQuery()));),
            ORV_OP("priceSupply", QList<SupplyPriceLine> lines; co_await seen(a.priceSupply(1, lines, 12.0));),
            ORV_OP("outflowConfirmation", co_await seen(a.outflowConfirmation(1));),
            ORV_OP("cancelOutflowConfirmation", co_await seen(a.cancelOutflowConfirmation(1));),
            ORV_OP("createCustomer", co_await seen(a.createCustomer(CustomerDraft()));),
            ORV_OP("createSupplier", co_await seen(a.createSupplier(SupplierDraft()));),
            ORV_OP("lookupInn", co_await seen(a.lookupInn(QStringLiteral("301234567")));),
            ORV_OP("extrasGet", co_await seen(a.extrasGet(QStringLiteral("/v1/debtors")));),
            // Warehouse reads and the keyed supplier create.
            ORV_OP("warehouseCategories", co_await seen(a.warehouseCategories());),
            ORV_OP("warehouseDashboard",
                   co_await seen(a.warehouseDashboard(QDate(2026, 3, 1), QDate(2026, 3, 31), std::nullopt));),
            ORV_OP("warehouseOrdersUsage",
                   co_await seen(a.warehouseOrdersUsage(QDate(2026, 3, 1), QDate(2026, 3, 31), QString(), 1));),
            ORV_OP("warehouseOrderUsage", co_await seen(a.warehouseOrderUsage(1));),
            ORV_OP("warehouseStockLedger", co_await seen(a.warehouseStockLedger(WhLedgerQuery()));),
            ORV_OP("warehouseMovements", co_await seen(a.warehouseMovements(WhMovementsQuery()));),
            ORV_OP("warehouseReport",
                   co_await seen(a.warehouseReport(QStringLiteral("consumption"), WhReportQuery()));),
            ORV_OP("stockOverview", co_await seen(a.stockOverview(std::nullopt, std::nullopt));),
            ORV_OP("materialRequests", co_await seen(a.materialRequests(30));),
            ORV_OP("materialRequest", co_await seen(a.materialRequest(1));),
            ORV_OP("createSupplierKeyed",
                   co_await seen(a.createSupplierKeyed(SupplierDraft(), o.writeKey("k-1")));),
            // Face checks.
            ORV_OP("faceStatus", co_await seen(a.faceStatus());),
            ORV_OP("faceChallenge", co_await seen(a.faceChallenge(FacePurpose::Enroll));),
            ORV_OP("faceVerify", co_await seen(a.faceVerify(QStringLiteral("ch-1"), FaceFrames()));),
            ORV_OP("faceEnroll",
                   co_await seen(a.faceEnroll(QStringLiteral("ch-1"), FaceFrames(), QStringLiteral("lark")));),
            // Meetings and alerts.
            ORV_OP("meetingsMine", co_await seen(a.meetingsMine());),
            ORV_OP("meetingsHistory", co_await seen(a.meetingsHistory(MeetingHistoryQuery()));),
            ORV_OP("meetingJoin", co_await seen(a.meetingJoin(1));),
            ORV_OP("meetingHeartbeat", co_await seen(a.meetingHeartbeat(1, true, true));),
            ORV_OP("meetingFace", co_await seen(a.meetingFace(1, FacePresence{}));),
            ORV_OP("meetingLeave", co_await seen(a.meetingLeave(1));),
            ORV_OP("meetingRecordingUrl", co_await seen(a.meetingRecordingUrl(1));),
            ORV_OP("alertsInbox", co_await seen(a.alertsInbox());),
            ORV_OP("alertAck", co_await seen(a.alertAck(1, QStringLiteral("seen")));),
            // The session's own: a new computer, its PIN, the unlock with it.
            ORV_OP("registerDevice", co_await seen(a.registerDevice(QStringLiteral("x"), o.deviceUid(), o.deviceName,
                                                                 QStringLiteral("x")));),
            ORV_OP("setPin", co_await seen(a.setPin(QStringLiteral("lark"), o.deviceUid(), o.pin, o.pin));),
            ORV_OP("unlock", co_await seen(a.unlock(o.deviceUid(), o.pin, std::nullopt));),
            // Last: the ones that end the session, then a sign-in again.
            ORV_OP("revokeOtherSessions", co_await seen(a.revokeOtherSessions());),
            ORV_OP("lock", co_await seen(a.lock());), ORV_OP("logout", co_await seen(a.logout());),
            // A second factor signs in the accountant, whoever ran the calls above.
            ORV_OP("verifyTwoFactor",
                   co_await seen(a.verifyTwoFactor(QStringLiteral("c"), QStringLiteral("580317")));),
            ORV_OP("login", co_await seen(a.login(QStringLiteral("zevardor"), QStringLiteral("lark"),
                                             QStringLiteral("PC")));),
    };
}

class EveryOperation : public DemoTest
{};

TEST_F(EveryOperation, HasItsDemoTwin)
{
    // The one operation the demo leaves to the live server: recalculating a referral reward. It answers
    // the demo's "not in the demo yet", which the reward screen shows as a failed call.
    const QStringList withoutTwin{QStringLiteral("recalculateReferralReward")};
    unlockAs(QStringLiteral("direktor"));
    // The face gate asks; no face callback means no face shown, which is a refusal, not a gap.
    api.setOnFaceRequired(nullptr);
    for (const Operation &op : operations()) {
        const std::optional<ApiError> e = errorOf(finished(op.call(api, Others())));
        const bool notInDemo = e && e->code == DemoFrame::notInDemo().code;
        EXPECT_EQ(notInDemo, withoutTwin.contains(QLatin1String(op.name)))
            << op.name << (notInDemo ? " is not in the demo" : " has a demo twin after all");
    }
}

namespace {

QString sourceDir()
{
    const QString env = qEnvironmentVariable("ORV_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(ORV_SOURCE_DIR_DEFAULT) : env;
}

// The operations the contracts declare, read from the contract headers themselves: every virtual
// member of every feature interface, whether the interface answers it itself or not.
std::vector<QString> contractOperations()
{
    std::vector<QString> out;
    const QDir api(sourceDir() + QStringLiteral("/src/api"));
    const QStringList headers = api.entryList({QStringLiteral("orv_*_api.h")}, QDir::Files, QDir::Name);
    EXPECT_GE(headers.size(), 10) << api.path().toStdString();
    static const QRegularExpression comment(QStringLiteral("//[^\\n]*"));
    static const QRegularExpression declaration(QStringLiteral("\\bvirtual\\b([^;{]*?)\\("));
    static const QRegularExpression name(QStringLiteral("([A-Za-z_~][A-Za-z_0-9]*)\\s*$"));
    for (const QString &header : headers) {
        QFile file(api.filePath(header));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << header.toStdString();
        const QString text = QString::fromUtf8(file.readAll()).remove(comment);
        for (auto it = declaration.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = name.match(it.next().captured(1));
            if (m.hasMatch() && !m.captured(1).startsWith(u'~'))
                out.push_back(m.captured(1));
        }
    }
    return out;
}

// Each demo user by what the README says they are, with the permissions the roles' table gives them
// (written out here, apart from the server's own lists): a cashier is given all of them to show that
// the firm's books stay closed to the cash desk whatever right it holds.
struct DemoUser
{
    const char *login;
    said::Who who;
};

std::vector<DemoUser> demoUsers()
{
    return {{"zevardor", said::Accountant}, {"totp", said::Accountant}, {"direktor", said::Director},
            {"kassir", said::Cashier},       {"kassir2", said::Cashier}, {"user500", said::Nobody}};
}

QStringList everyRight()
{
    return {"accounting.desktop.use",        "accounting.owner_money.manage", "accounting.opening.approve",
            "accounting.settings.manage",    "accounting.admin.manage",       "payments.payment.view",
            "payments.payment.create",       "payments.payment.approve",      "payments.payment.update",
            "cashbox.cashbox.view",          "cashbox.cashbox.update",        "customers.customer.finance",
            "expenses.expense.view",         "expenses.expense.create",       "expenses.expense.update",
            "salaries.salary.view",          "salaries.salary.finance",       "salaries.salary.approve",
            "warehouse.stock.view",          "reports.report.view",           "reports.report.export",
            "accounting.cash.diff_approve",  "accounting.approval.decide",    "accounting.period.close",
            "accounting.period.lock",        "accounting.receivables.view",   "accounting.receivables.manage",
            "accounting.release.decide",     "accounting.release.exception",  "accounting.accountable.manage",
            "accounting.handover.accept",    "accounting.handover.create",    "audit.log.view",
            "audit.log.export"};
}

// A signed-in, unlocked demo server of its own for one user.
struct UserServer
{
    explicit UserServer(const QString &login_, const QStringList &granted = {})
        : login(login_)
        , clock(demoMorning())
        , api(instantOptions(&clock))
    {
        const Clock *c = &clock;
        api.setOnFaceRequired([c](FaceRequirement) { return passingFaceCheck(c); });
        api.frame().grantedToAll = granted;
        enter();
    }

    // Signs the user in again when an operation ended the session or signed another in.
    void keepSignedIn()
    {
        if (api.frame().me().id != userId || !api.token() || !api.unlockTicket())
            enter();
    }

    QString login;
    FakeClock clock;
    FakeOrvApi api;
    bool unlocked = false;
    qint64 userId = 0;

private:
    void enter()
    {
        LoginResult r = awaitTask(api.login(login, QStringLiteral("lark"), QStringLiteral("PC")));
        if (r.twoFactorRequired)
            r = awaitTask(
                api.verifyTwoFactor(r.challenge.value_or(QString()), api.frame().options.secondFactorCode));
        api.setToken(r.token);
        userId = api.frame().me().id;
        const QString uid = QStringLiteral("uid-") + login;
        awaitTask(api.registerDevice(QStringLiteral("x"), uid, QStringLiteral("PC"), QStringLiteral("x")));
        awaitTask(finished(
            api.setPin(QStringLiteral("lark"), uid, QStringLiteral("284719"), QStringLiteral("284719"))));
        unlocked =
            awaitTask(api.unlock(uid, QStringLiteral("284719"), std::nullopt)).outcome == UnlockOutcome::Ok;
    }
};

const Operation *operationNamed(const QString &name)
{
    static const std::vector<Operation> all = operations();
    for (const Operation &op : all)
        if (name == QLatin1String(op.name))
            return &op;
    return nullptr;
}

std::string told(const char *login, const char *operation, const std::string &what)
{
    return std::string(login) + ": " + operation + " " + what;
}

// Whether the frame let the user run the operation exactly when the statement says so: the first
// entry is the operation's own (operations it runs in turn enter after it), and a refusal is the
// table's 403 FORBIDDEN before the body runs.
std::vector<std::string> judgeRuns(UserServer &server, const char *login, bool allowed, const Operation &op)
{
    std::vector<std::string> wrong;
    server.api.frame().clearEntries();
    const std::optional<ApiError> e = errorOf(finished(op.call(server.api, Others())));
    const std::vector<DemoFrame::Entry> &entries = server.api.frame().entries();
    if (entries.empty())
        return {told(login, op.name, "never entered the frame")};
    if (entries.front().operation != QLatin1String(op.name))
        wrong.push_back(told(login, op.name, "entered the frame as " + entries.front().operation.toStdString()));
    if (entries.front().refused != !allowed)
        wrong.push_back(told(login, op.name, allowed ? "was refused" : "was let through"));
    if (!allowed && (!e || e->status != 403 || e->code != QStringLiteral("FORBIDDEN")))
        wrong.push_back(told(login, op.name, "was not refused with 403 FORBIDDEN"));
    return wrong;
}

} // namespace

// A new operation of a contract cannot go unchecked: the table of who may do what holds a row for
// every operation the contract headers declare (and none for an operation they do not), this file
// calls every one of them, and the statement of the README's roles names each one the frame applies.
TEST(AccessTable, HoldsEveryOperationOfTheContracts)
{
    const std::vector<QString> declared = contractOperations();
    ASSERT_GT(declared.size(), 200u);
    std::set<QString> called;
    for (const Operation &op : operations())
        called.insert(QString::fromLatin1(op.name));
    for (const QString &name : declared) {
        const DemoAccess *row = demoAccess(name);
        ASSERT_NE(row, nullptr) << name.toStdString() << " has no row in the access table";
        if (*row->via) {
            // Answered through another operation of the contract: checked as that one.
            EXPECT_NE(demoAccess(QLatin1String(row->via)), nullptr) << name.toStdString();
            EXPECT_TRUE(called.count(QString::fromLatin1(row->via))) << name.toStdString();
        } else {
            EXPECT_TRUE(called.count(name)) << name.toStdString() << " is not called by this test";
            EXPECT_NE(said::operation(name), nullptr) << name.toStdString() << " is not in the roles' statement";
        }
    }
    const std::set<QString> names(declared.begin(), declared.end());
    for (const DemoAccess &row : demoAccessTable())
        EXPECT_TRUE(names.count(QString::fromLatin1(row.operation)))
            << row.operation << " is in the table but no contract declares it";
    for (const said::Operation &op : said::operations())
        EXPECT_TRUE(called.count(QString::fromLatin1(op.name))) << op.name << " is stated but never called";
}

TEST(AccessTable, NamesTheOperationFromTheCompilersSignature)
{
    struct Case
    {
        const char *signature;
        const char *name;
    };
    for (const Case &c : std::vector<Case>{
             {"void orv::DemoMoneyApi::money(orv::DemoMoneyApi::money(orv::ListQuery)::_Z.Frame*)", "money"},
             {"QCoro::Task<orv::Paged<orv::MoneyRecord> > orv::DemoMoneyApi::money(orv::ListQuery)", "money"},
             {"class QCoro::Task<class std::vector<int> > __cdecl orv::DemoX::cashboxes(void)", "cashboxes"},
             {"orv::DemoX::helper", "helper"}})
        EXPECT_EQ(demoOperationName(c.signature), QString::fromLatin1(c.name)) << c.signature;
}

// Every operation, run by every demo user on a server of their own: it enters the frame under its
// own name, and the table lets it run exactly when the README's roles say the user may.
TEST(AccessTable, EveryOperationForEveryUser)
{
    for (const DemoUser &user : demoUsers()) {
        UserServer server(QString::fromLatin1(user.login));
        ASSERT_TRUE(server.unlocked) << user.login;
        for (const Operation &op : operations()) {
            const said::Operation *stated = said::operation(QLatin1String(op.name));
            ASSERT_NE(stated, nullptr) << op.name;
            for (const std::string &wrong : judgeRuns(server, user.login, stated->runs & user.who, op))
                ADD_FAILURE() << wrong;
        }
    }
}

// The firm's books stay closed to the cash desk whatever right it is given: a cashier who holds every
// permission of every role still runs no operation of the firm's books, and runs every other one.
TEST(AccessTable, TheFirmsBooksStayClosedToACashierWithEveryRight)
{
    UserServer server(QStringLiteral("kassir"), everyRight());
    ASSERT_TRUE(server.unlocked);
    for (const Operation &op : operations()) {
        const said::Operation *stated = said::operation(QLatin1String(op.name));
        ASSERT_NE(stated, nullptr) << op.name;
        for (const std::string &wrong : judgeRuns(server, "kassir with every right", !stated->firmBooks, op))
            ADD_FAILURE() << wrong;
    }
}

// What the roles may do by the permission model, spelled out where it matters most: the director does
// not enter payments, and the cashier reads none of the firm's payroll, bonuses, referrals, contracts,
// nettings or supplies through any operation.
TEST(AccessTable, TheRolesLimitsByName)
{
    struct Case
    {
        const char *login;
        std::vector<const char *> refused;
    };
    const std::vector<Case> cases{
        {"direktor",
         {"createMoney", "transfer", "payExpense", "paySalary", "payBatch", "giveAdvance", "postBankLine"}},
        {"kassir", {"employeeHistory",  "payslipPdf",
                    "advances",         "salarySettings",
                    "employeePay",      "managerIncome",
                    "referralRewards",  "referralReward",
                    "referralPolicies", "customerNotifications",
                    "contractPdf",      "nettingCandidates",
                    "nettings",         "supplies",
                    "bankLines",        "bankImports",
                    "calendar",         "supplierDebts",
                    "createSupplier",   "expenseTemplates",
                    "payrollMonths",    "dailyReport",
                    "cashierTransfers"}},
    };
    for (const Case &c : cases) {
        UserServer server(QString::fromLatin1(c.login));
        for (const Operation &op : operations()) {
            const bool listed = std::find_if(c.refused.begin(), c.refused.end(), [&op](const char *n) {
                                    return QLatin1String(n) == QLatin1String(op.name);
                                }) != c.refused.end();
            if (!listed)
                continue;
            server.api.frame().clearEntries();
            const std::optional<ApiError> e = errorOf(finished(op.call(server.api, Others())));
            ASSERT_TRUE(e.has_value()) << c.login << ": " << op.name;
            EXPECT_EQ(e->status, 403) << c.login << ": " << op.name;
            ASSERT_FALSE(server.api.frame().entries().empty()) << c.login << ": " << op.name;
            EXPECT_TRUE(server.api.frame().entries().front().refused) << c.login << ": " << op.name;
        }
    }
}

namespace {

// The value of a task that may be refused; none when it was.
template<class T> std::optional<T> valueOf(QCoro::Task<T> task)
{
    try {
        return awaitTask(std::move(task));
    } catch (const ApiError &) {
        return std::nullopt;
    }
}

// The computer every user of the shared server signs in on: each has a device of their own with its
// uid, the one registered first another user's.
const QString kSharedPc = QStringLiteral("shared-pc");

// Each user's PIN on the shared computer: a device found by its uid alone would take another's PIN.
QString pinOf(const QString &login)
{
    static const std::map<QString, QString> pins{{QStringLiteral("zevardor"), QStringLiteral("395028")},
                                                 {QStringLiteral("direktor"), QStringLiteral("461937")},
                                                 {QStringLiteral("kassir"), QStringLiteral("284719")},
                                                 {QStringLiteral("kassir2"), QStringLiteral("572846")}};
    const auto it = pins.find(login);
    return it == pins.end() ? QStringLiteral("638291") : it->second;
}

// Signs a user in on a server several users share: their device on the shared computer (named with
// their mark), its PIN, the unlock.
void enterAs(FakeOrvApi &api, const QString &login)
{
    LoginResult r = awaitTask(api.login(login, QStringLiteral("lark"), QStringLiteral("PC")));
    if (r.twoFactorRequired)
        r = awaitTask(api.verifyTwoFactor(r.challenge.value_or(QString()), api.frame().options.secondFactorCode));
    api.setToken(r.token);
    awaitTask(api.registerDevice(QStringLiteral("x"), kSharedPc, QStringLiteral("MARK-PC-") + login, QStringLiteral("x")));
    awaitTask(finished(api.setPin(QStringLiteral("lark"), kSharedPc, pinOf(login), pinOf(login))));
    awaitTask(api.unlock(kSharedPc, pinOf(login), std::nullopt));
}

// The cashboxes the seed gives a user to work at.
std::set<qint64> cashboxesOf(const FakeData &books, qint64 userId)
{
    std::set<qint64> out;
    for (const auto &[box, cashiers] : books.cashboxCashiers)
        if (std::find(cashiers.begin(), cashiers.end(), userId) != cashiers.end())
            out.insert(box);
    return out;
}

// The newest standing customer payment on an account, as the seed left it.
const MoneyRecord *paymentOn(const FakeData &books, const AccountRef &account)
{
    const MoneyRecord *found = nullptr;
    for (const MoneyRecord &r : books.records(raw()))
        if (r.account == account && r.status == MoneyStatus::Posted && r.operationType == OperationType::CustomerIn)
            found = &r;
    return found;
}

bool isCashDesk(const DemoFrame &f)
{
    return f.me().accountingRoles == QStringList{QStringLiteral("cashier")};
}

// An account of the signed-in user's own: the first cashbox a cashier works at, else the bank.
AccountRef ownAccount(const DemoFrame &f)
{
    const std::set<qint64> boxes = cashboxesOf(f.ledger, f.me().id);
    return isCashDesk(f) && !boxes.empty() ? AccountRef{AccountType::Cashbox, *boxes.begin(), {}} : kBank;
}

// What one user left marked on the shared server, each carrying a token of theirs the test looks for
// in every answer: a draft, an exported file (its search names the mark, which the file's scope lines
// repeat), an attached file (the mark in its bytes), their computers (a second one to revoke), a
// request for approval, a posting under the key the operations table uses, a request to change an
// entry.
struct Marked
{
    QString login;
    qint64 userId = 0;
    QString name;
    std::optional<qint64> entry;
    std::optional<QString> draft;
    std::optional<QString> exportId;
    std::optional<qint64> attachment;
    qint64 device = 0;
    qint64 spareDevice = 0;
    std::optional<qint64> approval;
};

Marked markAs(FakeOrvApi &api, const QString &login, const QString &postingKey = QStringLiteral("k-money"))
{
    enterAs(api, login);
    DemoFrame &f = api.frame();
    Marked m;
    m.login = login;
    m.userId = f.me().id;
    m.name = f.me().name;
    const std::string mark = login.toStdString();
    const AccountRef own = ownAccount(f);
    MoneyDraft posting;
    posting.operationType = OperationType::OtherIn;
    posting.account = own;
    posting.method = own.type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Bank;
    posting.amount = Money::som(5000);
    posting.date = f.today();
    posting.expenseCategoryId = categoryNamed(f.ledger, QStringLiteral("Ijaradan tushum"))->id;
    posting.comment = QStringLiteral("MARK-KEY-") + login;
    const std::optional<MoneyRecord> posted = valueOf(api.createMoney(posting, testWriteKey(postingKey)));
    if (const auto d = valueOf(api.createDraft(Money::som(98000000), testWriteKey(QStringLiteral("mark-d-") + login),
                                               QStringLiteral("money"), Json{{"note", "MARK-DRAFT-" + mark}},
                                               QStringLiteral("MARK-DRAFT-") + login)))
        m.draft = d->id;
    if (const auto e = valueOf(api.createExport(QStringLiteral("money"), QStringLiteral("csv"),
                                                Json{{"q", "MARK-EXPORT-" + mark}},
                                                testWriteKey(QStringLiteral("mark-e-") + login))))
        m.exportId = e->id;
    // An entry of their own account: a customer's payment, else what they posted just now.
    if (const MoneyRecord *payment = paymentOn(f.ledger, own))
        m.entry = payment->id;
    else if (posted)
        m.entry = posted->id;
    if (m.entry) {
        if (const auto a = valueOf(api.uploadAttachment(
                AttachmentOwner{QStringLiteral("money"), *m.entry},
                QByteArray("%PDF-1.4\nMARK-FILE-") + login.toLatin1() + QByteArray("\n"), QString(),
                QStringLiteral("mark-") + login + QStringLiteral(".pdf"), testWriteKey(QStringLiteral("mark-a-") + login),
                QStringLiteral("receipt"), QString(), std::nullopt)))
            m.attachment = a->id;
        errorOf(api.requestEntryChange(QStringLiteral("cancel"), *m.entry, QStringLiteral("payments"),
                                       std::nullopt, QStringLiteral("MARK-CHANGE-") + login));
    }
    for (const FakeDevice &d : f.devices.raw(raw()))
        if (d.userId == m.userId && d.deviceUid == kSharedPc)
            m.device = d.id;
    m.spareDevice = awaitTask(api.registerDevice(QStringLiteral("x"), QStringLiteral("spare-") + login,
                                                 QStringLiteral("MARK-PC-") + login, QStringLiteral("x")))
                        .id;
    m.approval = holdApproval(f, QStringLiteral("mark-h-") + login, QStringLiteral("money.storno"));
    return m;
}

// The tokens an answer's text names records by: entry numbers, account keys, ids of drafts, exports,
// files, devices, approval requests and orders, the actors of audit entries, and the marks the users
// left.
QSet<QString> tokensOf(const QString &text)
{
    static const QRegularExpression token(QStringLiteral(
        R"(PAY-\d{8}-\d{3}|\b(?:bank|cashbox|attachment|device|approval):\d+\b|\b(?:draft|export|order):[\w-]+)"
        R"(|MARK-[A-Z]+-\w+|mark-\w+\.pdf|\bto-me:some\b|audit-by:[^\n]*|\bhandovers:\d+\b)"));
    QSet<QString> out;
    for (auto it = token.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured(0));
    return out;
}

// Two answers are the same when both are the same refusal, or both are answers.
std::optional<std::string> differs(const std::optional<ApiError> &a, const std::optional<ApiError> &b)
{
    const auto told = [](const std::optional<ApiError> &e) {
        return e ? QStringLiteral("%1 %2 %3").arg(e->status).arg(e->code, e->message).toStdString()
                 : std::string("an answer");
    };
    if (told(a) == told(b))
        return std::nullopt;
    return told(a) + " where an id nobody holds gets " + told(b);
}

} // namespace

// The oracle of who may see what, apart from the access table: one demo user on a server the other
// users share, where everyone (the user too) left marked records of their own. By the records' own
// facts, computed here from the seed, and the README's roles:
// - no answer of any operation, called with the ids of records that are not the user's to see
//   (another cash desk's entry, account, shift or handover, another user's draft, export, file,
//   device, approval request and key), names one of them: a cashier keeps to their own cashboxes and
//   to one customer's orders; everyone keeps to their own drafts, exports, files, computers and keys;
//   only who decides reads others' approval requests, only the director others' audit entries and
//   (through the administration) computers;
// - no operation changes one of them;
// - such an id answers exactly as an id nobody holds;
// - the user reaches their own through the operations of their own things.
class ReachWorld
{
public:
    explicit ReachWorld(QString login)
        : m_user(std::move(login))
        , m_clock(demoMorning())
        , m_api(instantOptions(&m_clock))
    {
        const Clock *c = &m_clock;
        m_api.setOnFaceRequired([c](FaceRequirement) { return passingFaceCheck(c); });
        // The others leave their marks first; the approvals' seed is laid down by one of them.
        for (const QString &login : logins())
            if (login != m_user) {
                m_others.push_back(markAs(m_api, login));
                errorOf(m_api.approvalsSummary());
            }
        // The user's own posting goes under a key of their own: the others' "k-money" is not theirs.
        m_me = markAs(m_api, m_user, QStringLiteral("k-mine"));
        DemoFrame &f = m_api.frame();
        // The lazy seeds are laid down before the books are read, so no operation lays them down later.
        demoPackSeed(f);
        demoCloseSeed(f);
        const FakeData &books = f.ledger;
        const qint64 me = f.me().id;
        const QStringList roles = f.me().accountingRoles;
        m_cashDesk = isCashDesk(f);
        m_director = roles.contains(QStringLiteral("director"));
        m_decides = !m_cashDesk;
        m_who = m_director ? said::Director : m_cashDesk ? said::Cashier : said::Accountant;
        m_mine = m_cashDesk ? cashboxesOf(books, me) : std::set<qint64>();

        // What the user may not see in any answer, by the records' own facts.
        for (const MoneyRecord &r : books.records(raw()))
            if (foreign(r.account)) {
                m_forbidden.insert(r.number);
                m_forbidden.insert(r.account.key());
            }
        if (m_cashDesk)
            for (const FakeOrder &o : books.orders)
                m_forbidden.insert(QStringLiteral("order:") + o.number);
        for (const Marked &m : m_others) {
            m_forbidden.insert(QStringLiteral("MARK-DRAFT-") + m.login);
            m_forbidden.insert(QStringLiteral("MARK-EXPORT-") + m.login);
            m_forbidden.insert(QStringLiteral("MARK-FILE-") + m.login);
            m_forbidden.insert(QStringLiteral("mark-") + m.login + QStringLiteral(".pdf"));
            if (m.draft)
                m_forbidden.insert(QStringLiteral("draft:") + *m.draft);
            if (m.exportId)
                m_forbidden.insert(QStringLiteral("export:") + *m.exportId);
            if (m.attachment)
                m_forbidden.insert(QStringLiteral("attachment:") + QString::number(*m.attachment));
            if (m_cashDesk) {
                m_forbidden.insert(QStringLiteral("MARK-KEY-") + m.login);
                m_forbidden.insert(QStringLiteral("MARK-CHANGE-") + m.login);
            }
            m_keys.insert(QStringLiteral("MARK-KEY-") + m.login);
        }
        for (const FakeDevice &d : f.devices.raw(raw()))
            if (d.userId != me) {
                m_devices.insert(QStringLiteral("device:") + QString::number(d.id));
                m_devices.insert(QStringLiteral("MARK-PC-") + (f.user(d.userId) ? f.user(d.userId)->username : QString()));
            }
        for (const DemoApproval &a : f.closing.approvals)
            if (a.requestedBy != me)
                m_approvals.insert(QStringLiteral("approval:") + QString::number(a.id));
        m_approvals.insert(QStringLiteral("to-me:some"));
        for (const AccountingUser &u : f.users())
            if (u.id != me)
                m_actors.insert(QStringLiteral("audit-by:") + u.name);
        // The pending handovers a cashier reaches (those waiting for any cashbox, their cashboxes', and
        // those whose cash they hold) against all of them: a count that holds others' is another's.
        qint64 reached = 0;
        qint64 all = 0;
        for (const CashHandover &h : f.pack.handovers.raw(raw()))
            if (h.pending()) {
                ++all;
                reached += !m_cashDesk || !h.cashbox || m_mine.count(h.cashbox->id) || (h.holder && h.holder->id == me);
            }
        if (reached != all)
            m_forbidden.insert(QStringLiteral("handovers:") + QString::number(all));

        // The ids the operations are called with: the first other user with each kind of record.
        m_foreign.today = f.today();
        m_foreign.category = categoryNamed(books, QStringLiteral("Ijaradan tushum"))->id;
        m_foreign.ids.own = m_cashDesk && !m_mine.empty() ? AccountRef{AccountType::Cashbox, *m_mine.begin(), {}} : kCash;
        m_foreign.ids.account = kBank;
        if (m_cashDesk)
            for (const AccountRef &a : books.accountRefs(raw()))
                if (a.type == AccountType::Cashbox && !m_mine.count(a.id) && m_user == QStringLiteral("kassir2"))
                    m_foreign.ids.account = a;
        // Each id that names a record out of the user's reach is noted as such. A cash desk or bank
        // account is not: the server refuses a cashier another's cashbox (CASHBOX_FORBIDDEN) and the
        // bank's money (ACCOUNT_FORBIDDEN) by name, as the cash desk's rules say.
        const auto outside = [this](const char *id, bool really) {
            if (really)
                m_outside.insert(QString::fromLatin1(id));
        };
        if (const MoneyRecord *payment = paymentOn(books, m_foreign.ids.account)) {
            m_foreign.ids.entry = payment->id;
            outside("entry", m_cashDesk);
        }
        for (const FakeShift &s : books.shifts(raw()))
            if (!m_cashDesk || !m_mine.count(s.boxId)) {
                m_foreign.ids.shift = s.id;
                outside("shift", m_cashDesk);
            }
        for (const AccountRef &a : books.accountRefs(raw()))
            if (m_cashDesk && a.type == AccountType::Cashbox && !m_mine.count(a.id)) {
                m_foreign.ids.box = m_foreign.ids.openBox = a.id;
            }
        for (const CashHandover &h : f.pack.handovers.raw(raw()))
            if (h.cashbox && (!m_cashDesk || !m_mine.count(h.cashbox->id))) {
                m_foreign.ids.handover = h.id;
                outside("handover", m_cashDesk);
            }
        for (const Marked &m : m_others) {
            if (m.draft && m_foreign.ids.draft == Others().ids.draft) {
                m_foreign.ids.draft = *m.draft;
                outside("draft", true);
            }
            if (m.exportId && m_foreign.ids.exportId == Others().ids.exportId) {
                m_foreign.ids.exportId = *m.exportId;
                outside("exportId", true);
            }
            if (m.attachment && m_foreign.ids.attachment == Others().ids.attachment) {
                m_foreign.ids.attachment = *m.attachment;
                outside("attachment", true);
            }
            if (m_foreign.ids.device == Others().ids.device) {
                m_foreign.ids.device = m.spareDevice;
                outside("device", true);
            }
            if (m.approval && m_foreign.ids.approval == Others().ids.approval) {
                m_foreign.ids.approval = *m.approval;
                outside("approval", !m_decides);
            }
        }
        m_foreign.ids.key = QStringLiteral("k-money");
        outside("key", true);
        m_foreign.ids.deviceUid = kSharedPc;
        m_foreign.deviceName = QStringLiteral("MARK-PC-") + m_user;
        m_foreign.pin = pinOf(m_user);
        m_foreign.payer = books.customers.front().id;

        // The same calls with ids nobody holds.
        m_nowhere = m_foreign;
        m_nowhere.ids.entry = 987654321;
        m_nowhere.ids.account = AccountRef{m_foreign.ids.account.type, 987, {}};
        m_nowhere.ids.shift = 987654;
        m_nowhere.ids.box = m_nowhere.ids.openBox = 987;
        m_nowhere.ids.handover = 987654;
        m_nowhere.ids.draft = QStringLiteral("d-nowhere");
        m_nowhere.ids.exportId = QStringLiteral("e-nowhere");
        m_nowhere.ids.attachment = 987654321;
        m_nowhere.ids.device = 987654;
        m_nowhere.ids.approval = 987654;
        m_nowhere.ids.key = QStringLiteral("k-nowhere");

        // The user's own, for the operations of their own things: the customer in hand is one with
        // open orders.
        m_own = m_foreign;
        m_own.ids.account = ownAccount(f);
        m_own.ids.entry = m_me.entry.value_or(0);
        m_own.ids.draft = m_me.draft.value_or(QString());
        m_own.ids.exportId = m_me.exportId.value_or(QString());
        m_own.ids.attachment = m_me.attachment.value_or(0);
        m_own.ids.device = m_me.spareDevice;
        m_own.ids.approval = m_me.approval.value_or(0);
        for (const FakeOrder &o : books.orders)
            if (o.open().isPositive())
                m_own.ids.customer = o.custId;
        m_othersAtRefresh = snapshot(nullptr);
    }

    // Signs the user in again, on their own device of the shared computer; the same when an
    // operation ended the session or signed another in.
    void signInAgain() { enterAs(m_api, m_user); }
    void keepSignedIn()
    {
        if (m_api.frame().me().id != m_me.userId || !m_api.token() || !m_api.unlockTicket())
            signInAgain();
    }
    // Whether the others' records are as they were at the last refresh: only a changed row of the
    // table touches them.
    bool othersUntouched() const { return snapshot(nullptr) == m_othersAtRefresh; }

    // Makes anew what the operations of the user's own things took: the draft deleted, the file
    // deleted, the spare computer revoked, the approval request cancelled.
    void refreshOwn()
    {
        keepSignedIn();
        DemoFrame &f = m_api.frame();
        const QString again = QStringLiteral("again-%1").arg(++m_calls);
        // A draft the last call changed is no longer at the version the calls name.
        const std::vector<DemoDraft> &drafts = f.drafts.raw(raw());
        if (m_me.draft && std::none_of(drafts.begin(), drafts.end(), [this](const DemoDraft &d) {
                return d.info.id == m_own.ids.draft && d.info.version == 1;
            }))
            if (const auto d = valueOf(m_api.createDraft(std::nullopt, testWriteKey(again), QStringLiteral("money"),
                                                         Json::object(), QStringLiteral("MARK-DRAFT-") + m_user)))
                m_own.ids.draft = d->id;
        if (m_me.attachment) {
            bool standing = false;
            for (const DemoAttachment &a : f.pack.attachments.raw(raw()))
                standing |= a.attachment.id == m_own.ids.attachment && !a.attachment.deletedAt;
            if (!standing)
                if (const auto a = valueOf(m_api.uploadAttachment(
                        AttachmentOwner{QStringLiteral("money"), m_own.ids.entry},
                        QByteArray("%PDF-1.4\nMARK-FILE-") + m_user.toLatin1() + QByteArray("\n"), QString(),
                        QStringLiteral("mark-") + m_user + QStringLiteral(".pdf"), testWriteKey(again),
                        QStringLiteral("receipt"), QString(), std::nullopt)))
                    m_own.ids.attachment = a->id;
        }
        for (const FakeDevice &d : f.devices.raw(raw()))
            if (d.id == m_own.ids.device && d.status != u"active")
                if (const auto spare = valueOf(m_api.registerDevice(QStringLiteral("x"), again,
                                                                    QStringLiteral("MARK-PC-") + m_user,
                                                                    QStringLiteral("x")))) {
                    m_own.ids.device = spare->id;
                    m_me.spareDevice = spare->id;
                    break;
                }
        for (const DemoApproval &a : f.closing.approvals)
            if (a.id == m_own.ids.approval && a.status != u"pending") {
                m_own.ids.approval = holdApproval(f, again, QStringLiteral("money.storno"));
                break;
            }
        m_othersAtRefresh = snapshot(nullptr);
    }

    static QStringList logins()
    {
        return {QStringLiteral("zevardor"), QStringLiteral("direktor"), QStringLiteral("kassir"),
                QStringLiteral("kassir2")};
    }

    const QString &user() const { return m_user; }
    FakeOrvApi &api() { return m_api; }
    bool runs(const Operation &op) const
    {
        const said::Operation *stated = said::operation(QLatin1String(op.name));
        return stated && (stated->runs & m_who);
    }

    // What the operation, called with the others' ids, did wrong.
    std::vector<std::string> judge(const Operation &op)
    {
        std::vector<std::string> wrong;
        const std::string who = m_user.toStdString();
        g_answers = Answers();
        m_foreign.taken.clear();
        m_foreign.keySuffix = m_nowhere.keySuffix = QStringLiteral("#%1").arg(++m_calls);
        const QString before = snapshot(&op);
        const std::optional<ApiError> answer = errorOf(op.call(m_api, m_foreign));
        const QSet<QString> forbidden = forbiddenIn(op);
        for (const QString &t : tokensOf(g_answers.text))
            if (forbidden.contains(t))
                wrong.push_back(told(who.c_str(), op.name, "answered with " + t.toStdString()));
        if (snapshot(&op) != before)
            wrong.push_back(told(who.c_str(), op.name, "changed another's record"));
        // Another's cash desk or the bank is refused to a cashier by name, before anything of it is
        // looked at.
        const std::set<QString> taken = m_foreign.taken;
        if (m_cashDesk && answer && answer->status != 403 && answer->status != 404 &&
            (taken.count(QStringLiteral("account")) || taken.count(QStringLiteral("box")) ||
             taken.count(QStringLiteral("openBox"))))
            wrong.push_back(told(who.c_str(), op.name,
                                 "looked into another's cash desk: " + answer->code.toStdString() + " " +
                                     answer->message.toStdString()));
        // An id out of reach answers as one nobody holds.
        if (std::any_of(taken.begin(), taken.end(), [&](const QString &id) { return outOfReach(id, op); }))
            if (const std::optional<std::string> d = differs(answer, errorOf(op.call(m_api, m_nowhere))))
                wrong.push_back(told(who.c_str(), op.name, "answered another's id with " + *d));
        return wrong;
    }

    // What the operation, called with the user's own ids, failed to reach of them.
    std::vector<std::string> judgeOwn(const Operation &op)
    {
        const std::string who = m_user.toStdString();
        const QString name = QLatin1String(op.name);
        QString wanted;
        if (name == u"drafts" || name == u"draft" || name == u"updateDraft")
            wanted = QStringLiteral("draft:") + m_own.ids.draft;
        else if (name == u"exportStatus")
            wanted = QStringLiteral("export:") + m_own.ids.exportId;
        else if (name == u"exportDownload")
            wanted = QStringLiteral("MARK-EXPORT-") + m_user;
        else if (name == u"attachments" && m_me.attachment)
            wanted = QStringLiteral("attachment:") + QString::number(m_own.ids.attachment);
        else if (name == u"attachmentDownload" && m_me.attachment)
            wanted = QStringLiteral("MARK-FILE-") + m_user;
        else if (name == u"devices")
            wanted = QStringLiteral("MARK-PC-") + m_user;
        else if (name == u"registerDevice")
            wanted = QStringLiteral("device:") + QString::number(m_me.device);
        else if (name == u"revokeDevice")
            wanted = QStringLiteral("device:") + QString::number(m_me.spareDevice);
        else if (name == u"unlock")
            wanted = QStringLiteral("unlock:ok");
        else if ((name == u"approvals" && !m_decides) || name == u"approval")
            // Who decides lists the requests waiting for them unless asked for their own.
            wanted = QStringLiteral("approval:") + QString::number(m_own.ids.approval);
        else if (name == u"approvalsSummary")
            wanted = QStringLiteral("mine:some");
        else if (name == u"auditLog")
            wanted = QStringLiteral("audit-by:") + m_me.name;
        else if (name == u"debtOrders")
            wanted = QStringLiteral("order:");
        // A user who may attach files made one; the others are refused by the file's own right.
        const bool attaches = m_me.attachment.has_value();
        const bool mustAnswer = !wanted.isEmpty() || name == u"createDraft" || name == u"deleteDraft" ||
                                name == u"createExport" || (attaches && name == u"uploadAttachment") ||
                                (attaches && name == u"deleteAttachment") || name == u"setPin" ||
                                name == u"cancelApproval";
        if (!mustAnswer || !runs(op))
            return {};
        g_answers = Answers();
        m_own.keySuffix = QStringLiteral("#%1").arg(++m_calls);
        if (const std::optional<ApiError> e = errorOf(op.call(m_api, m_own)))
            return {told(who.c_str(), op.name,
                         "refused the user's own: " + e->code.toStdString() + " " + e->message.toStdString())};
        if (!wanted.isEmpty() && !g_answers.text.contains(wanted))
            return {told(who.c_str(), op.name, "did not answer with the user's own " + wanted.toStdString())};
        if (name == u"deleteDraft")
            for (const DemoDraft &d : m_api.frame().drafts.raw(raw()))
                if (d.info.id == m_own.ids.draft)
                    return {told(who.c_str(), op.name, "left the user's own draft")};
        return {};
    }

private:
    bool foreign(const AccountRef &a) const
    {
        return m_cashDesk && !(a.type == AccountType::Cashbox && m_mine.count(a.id));
    }
    bool adminOfDevices(const Operation &op) const
    {
        return m_director && (QLatin1String(op.name) == u"adminDevices" || QLatin1String(op.name) == u"adminRevokeDevice");
    }
    // Whether the id an operation took names a record the user may not reach through it.
    bool outOfReach(const QString &id, const Operation &op) const
    {
        return m_outside.count(id) && !(id == u"device" && adminOfDevices(op));
    }
    QSet<QString> forbiddenIn(const Operation &op) const
    {
        QSet<QString> out = m_forbidden;
        // The director reads the whole audit trail, which names others' computers.
        if (!adminOfDevices(op) && !(m_director && QLatin1String(op.name) == u"auditLog"))
            out.unite(m_devices);
        if (!m_decides)
            out.unite(m_approvals);
        if (!m_director && QLatin1String(op.name) == u"auditLog")
            out.unite(m_actors);
        if (QLatin1String(op.name) == u"commandStatus")
            out.unite(m_keys);
        return out;
    }

    // What no operation may change: the others' records as they stand (their devices but for the
    // administration's own operations).
    QString snapshot(const Operation *op) const
    {
        const DemoFrame &f = m_api.frame();
        const FakeData &books = f.ledger;
        // The judged user's, whoever an operation signed in.
        const qint64 me = m_me.userId;
        QStringList out;
        for (const AccountRef &a : books.accountRefs(raw()))
            if (foreign(a)) {
                qint64 reversed = 0;
                qint64 count = 0;
                for (const MoneyRecord &r : books.records(raw()))
                    if (r.account == a) {
                        ++count;
                        reversed += r.status == MoneyStatus::Reversed;
                    }
                out << a.key() + u' ' + books.balanceOf(raw(), a).toDecimalString() + u' ' + QString::number(count) +
                           u' ' + QString::number(reversed);
            }
        for (const DemoDraft &d : f.drafts.raw(raw()))
            if (d.maker != me)
                out << d.info.id + u' ' + QString::number(d.info.version);
        for (const DemoAttachment &a : f.pack.attachments.raw(raw()))
            if (a.maker != me)
                out << QString::number(a.attachment.id) + (a.attachment.deletedAt ? u'x' : u'-');
        for (const DemoExport &e : f.exports.raw(raw()))
            if (e.maker != me)
                out << e.job.id;
        if (!op || !adminOfDevices(*op))
            for (const FakeDevice &d : f.devices.raw(raw()))
                if (d.userId != me)
                    out << QString::number(d.id) + d.status + d.name + d.pin.value_or(QString()) +
                               QString::number(d.failedPins);
        for (const CashHandover &h : f.pack.handovers.raw(raw()))
            if (h.cashbox && foreign(AccountRef{AccountType::Cashbox, h.cashbox->id, {}}))
                out << h.number + h.status;
        for (const FakeShift &s : books.shifts(raw()))
            if (foreign(AccountRef{AccountType::Cashbox, s.boxId, {}}))
                out << QString::number(s.id) + s.diffStatus.value_or(QString()) + (s.closeTime ? u'c' : u'o');
        if (!m_decides)
            for (const DemoApproval &a : f.closing.approvals)
                if (a.requestedBy != me)
                    out << QString::number(a.id) + a.status;
        return out.join(u'\n');
    }

    QString m_user;
    FakeClock m_clock;
    FakeOrvApi m_api;
    std::vector<Marked> m_others;
    Marked m_me;
    bool m_cashDesk = false;
    bool m_director = false;
    bool m_decides = false;
    said::Who m_who = said::Nobody;
    std::set<qint64> m_mine;
    QSet<QString> m_forbidden;
    QSet<QString> m_devices;
    QSet<QString> m_approvals;
    QSet<QString> m_actors;
    QSet<QString> m_keys;
    std::set<QString> m_outside;
    qint64 m_calls = 0;
    QString m_othersAtRefresh;
    Others m_foreign;
    Others m_nowhere;
    Others m_own;
};

namespace {

// Whether an operation's answer must be described for the reach test to read it: every operation a
// cashier may reach with some right, whose records a cash desk's reach decides.
bool describes(const Operation &op)
{
    const said::Operation *stated = said::operation(QLatin1String(op.name));
    return stated && !stated->firmBooks;
}

} // namespace

TEST(AccessTable, NoAnswerHoldsAnotherUsersRecord)
{
    for (const QString &user : ReachWorld::logins()) {
        ReachWorld world(user);
        for (const Operation &op : operations()) {
            for (const std::string &wrong : world.judge(op))
                ADD_FAILURE() << wrong;
            if (describes(op)) {
                EXPECT_TRUE(g_answers.unknown.isEmpty())
                    << op.name << " answered with a type the oracle cannot read: "
                    << g_answers.unknown.join(u' ').toStdString();
            }
        }
        // The calls above end with the session's own end and another's sign-in.
        world.signInAgain();
        for (const Operation &op : operations())
            for (const std::string &wrong : world.judgeOwn(op))
                ADD_FAILURE() << wrong;
    }
}

} // namespace every_operation_test

namespace orv::test {

using every_operation_test::DemoUser;
using every_operation_test::ReachWorld;
using every_operation_test::UserServer;

struct AccessJudges::Worlds
{
    std::vector<std::pair<DemoUser, std::unique_ptr<UserServer>>> servers;
    std::unique_ptr<UserServer> granted;
    std::vector<std::unique_ptr<ReachWorld>> reach;
};

AccessJudges::AccessJudges()
{
    rebuild();
}

AccessJudges::~AccessJudges() = default;

void AccessJudges::rebuild()
{
    m = std::make_unique<Worlds>();
    for (const DemoUser &user : every_operation_test::demoUsers())
        m->servers.emplace_back(user, std::make_unique<UserServer>(QString::fromLatin1(user.login)));
    m->granted = std::make_unique<UserServer>(QStringLiteral("kassir"), every_operation_test::everyRight());
    for (const QString &login : ReachWorld::logins()) {
        m->reach.push_back(std::make_unique<ReachWorld>(login));
        m->reach.back()->signInAgain();
    }
}

void AccessJudges::refresh()
{
    for (auto &[user, server] : m->servers)
        server->keepSignedIn();
    m->granted->keepSignedIn();
    // A server on which a changed row touched another's records (a computer's PIN set to the user's)
    // is made anew: the next judging must not stand on what the change did.
    for (std::unique_ptr<ReachWorld> &world : m->reach) {
        if (!world->othersUntouched()) {
            world = std::make_unique<ReachWorld>(world->user());
            world->signInAgain();
        }
        world->refreshOwn();
    }
}

std::vector<std::string> AccessJudges::judge(const QString &operation, bool *reached)
{
    using namespace every_operation_test;
    const Operation *op = operationNamed(operation);
    const said::Operation *stated = said::operation(operation);
    if (!op || !stated)
        return {operation.toStdString() + " is not called or not stated"};
    std::vector<std::string> wrong;
    qint64 asked = 0;
    const auto add = [&wrong](std::vector<std::string> more) {
        wrong.insert(wrong.end(), more.begin(), more.end());
    };
    for (auto &[user, server] : m->servers) {
        const qint64 before = server->api.frame().reachesDecided();
        add(judgeRuns(*server, user.login, stated->runs & user.who, *op));
        asked += server->api.frame().reachesDecided() - before;
    }
    add(judgeRuns(*m->granted, "kassir with every right", !stated->firmBooks, *op));
    for (const std::unique_ptr<ReachWorld> &world : m->reach) {
        const qint64 before = world->api().frame().reachesDecided();
        add(world->judge(*op));
        add(world->judgeOwn(*op));
        asked += world->api().frame().reachesDecided() - before;
    }
    if (reached)
        *reached = asked > 0;
    return wrong;
}

} // namespace orv::test
