// The rules several demo operation families share: the cashier restriction, the counterparty-type
// permission, the free-text match and day ranges, the per-counterparty debt rows, and what the
// feature sets add to the permissions and capabilities.

#include "api/demo/demo_approvals.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"

#include "l10n/coded_text.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"

#include <algorithm>
#include <map>

namespace orv {

namespace {

// Compares whole dates: a document due on `day` itself is DueToday and turns Overdue the day
// after. A missing due date gives Unknown, which the debt rows count in the total debt but in none
// of their due sums.
DueState dueOn(const std::optional<QDate> &due, const QDate &day)
{
    if (!due)
        return DueState::Unknown;
    if (*due < day)
        return DueState::Overdue;
    if (*due == day)
        return DueState::DueToday;
    return DueState::NotDue;
}

// Digits, optionally a point or comma and one or two more digits.
bool looksLikeAmount(const QString &s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && isAsciiDigit(s.at(i).unicode()))
        ++i;
    // At least one digit has to come before the separator, so ",50" is not read as an amount.
    if (i == 0)
        return false;
    if (i == n)
        return true;
    if (s.at(i) != u'.' && s.at(i) != u',')
        return false;
    // What follows the separator: "12,5" leaves 1 and "12.50" leaves 2, both accepted, while "12."
    // leaves 0 and "12.500" leaves 3, both refused.
    const qsizetype decimals = n - i - 1;
    if (decimals < 1 || decimals > 2)
        return false;
    for (qsizetype j = i + 1; j < n; ++j)
        if (!isAsciiDigit(s.at(j).unicode()))
            return false;
    return true;
}

} // namespace

void DemoFrame::checkNameLength(const QString &name)
{
    // Spaces around the name do not count, and an empty name passes, since nothing but the length
    // is checked. The message spells the limit out as 120, so it has to change together with
    // kMaxName.
    if (name.trimmed().size() > kMaxName)
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Nomi juda uzun"), 422, Json(),
                       FieldErrors{{QStringLiteral("name"), {QStringLiteral("Koʻpi bilan 120 belgi")}}});
}

void DemoFrame::checkTextLength(const QString &text, const QString &field, qsizetype max)
{
    // Measured untrimmed, unlike a name, so spaces at the ends count. A text of exactly `max`
    // passes.
    if (text.size() > max)
        throw demoError(
            QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Matn juda uzun"), 422, Json(),
            FieldErrors{
                {field, {orv::tr("demo.say.maxChars", {{"max", QString::number(max)}})}}});
}

void DemoFrame::checkCategoryDirection(const Category &category, Direction direction, const QString &field)
{
    // A category names the way its money goes: an income's category on money out (or an expense's on
    // money in) would book the entry on the wrong side of every report.
    if (category.direction != direction)
        throw demoError(QStringLiteral("CATEGORY_DIRECTION_MISMATCH"),
                       QStringLiteral("Modda yoʻnalishi (kirim/chiqim) mos emas"), 422, Json(),
                       FieldErrors{{field, {QStringLiteral("Modda yoʻnalishi (kirim/chiqim) mos emas")}}});
}

void DemoFrame::requireAccount(const AccountRef &account) const
{
    // Only the id is compared, within the list that the account's type selects. A bank's id given
    // with the cashbox type is therefore not found unless a cashbox has the same id.
    const std::vector<AccountRef> &boxes = ledger.cashboxRefs(DemoRawKey());
    const bool known = account.type == AccountType::Cashbox
                           ? std::any_of(boxes.begin(), boxes.end(),
                                         [&account](const AccountRef &r) { return r.id == account.id; })
                           : ledger.banks(DemoRawKey()).count(account.id) > 0;
    if (!known)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Hisob topilmadi"), 404);
}

