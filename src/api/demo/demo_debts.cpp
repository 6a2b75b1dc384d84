// The demo's debt lists and details of customers and suppliers, the customer orders with their
// payment state, and the history and change of an order's payment due date. Every figure comes from
// the shared debt row builders, classified against the demo's today.

#include "api/demo/demo_access.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_payroll_api.h"
#include "api/demo/demo_totals.h"
#include "api/demo/demo_texts.h"
#include "api/models/debts.h"
#include "api/write_key_wire.h"

#include <algorithm>

namespace orv {

namespace {

// Asks query.f first and query.p only when that has nothing, so a key may arrive either way. A
// value that is present but empty still counts as found and stops the search.
std::optional<QString> debtsListValue(const ListQuery &query, const QString &key)
{
    if (std::optional<QString> v = query.f(key))
        return v;
    return query.p(key);
}

// An empty set means no filter, so every code passes. Callers can hand over the parsed list
// without testing whether the filter was given.
bool inCodeSet(const std::vector<QString> &set, const QString &code)
{
    return set.empty() || std::find(set.begin(), set.end(), code) != set.end();
}

// The eight bucket keys of an aging map in their order, each at zero.
OrderedMap<Money> emptyAgingBuckets()
{
    OrderedMap<Money> buckets;
    for (const QString &key : Aging::currentKeys())
        buckets.insert(key, Money());
    return buckets;
}

void addToBucket(OrderedMap<Money> &buckets, const QString &key, const Money &amount)
{
    // Reads the old sum and writes the new one under the same key: a bucket at 300 given 200
    // becomes 500. A key not yet in the map starts from zero.
    buckets.insert(key, buckets.value(key).value_or(Money()) + amount);
}

// Walks the journal from its end, so the result is newest first as long as the journal lists
// records in order of time. The records are copied, so the list does not depend on the journal's
// pointers afterwards.
std::vector<MoneyRecord> newestRecordsOf(const DemoFrame &d, CounterpartyType type, qint64 id)
{
    std::vector<MoneyRecord> out;
    // The limit of 50 counts matching records, not records read, so a counterparty with few
    // payments makes the loop go through the whole journal.
    const std::vector<const MoneyRecord *> records = d.journal();
    for (auto it = records.rbegin(); it != records.rend() && out.size() < 50; ++it)
        if ((*it)->counterparty && (*it)->counterparty->type == type && (*it)->counterparty->id == id)
            out.push_back(**it);
    return out;
}

// Handed to d.paginate as the function that sums rows. Debt and advance are added separately and
// not set against each other: one customer owing 500 and another with an advance of 200 give 500
// and 200, not 300.
OrderedMap<Money> debtTotals(const std::vector<CustomerDebt> &rows)
{
    Money debt, advance, overdue, dueToday;
    for (const CustomerDebt &r : rows) {
        debt += r.debt;
        advance += r.advance;
        overdue += r.overdue;
        dueToday += r.dueToday;
    }
    return OrderedMap<Money>{{QStringLiteral("debt"), debt},
                             {QStringLiteral("advance"), advance},
                             {QStringLiteral("overdue"), overdue},
                             {QStringLiteral("due_today"), dueToday}};
}

// Gives the same four keys as debtTotals, so the totals of both lists can be read in the same way.
// A key added to one belongs in the other too.
OrderedMap<Money> supplierDebtTotals(const std::vector<SupplierDebt> &rows)
{
    Money debt, advance, overdue, dueToday;
    for (const SupplierDebt &r : rows) {
        debt += r.debt;
        advance += r.advance;
        overdue += r.overdue;
        dueToday += r.dueToday;
    }
    return OrderedMap<Money>{{QStringLiteral("debt"), debt},
                             {QStringLiteral("advance"), advance},
                             {QStringLiteral("overdue"), overdue},
                             {QStringLiteral("due_today"), dueToday}};
}

// Returns a pointer to the ledger's own entry, through which changePaymentDue writes. It is null
// for an unknown id, so both callers test it before use, and it should not be kept across a change
// to the list of orders.
FakeOrder *orderById(FakeData &ledger, qint64 id)
{
    for (FakeOrder &o : ledger.orders)
        if (o.id == id)
            return &o;
    return nullptr;
}

ApiError orderNotFound()
{
    return demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Buyurtma topilmadi"), 404);
}

} // namespace

// Builds all customer rows for today, drops those that fail a filter, sorts the rest and only then
// cuts the page. Filters combine: a row must pass each one that is given.
QCoro::Task<Paged<CustomerDebt>> DemoPayrollApi::customerDebts(ListQuery query)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("customer_debts"));
    demoRequireCustomerFinance(demo());
    const DemoFrame &d = demo();
    const std::vector<QString> states = DemoFrame::csv(debtsListValue(query, QStringLiteral("due_state")));
    // Only the exact text "1" turns this filter on. A missing value or any other text leaves
    // customers without an advance in the list.
    const bool advanceOnly = debtsListValue(query, QStringLiteral("has_advance")) == QStringLiteral("1");
    const std::optional<QString> manager = debtsListValue(query, QStringLiteral("manager_id"));
    std::vector<CustomerDebt> rows;
    for (CustomerDebt &r : d.customerRows(d.today())) {
        if (!inCodeSet(states, code(r.dueState())))
            continue;
        if (advanceOnly && !r.advance.isPositive())
            continue;
        if (manager && *manager != r.manager)
            continue;
        if (!DemoFrame::match(query.search, {r.customer.name, r.phone, r.inn, r.manager}, {r.debt, r.overdue}))
            continue;
        // The row is moved out here, so each filter has to read it before this line.
        rows.push_back(std::move(r));
    }
    // A missing or unknown sort key falls through to the largest debt first. The sorts are stable,
    // so customers with equal values keep the order in which customerRows gave them.
    const QString sort = query.sort.value_or(QString());
    if (sort == u"name")
        std::stable_sort(rows.begin(), rows.end(), [](const CustomerDebt &a, const CustomerDebt &b) {
            return a.customer.name < b.customer.name;
        });
    else if (sort == u"-overdue")
        std::stable_sort(rows.begin(), rows.end(),
                         [](const CustomerDebt &a, const CustomerDebt &b) { return a.overdue > b.overdue; });
    else if (sort == u"-days_overdue")
        std::stable_sort(rows.begin(), rows.end(), [](const CustomerDebt &a, const CustomerDebt &b) {
            return a.daysOverdueMax > b.daysOverdueMax;
        });
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [](const CustomerDebt &a, const CustomerDebt &b) { return a.debt > b.debt; });
    OrderedMap<qint64> counts;
    // Taken after filtering and before paging, so it is the number of matching customers, not the
    // size of the page.
    counts.insert(QStringLiteral("customers"), qint64(rows.size()));
    co_return d.paginate(rows, query, counts, debtTotals);
}

