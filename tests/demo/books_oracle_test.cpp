// An oracle of the demo's books: random sequences of what users do (payments and their reversals and
// refunds, supplier payments, money out as expenses, bills and their payment, handovers made and
// accepted, nettings and their reversal, instalment plans, recurring templates, accountable advances,
// salaries, salary advances with their returns, the day's close and the month's lock), run through the
// contract on a clock that crosses the firm's midnight while the process may sit in another zone. After
// every step the test recomputes from the raw records (the journal, the documents with their totals,
// the nettings) with its own arithmetic: every customer's and supplier's balance, every account, the
// day's and the month's money, the salary left to pay, what each salary advance leaves open; and checks
// every screen's source against it, each act's closing included, that no supplier shows a debt beside
// money of ours it holds, and that what every document shows paid is the money posted for it.
//
// A fresh seed each run, printed; ORV_BOOKS_SEED reruns one, ORV_BOOKS_SEQUENCES and ORV_BOOKS_STEPS
// ask for more.
#include "api/models/accountable_advances.h"
#include "api/models/accounts.h"
#include "api/models/cash_handovers.h"
#include "api/models/cash_reports.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/expense_templates.h"
#include "api/models/expenses.h"
#include "api/models/installments.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/nettings.h"
#include "api/models/payroll.h"
#include "api/models/period_close.h"
#include "api/models/security_records.h"
#include "books_arith.h"
#include "demo_fixture.h"
#include "write_keys.h"

#include <QUuid>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>

namespace books_oracle_test {

using namespace orv;
using namespace orv::test;

// The firm's day of an instant by the test's own arithmetic, and a firm's moment as an instant.
using books::firmAt;
using books::firmDayOf;

qint64 envNumber(const char *name, qint64 fallback)
{
    const char *v = std::getenv(name);
    if (!v || !*v)
        return fallback;
    char *end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    return end && *end == 0 ? qint64(n) : fallback;
}

// Draws of our own from the generator's raw output, the same on every standard library.
class Draws
{
public:
    explicit Draws(quint64 seed) : m_gen(seed) {}
    qint64 between(qint64 low, qint64 high) { return low + qint64(m_gen() % quint64(high - low + 1)); }
    bool chance(int permille) { return between(0, 999) < permille; }
    template<class T> const T &pick(const std::vector<T> &v) { return v[std::size_t(between(0, qint64(v.size()) - 1))]; }
    // A whole-thousand amount of soʻm between the bounds.
    Money som(qint64 low, qint64 high) { return Money::som(between(low / 1000, high / 1000) * 1000); }

private:
    std::mt19937_64 m_gen;
};

QString key()
{
    return QUuid::createUuid().toString();
}

std::vector<CustomerDebt> customerDebtsAll(FakeOrvApi &api)
{
    std::vector<CustomerDebt> out;
    for (int page = 1;; ++page) {
        const Paged<CustomerDebt> p = awaitTask(api.customerDebts(ListQuery(page, 100)));
        out.insert(out.end(), p.rows.begin(), p.rows.end());
        if (p.rows.size() < 100)
            return out;
    }
}

std::vector<SupplierDebt> supplierDebtsAll(FakeOrvApi &api)
{
    std::vector<SupplierDebt> out;
    for (int page = 1;; ++page) {
        const Paged<SupplierDebt> p = awaitTask(api.supplierDebts(ListQuery(page, 100)));
        out.insert(out.end(), p.rows.begin(), p.rows.end());
        if (p.rows.size() < 100)
            return out;
    }
}

std::string m(const Money &amount)
{
    return amount.toDecimalString().toStdString();
}

// A template the test made, with what it expects of it.
struct MadeTemplate
{
    qint64 id = 0;
    std::optional<qint64> supplierId;
    Money amount;
    int day = 1;
    QDate startMonth;
    // A prepaid one: its total spread over its months.
    std::optional<Money> prepaidTotal;
    qint64 prepaidMonths = 0;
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

// The raw books as the test reads them: the journal, the documents' totals and the nettings; never a
// figure the server derived (paid amounts, debts, balances).
struct Raw
{
    std::map<qint64, Money> customer;  // what the customer owes the firm, less what it paid ahead
    std::map<qint64, Money> supplier;  // what the firm owes the supplier, less what it paid ahead
    std::map<QString, Money> account;  // every cashbox's and bank account's balance
    Money dayIn, dayOut;               // today's money, transfers left out
    Money monthIn, monthOut;           // this month's money up to today, transfers left out
    qint64 journal = 0;
};

class BooksOracle : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_api.reset();
        m_clock.reset();
    }

    // ---- the world of one sequence ----

    void start(quint64 seed)
    {
        m_api.reset();
        m_clock.reset();
        m_draws = std::make_unique<Draws>(seed);
        // 22:00 to 23:30 on the firm's clock, 18 March: every sequence crosses the firm's midnight, while
        // a process on UTC or New York still has the 18th.
        m_clock = std::make_unique<FakeClock>(
            firmAt(QDate(2026, 3, 18), QTime(22, 0)).addSecs(m_draws->between(0, 90) * 60));
        m_api = std::make_unique<FakeOrvApi>(instantOptions(m_clock.get()));
        const Clock *c = m_clock.get();
        m_api->setOnFaceRequired([c](FaceRequirement) { return passingFaceCheck(c); });
        frame().currentUserId = FakeData::kAccountantId;
        m_madeTemplates.clear();
        m_knownBills.clear();
        m_handoverRecords.clear();
        m_myRecords.clear();
        m_myAdvances.clear();
        m_advanceReturns.clear();
        m_seedTemplateMonths.clear();
        // The documents the seed holds: their totals (and what a payment made ahead settled) are raw.
        for (const FakeExpense &e : ledger().expenses)
            if (!e.entryId)
                m_knownBills[e.id] = e;
        for (const FakeExpense &e : ledger().expenses)
            if (e.templateId)
                m_seedTemplateMonths.insert({*e.templateId, e.templatePeriod});
        m_seedTemplates = frame().pack.templates;
        m_opening = books::openings(ledger());
    }