bool DemoFrame::restricted(const AccountingUser &user) const
{
    // The cashier role restricts only while no wider role is held: a cashier who is also an
    // accountant is not restricted. A user without the cashier role is not restricted by this
    // test, whatever permissions they lack.
    const QStringList &roles = user.accountingRoles;
    return roles.contains(u"cashier") && !roles.contains(u"accountant") && !roles.contains(u"director");
}

bool DemoFrame::restricted() const
{
    return restricted(me());
}

std::set<qint64> DemoFrame::myCashboxes() const
{
    // Built from the assignments in the ledger, not from roles: a user listed at no cashbox gets
    // an empty set, whether restricted or not.
    std::set<qint64> out;
    for (const auto &[box, cashiers] : ledger.cashboxCashiers)
        if (std::find(cashiers.begin(), cashiers.end(), currentUserId) != cashiers.end())
            out.insert(box);
    return out;
}

bool DemoFrame::canUseCashbox(qint64 cashboxId) const
{
    // Wraps the bare id as a cashbox account so that reaches() decides here just as it does in
    // requireCashbox().
    return reaches(AccountRef{AccountType::Cashbox, cashboxId, {}});
}

void DemoFrame::requireCashbox(const AccountRef &account) const
{
    if (reaches(account))
        return;
    if (account.type == AccountType::Cashbox)
        throw demoError(QStringLiteral("CASHBOX_FORBIDDEN"), QStringLiteral("Bu kassa sizga biriktirilmagan"),
                       403);
    // A cashier's records are their own cashboxes': no bank account, in or out.
    throw demoError(QStringLiteral("FORBIDDEN"), QStringLiteral("Kassir faqat oʻz kassasi bilan ishlaydi"), 403);
}

bool DemoFrame::canType(CounterpartyType type) const
{
    // Customers open with one of three permissions. Suppliers need the payment view and an
    // unrestricted user, so a plain cashier who may view payments still does not get suppliers.
    // The return after the switch answers a value outside the listed ones.
    switch (type) {
    case CounterpartyType::Customer:
        return can(QStringLiteral("payments.payment.view")) ||
               can(QStringLiteral("payments.payment.create")) ||
               can(QStringLiteral("customers.customer.finance"));
    case CounterpartyType::Supplier:
        return !restricted() && can(QStringLiteral("payments.payment.view"));
    case CounterpartyType::Employee:
        return can(QStringLiteral("salaries.salary.view"));
    case CounterpartyType::Owner:
        return can(QStringLiteral("accounting.owner_money.manage"));
    case CounterpartyType::Other:
        return false;
    }
    return false;
}

bool DemoFrame::match(const QString &query, const QStringList &texts, const std::vector<Money> &amounts)
{
    // A blank query folds to nothing and matches every record, so callers can pass an unused
    // search field as it is.
    const QString q = searchFolded(ecmaTrimmed(query));
    if (q.isEmpty())
        return true;
    // The spaces are removed for the amount test only, so "1 500 000" is tried as 1500000. The
    // text search below keeps them.
    const QString compact = removeEcmaSpaces(q);
    if (looksLikeAmount(compact)) {
        // Amounts match whole and without their sign: 500 finds −500 but not 1500. When none
        // matches, the query still goes on to the texts, so digits can be found in a document
        // number.
        if (const std::optional<Money> wanted = Money::tryParse(compact))
            for (const Money &m : amounts)
                if (m.abs() == *wanted)
                    return true;
    }
    // A text the demo keeps coded is searched as the reader sees it.
    for (const QString &text : texts)
        if (searchHas(readableText(text), q))
            return true;
    return false;
}

bool DemoFrame::inRange(const std::optional<QDate> &date, const std::optional<QDate> &from,
                        const std::optional<QDate> &to)
{
    // A record without a date fits only when neither end of the range is set. With a date, both
    // ends are included, and a missing end leaves that side open.
    if (!date)
        return !from && !to;
    if (from && *date < *from)
        return false;
    if (to && *date > *to)
        return false;
    return true;
}

