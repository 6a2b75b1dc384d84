// The books oracle: random sequences of every write the demo server accepts, run through the contract
// on a clock that crosses the firm's midnight while the process may sit in another zone. What each write
// must move is derived from the request the test sent (its kind, counterparty, accounts and amounts),
// never from the record the demo stored, and kept in the test's own books, day by day. After every step
// every screen's source is compared with those books: the debts (lists, cards, acts), the accounts and
// the dashboard, the day's and the month's money, the register of expenses and its analysis, the
// salaries left to pay (every row), the advances, the money given on account, and the past months'
// figures as of their own end.
//
// Beside it: the tree of the writes it drives against the demo's access table (each write is driven or
// listed as moving no money, with the reason), and the mutation run that proves it: one named effect of
// a posting flow left out of the demo's books at a time, and the oracle must fail on every one.
//
// A fresh seed each run, printed; ORV_BOOKS_SEED reruns one, ORV_BOOKS_SEQUENCES and ORV_BOOKS_STEPS
// ask for more. ORV_BOOKS_STRICT=1 also runs what the temporary list of faults pending their mend
// leaves out (or a comma-separated list of their names, those).
#include "api/demo/demo_access.h"
#include "api/models/accountable_advances.h"
#include "api/models/accounts.h"
#include "api/models/approvals.h"
#include "api/models/bank_lines.h"
#include "api/models/cash_handovers.h"
#include "api/models/cash_reports.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/expense_analysis.h"
#include "api/models/expense_templates.h"
#include "api/models/expenses.h"
#include "api/models/installments.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/nettings.h"
#include "api/models/opening_balance.h"
#include "api/models/payroll.h"
#include "api/models/period_close.h"
#include "api/models/referral.h"
#include "api/models/security_records.h"
#include "api/models/settings_admin.h"
#include "books_arith.h"
#include "demo_fixture.h"
#include "write_keys.h"

#include <gtest/gtest-spi.h>

#include <QDirIterator>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace books_oracle_test {

// A write the demo accepts that moves no money, and why not.
struct QuietWrite
{
    const char *operation;
    const char *why;
};

// The writes of the demo's access table that move no money, each with its reason. Every other write
// row is driven by the oracle (drivenWrites).
std::span<const QuietWrite> quietWrites();
// The writes the oracle drives, by their operation in the access table: a sequence's tour runs every
// one of them, and its run fails when one of them was never accepted (its audit action never written).
std::span<const char *const> drivenWrites();

// A named effect of a posting flow that the mutation run leaves out, and the step kinds that run the
// flow (the run drives these first).
struct Mutant
{
    const char *name;
    std::vector<std::string> kinds;
};
std::span<const Mutant> mutants();

struct RunOptions
{
    quint64 seed = 0;
    // Random steps after the tour.
    qint64 steps = 30;
    // Step kinds to run before the tour, in this order.
    std::vector<std::string> first;
    // Runs every kind once, in an order drawn from the seed, before the random steps.
    bool tour = true;
    // Whether a failure has been recorded so far; the run ends at the first.
    std::function<bool()> failed;
    // Prints each refusal of the demo (ORV_BOOKS_REFUSALS).
    bool sayRefusals = false;
    // The effect of a posting flow the demo leaves out once the seed is built (a mutation run).
    std::string mutant;
    // Ends the run after this many steps (none: every step planned).
    std::optional<qint64> maxSteps;
};

struct RunStats
{
    qint64 steps = 0;
    qint64 refusals = 0;
    // The driven writes whose audit action the run wrote, with how often.
    std::map<std::string, qint64> accepted;
};

// Runs one sequence; failures are recorded through GoogleTest's expectations in the running test.
RunStats runBooksSequence(const RunOptions &options);

using namespace orv;
using namespace orv::test;

