/*
 * Turns the server's debt reports into typed records and sorts debts by how late they are, for
 * customers and suppliers alike. The two date questions, which due state and which aging bucket,
 * both go through businessDay and the firm's clock, so they agree on what day it is. Bucket maps
 * arrive in one of two key sets; the keys in the map decide which, and the output follows that
 * set's fixed order. The fromJson readers build on each other, with a detail parsing its summary
 * through the list row's reader. Due states of single orders are taken as sent, while those of
 * whole customers and suppliers are worked out from their amounts.
 */
#include "api/models/debts.h"

#include "api/json_rules.h"
#include "api/labels.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "platform/clock.h"

#include <algorithm>

namespace orv {

namespace {

// The keys of the current set that the legacy set lacks; finding one identifies a map. "d1_7",
// "d31_60" and "unknown" belong to both sets and prove nothing, so they are left out. A key added
// to the current set belongs here too, unless the legacy set also has it.
const QStringList &tzOnlyKeys()
{
    static const QStringList keys{QStringLiteral("not_due"), QStringLiteral("today"), QStringLiteral("d8_14"),
                                  QStringLiteral("d15_30"), QStringLiteral("d61_plus")};
    return keys;
}

// The calendar day of a due date: a bare day from the wire (read as the firm's midnight) is that day,
// and so is a day the program built on the machine's clock; an instant with a zone of its own is read
// on the firm's clock. The machine's zone decides nothing.
std::optional<QDate> businessDay(const std::optional<QDateTime> &t)
{
    // An invalid date counts as no date, so callers have a single "unknown" case to handle.
    if (!t || !t->isValid())
        return std::nullopt;
    return t->timeSpec() == Qt::LocalTime ? t->date() : firmClock(*t).date();
}

// The party of a debt row: id and "name" alone (not the full name), phone and more from the same map.
Ref partyRef(const Json &party)
{
    return Ref{jr::i(jr::at(party, "id")), jr::s(jr::at(party, "name"))};
}

} // namespace

// Compares calendar days, not instants: a due date of 10 March is DueToday through the whole of 10
// March on the firm's clock and Overdue from 11 March. The hour of either argument matters only
// for finding its day.
DueState dueStateOf(const std::optional<QDateTime> &due, const QDateTime &today)
{
    const std::optional<QDate> dueDate = businessDay(due);
    if (!dueDate)
        return DueState::Unknown;
    const QDate day = firmClock(today).date();
    if (*dueDate < day)
        return DueState::Overdue;
    if (*dueDate == day)
        return DueState::DueToday;
    return DueState::NotDue;
}

DueState dueStateOf(const std::optional<QDateTime> &due)
{
    return dueStateOf(due, Clock::current().now());
}

// The order here is the order in which parse, agingTotalsOf and AgingRow emit buckets, from not
// yet due to oldest, with "unknown" last.
const QStringList &Aging::currentKeys()
{
    static const QStringList keys{QStringLiteral("not_due"),  QStringLiteral("today"),
                                  QStringLiteral("d1_7"),     QStringLiteral("d8_14"),
                                  QStringLiteral("d15_30"),   QStringLiteral("d31_60"),
                                  QStringLiteral("d61_plus"), QStringLiteral("unknown")};
    return keys;
}

const QStringList &Aging::legacyKeys()
{
    static const QStringList keys{QStringLiteral("current"), QStringLiteral("d1_7"),
                                  QStringLiteral("d8_30"),   QStringLiteral("d31_60"),
                                  QStringLiteral("d61_90"),  QStringLiteral("d90_plus"),
                                  QStringLiteral("unknown")};
    return keys;
}

// One current-only key is enough. A map holding just "d1_7" and "d31_60" fits both sets and is
// taken as legacy, as are an empty map and a value that is no object.
bool Aging::isTz(const Json &map)
{
    if (!map.is_object())
        return false;
    return std::any_of(tzOnlyKeys().begin(), tzOnlyKeys().end(),
                       [&](const QString &k) { return map.contains(k.toStdString()); });
}

bool Aging::isTz(const OrderedMap<Money> &map)
{
    return std::any_of(tzOnlyKeys().begin(), tzOnlyKeys().end(),
                       [&](const QString &k) { return map.contains(k); });
}

const QStringList &Aging::keysFor(const Json &map)
{
    return isTz(map) ? currentKeys() : legacyKeys();
}

const QStringList &Aging::keysFor(const OrderedMap<Money> &map)
{
    return isTz(map) ? currentKeys() : legacyKeys();
}

// The result is positive once the date has passed: due on 1 March and seen on 11 March gives 10,
// seen on 27 February of a common year gives -2.
std::optional<qint64> Aging::ageInDays(const std::optional<QDateTime> &due, const QDateTime &today)
{
    const std::optional<QDate> dueDate = businessDay(due);
    if (!dueDate)
        return std::nullopt;
    // Calendar days, not elapsed time: a day across a clock change is still one day.
    return dueDate->daysTo(firmClock(today).date());
}

// The tests run from the smallest age up and each relies on the earlier ones having returned, so
// their order matters. An age of 14 gives "d8_14", 15 gives "d15_30", and 61 or more ends in
// "d61_plus".
QString Aging::of(const std::optional<QDateTime> &due, const QDateTime &today)
{
    const std::optional<qint64> age = ageInDays(due, today);
    if (!age)
        return QStringLiteral("unknown");
    if (*age < 0)
        return QStringLiteral("not_due");
    if (*age == 0)
        return QStringLiteral("today");
    if (*age <= 7)
        return QStringLiteral("d1_7");
    if (*age <= 14)
        return QStringLiteral("d8_14");
    if (*age <= 30)
        return QStringLiteral("d15_30");
    if (*age <= 60)
        return QStringLiteral("d31_60");
    return QStringLiteral("d61_plus");
}

QString Aging::of(const std::optional<QDateTime> &due)
{
    return of(due, Clock::current().now());
}

// Same ladder as of(), with other limits: "current" joins what of() splits into "not_due" and
// "today", and ages above 60 are split at 90. An age of 75 is "d61_90" here and "d61_plus" there.
QString Aging::legacyOf(const std::optional<QDateTime> &due, const QDateTime &today)
{
    const std::optional<qint64> age = ageInDays(due, today);
    if (!age)
        return QStringLiteral("unknown");
    if (*age < 1)
        return QStringLiteral("current");
    if (*age <= 7)
        return QStringLiteral("d1_7");
    if (*age <= 30)
        return QStringLiteral("d8_30");
    if (*age <= 60)
        return QStringLiteral("d31_60");
    if (*age <= 90)
        return QStringLiteral("d61_90");
    return QStringLiteral("d90_plus");
}

QString Aging::legacyOf(const std::optional<QDateTime> &due)
{
    return legacyOf(due, Clock::current().now());
}

// Accepts keys of both sets, so callers need not know which one a map uses. A key found in neither
// set counts as past due.
bool Aging::isCurrent(const QString &key)
{
    return key == u"current" || key == u"not_due" || key == u"today" || key == u"unknown";
}

// The key set is chosen from the map actually used, after the fallback, so a legacy fallback is
// read with legacy keys. Keys outside the chosen set are dropped.
OrderedMap<Money> Aging::parse(const Json &value, const Json &fallback)
{
    const Json source = value.is_object() ? value : jr::map(fallback);
    OrderedMap<Money> out;
    for (const QString &key : keysFor(source)) {
        const std::string k = key.toStdString();
        // Buckets that were not sent stay absent instead of becoming zero; AgingRow::fromJson, by
        // contrast, fills in its whole set.
        if (source.contains(k))
            out.insert(key, jr::m(source.at(k)));
    }
    return out;
}

QString Aging::label(const QString &key)
{
    return tr(QStringLiteral("aging.%1").arg(key).toStdString());
}

// Looks for buckets in meta's "totals", then in meta itself, and last in the page's own totals.
OrderedMap<Money> agingTotalsOf(const Json &meta, const OrderedMap<Money> &totals)
{
    // Kept in a named variable because the references below may point into it.
    const Json metaTotals = jr::map(jr::at(meta, "totals"));
    const Json &fromTotals = jr::at(metaTotals, "aging_buckets");
    // Only null moves on to meta's own buckets. Any other value that is not an object skips them
    // and leads to the page totals.
    const Json &buckets = fromTotals.is_null() ? jr::at(meta, "aging_buckets") : fromTotals;
    if (buckets.is_object())
        return Aging::parse(buckets);

    // On this path every key of the set is present, with zero for the ones the totals lack.
    OrderedMap<Money> out;
    for (const QString &key : Aging::keysFor(totals))
        out.insert(key, totals.valueOr(key, Money()));
    return out;
}

CustomerDebt CustomerDebt::fromJson(const Json &json)
{
    CustomerDebt r;
    const Json customer = jr::map(jr::at(json, "customer"));
    r.customer = partyRef(customer);
    r.phone = jr::s(jr::at(customer, "phone"));
    r.inn = jr::s(jr::at(customer, "inn"));
    r.debt = jr::m(jr::at(json, "debt"));
    r.advance = jr::m(jr::at(json, "advance"));
    r.overdue = jr::m(jr::at(json, "overdue"));
    r.dueToday = jr::m(jr::at(json, "due_today"));
    r.notDue = jr::m(jr::at(json, "not_due"));
    r.daysOverdueMax = jr::i(jr::at(json, "days_overdue_max"));
    r.nextDueDate = jr::dt(jr::at(json, "next_due_date"));
    r.openOrders = jr::i(jr::at(json, "open_orders"));
    r.creditLimit = jr::mn(jr::at(json, "credit_limit"));
    r.manager = jr::name(jr::at(json, "manager"));

    // These amounts are not kept, but reading them makes an unreadable one fail the row like any
    // other amount.
    for (std::string_view dropped : {"orders_total", "paid", "unknown_due"})
        (void)jr::m(jr::at(json, dropped));
    return r;
}

// The most urgent positive amount wins: nothing overdue, 50 due today and 200 not yet due gives
// DueToday. With none of the three positive the state is Unknown, even if debt itself is not zero.
DueState CustomerDebt::dueState() const
{
    if (overdue.isPositive())
        return DueState::Overdue;
    if (dueToday.isPositive())
        return DueState::DueToday;
    if (notDue.isPositive())
        return DueState::NotDue;
    return DueState::Unknown;
}

// The due state and the days overdue are taken from the server, not computed from paymentDueDate,
// so nothing here makes them match dueStateOf.
DebtOrder DebtOrder::fromJson(const Json &json)
{
    DebtOrder r;
    r.orderId = jr::i(jr::at(json, "order_id"));
    r.number = jr::s(jr::at(json, "number"));
    r.customer = Ref::maybe(jr::at(json, "customer"));
    r.createdAt = jr::dt(jr::at(json, "created_at"));
    r.total = jr::m(jr::at(json, "total"));
    r.paid = jr::m(jr::at(json, "paid"));
    r.debt = jr::m(jr::at(json, "debt"));
    r.paymentStatus = parse<SettleStatus>(jr::at(json, "payment_status"));
    r.paymentDueDate = jr::dt(jr::at(json, "payment_due_date"));
    r.dueState = parse<DueState>(jr::at(json, "due_state"));
    r.daysOverdue = jr::i(jr::at(json, "days_overdue"));
    r.dueSource = jr::s(jr::at(json, "due_source"), QStringLiteral("unknown"));

    (void)jr::mn(jr::at(json, "agreed_advance"));
    return r;
}

DueChange DueChange::fromJson(const Json &json)
{
    DueChange r;
    r.oldDate = jr::dt(jr::at(json, "old_date"));
    r.newDate = jr::dt(jr::at(json, "new_date"));
    r.reason = jr::s(jr::at(json, "reason"));
    r.changedBy = jr::name(jr::at(json, "changed_by"));
    return r;
}

CustomerDebtDetail CustomerDebtDetail::fromJson(const Json &json)
{
    CustomerDebtDetail r;
    // A copy of the summary, because the customer may have to be added before
    // CustomerDebt::fromJson reads it.
    Json summary = jr::map(jr::at(json, "summary"));
    // A summary without its own "customer" takes the detail's; one that has it keeps it, even null.
    if (!jr::has(summary, "customer"))
        summary["customer"] = jr::at(json, "customer");
    r.summary = CustomerDebt::fromJson(summary);
    // "aging" is used only when "aging_buckets" is not an object; the two are not merged.
    r.aging = Aging::parse(jr::at(json, "aging_buckets"), jr::at(json, "aging"));
    r.orders = jr::listOf(jr::at(json, "orders"), &DebtOrder::fromJson);
    r.payments = jr::listOf(jr::at(json, "payments"), &MoneyRecord::fromJson);
    return r;
}

SupplierDebt SupplierDebt::fromJson(const Json &json)
{
    SupplierDebt r;
    const Json supplier = jr::map(jr::at(json, "supplier"));
    r.supplier = partyRef(supplier);
    r.phone = jr::s(jr::at(supplier, "phone"));
    r.received = jr::m(jr::at(json, "received"));
    r.paid = jr::m(jr::at(json, "paid"));
    r.debt = jr::m(jr::at(json, "debt"));
    r.advance = jr::m(jr::at(json, "advance"));
    r.overdue = jr::m(jr::at(json, "overdue"));
    r.dueToday = jr::m(jr::at(json, "due_today"));
    r.unpaidExpenses = jr::m(jr::at(json, "unpaid_expenses"));
    r.nextDueDate = jr::dt(jr::at(json, "next_due_date"));
    return r;
}

// There is no amount for debt not yet due, so a next due date stands in for it. Only its presence
// is tested; lateness comes from the amounts.
DueState SupplierDebt::dueState() const
{
    if (overdue.isPositive())
        return DueState::Overdue;
    if (dueToday.isPositive())
        return DueState::DueToday;
    if (!nextDueDate)
        return DueState::Unknown;
    return DueState::NotDue;
}

// Tests for exactly zero, so a negative amount also makes this false.
bool SupplierDebt::owesNothing() const
{
    return debt.isZero() && overdue.isZero() && dueToday.isZero();
}

// owesNothing comes first because dueState does not look at debt: a settled supplier would
// otherwise read as unknown, or as not due if a next due date is set.
QString SupplierDebt::stateText() const
{
    return owesNothing() ? orv::tr("sup.noDebt") : label(dueState());
}

SupplierPo SupplierPo::fromJson(const Json &json)
{
    SupplierPo r;
    r.purchaseOrderId = jr::i(jr::at(json, "purchase_order_id"));
    r.number = jr::s(jr::at(json, "number"));
    r.total = jr::mn(jr::at(json, "total"));
    r.receivedAt = jr::dt(jr::at(json, "received_at"));
    r.receivedValue = jr::m(jr::at(json, "received_value"));
    r.paid = jr::m(jr::at(json, "paid"));
    r.debt = jr::m(jr::at(json, "debt"));
    r.dueDate = jr::dt(jr::at(json, "due_date"));
    r.dueState = parse<DueState>(jr::at(json, "due_state"));
    r.paymentStatus = parse<SettleStatus>(jr::at(json, "payment_status"));
    // The server's flag wins whenever the key is present. Without it, the order is payable while
    // something remains of its total, or of the received value if no total was sent: no total, 500
    // received and 200 paid leaves 300, so it is payable.
    if (jr::has(json, "payable"))
        r.payable = jr::b(jr::at(json, "payable"));
    else
        r.payable = (r.total.value_or(r.receivedValue) - r.paid).isPositive();
    return r;
}

SupplierDebtDetail SupplierDebtDetail::fromJson(const Json &json)
{
    SupplierDebtDetail r;
    Json summary = jr::map(jr::at(json, "summary"));
    // Same rule as for customers: the detail's supplier is used only if the summary has no such
    // key.
    if (!jr::has(summary, "supplier"))
        summary["supplier"] = jr::at(json, "supplier");
    r.summary = SupplierDebt::fromJson(summary);
    r.pos = jr::listOf(jr::at(json, "pos"), &SupplierPo::fromJson);
    r.expenses = jr::listOf(jr::at(json, "expenses"), &SupplierExpense::fromJson);
    r.payments = jr::listOf(jr::at(json, "payments"), &MoneyRecord::fromJson);
    return r;
}

AgingRow AgingRow::fromJson(const Json &json)
{
    AgingRow r;
    const Json customer = jr::map(jr::at(json, "customer"));
    r.name = jr::s(jr::at(customer, "name"));
    r.total = jr::m(jr::at(json, "total"));
    const Json &own = jr::at(json, "aging_buckets");
    // Buckets may be nested or lie directly among the row's own fields; in the second case the
    // whole row is searched for the key set.
    const Json &source = own.is_object() ? own : json;
    // Inserts each key of the set whether or not it was sent, so rows of one set have the same
    // columns.
    for (const QString &key : Aging::keysFor(source))
        r.buckets.insert(key, jr::m(jr::at(source, key.toStdString())));
    return r;
}

// A key the row lacks gives zero, including a key of the other set.
Money AgingRow::bucket(const QString &key) const
{
    return buckets.valueOr(key, Money());
}

} // namespace orv