// Puts together the summary row, the aging of unpaid orders, all orders and the latest payments of
// one customer. An id unknown to the ledger is refused before anything is collected.
QCoro::Task<CustomerDebtDetail> DemoPayrollApi::customerDebt(qint64 customerId)
{
    const DemoVisit visit = co_await demo().wait();
    demoRequireCustomerFinance(demo());
    const DemoFrame &d = demo();
    const Counterparty *customer = d.ledger.customer(customerId);
    if (!customer)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Mijoz topilmadi"), 404);
    const QDate today = d.today();
    CustomerDebtDetail detail;
    bool found = false;
    for (CustomerDebt &r : d.customerRows(today))
        if (r.customer.id == customerId) {
            detail.summary = std::move(r);
            found = true;
            break;
        }
    // A customer can exist in the ledger and still have no debt row. The answer then carries the
    // id and the name, and the other summary fields keep their defaults.
    if (!found)
        detail.summary.customer = Ref{customer->id, customer->name};

    std::vector<const FakeOrder *> orders;
    for (const FakeOrder &o : d.ledger.orders)
        if (o.custId == customerId)
            orders.push_back(&o);
    // Newest orders come first, and orders of the same date keep their ledger order. Sorting
    // pointers leaves the ledger itself untouched.
    std::stable_sort(orders.begin(), orders.end(),
                     [](const FakeOrder *a, const FakeOrder *b) { return a->date > b->date; });
    detail.aging = emptyAgingBuckets();
    for (const FakeOrder *o : orders) {
        // A paid or overpaid order adds nothing to the aging but still appears in the list of
        // orders below.
        if (o->total > o->paid) {
            // An order without a due date passes an empty value on, and Aging::of chooses its
            // bucket. Due date and today are both taken at midnight, so the time of day plays no
            // part.
            const std::optional<QDateTime> due =
                o->due ? std::optional<QDateTime>(DemoFrame::midnight(*o->due)) : std::nullopt;
            addToBucket(detail.aging, Aging::of(due, DemoFrame::midnight(today)), o->open());
        }
        detail.orders.push_back(d.debtOrder(*o, today));
    }
    detail.payments = newestRecordsOf(d, CounterpartyType::Customer, customerId);
    co_return detail;
}