namespace {

constexpr qint64 kDirectorId = 1;

// The firm's day of an instant by the test's own arithmetic, and a firm's moment as an instant.
using books::firmAt;
using books::firmDayOf;

QDate monthStart(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

QDate monthEnd(const QDate &day)
{
    return monthStart(day).addMonths(1).addDays(-1);
}

// Draws of our own from the generator's raw output, the same on every standard library.
class Draws
{
public:
    explicit Draws(quint64 seed)
        : m_gen(seed)
    {}
    qint64 between(qint64 low, qint64 high) { return low + qint64(m_gen() % quint64(high - low + 1)); }
    bool chance(int permille) { return between(0, 999) < permille; }
    template<class T> const T &pick(const std::vector<T> &v)
    {
        return v[std::size_t(between(0, qint64(v.size()) - 1))];
    }
    // A whole-thousand amount of soʻm between the bounds.
    Money som(qint64 low, qint64 high) { return Money::som(between(low / 1000, high / 1000) * 1000); }
    template<class T> void shuffle(std::vector<T> &v)
    {
        for (std::size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[std::size_t(between(0, qint64(i) - 1))]);
    }

private:
    std::mt19937_64 m_gen;
};

WriteKey newKey()
{
    return testWriteKey(QUuid::createUuid().toString());
}

std::string m(const Money &amount)
{
    return amount.toDecimalString().toStdString();
}

template<class T, class Read> std::vector<T> allPages(Read read)
{
    std::vector<T> out;
    for (int page = 1;; ++page) {
        const Paged<T> p = read(ListQuery(page, 100));
        out.insert(out.end(), p.rows.begin(), p.rows.end());
        if (p.rows.size() < 100)
            return out;
    }
}

// ---- what the books must hold, by the test's own arithmetic ----

// What a write moves on one day: the balances of customers, suppliers and accounts, the firm's money in
// and out (transfers between its own accounts left out), and the register of expenses.
struct Moves
{
    std::map<qint64, Money> customer; // what the customer owes the firm, less what it paid ahead
    std::map<qint64, Money> supplier; // what the firm owes the supplier, less what it paid ahead
    std::map<QString, Money> account;
    Money in, out;
    std::map<qint64, Money> expenses; // the register, by category
    qint64 expenseCount = 0;

    Moves &operator+=(const Moves &o)
    {
        for (const auto &[k, v] : o.customer)
            customer[k] += v;
        for (const auto &[k, v] : o.supplier)
            supplier[k] += v;
        for (const auto &[k, v] : o.account)
            account[k] += v;
        in += o.in;
        out += o.out;
        for (const auto &[k, v] : o.expenses)
            expenses[k] += v;
        expenseCount += o.expenseCount;
        return *this;
    }
    // The money part undone: what a reversal dated another day moves (the register keeps its own day).
    Moves moneyUndone() const
    {
        Moves r;
        for (const auto &[k, v] : customer)
            r.customer[k] = -v;
        for (const auto &[k, v] : supplier)
            r.supplier[k] = -v;
        for (const auto &[k, v] : account)
            r.account[k] = -v;
        r.in = -in;
        r.out = -out;
        return r;
    }
    Moves expensesUndone() const
    {
        Moves r;
        for (const auto &[k, v] : expenses)
            r.expenses[k] = -v;
        r.expenseCount = -expenseCount;
        return r;
    }
    Money expenseTotal() const
    {
        Money sum;
        for (const auto &[k, v] : expenses)
            sum += v;
        return sum;
    }
    Money of(const std::map<qint64, Money> &map, qint64 id) const
    {
        const auto it = map.find(id);
        return it == map.end() ? Money() : it->second;
    }
};

// Money into or out of an account; a transfer's legs stay out of the firm's money in and out.
Moves moneyMove(const AccountRef &account, Direction direction, const Money &amount, bool transfer = false)
{
    Moves mv;
    mv.account[account.key()] = direction == Direction::Inflow ? amount : -amount;
    if (!transfer)
        (direction == Direction::Inflow ? mv.in : mv.out) = amount;
    return mv;
}

Moves expenseLine(qint64 category, const Money &amount)
{
    Moves mv;
    mv.expenses[category] = amount;
    mv.expenseCount = 1;
    return mv;
}

// The expected books: the moves of every day, the seed's and every write's.
class Expected
{
public:
    void add(const QDate &day, const Moves &mv) { m_days[day] += mv; }
    // Everything up to the end of the day.
    Moves asOf(const QDate &day) const
    {
        Moves sum;
        for (const auto &[d, mv] : m_days) {
            if (d > day)
                break;
            sum += mv;
        }
        return sum;
    }
    Moves between(const QDate &from, const QDate &to) const
    {
        Moves sum;
        for (auto it = m_days.lower_bound(from); it != m_days.end() && it->first <= to; ++it)
            sum += it->second;
        return sum;
    }
    void clear() { m_days.clear(); }

private:
    std::map<QDate, Moves> m_days;
};

// A document the test wrote: what it moved on its day, the entries it was booked with, and what its
// reversal must undo besides the money.
struct Doc
{
    Doc(QString kind_, QDate day_, Moves moves_, std::vector<qint64> records_ = {})
        : kind(std::move(kind_))
        , day(day_)
        , moves(std::move(moves_))
        , records(std::move(records_))
    {}

    QString kind;
    QDate day;
    Moves moves;
    std::vector<qint64> records;
    bool reversed = false;
    std::function<void()> undo;
};

// A salary row and a salary advance as the test keeps them.
struct PayRow
{
    qint64 id = 0;
    qint64 employee = 0;
    int year = 0;
    int month = 0;
    Money accrued;
    Money deducted;
    Money paid;
    QString status;
    // Every payment and its reversal on its day, a reversal negative.
    std::vector<std::pair<QDate, Money>> payments;

    // 2 % of the accrual, to whole soʻm, cut to thousands.
    Money deduction() const
    {
        // tiyin × 2 / 10 000 is whole soʻm, rounded half away from zero; then down to thousands.
        const BigInt som = (accrued.minor() * 4 + 10000) / 20000;
        return Money::som((som - som % 1000).convert_to<qint64>());
    }
    bool before(int y, int mth) const { return year < y || (year == y && month < mth); }
};

struct Adv
{
    qint64 id = 0;
    qint64 employee = 0;
    int year = 0;
    int month = 0;
    Money total;
    Money deducted;
    Money returned;
    bool voided = false;
    QDate given;
    // Every return and its reversal on its day, a reversal negative; and the day it was voided.
    std::vector<std::pair<QDate, Money>> returns;
    std::optional<QDate> voidedOn;

    Money open() const
    {
        const Money left = total - deducted - returned;
        return left.isNegative() ? Money() : left;
    }
};

struct OnAccount
{
    Money amount;
    Money reported;
    Money returned;
    Money reimbursed;
    std::map<qint64, Money> items; // standing items
    std::set<qint64> voided;
    Money balance() const { return amount - reported - returned + reimbursed; }
};

// A recurring template as the test defined it, with the months it has seen recorded.
struct Tpl
{
    qint64 id = 0;
    qint64 category = 0;
    std::optional<qint64> supplier;
    Money amount;
    int day = 1;
    QDate startMonth;
    std::optional<QDate> endMonth;
    std::optional<Money> prepaidTotal;
    qint64 prepaidMonths = 0;
    bool cancelled = false;
    std::set<QString> recorded;
    bool mine = false;
};

// Month `i` of a prepayment spread over `months`: the total over the months in whole tiyin, the first
// (total mod months) months one tiyin more; none past the last month.
std::optional<Money> prepaidShare(const Money &total, qint64 months, qint64 i)
{
    if (i >= months)
        return std::nullopt;
    const BigInt tiyin = total.minor();
    const BigInt base = tiyin / BigInt(months);
    const BigInt rest = tiyin - base * BigInt(months);
    return Money::fromMinor(BigInt(i) < rest ? base + 1 : base);
}

// ---- the temporary list of faults the demo is still being mended for ----

// A fault of the demo the oracle sees and that waits for its mend: while it is listed, the step that
// shows it is left out (or its check skipped) and the run says so; ORV_BOOKS_STRICT runs them. The list
// is temporary: an entry leaves when its mend lands.
struct KnownFault
{
    const char *name;
    const char *what;
    // The writes the oracle cannot drive while the fault stands, and the mutants it cannot see.
    std::vector<std::string> writes;
    std::vector<std::string> mutants = {};
};
// Empty while no fault waits for its mend.
const std::vector<KnownFault> kKnownFaultsPendingMend = {};

// ORV_BOOKS_STRICT=1 runs every fault's step; a list of names (comma-separated) runs those faults'.
bool pending(const char *fault)
{
    const QString strict = qEnvironmentVariable("ORV_BOOKS_STRICT");
    if (strict == u"1" || strict.split(u',').contains(QLatin1String(fault)))
        return false;
    for (const KnownFault &f : kKnownFaultsPendingMend)
        if (std::string_view(f.name) == fault)
            return true;
    return false;
}

// ---- the oracle ----

class Oracle
{
public:
    explicit Oracle(const RunOptions &options)
        : m_options(options)
    {}

    RunStats run();

private:
    using Kind = void (Oracle::*)();
    struct KindRow
    {
        const char *name;
        int weight;
        Kind run;
    };
    static const std::vector<KindRow> &kinds();

    bool failed() const { return m_options.failed ? m_options.failed() : ::testing::Test::HasFailure(); }

    void start();
    void baseline();
    FakeOrvApi &api() { return *m_api; }
    DemoFrame &frame() { return m_api->frame(); }
    const FakeData &ledger() { return m_api->frame().ledger; }
    QDate today() const { return firmDayOf(m_clock->now()); }
    void as(qint64 user) { frame().currentUserId = user; }

    // The model.
    void book(const QDate &day, const Moves &mv) { m_books.add(day, mv); }
    Doc &keep(Doc doc);
    std::vector<qint64> recordsSince(std::size_t journalBefore);
    void recordTemplateMonths();
    std::vector<std::pair<std::size_t, Money>> advanceNetting(const PayRow &row) const;
    void applyAdvances(PayRow &row);
    Money remaining(const PayRow &row) const;
    Money payrollAt(const QDate &day) const;
    Doc salaryPaid(qint64 rowId, const AccountRef &account, const Money &amount, std::vector<qint64> records);
    PayRow *payRow(qint64 id);
    Adv *adv(qint64 id);

    // The checks.
    void expectTheBooksHold(const QString &step);
    void expectCustomersAndSuppliers(const Moves &now);
    void expectAccountsAndDay(const Moves &now, const Money &listDebt, const Money &supplierDebt);
    void expectPastMonths();
    void expectTheMonthsExpenses();
    void expectThePayroll();
    void expectTheAdvances();
    void expectMoneyOnAccount();
    void expectMoneyBehindEveryPaidAmount();
    void expectPostedNow(const MoneyRecord &rec);
    void expectTheDayOfRecords();
    std::string fingerprint();

    // The steps.
    void customerPayment();
    void supplierPayment();
    void supplierRefund();
    void moneyOutAsExpense();
    void otherMoney();
    void ownerMoney();
    void newBill();
    void payBill();
    void transfer();
    void storno();
    void customerRefund();
    void netting();
    void nettingReversal();
    void handover(bool accept);
    void handoverAccepted() { handover(true); }
    void handoverRejected() { handover(false); }
    void instalments();
    void recurringTemplate();
    void templateChange();
    void templateCancel();
    Tpl *myTemplate();
    void accountableGive();
    void accountableReport();
    void accountableVoid();
    void accountableReturn();
    void accountableReimburse();
    qint64 onAccount(bool holding);
    void salary();
    void payBatch();
    void advanceGive();
    void advanceNetted();
    void advanceReturn();
    void advanceVoid();
    Adv *myAdvance(const std::function<bool(const Adv &)> &fits);
    void approveSalary();
    void bankLinePost();
    void bankLineReclassify();
    void shiftClose();
    void shiftApprove();
    Money pendingShiftDiffs() const;
    void approvals();
    void referralReward();
    void opening();
    void paymentMethod();
    void dayClose();
    void monthLock();

    // The same step kind takes its variants in turn: a tour, or a mutation run's few steps, meets each.
    int cycle(const char *kind, int variants) { return m_cycles[kind]++ % variants; }
    void touch(const Moves &mv);
    std::vector<CustomerDebt> openCustomers();
    void runKind(const std::string &name);

    RunOptions m_options;
    RunStats m_stats;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeOrvApi> m_api;
    std::unique_ptr<Draws> m_draws;
    Expected m_books;
    std::vector<Doc> m_docs;
    std::map<qint64, std::size_t> m_docOfRecord;
    std::map<qint64, FakeExpense> m_knownBills;
    std::map<qint64, PayRow> m_rows;
    std::vector<qint64> m_rowOrder; // the salaries in the ledger's order
    std::vector<Adv> m_advances;
    std::set<qint64> m_myAdvances;
    std::map<qint64, OnAccount> m_onAccount;
    std::map<qint64, Tpl> m_templates;
    std::map<qint64, Money> m_pendingShiftDiffs; // shift → difference
    std::map<std::string, int> m_cycles;
    std::set<qint64> m_touchedCustomers;
    std::set<qint64> m_touchedSuppliers;
    std::map<qint64, qint64> m_suspenseLine; // my unidentified postings: entry → statement line
    std::map<qint64, Money> m_refunded;      // a customer payment → what refunds took back of it
    qint64 m_auditMark = 0;
    bool m_fullCheck = false;
    bool m_openingApproved = false;
    // The next report of money spent on account spends more than the advance holds.
    bool m_overspendNext = false;
    // The next advance is given against a salary of last month still to pay, and the next salary paid
    // is one an advance waits to be withheld from.
    bool m_netNext = false;
};

const std::vector<Oracle::KindRow> &Oracle::kinds()
{
    static const std::vector<KindRow> rows{
        {"customer_payment", 3, &Oracle::customerPayment},
        {"supplier_payment", 2, &Oracle::supplierPayment},
        {"supplier_refund", 1, &Oracle::supplierRefund},
        {"expense_out", 2, &Oracle::moneyOutAsExpense},
        {"other_money", 2, &Oracle::otherMoney},
        {"owner_money", 1, &Oracle::ownerMoney},
        {"new_bill", 2, &Oracle::newBill},
        {"pay_bill", 2, &Oracle::payBill},
        {"transfer", 2, &Oracle::transfer},
        {"storno", 4, &Oracle::storno},
        {"customer_refund", 1, &Oracle::customerRefund},
        {"netting", 1, &Oracle::netting},
        {"netting_reversal", 1, &Oracle::nettingReversal},
        {"handover", 2, &Oracle::handoverAccepted},
        {"handover_rejected", 1, &Oracle::handoverRejected},
        {"instalments", 1, &Oracle::instalments},
        {"template", 1, &Oracle::recurringTemplate},
        {"template_change", 1, &Oracle::templateChange},
        {"template_cancel", 1, &Oracle::templateCancel},
        {"accountable_give", 1, &Oracle::accountableGive},
        {"accountable_report", 1, &Oracle::accountableReport},
        {"accountable_void", 1, &Oracle::accountableVoid},
        {"accountable_return", 1, &Oracle::accountableReturn},
        {"accountable_reimburse", 1, &Oracle::accountableReimburse},
        {"salary", 1, &Oracle::salary},
        {"pay_batch", 1, &Oracle::payBatch},
        {"advance_give", 1, &Oracle::advanceGive},
        {"advance_netted", 0, &Oracle::advanceNetted},
        {"advance_return", 1, &Oracle::advanceReturn},
        {"advance_void", 1, &Oracle::advanceVoid},
        {"approve_salary", 1, &Oracle::approveSalary},
        {"bank_line", 2, &Oracle::bankLinePost},
        {"bank_line_reclassify", 1, &Oracle::bankLineReclassify},
        {"shift_close", 1, &Oracle::shiftClose},
        {"shift_approve", 1, &Oracle::shiftApprove},
        {"approvals", 1, &Oracle::approvals},
        {"referral_reward", 1, &Oracle::referralReward},
        // Last of a tour: the start date it fixes refuses every later write dated before it.
        {"opening", 0, &Oracle::opening},
        {"payment_method", 1, &Oracle::paymentMethod},
        {"day_close", 1, &Oracle::dayClose},
        {"month_lock", 1, &Oracle::monthLock},
    };
    return rows;
}

void Oracle::start()
{
    m_draws = std::make_unique<Draws>(m_options.seed);
    // 22:00 to 23:30 on the firm's clock, 18 March: every sequence crosses the firm's midnight, while
    // a process on UTC or New York still has the 18th.
    m_clock = std::make_unique<FakeClock>(
        firmAt(QDate(2026, 3, 18), QTime(22, 0)).addSecs(m_draws->between(0, 90) * 60));
    m_api = std::make_unique<FakeOrvApi>(instantOptions(m_clock.get()));
    const Clock *c = m_clock.get();
    m_api->setOnFaceRequired([c](FaceRequirement) { return passingFaceCheck(c); });
    as(FakeData::kAccountantId);
    // Whatever the feature sets seed is laid down by their first read.
    as(kDirectorId);
    awaitTask(api().cashboxes());
    awaitTask(api().nettings(ListQuery(1, 10)));
    awaitTask(api().expenseTemplates(ListQuery(1, 10)));
    awaitTask(api().accountableAdvances(ListQuery(1, 10)));
    awaitTask(api().cashHandovers(ListQuery(1, 10)));
    awaitTask(api().approvals(ListQuery(1, 10)));
    as(FakeData::kAccountantId);
    baseline();
    m_auditMark = frame().adminAudit.empty() ? 0 : frame().adminAudit.back().id;
    setDemoBooksMutantForTest(m_options.mutant);
}

// The seed's books by the test's arithmetic: the documents with their totals, the journal's entries by
// their type, the nettings; never a figure the server derived (paid amounts, debts, balances).
void Oracle::baseline()
{
    m_books.clear();
    const FakeData &l = ledger();
    for (const AccountRef &a : l.accountRefs(raw())) {
        Moves mv;
        mv.account[a.key()] = l.openingOf(raw(), a);
        book(QDate(1900, 1, 1), mv);
    }
    for (const FakeOrder &o : l.orders) {
        Moves mv;
        mv.customer[o.custId] = o.total;
        book(o.date, mv);
    }
    for (const FakePo &p : l.pos) {
        Moves mv;
        mv.supplier[p.suppId] = p.total;
        book(p.date, mv);
    }
    for (const FakeExpense &e : l.expenses) {
        if (e.cancelled())
            continue;
        Moves mv = expenseLine(e.catId, e.total);
        // A bill is owed to its supplier; an expense paid on the spot by its entry owes nothing.
        if (!e.entryId) {
            m_knownBills[e.id] = e;
            if (e.suppId != 0)
                mv.supplier[e.suppId] = e.total;
        }
        book(e.date, mv);
    }
    for (const Netting &n : frame().pack.nettings) {
        if (!n.date)
            continue;
        Moves mv;
        const Money sign = n.isReversal() ? n.amount : -n.amount;
        mv.customer[n.customer.id] = sign;
        mv.supplier[n.supplier.id] = sign;
        book(firmDayOf(*n.date), mv);
    }
    for (const MoneyRecord &rec : l.records(raw())) {
        const Money signedAmount = rec.direction == Direction::Inflow ? rec.amount : -rec.amount;
        Moves mv;
        mv.account[rec.account.key()] = signedAmount;
        const bool transfer =
            rec.operationType == OperationType::TransferIn || rec.operationType == OperationType::TransferOut;
        if (!transfer)
            (rec.direction == Direction::Inflow ? mv.in : mv.out) = rec.amount;
        if (rec.counterparty && rec.counterparty->id) {
            const qint64 who = *rec.counterparty->id;
            switch (rec.operationType) {
            case OperationType::CustomerIn:
            case OperationType::CustomerRefund:
                if (rec.counterparty->type == CounterpartyType::Customer)
                    mv.customer[who] = -signedAmount;
                break;
            case OperationType::SupplierOut:
            case OperationType::SupplierRefundIn:
                if (rec.counterparty->type == CounterpartyType::Supplier)
                    mv.supplier[who] = signedAmount;
                break;
            case OperationType::ExpenseOut:
                if (rec.counterparty->type == CounterpartyType::Supplier && rec.link("expense_id") &&
                    m_knownBills.count(*rec.link("expense_id")))
                    mv.supplier[who] = signedAmount;
                break;
            default:
                break;
            }
        }
        book(rec.date.date(), mv);
    }
    m_rows.clear();
    m_rowOrder.clear();
    for (const FakePayroll &p : l.payroll) {
        m_rows[p.id] = PayRow{p.id, p.empId, p.year, p.month, p.accrued, p.deducted, p.paid, p.status, {}};
        m_rowOrder.push_back(p.id);
    }
    m_advances.clear();
    for (const FakeAdvance &a : l.advances) {
        Adv adv{a.id,   a.empId, a.year, a.month, a.total, a.deducted, a.returned, a.status == u"voided",
                a.date, {},      {}};
        m_advances.push_back(adv);
    }
    // The seed's salary payments, advance returns and voided advances, on their days.
    for (const MoneyRecord &rec : l.records(raw())) {
        if (const std::optional<qint64> salary = rec.link("salary_id");
            salary && rec.operationType == OperationType::SalaryOut && m_rows.count(*salary))
            m_rows.at(*salary).payments.emplace_back(rec.date.date(), rec.amount);
        if (const std::optional<qint64> id = rec.link("salary_advance_id"))
            if (Adv *a = adv(*id)) {
                if (rec.operationType == OperationType::AdvanceReturnIn)
                    a->returns.emplace_back(rec.date.date(), rec.amount);
                if (rec.operationType == OperationType::AdvanceOut && rec.status == MoneyStatus::Reversal)
                    a->voidedOn = rec.date.date();
            }
    }
    m_onAccount.clear();
    for (const DemoAccountable &a : frame().pack.advances) {
        OnAccount o;
        o.amount = a.amount;
        o.returned = a.returned;
        o.reimbursed = a.reimbursed;
        for (const AccountableItem &item : a.items)
            if (!item.voided()) {
                o.reported += item.amount;
                if (item.id)
                    o.items[*item.id] = item.amount;
            }
        m_onAccount[a.id] = o;
    }
    // The differences counted at the seed's closed shifts that wait for approval.
    m_pendingShiftDiffs.clear();
    for (const FakeShift &shift : l.shifts(raw()))
        if (shift.boxId == 1 && shift.diffStatus == QStringLiteral("pending"))
            m_pendingShiftDiffs[shift.id] = l.shiftModel(shift).diff.value_or(Money());
    m_templates.clear();
    for (const ExpenseTemplate &t : frame().pack.templates) {
        Tpl tpl;
        tpl.id = t.id;
        tpl.category = t.category.id;
        if (t.supplier)
            tpl.supplier = t.supplier->id;
        tpl.amount = t.amount;
        tpl.day = int(t.dayOfMonth);
        tpl.startMonth = QDate::fromString(t.startMonth + QStringLiteral("-01"), Qt::ISODate);
        if (t.endMonth)
            tpl.endMonth = QDate::fromString(*t.endMonth + QStringLiteral("-01"), Qt::ISODate);
        tpl.prepaidTotal = t.prepaidTotal;
        tpl.prepaidMonths = t.prepaidMonths.value_or(0);
        tpl.cancelled = t.status == u"cancelled";
        if (const auto months = frame().pack.templateExpenses.find(t.id);
            months != frame().pack.templateExpenses.end())
            for (const auto &[period, expense] : months->second)
                tpl.recorded.insert(period);
        m_templates[t.id] = tpl;
    }
}

Doc &Oracle::keep(Doc doc)
{
    book(doc.day, doc.moves);
    m_docs.push_back(std::move(doc));
    for (qint64 id : m_docs.back().records)
        m_docOfRecord[id] = m_docs.size() - 1;
    touch(m_docs.back().moves);
    return m_docs.back();
}

std::vector<qint64> Oracle::recordsSince(std::size_t journalBefore)
{
    std::vector<qint64> out;
    const std::vector<MoneyRecord> &journal = ledger().records(raw());
    for (std::size_t i = journalBefore; i < journal.size(); ++i)
        out.push_back(journal[i].id);
    return out;
}

// The months whose day has come of every template standing, recorded once each with the amount the
// template says for that month when it comes: a bill owed to its supplier, an expense of the register.
void Oracle::recordTemplateMonths()
{
    const QDate now = today();
    for (auto &[id, t] : m_templates) {
        if (t.cancelled)
            continue;
        for (int i = 0;; ++i) {
            const QDate month = t.startMonth.addMonths(i);
            if (t.endMonth && month > *t.endMonth)
                break;
            const std::optional<Money> amount = t.prepaidTotal && t.prepaidMonths
                                                    ? prepaidShare(*t.prepaidTotal, t.prepaidMonths, i)
                                                    : std::optional<Money>(t.amount);
            if (!amount)
                break;
            const QDate due(month.year(), month.month(), t.day);
            if (due > now)
                break;
            const QString period = month.toString(QStringLiteral("yyyy-MM"));
            if (t.recorded.count(period))
                continue;
            // A locked month keeps what it held.
            if (frame().closing.lockedUntil && due <= *frame().closing.lockedUntil)
                continue;
            t.recorded.insert(period);
            Moves mv = expenseLine(t.category, *amount);
            if (t.supplier)
                mv.supplier[*t.supplier] = *amount;
            book(due, mv);
            touch(mv);
        }
    }
}

PayRow *Oracle::payRow(qint64 id)
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : &it->second;
}

Adv *Oracle::adv(qint64 id)
{
    for (Adv &a : m_advances)
        if (a.id == id)
            return &a;
    return nullptr;
}

// What the next payment of a salary withholds of its employee's open advances: the employee's salaries
// are served in month order, each from the advances of its month and earlier, in the order they were
// given, up to what is left to pay of it; so no advance counts twice. (advance's place, amount)
std::vector<std::pair<std::size_t, Money>> Oracle::advanceNetting(const PayRow &row) const
{
    std::vector<const PayRow *> salaries;
    for (qint64 id : m_rowOrder)
        if (m_rows.at(id).employee == row.employee)
            salaries.push_back(&m_rows.at(id));
    std::stable_sort(salaries.begin(), salaries.end(),
                     [](const PayRow *a, const PayRow *b) { return a->before(b->year, b->month); });
    std::vector<Money> open(m_advances.size());
    for (std::size_t i = 0; i < m_advances.size(); ++i)
        if (m_advances[i].employee == row.employee && !m_advances[i].voided)
            open[i] = m_advances[i].open();
    for (const PayRow *salary : salaries) {
        std::vector<std::pair<std::size_t, Money>> parts;
        Money left =
            std::max(salary->accrued - salary->deduction() - salary->deducted - salary->paid, Money());
        for (std::size_t i = 0; i < m_advances.size(); ++i) {
            if (!open[i].isPositive() || salary->before(m_advances[i].year, m_advances[i].month))
                continue;
            const Money take = std::min(open[i], left);
            if (!take.isPositive())
                continue;
            parts.emplace_back(i, take);
            open[i] -= take;
            left -= take;
        }
        if (salary->id == row.id)
            return parts;
    }
    return {};
}

// A payment withholds what the advances give to its salary, as the row showed it.
void Oracle::applyAdvances(PayRow &row)
{
    for (const auto &[index, amount] : advanceNetting(row)) {
        m_advances[index].deducted += amount;
        row.deducted += amount;
    }
}

// What is left to pay of a salary: its net, less what advances withheld of it and what its next payment
// would withhold, less what was paid.
Money Oracle::remaining(const PayRow &row) const
{
    Money withheld = row.deducted;
    for (const auto &[index, amount] : advanceNetting(row))
        withheld += amount;
    const Money left = row.accrued - row.deduction() - withheld - row.paid;
    return left.isNegative() ? Money() : left;
}

// The salaries still to pay at the end of a day, as the books stood then: each salary of the day's month
// and before owes its net less what was paid for it by then, less the advances given by then for its
// month or before (less what came back of them by then; none of an advance voided by then), shared out
// over the employee's salaries oldest month first.
Money Oracle::payrollAt(const QDate &day) const
{
    const auto sumTo = [&day](const std::vector<std::pair<QDate, Money>> &events) {
        Money sum;
        for (const auto &[d, amount] : events)
            if (d <= day)
                sum += amount;
        return sum;
    };
    std::map<qint64, std::vector<const PayRow *>> salaries;
    for (qint64 id : m_rowOrder) {
        const PayRow &r = m_rows.at(id);
        if (!r.before(day.year(), day.month()) && !(r.year == day.year() && r.month == day.month()))
            continue;
        salaries[r.employee].push_back(&r);
    }
    Money owed;
    for (auto &[employee, rows] : salaries) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const PayRow *a, const PayRow *b) { return a->before(b->year, b->month); });
        std::vector<std::pair<const Adv *, Money>> open;
        for (const Adv &a : m_advances)
            if (a.employee == employee && a.given <= day && !(a.voidedOn && *a.voidedOn <= day))
                open.emplace_back(&a, a.total - sumTo(a.returns));
        for (const PayRow *row : rows) {
            Money left = row->accrued - row->deduction() - sumTo(row->payments);
            for (auto &[a, amount] : open) {
                if (!left.isPositive())
                    break;
                if (!amount.isPositive() || row->before(a->year, a->month))
                    continue;
                const Money take = std::min(amount, left);
                amount -= take;
                left -= take;
            }
            if (left.isPositive())
                owed += left;
        }
    }
    return owed;
}