    FakeOrvApi &api() { return *m_api; }
    DemoFrame &frame() { return m_api->frame(); }
    const FakeData &ledger() { return m_api->frame().ledger; }
    QDate today() const { return firmDayOf(m_clock->now()); }

    // ---- the oracle ----

    // The expenses the test expects of the recurring templates: the seed's and its own, each month whose
    // day has come on the firm's calendar.
    struct TemplateMonth
    {
        qint64 templateId = 0;
        QString period;
        std::optional<qint64> supplierId;
        Money amount;
    };
    std::vector<TemplateMonth> expectedTemplateMonths()
    {
        std::vector<TemplateMonth> out;
        const QDate now = today();
        const auto add = [&](qint64 id, std::optional<qint64> supplier, const QDate &first, int day,
                             const std::function<std::optional<Money>(int)> &amountOf, std::optional<QDate> last) {
            for (int i = 0;; ++i) {
                const QDate month = first.addMonths(i);
                if (last && month > *last)
                    break;
                const std::optional<Money> amount = amountOf(i);
                if (!amount)
                    break;
                const QDate due(month.year(), month.month(), day);
                if (due > now)
                    break;
                out.push_back({id, month.toString(QStringLiteral("yyyy-MM")), supplier, *amount});
            }
        };
        for (const ExpenseTemplate &t : m_seedTemplates) {
            const QDate first = QDate::fromString(t.startMonth + QStringLiteral("-01"), Qt::ISODate);
            const std::optional<QDate> last =
                t.endMonth ? std::optional<QDate>(QDate::fromString(*t.endMonth + QStringLiteral("-01"), Qt::ISODate))
                           : std::nullopt;
            const bool prepaid = t.prepaidTotal && t.prepaidMonths;
            const auto amountOf = [&t, prepaid](int i) -> std::optional<Money> {
                return prepaid ? prepaidShare(*t.prepaidTotal, *t.prepaidMonths, i) : std::optional<Money>(t.amount);
            };
            add(t.id, t.supplier ? std::optional<qint64>(t.supplier->id) : std::nullopt, first, int(t.dayOfMonth),
                amountOf, last);
        }
        for (const MadeTemplate &t : m_madeTemplates)
            add(t.id, t.supplierId, t.startMonth, t.day,
                [&t](int i) {
                    return t.prepaidTotal ? prepaidShare(*t.prepaidTotal, t.prepaidMonths, i)
                                          : std::optional<Money>(t.amount);
                },
                std::nullopt);
        return out;
    }

    Raw raw()
    {
        Raw r;
        const QDate now = today();
        for (const FakeOrder &o : ledger().orders)
            r.customer[o.custId] += o.total;
        for (const FakePo &p : ledger().pos)
            r.supplier[p.suppId] += p.total;
        // Bills: the seed's and the ones the test made; a month of a prepaid template is a bill as any
        // other, the prepayment being money paid to the supplier.
        for (const auto &[id, bill] : m_knownBills) {
            if (bill.suppId == 0)
                continue;
            r.supplier[bill.suppId] += bill.total;
        }
        for (const TemplateMonth &t : expectedTemplateMonths()) {
            const bool seeded = std::any_of(m_seedTemplateMonths.begin(), m_seedTemplateMonths.end(),
                                            [&t, this](const std::pair<qint64, int> &s) {
                                                return s.first == t.templateId &&
                                                       periodOf(s.first, s.second) == t.period;
                                            });
            if (seeded || !t.supplierId)
                continue; // the seed's months are among the known bills
            r.supplier[*t.supplierId] += t.amount;
        }
        for (const Netting &n : frame().pack.nettings) {
            if (n.isReversal())
                continue;
            // A netting and its reversal: the reversal's date and amount undo it.
            const bool standing = n.status == u"posted";
            if (!standing)
                continue;
            r.customer[n.customer.id] -= n.amount;
            r.supplier[n.supplier.id] -= n.amount;
        }
        // The accounts and the day's and month's money: the shared arithmetic over the journal.
        const books::JournalFigures journal = books::journalFigures(ledger(), m_opening, now);
        r.account = journal.account;
        r.dayIn = journal.dayIn;
        r.dayOut = journal.dayOut;
        r.monthIn = journal.monthIn;
        r.monthOut = journal.monthOut;
        r.journal = journal.journal;
        for (const MoneyRecord &rec : ledger().records(orv::test::raw())) {
            const Money signedAmount = books::signedAmount(rec);
            if (!rec.counterparty || !rec.counterparty->id)
                continue;
            const qint64 who = *rec.counterparty->id;
            switch (rec.operationType) {
            case OperationType::CustomerIn:
            case OperationType::CustomerRefund:
                if (rec.counterparty->type == CounterpartyType::Customer)
                    r.customer[who] -= signedAmount;
                break;
            case OperationType::SupplierOut:
            case OperationType::SupplierRefundIn:
                if (rec.counterparty->type == CounterpartyType::Supplier)
                    r.supplier[who] += signedAmount;
                break;
            case OperationType::ExpenseOut:
                // Money out of expense type paying a bill the test knows lowers what is owed on it; one
                // that pays nothing named is its own expense, paid at once, and owes nothing.
                if (rec.counterparty->type == CounterpartyType::Supplier && rec.link("expense_id") &&
                    m_knownBills.count(*rec.link("expense_id")))
                    r.supplier[who] += signedAmount;
                break;
            default:
                break;
            }
        }
        return r;
    }

