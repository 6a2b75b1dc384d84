// Every write of the access table records one audit entry, written by the frame under the row's
// action, naming the record as its own screen names it. The cases are enumerated against the table:
// a write row without a case fails the test, so a new write cannot go unaudited.
#include "access_judges.h"
#include "access_said.h"
#include "api/demo/demo_access.h"
#include "api/demo/demo_pack_state.h"
#include "api/models/accountable_advances.h"
#include "api/models/accountant.h"
#include "api/models/alerts.h"
#include "api/models/approvals.h"
#include "api/models/attachments.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/models/cash_handovers.h"
#include "api/models/cashier.h"
#include "api/models/collections.h"
#include "api/models/contracts.h"
#include "api/models/debts.h"
#include "api/models/expense_templates.h"
#include "api/models/expenses.h"
#include "api/models/face.h"
#include "api/models/installments.h"
#include "api/models/material_config.h"
#include "api/models/money_drafts.h"
#include "api/models/nettings.h"
#include "api/models/notifications.h"
#include "api/models/opening_balance.h"
#include "api/models/outflow.h"
#include "api/models/payroll.h"
#include "api/models/period_close.h"
#include "api/models/referral.h"
#include "api/models/search_export.h"
#include "api/models/security_records.h"
#include "api/models/settings_admin.h"
#include "api/models/supplies.h"
#include "bank_line_fixture.h"
#include "l10n/coded_text.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "write_keys.h"
#include "lang_guard.h"
#include "api/models/audit_words.h"
#include "api/demo/demo_close_state.h"

#include <QRegularExpression>

#include <QUuid>

#include <map>

namespace audit_every_write_test {

using namespace orv;
using namespace orv::test;

// What the test expects the entry to name: the kind of record, its id, and what users know it by.
struct Named
{
    // Compared with the entry's entityType on every write that completes. The default empty kind
    // is returned only by cases listed in neverDone(), where runCases moves on before it looks at
    // the result. Any other case has to fill it in, or its entry is reported as naming the wrong
    // kind.
    QString kind;
    // Left empty, the id is not compared at all; it does not mean that the entry must lack one.
    // The transfer, the payroll batch and the closed day use this, since they are known by their
    // accounts, month or date instead. Wherever a record has an id, give it: it proves the entry
    // points at the record the write touched.
    std::optional<qint64> id = std::nullopt;
    // The least the entry's "object" detail must hold. Each key listed here must be there with an
    // equal value, while further keys in the entry are accepted. For the first createMoney, both
    // "number" and "amount" = "90000.00" must match; an amount missing from the entry reads as
    // null and is reported. An empty object checks nothing.
    Json name = Json::object();
};

// The cases are lambdas outside the fixture: what they use of it is public.
class AuditEveryWrite : public BankLineTest
{
public:
    using BankLineTest::addImport;
    using BankLineTest::addLine;
    using BankLineTest::addRecord;
    using BankLineTest::books;
    using BankLineTest::line;
    using DemoTest::api;
    using DemoTest::frame;
    using DemoTest::ledger;
    using DemoTest::unlockAs;

    // Fixed, because some cases spell out the day that follows from it: closeDay closes today
    // minus one and expects the literal "2026-03-17", and unpaidSalary() looks for February 2026
    // as last month. Moving this date means moving those literals with it.
    const QDate today{2026, 3, 18};

    // A fresh random key on each call, so that no write can be taken for a repeat of an earlier
    // one. A test that wants a repeat keeps the key's text itself and passes it to testWriteKey
    // twice, as the tests of approved writes do.
    static WriteKey newKey() { return testWriteKey(QUuid::createUuid().toString()); }
    // Builds the one-key form of Named::name. The text is turned into UTF-8, so names with letters
    // such as "ʻ" compare equal to what the entry holds only if the entry was written from the
    // same characters.
    static Json named(const char *key, const QString &value) { return Json{{key, value.toStdString()}}; }

    MoneyDraft cashIn(const AccountRef &account, const Money &amount)
    {
        // A plain inflow that belongs to no customer. The refund case starts from it and then
        // turns it into a customer's payment: it sets CustomerIn and a customer and clears the
        // category. A field added here therefore reaches that case as well.
        MoneyDraft d;
        d.operationType = OperationType::OtherIn;
        d.account = account;
        // The method follows from the account: a cashbox takes cash, and any other account type
        // counts as a bank transfer. That lets one helper serve both bank3 and cashbox1 without
        // the case having to choose.
        d.method = account.type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Bank;
        d.amount = amount;
        d.date = today;
        // The category is found by its name and dereferenced at once, so the demo ledger must hold
        // one called exactly "Ijaradan tushum". Renaming it in the seed breaks each case that
        // takes money in through this helper.
        d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Ijaradan tushum"))->id;
        return d;
    }
    PayDraft pay(const AccountRef &account, const Money &amount)
    {
        // Holds just account, amount and day; other fields keep their defaults. Shared by
        // payExpense, paySalary and returnAdvance, which add the target's id as a separate
        // argument.
        PayDraft d;
        d.account = account;
        d.amount = amount;
        d.date = today;
        return d;
    }
    // The seeded handover with this number.
    const CashHandover &handover(const char *number)
    {
        // The handovers are read straight from the frame's state below and not through an API
        // call, so the seed is asked for first. The same holds for collections, where the
        // assignCollection case makes this call itself before it takes the first item.
        demoPackSeed(frame());
        for (const CashHandover &h : frame().pack.handovers.raw(raw()))
            if (h.number == QLatin1String(number))
                return h;
        // An unknown number gives the first handover, so the list must not be empty. What comes
        // back is a reference into the frame's list; the cases copy id, number and amount out of
        // it before they await a write that may change that list.
        return frame().pack.handovers.raw(raw()).front();
    }
    // An order of the seed still open, with its open amount.
    const FakeOrder &openOrder()
    {
        // The due date is optional and is tested before it is read. It must lie strictly after
        // today, so an order due today or without a date is passed over. The case changePaymentDue
        // sets the date to today plus 20, which still satisfies this test, so the later
        // saveInstallments case can land on the same order.
        for (const FakeOrder &o : ledger().orders)
            if (o.open().isPositive() && o.due && *o.due > today)
                return o;
        // Reached when no order qualifies; the ledger must hold at least one order. Callers copy
        // the id and number before awaiting, as the reference points into the ledger's own list.
        return ledger().orders.front();
    }
    // The first payroll row of last month with something left to pay.
    const FakePayroll &unpaidSalary()
    {
        // Strictly more than 1000 must remain, since paySalary and payBatch each pay 1000 from the
        // row found here. A row with 2500 left would serve both: 1500 remain after the first
        // payment and 500 after the second, when it no longer qualifies. Each case searches anew,
        // so two cases may get different rows.
        for (const FakePayroll &p : ledger().payroll)
            if (p.year == 2026 && p.month == 2 && p.remaining() > Money::som(1000) && p.status != u"draft")
                return p;
        // The payroll must not be empty. A row returned from here may be of another month, while
        // the payslip and batch cases expect the month "2026-02" in their entries.
        return ledger().payroll.front();
    }