void Oracle::touch(const Moves &mv)
{
    for (const auto &[id, v] : mv.customer)
        m_touchedCustomers.insert(id);
    for (const auto &[id, v] : mv.supplier)
        m_touchedSuppliers.insert(id);
}

// ---- the checks ----

void Oracle::expectTheBooksHold(const QString &step)
{
    SCOPED_TRACE(step.toStdString());
    const qint64 me = frame().currentUserId;
    as(kDirectorId); // the director reads every figure
    const QDate now = today();
    EXPECT_EQ(frame().today(), now) << "the demo's today is the firm's";
    const Moves books = m_books.asOf(now);
    expectCustomersAndSuppliers(books);
    expectTheMonthsExpenses();
    expectThePayroll();
    expectTheAdvances();
    expectMoneyOnAccount();
    if (m_fullCheck) {
        expectMoneyBehindEveryPaidAmount();
        expectPastMonths();
    }
    as(me);
}

void Oracle::expectCustomersAndSuppliers(const Moves &books)
{
    const QDate now = today();
    Money listDebt;
    std::map<qint64, CustomerDebt> rows;
    for (const CustomerDebt &row :
         allPages<CustomerDebt>([this](ListQuery q) { return awaitTask(api().customerDebts(q)); }))
        rows[row.customer.id] = row;
    for (const Counterparty &c : ledger().customers) {
        const Money expected = books.of(books.customer, c.id);
        const CustomerDebt row = rows.count(c.id) ? rows.at(c.id) : CustomerDebt{};
        EXPECT_FALSE(row.debt.isNegative()) << c.id;
        EXPECT_FALSE(row.advance.isNegative()) << c.id;
        EXPECT_EQ(m(row.debt - row.advance), m(expected)) << "customer " << c.id << " on the debt list";
        listDebt += row.debt;
        if (m_touchedCustomers.count(c.id) || m_fullCheck) {
            const CustomerDebtDetail card = awaitTask(api().customerDebt(c.id));
            EXPECT_EQ(m(card.summary.debt - card.summary.advance), m(expected))
                << "customer " << c.id << " card";
            const ReconAct act =
                awaitTask(api().reconActPreview(QDate(2000, 1, 1), c.id, now, QStringLiteral("customer")));
            EXPECT_EQ(m(act.closing), m(expected)) << "customer " << c.id << " act";
        }
    }
    std::map<qint64, SupplierDebt> srows;
    Money supplierDebt;
    for (const SupplierDebt &row :
         allPages<SupplierDebt>([this](ListQuery q) { return awaitTask(api().supplierDebts(q)); })) {
        srows[row.supplier.id] = row;
        supplierDebt += row.debt;
    }
    for (const Counterparty &s : ledger().suppliers) {
        const Money expected = books.of(books.supplier, s.id);
        ASSERT_TRUE(srows.count(s.id)) << "supplier " << s.id << " is not on the list";
        const SupplierDebt &row = srows.at(s.id);
        EXPECT_FALSE(row.debt.isNegative()) << s.id;
        // Money of ours a supplier holds settles its bills: never a debt beside an advance.
        EXPECT_FALSE(row.debt.isPositive() && row.advance.isPositive())
            << "supplier " << s.id << " owed " << m(row.debt) << " while holding " << m(row.advance);
        EXPECT_EQ(m(row.debt - row.advance), m(expected)) << "supplier " << s.id << " on the debt list";
        // The card's terms add up: received less paid is what is owed less what was paid ahead.
        EXPECT_EQ(m(row.received - row.paid), m(expected)) << "supplier " << s.id << " received − paid";
        if (m_touchedSuppliers.count(s.id) || m_fullCheck) {
            const SupplierDebtDetail card = awaitTask(api().supplierDebt(s.id));
            EXPECT_EQ(m(card.summary.debt - card.summary.advance), m(expected))
                << "supplier " << s.id << " card";
            const ReconAct act =
                awaitTask(api().reconActPreview(QDate(2000, 1, 1), s.id, now, QStringLiteral("supplier")));
            EXPECT_EQ(m(act.closing), m(-expected)) << "supplier " << s.id << " act";
        }
    }
    expectAccountsAndDay(books, listDebt, supplierDebt);
}

void Oracle::expectAccountsAndDay(const Moves &books, const Money &listDebt, const Money &supplierDebt)
{
    const QDate now = today();
    std::map<QString, Money> shown;
    for (const Account &a : awaitTask(api().cashboxes()))
        shown[a.ref.key()] = a.balance;
    for (const Account &a : awaitTask(api().bankAccounts()))
        shown[a.ref.key()] = a.balance;
    const Dashboard dash = awaitTask(api().dashboard(std::nullopt));
    Money total;
    for (const auto &[account, balance] : books.account) {
        total += balance;
        EXPECT_EQ(m(shown[account]), m(balance)) << account.toStdString();
        for (const DashAccount &a : dash.accounts)
            if (a.account.key() == account) {
                EXPECT_EQ(m(a.balance), m(balance)) << "dashboard " << account.toStdString();
            }
    }
    const Moves day = m_books.between(now, now);
    const Moves month = m_books.between(monthStart(now), now);
    EXPECT_EQ(dash.date.date(), now);
    EXPECT_EQ(m(dash.todayIn.value_or(Money())), m(day.in)) << "dashboard: money in today";
    EXPECT_EQ(m(dash.todayOut.value_or(Money())), m(day.out)) << "dashboard: money out today";
    EXPECT_EQ(m(dash.customersDebt.value_or(Money())), m(listDebt)) << "dashboard: customers' debt";
    EXPECT_EQ(m(dash.suppliersDebt.value_or(Money())), m(supplierDebt)) << "dashboard: suppliers' debt";
    const MonthlyReport report = awaitTask(api().monthlyReport(now.year(), now.month()));
    EXPECT_EQ(m(report.resultIn), m(month.in)) << "monthly report: money in";
    EXPECT_EQ(m(report.resultOut), m(month.out)) << "monthly report: money out";
    EXPECT_EQ(m(report.closingTotal), m(total)) << "monthly report: closing balance";
    Money customersNet;
    for (const auto &[id, v] : books.customer)
        customersNet += v;
    EXPECT_EQ(m(report.debtsEnd.value(QStringLiteral("customers")).value_or(Money()) -
                report.debtsEnd.value(QStringLiteral("customer_advances")).value_or(Money())),
              m(customersNet))
        << "monthly report: customers' debts less their advances";
    EXPECT_EQ(m(report.debtsEnd.value(QStringLiteral("suppliers")).value_or(Money())), m(supplierDebt))
        << "monthly report: suppliers' debts";
    EXPECT_EQ(m(report.debtsEnd.value(QStringLiteral("payroll")).value_or(Money())), m(payrollAt(now)))
        << "monthly report: salaries still to pay";
}

// A past month as of its own end: its money, its closing balances and its debts, whatever was booked
// after it.
void Oracle::expectPastMonths()
{
    const QDate now = today();
    for (int back = 1; back <= 2; ++back) {
        const QDate first = monthStart(now).addMonths(-back);
        const QDate last = monthEnd(first);
        SCOPED_TRACE("the month " + first.toString(QStringLiteral("yyyy-MM")).toStdString());
        const MonthlyReport report = awaitTask(api().monthlyReport(first.year(), first.month()));
        const Moves month = m_books.between(first, last);
        const Moves end = m_books.asOf(last);
        EXPECT_EQ(m(report.resultIn), m(month.in)) << "money in";
        EXPECT_EQ(m(report.resultOut), m(month.out)) << "money out";
        Money total;
        for (const auto &[account, balance] : end.account)
            total += balance;
        EXPECT_EQ(m(report.closingTotal), m(total)) << "closing balance";
        Money customersNet;
        for (const auto &[id, v] : end.customer)
            customersNet += v;
        Money suppliers;
        for (const auto &[id, v] : end.supplier)
            if (v.isPositive())
                suppliers += v;
        EXPECT_EQ(m(report.debtsEnd.value(QStringLiteral("customers")).value_or(Money()) -
                    report.debtsEnd.value(QStringLiteral("customer_advances")).value_or(Money())),
                  m(customersNet))
            << "customers' debts less their advances at the month's end";
        EXPECT_EQ(m(report.debtsEnd.value(QStringLiteral("suppliers")).value_or(Money())), m(suppliers))
            << "suppliers' debts at the month's end";
        EXPECT_EQ(m(report.debtsEnd.value(QStringLiteral("payroll")).value_or(Money())), m(payrollAt(last)))
            << "salaries still to pay at the month's end";
        // The month's own salaries: what is left of them now.
        Money left;
        for (const qint64 id : m_rowOrder)
            if (m_rows.at(id).year == first.year() && m_rows.at(id).month == first.month())
                left += remaining(m_rows.at(id));
        EXPECT_EQ(m(report.payroll.value(QStringLiteral("remaining")).value_or(Money())), m(left))
            << "the month's salaries left";
    }
    // The year's report, month by month: its money, its closing balances, and the suppliers' debts at
    // each month's end.
    const YearlyReport year = awaitTask(api().yearlyReport(now.year()));
    const YearLine *net = year.line(QStringLiteral("net"));
    const YearLine *closing = year.line(QStringLiteral("closing"));
    ASSERT_TRUE(net && closing);
    for (int month = 1; month <= now.month(); ++month) {
        const QDate first(now.year(), month, 1);
        const QDate last = std::min(monthEnd(first), now);
        SCOPED_TRACE("the yearly report's " + first.toString(QStringLiteral("yyyy-MM")).toStdString());
        const Moves flows = m_books.between(first, last);
        const Moves end = m_books.asOf(last);
        ASSERT_GE(net->months.size(), std::size_t(month));
        EXPECT_EQ(m(net->months[std::size_t(month - 1)]), m(flows.in - flows.out)) << "net";
        Money total;
        for (const auto &[account, balance] : end.account)
            total += balance;
        EXPECT_EQ(m(closing->months[std::size_t(month - 1)]), m(total)) << "closing";
        Money suppliers;
        for (const auto &[id, v] : end.supplier)
            if (v.isPositive())
                suppliers += v;
        ASSERT_TRUE(year.debtsEnd);
        EXPECT_EQ(m(year.debtsEnd->value(first.toString(QStringLiteral("yyyy-MM")))
                        .value_or(YearDebts{})
                        .suppliers),
                  m(suppliers))
            << "suppliers' debts at the month's end";
    }
}

void Oracle::expectTheMonthsExpenses()
{
    const QDate now = today();
    const QDate first = monthStart(now);
    const Moves month = m_books.between(first, now);
    ListQuery q(1, 100);
    q.from = first;
    q.to = now;
    std::vector<Expense> rows;
    for (q.page = 1;; ++q.page) {
        const Paged<Expense> page = awaitTask(api().expenses(q));
        rows.insert(rows.end(), page.rows.begin(), page.rows.end());
        if (page.rows.size() < 100)
            break;
    }
    Money total;
    for (const Expense &e : rows)
        total += e.amount;
    EXPECT_EQ(qint64(rows.size()), month.expenseCount) << "expenses of the month";
    EXPECT_EQ(m(total), m(month.expenseTotal())) << "expenses of the month: their sum";
    const ExpenseAnalysis analysis =
        awaitTask(api().expenseAnalysis(now.year(), now.month(), now.year(), now.month()));
    EXPECT_EQ(m(analysis.total.accrued), m(month.expenseTotal())) << "expense analysis of the month";
}

// Every salary row of last month and this one, none left out: what is left to pay by the test's rule.
void Oracle::expectThePayroll()
{
    const QDate now = today();
    Money lastMonthLeft;
    for (int back = 0; back <= 1; ++back) {
        const QDate month = monthStart(now).addMonths(-back);
        const Paged<PayrollRow> rows =
            awaitTask(api().payrollMonth(month.year(), month.month(), ListQuery(1, 100)));
        for (const PayrollRow &row : rows.rows) {
            const PayRow *p = payRow(row.salaryId);
            ASSERT_TRUE(p) << "salary " << row.salaryId << " the test does not know";
            const Money expected = remaining(*p);
            EXPECT_EQ(m(row.remaining.value_or(Money::som(-1))), m(expected)) << "salary " << p->id;
            if (back == 1)
                lastMonthLeft += expected;
        }
    }
    const Dashboard dash = awaitTask(api().dashboard(std::nullopt));
    EXPECT_EQ(m(dash.payrollRemaining.value_or(Money())), m(lastMonthLeft)) << "dashboard: salaries left";
}

// Salary advances: what each leaves open is what was given, less what salaries withheld of it and the
// returns that stand; a voided one was never paid and nothing of it stays withheld.
void Oracle::expectTheAdvances()
{
    std::map<qint64, Advance> shown;
    for (const Advance &a : allPages<Advance>([this](ListQuery q) { return awaitTask(api().advances(q)); }))
        shown[a.id] = a;
    for (const Adv &a : m_advances) {
        if (!m_myAdvances.count(a.id) && !m_fullCheck)
            continue;
        ASSERT_TRUE(shown.count(a.id)) << "AVN-" << a.id << " is not on the list";
        if (a.voided) {
            EXPECT_EQ(shown.at(a.id).status, u"voided") << "AVN-" << a.id;
            continue;
        }
        EXPECT_EQ(m(shown.at(a.id).returned), m(a.returned)) << "AVN-" << a.id << " returned";
        EXPECT_EQ(m(shown.at(a.id).open), m(a.open())) << "AVN-" << a.id << " open";
    }
}

void Oracle::expectMoneyOnAccount()
{
    std::map<qint64, AccountableAdvance> shown;
    for (const AccountableAdvance &a : allPages<AccountableAdvance>(
             [this](ListQuery q) { return awaitTask(api().accountableAdvances(q)); }))
        shown[a.id] = a;
    for (const auto &[id, o] : m_onAccount) {
        ASSERT_TRUE(shown.count(id)) << "money on account " << id << " is not on the list";
        EXPECT_EQ(m(shown.at(id).balance), m(o.balance())) << "money on account " << id << ": its balance";
    }
}

// What a document shows paid is the money posted for it: its share of every standing payment and
// refund and of every standing netting.
void Oracle::expectMoneyBehindEveryPaidAmount()
{
    const MoneyBehind behind = moneyBehindDocuments(frame());
    const auto money = [&behind](const char *doc, qint64 id) { return moneyBehind(behind, doc, id); };
    for (const FakeOrder &o : ledger().orders) {
        EXPECT_EQ(m(o.paid), m(money("order", o.id))) << o.number.toStdString();
        EXPECT_FALSE(o.paid.isNegative()) << o.number.toStdString();
    }
    for (const FakePo &p : ledger().pos) {
        EXPECT_EQ(m(p.paid), m(money("po", p.id))) << p.number.toStdString();
        EXPECT_FALSE(p.paid.isNegative() || p.paid > p.total) << p.number.toStdString();
    }
    for (const FakeExpense &e : ledger().expenses) {
        if (e.cancelled())
            continue;
        EXPECT_EQ(m(e.paid), m(money("expense", e.id))) << "XAR-" << e.id;
        EXPECT_FALSE(e.paid.isNegative() || e.paid > e.total) << "XAR-" << e.id;
    }
}