QCoro::Task<Paged<SupplierDebt>> DemoPayrollApi::supplierDebts(ListQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    const std::vector<QString> states = DemoFrame::csv(debtsListValue(query, QStringLiteral("due_state")));
    std::vector<SupplierDebt> rows;
    // Without a due-state filter ("All") every supplier is listed, settled ones and one just registered
    // included, and a search by name looks through every supplier too; settled ones sort last and add
    // nothing to the totals.
    const bool searching = !query.search.trimmed().isEmpty();
    // Asking for all suppliers does not switch the state filter off: with both a search and a due
    // state given, the rows still have to pass the test below.
    for (SupplierDebt &r : d.supplierRows(d.today(), states.empty() || searching)) {
        if (!inCodeSet(states, code(r.dueState())))
            continue;
        if (!DemoFrame::match(query.search, {r.supplier.name, r.phone}, {r.debt}))
            continue;
        rows.push_back(std::move(r));
    }
    // Overdue money outranks the size of the debt: a supplier with 100 overdue comes before one
    // owed 900 with nothing overdue. Debt decides only between equal overdue amounts.
    std::stable_sort(rows.begin(), rows.end(), [](const SupplierDebt &a, const SupplierDebt &b) {
        if (a.overdue != b.overdue)
            return a.overdue > b.overdue;
        return a.debt > b.debt;
    });
    co_return d.paginate(rows, query, {}, supplierDebtTotals);
}

// Collects the supplier's summary row, purchase orders, unpaid expenses and latest payments.
// Purchase orders are listed even when settled, while expenses appear only while something is left
// to pay.
QCoro::Task<SupplierDebtDetail> DemoPayrollApi::supplierDebt(qint64 supplierId)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    const Counterparty *supplier = d.ledger.supplier(supplierId);
    if (!supplier)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Taʼminotchi topilmadi"), 404);
    const QDate today = d.today();
    SupplierDebtDetail detail;
    bool found = false;
    // The card is the supplier's row of the list, settled or not: a supplier owed nothing still shows
    // what it delivered and what it was paid.
    for (SupplierDebt &r : d.supplierRows(today, true))
        if (r.supplier.id == supplierId) {
            detail.summary = std::move(r);
            found = true;
            break;
        }
    if (!found)
        detail.summary.supplier = Ref{supplier->id, supplier->name};
    // Walks the list from the back, so the purchase order added last comes first. Nothing is
    // sorted by date here.
    for (auto it = d.ledger.pos.rbegin(); it != d.ledger.pos.rend(); ++it) {
        if (it->suppId != supplierId)
            continue;
        SupplierPo po;
        po.purchaseOrderId = it->id;
        po.number = it->number;
        po.total = it->total;
        // The order counts as delivered in full on its own date: the received value is the total,
        // and the time of receipt is midnight of that date.
        po.receivedValue = it->total;
        po.receivedAt = DemoFrame::midnight(it->date);
        po.paid = it->paid;
        po.debt = it->debt();
        po.dueDate = DemoFrame::midnight(it->due);
        // A settled order is "not due" whatever its date says. With a due date on the 1st and
        // today the 10th, dueStateOf is asked only while there is still debt.
        po.dueState = po.debt.isPositive() ? dueStateOf(po.dueDate, DemoFrame::midnight(today)) : DueState::NotDue;
        po.paymentStatus = settleStatusOf(it->total, it->paid);
        po.payable = po.debt.isPositive();
        detail.pos.push_back(std::move(po));
    }
    for (const FakeExpense &e : d.ledger.expenses) {
        // Cancelled expenses and those paid in full are skipped, so each listed one has something
        // left to pay.
        if (e.suppId != supplierId || e.cancelled() || !(e.total > e.paid))
            continue;
        SupplierExpense x;
        x.id = e.id;
        x.amount = e.total;
        x.paid = e.paid;
        x.remaining = e.remaining();
        // An expense may have no valid due date. The field then keeps its default instead of a
        // time made from an invalid date.
        if (e.due.isValid())
            x.dueDate = DemoFrame::midnight(e.due);
        x.description = e.text;
        detail.expenses.push_back(std::move(x));
    }
    detail.payments = newestRecordsOf(d, CounterpartyType::Supplier, supplierId);
    co_return detail;
}