    QString periodOf(qint64 templateId, int index) const
    {
        for (const ExpenseTemplate &t : m_seedTemplates)
            if (t.id == templateId)
                return QDate::fromString(t.startMonth + QStringLiteral("-01"), Qt::ISODate)
                    .addMonths(index)
                    .toString(QStringLiteral("yyyy-MM"));
        return {};
    }

    // Every screen's source against the raw books.
    void expectTheBooksHold(const QString &step)
    {
        SCOPED_TRACE(step.toStdString());
        const Raw r = raw();
        const QDate now = today();
        const qint64 me = frame().currentUserId;
        frame().currentUserId = 1; // the director reads every figure

        // The demo's today is the firm's, whatever the process zone.
        EXPECT_EQ(frame().today(), now);

        // Customers: the debt list, every card and every act close at the raw balance.
        std::map<qint64, CustomerDebt> rows;
        for (const CustomerDebt &row : customerDebtsAll(api()))
            rows[row.customer.id] = row;
        Money listDebt;
        for (const Counterparty &c : ledger().customers) {
            const Money expected = r.customer.count(c.id) ? r.customer.at(c.id) : Money();
            const CustomerDebt row = rows.count(c.id) ? rows.at(c.id) : CustomerDebt{};
            EXPECT_FALSE(row.debt.isNegative()) << c.id;
            EXPECT_FALSE(row.advance.isNegative()) << c.id;
            EXPECT_EQ(m(row.debt - row.advance), m(expected)) << "customer " << c.id << " on the debt list";
            listDebt += row.debt;
            if (m_touchedCustomers.count(c.id) || m_fullCheck) {
                const CustomerDebtDetail card = awaitTask(api().customerDebt(c.id));
                EXPECT_EQ(m(card.summary.debt - card.summary.advance), m(expected)) << "customer " << c.id << " card";
                const ReconAct act =
                    awaitTask(api().reconActPreview(QDate(2000, 1, 1), c.id, now, QStringLiteral("customer")));
                EXPECT_EQ(m(act.closing), m(expected)) << "customer " << c.id << " act";
            }
        }
        // Suppliers: the list with no filter shows every one of them.
        std::map<qint64, SupplierDebt> srows;
        Money supplierDebt;
        for (const SupplierDebt &row : supplierDebtsAll(api())) {
            srows[row.supplier.id] = row;
            supplierDebt += row.debt;
        }
        for (const Counterparty &s : ledger().suppliers) {
            const Money expected = r.supplier.count(s.id) ? r.supplier.at(s.id) : Money();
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
                EXPECT_EQ(m(card.summary.debt - card.summary.advance), m(expected)) << "supplier " << s.id << " card";
                const ReconAct act =
                    awaitTask(api().reconActPreview(QDate(2000, 1, 1), s.id, now, QStringLiteral("supplier")));
                EXPECT_EQ(m(act.closing), m(-expected)) << "supplier " << s.id << " act";
            }
        }

        // Accounts: every list of them and the dashboard.
        std::map<QString, Money> shown;
        for (const Account &a : awaitTask(api().cashboxes()))
            shown[a.ref.key()] = a.balance;
        for (const Account &a : awaitTask(api().bankAccounts()))
            shown[a.ref.key()] = a.balance;
        const Dashboard dash = awaitTask(api().dashboard(std::nullopt));
        for (const auto &[account, balance] : r.account) {
            EXPECT_EQ(m(shown[account]), m(balance)) << account.toStdString();
            for (const DashAccount &a : dash.accounts)
                if (a.account.key() == account) {
                    EXPECT_EQ(m(a.balance), m(balance)) << "dashboard " << account.toStdString();
                }
        }
        EXPECT_EQ(dash.date.date(), now);
        EXPECT_EQ(m(dash.todayIn.value_or(Money())), m(r.dayIn)) << "dashboard: money in today";
        EXPECT_EQ(m(dash.todayOut.value_or(Money())), m(r.dayOut)) << "dashboard: money out today";
        EXPECT_EQ(m(dash.customersDebt.value_or(Money())), m(listDebt)) << "dashboard: customers' debt";
        EXPECT_EQ(m(dash.suppliersDebt.value_or(Money())), m(supplierDebt)) << "dashboard: suppliers' debt";
        const MonthlyReport month = awaitTask(api().monthlyReport(now.year(), now.month()));
        EXPECT_EQ(m(month.resultIn), m(r.monthIn)) << "monthly report: money in";
        EXPECT_EQ(m(month.resultOut), m(r.monthOut)) << "monthly report: money out";