// A posted entry is dated the firm's day, at the clock's moment, and heads the journal.
void Oracle::expectPostedNow(const MoneyRecord &rec)
{
    EXPECT_EQ(rec.date.date(), today()) << rec.number.toStdString();
    ASSERT_TRUE(rec.paidAt);
    EXPECT_EQ(rec.paidAt->toMSecsSinceEpoch(), m_clock->now().toMSecsSinceEpoch())
        << rec.number.toStdString();
    EXPECT_EQ(firmDayOf(*rec.paidAt), today());
    const qint64 me = frame().currentUserId;
    as(kDirectorId);
    const Paged<MoneyRecord> page = awaitTask(api().money(ListQuery(1, 25)));
    as(me);
    ASSERT_FALSE(page.rows.empty());
    EXPECT_EQ(page.rows.front().id, rec.id) << "the newest entry heads the journal";
}

// The act the firm saves and the audit log's "today" follow the firm's day.
void Oracle::expectTheDayOfRecords()
{
    const qint64 me = frame().currentUserId;
    const qint64 customer = m_draws->pick(ledger().customers).id;
    const ReconAct act = awaitTask(
        api().createReconAct(QDate(2026, 1, 1), customer, newKey(), today(), QStringLiteral("customer")));
    ASSERT_TRUE(act.createdAt);
    EXPECT_EQ(firmDayOf(*act.createdAt), today()) << "the act is stamped on the firm's day";
    EXPECT_EQ(act.to.date(), today());
    as(kDirectorId);
    ListQuery q(1, 100);
    q.from = today();
    q.to = today();
    const Paged<AuditLogRow> audit = awaitTask(api().auditLog(q));
    bool sawTheAct = false;
    for (const AuditLogRow &row : audit.rows) {
        ASSERT_TRUE(row.at);
        EXPECT_EQ(firmDayOf(*row.at), today()) << "the audit's today lists a row of another day";
        sawTheAct = sawTheAct || (row.action == u"money.recon_act.create" && row.at == act.createdAt);
    }
    EXPECT_TRUE(sawTheAct) << "the act saved now is in the audit's today";
    as(me);
}

// What the books hold that an action could change; a refused action leaves it exactly as it was.
std::string Oracle::fingerprint()
{
    QStringList out;
    out << QString::number(ledger().records(raw()).size()) << QString::number(ledger().expenses.size())
        << QString::number(frame().pack.nettings.size());
    for (const AccountRef &a : ledger().accountRefs(raw()))
        out << ledger().balanceOf(raw(), a).toDecimalString();
    Money orders, pos, bills;
    for (const FakeOrder &o : ledger().orders)
        orders += o.paid;
    for (const FakePo &p : ledger().pos)
        pos += p.paid;
    for (const FakeExpense &e : ledger().expenses)
        bills += e.paid;
    out << orders.toDecimalString() << pos.toDecimalString() << bills.toDecimalString();
    for (const CashHandover &h : frame().pack.handovers.raw(raw()))
        out << h.status;
    for (const FakePayroll &p : ledger().payroll)
        out << p.paid.toDecimalString() + u'/' + p.deducted.toDecimalString() + u'/' + p.status;
    for (const FakeAdvance &a : ledger().advances)
        out << a.status + u'/' + a.returned.toDecimalString() + u'/' + a.deducted.toDecimalString();
    for (const DemoAccountable &a : frame().pack.advances)
        out << QString::number(a.items.size()) + u'/' + a.returned.toDecimalString() + u'/' +
                   a.reimbursed.toDecimalString();
    for (const ExpenseTemplate &t : frame().pack.templates)
        out << t.status + u'/' + t.amount.toDecimalString();
    for (const FakeShift &s : ledger().shifts(raw()))
        out << s.diffStatus.value_or(QString()) + (s.closeTime ? u'c' : u'o');
    return out.join(u' ').toStdString();
}

// Where two fingerprints part: the books a refused or read-only call changed.
std::string whereChanged(const std::string &before, const std::string &after)
{
    std::size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at])
        ++at;
    const std::size_t from = at > 40 ? at - 40 : 0;
    return "… " + before.substr(from, 100) + " …  became  … " + after.substr(from, 100) + " …";
}

// ---- the steps: each sends a request and books what that request must move ----

std::vector<CustomerDebt> Oracle::openCustomers()
{
    std::vector<CustomerDebt> out;
    for (const CustomerDebt &row :
         allPages<CustomerDebt>([this](ListQuery q) { return awaitTask(api().customerDebts(q)); }))
        if (row.debt.isPositive())
            out.push_back(row);
    return out;
}

void Oracle::customerPayment()
{
    const std::vector<CustomerDebt> open = openCustomers();
    if (open.empty())
        return;
    const CustomerDebt &c = m_draws->pick(open);
    MoneyDraft d;
    d.operationType = OperationType::CustomerIn;
    const bool cash = m_draws->chance(400);
    d.account = cash ? FakeData::cashbox1() : FakeData::bank3();
    d.method = cash ? PayMethod::Cash : PayMethod::Bank;
    d.amount = m_draws->som(100000, 6000000);
    d.date = today();
    d.customerId = c.customer.id;
    // As the money form offers it: the customer's open orders, the earliest due first; the rest kept as
    // an advance now and then.
    ListQuery orders(1, 100);
    orders.filters.insert(QStringLiteral("customer_id"), QString::number(c.customer.id));
    orders.filters.insert(QStringLiteral("payment_status"), QStringLiteral("unpaid,partial"));
    Money left = m_draws->chance(200) ? d.amount - Money::som(50000) : d.amount;
    for (const DebtOrder &o : awaitTask(api().debtOrders(orders)).rows) {
        if (!left.isPositive())
            break;
        const Money part = std::min(left, o.debt);
        d.allocations.push_back(Allocation{o.orderId, o.number, part});
        left -= part;
    }
    const MoneyRecord rec = awaitTask(api().createMoney(d, newKey()));
    Doc doc{
        QStringLiteral("customer_in"), d.date, moneyMove(d.account, Direction::Inflow, d.amount), {rec.id}};
    doc.moves.customer[c.customer.id] = -d.amount;
    keep(std::move(doc));
    expectPostedNow(rec);
}

void Oracle::supplierPayment()
{
    // Mostly a supplier we owe a bill (the payment settles it), now and then any supplier (the payment
    // is money paid ahead); a mutation run's few steps always pay a bill, so settling it is seen.
    std::vector<Counterparty> owed;
    for (const SupplierDebt &row :
         allPages<SupplierDebt>([this](ListQuery q) { return awaitTask(api().supplierDebts(q)); }))
        if (row.debt.isPositive())
            if (const Counterparty *c = ledger().supplier(row.supplier.id))
                owed.push_back(*c);
    const bool billed = !owed.empty() && (!m_options.first.empty() || m_draws->chance(600));
    const Counterparty s = billed ? m_draws->pick(owed) : m_draws->pick(ledger().suppliers);
    MoneyDraft d;
    d.operationType = OperationType::SupplierOut;
    d.account = FakeData::bank3();
    d.method = PayMethod::Bank;
    d.amount = m_draws->som(100000, 4000000);
    d.date = today();
    d.supplierId = s.id;
    const MoneyRecord rec = awaitTask(api().createMoney(d, newKey()));
    Doc doc{
        QStringLiteral("supplier_out"), d.date, moneyMove(d.account, Direction::Outflow, d.amount), {rec.id}};
    doc.moves.supplier[s.id] = -d.amount;
    keep(std::move(doc));
    expectPostedNow(rec);
}

// Money a supplier gives back of what the test paid it (a payment is made first when there is none).
void Oracle::supplierRefund()
{
    std::map<qint64, Money> held;
    for (const Doc &doc : m_docs)
        if (!doc.reversed && (doc.kind == u"supplier_out" || doc.kind == u"supplier_refund_in"))
            for (const auto &[supplier, v] : doc.moves.supplier)
                held[supplier] -= v;
    std::vector<qint64> suppliers;
    for (const auto &[supplier, v] : held)
        if (v >= Money::som(50000))
            suppliers.push_back(supplier);
    if (suppliers.empty()) {
        supplierPayment();
        return;
    }
    const qint64 supplier = m_draws->pick(suppliers);
    MoneyDraft d;
    d.operationType = OperationType::SupplierRefundIn;
    d.account = FakeData::bank3();
    d.method = PayMethod::Bank;
    d.amount = std::min(held.at(supplier), m_draws->som(50000, 1500000));
    d.date = today();
    d.supplierId = supplier;
    const MoneyRecord rec = awaitTask(api().createMoney(d, newKey()));
    Doc doc{QStringLiteral("supplier_refund_in"),
            d.date,
            moneyMove(d.account, Direction::Inflow, d.amount),
            {rec.id}};
    doc.moves.supplier[supplier] = d.amount;
    keep(std::move(doc));
    expectPostedNow(rec);
}

void Oracle::moneyOutAsExpense()
{
    MoneyDraft d;
    d.operationType = OperationType::ExpenseOut;
    const bool cash = m_draws->chance(500);
    d.account = cash ? FakeData::cashbox1() : FakeData::bank3();
    d.method = cash ? PayMethod::Cash : PayMethod::Bank;
    d.amount = m_draws->som(50000, 900000);
    d.date = today();
    const Category *category = orv::test::categoryNamed(ledger(), QStringLiteral("Transport"));
    d.expenseCategoryId = category->id;
    // Now and then a supplier's: paid on the spot, it owes the supplier nothing.
    if (m_draws->chance(500))
        d.supplierId = m_draws->pick(ledger().suppliers).id;
    d.comment = QStringLiteral("Yetkazib berish");
    const MoneyRecord rec = awaitTask(api().createMoney(d, newKey()));
    Doc doc{
        QStringLiteral("expense_out"), d.date, moneyMove(d.account, Direction::Outflow, d.amount), {rec.id}};
    doc.moves += expenseLine(category->id, d.amount);
    if (d.supplierId)
        m_touchedSuppliers.insert(*d.supplierId);
    keep(std::move(doc));
    expectPostedNow(rec);
}

// Other money in and out, and a bank's fee: money of the firm that is nobody's debt.
void Oracle::otherMoney()
{
    MoneyDraft d;
    const int what = cycle("other_money", 3);
    d.operationType = what == 0   ? OperationType::OtherIn
                      : what == 1 ? OperationType::OtherOut
                                  : OperationType::BankFeeOut;
    const bool cash = what != 2 && m_draws->chance(400);
    d.account = cash ? FakeData::cashbox1() : FakeData::bank3();
    d.method = cash ? PayMethod::Cash : PayMethod::Bank;
    d.amount = m_draws->som(20000, 700000);
    d.date = today();
    const Direction direction = what == 0 ? Direction::Inflow : Direction::Outflow;
    if (what != 2) {
        for (const Category &c : awaitTask(api().categories(direction)))
            if (!c.requiresComment && c.isActive) {
                d.expenseCategoryId = c.id;
                break;
            }
        if (!d.expenseCategoryId)
            return;
    }
    d.comment = QStringLiteral("Boshqa");
    const MoneyRecord rec = awaitTask(api().createMoney(d, newKey()));
    keep(Doc{code(d.operationType), d.date, moneyMove(d.account, direction, d.amount), {rec.id}});
    expectPostedNow(rec);
}

void Oracle::ownerMoney()
{
    OwnerMoneyDraft d;
    d.kind = cycle("owner_money", 2) == 0 ? Direction::Inflow : Direction::Outflow;
    const bool cash = m_draws->chance(300);
    d.account = cash ? FakeData::cashbox1() : FakeData::bank3();
    d.amount = m_draws->som(100000, 2000000);
    d.date = today();
    d.comment = QStringLiteral("Egasi");
    as(kDirectorId);
    const MoneyRecord rec = awaitTask(api().ownerMoney(d, newKey()));
    as(FakeData::kAccountantId);
    keep(Doc{QStringLiteral("owner"), d.date, moneyMove(d.account, d.kind, d.amount), {rec.id}});
    expectPostedNow(rec);
}

void Oracle::newBill()
{
    // Now and then a supplier that holds money of ours paid ahead, which is to settle the bill.
    std::vector<Counterparty> holding;
    for (const SupplierDebt &row :
         allPages<SupplierDebt>([this](ListQuery q) { return awaitTask(api().supplierDebts(q)); }))
        if (row.advance.isPositive())
            if (const Counterparty *c = ledger().supplier(row.supplier.id))
                holding.push_back(*c);
    const Counterparty s =
        !holding.empty() && m_draws->chance(500) ? m_draws->pick(holding) : m_draws->pick(ledger().suppliers);
    ExpenseDraft d;
    const Category *category = orv::test::categoryNamed(ledger(), QStringLiteral("Taʼmirlash"));
    d.expenseCategoryId = category->id;
    d.amount = m_draws->som(100000, 3000000);
    d.date = today();
    d.dueDate = today().addDays(m_draws->between(-3, 10));
    d.supplierId = s.id;
    d.description = QStringLiteral("Taʼmir");
    const Expense e = awaitTask(api().createExpense(d, newKey()));
    Moves mv = expenseLine(category->id, d.amount);
    mv.supplier[s.id] = d.amount;
    FakeExpense bill;
    bill.id = e.id;
    bill.suppId = s.id;
    bill.total = d.amount;
    bill.date = d.date;
    m_knownBills[e.id] = bill;
    keep(Doc{QStringLiteral("bill"), d.date, mv, {}});
}

void Oracle::payBill()
{
    std::vector<qint64> open;
    for (const auto &[id, bill] : m_knownBills)
        if (const FakeExpense *e = ledger().expense(id); e && e->remaining().isPositive() && e->suppId != 0)
            open.push_back(id);
    if (open.empty())
        return;
    const qint64 id = m_draws->pick(open);
    const FakeExpense *e = ledger().expense(id);
    PayDraft d;
    d.account = FakeData::bank3();
    d.amount = std::min(e->remaining(), m_draws->som(100000, 3000000));
    d.date = today();
    const qint64 supplier = m_knownBills.at(id).suppId;
    const MoneyRecord rec = awaitTask(api().payExpense(id, d, newKey()));
    Doc doc{
        QStringLiteral("bill_payment"), d.date, moneyMove(d.account, Direction::Outflow, d.amount), {rec.id}};
    doc.moves.supplier[supplier] = -d.amount;
    keep(std::move(doc));
    expectPostedNow(rec);
}

// Money between the firm's own accounts, every other time with the bank's fee: one document of two or
// three entries.
void Oracle::transfer()
{
    TransferDraft d;
    const bool withFee = cycle("transfer", 2) == 0;
    const qint64 what = withFee ? m_draws->between(0, 1) : m_draws->between(0, 2);
    d.from = what == 0 ? FakeData::bank3() : what == 1 ? FakeData::bank4() : FakeData::cashbox1();
    d.to = what == 0 ? FakeData::bank4() : FakeData::bank3();
    d.amount = m_draws->som(100000, what == 2 ? 500000 : 3000000);
    if (withFee)
        d.fee = Money::som(m_draws->between(1, 20) * 1000);
    d.date = today();
    d.comment = QStringLiteral("Oʻtkazma");
    const std::size_t before = ledger().records(raw()).size();
    awaitTask(finished(api().transfer(d, newKey())));
    Moves mv = moneyMove(d.from, Direction::Outflow, d.amount, true);
    mv += moneyMove(d.to, Direction::Inflow, d.amount, true);
    if (d.fee.isPositive())
        mv += moneyMove(d.from, Direction::Outflow, d.fee);
    const std::vector<qint64> made = recordsSince(before);
    EXPECT_EQ(made.size(), std::size_t(d.fee.isPositive() ? 3 : 2)) << "a transfer's entries";
    keep(Doc{QStringLiteral("transfer"), d.date, mv, made});
}