// Makes one row for each customer who owes or has paid ahead. The debts and advances are the
// books' present ones; `day` only decides which due sum an open order falls into and how long it
// is overdue.
std::vector<CustomerDebt> DemoFrame::customerRows(const QDate &day) const
{
    // Money paid ahead of any order (a payment kept as an advance, a handover with nothing open), less
    // what was given back of it: one pass over the journal for every customer.
    std::map<qint64, Money> ahead;
    // The firm's debt figures (the seed's collections count them too), from the whole journal.
    for (const MoneyRecord &r : ledger.records(DemoRawKey()))
        if ((r.operationType == OperationType::CustomerIn || r.operationType == OperationType::CustomerRefund) &&
            r.status == MoneyStatus::Posted && r.counterparty &&
            r.counterparty->type == CounterpartyType::Customer && r.counterparty->id && r.unallocated)
            ahead[*r.counterparty->id] += *r.unallocated;
    std::vector<CustomerDebt> rows;
    for (const Counterparty &c : ledger.customers) {
        Money debt, overdue, dueToday, notDue;
        Money advance = ahead.count(c.id) ? ahead.at(c.id) : Money();
        qint64 openOrders = 0;
        std::optional<QDate> earliestOverdue;
        std::optional<QDate> nextDue;
        for (const FakeOrder &o : ledger.orders) {
            if (o.custId != c.id)
                continue;
            // An overpaid order adds its excess to the advance: 120 paid on a total of 100 adds
            // 20. The next test then skips the order, as nothing of it is open.
            if (o.paid > o.total)
                advance += o.paid - o.total;
            if (!(o.total > o.paid))
                continue;
            const Money open = o.open();
            debt += open;
            ++openOrders;
            switch (dueOn(o.due, day)) {
            case DueState::Overdue:
                overdue += open;
                // The oldest missed date is kept because daysOverdueMax counts from it: 1 March
                // seen on 11 March gives 10 days.
                if (!earliestOverdue || *o.due < *earliestOverdue)
                    earliestOverdue = o.due;
                break;
            case DueState::DueToday:
                dueToday += open;
                break;
            case DueState::NotDue:
                notDue += open;
                break;
            case DueState::Unknown:
                break;
            }
            // An order due on `day` counts as a next due date as well as in dueToday. Overdue
            // dates are left out.
            if (o.due && *o.due >= day && (!nextDue || *o.due < *nextDue))
                nextDue = o.due;
        }
        if (debt.isZero() && advance.isZero())
            continue;
        CustomerDebt row;
        row.customer = Ref{c.id, c.name};
        row.phone = c.phone;
        row.inn = c.inn;
        row.debt = debt;
        row.advance = advance;
        row.overdue = overdue;
        row.dueToday = dueToday;
        row.notDue = notDue;
        row.daysOverdueMax = earliestOverdue ? earliestOverdue->daysTo(day) : 0;
        if (nextDue)
            row.nextDueDate = midnight(*nextDue);
        row.openOrders = openOrders;
        row.creditLimit = Money::som(20000000);
        const auto manager = ledger.customerManager.find(c.id);
        row.manager = manager != ledger.customerManager.end() ? manager->second : QString();
        rows.push_back(std::move(row));
    }
    return rows;
}