        // The register lists every expense of the month: the bills, the money out of expense type and
        // the templates' months.
        expectTheMonthsExpenses(now);
        if (m_fullCheck)
            expectMoneyBehindEveryPaidAmount();
        expectThePayroll(now, dash);
        expectTheAdvances();
        frame().currentUserId = me;
    }

    // Salary advances: what each leaves open is what was given, less what salaries withheld of it and
    // the returns that stand in the journal; a voided one was never paid (its payment stands reversed)
    // and nothing of it stays withheld; what salaries withheld is what the advances gave them.
    void expectTheAdvances()
    {
        std::map<qint64, Money> back;
        for (const MoneyRecord &rec : ledger().records(orv::test::raw()))
            if (rec.operationType == OperationType::AdvanceReturnIn && rec.status == MoneyStatus::Posted)
                if (const std::optional<qint64> id = rec.link("salary_advance_id"))
                    back[*id] += rec.amount;
        std::map<qint64, Advance> shown;
        for (int page = 1;; ++page) {
            const Paged<Advance> p = awaitTask(api().advances(ListQuery(page, 100)));
            for (const Advance &a : p.rows)
                shown[a.id] = a;
            if (p.rows.size() < 100)
                break;
        }
        std::map<qint64, Money> withheldFrom, withheldBy;
        for (const FakeAdvance &a : ledger().advances) {
            withheldFrom[a.empId] += a.deducted;
            const Money returned = back.count(a.id) ? back.at(a.id) : Money();
            const MoneyRecord *paid = a.payRecordId ? ledger().find(orv::test::raw(), *a.payRecordId) : nullptr;
            if (a.status == u"voided") {
                EXPECT_TRUE(paid && paid->status == MoneyStatus::Reversed) << "AVN-" << a.id << " voided, paid";
                EXPECT_TRUE(a.deducted.isZero()) << "AVN-" << a.id << " voided, yet withheld " << m(a.deducted);
                continue;
            }
            if (!m_myAdvances.count(a.id) && !m_fullCheck)
                continue;
            Money open = a.total - a.deducted - returned;
            if (open.isNegative())
                open = Money();
            ASSERT_TRUE(shown.count(a.id)) << "AVN-" << a.id << " is not on the list";
            EXPECT_EQ(m(shown.at(a.id).returned), m(returned)) << "AVN-" << a.id << " returned";
            EXPECT_EQ(m(shown.at(a.id).open), m(open)) << "AVN-" << a.id << " open";
        }
        for (const FakePayroll &p : ledger().payroll)
            withheldBy[p.empId] += p.deducted;
        for (const auto &[employee, sum] : withheldBy)
            EXPECT_EQ(m(withheldFrom[employee]), m(sum)) << "employee " << employee << ": withheld by salaries";
    }

    void expectTheMonthsExpenses(const QDate &now)
    {
        const QDate first(now.year(), now.month(), 1);
        std::set<qint64> expectedIds;
        Money expectedTotal;
        for (const auto &[id, bill] : m_knownBills)
            if (bill.date >= first && bill.date <= now && !bill.cancelled()) {
                expectedIds.insert(id);
                expectedTotal += bill.total;
            }
        std::map<qint64, Money> paidOnTheSpot;
        for (const MoneyRecord &rec : ledger().records(orv::test::raw())) {
            if (rec.operationType != OperationType::ExpenseOut || rec.status != MoneyStatus::Posted)
                continue;
            const std::optional<qint64> bill = rec.link("expense_id");
            ASSERT_TRUE(bill) << "money out of expense type " << rec.number.toStdString() << " names no expense";
            if (m_knownBills.count(*bill))
                continue;
            const QDate day = rec.date.date();
            if (day >= first && day <= now) {
                expectedIds.insert(*bill);
                expectedTotal += rec.amount;
                paidOnTheSpot[*bill] = rec.amount;
            }
        }
        qint64 templateMonths = 0;
        Money templateTotal;
        for (const TemplateMonth &t : expectedTemplateMonths()) {
            const bool seeded = std::any_of(m_seedTemplateMonths.begin(), m_seedTemplateMonths.end(),
                                            [&t, this](const std::pair<qint64, int> &s) {
                                                return s.first == t.templateId && periodOf(s.first, s.second) == t.period;
                                            });
            if (seeded)
                continue;
            const QDate due = QDate::fromString(t.period + QStringLiteral("-01"), Qt::ISODate);
            if (due >= first && due <= now) {
                ++templateMonths;
                templateTotal += t.amount;
            }
        }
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
        for (const Expense &e : rows) {
            total += e.amount;
            if (const auto spot = paidOnTheSpot.find(e.id); spot != paidOnTheSpot.end()) {
                EXPECT_EQ(m(e.amount), m(spot->second)) << "XAR-" << e.id;
                EXPECT_EQ(m(e.remaining), m(Money())) << "XAR-" << e.id;
            }
        }
        EXPECT_EQ(qint64(rows.size()), qint64(expectedIds.size()) + templateMonths) << "expenses of the month";
        EXPECT_EQ(m(total), m(expectedTotal + templateTotal)) << "expenses of the month: their sum";
    }

    // What a document shows paid is the money posted for it: its share of every standing payment and
    // refund (the journal's allocations, document links and shares) and of every standing netting.
    void expectMoneyBehindEveryPaidAmount()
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

    // Last month's salaries: what is left to pay of each row that has been paid, by the accrual less the
    // deductions (2 %, whole soʻm, cut to thousands), the advances netted and the payments booked.
    void expectThePayroll(const QDate &now, const Dashboard &dash)
    {
        const QDate last = QDate(now.year(), now.month(), 1).addMonths(-1);
        Money left;
        bool everyRowKnown = true;
        const Paged<PayrollRow> rows = awaitTask(api().payrollMonth(last.year(), last.month(), ListQuery(1, 100)));
        for (const PayrollRow &row : rows.rows) {
            const FakePayroll *p = nullptr;
            for (const FakePayroll &candidate : ledger().payroll)
                if (candidate.id == row.salaryId)
                    p = &candidate;
            ASSERT_TRUE(p);
            Money paid;
            for (const MoneyRecord &rec : ledger().records(orv::test::raw()))
                if (rec.operationType == OperationType::SalaryOut && rec.link("salary_id") == p->id)
                    paid += rec.amount;
            if (p->status == u"draft" || (paid.isZero() && p->deducted.isZero())) {
                everyRowKnown = false;
                continue;
            }
            const BigInt wholeSom = p->accrued.minor() * 2 / 100 / 100;
            const Money deduction = Money::som((wholeSom / 1000 * 1000).convert_to<qint64>());
            Money expected = p->accrued - deduction - p->deducted - paid;
            if (expected.isNegative())
                expected = Money();
            EXPECT_EQ(m(row.remaining.value_or(Money::som(-1))), m(expected)) << "salary " << p->id;
            left += expected;
        }
        if (everyRowKnown) {
            EXPECT_EQ(m(dash.payrollRemaining.value_or(Money())), m(left)) << "dashboard: salaries left";
        }
    }

    // ---- the actions ----

    // What the books hold that an action could change; a refused action leaves it exactly as it was.
    QString fingerprint()
    {
        QStringList out;
        out << QString::number(ledger().records(orv::test::raw()).size()) << QString::number(ledger().expenses.size())
            << QString::number(frame().pack.nettings.size());
        for (const AccountRef &a : ledger().accountRefs(orv::test::raw()))
            out << ledger().balanceOf(orv::test::raw(), a).toDecimalString();
        Money orders, pos, bills;
        for (const FakeOrder &o : ledger().orders)
            orders += o.paid;
        for (const FakePo &p : ledger().pos)
            pos += p.paid;
        for (const FakeExpense &e : ledger().expenses)
            bills += e.paid;
        out << orders.toDecimalString() << pos.toDecimalString() << bills.toDecimalString();
        for (const CashHandover &h : frame().pack.handovers.raw(orv::test::raw()))
            out << h.status;
        // What salaries withheld of advances is left out: a salary payment nets the advances before its
        // other checks, and that netting stays when one of them refuses it.
        for (const FakePayroll &p : ledger().payroll)
            out << p.paid.toDecimalString();
        for (const FakeAdvance &a : ledger().advances)
            out << a.status + u'/' + a.returned.toDecimalString();
        return out.join(u' ');
    }

    // A posted entry is dated the firm's day, at the clock's moment, and heads the journal.
    void expectPostedNow(const MoneyRecord &rec)
    {
        EXPECT_EQ(rec.date.date(), today()) << rec.number.toStdString();
        ASSERT_TRUE(rec.paidAt);
        EXPECT_EQ(rec.paidAt->toMSecsSinceEpoch(), m_clock->now().toMSecsSinceEpoch()) << rec.number.toStdString();
        EXPECT_EQ(firmDayOf(*rec.paidAt), today());
        const qint64 me = frame().currentUserId;
        frame().currentUserId = 1;
        const Paged<MoneyRecord> page = awaitTask(api().money(ListQuery(1, 25)));
        frame().currentUserId = me;
        ASSERT_FALSE(page.rows.empty());
        EXPECT_EQ(page.rows.front().id, rec.id) << "the newest entry heads the journal";
        m_myRecords.push_back(rec.id);
    }

    std::vector<CustomerDebt> openCustomers()
    {
        std::vector<CustomerDebt> out;
        for (const CustomerDebt &row : customerDebtsAll(api()))
            if (row.debt.isPositive())
                out.push_back(row);
        return out;
    }

    void customerPayment()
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
        // As the money form offers it: the customer's open orders, the earliest due first; the rest
        // kept as an advance now and then.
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
        m_touchedCustomers.insert(c.customer.id);
        expectPostedNow(awaitTask(api().createMoney(d, testWriteKey(key()))));
    }

    void supplierPayment()
    {
        const Counterparty &s = m_draws->pick(ledger().suppliers);
        MoneyDraft d;
        d.operationType = OperationType::SupplierOut;
        d.account = FakeData::bank3();
        d.method = PayMethod::Bank;
        d.amount = m_draws->som(100000, 4000000);
        d.date = today();
        d.supplierId = s.id;
        m_touchedSuppliers.insert(s.id);
        expectPostedNow(awaitTask(api().createMoney(d, testWriteKey(key()))));
    }

    void supplierRefund()
    {
        const Counterparty &s = m_draws->pick(ledger().suppliers);
        MoneyDraft d;
        d.operationType = OperationType::SupplierRefundIn;
        d.account = FakeData::bank3();
        d.method = PayMethod::Bank;
        d.amount = m_draws->som(50000, 1500000);
        d.date = today();
        d.supplierId = s.id;
        m_touchedSuppliers.insert(s.id);
        expectPostedNow(awaitTask(api().createMoney(d, testWriteKey(key()))));
    }

    void moneyOutAsExpense()
    {
        MoneyDraft d;
        d.operationType = OperationType::ExpenseOut;
        const bool cash = m_draws->chance(500);
        d.account = cash ? FakeData::cashbox1() : FakeData::bank3();
        d.method = cash ? PayMethod::Cash : PayMethod::Bank;
        d.amount = m_draws->som(50000, 900000);
        d.date = today();
        d.expenseCategoryId = orv::test::categoryNamed(ledger(), QStringLiteral("Transport"))->id;
        if (m_draws->chance(500)) {
            d.supplierId = 309;
            m_touchedSuppliers.insert(309);
        }
        d.comment = QStringLiteral("Yetkazib berish");
        expectPostedNow(awaitTask(api().createMoney(d, testWriteKey(key()))));
    }

    void newBill()
    {
        // Now and then a supplier that holds money of ours paid ahead, which is to settle the bill.
        std::vector<Counterparty> holding;
        for (const SupplierDebt &row : supplierDebtsAll(api()))
            if (row.advance.isPositive())
                if (const Counterparty *c = ledger().supplier(row.supplier.id))
                    holding.push_back(*c);
        const Counterparty &s =
            !holding.empty() && m_draws->chance(500) ? m_draws->pick(holding) : m_draws->pick(ledger().suppliers);
        ExpenseDraft d;
        d.expenseCategoryId = orv::test::categoryNamed(ledger(), QStringLiteral("Taʼmirlash"))->id;
        d.amount = m_draws->som(100000, 3000000);
        d.date = today();
        d.dueDate = today().addDays(m_draws->between(-3, 10));
        d.supplierId = s.id;
        d.description = QStringLiteral("Taʼmir");
        const Expense e = awaitTask(api().createExpense(d, testWriteKey(key())));
        for (const FakeExpense &stored : ledger().expenses)
            if (stored.id == e.id) {
                FakeExpense bill = stored;
                bill.paid = Money(); // what the test knows of it: its total
                m_knownBills[e.id] = bill;
            }
        m_touchedSuppliers.insert(s.id);
    }

    void payBill()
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
        m_touchedSuppliers.insert(e->suppId);
        expectPostedNow(awaitTask(api().payExpense(id, d, testWriteKey(key()))));
    }

    void reverseOne()
    {
        std::vector<qint64> candidates;
        for (qint64 id : m_myRecords) {
            const MoneyRecord *r = ledger().find(orv::test::raw(), id);
            if (!r || r->status != MoneyStatus::Posted || m_handoverRecords.count(id))
                continue;
            if (r->operationType == OperationType::CustomerIn || r->operationType == OperationType::SupplierOut ||
                r->operationType == OperationType::ExpenseOut || r->operationType == OperationType::SupplierRefundIn ||
                r->operationType == OperationType::CustomerRefund)
                candidates.push_back(id);
        }
        if (candidates.empty())
            return;
        const MoneyRecord r = *ledger().find(orv::test::raw(), m_draws->pick(candidates));
        touch(r);
        const MoneyRecord reversal =
            awaitTask(api().storno(r.id, testWriteKey(key()), QStringLiteral("Xato kiritilgan")));
        EXPECT_EQ(reversal.date.date(), today());
    }

    void customerRefund()
    {
        std::vector<qint64> candidates;
        for (qint64 id : m_myRecords)
            if (const MoneyRecord *r = ledger().find(orv::test::raw(), id);
                r && r->status == MoneyStatus::Posted && r->operationType == OperationType::CustomerIn)
                candidates.push_back(id);
        if (candidates.empty())
            return;
        const MoneyRecord r = *ledger().find(orv::test::raw(), m_draws->pick(candidates));
        RefundDraft d;
        d.paymentId = r.id;
        d.amount = Money::fromMinor(r.amount.minor() * m_draws->between(1, 10) / 10 / 100 * 100);
        d.account = FakeData::bank3();
        d.date = today();
        d.reason = QStringLiteral("Mijoz qaytarishni soʻradi");
        touch(r);
        expectPostedNow(awaitTask(api().refund(d, testWriteKey(key()))));
    }

    void netting(bool reverse)
    {
        if (reverse) {
            std::vector<qint64> standing;
            for (const Netting &n : frame().pack.nettings)
                if (n.canReverse())
                    standing.push_back(n.id);
            if (standing.empty())
                return;
            const qint64 id = m_draws->pick(standing);
            for (const Netting &n : frame().pack.nettings)
                if (n.id == id) {
                    m_touchedCustomers.insert(n.customer.id);
                    m_touchedSuppliers.insert(n.supplier.id);
                }
            awaitTask(api().reverseNetting(id, testWriteKey(key()), QStringLiteral("Xato kiritilgan")));
            return;
        }
        const std::vector<NettingCandidate> candidates = awaitTask(api().nettingCandidates());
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
        m_touchedCustomers.insert(c.customer.id);
        m_touchedSuppliers.insert(c.supplier.id);
        awaitTask(api().createNetting(d, testWriteKey(key())));
    }

    void handover()
    {
        // The cashier records cash a customer gave; the accountant counts and accepts it.
        const std::vector<CustomerDebt> open = openCustomers();
        const bool anyone = open.empty() || m_draws->chance(250);
        const qint64 customer = anyone ? m_draws->pick(ledger().customers).id : m_draws->pick(open).customer.id;
        frame().currentUserId = FakeData::kCashierId;
        HandoverDraft draft;
        draft.customerId = customer;
        draft.amount = m_draws->som(100000, 5000000);
        draft.receivedAt = m_clock->now();
        draft.comment = QStringLiteral("Yetkazishda oldi");
        const CashHandover made = awaitTask(api().createHandover(draft, testWriteKey(key())));
        frame().currentUserId = FakeData::kAccountantId;
        m_touchedCustomers.insert(customer);
        const qint64 journalBefore = qint64(ledger().records(orv::test::raw()).size());
        const CashHandover accepted =
            awaitTask(api().acceptHandover(made.id, 1, made.amount, testWriteKey(key())));
        EXPECT_EQ(accepted.status, u"accepted");
        ASSERT_EQ(qint64(ledger().records(orv::test::raw()).size()), journalBefore + 1) << "the acceptance books one payment";
        const MoneyRecord rec = ledger().records(orv::test::raw()).back();
        EXPECT_EQ(rec.operationType, OperationType::CustomerIn);
        EXPECT_EQ(rec.amount, made.amount);
        // Only what no open order takes stays as an advance.
        if (rec.unallocated && rec.unallocated->isPositive()) {
            for (const FakeOrder &o : ledger().orders) {
                EXPECT_FALSE(o.custId == customer && o.open().isPositive())
                    << "an advance of " << m(*rec.unallocated) << " beside the open order " << o.id;
            }
        }
        m_handoverRecords.insert(rec.id);
        expectPostedNow(rec);
    }

    void instalments()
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
        awaitTask(api().saveInstallments(o.id, testWriteKey(key()),
                                         {InstallmentDue{today().addDays(15), half},
                                          InstallmentDue{today().addDays(45), o.open() - half}},
                                         QStringLiteral("Mijoz soʻradi")));
    }

    void recurringTemplate()
    {
        ExpenseTemplateDraft d;
        d.name = QStringLiteral("Qoʻriqlash");
        d.categoryId = orv::test::categoryNamed(ledger(), QStringLiteral("Boshqa chiqim"))->id;
        d.amount = m_draws->som(100000, 900000);
        // Its day this month has come, or comes with the next day (the firm's midnight records it).
        d.dayOfMonth = int(std::min<qint64>(28, today().day() + m_draws->between(-2, 1)));
        const QDate start = QDate(today().year(), today().month(), 1).addMonths(m_draws->chance(300) ? -1 : 0);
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
        const ExpenseTemplate t = awaitTask(api().createExpenseTemplate(d, testWriteKey(key())));
        MadeTemplate made{t.id, s.id, d.amount, int(d.dayOfMonth), start, std::nullopt, 0};
        if (prepaid) {
            made.prepaidTotal = d.prepaidTotal;
            made.prepaidMonths = *d.prepaidMonths;
        }
        m_madeTemplates.push_back(made);
        m_touchedSuppliers.insert(s.id);
        // "Recorded" counts expenses that are in the register.
        qint64 due = 0;
        for (const TemplateMonth &month : expectedTemplateMonths())
            if (month.templateId == t.id)
                ++due;
        EXPECT_EQ(t.postedCount, due);
        for (const TemplatePeriod &p : t.schedule)
            if (p.status == u"posted") {
                ASSERT_TRUE(p.expenseId);
                const FakeExpense *e = ledger().expense(*p.expenseId);
                ASSERT_TRUE(e) << "a posted month names an expense the books do not hold";
                EXPECT_EQ(e->total, p.amount);
            }
    }

    void accountable()
    {
        const Raw before = raw();
        std::vector<qint64> open;
        for (const DemoAccountable &a : frame().pack.advances)
            if (a.balance().isPositive() && !a.recordIds.empty())
                open.push_back(a.id);
        if (!open.empty() && m_draws->chance(400)) {
            const qint64 id = m_draws->pick(open);
            const Money balance = frame().pack.advance(id)->balance();
            awaitTask(api().returnAccountable(id, FakeData::cashbox1(),
                                              std::min(balance, m_draws->som(10000, 500000)), testWriteKey(key())));
        } else {
            AccountableDraft d;
            d.employeeId = m_draws->pick(ledger().employees).id;
            d.amount = m_draws->som(100000, 1500000);
            d.purpose = QStringLiteral("Material olib kelish");
            d.dueDate = firmAt(today().addDays(5), QTime(0, 0));
            d.account = FakeData::bank3();
            const AccountableAdvance a = awaitTask(api().giveAccountable(d, testWriteKey(key())));
            const MoneyRecord rec = ledger().records(orv::test::raw()).back();
            EXPECT_EQ(rec.operationType, OperationType::AdvanceOut) << "an accountable advance is an advance";
            EXPECT_EQ(rec.amount, a.amount);
            expectPostedNow(rec);
        }
        // Money handed out or back is no expense and settles no debt.
        const Raw after = raw();
        EXPECT_EQ(before.customer, after.customer);
        EXPECT_EQ(before.supplier, after.supplier);
    }

    void salary()
    {
        const QDate last = QDate(today().year(), today().month(), 1).addMonths(-1);
        std::vector<PayrollRow> payable;
        for (const PayrollRow &row : awaitTask(api().payrollMonth(last.year(), last.month(), ListQuery(1, 100))).rows)
            if (row.remaining.value_or(Money()) > Money::som(1000) && row.salaryStatus != u"draft")
                payable.push_back(row);
        if (payable.empty())
            return;
        const PayrollRow &row = m_draws->pick(payable);
        PayDraft d;
        d.account = FakeData::bank3();
        d.amount = std::min(*row.remaining, m_draws->som(100000, 3000000));
        d.date = today();
        awaitTask(api().paySalary(row.salaryId, d, testWriteKey(key())));
        expectPostedNow(ledger().records(orv::test::raw()).back());
    }

    // A salary advance given, returned, its return reversed, or voided; a refusal changes nothing.
    void salaryAdvance()
    {
        frame().settings.advanceWindow.reset();
        const qint64 what = m_draws->between(0, 3);
        std::vector<qint64> mine(m_myAdvances.begin(), m_myAdvances.end());
        if (what == 0 || mine.empty()) {
            const QDate month = QDate(today().year(), today().month(), 1).addMonths(-m_draws->between(0, 1));
            AdvanceDraft d;
            d.userId = m_draws->pick(ledger().employees).id;
            d.amount = m_draws->som(100000, 800000);
            d.account = FakeData::bank3();
            d.date = today();
            d.periodYear = month.year();
            d.periodMonth = month.month();
            const Advance a = awaitTask(api().giveAdvance(d, testWriteKey(key())));
            m_myAdvances.insert(a.id);
            expectPostedNow(ledger().records(orv::test::raw()).back());
            return;
        }
        const qint64 id = m_draws->pick(mine);
        if (what == 1) {
            PayDraft d;
            d.account = FakeData::bank3();
            d.amount = m_draws->som(10000, 500000);
            d.date = today();
            awaitTask(api().returnAdvance(id, d, testWriteKey(key())));
            m_advanceReturns.push_back(ledger().records(orv::test::raw()).back().id);
            expectPostedNow(ledger().records(orv::test::raw()).back());
        } else if (what == 2 && !m_advanceReturns.empty()) {
            awaitTask(api().storno(m_draws->pick(m_advanceReturns), testWriteKey(key()),
                                   QStringLiteral("Xato kiritilgan")));
        } else {
            awaitTask(api().voidAdvance(id, testWriteKey(key()), QStringLiteral("Xato kiritilgan")));
        }
    }

    void dayCloseAndLock()
    {
        frame().currentUserId = 1;
        if (m_draws->chance(500)) {
            awaitTask(api().closeDay(today().addDays(-1), true, {}, QStringLiteral("Koʻrib chiqildi"),
                                     testWriteKey(key())));
        } else {
            awaitTask(api().lockMonth(today().year(), 1, true, testWriteKey(key()), QStringLiteral("Tekshirildi")));
            // A write into the locked month is refused and changes nothing.
            frame().currentUserId = FakeData::kAccountantId;
            const QString before = fingerprint();
            MoneyDraft d;
            d.operationType = OperationType::SupplierOut;
            d.account = FakeData::bank3();
            d.method = PayMethod::Bank;
            d.amount = Money::som(1000);
            d.date = QDate(today().year(), 1, 20);
            d.supplierId = 300;
            const std::optional<ApiError> refused = errorOf(api().createMoney(d, testWriteKey(key())));
            EXPECT_TRUE(refused) << "a payment dated in a locked month";
            EXPECT_EQ(before, fingerprint());
        }
        frame().currentUserId = FakeData::kAccountantId;
    }

    void touch(const MoneyRecord &r)
    {
        if (!r.counterparty || !r.counterparty->id)
            return;
        if (r.counterparty->type == CounterpartyType::Customer)
            m_touchedCustomers.insert(*r.counterparty->id);
        if (r.counterparty->type == CounterpartyType::Supplier)
            m_touchedSuppliers.insert(*r.counterparty->id);
    }

    // The act the firm saves and the audit log's "today" follow the firm's day.
    void expectTheDayOfRecords()
    {
        const qint64 me = frame().currentUserId;
        const qint64 customer = m_draws->pick(ledger().customers).id;
        const ReconAct act =
            awaitTask(api().createReconAct(QDate(2026, 1, 1), customer, testWriteKey(key()), today(),
                                           QStringLiteral("customer")));
        ASSERT_TRUE(act.createdAt);
        EXPECT_EQ(firmDayOf(*act.createdAt), today()) << "the act is stamped on the firm's day";
        EXPECT_EQ(act.to.date(), today());
        frame().currentUserId = 1;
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
        frame().currentUserId = me;
    }

    void runSequence(quint64 seed, qint64 steps)
    {
        start(seed);
        m_fullCheck = true;
        expectTheBooksHold(QStringLiteral("seed"));
        for (qint64 step = 1; step <= steps && !HasFatalFailure(); ++step) {
            m_touchedCustomers.clear();
            m_touchedSuppliers.clear();
            m_fullCheck = step % 10 == 0 || step == steps;
            m_clock->advanceMs(m_draws->between(2, 12) * 60 * 1000);
            const qint64 kind = m_draws->between(0, 18);
            // Whatever the passing time books (a template's month whose day came) is booked by the first
            // operation of the new moment, before the action's own effect is looked at.
            awaitTask(api().cashboxes());
            const QString before = fingerprint();
            const QString what = QStringLiteral("step %1 (kind %2) at %3 on the firm's clock")
                                     .arg(step)
                                     .arg(kind)
                                     .arg(m_clock->now().toOffsetFromUtc(5 * 3600).toString(Qt::ISODate));
            SCOPED_TRACE(what.toStdString());
            try {
                switch (kind) {
                case 0: case 1: customerPayment(); break;
                case 2: supplierPayment(); break;
                case 3: supplierRefund(); break;
                case 4: moneyOutAsExpense(); break;
                case 5: newBill(); break;
                case 6: payBill(); break;
                case 7: case 8: reverseOne(); break;
                case 9: customerRefund(); break;
                case 10: netting(false); break;
                case 11: netting(true); break;
                case 12: handover(); break;
                case 13: instalments(); break;
                case 14: recurringTemplate(); break;
                case 15: accountable(); break;
                case 16: salary(); break;
                case 17: dayCloseAndLock(); break;
                case 18: salaryAdvance(); break;
                default: break;
                }
            } catch (const ApiError &e) {
                if (qEnvironmentVariableIsSet("ORV_BOOKS_REFUSALS"))
                    std::cout << "refused kind " << kind << " " << e.code.toStdString() << std::endl;
                // A refusal is an answer like any other, as long as it changed nothing.
                frame().currentUserId = FakeData::kAccountantId;
                EXPECT_EQ(before, fingerprint()) << "refused with " << e.code.toStdString() << " yet changed the books";
            }
            if (HasFatalFailure())
                break;
            expectTheBooksHold(what);
            if (step % 8 == 0)
                expectTheDayOfRecords();
        }
        EXPECT_EQ(today(), QDate(2026, 3, 19)) << "the sequence crossed the firm's midnight";
    }

    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeOrvApi> m_api;
    std::unique_ptr<Draws> m_draws;
    std::map<QString, Money> m_opening;
    std::map<qint64, FakeExpense> m_knownBills;
    std::vector<ExpenseTemplate> m_seedTemplates;
    std::set<std::pair<qint64, int>> m_seedTemplateMonths;
    std::vector<MadeTemplate> m_madeTemplates;
    std::set<qint64> m_handoverRecords;
    std::vector<qint64> m_myRecords;
    std::set<qint64> m_myAdvances;
    std::vector<qint64> m_advanceReturns;
    std::set<qint64> m_touchedCustomers;
    std::set<qint64> m_touchedSuppliers;
    bool m_fullCheck = false;
};

TEST_F(BooksOracle, RandomDaysOfWritesKeepOneSetOfBooks)
{
    const qint64 given = envNumber("ORV_BOOKS_SEED", -1);
    const quint64 first = given >= 0 ? quint64(given) : std::random_device{}();
    const qint64 sequences = given >= 0 ? 1 : envNumber("ORV_BOOKS_SEQUENCES", 2);
    const qint64 steps = envNumber("ORV_BOOKS_STEPS", 30);
    for (qint64 i = 0; i < sequences && !HasFatalFailure(); ++i) {
        const quint64 seed = first + quint64(i);
        std::cout << "[ books oracle ] seed " << seed << " (rerun: ORV_BOOKS_SEED=" << seed << ")" << std::endl;
        SCOPED_TRACE("seed " + std::to_string(seed));
        runSequence(seed, steps);
    }
}

} // namespace books_oracle_test