// A correction of one of the test's own entries, of every kind it wrote, most often the latest. A
// document of several entries (a transfer's legs and fee) is undone whole or not at all.
void Oracle::storno()
{
    std::vector<std::pair<std::size_t, qint64>> candidates;
    for (std::size_t i = 0; i < m_docs.size(); ++i) {
        const Doc &doc = m_docs[i];
        if (doc.reversed || doc.records.empty())
            continue;
        // Money on account, a handover and a salary advance are corrected by their own steps (a return,
        // a voided advance); their entries refuse a storno, now and then tried all the same.
        const bool ownCorrection =
            doc.kind.startsWith(u"accountable") || doc.kind == u"handover" || doc.kind == u"advance";
        if (ownCorrection && !m_draws->chance(100))
            continue;
        // A payment with a refund standing is corrected after the refund.
        if (!doc.records.empty() && m_refunded.count(doc.records.front()) &&
            m_refunded.at(doc.records.front()).isPositive())
            continue;
        for (qint64 id : doc.records)
            candidates.emplace_back(i, id);
    }
    if (candidates.empty())
        return;
    // A run that names the flows to take first (a mutant's) reverses what those flows just made, so the
    // mutant's storno is tried on every seed; a plain run mostly takes the newest, now and then any.
    const bool newest = !m_options.first.empty() || m_draws->chance(600);
    const auto [index, id] = newest ? candidates.back() : m_draws->pick(candidates);
    const std::size_t before = ledger().records(raw()).size();
    as(kDirectorId);
    const MoneyRecord reversal = awaitTask(api().storno(id, newKey(), QStringLiteral("Xato kiritilgan")));
    as(FakeData::kAccountantId);
    EXPECT_EQ(reversal.date.date(), today()) << "the storno's entry is dated today";
    Doc &doc = m_docs[index];
    // The money comes back on the day of the reversal; the register loses the expense it made on its own
    // day.
    book(today(), doc.moves.moneyUndone());
    book(doc.day, doc.moves.expensesUndone());
    touch(doc.moves);
    doc.reversed = true;
    if (doc.undo)
        doc.undo();
    EXPECT_EQ(recordsSince(before).size(), doc.records.size())
        << "the storno of a " << doc.kind.toStdString() << " undoes every entry of it";
}

void Oracle::customerRefund()
{
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < m_docs.size(); ++i)
        if (m_docs[i].kind == u"customer_in" && !m_docs[i].reversed)
            candidates.push_back(i);
    if (candidates.empty()) {
        // A payment to give back first.
        customerPayment();
        if (m_docs.empty() || m_docs.back().kind != u"customer_in")
            return;
        candidates.push_back(m_docs.size() - 1);
    }
    const std::size_t index = m_draws->pick(candidates);
    const qint64 paymentId = m_docs[index].records.front();
    const MoneyRecord *paid = ledger().find(raw(), paymentId);
    if (!paid || !paid->counterparty || !paid->counterparty->id)
        return;
    // No more than what the payment brought and no refund took back yet.
    const Money refundable = paid->amount - m_refunded[paymentId];
    RefundDraft d;
    d.paymentId = paymentId;
    d.amount = Money::fromMinor(refundable.minor() * m_draws->between(1, 10) / 10 / 100 * 100);
    if (!d.amount.isPositive())
        return;
    d.account = FakeData::bank3();
    d.date = today();
    d.reason = QStringLiteral("Mijoz qaytarishni soʻradi");
    const qint64 customer = *paid->counterparty->id;
    as(kDirectorId);
    const MoneyRecord rec = awaitTask(api().refund(d, newKey()));
    as(FakeData::kAccountantId);
    Doc doc{QStringLiteral("customer_refund"),
            d.date,
            moneyMove(d.account, Direction::Outflow, d.amount),
            {rec.id}};
    doc.moves.customer[customer] = d.amount;
    m_refunded[paymentId] += d.amount;
    const Money amount = d.amount;
    doc.undo = [this, paymentId, amount] { m_refunded[paymentId] -= amount; };
    keep(std::move(doc));
    expectPostedNow(rec);
}

// A netting offsets what one organisation owes as a customer against what the firm owes it as a
// supplier: the same tax number on both sides, or a refusal.
void Oracle::netting()
{
    const std::vector<NettingCandidate> candidates = awaitTask(api().nettingCandidates());
    const auto sameFirm = [this](qint64 customer, qint64 supplier) {
        const Counterparty *c = ledger().customer(customer);
        const Counterparty *s = ledger().supplier(supplier);
        return c && s && !c->inn.isEmpty() && c->inn == s->inn;
    };
    for (const NettingCandidate &c : candidates)
        EXPECT_TRUE(sameFirm(c.customer.id, c.supplier.id))
            << "a netting offered between " << c.customer.name.toStdString() << " and "
            << c.supplier.name.toStdString() << ", two organisations";
    // Two different organisations: refused, and nothing moves.
    const Counterparty &customer = m_draws->pick(ledger().customers);
    const Counterparty &supplier = m_draws->pick(ledger().suppliers);
    if (!sameFirm(customer.id, supplier.id)) {
        NettingDraft d;
        d.customerId = customer.id;
        d.supplierId = supplier.id;
        d.amount = Money::som(1000);
        d.date = firmAt(today(), QTime(0, 0));
        d.reason = QStringLiteral("Oʻzaro kelishuv");
        const std::string before = fingerprint();
        EXPECT_TRUE(errorOf(api().createNetting(d, newKey()))) << "a netting between two organisations";
        if (const std::string after = fingerprint(); after != before)
            ADD_FAILURE() << "a refusal changed the books: " << whereChanged(before, after);
    }
    if (candidates.empty())
        return;
    const NettingCandidate &c = m_draws->pick(candidates);
    NettingDraft d;
    d.customerId = c.customer.id;
    d.supplierId = c.supplier.id;
    d.amount = std::min(c.maxAmount, m_draws->som(100000, 3000000));
    if (!d.amount.isPositive())
        return;
    d.date = firmAt(today(), QTime(0, 0));
    d.reason = QStringLiteral("Oʻzaro kelishuv");
    awaitTask(api().createNetting(d, newKey()));
    Moves mv;
    mv.customer[d.customerId] = -d.amount;
    mv.supplier[d.supplierId] = -d.amount;
    keep(Doc{QStringLiteral("netting"), today(), mv, {}});
}

void Oracle::nettingReversal()
{
    std::vector<qint64> standing;
    for (const Netting &n : frame().pack.nettings)
        if (n.canReverse())
            standing.push_back(n.id);
    if (standing.empty())
        return;
    const qint64 id = m_draws->pick(standing);
    Netting target;
    for (const Netting &n : frame().pack.nettings)
        if (n.id == id)
            target = n;
    awaitTask(api().reverseNetting(id, newKey(), QStringLiteral("Xato kiritilgan")));
    Moves mv;
    mv.customer[target.customer.id] = target.amount;
    mv.supplier[target.supplier.id] = target.amount;
    book(today(), mv);
    touch(mv);
}

// The cashier records cash a customer gave; the accountant counts and accepts it, or turns it down.
void Oracle::handover(bool accept)
{
    const std::vector<CustomerDebt> open = openCustomers();
    const bool anyone = open.empty() || m_draws->chance(250);
    const qint64 customer = anyone ? m_draws->pick(ledger().customers).id : m_draws->pick(open).customer.id;
    as(FakeData::kCashierId);
    HandoverDraft draft;
    draft.customerId = customer;
    draft.amount = m_draws->som(100000, 5000000);
    draft.receivedAt = m_clock->now();
    draft.comment = QStringLiteral("Yetkazishda oldi");
    const CashHandover made = awaitTask(api().createHandover(draft, newKey()));
    as(FakeData::kAccountantId);
    if (!accept) {
        awaitTask(api().rejectHandover(made.id, newKey(), QStringLiteral("Summa mos emas")));
        return;
    }
    const std::size_t before = ledger().records(raw()).size();
    const CashHandover accepted = awaitTask(api().acceptHandover(made.id, 1, draft.amount, newKey()));
    EXPECT_EQ(accepted.status, u"accepted");
    Doc doc{QStringLiteral("handover"), today(),
            moneyMove(FakeData::cashbox1(), Direction::Inflow, draft.amount), recordsSince(before)};
    doc.moves.customer[customer] = -draft.amount;
    EXPECT_EQ(doc.records.size(), 1u) << "the acceptance books one payment";
    const qint64 recordId = doc.records.empty() ? 0 : doc.records.front();
    keep(std::move(doc));
    // Only what no open order takes stays as an advance.
    const MoneyRecord *rec = ledger().find(raw(), recordId);
    if (!rec || !rec->unallocated || !rec->unallocated->isPositive())
        return;
    for (const FakeOrder &o : ledger().orders) {
        EXPECT_FALSE(o.custId == customer && o.open().isPositive())
            << "an advance of " << m(*rec->unallocated) << " beside the open order " << o.id;
    }
}

void Oracle::instalments()
{
    std::vector<const FakeOrder *> open;
    for (const FakeOrder &o : ledger().orders)
        if (o.open() > Money::som(100000))
            open.push_back(&o);
    if (open.empty())
        return;
    const FakeOrder &o = *m_draws->pick(open);
    const Money half = Money::fromMinor(o.open().minor() / 200 * 100);
    m_touchedCustomers.insert(o.custId);
    awaitTask(api().saveInstallments(
        o.id, newKey(),
        {InstallmentDue{today().addDays(15), half}, InstallmentDue{today().addDays(45), o.open() - half}},
        QStringLiteral("Mijoz soʻradi")));
}

void Oracle::recurringTemplate()
{
    ExpenseTemplateDraft d;
    d.name = QStringLiteral("Qoʻriqlash");
    d.categoryId = orv::test::categoryNamed(ledger(), QStringLiteral("Boshqa chiqim"))->id;
    d.amount = m_draws->som(100000, 900000);
    // Its day this month has come, or comes with the next day (the firm's midnight records it).
    d.dayOfMonth = int(std::min<qint64>(28, today().day() + m_draws->between(-2, 1)));
    const QDate start = monthStart(today()).addMonths(m_draws->chance(300) ? -1 : 0);
    d.startMonth = start.toString(QStringLiteral("yyyy-MM"));
    const Counterparty &s = m_draws->pick(ledger().suppliers);
    d.supplierId = s.id;
    // A third of them prepaid: the total over two to six months, the first month's share the amount.
    const bool prepaid = m_draws->chance(333);
    if (prepaid) {
        d.prepaidTotal = m_draws->som(300000, 5000000) + Money::fromMinor(BigInt(m_draws->between(0, 99)));
        d.prepaidMonths = m_draws->between(2, 6);
        d.amount = *prepaidShare(*d.prepaidTotal, *d.prepaidMonths, 0);
    }
    const ExpenseTemplate t = awaitTask(api().createExpenseTemplate(d, newKey()));
    Tpl tpl;
    tpl.id = t.id;
    tpl.category = d.categoryId;
    tpl.supplier = s.id;
    tpl.amount = d.amount;
    tpl.day = int(d.dayOfMonth);
    tpl.startMonth = start;
    tpl.prepaidTotal = d.prepaidTotal;
    tpl.prepaidMonths = d.prepaidMonths.value_or(0);
    tpl.mine = true;
    m_templates[t.id] = tpl;
    recordTemplateMonths();
    m_touchedSuppliers.insert(s.id);
    // "Recorded" counts the months in the register.
    EXPECT_EQ(t.postedCount, qint64(m_templates.at(t.id).recorded.size()))
        << "the template's months recorded";
}

// A template's amount or day changed: the months booked stay as booked, the months it makes due are
// recorded now.
void Oracle::templateChange()
{
    Tpl *t = myTemplate();
    if (!t)
        return;
    ExpenseTemplateDraft d;
    d.name = QStringLiteral("Qoʻriqlash");
    d.categoryId = t->category;
    d.supplierId = t->supplier;
    d.amount = t->prepaidTotal ? t->amount : m_draws->som(100000, 900000);
    d.dayOfMonth = int(std::clamp<qint64>(today().day() + m_draws->between(-3, 1), 1, 28));
    d.startMonth = t->startMonth.toString(QStringLiteral("yyyy-MM"));
    awaitTask(api().updateExpenseTemplate(t->id, d, newKey()));
    t->amount = d.amount;
    t->day = int(d.dayOfMonth);
    recordTemplateMonths();
    if (t->supplier)
        m_touchedSuppliers.insert(*t->supplier);
}

// A template stopped: no month of it is recorded any more.
void Oracle::templateCancel()
{
    Tpl *t = myTemplate();
    if (!t)
        return;
    awaitTask(api().cancelExpenseTemplate(t->id, newKey(), QStringLiteral("Endi kerak emas")));
    t->cancelled = true;
}

// One of the test's standing templates; one is made first when there is none.
Tpl *Oracle::myTemplate()
{
    std::vector<qint64> mine;
    for (const auto &[id, t] : m_templates)
        if (t.mine && !t.cancelled)
            mine.push_back(id);
    if (mine.empty()) {
        recurringTemplate();
        return m_templates.empty() || !m_templates.rbegin()->second.mine ? nullptr
                                                                         : &m_templates.rbegin()->second;
    }
    return &m_templates.at(m_draws->pick(mine));
}

// Money given on account: handed out from a cashbox or the bank.
void Oracle::accountableGive()
{
    AccountableDraft d;
    d.employeeId = m_draws->pick(ledger().employees).id;
    d.amount = m_draws->som(100000, 1500000);
    d.purpose = QStringLiteral("Material olib kelish");
    d.dueDate = firmAt(today().addDays(5), QTime(0, 0));
    d.account = m_draws->chance(300) ? FakeData::cashbox1() : FakeData::bank3();
    const std::size_t before = ledger().records(raw()).size();
    const AccountableAdvance a = awaitTask(api().giveAccountable(d, newKey()));
    OnAccount o;
    o.amount = d.amount;
    m_onAccount[a.id] = o;
    keep(Doc{QStringLiteral("accountable_issue"), today(), moneyMove(d.account, Direction::Outflow, d.amount),
             recordsSince(before)});
}

// Money on account with what it still holds (or owes) as asked; one is given first when there is none.
qint64 Oracle::onAccount(bool holding)
{
    std::vector<qint64> ids;
    for (const auto &[id, o] : m_onAccount)
        if (!holding || o.balance().isPositive())
            ids.push_back(id);
    if (ids.empty()) {
        accountableGive();
        return m_onAccount.empty() ? 0 : m_onAccount.rbegin()->first;
    }
    return m_draws->pick(ids);
}

// What the employee reports spent: receipts that are expenses of the register, now and then more than
// the advance held.
void Oracle::accountableReport()
{
    const qint64 id = onAccount(true);
    if (!id)
        return;
    OnAccount &o = m_onAccount.at(id);
    const Category *category = orv::test::categoryNamed(ledger(), QStringLiteral("Transport"));
    std::vector<AccountableReportItem> items;
    const bool overspend = m_overspendNext || m_draws->chance(400);
    m_overspendNext = false;
    const qint64 count = m_draws->between(1, 2);
    Moves mv;
    for (qint64 i = 0; i < count; ++i) {
        AccountableReportItem item;
        item.expenseCategoryId = category->id;
        item.amount = overspend && i == count - 1 && o.balance() - mv.expenseTotal() > Money()
                          ? o.balance() - mv.expenseTotal() + m_draws->som(10000, 200000)
                          : m_draws->som(10000, 400000);
        item.description = QStringLiteral("Yoqilgʻi");
        items.push_back(item);
        mv += expenseLine(category->id, item.amount);
    }
    const AccountableAdvance a = awaitTask(api().reportAccountable(id, items, newKey()));
    for (const AccountableItem &item : a.items)
        if (item.id && !item.voided() && !o.items.count(*item.id) && !o.voided.count(*item.id))
            o.items[*item.id] = item.amount;
    o.reported += mv.expenseTotal();
    book(today(), mv);
}

// A receipt voided: no expense any more.
void Oracle::accountableVoid()
{
    qint64 id = 0;
    for (const auto &[each, o] : m_onAccount)
        if (!o.items.empty())
            id = each;
    if (!id) {
        accountableReport();
        for (const auto &[each, o] : m_onAccount)
            if (!o.items.empty())
                id = each;
    }
    if (!id)
        return;
    OnAccount &o = m_onAccount.at(id);
    const auto item = std::next(o.items.begin(), qint64(m_draws->between(0, qint64(o.items.size()) - 1)));
    const qint64 itemId = item->first;
    const Money amount = item->second;
    awaitTask(api().voidAccountableItem(id, itemId, newKey(), QStringLiteral("Chek xato")));
    o.items.erase(itemId);
    o.voided.insert(itemId);
    o.reported -= amount;
    const Category *category = orv::test::categoryNamed(ledger(), QStringLiteral("Transport"));
    book(today(), expenseLine(category->id, amount).expensesUndone());
}