    // Ids the cases hand on to each other.
    std::map<std::string, qint64> ids;
    // The same hand-over for text: the entry's number, the draft's id, the recovery code, the
    // opening day. Both maps are read with operator[], which makes a missing key on the spot and
    // yields 0 or an empty string. A case moved ahead of the one that fills its key therefore
    // writes to id 0 instead of stopping with an error.
    std::map<std::string, QString> texts;
};

using Write = QCoro::Task<Named> (*)(AuditEveryWrite &t, FakeOrvApi &a);
// One write to perform and the user who performs it. The write is a plain function pointer, so its
// lambda can capture nothing and reaches the fixture through its parameter. That matters for
// coroutines: a captured value would live in the lambda object and not in the coroutine, and could
// be gone when the coroutine resumes.
struct Case
{
    // The name under which the statement and the access table know the write. It need not be
    // unique: releaseOrder, unlock and setPin each have two cases, and runCases gathers the
    // findings of both under the one name.
    const char *operation;
    // Put straight into the frame's currentUserId before the write, with no sign-in of its own.
    // The session opened at the start of the test stays in use until a case such as lock or logout
    // changes it.
    qint64 user;
    // Performs the write and returns what its entry should name. It may run other writes first to
    // get a record to work on, but the one under test must come last, because runCases judges the
    // last entry added. A refusal is left to escape as an ApiError.
    Write write;
    // The write done the first time, which records the operation's first action (a PIN set up).
    bool first = false;
};

// The writes the demo cannot complete, with the reason; each still has a case that shows the refusal
// records nothing.
const std::map<QString, const char *> &neverDone()
{
    // For these operations runCases turns its expectation round: an ApiError must come and no
    // entry may be added. A write that starts to succeed is reported as "was done after all", so
    // an operation cannot stay in this list unnoticed once the demo learns to complete it.
    static const std::map<QString, const char *> out{
        {QStringLiteral("meetingJoin"), "the demo has no media server"},
        {QStringLiteral("settleBankLine"), "the demo holds no transit account"},
        {QStringLiteral("recalculateReferralReward"), "left to the live server"},
        {QStringLiteral("cancelOutflowConfirmation"), "the demo never asks for a phone confirmation"},
    };
    return out;
}

// User ids of the demo. Besides choosing who runs a case, they serve as expected values: the login
// case runs as the accountant and expects the entry to name user 508, and the approval test
// compares kDirector with the requester to pick the second person.
constexpr qint64 kAccountant = 501;
constexpr qint64 kDirector = 1;
constexpr qint64 kCashier = 508;

// The body is taken as variadic arguments because the preprocessor splits at each comma outside
// parentheses, braces included; __VA_ARGS__ puts the pieces together again with their commas. The
// return type is spelled out so that the lambda becomes a coroutine of the type Write points to.
// Q_UNUSED is there for bodies that use only the API, such as the one for lock.
#define ORV_WRITE_AS(op, user, first, ...)                                                                    \
    Case{op, user,                                                                                              \
         [](AuditEveryWrite &t, FakeOrvApi &a) -> QCoro::Task<Named> {                                          \
             Q_UNUSED(t);                                                                                       \
             __VA_ARGS__                                                                                        \
         },                                                                                                     \
         first}
// The usual form: the entry is expected under the operation's ordinary action. ORV_WRITE_AS with
// true is for the cases that expect its first action: a PIN set up, a PIN typed again on an open
// screen, a release sent for approval.
#define ORV_WRITE(op, user, ...) ORV_WRITE_AS(op, user, false, __VA_ARGS__)

// In the order they run on one server: a write may use what an earlier one made, and the writes that end
// the session come last.
std::vector<Case> cases()
{
    // Built anew on each call; nothing runs until runCases calls a case's write. Chains run
    // through the list: createMoney's entry is later reversed by storno and gets the attachment,
    // createBankImport's file is mapped, committed and matched, and order 99102 is blocked,
    // unblocked, asked about and then sent for approval. Insert a new case after whatever it needs
    // and before logout.
    return {
        // The cash book.
        ORV_WRITE("createMoney", kAccountant,
                  const MoneyRecord r = co_await a.createMoney(t.cashIn(FakeData::bank3(), Money::som(90000)),
                                                               AuditEveryWrite::newKey());
                  t.ids["entry"] = r.id; t.texts["entry"] = r.number;
                  // Known by its number and its amount, as the journal lists it.
                  co_return Named{QStringLiteral("money_record"), r.id,
                                  Json{{"number", r.number.toStdString()}, {"amount", "90000.00"}}};),
        ORV_WRITE("receiptPdf", kAccountant,
                  const MoneyRecord r = co_await a.createMoney(t.cashIn(FakeData::cashbox1(), Money::som(15000)),
                                                               AuditEveryWrite::newKey());
                  co_await a.receiptPdf(r.id);
                  co_return Named{QStringLiteral("money_record"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("ownerMoney", kDirector, OwnerMoneyDraft d; d.kind = Direction::Inflow;
                  d.account = FakeData::bank3(); d.amount = Money::som(50000); d.date = t.today;
                  const MoneyRecord r = co_await a.ownerMoney(d, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("money_record"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("transfer", kAccountant,
                  const TransferDraft d(FakeData::bank3(), FakeData::cashbox1(), Money::som(20000), t.today, QString());
                  co_await a.transfer(d, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("transfer"), std::nullopt,
                                  Json{{"from", FakeData::bank3().name.toStdString()},
                                       {"to", FakeData::cashbox1().name.toStdString()}}};),
        ORV_WRITE("refund", kAccountant, MoneyDraft in = t.cashIn(FakeData::bank3(), Money::som(30000));
                  in.operationType = OperationType::CustomerIn; in.expenseCategoryId.reset();
                  in.customerId = t.ledger().customers.front().id;
                  const MoneyRecord paid = co_await a.createMoney(in, AuditEveryWrite::newKey());
                  RefundDraft d; d.paymentId = paid.id; d.amount = Money::som(10000); d.account = FakeData::bank3();
                  d.date = t.today; d.reason = QStringLiteral("Mijoz qaytardi");
                  const MoneyRecord r = co_await a.refund(d, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("money_record"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("storno", kAccountant,
                  const MoneyRecord r = co_await a.storno(t.ids["entry"], AuditEveryWrite::newKey(),
                                                          QStringLiteral("xato yozuv"));
                  co_return Named{QStringLiteral("money_record"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("setMethod", kAccountant, PostingExtras unset; unset.method = PayMethod::Unset;
                  const MoneyRecord plain = t.books().addRecord(raw(), FakeData::cashbox1(), Money::som(700),
                                                                 QStringLiteral("x"), t.today, OperationType::OtherIn,
                                                                 unset);
                  const MoneyRecord r = co_await a.setMethod(plain.id, PayMethod::Card);
                  co_return Named{QStringLiteral("money_record"), plain.id,
                                  AuditEveryWrite::named("number", plain.number)};),
        ORV_WRITE("requestEntryChange", kCashier,
                  const MoneyRecord *mine = nullptr;
                  for (const MoneyRecord &r : t.ledger().records(raw())) if (r.account == FakeData::cashbox1()) mine = &r;
                  const qint64 id = mine->id; const QString number = mine->number;
                  co_await a.requestEntryChange(QStringLiteral("cancel"), id, QStringLiteral("payments"), std::nullopt,
                                                QStringLiteral("ikki marta"));
                  co_return Named{QStringLiteral("money_record"), id, AuditEveryWrite::named("number", number)};),
        ORV_WRITE("createDraft", kAccountant,
                  const DraftInfo d = co_await a.createDraft(Money::som(5), AuditEveryWrite::newKey(),
                                                             QStringLiteral("money"), Json::object(), QStringLiteral("x"));
                  t.texts["draft"] = d.id; co_return Named{QStringLiteral("draft")};),
        ORV_WRITE("updateDraft", kAccountant,
                  co_await a.updateDraft(t.texts["draft"], std::nullopt, AuditEveryWrite::newKey(), Json::object(),
                                         QStringLiteral("y"), 1);
                  co_return Named{QStringLiteral("draft")};),
        ORV_WRITE("deleteDraft", kAccountant, co_await a.deleteDraft(t.texts["draft"]);
                  co_return Named{QStringLiteral("draft")};),
        ORV_WRITE("approveShiftDiff", kAccountant, qint64 shift = 0;
                  for (const FakeShift &s : t.ledger().shifts(raw())) if (s.diffStatus == QStringLiteral("pending")) shift = s.id;
                  co_await a.approveShiftDiff(shift, std::nullopt, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("cash_shift"), shift,
                                  AuditEveryWrite::named("name", FakeData::cashbox1().name)};),
        ORV_WRITE("openShift", kAccountant, qint64 box = 0;
                  for (const AccountRef &r : t.ledger().accountRefs(raw()))
                      if (r.type == AccountType::Cashbox && !t.ledger().openShiftOf(raw(), r.id) &&
                          !t.ledger().archivedCashboxes.count(r.id)) box = r.id;
                  const AccountRef ref{AccountType::Cashbox, box, {}};
                  Money counted = t.ledger().balanceOf(raw(), ref);
                  for (const FakeShift &s : t.ledger().shifts(raw()))
                      if (s.boxId == box && s.diffStatus == QStringLiteral("pending"))
                          counted += t.ledger().shiftModel(s).diff.value_or(Money());
                  const Shift opened = co_await a.openShift(box, counted, AuditEveryWrite::newKey());
                  t.ids["shift"] = opened.id;
                  co_return Named{QStringLiteral("cash_shift"), opened.id,
                                  AuditEveryWrite::named("name", t.ledger().cashboxes(raw()).at(box).ref.name)};),
        ORV_WRITE("closeShift", kAccountant, const qint64 id = t.ids["shift"]; qint64 box = 0; Money expected;
                  for (const FakeShift &s : t.ledger().shifts(raw()))
                      if (s.id == id) { box = s.boxId; expected = t.ledger().shiftModel(s).expectedBalance; }
                  co_await a.closeShift(id, expected, std::nullopt, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("cash_shift"), id,
                                  AuditEveryWrite::named("name", t.ledger().cashboxes(raw()).at(box).ref.name)};),
        ORV_WRITE("createCategory", kAccountant,
                  const Category c = co_await a.createCategory(Direction::Outflow, QStringLiteral("Boshqa"),
                                                               QStringLiteral("Tozalash"), false);
                  t.ids["category"] = c.id;
                  co_return Named{QStringLiteral("category"), c.id, AuditEveryWrite::named("name", c.name)};),
        ORV_WRITE("updateCategory", kAccountant, CategoryUpdate u; u.name = QStringLiteral("Tozalik");
                  const Category c = co_await a.updateCategory(t.ids["category"], u);
                  co_return Named{QStringLiteral("category"), c.id, AuditEveryWrite::named("name", QStringLiteral("Tozalik"))};),
        ORV_WRITE("createExpense", kAccountant, ExpenseDraft d;
                  d.expenseCategoryId = categoryNamed(t.ledger(), QStringLiteral("Elektr"))->id; d.amount = Money::som(1000);
                  d.date = t.today.addDays(-2); d.dueDate = t.today.addDays(10);
                  d.supplierId = t.ledger().suppliers.front().id; d.description = QStringLiteral("Svet");
                  const Expense e = co_await a.createExpense(d, AuditEveryWrite::newKey());
                  t.ids["expense"] = e.id;
                  co_return Named{QStringLiteral("expense"), e.id, AuditEveryWrite::named("number", e.number())};),
        ORV_WRITE("payExpense", kAccountant,
                  const MoneyRecord r = co_await a.payExpense(t.ids["expense"], t.pay(FakeData::bank3(), Money::som(400)),
                                                              AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("money_record"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("sendCashierTransfer", kAccountant, CashierTransferDraft d; d.from = QStringLiteral("bank:3");
                  d.amount = 150000; d.comment = QStringLiteral("kartaga");
                  co_await a.sendCashierTransfer(d, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("bank")};),
        ORV_WRITE("saveMaterialRequestConfig", kDirector, MaterialConfigChange c; c.markupPercent = 12;
                  co_await a.saveMaterialRequestConfig(c); co_return Named{QStringLiteral("accounting")};),
        // Payroll, advances and debts.
        ORV_WRITE("paySalary", kAccountant, const FakePayroll &row = t.unpaidSalary(); const qint64 id = row.id;
                  const PayrollRow r = co_await a.paySalary(id, t.pay(FakeData::bank3(), Money::som(1000)),
                                                            AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("salary"), id, AuditEveryWrite::named("employee", r.employee.name)};),
        ORV_WRITE("payslipPdf", kAccountant, const FakePayroll &row = t.unpaidSalary(); const qint64 id = row.id;
                  co_await a.payslipPdf(id);
                  co_return Named{QStringLiteral("salary"), id,
                                  Json{{"employee", t.ledger().employee(row.empId)->name.toStdString()},
                                       {"month", "2026-02"}}};),
        ORV_WRITE("payBatch", kAccountant, const FakePayroll &row = t.unpaidSalary();
                  std::vector<PayBatchLine> items{PayBatchLine{row.id, Money::som(1000)}};
                  co_await a.payBatch(2026, 2, FakeData::bank3(), t.today, std::nullopt, items, false,
                                      AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("payroll"), std::nullopt, Json{{"month", "2026-02"}}};),
        ORV_WRITE("giveAdvance", kAccountant, AdvanceDraft d; d.userId = 503; d.amount = Money::som(100);
                  d.account = FakeData::bank3(); d.date = QDate(2026, 3, 10); d.periodYear = 2026; d.periodMonth = 3;
                  const Advance r = co_await a.giveAdvance(d, AuditEveryWrite::newKey());
                  t.ids["advance"] = r.id;
                  co_return Named{QStringLiteral("advance"), r.id, AuditEveryWrite::named("number", r.number())};),
        ORV_WRITE("returnAdvance", kAccountant,
                  const Advance r = co_await a.returnAdvance(t.ids["advance"], t.pay(FakeData::bank3(), Money::som(10)),
                                                             AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("advance"), r.id, AuditEveryWrite::named("number", r.number())};),
        ORV_WRITE("voidAdvance", kAccountant, AdvanceDraft d; d.userId = 503; d.amount = Money::som(100);
                  d.account = FakeData::bank3(); d.date = QDate(2026, 3, 10); d.periodYear = 2026; d.periodMonth = 3;
                  const Advance given = co_await a.giveAdvance(d, AuditEveryWrite::newKey());
                  const Advance r = co_await a.voidAdvance(given.id, AuditEveryWrite::newKey(), QStringLiteral("xato"));
                  co_return Named{QStringLiteral("advance"), r.id, AuditEveryWrite::named("number", r.number())};),
        ORV_WRITE("changePaymentDue", kAccountant, const FakeOrder &o = t.openOrder(); const qint64 id = o.id;
                  const QString number = o.number;
                  co_await a.changePaymentDue(id, t.today.addDays(20), AuditEveryWrite::newKey(),
                                              QStringLiteral("Mijoz bilan kelishildi"));
                  co_return Named{QStringLiteral("order"), id, AuditEveryWrite::named("number", number)};),
        ORV_WRITE("createExport", kAccountant,
                  co_await a.createExport(QStringLiteral("money"), QStringLiteral("csv"), Json::object(),
                                          AuditEveryWrite::newKey());
                  // Named by its title in the reader's language, not by its wire id.
                  co_return Named{QStringLiteral("export"), std::nullopt,
                                  Json{{"report", codedText("nav.money").toStdString()}, {"format", "csv"}}};),
        // The bank: a statement read, mapped and committed, its lines matched and posted.
        ORV_WRITE("createBankImport", kAccountant,
                  const QByteArray file("Kun;Hujjat;Kontragent;Kirim;Chiqim;Maqsad\n"
                                        "16.03.2026;11;Aziz Savdo;300 000,00;;toʻlov\n");
                  const BankImport i = co_await a.createBankImport(3, file, QStringLiteral("v.csv"), QStringLiteral("csv"),
                                                                   AuditEveryWrite::newKey());
                  t.ids["import"] = i.id;
                  co_return Named{QStringLiteral("bank_import"), i.id, AuditEveryWrite::named("name", QStringLiteral("v.csv"))};),
        ORV_WRITE("updateBankImportMapping", kAccountant,
                  const OrderedMap<QString> columns{{"date", "Kun"}, {"credit", "Kirim"}, {"debit", "Chiqim"},
                                                    {"purpose", "Maqsad"}, {"counterparty", "Kontragent"},
                                                    {"doc_number", "Hujjat"}, {"currency", ""}};
                  const BankImport i = co_await a.updateBankImportMapping(t.ids["import"], columns,
                                                                          AuditEveryWrite::newKey(), Json::object());
                  co_return Named{QStringLiteral("bank_import"), i.id};),
        ORV_WRITE("commitBankImport", kAccountant,
                  const BankImport i = co_await a.commitBankImport(t.ids["import"], false, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("bank_import"), i.id};),
        ORV_WRITE("autoMatchBankImport", kAccountant,
                  co_await a.autoMatchBankImport(t.ids["import"], AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("bank_import"), t.ids["import"]};),
        ORV_WRITE("cancelBankImport", kAccountant,
                  const QByteArray file("Kun;Kirim\n16.03.2026;1 000,00\n");
                  const BankImport up = co_await a.createBankImport(3, file, QStringLiteral("w.csv"), QStringLiteral("csv"),
                                                                    AuditEveryWrite::newKey());
                  const BankImport i = co_await a.cancelBankImport(up.id, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("bank_import"), i.id};),
        ORV_WRITE("matchBankLine", kAccountant, const qint64 line = t.addLine({.amount = Money::som(500)});
                  const MoneyRecord r = t.addRecord(FakeData::bank3(), Money::som(500), QDate(2026, 3, 10));
                  t.ids["line"] = line;
                  std::vector<MatchPart> parts{MatchPart{r.id, Money::som(500)}};
                  const BankLine l = co_await a.matchBankLine(line, std::move(parts), AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("bank_line"), l.id};),
        ORV_WRITE("unmatchBankLine", kAccountant,
                  co_await a.unmatchBankLine(t.ids["line"], AuditEveryWrite::newKey(), QStringLiteral("notoʻgʻri"),
                                             std::nullopt);
                  co_return Named{QStringLiteral("bank_line"), t.ids["line"]};),
        ORV_WRITE("postBankLine", kAccountant,
                  const qint64 line = t.addLine({.amount = Money::som(100), .counterparty = QStringLiteral("Beta"),
                                                 .purpose = QStringLiteral("Nomaʼlum")});
                  BankPostDraft d; d.operationType = QStringLiteral("suspense");
                  const BankLine l = co_await a.postBankLine(line, d, AuditEveryWrite::newKey());
                  t.ids["suspenseLine"] = line; t.ids["suspense"] = l.matches[0].paymentId;
                  co_return Named{QStringLiteral("bank_line"), l.id};),
        ORV_WRITE("reclassifyBankLine", kAccountant, t.frame().closing.lockedUntil.reset(); BankPostDraft d;
                  d.operationType = QStringLiteral("customer_in"); d.customerId = t.ledger().customers.front().id;
                  d.version = 2;
                  const BankLine l = co_await a.reclassifyBankLine(t.ids["suspenseLine"], t.ids["suspense"], d,
                                                                   AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("bank_line"), l.id};),
        ORV_WRITE("settleBankLine", kAccountant,
                  co_await a.settleBankLine(t.ids["line"], Money::som(1), Money::som(2), AuditEveryWrite::newKey(), 1);
                  co_return Named{};),
        // Reconciliation, close and approvals.
        ORV_WRITE("approveBankReconciliation", kAccountant, const QDate from(2026, 3, 25); const QDate to(2026, 3, 27);
                  const Money opening = t.ledger().accountOpeningAt(raw(), FakeData::bank3(), from);
                  const Money closing = t.ledger().accountOpeningAt(raw(), FakeData::bank3(), to.addDays(1));
                  t.addImport(77, QStringLiteral("committed"), 3,
                              {{QStringLiteral("from"), Fmt::iso(from)}, {QStringLiteral("to"), Fmt::iso(to)},
                               {QStringLiteral("opening"), opening.toDecimalString()},
                               {QStringLiteral("closing"), closing.toDecimalString()}});
                  for (const MoneyRecord &r : t.ledger().records(raw()))
                      if (r.account == FakeData::bank3() && r.date.date() >= from && r.date.date() <= to &&
                          r.status == MoneyStatus::Posted) {
                          // Gives each posted record of bank3 from 25 to 27 March a statement line
                          // of the same direction, amount and day, so statement and books agree
                          // item by item. The import's balances come from the ledger too: closing
                          // is the opening balance of 28 March, which is the balance at the end of
                          // the 27th.
                          const qint64 line = t.addLine({.direction = r.direction, .amount = r.amount,
                                                         .date = r.date.date(), .importId = 77});
                          // The match is written straight into the demo's state and not through
                          // matchBankLine, so it leaves no audit entry of its own and needs no
                          // separate write key for each line.
                          DemoLineMatch m;
                          m.paymentId = r.id;
                          // Match amounts carry a sign here, while the record holds its amount
                          // beside a direction: an inflow of 500 is matched as 500, an outflow of
                          // 500 as -500. Without the sign an outflow's match would count in the
                          // opposite direction to its line.
                          m.amount = r.direction == Direction::Inflow ? r.amount : -r.amount;
                          // Looked up by id through the fixture after the line was added; the
                          // local variable of the same name is only that id, hence the explicit t.
                          t.line(line).matches.push_back(m);
                      }
                  co_await a.approveBankReconciliation(FakeData::bank3(), QStringLiteral("tekshirildi"), from,
                                                       AuditEveryWrite::newKey(), to);
                  co_return Named{QStringLiteral("bank_account"), FakeData::bank3().id,
                                  AuditEveryWrite::named("name", t.ledger().banks(raw()).at(FakeData::bank3().id).ref.name)};),
        ORV_WRITE("closeDay", kAccountant,
                  for (FakeShift &s : t.books().shifts(raw())) if (!s.closeTime) s.closeTime = t.frame().now();
                  co_await a.closeDay(t.today.addDays(-1), true, {}, QStringLiteral("Koʻrib chiqildi"),
                                      AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("day"), std::nullopt, AuditEveryWrite::named("date", QStringLiteral("2026-03-17"))};),
        ORV_WRITE("lockMonth", kAccountant,
                  co_await a.lockMonth(2026, 1, true, AuditEveryWrite::newKey(), QStringLiteral("Tekshirildi"));
                  co_return Named{QStringLiteral("month"), std::nullopt, AuditEveryWrite::named("month", QStringLiteral("2026-01"))};),
        ORV_WRITE("requestUnlock", kAccountant,
                  const std::optional<ApiError> held = errorOf(a.requestUnlock(2026, 1, AuditEveryWrite::newKey(),
                                                                               QStringLiteral("tuzatish kerak")));
                  t.ids["unlock"] = t.frame().closing.approvals.back().id;
                  co_return Named{QStringLiteral("approval"), t.ids["unlock"]};),
        ORV_WRITE("decideApproval", kDirector,
                  co_await a.decideApproval(t.ids["unlock"], false, AuditEveryWrite::newKey(), QStringLiteral("kerak emas"));
                  co_return Named{QStringLiteral("approval"), t.ids["unlock"]};),
        ORV_WRITE("cancelApproval", kAccountant,
                  const qint64 id = holdApproval(t.frame(), QStringLiteral("held-key"), QStringLiteral("money.storno"));
                  // Its subject as the approvals screen shows it.
                  t.frame().closing.approval(id)->subject =
                      codedText("demo.appr.storno", {{QStringLiteral("number"), QStringLiteral("KR-1041")}});
                  const Approval r = co_await a.cancelApproval(id, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("approval"), id};),
        // Receivables.
        ORV_WRITE("assignCollection", kAccountant, demoPackSeed(t.frame());
                  const qint64 id = t.frame().pack.collections.front().id;
                  const CollectionItem c = co_await a.assignCollection(id, AuditEveryWrite::newKey(), 505);
                  co_return Named{QStringLiteral("collection"), id, AuditEveryWrite::named("name", c.customer.name)};),
        ORV_WRITE("logCollection", kAccountant, const qint64 id = t.frame().pack.collections.front().id;
                  CollectionLogDraft d; d.channel = QStringLiteral("call"); d.result = QStringLiteral("Gaplashdik");
                  d.nextActionAt = firmMoment(t.today.addDays(1), QTime(10, 0));
                  const CollectionItem c = co_await a.logCollection(id, d, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("collection"), id, AuditEveryWrite::named("name", c.customer.name)};),
        ORV_WRITE("saveInstallments", kAccountant, const FakeOrder &o = t.openOrder(); const qint64 id = o.id;
                  const QString number = o.number;
                  std::vector<InstallmentDue> items{{t.today.addDays(10), o.open()}};
                  co_await a.saveInstallments(id, AuditEveryWrite::newKey(), items, QStringLiteral("Mijoz soʻradi"));
                  co_return Named{QStringLiteral("installment_plan"), id, AuditEveryWrite::named("order", number)};),
        ORV_WRITE("createNetting", kAccountant, NettingDraft n; n.customerId = 960; n.supplierId = 360;
                  n.amount = Money::som(1000000); n.date = firmMoment(t.today, QTime(0, 0));
                  n.reason = QStringLiteral("Oʻzaro kelishuv");
                  const Netting r = co_await a.createNetting(n, AuditEveryWrite::newKey());
                  t.ids["netting"] = r.id;
                  co_return Named{QStringLiteral("netting"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("reverseNetting", kAccountant,
                  const Netting r = co_await a.reverseNetting(t.ids["netting"], AuditEveryWrite::newKey(),
                                                              QStringLiteral("Xato kiritilgan"));
                  co_return Named{QStringLiteral("netting"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("createReconAct", kAccountant,
                  const ReconAct r = co_await a.createReconAct(QDate(2026, 3, 1), 960, AuditEveryWrite::newKey(),
                                                               QDate(2026, 3, 10), QStringLiteral("customer"));
                  t.ids["act"] = r.id.value_or(0);
                  co_return Named{QStringLiteral("recon_act"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("reconActPdf", kAccountant, const ReconAct r = co_await a.reconAct(t.ids["act"]);
                  co_await a.reconActPdf(t.ids["act"]);
                  co_return Named{QStringLiteral("recon_act"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("updateReconAct", kAccountant,
                  const ReconAct r = co_await a.updateReconAct(t.ids["act"], QStringLiteral("Yuborildi"), std::nullopt,
                                                               AuditEveryWrite::newKey(), ReconStatus::Sent);
                  co_return Named{QStringLiteral("recon_act"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("releaseOrder", kAccountant,
                  co_await a.releaseOrder(99101, std::nullopt, std::nullopt, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("order"), 99101, AuditEveryWrite::named("number", QStringLiteral("T-99101"))};),
        ORV_WRITE("blockOrder", kAccountant,
                  co_await a.blockOrder(99102, AuditEveryWrite::newKey(), QStringLiteral("Avans yoʻq"));
                  co_return Named{QStringLiteral("order"), 99102, AuditEveryWrite::named("number", QStringLiteral("T-99102"))};),
        ORV_WRITE("unblockOrder", kAccountant, co_await a.unblockOrder(99102, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("order"), 99102, AuditEveryWrite::named("number", QStringLiteral("T-99102"))};),
        ORV_WRITE("askManager", kAccountant,
                  co_await a.askManager(99102, AuditEveryWrite::newKey(), QStringLiteral("Toʻlov qachon?"));
                  co_return Named{QStringLiteral("order"), 99102, AuditEveryWrite::named("number", QStringLiteral("T-99102"))};),
        // A release by exception the accountant may not make alone: sent for approval, not released.
        ORV_WRITE_AS("releaseOrder", kAccountant, true,
                     try {
                         // The reason text makes this a release by exception, unlike the earlier
                         // case that passes none. The exception is swallowed so that the case can
                         // still return the order to be named. If the release went through
                         // instead, nothing would fail here; runCases would notice it by the
                         // action, as this case expects the operation's first action.
                         co_await a.releaseOrder(99102, QStringLiteral("Direktor aytdi"), std::nullopt,
                                                 AuditEveryWrite::newKey());
                     } catch (const PendingApproval &) {
                     }
                     co_return Named{QStringLiteral("order"), 99102,
                                     AuditEveryWrite::named("number", QStringLiteral("T-99102"))};),
        ORV_WRITE("contractPdf", kAccountant, const Paged<ContractRow> all = co_await a.contracts(ListQuery(1, 100));
                  const ContractRow *ready = nullptr;
                  for (const ContractRow &c : all.rows) if (c.pdfReady() && !ready) ready = &c;
                  const qint64 id = ready->id; const QString number = ready->number;
                  const QString customer = ready->customerName;
                  co_await a.contractPdf(id);
                  co_return Named{QStringLiteral("contract"), id,
                                  Json{{"number", number.toStdString()}, {"name", customer.toStdString()}}};),
        // Operations: accountable advances, handovers, templates, files.
        ORV_WRITE("giveAccountable", kAccountant, AccountableDraft d; d.employeeId = 503;
                  d.amount = Money::som(100000); d.purpose = QStringLiteral("Safar");
                  d.dueDate = DemoFrame::midnight(QDate(2026, 3, 25)); d.account = FakeData::cashbox1();
                  const AccountableAdvance r = co_await a.giveAccountable(d, AuditEveryWrite::newKey());
                  t.ids["accountable"] = r.id;
                  co_return Named{QStringLiteral("accountable_advance"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("reportAccountable", kAccountant, AccountableReportItem item;
                  item.expenseCategoryId = t.ledger().categories.at(5).id; item.amount = Money::som(40000);
                  item.description = QStringLiteral("Chek");
                  const AccountableAdvance r = co_await a.reportAccountable(t.ids["accountable"], std::vector<AccountableReportItem>(1, item),
                                                                            AuditEveryWrite::newKey());
                  t.ids["item"] = r.items.back().id.value_or(0);
                  co_return Named{QStringLiteral("accountable_advance"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("voidAccountableItem", kAccountant,
                  const AccountableAdvance r = co_await a.voidAccountableItem(t.ids["accountable"], t.ids["item"],
                                                                              AuditEveryWrite::newKey(),
                                                                              QStringLiteral("Chek soxta"));
                  co_return Named{QStringLiteral("accountable_advance"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("returnAccountable", kAccountant,
                  const AccountableAdvance r = co_await a.returnAccountable(t.ids["accountable"], FakeData::cashbox1(),
                                                                            Money::som(10000), AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("accountable_advance"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("reimburseAccountable", kAccountant, AccountableDraft d; d.employeeId = 503;
                  d.amount = Money::som(1000); d.purpose = QStringLiteral("Safar");
                  d.dueDate = DemoFrame::midnight(QDate(2026, 3, 25)); d.account = FakeData::cashbox1();
                  const AccountableAdvance given = co_await a.giveAccountable(d, AuditEveryWrite::newKey());
                  AccountableReportItem item; item.expenseCategoryId = t.ledger().categories.at(5).id;
                  item.amount = Money::som(3000); item.description = QStringLiteral("Chek");
                  co_await a.reportAccountable(given.id, std::vector<AccountableReportItem>(1, item), AuditEveryWrite::newKey());
                  const AccountableAdvance r = co_await a.reimburseAccountable(given.id, FakeData::cashbox1(),
                                                                               Money::som(2000), AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("accountable_advance"), r.id, AuditEveryWrite::named("number", r.number)};),
        ORV_WRITE("createHandover", kCashier, HandoverDraft d; d.customerId = t.ledger().customers.front().id;
                  d.amount = Money::som(250000); d.receivedAt = t.frame().now(); d.comment = QStringLiteral("Ofisda");
                  const CashHandover h = co_await a.createHandover(d, AuditEveryWrite::newKey());
                  // The cash in hand and whose it is.
                  co_return Named{QStringLiteral("cash_handover"), h.id,
                                  Json{{"number", h.number.toStdString()},
                                       {"customer", t.ledger().customers.front().name.toStdString()},
                                       {"amount", "250000.00"}}};),
        ORV_WRITE("acceptHandover", kAccountant, const CashHandover &h = t.handover("NT-00103");
                  // The day was closed above: the cash is taken into a shift opened again.
                  FakeShift *last = nullptr;
                  for (FakeShift &s : t.books().shifts(raw())) if (s.boxId == FakeData::cashbox1().id) last = &s;
                  last->closeTime.reset();
                  const qint64 id = h.id; const QString number = h.number; const Money amount = h.amount;
                  co_await a.acceptHandover(id, 1, amount, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("cash_handover"), id, AuditEveryWrite::named("number", number)};),
        ORV_WRITE("rejectHandover", kAccountant, const CashHandover &h = t.handover("NT-00102");
                  const qint64 id = h.id; const QString number = h.number;
                  co_await a.rejectHandover(id, AuditEveryWrite::newKey(), QStringLiteral("Summa boshqa"));
                  co_return Named{QStringLiteral("cash_handover"), id, AuditEveryWrite::named("number", number)};),
        ORV_WRITE("createExpenseTemplate", kAccountant, ExpenseTemplateDraft d; d.name = QStringLiteral("Qoʻriqlash");
                  d.categoryId = t.ledger().categories.at(5).id; d.amount = Money::som(450000); d.dayOfMonth = 5;
                  d.startMonth = t.frame().today().toString(QStringLiteral("yyyy-MM"));
                  const ExpenseTemplate r = co_await a.createExpenseTemplate(d, AuditEveryWrite::newKey());
                  t.ids["template"] = r.id;
                  co_return Named{QStringLiteral("expense_template"), r.id, AuditEveryWrite::named("name", r.title())};),
        ORV_WRITE("updateExpenseTemplate", kAccountant, ExpenseTemplateDraft d; d.name = QStringLiteral("Qoʻriqlash 2");
                  d.categoryId = t.ledger().categories.at(5).id; d.amount = Money::som(460000); d.dayOfMonth = 6;
                  d.startMonth = t.frame().today().toString(QStringLiteral("yyyy-MM"));
                  const ExpenseTemplate r = co_await a.updateExpenseTemplate(t.ids["template"], d, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("expense_template"), r.id, AuditEveryWrite::named("name", r.title())};),
        ORV_WRITE("cancelExpenseTemplate", kAccountant,
                  const ExpenseTemplate r = co_await a.cancelExpenseTemplate(t.ids["template"], AuditEveryWrite::newKey(),
                                                                             QStringLiteral("Shartnoma tugadi"));
                  co_return Named{QStringLiteral("expense_template"), r.id, AuditEveryWrite::named("name", r.title())};),
        ORV_WRITE("uploadAttachment", kAccountant, const qint64 owner = t.ids["entry"];
                  const Attachment f = co_await a.uploadAttachment(AttachmentOwner{QStringLiteral("money"), owner},
                                                                   QByteArray("%PDF-1.4\n"), QString(),
                                                                   QStringLiteral("chek.pdf"), AuditEveryWrite::newKey(),
                                                                   QStringLiteral("receipt"), QString(), std::nullopt);
                  t.ids["file"] = f.id;
                  co_return Named{QStringLiteral("attachment"), f.id, AuditEveryWrite::named("document", t.texts["entry"])};),
        ORV_WRITE("deleteAttachment", kAccountant,
                  co_await a.deleteAttachment(t.ids["file"], AuditEveryWrite::newKey(), QStringLiteral("xato fayl"));
                  co_return Named{QStringLiteral("attachment"), t.ids["file"],
                                  AuditEveryWrite::named("document", t.texts["entry"])};),
        // Salary approval, salary requests, supplies, counterparties.
        ORV_WRITE("approveSalary", kDirector,
                  const SalaryApprovalRow r = co_await a.approveSalary(328, 1, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("salary"), 328, AuditEveryWrite::named("employee", r.employee.name)};),
        ORV_WRITE("requestSalarySettings", kAccountant,
                  const qint64 id = co_await a.requestSalarySettings(503, SalaryType::Piece, DecimalNumber(1200));
                  co_return Named{QStringLiteral("salary_change"), id};),
        ORV_WRITE("requestSalaryBonus", kAccountant,
                  const qint64 id = co_await a.requestSalaryBonus(t.ledger().payroll.front().id, Money::som(100000),
                                                                 std::nullopt);
                  co_return Named{QStringLiteral("salary_change"), id};),
        ORV_WRITE("priceSupply", kAccountant,
                  const Paged<Supply> supplies = co_await a.supplies(ListQuery(1, 100)); const Supply *s = nullptr;
                  for (const Supply &x : supplies.rows) if (x.status == u"received" && !s) s = &x;
                  QList<SupplyPriceLine> lines;
                  for (const SupplyItem &i : s->items)
                      lines.append(SupplyPriceLine{i.id, 1000, roundSupplyCents(DecimalNumber::of(1000 * i.quantity * 1.12)),
                                                   Money()});
                  const qint64 id = s->id; const QString number = s->number;
                  co_await a.priceSupply(id, lines, 12);
                  co_return Named{QStringLiteral("supply"), id, AuditEveryWrite::named("number", number)};),
        ORV_WRITE("createCustomer", kAccountant, CustomerDraft d; d.type = QStringLiteral("individual");
                  d.fields.insert(QStringLiteral("last_name"), QStringLiteral("Karimov"));
                  d.fields.insert(QStringLiteral("first_name"), QStringLiteral("Aziz"));
                  d.fields.insert(QStringLiteral("phone"), QStringLiteral("+998901234567"));
                  const Counterparty c = co_await a.createCustomer(d);
                  co_return Named{QStringLiteral("customer"), c.id, AuditEveryWrite::named("name", c.name)};),
        ORV_WRITE("createSupplier", kAccountant, SupplierDraft d; d.name = QStringLiteral("Yangi Taʼminot");
                  const Counterparty c = co_await a.createSupplier(d);
                  co_return Named{QStringLiteral("supplier"), c.id, AuditEveryWrite::named("name", c.name)};),
        ORV_WRITE("createSupplierKeyed", kAccountant, SupplierDraft d; d.name = QStringLiteral("Ikkinchi Taʼminot");
                  const Counterparty c = co_await a.createSupplierKeyed(d, AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("supplier"), c.id, AuditEveryWrite::named("name", c.name)};),
        ORV_WRITE("cancelOutflowConfirmation", kCashier, co_await a.cancelOutflowConfirmation(1);
                  co_return Named{};),
        // Referral and customer notifications.
        ORV_WRITE("reviewReferral", kAccountant,
                  const ReferralRow r = co_await a.reviewReferral(3, QStringLiteral("changes"));
                  co_return Named{QStringLiteral("referral"), 3, AuditEveryWrite::named("name", r.candidateName)};),
        ORV_WRITE("createReferralPolicy", kAccountant, ReferralPolicyDraft d; d.name = QStringLiteral("Foizli");
                  d.rate = QStringLiteral("5");
                  const ReferralPolicyModel p = co_await a.createReferralPolicy(d); t.ids["policy"] = p.id.value_or(0);
                  co_return Named{QStringLiteral("referral_policy"), p.id, AuditEveryWrite::named("name", p.name)};),
        ORV_WRITE("activateReferralPolicy", kAccountant,
                  const ReferralPolicyModel p = co_await a.activateReferralPolicy(t.ids["policy"]);
                  co_return Named{QStringLiteral("referral_policy"), p.id, AuditEveryWrite::named("name", p.name)};),
        ORV_WRITE("archiveReferralPolicy", kAccountant,
                  const ReferralPolicyModel p = co_await a.archiveReferralPolicy(t.ids["policy"]);
                  co_return Named{QStringLiteral("referral_policy"), p.id, AuditEveryWrite::named("name", p.name)};),
        ORV_WRITE("approveReferralReward", kAccountant,
                  const ReferralRewardRow r = co_await a.approveReferralReward(1, 1);
                  co_return Named{QStringLiteral("referral_reward"), 1, AuditEveryWrite::named("name", r.referrerName)};),
        ORV_WRITE("settleReferralReward", kAccountant,
                  const ReferralRewardRow r = co_await a.settleReferralReward(2, QStringLiteral("bank:3"),
                                                                              QStringLiteral("50000"), QString(),
                                                                              AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("referral_reward"), 2, AuditEveryWrite::named("name", r.referrerName)};),
        ORV_WRITE("reverseReferralReward", kAccountant,
                  const ReferralRewardRow r = co_await a.reverseReferralReward(1, QStringLiteral("Mijoz qaytdi"));
                  co_return Named{QStringLiteral("referral_reward"), 1, AuditEveryWrite::named("name", r.referrerName)};),
        ORV_WRITE("rejectReferralReward", kAccountant,
                  const ReferralRewardRow r = co_await a.rejectReferralReward(2, QStringLiteral("Xato tavsiya"));
                  co_return Named{QStringLiteral("referral_reward"), 2, AuditEveryWrite::named("name", r.referrerName)};),
        ORV_WRITE("recalculateReferralReward", kAccountant, co_await a.recalculateReferralReward(1);
                  co_return Named{};),
        ORV_WRITE("retryCustomerNotification", kAccountant,
                  const CustomerNotificationRow r = co_await a.retryCustomerNotification(1000);
                  co_return Named{QStringLiteral("customer_notification"), 1000,
                                  AuditEveryWrite::named("name", r.customerName)};),
        ORV_WRITE("updateCustomerNotificationPolicy", kAccountant,
                  const Json policy{{"enabled", true}};
                  co_await a.updateCustomerNotificationPolicy(policy);
                  co_return Named{QStringLiteral("accounting")};),
        // Administration (the director, the face check passing).
        ORV_WRITE("updateSettings", kDirector, SettingsPatch p; p.startDate = QDate(2026, 1, 1); co_await a.updateSettings(p);
                  co_return Named{QStringLiteral("settings")};),
        ORV_WRITE("createCashbox", kDirector, const Account c = co_await a.createCashbox(QStringLiteral("Filial"));
                  t.ids["cashbox"] = c.ref.id;
                  co_return Named{QStringLiteral("cashbox"), c.ref.id, AuditEveryWrite::named("name", QStringLiteral("Filial"))};),
        ORV_WRITE("updateCashbox", kDirector,
                  const Account c = co_await a.updateCashbox(t.ids["cashbox"], std::nullopt, QStringLiteral("Filial 2"));
                  co_return Named{QStringLiteral("cashbox"), c.ref.id, AuditEveryWrite::named("name", QStringLiteral("Filial 2"))};),
        ORV_WRITE("setCashiers", kDirector, const QList<qint64> users{509};
                  const Account c = co_await a.setCashiers(t.ids["cashbox"], users);
                  co_return Named{QStringLiteral("cashbox"), c.ref.id, AuditEveryWrite::named("name", QStringLiteral("Filial 2"))};),
        ORV_WRITE("setUserRoles", kDirector, const QStringList roles{QStringLiteral("cashier")};
                  co_await a.setUserRoles(502, roles);
                  co_return Named{QStringLiteral("user"), 502, AuditEveryWrite::named("name", t.frame().user(502)->name)};),
        ORV_WRITE("adminRevokeDevice", kDirector, t.frame().seedDevices(); qint64 id = 0; QString name;
                  for (const FakeDevice &d : t.frame().devices.raw(raw())) if (d.status == u"active" && d.userId == 509) {
                      // No break follows, so with several active devices of user 509 the last one
                      // is taken. Id and name are copied, as the revocation below works on the
                      // same list. The devices are seeded just before because they are read from
                      // the frame's state directly.
                      id = d.id; name = d.name; }
                  co_await a.adminRevokeDevice(id, QStringLiteral("Kompyuter yoʻqoldi"));
                  co_return Named{QStringLiteral("device"), id, AuditEveryWrite::named("name", name)};),
        // The balances open the books on their start day, which the settings above moved.
        ORV_WRITE("saveOpening", kAccountant, const QDate start = t.frame().settings.startDate->date();
                  t.texts["opening"] = start.toString(Qt::ISODate);
                  const OpeningDoc proposal = co_await a.openingProposal(start); QList<OpeningLineInput> lines;
                  for (const OpeningLine &l : proposal.lines) lines.append(OpeningLineInput{l.kind, l.refId, l.systemAmount, QString()});
                  const OpeningDoc d = co_await a.saveOpening(start, AuditEveryWrite::newKey(), lines, QString());
                  t.ids["opening"] = d.id.value_or(0);
                  co_return Named{QStringLiteral("opening_balances"), d.id, AuditEveryWrite::named("date", t.texts["opening"])};),
        ORV_WRITE("approveOpening", kDirector,
                  const OpeningDoc d = co_await a.approveOpening(t.ids["opening"], AuditEveryWrite::newKey());
                  co_return Named{QStringLiteral("opening_balances"), d.id, AuditEveryWrite::named("date", t.texts["opening"])};),
        // The user's own: second factor, face, meetings, alerts, sessions, devices, PIN, lock and sign-in.
        ORV_WRITE("totpSetup", kAccountant, co_await a.totpSetup(std::nullopt, QStringLiteral("lark"), std::nullopt);
                  co_return Named{QStringLiteral("user"), kAccountant, AuditEveryWrite::named("name", t.frame().user(kAccountant)->name)};),
        ORV_WRITE("totpConfirm", kAccountant, const TotpConfirmResult r = co_await a.totpConfirm(QStringLiteral("580317"));
                  t.texts["recovery"] = r.recoveryCodes.front();
                  co_return Named{QStringLiteral("user"), kAccountant, AuditEveryWrite::named("name", t.frame().user(kAccountant)->name)};),
        ORV_WRITE("totpRecoveryCodes", kAccountant,
                  const QStringList codes = co_await a.totpRecoveryCodes(QStringLiteral("580317"), QStringLiteral("lark"));
                  t.texts["recovery"] = codes.front(); co_return Named{QStringLiteral("user"), kAccountant, AuditEveryWrite::named("name", t.frame().user(kAccountant)->name)};),
        ORV_WRITE("verifyRecoveryCode", kAccountant,
                  co_await a.verifyRecoveryCode(QStringLiteral("x"), t.texts["recovery"]);
                  co_return Named{QStringLiteral("user"), kAccountant, AuditEveryWrite::named("name", t.frame().user(kAccountant)->name)};),
        ORV_WRITE("faceEnroll", kAccountant, const FaceChallenge c = co_await a.faceChallenge(FacePurpose::Enroll);
                  FaceFrames frames; for (const QString &step : c.steps) frames.insert(step, QList<QByteArray>(5, QByteArray(100, 'x')));
                  co_await a.faceEnroll(c.challengeId, frames, QStringLiteral("lark"));
                  co_return Named{QStringLiteral("user"), kAccountant, AuditEveryWrite::named("name", t.frame().user(kAccountant)->name)};),
        ORV_WRITE("faceVerify", kAccountant, const FaceChallenge c = co_await a.faceChallenge(FacePurpose::Settings);
                  FaceFrames frames; for (const QString &step : c.steps) frames.insert(step, QList<QByteArray>(5, QByteArray(100, 'x')));
                  co_await a.faceVerify(c.challengeId, frames);
                  co_return Named{QStringLiteral("user"), kAccountant, AuditEveryWrite::named("name", t.frame().user(kAccountant)->name)};),
        ORV_WRITE("meetingJoin", kAccountant, co_await a.meetingJoin(1); co_return Named{};),
        ORV_WRITE("meetingLeave", kAccountant, co_await a.meetingLeave(1); co_return Named{QStringLiteral("meeting"), 1};),
        ORV_WRITE("alertAck", kAccountant, const AlertInbox inbox = co_await a.alertsInbox();
                  const qint64 id = inbox.calls.isEmpty() ? 1 : inbox.calls.front().deliveryId;
                  co_await a.alertAck(id, QStringLiteral("answered")); co_return Named{QStringLiteral("alert"), id};),
        // The session as the sessions list shows it, not by its id.
        ORV_WRITE("revokeSession", kAccountant, co_await a.revokeSession(QStringLiteral("s2"));
                  co_return Named{QStringLiteral("session"), std::nullopt, Json{{"name", "Chrome · Windows"}}};),
        ORV_WRITE("revokeOtherSessions", kAccountant, co_await a.revokeOtherSessions();
                  co_return Named{QStringLiteral("session")};),
        ORV_WRITE("registerDevice", kAccountant,
                  const Device d = co_await a.registerDevice(QStringLiteral("x"), QStringLiteral("uid-new"),
                                                             QStringLiteral("YANGI-PC"), QStringLiteral("x"));
                  t.ids["device"] = d.id;
                  co_return Named{QStringLiteral("device"), d.id, AuditEveryWrite::named("name", QStringLiteral("YANGI-PC"))};),
        ORV_WRITE_AS("setPin", kAccountant, true,
                     co_await a.setPin(QStringLiteral("lark"), QStringLiteral("uid-new"), QStringLiteral("284719"),
                                       QStringLiteral("284719"));
                     co_return Named{QStringLiteral("device"), t.ids["device"], AuditEveryWrite::named("name", QStringLiteral("YANGI-PC"))};),
        ORV_WRITE("lock", kAccountant, co_await a.lock(); co_return Named{QStringLiteral("auth")};),
        ORV_WRITE("unlock", kAccountant,
                  co_await a.unlock(QStringLiteral("uid-new"), QStringLiteral("284719"), std::nullopt);
                  co_return Named{QStringLiteral("device"), t.ids["device"], AuditEveryWrite::named("name", QStringLiteral("YANGI-PC"))};),
        // The PIN typed again on the open screen, to confirm an approval: a confirmation, not an unlock.
        ORV_WRITE_AS("unlock", kAccountant, true,
                     co_await a.unlock(QStringLiteral("uid-new"), QStringLiteral("284719"), std::nullopt);
                     co_return Named{QStringLiteral("device"), t.ids["device"], AuditEveryWrite::named("name", QStringLiteral("YANGI-PC"))};),
        // A PIN changed on a computer that has one, the screen open.
        ORV_WRITE("setPin", kAccountant,
                  co_await a.setPin(QStringLiteral("lark"), QStringLiteral("uid-new"), QStringLiteral("395028"),
                                    QStringLiteral("395028"));
                  co_return Named{QStringLiteral("device"), t.ids["device"], AuditEveryWrite::named("name", QStringLiteral("YANGI-PC"))};),
        ORV_WRITE("revokeDevice", kAccountant,
                  const Device d = co_await a.revokeDevice(t.ids["device"], QStringLiteral("yoʻqoldi"));
                  co_return Named{QStringLiteral("device"), d.id, AuditEveryWrite::named("name", QStringLiteral("YANGI-PC"))};),
        // What ends is the computer's session, not a sign-in.
        ORV_WRITE("logout", kAccountant, co_await a.logout(); co_return Named{QStringLiteral("session")};),
        ORV_WRITE("login", kAccountant,
                  co_await a.login(QStringLiteral("kassir"), QStringLiteral("lark"), QStringLiteral("PC"));
                  co_return Named{QStringLiteral("user"), kCashier, AuditEveryWrite::named("name", t.frame().user(kCashier)->name)};),
        ORV_WRITE("verifyTwoFactor", kAccountant,
                  co_await a.verifyTwoFactor(QStringLiteral("qz-vafo"), QStringLiteral("580317"));
                  co_return Named{QStringLiteral("user"), kAccountant, AuditEveryWrite::named("name", t.frame().user(kAccountant)->name)};),
    };
}

// The receivables the cases work on: a customer who is also owed as a supplier, and the orders of the
// release queue.
void addReceivables(AuditEveryWrite &t)
{
    // Must run before runCases, because the cases use these records by literal id: 960 and 360 for
    // the netting, 960 for the reconciliation act, 99101 and 99102 for the release queue. With
    // today at 18 March 2026, the customer's order falls on 26 February and the purchase on 3
    // March.
    const QDate today = t.today;
    Counterparty c;
    c.type = CounterpartyType::Customer;
    c.id = 960;
    c.name = QStringLiteral("Sardor Savdo");
    // The same value is given to the supplier below. Together with the equal name it makes the two
    // records one firm seen from both sides, which is what a netting of mutual debts needs.
    c.inn = QStringLiteral("309600360");
    t.books().customers.push_back(c);
    FakeOrder o;
    o.id = 96001;
    o.number = QStringLiteral("T-96001");
    o.custId = 960;
    o.date = today.addDays(-20);
    // Nothing is paid on this order, so 5000000 is owed by the customer, while the purchase below
    // leaves 3000000 owed to the supplier. The netting case takes 1000000, which fits within both;
    // raising it above 3000000 would exceed the smaller side.
    o.total = Money::som(5000000);
    o.due = today.addDays(10);
    t.books().orders.push_back(o);
    Counterparty s;
    s.type = CounterpartyType::Supplier;
    s.id = 360;
    s.name = QStringLiteral("Sardor Savdo");
    s.inn = c.inn;
    t.books().suppliers.push_back(s);
    FakePo p;
    p.id = 36001;
    p.number = QStringLiteral("PO-36001");
    p.suppId = 360;
    p.date = today.addDays(-15);
    p.total = Money::som(3000000);
    p.due = today.addDays(5);
    t.books().pos.push_back(p);
    // A separate customer for the release queue, so that its orders do not change the debt of
    // customer 960, on which the netting and the reconciliation act rely.
    Counterparty release;
    release.type = CounterpartyType::Customer;
    release.id = 991;
    release.name = QStringLiteral("Toza Mijoz");
    t.books().customers.push_back(release);
    // Id, total and paid amount. The first order has 3000000 of 10000000 paid and is released in
    // its case without a reason; the second has nothing paid and is the one whose release with a
    // reason is sent for approval. Changing the paid amounts would change which path the two
    // release cases take.
    for (const auto &[id, total, paid] : std::vector<std::tuple<qint64, qint64, qint64>>{
             {99101, 10000000, 3000000}, {99102, 2550000, 0}}) {
        FakeOrder r;
        r.id = id;
        // Gives "T-99101" and "T-99102", the very texts the order cases expect in their entries,
        // so this prefix and those literals have to change together.
        r.number = QStringLiteral("T-") + QString::number(id);
        r.custId = 991;
        r.date = today.addDays(1);
        r.total = Money::som(total);
        r.paid = Money::som(paid);
        r.due = today.addDays(20);
        t.books().orders.push_back(r);
    }
}

// Every write case, run as its user would, in order: one entry, under the action the statement of
// audit actions names (never the table's own), by that user, naming the record the write touched; a
// write the demo cannot complete records nothing. What each operation's cases found wrong.
std::map<QString, std::vector<std::string>> runCases(AuditEveryWrite &t, const AuditRowFor &rowFor)
{
    // Holds a key for every operation that has a case, also when nothing was wrong, because the
    // lookup in the loop creates it. An empty list means the operation passed; a caller has to
    // look at the list and not at whether the key exists.
    std::map<QString, std::vector<std::string>> wrong;
    FakeOrvApi &api = t.api;
    for (const Case &k : cases()) {
        const QString operation = QLatin1String(k.operation);
        // References into a std::map stay valid as further keys are added. For an operation with
        // two cases this finds the list of the first one again, and the second appends to it.
        std::vector<std::string> &found = wrong[operation];
        // Findings are collected as text and not raised as test failures, because the same run
        // also serves judgeAuditCases, which hands them back to its caller. The operation's name
        // goes in front, so each text makes sense on its own.
        const auto fail = [&found, &k](const std::string &what) { found.push_back(std::string(k.operation) + " " + what); };
        // The expected action is looked up in the statement and not in the access table. If it
        // came from the table, a wrong action there would be compared with itself and would always
        // agree.
        const said::Audited *stated = said::auditOf(operation);
        // An operation the statement does not know is reported without being run. Later cases that
        // depend on its result then find 0 or an empty text and may be reported as well.
        if (!stated) {
            fail("is not a write of the statement");
            continue;
        }
        // Set before every case, since a write can change it: login runs as the accountant and
        // signs in the cashier, and verifyTwoFactor must start as the accountant again. For the
        // same reason the entry's actor is compared below with the frame's user after the write
        // and not with this one.
        t.frame().currentUserId = k.user;
        // Entries from this position on belong to this case. This counts on the list only growing
        // at its end; entries put in front or dropped during a write would shift the window.
        const std::size_t mark = t.frame().adminAudit.size();
        // Filled only when the write returns. Either this or the error is set after the block, and
        // each branch below that would read it without a value leaves the loop first.
        std::optional<Named> named;
        std::optional<ApiError> e;
        {
            // Without a rowFor function, or when it returns nothing for this operation, the
            // table's own row applies. The braces limit the life of the substitute to this one
            // write: it is gone before the entries are judged and before the next case runs.
            const std::optional<DemoAccess> row = rowFor ? rowFor(operation) : std::nullopt;
            // Declared outside the condition so that it outlives the if and covers the write;
            // built inside the if, it would be destroyed before the write began.
            std::optional<DemoAccessSubstitute> substitute;
            if (row)
                substitute.emplace(*row);
            // Only an ApiError counts as an answer to be judged. Any other exception leaves the
            // loop and ends the whole run, which is why the case for a held release catches
            // PendingApproval itself.
            try {
                named = awaitTask(k.write(t, api));
            } catch (const ApiError &error) {
                e = error;
            }
        }
        // A copy, so later changes to the frame's list do not affect what is judged. It can hold
        // more than one entry: the refund case first records the customer's payment and then the
        // refund.
        const std::vector<AdminAuditRow> added(t.frame().adminAudit.begin() + qsizetype(mark),
                                               t.frame().adminAudit.end());
        // Refusal and silence are judged apart, so a write that both succeeds and records gives
        // two findings. The loop then goes on, as these cases return an empty Named that the
        // checks below could not use.
        if (neverDone().count(operation)) {
            if (!e)
                fail("was done after all");
            if (!added.empty())
                fail("was refused and recorded");
            continue;
        }
        // A refused write left no Named behind, and the checks below read it, so this case ends
        // here with the code and message of the error as its finding.
        if (e) {
            fail("failed: " + e->code.toStdString() + " " + e->message.toStdString());
            continue;
        }
        // Writes that run others first (a refund's payment, a void's advance) record those too: the entry
        // of this one is the last, and the only one under its action.
        if (added.empty()) {
            // Stops here because the next step takes the last element, which an empty list does
            // not have.
            fail("recorded nothing");
            continue;
        }
        // In the refund case two entries are added, the payment's and the refund's, and the second
        // is judged. An extra write placed after the one under test would be judged in its stead.
        const AdminAuditRow &entry = added.back();
        // The first action is used only if the case asks for it and the statement has one; the
        // dereference tests for an empty C string, so the pointer itself must never be null. For
        // setPin, the case that sets up the PIN expects the first action and the later change
        // expects the ordinary one.
        const QString expected = QLatin1String(k.first && *stated->first ? stated->first : stated->action);
        if (entry.action != expected)
            fail("recorded " + entry.action.toStdString() + ", not " + expected.toStdString());
        // Looks at all entries of the case and not just the last, so a write recorded twice is
        // caught even though its last entry looks right. Entries of preparatory writes do not
        // disturb the count as long as they bear other actions, as with an advance given and then
        // voided.
        if (std::count_if(added.begin(), added.end(), [&expected](const AdminAuditRow &r) { return r.action == expected; }) !=
            1)
            fail("recorded its action more than once");
        // The user who acted: the one who wrote, or the one a sign-in signed in.
        if (entry.actorId != t.frame().currentUserId || entry.actor != t.frame().me().name)
            fail("recorded another actor: " + entry.actor.toStdString());
        // Reading the result needs no test here: without an error the write returned, and
        // returning is what fills it.
        if (entry.entityType != named->kind)
            fail("named a " + entry.entityType.toStdString() + ", not a " + named->kind.toStdString());
        // Both sides are optional. An entry without any id differs from an expected one and is
        // reported, so a write that forgets to name its record does not slip through.
        if (named->id && entry.entityId != named->id)
            fail("named another record");
        // An entry without the "object" detail is treated as if it held an empty one. Each
        // expected name is then reported as missing, where direct access to the absent key would
        // not give a usable value.
        const Json object = entry.details.contains("object") ? entry.details["object"] : Json::object();
        // Goes through the expected keys and not the entry's, so additions to the entry need no
        // change here. A missing key is read as null, which equals no expected text; the finding
        // prints the whole object to show what was there instead.
        for (auto it = named->name.begin(); it != named->name.end(); ++it)
            if (object.value(it.key(), Json()) != it.value())
                fail("does not name its " + it.key() + ": " + object.dump());
    }
    return wrong;
}

// A fixture made outside a test's own run, for the mutation run.
class AuditCasesServer final : public AuditEveryWrite
{
public:
    // The test framework sets up only the tests it runs itself, so the constructor does it for
    // this object. The class is final, so the virtual call made during construction resolves to
    // the same function it would reach later.
    AuditCasesServer() { SetUp(); }
    // Required because the framework's base class declares it pure virtual; it stays empty, as
    // judgeAuditCases drives the object from outside.
    void TestBody() override {}
};

// Every write row of the table, run as its user would: each records one entry under the statement's
// action, naming the record the write touched.
TEST_F(AuditEveryWrite, EveryWriteRowRecordsOneEntryNamingItsRecord)
{
    addReceivables(*this);
    // One sign-in for the whole run. Afterwards runCases just switches the current user, so the
    // cases of the accountant and the cashier work inside the session opened here.
    unlockAs(QStringLiteral("direktor"));
    // A set, so the operations with two cases count once. Coverage is judged by name alone: that a
    // case also runs and records is left to the last loop.
    std::set<QString> withCase;
    for (const Case &k : cases())
        withCase.insert(QLatin1String(k.operation));
    // Every write of the statement and every write row of the table has its case, so a new write
    // cannot go unaudited.
    for (const said::Audited &a : said::auditActions())
        EXPECT_TRUE(withCase.count(QLatin1String(a.operation))) << a.operation << " is a write without a case";
    // Rows without an audit action, and rows that name a via, are not asked for a case. Together
    // with the loop above, this checks both lists against the cases, so an operation present in
    // only one of them is noticed too.
    for (const DemoAccess &row : demoAccessTable())
        if (*row.audit && !*row.via) {
            EXPECT_TRUE(withCase.count(QLatin1String(row.operation))) << row.operation << " is a write without a case";
        }
    // No row is replaced here, so the table is judged as it stands. Each finding becomes its own
    // failure, so one broken write does not hide the others.
    for (const auto &[operation, wrong] : runCases(*this, nullptr))
        for (const std::string &w : wrong)
            ADD_FAILURE() << w;
}

// Every entry the writes leave reads in the reader's words, in each language: an action with its name,
// an object named by what users know it by (never "#" and an id, never a code), every detail under its
// name, and no amount, day or coded text as the wire writes it.
TEST_F(AuditEveryWrite, EveryEntryReadsInTheReadersWords)
{
    addReceivables(*this);
    unlockAs(QStringLiteral("direktor"));
    // Run for the entries it leaves; its findings are dropped, because the test above reports
    // them. The entries of preparatory writes stay in the trail as well and are read below like
    // the rest.
    runCases(*this, nullptr);
    // The last case leaves the accountant as the current user, and the trail is read as the
    // director.
    frame().currentUserId = kDirector;
    // What only the program writes: an id after "#", an amount with a point, a day or month as the wire
    // writes it, a coded text, a code of words joined by dots or underscores (a file's name is no code).
    static const QRegularExpression wire(QStringLiteral(
        R"(#\d|(?<![\d.])\d+\.\d\d(?![\d.])|orv-text:|\b[a-z]+[._](?!(?:csv|pdf|xlsx|xls|txt)\b)[a-z_]+(?:\.[a-z_]+)*\b)"));
    // The word boundary after the month also holds before a hyphen, so this finds both "2026-02"
    // and the start of "2026-02-15", while "15.02.2026" does not match. It is kept apart from the
    // first pattern because an approval's object may contain such a month.
    static const QRegularExpression wireDay(QStringLiteral(R"(\b\d{4}-\d{2}\b)"));
    // Objects the cases name by an id the demo does not hold (a call and a meeting it never listed): only
    // the id is known of them.
    const std::set<QString> unknownToTheDemo{QStringLiteral("alert.ack"), QStringLiteral("meeting.leave")};
    std::vector<AuditLogRow> rows;
    // Reads pages of 100 until one comes back short. With exactly 200 entries, the third page is
    // empty and ends the loop. The size asked for and the size compared must stay equal: if fewer
    // than 100 were served per page, the loop would stop after the first.
    for (int page = 1;; ++page) {
        const Paged<AuditLogRow> got = awaitTask(api.auditLog(ListQuery(page, 100)));
        rows.insert(rows.end(), got.rows.begin(), got.rows.end());
        if (got.rows.size() < 100)
            break;
    }
    // The loops below would pass without a single row, so this demands more entries than there are
    // stated writes. It is an ASSERT, so the test ends here when the trail is too short to prove
    // anything.
    ASSERT_GT(rows.size(), said::auditActions().size());
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        // Has to be a named object: an unnamed one would be destroyed at the end of its statement,
        // and the rows would be read in the former language. The rows were fetched once, before
        // any language was chosen, so the wording must arise when an entry is read and not when it
        // is stored.
        LangGuard guard(lang);
        for (const AuditLogRow &r : rows) {
            const std::string what = r.action.toStdString() + " in " + code(lang).toStdString();
            // An action without a translation is recognised by its label being the action's own
            // code.
            EXPECT_NE(auditActionLabel(r), r.action) << what << " has no name";
            // Relies on tr returning the key unchanged when no table holds it. A translation that
            // happens to equal its own key would count as missing.
            const auto named = [](const std::string &key) { return orv::tr(key) != QString::fromStdString(key); };
            EXPECT_TRUE(named("f2g.audit.entity." + r.entityType.toStdString()))
                << what << ": its object " << r.entityType.toStdString() << " has no name";
            // Each detail shown needs a label in the current language. The key "object" is exempt,
            // because it is not shown as a detail line but read through auditObject below.
            for (auto it = r.details.begin(); it != r.details.end(); ++it)
                EXPECT_TRUE(it.key() == "object" || named("f2g.audit.key." + it.key()))
                    << what << ": its detail " << it.key() << " has no name";
            // Object and details are rendered by the functions under test and then searched for
            // traces of the wire form. The raw row is used only to learn which values to look for.
            const QString object = auditObject(r);
            const QString details = auditDetails(r.details);
            if (!unknownToTheDemo.count(r.action)) {
                // Catches, for example, "#12", "90000.00", "money.storno" and "cash_in". A date
                // such as "16.03.2026" passes, because neither side of the amount may touch
                // another digit or point, and "chek.pdf" passes because file endings are excluded
                // from the code pattern.
                EXPECT_FALSE(wire.match(object).hasMatch()) << what << ": " << object.toStdString();
            }
            // An approval reads by the subject the approvals screen gives it, which names its month so.
            if (r.entityType != u"approval") {
                EXPECT_FALSE(wireDay.match(object).hasMatch()) << what << ": " << object.toStdString();
            }
            // No entry is exempt here, not even the objects the demo does not know or the
            // approvals: whatever was left out for the object above, the details must still read
            // as words, with amounts and days in the reader's form.
            EXPECT_FALSE(wire.match(details).hasMatch() || wireDay.match(details).hasMatch())
                << what << ": " << details.toStdString();
            // A value the program writes as a code ("answered", "cash_in") reads as a word of the
            // reader's language, never as the code; free text the user typed stays as typed.
            static const QRegularExpression codeValue(QStringLiteral(R"(^[a-z][a-z_]*$)"));
            for (auto it = r.details.begin(); it != r.details.end(); ++it) {
                const QString key = QString::fromStdString(it.key());
                // Typed text must be let through because it can look like a code: the bank
                // reconciliation is approved with the single word "tekshirildi", which fits the
                // pattern above. The key is searched for these words anywhere within it, so a
                // longer key that contains "reason" or "comment" is let through too.
                const bool typed = key.contains(u"comment") || key.contains(u"reason") || key.contains(u"note") ||
                                   key.contains(u"description") || key.contains(u"purpose");
                // Numbers, flags and nested values cannot be codes, and the check must come before
                // the value is read as a string below, since reading another type as one would
                // throw.
                if (it.key() == "object" || typed || !it.value().is_string())
                    continue;
                const QString value = QString::fromStdString(it.value().get<std::string>());
                // Where the reader's word is the code itself ("call" in English), the tables name it.
                const std::string word = "f2g.audit.value." + it.key() + "." + it.value().get<std::string>();
                // Looks only at values that have the form of a code and no word in the tables. A
                // translated value is accepted even when its word equals the code.
                if (codeValue.match(value).hasMatch() && orv::tr(word) == QString::fromStdString(word)) {
                    // Searches for the value as a whole word, so "call" is not found inside
                    // "called". The value goes into the pattern unescaped, which works because it
                    // has just been matched as lowercase letters and underscores, none of which
                    // has a special meaning there.
                    EXPECT_FALSE(QRegularExpression(QStringLiteral("\\b") + value + QStringLiteral("\\b"))
                                     .match(details)
                                     .hasMatch())
                        << what << ": " << it.key() << " reads as its code: " << details.toStdString();
                }
            }
        }
    }
}

// The write a decided approval runs is recorded under its own action, by the one who approved it and
// naming what it wrote, before the decision; a rejected request writes nothing and records only the
// decision. The kinds of write, and their actions, are the statement's.
class AuditApprovedWrites : public DemoTest
{
protected:
    // An order of the release queue whose advance is unpaid: released only by exception.
    void addOrderToRelease()
    {
        // The customer is added along with the order that refers to it, under the ids the release
        // cases also use. This fixture has its own copy of the data because addReceivables takes
        // an AuditEveryWrite, which it is not.
        Counterparty customer;
        customer.type = CounterpartyType::Customer;
        customer.id = 991;
        customer.name = QStringLiteral("Toza Mijoz");
        frame().ledger.customers.push_back(customer);
        FakeOrder order;
        order.id = 99102;
        order.number = QStringLiteral("T-99102");
        order.custId = 991;
        order.date = frame().today().addDays(1);
        // The paid amount is left at its default, so the release has no advance to rest on, and a
        // request with a reason is held for a second person.
        order.total = Money::som(2550000);
        order.due = frame().today().addDays(20);
        frame().ledger.orders.push_back(order);
    }
};

// First brings about one pending request for each kind of write, partly seeded and partly asked
// for here, then approves them one by one as the second person. Every approval must add exactly
// two entries, the write's and the decision's. The closing loop demands that each kind in the
// statement was approved, so requests skipped on the way cannot leave a kind unproven.
TEST_F(AuditApprovedWrites, AnApprovedWriteIsRecordedUnderItsOwnAction)
{
    // Added before the release is asked for below, which refers to order 99102 by its id.
    addOrderToRelease();
    const auto newKey = [] { return AuditEveryWrite::newKey(); };
    unlockAs(QStringLiteral("zevardor"));
    // A bank payment the seeded storno request asks to reverse.
    MoneyDraft paid;
    // The draft is filled by hand because the cashIn helper belongs to the other fixture and makes
    // inflows, while an outflow is needed here.
    paid.operationType = OperationType::OtherOut;
    paid.account = FakeData::bank3();
    paid.method = PayMethod::Bank;
    paid.amount = Money::som(70000);
    paid.date = frame().today();
    paid.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Elektr"))->id;
    // Has to come before the requests are laid down again, because the seeded storno is to refer
    // to this payment.
    awaitTask(api.createMoney(paid, newKey()));
    // The seeded requests are laid down anew, that payment's storno among them.
    frame().closing.approvals.clear();
    // Emptied together with the list, so that no write key still leads to a request that no longer
    // exists.
    frame().closing.approvalByKey.clear();
    // Marks the requests as not yet laid down, so they are seeded again when next needed, this
    // time with the payment above in the books. Clearing the lists alone would leave them empty.
    frame().closing.seeded = false;
    // The accountant's own requests: a month unlock and a release by exception, held for a second person.
    awaitTask(api.lockMonth(2026, 1, true, newKey(), QStringLiteral("Tekshirildi")));
    // A held request reaches the caller as an error, so an error is the expected outcome here. The
    // month must be locked first, as the line above does; otherwise there would be nothing to
    // unlock.
    EXPECT_TRUE(errorOf(api.requestUnlock(2026, 1, newKey(), QStringLiteral("tuzatish kerak"))).has_value());
    try {
        // Reaching the next line means that the release went through at once, which would leave no
        // request to approve; the failure is therefore raised right after the call.
        awaitTask(api.releaseOrder(99102, QStringLiteral("Direktor aytdi"), std::nullopt, newKey()));
        ADD_FAILURE() << "the release was not held";
    } catch (const PendingApproval &) {
    }
    unlockAs(QStringLiteral("direktor"));
    // The list returned is not used. The call goes through the API so that the requests are in
    // place before they are read from the frame's state below.
    awaitTask(api.approvals(ListQuery(1, 100)));
    // The ids are gathered before anything is decided. Walking the list itself while approvals run
    // would break if a write adds a request and the list moves in memory.
    std::vector<qint64> ids;
    for (const DemoApproval &a : frame().closing.approvals)
        ids.push_back(a.id);
    std::set<std::string> decided;
    for (const qint64 id : ids) {
        // Looked up anew for each id and used only up to the decision. Afterwards the checks ask
        // the frame again by id, since this pointer may no longer be valid.
        const DemoApproval *held = frame().closing.approval(id);
        ASSERT_NE(held, nullptr);
        // approvedWrites is called separately for the start, the end and the comparison below, so
        // it has to return the same container each time; a copy for each call would give iterators
        // that do not belong together.
        const auto stated = std::find_if(said::approvedWrites().begin(), said::approvedWrites().end(),
                                         [held](const said::ApprovedWrite &w) { return held->op == QLatin1String(w.op); });
        // Seeded requests of other kinds, and those already decided, are passed over. That cannot
        // hide a gap, because only kinds really approved enter the set checked at the end.
        if (stated == said::approvedWrites().end() || held->status != u"pending")
            continue;
        const QString op = held->op; // the request may move while its write runs
        // The second person: the director, or the accountant for the director's own request.
        const qint64 approver = held->requestedBy == kDirector ? kAccountant : kDirector;
        // Switches the acting user without a new sign-in, in either direction. It must happen
        // before the position is noted, so that the two entries expected are those of the decision
        // alone.
        frame().currentUserId = approver;
        const std::size_t mark = frame().adminAudit.size();
        awaitTask(api.decideApproval(id, true, newKey(), QStringLiteral("mayli")));
        const std::vector<AdminAuditRow> added(frame().adminAudit.begin() + qsizetype(mark), frame().adminAudit.end());
        // An ASSERT, because the lines below index both entries. It also fixes the order: the
        // write comes first and the decision after it.
        ASSERT_EQ(added.size(), 2u) << op.toStdString() << ": the write and the decision";
        EXPECT_EQ(added[0].action, QLatin1String(stated->action)) << op.toStdString();
        EXPECT_EQ(added[0].actorId, approver) << op.toStdString();
        // The request by what it asked, as the approvals screen names it, and who asked it.
        EXPECT_EQ(added[0].details.value("approval", Json()), Json(frame().closing.approval(id)->subject.toStdString()))
            << op.toStdString();
        // The entry's actor is the approver, checked above, so the person who asked would
        // otherwise be lost; the detail must give that person's name and not the id.
        EXPECT_EQ(added[0].details.value("requested_by", Json()),
                  Json(frame().user(frame().closing.approval(id)->requestedBy)->name.toStdString()))
            << op.toStdString();
        EXPECT_EQ(added[1].action, u"approval.decide") << op.toStdString();
        // Reached only after the ASSERT on the number of entries, so a kind counts as approved
        // once its write and decision have both been recorded.
        decided.insert(stated->op);
        // A storno names the reversal it booked, by its number and amount.
        if (op == u"money.storno") {
            // The kind is demanded before the id is used, because ids of different kinds may
            // coincide and the search below would then find an unrelated money record.
            ASSERT_EQ(added[0].entityType, u"money_record");
            const MoneyRecord *reversal = nullptr;
            for (const MoneyRecord &r : ledger().records(raw()))
                if (r.id == added[0].entityId)
                    reversal = &r;
            ASSERT_NE(reversal, nullptr);
            // Tells the reversal from the payment it reverses: both are money records, but only
            // the reversal points back to another one. An entry naming the original payment would
            // fail here.
            EXPECT_TRUE(reversal->reversalOfId.has_value());
            EXPECT_EQ(added[0].details["object"].value("number", ""), reversal->number.toStdString());
            EXPECT_EQ(added[0].details["object"].value("amount", ""), reversal->amount.toDecimalString().toStdString());
        }
        if (op == u"order.finance_exception") {
            // The request held above was for order 99102, so the entry must name that order and
            // not the approval through which the release came.
            EXPECT_EQ(added[0].entityType, u"order");
            EXPECT_EQ(added[0].entityId, std::optional<qint64>(99102));
        }
    }
    for (const said::ApprovedWrite &w : said::approvedWrites())
        EXPECT_TRUE(decided.count(w.op)) << w.op << " was never approved here";
}

// The approver's entry of the write an approval runs is written once: not when its write fails, not again
// when the decision is sent again under its key or the requester sends the held write again.
TEST_F(AuditApprovedWrites, TheApprovedWriteIsRecordedOnceWhateverIsSentAgain)
{
    const auto newKey = [] { return AuditEveryWrite::newKey(); };
    // Counts over the whole trail and not from a noted position, so the totals at the end cover
    // everything sent in this test, repeats included.
    const auto entries = [this](const char *action) {
        return std::count_if(frame().adminAudit.begin(), frame().adminAudit.end(),
                             [action](const AdminAuditRow &r) { return r.action == QLatin1String(action); });
    };
    unlockAs(QStringLiteral("zevardor"));
    // January is locked so that its unlock can be asked for; the later lock of February then makes
    // that request out of date.
    awaitTask(api.lockMonth(2026, 1, true, newKey(), QStringLiteral("Tekshirildi")));
    // A request whose write fails when approved: the lock moved after it was asked.
    EXPECT_TRUE(errorOf(api.requestUnlock(2026, 1, newKey(), QStringLiteral("tuzatish kerak"))).has_value());
    // The newest request stands at the end of the list. Only its id is kept, as the list grows
    // again later in the test.
    const qint64 stale = frame().closing.approvals.back().id;
    // Moves the lock on to February, so opening January no longer fits the state in which it was
    // asked. This is what makes the approved write fail.
    awaitTask(api.lockMonth(2026, 2, true, newKey(), QStringLiteral("Tekshirildi")));
    frame().currentUserId = kDirector;
    // Noted after the second lock, which records an entry of its own, so that from here on the
    // trail must not grow until the rejection.
    std::size_t mark = frame().adminAudit.size();
    EXPECT_TRUE(errorOf(api.decideApproval(stale, true, newKey(), QStringLiteral("mayli"))).has_value());
    // Sent again under a new key, so this is a second attempt and not a repeat of the first. It
    // must fail too, and leave no more trace than the first did.
    EXPECT_TRUE(errorOf(api.decideApproval(stale, true, newKey(), QStringLiteral("mayli"))).has_value());
    // Covers both entries: neither the write nor the decision may be recorded when the write
    // behind the approval fails.
    EXPECT_EQ(frame().adminAudit.size(), mark) << "a write that failed is recorded";
    // The failed approvals left the request open, so it can still be rejected. This records the
    // first of the two decisions counted at the end.
    awaitTask(api.decideApproval(stale, false, newKey(), QStringLiteral("eskirgan")));

    // A request whose write runs: recorded once, whatever is sent again.
    frame().currentUserId = kAccountant;
    // The key's text is kept because the requester sends the same request again under it near the
    // end.
    const QString asked = QUuid::createUuid().toString();
    // February is the month locked last, so this request, unlike the one for January, can be
    // carried out when approved.
    EXPECT_TRUE(errorOf(api.requestUnlock(2026, 2, testWriteKey(asked), QStringLiteral("tuzatish kerak"))).has_value());
    const qint64 held = frame().closing.approvals.back().id;
    frame().currentUserId = kDirector;
    // Kept so that the same decision can be sent twice. A newKey() call for each would make the
    // second a new decision instead of a repeat.
    const QString decision = QUuid::createUuid().toString();
    awaitTask(api.decideApproval(held, true, testWriteKey(decision), QStringLiteral("mayli")));
    EXPECT_EQ(entries("period.month.unlock"), 1);
    // The same key and content again: the call must succeed as it did before, without running the
    // unlock a second time. The count below would be 2 if it did.
    awaitTask(api.decideApproval(held, true, testWriteKey(decision), QStringLiteral("mayli")));
    // Under a new key this is a fresh decision on a request already decided, so it must be
    // refused, unlike the repeat above.
    EXPECT_TRUE(errorOf(api.decideApproval(held, true, newKey(), QStringLiteral("mayli"))).has_value());
    frame().currentUserId = kAccountant;
    (void)errorOf(api.requestUnlock(2026, 2, testWriteKey(asked), QStringLiteral("tuzatish kerak")));
    // The count is still 1 after three further calls: the repeated decision, the decision under a
    // new key and the requester's own repeat.
    EXPECT_EQ(entries("period.month.unlock"), 1);
    // One is the rejection of the January request, the other the approval for February. The failed
    // approvals, the repeat and the refused decision add none.
    EXPECT_EQ(entries("approval.decide"), 2);
}

// An order released meanwhile by someone who may release it alone: the request's write finds it done and
// is refused, so the trail holds one release, not two.
TEST_F(AuditApprovedWrites, AReleaseDoneMeanwhileIsNotReleasedAgain)
{
    addOrderToRelease();
    const auto newKey = [] { return AuditEveryWrite::newKey(); };
    unlockAs(QStringLiteral("zevardor"));
    try {
        // Asked as the accountant with a reason, so it must be held; the failure on the next line
        // is raised if the release goes through instead.
        awaitTask(api.releaseOrder(99102, QStringLiteral("Direktor aytdi"), std::nullopt, newKey()));
        ADD_FAILURE() << "the release was not held";
    } catch (const PendingApproval &) {
    }
    // Taken at once, while the request just held is the last in the list.
    const qint64 held = frame().closing.approvals.back().id;
    unlockAs(QStringLiteral("direktor"));
    // The director releases the same order directly and not by deciding the request, so the
    // request stays open although its order has already left the queue.
    awaitTask(finished(api.releaseOrder(99102, QStringLiteral("Direktor aytdi"), std::nullopt, newKey())));
    // The exact code matters: it shows that the refusal comes from the order's state and not from
    // a missing right or an unknown request.
    EXPECT_EQ(refusal(api.decideApproval(held, true, newKey(), QStringLiteral("mayli"))).code,
              u"ORDER_NOT_AWAITING_RELEASE");
    const auto releases = std::count_if(frame().adminAudit.begin(), frame().adminAudit.end(),
                                        [](const AdminAuditRow &r) { return r.action == u"approval.release"; });
    // The single entry is the director's own release; a second one would mean that the refused
    // approval was recorded as well.
    EXPECT_EQ(releases, 1);
}

} // namespace audit_every_write_test

namespace orv::test {

// Makes the list available outside this test's namespace. The reference stays valid for the whole
// program, as the map is a function-local static.
const std::map<QString, const char *> &auditNeverDone()
{
    return audit_every_write_test::neverDone();
}

// Runs all the cases against access rows supplied by the caller; where rowFor gives nothing, the
// table's own row stays. The expected actions still come from the statement, so a row changed to
// record another action, or none, shows up as a finding. The result holds each operation that has
// a case, with an empty list where nothing was wrong.
std::map<QString, std::vector<std::string>> judgeAuditCases(const AuditRowFor &rowFor)
{
    // A new server for every call, because the cases change its books, users and sessions and end
    // by signing out. The steps that follow are the same as in the test itself, so the findings of
    // both can be compared.
    audit_every_write_test::AuditCasesServer t;
    audit_every_write_test::addReceivables(t);
    t.unlockAs(QStringLiteral("direktor"));
    return audit_every_write_test::runCases(t, rowFor);
}

} // namespace orv::test

namespace audit_every_write_test {

} // namespace audit_every_write_test

