// The debts at the end of a day, recomputed from the books as they stood then: the month-end figures of
// the monthly and yearly reports.

#include "api/demo/demo_month_end.h"

#include "api/demo/demo_frame.h"
#include "api/demo/demo_pack_state.h"
#include "api/models/nettings.h"

#include <algorithm>
#include <map>
#include <utility>

namespace orv {

namespace {

using DocKey = std::pair<QString, qint64>;

bool onOrBefore(const QDateTime &time, const QDate &day)
{
    return DemoFrame::day(time).date() <= day;
}

const Netting *nettingById(const DemoFrame &d, qint64 id)
{
    for (const Netting &n : d.pack.nettings)
        if (n.id == id)
            return &n;
    return nullptr;
}

// What each netting dated by the day had settled on each document, as it stood at the day's end: a
// netting reversed later still stood then; one reversed by then settles nothing.
std::map<DocKey, Money> nettedBy(const DemoFrame &d, const QDate &day)
{
    std::map<DocKey, Money> out;
    for (const Netting &n : d.pack.nettings) {
        if (n.isReversal() || !n.date || !onOrBefore(*n.date, day))
            continue;
        const std::vector<DemoNettingShare> *shares = nullptr;
        if (const auto standing = d.pack.nettingShares.find(n.id); standing != d.pack.nettingShares.end()) {
            shares = &standing->second;
        } else if (const auto undone = d.pack.undoneNettingShares.find(n.id);
                   undone != d.pack.undoneNettingShares.end()) {
            const Netting *reversal = n.reversedBy ? nettingById(d, n.reversedBy->id) : nullptr;
            if (!reversal || !reversal->date || !onOrBefore(*reversal->date, day))
                shares = &undone->second;
        }
        if (shares)
            for (const DemoNettingShare &share : *shares)
                out[{share.doc, share.id}] += share.amount;
    }
    return out;
}

Money owedPart(const Money &left)
{
    return left.isNegative() ? Money() : left;
}

// The salaries of the day's month and before: each owed its net less what was paid for it by the day,
// less the advances given by then for its month or before (less what came back of them by then, none of
// an advance voided by then), shared out over the employee's salaries oldest month first, once.
Money payrollAt(const DemoFrame &d, const std::vector<const MoneyRecord *> &booked, const QDate &day)
{
    const FakeData &books = d.ledger;
    const auto notAfter = [&day](int year, int month) {
        return year < day.year() || (year == day.year() && month <= day.month());
    };
    const auto before = [](int y1, int m1, int y2, int m2) { return y1 < y2 || (y1 == y2 && m1 < m2); };

    std::map<qint64, Money> paid;
    std::map<qint64, Money> returned;
    std::map<qint64, bool> undone;
    for (const MoneyRecord *r : booked) {
        if (r->operationType == OperationType::SalaryOut)
            if (const std::optional<qint64> salary = r->link("salary_id"))
                paid[*salary] += r->amount;
        if (const std::optional<qint64> advance = r->link("salary_advance_id")) {
            if (r->operationType == OperationType::AdvanceReturnIn)
                returned[*advance] += r->amount;
            // The advance's payment reversed by the day: the advance was void then.
            if (r->operationType == OperationType::AdvanceOut && r->status == MoneyStatus::Reversal)
                undone[*advance] = true;
        }
    }

    std::map<qint64, std::vector<const FakePayroll *>> salaries;
    for (const FakePayroll &p : books.payroll)
        if (notAfter(p.year, p.month))
            salaries[p.empId].push_back(&p);
    Money owed;
    for (auto &[employee, rows] : salaries) {
        std::stable_sort(rows.begin(), rows.end(), [&before](const FakePayroll *a, const FakePayroll *b) {
            return before(a->year, a->month, b->year, b->month);
        });
        std::vector<std::pair<const FakeAdvance *, Money>> open;
        for (const FakeAdvance &a : books.advances) {
            if (a.empId != employee || a.date > day || undone.count(a.id))
                continue;
            const auto back = returned.find(a.id);
            open.emplace_back(&a, a.total - (back == returned.end() ? Money() : back->second));
        }
        for (const FakePayroll *row : rows) {
            const auto paidFor = paid.find(row->id);
            Money left = row->accrued - row->deduction() - (paidFor == paid.end() ? Money() : paidFor->second);
            for (auto &[advance, amount] : open) {
                if (!left.isPositive())
                    break;
                if (!amount.isPositive() || before(row->year, row->month, advance->year, advance->month))
                    continue;
                const Money take = std::min(amount, left);
                amount -= take;
                left -= take;
            }
            owed += owedPart(left);
        }
    }
    return owed;
}

} // namespace

DemoDebtsAt demoDebtsAt(const DemoFrame &d, const QDate &day)
{
    const FakeData &books = d.ledger;
    std::vector<const MoneyRecord *> booked;
    for (const MoneyRecord *r : d.journal())
        if (r->date.date() <= day)
            booked.push_back(r);

    // What the money booked by the day had settled on each document, and what customers had paid ahead. A
    // reversal booked by then takes back its entry's part (its amounts and allocations carry the minus;
    // its supplier shares are its entry's, taken back here).
    std::map<DocKey, Money> settled = nettedBy(d, day);
    DemoDebtsAt out;
    for (const MoneyRecord *r : booked) {
        for (const Allocation &a : r->allocations)
            settled[{QStringLiteral("order"), a.orderId}] += a.amount;
        if (const std::optional<qint64> po = r->link("purchase_order_id"))
            settled[{QStringLiteral("po"), *po}] += r->amount;
        if (const std::optional<qint64> bill = r->link("expense_id"))
            settled[{QStringLiteral("expense"), *bill}] += r->amount;
        if (r->links.is_object() && r->links.contains("supplier_docs"))
            for (const DocShare &share : FakeData::sharesOf(r->links.at("supplier_docs")))
                settled[{share.doc, share.id}] += r->status == MoneyStatus::Reversal ? -share.amount : share.amount;
        if ((r->operationType == OperationType::CustomerIn || r->operationType == OperationType::CustomerRefund) &&
            r->counterparty && r->counterparty->type == CounterpartyType::Customer && r->counterparty->id &&
            r->unallocated)
            out.customerAdvances += *r->unallocated;
    }
    const auto settledOn = [&settled](const QString &doc, qint64 id) {
        const auto it = settled.find({doc, id});
        return it == settled.end() ? Money() : it->second;
    };

    for (const FakeOrder &o : books.orders) {
        if (o.date > day)
            continue;
        const Money open = o.total - settledOn(QStringLiteral("order"), o.id);
        if (open.isPositive())
            out.customers += open;
        else
            out.customerAdvances -= open;
    }
    for (const FakePo &p : books.pos)
        if (p.date <= day)
            out.suppliers += owedPart(p.total - settledOn(QStringLiteral("po"), p.id));
    for (const FakeExpense &e : books.expenses) {
        if (e.suppId == 0 || e.cancelled() || e.date > day)
            continue;
        // A receipt of an accountable advance was paid out of that advance when it was made.
        const Money paid = e.accountableReceiptId ? e.total : settledOn(QStringLiteral("expense"), e.id);
        out.suppliers += owedPart(e.total - paid);
    }
    out.payroll = payrollAt(d, booked, day);
    return out;
}

} // namespace orv