// What is left on account returned to a cashbox or the bank.
void Oracle::accountableReturn()
{
    const qint64 id = onAccount(true);
    if (!id)
        return;
    OnAccount &o = m_onAccount.at(id);
    const Money amount = std::min(o.balance(), m_draws->som(10000, 500000));
    if (!amount.isPositive())
        return;
    const AccountRef into = m_draws->chance(300) ? FakeData::cashbox1() : FakeData::bank3();
    const std::size_t before = ledger().records(raw()).size();
    awaitTask(api().returnAccountable(id, into, amount, newKey()));
    o.returned += amount;
    keep(Doc{QStringLiteral("accountable_return"), today(), moneyMove(into, Direction::Inflow, amount),
             recordsSince(before)});
}

// What the employee spent beyond the advance paid back to them.
void Oracle::accountableReimburse()
{
    const auto overspent = [this] {
        qint64 id = 0;
        for (const auto &[each, o] : m_onAccount)
            if (o.balance().isNegative())
                id = each;
        return id;
    };
    qint64 id = overspent();
    if (!id) {
        // None spent beyond its advance yet: one reports more than it holds first.
        m_overspendNext = true;
        accountableReport();
        m_overspendNext = false;
        id = overspent();
    }
    if (!id)
        return;
    OnAccount &o = m_onAccount.at(id);
    const Money amount = -o.balance();
    const std::size_t before = ledger().records(raw()).size();
    awaitTask(api().reimburseAccountable(id, FakeData::bank3(), amount, newKey()));
    o.reimbursed += amount;
    keep(Doc{QStringLiteral("accountable_reimburse"), today(),
             moneyMove(FakeData::bank3(), Direction::Outflow, amount), recordsSince(before)});
}

void Oracle::salary()
{
    const QDate last = monthStart(today()).addMonths(-1);
    std::vector<qint64> payable;
    for (const qint64 id : m_rowOrder) {
        const PayRow &row = m_rows.at(id);
        if (row.year == last.year() && row.month == last.month() && row.status != u"draft" &&
            remaining(row) > Money::som(1000))
            payable.push_back(id);
    }
    if (payable.empty())
        return;
    // Most often a salary an advance waits to be withheld from.
    std::vector<qint64> withAdvance;
    for (qint64 id : payable)
        if (!advanceNetting(*payRow(id)).empty())
            withAdvance.push_back(id);
    const qint64 id = !withAdvance.empty() && (m_netNext || m_draws->chance(600)) ? m_draws->pick(withAdvance)
                                                                                  : m_draws->pick(payable);
    PayDraft d;
    d.account = FakeData::bank3();
    d.date = today();
    d.amount = std::min(remaining(*payRow(id)), m_draws->som(100000, 3000000));
    const std::size_t before = ledger().records(raw()).size();
    awaitTask(api().paySalary(id, d, newKey()));
    keep(salaryPaid(id, d.account, d.amount, recordsSince(before)));
}

// A salary paid: what its advances give it is withheld, the payment booked; its storno takes the payment
// back (what was withheld stays withheld).
Doc Oracle::salaryPaid(qint64 rowId, const AccountRef &account, const Money &amount,
                       std::vector<qint64> records)
{
    PayRow &row = *payRow(rowId);
    applyAdvances(row);
    row.paid += amount;
    row.payments.emplace_back(today(), amount);
    row.status = remaining(row).isZero() ? QStringLiteral("paid") : QStringLiteral("partially_paid");
    Doc doc{QStringLiteral("salary"), today(), moneyMove(account, Direction::Outflow, amount),
            std::move(records)};
    doc.undo = [this, rowId, amount] {
        PayRow &r = *payRow(rowId);
        r.paid -= amount;
        r.payments.emplace_back(today(), -amount);
        r.status = r.paid.isZero() ? QStringLiteral("approved") : QStringLiteral("partially_paid");
    };
    return doc;
}

// Last month's salaries paid at once: first the preview, which changes nothing, then the payment of
// what the preview showed possible.
void Oracle::payBatch()
{
    const QDate last = monthStart(today()).addMonths(-1);
    std::vector<PayBatchLine> items;
    for (const qint64 id : m_rowOrder) {
        const PayRow &row = m_rows.at(id);
        if (row.year != last.year() || row.month != last.month() || row.status == u"draft" ||
            !m_draws->chance(400))
            continue;
        const Money left = remaining(row);
        if (left.isPositive())
            items.push_back(PayBatchLine{id, std::min(left, m_draws->som(50000, 2000000))});
    }
    if (items.empty())
        for (const qint64 id : m_rowOrder) {
            const PayRow &row = m_rows.at(id);
            if (row.year == last.year() && row.month == last.month() && row.status != u"draft" &&
                remaining(row).isPositive()) {
                items.push_back(PayBatchLine{id, std::min(remaining(row), m_draws->som(50000, 2000000))});
                break;
            }
        }
    if (items.empty())
        return;
    {
        const std::string before = fingerprint();
        const PayBatchResult preview = awaitTask(api().payBatch(
            last.year(), last.month(), FakeData::bank3(), today(), std::nullopt, items, true, newKey()));
        if (const std::string after = fingerprint(); after != before)
            ADD_FAILURE() << "a preview changed the books: " << whereChanged(before, after);
        EXPECT_EQ(preview.ok, qint64(items.size())) << "the preview";
        // A preview that wrote shows in every figure it moved.
        expectTheBooksHold(QStringLiteral("after the pay batch's preview"));
    }
    const std::size_t before = ledger().records(raw()).size();
    const PayBatchResult paid = awaitTask(api().payBatch(last.year(), last.month(), FakeData::bank3(),
                                                         today(), std::nullopt, items, false, newKey()));
    EXPECT_EQ(paid.ok, qint64(items.size())) << "every salary the batch named is paid";
    const std::vector<qint64> made = recordsSince(before);
    std::size_t next = 0;
    for (const PayBatchItem &item : paid.items) {
        if (!item.ok)
            continue;
        const auto line = std::find_if(items.begin(), items.end(), [&item](const PayBatchLine &l) {
            return l.salaryId == item.salaryId;
        });
        ASSERT_NE(line, items.end());
        std::vector<qint64> records;
        if (next < made.size())
            records.push_back(made[next++]);
        keep(salaryPaid(line->salaryId, FakeData::bank3(), line->amount, records));
    }
}

// A salary advance given for this month or the last, most often to someone whose salary waits.
void Oracle::advanceGive()
{
    frame().settings.advanceWindow.reset();
    const QDate last = monthStart(today()).addMonths(-1);
    std::vector<qint64> waiting;
    for (const auto &[id, row] : m_rows)
        if (row.year == last.year() && row.month == last.month() && row.status != u"draft" &&
            remaining(row).isPositive())
            waiting.push_back(row.employee);
    const QDate month = m_netNext ? last : monthStart(today()).addMonths(-m_draws->between(0, 1));
    AdvanceDraft d;
    d.userId = !waiting.empty() && (m_netNext || m_draws->chance(600)) ? m_draws->pick(waiting)
                                                                       : m_draws->pick(ledger().employees).id;
    d.amount = m_draws->som(100000, 800000);
    d.account = FakeData::bank3();
    d.date = today();
    d.periodYear = month.year();
    d.periodMonth = month.month();
    const std::size_t before = ledger().records(raw()).size();
    const Advance a = awaitTask(api().giveAdvance(d, newKey()));
    m_myAdvances.insert(a.id);
    m_advances.push_back(
        Adv{a.id, d.userId, d.periodYear, d.periodMonth, d.amount, Money(), Money(), false, today(), {}, {}});
    const qint64 id = a.id;
    Doc doc{QStringLiteral("advance"), today(), moneyMove(d.account, Direction::Outflow, d.amount),
            recordsSince(before)};
    doc.undo = [this, id] {
        adv(id)->voided = true;
        adv(id)->voidedOn = today();
    };
    keep(std::move(doc));
}

// An advance given against a salary of last month still to pay, and that salary paid: the payment
// withholds what the advance gives.
void Oracle::advanceNetted()
{
    m_netNext = true;
    // Whatever ends the step (a refusal too), the next steps draw as before.
    const std::unique_ptr<bool, void (*)(bool *)> reset(&m_netNext, [](bool *flag) { *flag = false; });
    advanceGive();
    salary();
}

// One of the test's advances that can take this; one is given first when there is none.
Adv *Oracle::myAdvance(const std::function<bool(const Adv &)> &fits)
{
    std::vector<qint64> ids;
    for (qint64 id : m_myAdvances)
        if (fits(*adv(id)))
            ids.push_back(id);
    if (ids.empty()) {
        advanceGive();
        return m_advances.empty() || !fits(m_advances.back()) ? nullptr : &m_advances.back();
    }
    return adv(m_draws->pick(ids));
}

// Part of an advance returned by the employee.
void Oracle::advanceReturn()
{
    Adv *a = myAdvance([](const Adv &x) { return !x.voided && x.open().isPositive(); });
    if (!a)
        return;
    const qint64 id = a->id;
    PayDraft d;
    d.account = FakeData::bank3();
    d.amount = std::min(a->open(), m_draws->som(10000, 500000));
    d.date = today();
    const std::size_t before = ledger().records(raw()).size();
    awaitTask(api().returnAdvance(id, d, newKey()));
    a->returned += d.amount;
    a->returns.emplace_back(today(), d.amount);
    const Money amount = d.amount;
    Doc doc{QStringLiteral("advance_return"), today(), moneyMove(d.account, Direction::Inflow, d.amount),
            recordsSince(before)};
    doc.undo = [this, id, amount] {
        adv(id)->returned -= amount;
        adv(id)->returns.emplace_back(today(), -amount);
    };
    keep(std::move(doc));
}

// An advance voided: its payment is reversed, which only an advance nothing was withheld of or returned
// from allows.
void Oracle::advanceVoid()
{
    Adv *a = myAdvance([](const Adv &x) { return !x.voided && x.deducted.isZero() && x.returned.isZero(); });
    if (!a)
        return;
    const qint64 id = a->id;
    for (Doc &doc : m_docs) {
        if (doc.kind != u"advance" || doc.reversed || doc.records.empty())
            continue;
        const MoneyRecord *r = ledger().find(raw(), doc.records.front());
        if (!r || r->link("salary_advance_id") != id)
            continue;
        awaitTask(api().voidAdvance(id, newKey(), QStringLiteral("Xato kiritilgan")));
        book(today(), doc.moves.moneyUndone());
        doc.reversed = true;
        adv(id)->voided = true;
        adv(id)->voidedOn = today();
        return;
    }
}

// A salary a second person approves: nothing of the books moves. The approval is a state of its own
// beside the payroll: a salary the seed put up for approval is approved by someone who did not prepare
// it, and the payroll row stays as it was; one the list shows as a draft only by its payroll status
// has nothing to approve and is refused.
void Oracle::approveSalary()
{
    as(kDirectorId);
    std::vector<SalaryApprovalRow> held;
    std::vector<SalaryApprovalRow> listedOnly;
    for (int back = 0; back <= 1; ++back) {
        const QDate month = monthStart(today()).addMonths(-back);
        for (const SalaryApprovalRow &row :
             awaitTask(api().salaryApprovalRows(month.year(), month.month()))) {
            if (row.status != u"draft" || (row.preparedBy && row.preparedBy->id == kDirectorId))
                continue;
            const auto state = frame().pack.salaryApprovals.find(row.salaryId);
            const bool waits =
                state != frame().pack.salaryApprovals.end() && state->second.status == u"draft";
            (waits ? held : listedOnly).push_back(row);
        }
    }
    // Approved first, refused in turn after: a tour meets this kind once, and it must be accepted there.
    const bool approvable = !held.empty() && (listedOnly.empty() || cycle("approve_salary", 2) == 0);
    if (!approvable && listedOnly.empty()) {
        as(FakeData::kAccountantId);
        return;
    }
    const SalaryApprovalRow row = m_draws->pick(approvable ? held : listedOnly);
    const std::string before = fingerprint();
    const std::optional<ApiError> refused =
        errorOf(api().approveSalary(row.salaryId, row.revision, newKey()));
    if (approvable)
        EXPECT_FALSE(refused) << "the salary " << row.salaryId << " waits for approval, yet its approval is "
                              << "refused with " << (refused ? refused->code.toStdString() : std::string());
    else
        EXPECT_EQ(refused ? refused->code : QString(), u"SALARY_NOT_DRAFT")
            << "the salary " << row.salaryId << " is a draft of the payroll with nothing put up for approval";
    if (const std::string after = fingerprint(); after != before)
        ADD_FAILURE() << "a salary's approval changed the books: " << whereChanged(before, after);
    as(FakeData::kAccountantId);
}

// A line of a bank statement posted as what it is (with the bank's fee now and then) or as unidentified
// money; one settled through money in transit is refused, as the demo keeps none.
void Oracle::bankLinePost()
{
    as(kDirectorId);
    std::vector<BankLine> open;
    for (const BankLine &line :
         allPages<BankLine>([this](ListQuery q) { return awaitTask(api().bankLines(q)); }))
        if (line.unmatched().isPositive() && line.matchedAmount.isZero() &&
            (!frame().closing.lockedUntil || firmDayOf(line.date) > *frame().closing.lockedUntil))
            open.push_back(line);
    as(FakeData::kAccountantId);
    if (open.empty())
        return;
    const BankLine line = m_draws->pick(open);
    // Now and then, never first: the tour's one step of this kind must post.
    if (cycle("bank_line_transit", 2) == 1) {
        const std::string before = fingerprint();
        EXPECT_TRUE(errorOf(api().settleBankLine(line.id, Money(), line.amount, newKey(), 1)))
            << "a line settled through money in transit the demo does not keep";
        if (const std::string after = fingerprint(); after != before)
            ADD_FAILURE() << "a refusal changed the books: " << whereChanged(before, after);
        return;
    }
    BankPostDraft d;
    d.version = line.version;
    const bool out = line.direction == Direction::Outflow;
    const Money fee = cycle("bank_line_fee", 2) == 0 ? Money::som(m_draws->between(1, 5) * 1000) : Money();
    const Money payment = out ? line.unmatched() - fee : line.unmatched() + fee;
    if (!payment.isPositive())
        return;
    d.grossAmount = payment;
    if (fee.isPositive())
        d.feeAmount = fee;
    const QDate day = firmDayOf(line.date);
    Moves mv = moneyMove(line.account, line.direction, payment);
    if (fee.isPositive())
        mv += moneyMove(line.account, Direction::Outflow, fee);
    const int what = cycle("bank_line", 4);
    if (what == 0) {
        d.operationType = QStringLiteral("suspense");
    } else if (!out && what == 1) {
        const Counterparty &c = m_draws->pick(ledger().customers);
        d.operationType = QStringLiteral("customer_in");
        d.customerId = c.id;
        mv.customer[c.id] = -payment;
    } else if (out && what == 1) {
        const Counterparty &s = m_draws->pick(ledger().suppliers);
        d.operationType = QStringLiteral("supplier_out");
        d.supplierId = s.id;
        mv.supplier[s.id] = -payment;
    } else if (out && what == 2) {
        const Category *category = orv::test::categoryNamed(ledger(), QStringLiteral("Transport"));
        d.operationType = QStringLiteral("expense_out");
        d.expenseCategoryId = category->id;
        mv += expenseLine(category->id, payment);
    } else {
        d.operationType = out ? QStringLiteral("owner_out") : QStringLiteral("owner_in");
    }
    const std::size_t before = ledger().records(raw()).size();
    awaitTask(api().postBankLine(line.id, d, newKey()));
    const std::vector<qint64> made = recordsSince(before);
    // Its entries are the statement's, corrected on the line: the test keeps them out of its stornos.
    book(day, mv);
    touch(mv);
    if (what == 0 && !made.empty())
        m_suspenseLine[made.front()] = line.id;
}