// Adds up a supplier's purchase orders and bills and nets them with money paid ahead. A supplier
// with neither debt nor advance gets a row only when settledToo is set.
std::vector<SupplierDebt> DemoFrame::supplierRows(const QDate &day, bool settledToo) const
{
    std::vector<SupplierDebt> rows;
    for (const Counterparty &s : ledger.suppliers) {
        Money debt, overdue, dueToday, unpaid, received, paid;
        std::optional<QDate> nextDue;
        // Purchase orders and bills both go through here, so they enter the debt and the next due
        // date by the same rule. An amount not yet due, or without a date, shows in the debt
        // alone.
        const auto consider = [&](const Money &open, const std::optional<QDate> &due) {
            debt += open;
            const DueState state = dueOn(due, day);
            if (state == DueState::Overdue)
                overdue += open;
            else if (state == DueState::DueToday)
                dueToday += open;
            if (due && *due >= day && (!nextDue || *due < *nextDue))
                nextDue = due;
        };
        // What a document got beyond its total (a refund's reversal after the bill was paid again) is
        // money ahead, as what paid no document is.
        Money ahead = ledger.supplierAhead(s.id);
        for (const FakePo &p : ledger.pos) {
            if (p.suppId != s.id)
                continue;
            // Settled purchase orders count here too: received and paid are turnover, while the
            // debt takes only what is still open.
            received += p.total;
            paid += p.paid;
            if (p.total > p.paid)
                consider(p.debt(), p.due);
            else
                ahead += p.paid - p.total;
        }
        // Its bills are received from it as its goods are, and paid the same way.
        for (const FakeExpense &e : ledger.expenses) {
            if (e.suppId != s.id || e.cancelled())
                continue;
            received += e.total;
            paid += e.paid;
            if (!(e.total > e.paid)) {
                ahead += e.paid - e.total;
                continue;
            }
            // A bill holds a plain QDate in which an invalid date means none. It is turned into an
            // empty optional so that dueOn() answers Unknown instead of comparing an invalid date.
            consider(e.remaining(), e.due.isValid() ? std::optional<QDate>(e.due) : std::nullopt);
            unpaid += e.remaining();
        }
        // Paid ahead; given back beyond it is owed to the supplier again.
        paid += ledger.supplierAhead(s.id);
        // Subtracting a negative raises the debt: with 30 more given back than was ahead, `ahead`
        // is −30 and the debt grows by 30. The advance below is then zero.
        if (ahead.isNegative())
            debt -= ahead;
        const Money advance = ahead.isPositive() ? ahead : Money();
        if (debt.isZero() && advance.isZero() && !settledToo)
            continue;
        SupplierDebt row;
        row.supplier = Ref{s.id, s.name};
        row.phone = s.phone;
        row.received = received;
        row.paid = paid;
        row.debt = debt;
        row.advance = advance;
        row.overdue = overdue;
        row.dueToday = dueToday;
        row.unpaidExpenses = unpaid;
        if (nextDue)
            row.nextDueDate = midnight(*nextDue);
        rows.push_back(std::move(row));
    }
    return rows;
}

DebtOrder DemoFrame::debtOrder(const FakeOrder &order, const QDate &day) const
{
    DebtOrder d;
    d.orderId = order.id;
    d.number = order.number;
    // A customer missing from the ledger leaves the name empty; the order is still returned with
    // its customer id.
    const Counterparty *c = ledger.customer(order.custId);
    d.customer = Ref{order.custId, c ? c->name : QString()};
    d.createdAt = midnight(order.date);
    d.total = order.total;
    d.paid = order.paid;
    d.debt = order.total - order.paid;
    d.paymentStatus = settleStatusOf(order.total, order.paid);
    if (order.due)
        d.paymentDueDate = midnight(*order.due);
    // A paid order is NotDue whatever its date says. An open order without a due date is Unknown,
    // not late.
    d.dueState = order.total > order.paid ? dueOn(order.due, day) : DueState::NotDue;
    // The date can be read without a test here, because dueOn() answers Overdue only when there is
    // one.
    d.daysOverdue = d.dueState == DueState::Overdue ? order.due->daysTo(day) : 0;
    d.dueSource = order.dueSource;
    return d;
}

QStringList DemoFrame::packPermissions() const
{
    return demoPackPermissions(*this);
}

void DemoFrame::addFeatureSetFeatures(OrderedMap<Feature> &features, const QStringList &p) const
{
    demoAddApprovalFeatures(*this, features, p);

    // Runs after the approval features and on the same map, so the pack's features are inserted
    // into what is already there.
    for (const auto &[name, feature] : demoPackFeatures(*this, p))
        features.insert(name, feature);
}

} // namespace orv