QCoro::Task<Paged<DebtOrder>> DemoPayrollApi::debtOrders(ListQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const QDate today = d.today();
    const std::optional<QString> customer = debtsListValue(query, QStringLiteral("customer_id"));
    // Whoever takes a customer's payment sees that customer's orders to settle; the list across
    // customers is the debts section's. The frame decides which orders the user reaches.
    bool named = false;
    // Text that is not a number leaves named false, so the request is put to the frame as one
    // across customers. The loop below still compares the text, so "abc" matches no order.
    const qint64 customerId = customer ? customer->toLongLong(&named) : 0;
    d.oneCustomer(named ? std::optional<qint64>(customerId) : std::nullopt);
    const std::vector<QString> statuses = DemoFrame::csv(debtsListValue(query, QStringLiteral("payment_status")));
    const std::vector<QString> states = DemoFrame::csv(debtsListValue(query, QStringLiteral("due_state")));
    std::vector<DebtOrder> rows;
    for (const FakeOrder &o : d.ledger.orders) {
        if (!d.reaches(o) || (customer && *customer != QString::number(o.custId)))
            continue;
        // The row is built before the filters because the payment status and the due state are
        // read from it, not from the ledger order.
        DebtOrder row = d.debtOrder(o, today);
        if (!inCodeSet(statuses, code(row.paymentStatus)) || !inCodeSet(states, code(row.dueState)))
            continue;
        if (!DemoFrame::match(query.search, {row.number, row.customer ? row.customer->name : QString()},
                              {row.debt, row.total}))
            continue;
        rows.push_back(std::move(row));
    }
    // Stands in for a missing due date while sorting, so orders without one come after those due
    // before 2100. The rows themselves keep their empty date.
    const QDateTime undated = DemoFrame::midnight(QDate(2100, 1, 1));
    std::stable_sort(rows.begin(), rows.end(), [&undated](const DebtOrder &a, const DebtOrder &b) {
        return a.paymentDueDate.value_or(undated) < b.paymentDueDate.value_or(undated);
    });
    co_return d.paginate(rows, query, {},
                         moneyTotals<DebtOrder>(
                             {{"total", &DebtOrder::total}, {"paid", &DebtOrder::paid}, {"debt", &DebtOrder::debt}}));
}

QCoro::Task<std::vector<DueChange>> DemoPayrollApi::paymentDueHistory(qint64 orderId)
{
    const DemoVisit visit = co_await demo().wait();
    demoRequireCustomerFinance(demo());
    FakeOrder *order = orderById(demo().ledger, orderId);
    if (!order)
        throw orderNotFound();
    // Changes are appended as they are made, so copying them backwards gives the newest first. An
    // order whose date was not changed gives an empty list.
    co_return std::vector<DueChange>(order->dueChanges.rbegin(), order->dueChanges.rend());
}

// Sets a new due date and records the change in the order's history. The reason, the order and the
// date are checked in that order before the first write, so a refused change leaves the order as
// it was.
QCoro::Task<DebtOrder> DemoPayrollApi::changePaymentDue(qint64 orderId, QDate newDueDate, WriteKey writeKey,
                                                        QString reason)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    demoRequireCustomerFinance(demo());
    DemoFrame &d = demo();
    const Json request = demoRequest(orderId, newDueDate, reason);
    co_return d.idempotent<DebtOrder>(idempotencyKey, request, [&d, orderId, &newDueDate, &reason] {
        // The length is measured without surrounding spaces, so "  abc  " counts as 3 and is
        // refused. The reason is stored as it was typed, spaces included.
        if (reason.trimmed().size() < 5)
            throw demoError(QStringLiteral("REASON_REQUIRED"), QString(), 422, Json(),
                           FieldErrors{{QStringLiteral("reason"), {QStringLiteral("Sababni yozing")}}});
        FakeOrder *order = orderById(d.ledger, orderId);
        if (!order)
            throw orderNotFound();
        if (!newDueDate.isValid())
            throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Sana notoʻgʻri"), 422, Json(),
                           FieldErrors{{QStringLiteral("date"), {QStringLiteral("Sana notoʻgʻri")}}});
        DueChange change;
        // The old date has to be read before order->due is overwritten below, or the history would
        // show the new date twice. An order without a due date leaves it unset.
        if (order->due)
            change.oldDate = DemoFrame::midnight(*order->due);
        change.newDate = DemoFrame::midnight(newDueDate);
        change.reason = reason;
        // Who changed it, not the ledger's default author.
        change.changedBy = d.me().name;
        order->dueChanges.push_back(std::move(change));
        order->due = newDueDate;
        order->dueSource = QStringLiteral("manual");
        // The row is built after the write, so its due state already follows the new date.
        return d.debtOrder(*order, d.today());
    });
}

} // namespace orv