// Money posted as unidentified given its kind: the entry is undone today and the money booked again
// today as what it was, so the account and the day's money stay and the party's debt moves.
void Oracle::bankLineReclassify()
{
    if (m_suspenseLine.empty()) {
        for (int i = 0; i < 4 && m_suspenseLine.empty(); ++i)
            bankLinePost();
        if (m_suspenseLine.empty())
            return;
    }
    const auto [recordId, lineId] =
        *std::next(m_suspenseLine.begin(), qint64(m_draws->between(0, qint64(m_suspenseLine.size()) - 1)));
    m_suspenseLine.erase(recordId);
    const MoneyRecord *suspense = ledger().find(raw(), recordId);
    if (!suspense || suspense->status != MoneyStatus::Posted)
        return;
    const Money amount = suspense->amount;
    as(kDirectorId);
    const BankLine line = awaitTask(api().bankLine(lineId));
    as(FakeData::kAccountantId);
    BankPostDraft d;
    d.version = line.version;
    Moves mv;
    if (line.direction == Direction::Inflow) {
        const Counterparty &c = m_draws->pick(ledger().customers);
        d.operationType = QStringLiteral("customer_in");
        d.customerId = c.id;
        mv.customer[c.id] = -amount;
    } else {
        const Counterparty &s = m_draws->pick(ledger().suppliers);
        d.operationType = QStringLiteral("supplier_out");
        d.supplierId = s.id;
        mv.supplier[s.id] = -amount;
    }
    d.comment = QStringLiteral("Aniqlandi");
    awaitTask(api().reclassifyBankLine(lineId, recordId, d, newKey()));
    book(today(), mv);
    touch(mv);
}

// The cash desk's shift closed with a count that differs from what the books expect, and opened again
// from the cash in the box (the books' cash and the differences still waiting for approval).
void Oracle::shiftClose()
{
    if (pending("shift-over-midnight"))
        return;
    const qint64 box = 1;
    const Money balance = m_books.asOf(today()).account[FakeData::cashbox1().key()];
    as(FakeData::kCashierId);
    const FakeShift *open = nullptr;
    for (const FakeShift &s : ledger().shifts(raw()))
        if (s.boxId == box && !s.closeTime)
            open = &s;
    if (open) {
        const Money diff = Money::som(m_draws->between(1, 50) * 1000 * (m_draws->chance(500) ? 1 : -1));
        const qint64 shiftId = open->id;
        awaitTask(api().closeShift(shiftId, balance + pendingShiftDiffs() + diff,
                                   QStringLiteral("Sanashda farq chiqdi"), newKey()));
        m_pendingShiftDiffs[shiftId] = diff;
    }
    const std::optional<ApiError> refused =
        errorOf(api().openShift(box, balance + pendingShiftDiffs(), newKey()));
    EXPECT_FALSE(refused) << "the cash in the box (the books' " << m(balance)
                          << " and the differences waiting, " << m(pendingShiftDiffs())
                          << ") does not open the shift: "
                          << (refused ? refused->code.toStdString() + " " + refused->message.toStdString()
                                      : "");
    as(FakeData::kAccountantId);
}

Money Oracle::pendingShiftDiffs() const
{
    Money sum;
    for (const auto &[id, diff] : m_pendingShiftDiffs)
        sum += diff;
    return sum;
}

// A second person approves a shift's difference: the cashbox's books take the counted cash.
void Oracle::shiftApprove()
{
    if (pending("shift-over-midnight"))
        return;
    if (m_pendingShiftDiffs.empty())
        shiftClose();
    if (m_pendingShiftDiffs.empty())
        return;
    const auto [shiftId, diff] = *m_pendingShiftDiffs.begin();
    awaitTask(api().approveShiftDiff(shiftId, QStringLiteral("Koʻrildi"), newKey()));
    m_pendingShiftDiffs.erase(shiftId);
    keep(Doc{QStringLiteral("shift_difference"),
             today(),
             moneyMove(FakeData::cashbox1(), diff.isNegative() ? Direction::Outflow : Direction::Inflow,
                       diff.abs()),
             {}});
}

// The requests waiting for a second person: approved (the held write runs and moves what the request
// says: its kind, account and amount) or turned down (nothing moves).
void Oracle::approvals()
{
    as(kDirectorId);
    const Paged<Approval> page = awaitTask(api().approvals(ListQuery(1, 100)));
    for (const Approval &a : page.rows) {
        const DemoApproval *held = frame().closing.approval(a.id);
        if (a.status != ApprovalStatus::Pending || !held || held->requestedBy == kDirectorId || !a.amount)
            continue;
        const std::optional<AccountRef> account =
            a.account ? AccountRef::parseKey(a.account->key) : std::nullopt;
        if (!account)
            continue;
        Moves mv;
        // An approved write is booked on the day it was asked for, whenever it is approved.
        const QDate asked = firmDayOf(held->requestedAt);
        if (held->op == u"money.storno") {
            // The entry it names comes back whole, on that day.
            const qint64 entry = held->entityKey.value_or(QString()).toLongLong();
            const MoneyRecord *r = ledger().find(raw(), entry);
            if (!r)
                continue;
            mv = moneyMove(*account, r->direction, *a.amount).moneyUndone();
        } else if (held->op == u"money.create") {
            // Money out of expense type: an expense of the register, paid on the spot.
            mv = moneyMove(*account, Direction::Outflow, *a.amount);
            const Category *rent = ledger().catByCode(QStringLiteral("c13"));
            mv += expenseLine(rent ? rent->id : 0, *a.amount);
        } else if (held->op == u"money.owner") {
            mv = moneyMove(*account, Direction::Outflow, *a.amount);
        } else {
            continue;
        }
        if (!m_draws->chance(750)) {
            awaitTask(api().decideApproval(a.id, false, newKey(), QStringLiteral("Asos yetarli emas")));
            break;
        }
        const std::size_t before = ledger().records(raw()).size();
        awaitTask(api().decideApproval(a.id, true, newKey(), std::nullopt));
        keep(Doc{QStringLiteral("approved ") + held->op, asked, mv, recordsSince(before)});
        break;
    }
    as(FakeData::kAccountantId);
}

// A referral reward settled: the reward's paid part grows by what was sent and its rest falls by it.
// A reward's settlement is money out of the account the request names, for the amount it names: one
// posted entry, which the reward's allocation names.
void Oracle::referralReward()
{
    as(kDirectorId);
    std::vector<ReferralRewardRow> payable;
    for (const ReferralRewardRow &r :
         allPages<ReferralRewardRow>([this](ListQuery q) { return awaitTask(api().referralRewards(q)); }))
        if (r.status == u"approved" && r.remainingAmount.isPositive() &&
            (r.settlementStatus == u"payable" || r.settlementStatus == u"partially_paid"))
            payable.push_back(r);
    as(FakeData::kAccountantId);
    if (payable.empty())
        return;
    const ReferralRewardRow r = m_draws->pick(payable);
    const Money amount = std::min(r.remainingAmount, m_draws->som(10000, 100000));
    const AccountRef account = FakeData::bank3();
    const ReferralRewardRow settled = awaitTask(api().settleReferralReward(
        r.id, account.key(), amount.toDecimalString(), QStringLiteral("Mukofot"), newKey()));
    EXPECT_EQ(m(settled.paidAmount), m(r.paidAmount + amount)) << "reward " << r.id << " paid";
    EXPECT_EQ(m(settled.remainingAmount), m(r.remainingAmount - amount))
        << "reward " << r.id << " left to pay";
    ASSERT_FALSE(settled.allocations.empty()) << "reward " << r.id;
    const qint64 entry = settled.allocations.back().value("payment_id", qint64(0));
    const MoneyRecord *rec = ledger().find(raw(), entry);
    ASSERT_NE(rec, nullptr) << "reward " << r.id << ": its allocation names no entry";
    EXPECT_EQ(m(rec->amount), m(amount));
    keep(Doc{QStringLiteral("referral_reward"), today(), moneyMove(account, Direction::Outflow, amount), {entry}});
    expectPostedNow(*rec);
}

// The opening balances stated as the books hold them, prepared by the accountant and approved by the
// director: the start date is fixed and no balance moves.
void Oracle::opening()
{
    if (m_openingApproved)
        return;
    const AccountingSettings settings = awaitTask(api().settings());
    const QDate asOf = settings.startDate ? settings.startDate->date() : today();
    const OpeningDoc proposal = awaitTask(api().openingProposal(asOf));
    QList<OpeningLineInput> lines;
    for (const OpeningLine &l : proposal.lines)
        if (l.kind == OpeningKind::Cashbox || l.kind == OpeningKind::Bank)
            lines.append(OpeningLineInput{l.kind, l.refId, l.systemAmount, QString()});
    const OpeningDoc saved =
        awaitTask(api().saveOpening(asOf, newKey(), lines, QStringLiteral("Boshlanish")));
    ASSERT_TRUE(saved.id);
    as(kDirectorId);
    awaitTask(api().approveOpening(*saved.id, newKey()));
    as(FakeData::kAccountantId);
    m_openingApproved = true;
}

// The method of an entry booked without one: nothing moves.
void Oracle::paymentMethod()
{
    std::vector<qint64> unset;
    for (const MoneyRecord &r : ledger().records(raw()))
        if (r.method == PayMethod::Unset && r.status == MoneyStatus::Posted)
            unset.push_back(r.id);
    if (unset.empty())
        return;
    awaitTask(
        api().setMethod(m_draws->pick(unset), m_draws->chance(500) ? PayMethod::Cash : PayMethod::Card));
}

// A past day closed: the first of the last days that can be, nothing moves.
void Oracle::dayClose()
{
    as(kDirectorId);
    for (int back = 1; back <= 10; ++back) {
        const QDate day = today().addDays(-back);
        const DayClose state = awaitTask(api().periodDay(day));
        if (!state.canClose || state.status == DayStatus::Closed || state.locked())
            continue;
        awaitTask(api().closeDay(day, true, {}, QStringLiteral("Koʻrib chiqildi"), newKey()));
        break;
    }
    as(FakeData::kAccountantId);
}

// January locked: nothing moves, and a write dated in it is refused and changes nothing.
void Oracle::monthLock()
{
    as(kDirectorId);
    awaitTask(api().lockMonth(today().year(), 1, true, newKey(), QStringLiteral("Tekshirildi")));
    as(FakeData::kAccountantId);
    const std::string before = fingerprint();
    MoneyDraft d;
    d.operationType = OperationType::SupplierOut;
    d.account = FakeData::bank3();
    d.method = PayMethod::Bank;
    d.amount = Money::som(1000);
    d.date = QDate(today().year(), 1, 20);
    d.supplierId = 300;
    EXPECT_TRUE(errorOf(api().createMoney(d, newKey()))) << "a payment dated in a locked month";
    if (const std::string after = fingerprint(); after != before)
        ADD_FAILURE() << "a refusal changed the books: " << whereChanged(before, after);
}

void Oracle::runKind(const std::string &name)
{
    for (const KindRow &k : kinds())
        if (name == k.name) {
            (this->*k.run)();
            return;
        }
    ADD_FAILURE() << "no step kind " << name;
}

RunStats Oracle::run()
{
    // The mutant lives as long as the run: whatever ends it, the next run has the whole books.
    struct Clear
    {
        ~Clear() { setDemoBooksMutantForTest({}); }
    } clear;
    start();
    m_fullCheck = true;
    expectTheBooksHold(QStringLiteral("seed"));
    std::vector<std::string> plan = m_options.first;
    std::vector<std::string> last;
    if (m_options.tour) {
        std::vector<std::string> tour;
        for (const KindRow &k : kinds())
            (k.weight > 0 ? tour : last).push_back(k.name);
        m_draws->shuffle(tour);
        plan.insert(plan.end(), tour.begin(), tour.end());
    }
    std::vector<std::string> weighted;
    for (const KindRow &k : kinds())
        for (int i = 0; i < k.weight; ++i)
            weighted.push_back(k.name);
    const qint64 randomEnd = qint64(plan.size()) + m_options.steps;
    const qint64 total = std::min(randomEnd + qint64(last.size()),
                                  m_options.maxSteps.value_or(randomEnd + qint64(last.size())));
    for (qint64 step = 1; step <= total && !failed(); ++step) {
        m_touchedCustomers.clear();
        m_touchedSuppliers.clear();
        m_fullCheck = step % 10 == 0 || step == total;
        m_clock->advanceMs(m_draws->between(2, 12) * 60 * 1000);
        const std::string kind = step <= qint64(plan.size()) ? plan[std::size_t(step - 1)]
                                 : step <= randomEnd         ? m_draws->pick(weighted)
                                                             : last[std::size_t(step - randomEnd - 1)];
        // Whatever the passing time books (a template's month whose day came) is booked by the first
        // operation of the new moment, before the action's own effect is looked at.
        awaitTask(api().cashboxes());
        recordTemplateMonths();
        const std::string before = fingerprint();
        const QString what = QStringLiteral("step %1 (%2) at %3 on the firm's clock")
                                 .arg(step)
                                 .arg(QString::fromStdString(kind))
                                 .arg(m_clock->now().toOffsetFromUtc(5 * 3600).toString(Qt::ISODate));
        SCOPED_TRACE(what.toStdString());
        try {
            runKind(kind);
        } catch (const ApiError &e) {
            ++m_stats.refusals;
            if (m_options.sayRefusals)
                std::cout << "refused " << kind << " " << e.code.toStdString() << " "
                          << e.message.toStdString() << std::endl;
            // A refusal is an answer like any other, as long as it changed nothing.
            as(FakeData::kAccountantId);
            if (const std::string after = fingerprint(); after != before)
                ADD_FAILURE() << "refused with " << e.code.toStdString()
                              << " yet changed the books: " << whereChanged(before, after);
        }
        ++m_stats.steps;
        if (failed())
            break;
        expectTheBooksHold(what);
        if (step % 8 == 0)
            expectTheDayOfRecords();
    }
    if (m_stats.steps >= 30) {
        EXPECT_GT(today(), QDate(2026, 3, 18)) << "the sequence crossed the firm's midnight";
    }
    // What the run was accepted: the audit trail's writes since the seed.
    std::map<QString, std::string> opOfAction;
    for (const DemoAccess &row : demoAccessTable()) {
        if (*row.audit)
            opOfAction.emplace(QString::fromLatin1(row.audit), row.operation);
        if (*row.auditAlt)
            opOfAction.emplace(QString::fromLatin1(row.auditAlt), row.operation);
    }
    for (const AdminAuditRow &row : frame().adminAudit)
        if (row.id > m_auditMark)
            if (const auto op = opOfAction.find(row.action); op != opOfAction.end())
                ++m_stats.accepted[op->second];
    return m_stats;
}

} // namespace

std::span<const QuietWrite> quietWrites()
{
    static constexpr QuietWrite rows[] = {
        // The session and the user's own security.
        {"login", "signs a user in"},
        {"verifyTwoFactor", "completes a sign-in"},
        {"logout", "ends a session"},
        {"revokeSession", "ends a session"},
        {"revokeOtherSessions", "ends the user's other sessions"},
        {"registerDevice", "registers the computer for a PIN"},
        {"revokeDevice", "forgets a computer"},
        {"setPin", "sets the user's PIN"},
        {"unlock", "unlocks the session"},
        {"lock", "locks the session"},
        {"totpSetup", "starts an authenticator enrolment"},
        {"totpConfirm", "turns the second factor on"},
        {"totpRecoveryCodes", "makes new recovery codes"},
        {"verifyRecoveryCode", "signs in with a recovery code"},
        {"faceVerify", "checks the user's face"},
        {"faceEnroll", "stores the user's face"},
        {"meetingJoin", "joins a video meeting"},
        {"meetingLeave", "leaves a video meeting"},
        {"alertAck", "answers an alert call"},
        // Requests, drafts and files that wait for someone else or hold no amount of the books.
        {"requestEntryChange",
         "asks a second person to change a posted entry; the demo keeps the request and changes nothing"},
        {"createDraft", "keeps an unfinished money form on the server; nothing is posted"},
        {"updateDraft", "changes an unfinished money form; nothing is posted"},
        {"deleteDraft", "drops an unfinished money form; nothing was posted"},
        {"createExport", "makes a file of a report"},
        {"receiptPdf", "hands a cash order out as a file; the books are only read"},
        {"payslipPdf", "hands a payslip out as a file; the books are only read"},
        {"reconActPdf", "hands a reconciliation act out as a file; the books are only read"},
        {"contractPdf", "hands a contract out as a file; the books are only read"},
        {"uploadAttachment", "keeps a scanned receipt beside an entry; its amount stays the entry's"},
        {"deleteAttachment", "drops a scanned receipt; the entry stays"},
        {"requestSalarySettings", "asks a second person to change an employee's pay terms"},
        {"requestSalaryBonus", "asks a second person for a bonus; the payroll takes it once approved"},
        {"cancelApproval", "withdraws the user's own request; the held write never runs"},
        {"requestUnlock", "asks a second person to unlock a month; the unlock moves no money"},
        // Settings and catalogues.
        {"createCategory", "adds a category; entries name categories, balances never do"},
        {"updateCategory", "renames or archives a category"},
        {"saveMaterialRequestConfig", "names who receives material requests"},
        {"updateSettings", "changes the firm's settings (pay windows, limits)"},
        {"createCashbox", "adds a cashbox, which starts at nothing"},
        {"updateCashbox", "renames or archives a cashbox"},
        {"setCashiers", "names a cashbox's cashiers"},
        {"setUserRoles", "changes a user's roles"},
        {"adminRevokeDevice", "forgets another user's computer"},
        {"createCustomer", "adds a customer, who owes nothing yet"},
        {"createSupplier", "adds a supplier, owed nothing yet"},
        {"createSupplierKeyed", "adds a supplier, owed nothing yet"},
        {"createReferralPolicy", "adds a referral policy; rewards follow orders, not policies"},
        {"activateReferralPolicy", "switches a referral policy on"},
        {"archiveReferralPolicy", "switches a referral policy off"},
        {"retryCustomerNotification", "sends a customer's message again"},
        {"updateCustomerNotificationPolicy", "changes which messages customers get"},
        // Work on documents that moves no amount of the books.
        {"changePaymentDue", "moves an order's due date; what is owed stays"},
        {"updateReconAct", "changes an act's status; the act reads the books"},
        {"assignCollection", "gives a debt to a collector"},
        {"logCollection", "notes a call or a promise to pay; a promise is no payment"},
        {"releaseOrder", "lets an order go to production or delivery; its debt stays"},
        {"blockOrder", "holds an order back; its debt stays"},
        {"unblockOrder", "lets a held order go; its debt stays"},
        {"askManager", "asks a sales manager about an order"},
        {"reviewReferral", "accepts or turns down a referral"},
        {"approveReferralReward", "approves a reward; it is paid by its settlement"},
        {"rejectReferralReward", "turns a reward down; nothing was paid"},
        {"reverseReferralReward", "takes a reward back on the referral's side"},
        {"recalculateReferralReward", "refused in the demo: it keeps no order costs to recalculate from"},
        {"priceSupply", "prices the goods of a delivery for the warehouse; the demo keeps no bill of it"},
        {"cancelOutflowConfirmation", "refused in the demo: it never asks a phone to confirm money out"},
        {"sendCashierTransfer",
         "queues money to a cashier's card; it counts once the cashier accepts it, outside these books"},
        {"approveBankReconciliation", "signs a reconciliation off; the books stay"},
        {"setMethod", "names how an entry booked without a method was paid; its amount, account and day stay "
                      "(the oracle runs it on any such entry and checks that nothing moves)"},
        // The bank statement before a line is posted.
        {"createBankImport", "uploads a statement"},
        {"updateBankImportMapping", "maps a statement's columns"},
        {"commitBankImport", "turns a statement into lines; a line books nothing until it is posted"},
        {"cancelBankImport", "drops an uploaded statement"},
        {"autoMatchBankImport", "ties lines to entries already booked; the entries keep their money"},
        {"matchBankLine", "ties a line to entries already booked; the entries keep their money"},
        {"unmatchBankLine", "unties a line; the entries stay booked"},
        {"settleBankLine",
         "refused in the demo: it keeps no money in transit (the oracle checks the refusal moves nothing)"},
    };
    return rows;
}

std::span<const char *const> drivenWrites()
{
    static constexpr const char *rows[] = {
        "createMoney",
        "ownerMoney",
        "transfer",
        "refund",
        "storno",
        "approveShiftDiff",
        "openShift",
        "closeShift",
        "createExpense",
        "payExpense",
        "paySalary",
        "payBatch",
        "giveAdvance",
        "returnAdvance",
        "voidAdvance",
        "postBankLine",
        "reclassifyBankLine",
        "lockMonth",
        "closeDay",
        "decideApproval",
        "saveInstallments",
        "createNetting",
        "reverseNetting",
        "createReconAct",
        "giveAccountable",
        "reportAccountable",
        "returnAccountable",
        "reimburseAccountable",
        "voidAccountableItem",
        "createHandover",
        "acceptHandover",
        "rejectHandover",
        "createExpenseTemplate",
        "updateExpenseTemplate",
        "cancelExpenseTemplate",
        "approveSalary",
        "saveOpening",
        "approveOpening",
        "settleReferralReward",
    };
    return rows;
}

std::span<const Mutant> mutants()
{
    static const std::vector<Mutant> rows{
        // One leg of each posting flow: the entry and its balance.
        {"leg:money.customer_in", {"customer_payment"}},
        {"leg:money.supplier_out", {"supplier_payment"}},
        {"leg:money.supplier_refund_in", {"supplier_refund"}},
        {"leg:money.expense_out", {"expense_out"}},
        {"leg:money.other_in", {"other_money"}},
        {"leg:money.other_out", {"other_money", "other_money"}},
        {"leg:money.bank_fee_out", {"other_money", "other_money", "other_money"}},
        {"leg:money.owner_in", {"owner_money"}},
        {"leg:money.owner_out", {"owner_money", "owner_money"}},
        {"leg:transfer.out", {"transfer"}},
        {"leg:transfer.in", {"transfer"}},
        {"leg:transfer.fee", {"transfer"}},
        {"leg:customer.refund", {"customer_payment", "customer_refund"}},
        {"leg:handover.cash", {"handover"}},
        {"leg:accountable.issue", {"accountable_give"}},
        {"leg:accountable.return", {"accountable_return"}},
        {"leg:accountable.reimburse",
         {"accountable_report", "accountable_report", "accountable_report", "accountable_reimburse"}},
        {"leg:salary.payment", {"salary"}},
        {"leg:advance.give", {"advance_give"}},
        {"leg:advance.return", {"advance_return"}},
        {"leg:shift.difference", {"shift_approve"}},
        {"leg:bank_line.payment", {"bank_line"}},
        {"leg:bank_line.fee", {"bank_line"}},
        // The debts and documents a posting settles.
        {"customer_in.orders", {"customer_payment"}},
        {"supplier.settles", {"new_bill", "supplier_payment", "supplier_payment"}},
        {"settle.ahead", {"supplier_payment", "supplier_payment", "new_bill", "new_bill", "new_bill"}},
        {"settle.customer", {"netting"}},
        {"settle.supplier", {"netting"}},
        {"shares.undo", {"netting", "netting_reversal"}},
        {"bill.owed", {"new_bill"}},
        {"bill.paid", {"new_bill", "pay_bill"}},
        {"refund.orders", {"customer_payment", "customer_refund"}},
        {"salary.paid", {"salary"}},
        {"advances.netting", {"advance_netted", "advance_give", "salary", "pay_batch"}},
        {"advance.returned", {"advance_return"}},
        // The expense lines.
        {"expense_out.register", {"expense_out"}},
        {"template.month", {"template"}},
        // A storno's parts.
        {"storno.counter_entry", {"customer_payment", "storno"}},
        {"storno.documents", {"customer_payment", "storno"}},
        {"storno.salary", {"salary", "storno"}},
        {"storno.advance", {"advance_return", "storno"}},
    };
    return rows;
}

RunStats runBooksSequence(const RunOptions &options)
{
    Oracle oracle(options);
    return oracle.run();
}

qint64 envNumber(const char *name, qint64 fallback)
{
    const char *v = std::getenv(name);
    if (!v || !*v)
        return fallback;
    char *end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    return end && *end == 0 ? qint64(n) : fallback;
}

bool listed(std::span<const char *const> names, const std::string &op)
{
    return std::any_of(names.begin(), names.end(), [&op](const char *n) { return op == n; });
}

TEST(BooksOracle, RandomDaysOfWritesKeepOneSetOfBooks)
{
    const qint64 given = envNumber("ORV_BOOKS_SEED", -1);
    const quint64 first = given >= 0 ? quint64(given) : std::random_device{}();
    const qint64 sequences = given >= 0 ? 1 : envNumber("ORV_BOOKS_SEQUENCES", 2);
    RunOptions options;
    options.steps = envNumber("ORV_BOOKS_STEPS", 10);
    options.sayRefusals = qEnvironmentVariableIsSet("ORV_BOOKS_REFUSALS");
    qint64 steps = 0;
    qint64 refusals = 0;
    qint64 ran = 0;
    std::map<std::string, qint64> accepted;
    for (qint64 i = 0; i < sequences && !::testing::Test::HasFailure(); ++i) {
        options.seed = first + quint64(i);
        std::cout << "[ books oracle ] seed " << options.seed << " (rerun: ORV_BOOKS_SEED=" << options.seed
                  << ")" << std::endl;
        SCOPED_TRACE("seed " + std::to_string(options.seed));
        const RunStats stats = runBooksSequence(options);
        ++ran;
        steps += stats.steps;
        refusals += stats.refusals;
        for (const auto &[op, n] : stats.accepted)
            accepted[op] += n;
    }
    std::cout << "[ books oracle ] " << ran << " sequences, " << steps << " steps, " << refusals
              << " refusals" << std::endl;
    for (const KnownFault &f : kKnownFaultsPendingMend)
        if (pending(f.name))
            std::cout << "[ books oracle ] left out while its mend is pending: " << f.what << std::endl;
    if (::testing::Test::HasFailure())
        return;
    // Every sequence's tour runs every kind: each write the oracle drives was accepted.
    std::set<std::string> excused;
    for (const KnownFault &f : kKnownFaultsPendingMend)
        if (pending(f.name))
            excused.insert(f.writes.begin(), f.writes.end());
    for (const char *op : drivenWrites())
        EXPECT_TRUE(accepted.count(op) || excused.count(op))
            << op << " was never accepted: the oracle does not drive it";
}

// Every write of the access table (a row that records an audit action of its own) is driven by the
// oracle or listed as moving no money, with the reason; never both, and no name outside the table.
TEST(BooksOracle, EveryWriteIsDrivenOrMovesNoMoney)
{
    std::set<std::string> writes;
    for (const orv::DemoAccess &row : orv::demoAccessTable())
        if (*row.audit && !*row.via)
            writes.insert(row.operation);
    std::set<std::string> quiet;
    for (const QuietWrite &q : quietWrites()) {
        EXPECT_TRUE(writes.count(q.operation)) << q.operation << " is no write of the access table";
        EXPECT_GT(std::string_view(q.why).size(), 10u) << q.operation << " needs its reason";
        quiet.insert(q.operation);
    }
    for (const char *op : drivenWrites()) {
        EXPECT_TRUE(writes.count(op)) << op << " is no write of the access table";
        EXPECT_FALSE(quiet.count(op)) << op << " is both driven and listed as moving no money";
    }
    for (const std::string &op : writes)
        EXPECT_TRUE(listed(drivenWrites(), op) || quiet.count(op))
            << op
            << ": a write the demo accepts that the books oracle neither drives nor lists as moving no "
               "money";
}

// How many sequences (the run's seed and the next ones) a mutant is tried on before it counts as
// surviving.
constexpr quint64 kSequencesPerMutant = 4;

// Each mutant leaves one effect of one posting flow out of the demo's books; the oracle, run on the
// flows it touches first, must fail on it.
TEST(BooksMutation, EveryMutantIsKilled)
{
    const quint64 seed = envNumber("ORV_BOOKS_SEED", -1) >= 0 ? quint64(envNumber("ORV_BOOKS_SEED", 0))
                                                              : std::random_device{}();
    std::cout << "[ books mutation ] seed " << seed << " (rerun: ORV_BOOKS_SEED=" << seed << ")" << std::endl;
    // One run of the oracle on the seed with the mutant's flows first: how many steps it ran, and what its
    // first failure said, if it failed.
    struct Outcome
    {
        qint64 steps = 0;
        std::optional<std::string> failure;
    };
    const auto run = [](quint64 seed, const Mutant &mutant, const std::string &effect,
                        std::optional<qint64> maxSteps) {
        ::testing::TestPartResultArray failures;
        Outcome out;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            RunOptions options;
            options.seed = seed;
            options.first = mutant.kinds;
            options.steps = 0;
            options.mutant = effect;
            options.maxSteps = maxSteps;
            options.failed = [&failures] { return failures.size() > 0; };
            out.steps = runBooksSequence(options).steps;
        }
        if (failures.size() > 0) {
            // The expectation's own words, and the step it failed after.
            const QStringList lines = QString::fromStdString(failures.GetTestPartResult(0).message())
                                          .split(u'\n', Qt::SkipEmptyParts);
            QString said;
            QString step;
            bool trace = false;
            for (const QString &line : lines) {
                trace = trace || line.startsWith(QStringLiteral("Google Test trace"));
                if (!trace)
                    said = line;
                else if (step.isEmpty() && line.contains(QStringLiteral(": step ")))
                    step = line.mid(line.indexOf(QStringLiteral(": step ")) + 2).section(u' ', 0, 2);
            }
            out.failure = (said + QStringLiteral(" (") + step + u')').toStdString();
        }
        return out;
    };
    qint64 killed = 0;
    const auto began = std::chrono::steady_clock::now();
    for (const Mutant &mutant : mutants()) {
        SCOPED_TRACE(mutant.name);
        // A random sequence may never reach the one case a mutant spoils (no refund to book, no
        // settlement ahead of its day): the mutant survives only if the next few sequences miss it too.
        quint64 killedBy = seed;
        Outcome seen = run(killedBy, mutant, mutant.name, std::nullopt);
        for (quint64 next = 1; !seen.failure && next < kSequencesPerMutant; ++next) {
            killedBy = seed + next;
            seen = run(killedBy, mutant, mutant.name, std::nullopt);
        }
        const bool excused = std::any_of(
            std::begin(kKnownFaultsPendingMend), std::end(kKnownFaultsPendingMend),
            [&mutant](const KnownFault &f) {
                return pending(f.name) && std::count(f.mutants.begin(), f.mutants.end(), mutant.name);
            });
        if (!seen.failure && excused) {
            std::cout << "[ books mutation ] not run while its flow's mend is pending: " << mutant.name
                      << std::endl;
            continue;
        }
        if (!seen.failure) {
            ADD_FAILURE() << "the mutant " << mutant.name
                          << " survived: the oracle did not see that effect left out";
            continue;
        }
        // The same steps on the whole books must pass: a failure there is the oracle's own, not the mutant's.
        if (const Outcome own = run(killedBy, mutant, {}, seen.steps); own.failure) {
            ADD_FAILURE() << "the oracle fails on the whole books with the flows of " << mutant.name << ": "
                          << *own.failure;
            continue;
        }
        ++killed;
        std::cout << "[ books mutation ] killed " << mutant.name << " (seed " << killedBy << "): " << *seen.failure
                  << std::endl;
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
    std::cout << "[ books mutation ] killed " << killed << " / " << mutants().size() << " in " << seconds
              << " s" << std::endl;
}

// The mutation switch belongs to that run alone: no source of the product sets it.
TEST(BooksMutation, NoProductCodeSetsTheSwitch)
{
    const QString root = qEnvironmentVariable("ORV_SOURCE_DIR", QStringLiteral(ORV_SOURCE_DIR_DEFAULT));
    qint64 files = 0;
    for (QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                         QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QString text = QString::fromUtf8(f.readAll());
        const qsizetype uses = text.count(QStringLiteral("setDemoBooksMutantForTest("));
        const bool home = path.endsWith(QStringLiteral("api/demo/demo_ledger.h")) ||
                          path.endsWith(QStringLiteral("api/demo/demo_ledger.cpp"));
        EXPECT_EQ(uses, home ? 1 : 0) << path.toStdString() << " sets the books' mutation switch";
    }
    EXPECT_GT(files, 100) << "the sources were not found under " << root.toStdString();
}

} // namespace books_oracle_test
