/*
 * Decodes the queue of orders waiting for a finance release and the management report, and answers
 * the questions their screens ask of them. Some amounts may come in two places or not at all, so
 * decoding looks in the nested object first, then in the row, and derives what it can. The
 * management functions take a decoded report and prefer its own totals over sums of its rows.
 * Shares are computed once in whole tenths of a percent, so the text and the number agree.
 */
#include "api/models/finance_release.h"

#include "api/json_rules.h"
#include "l10n/tr.h"
#include "money/number_text.h"

#include <algorithm>

namespace orv {

namespace {

using jr::has;

// The first non-null of a member of a nested object and a top-level member.
const Json &nestedElse(const Json &nested, const char *key, const Json &top, const char *topKey)
{
    // The result refers into one of the two arguments, so both must outlive its use.
    const Json &v = jr::at(nested, key);
    return v.is_null() ? jr::at(top, topKey) : v;
}

// The report's own total where it sends one, else the sum of its rows' part.
template<class Row>
Money totalElseSum(const std::optional<Money> &total, const std::vector<Row> &rows, Money Row::*part)
{
    // A total that was sent wins even when it is zero or differs from the rows; only a missing one
    // is summed.
    if (total)
        return *total;
    Money sum;
    for (const Row &r : rows)
        sum += r.*part;
    return sum;
}

} // namespace

ReleaseCheck ReleaseCheck::fromJson(const Json &json)
{
    return {jr::s(jr::at(json, "code")), jr::s(jr::at(json, "message"))};
}

FinanceApprovalRow FinanceApprovalRow::fromJson(const Json &json)
{
    // Kept as a local copy because the references from nestedElse point into it until the row is
    // filled.
    const Json order = jr::map(jr::at(json, "order"));
    const Json blocked = jr::map(jr::at(json, "blocked"));
    FinanceApprovalRow r;
    r.order = Ref{jr::i(nestedElse(order, "id", json, "order_id")),
                  jr::s(nestedElse(order, "number", json, "order_number"))};
    r.customer = PackParty::fromJson(jr::at(json, "customer"));
    r.agreedAdvance = jr::mn(jr::at(json, "agreed_advance"));
    r.paid = jr::m(jr::at(json, "paid"));
    // A shortfall the server sends wins. Otherwise it comes from the advance and the payment read
    // above: 1000 agreed and 400 paid leave 600. With no agreed advance, or one already covered,
    // the field keeps its default.
    const Json &shortfall = jr::at(json, "shortfall");
    if (!shortfall.is_null())
        r.shortfall = jr::m(shortfall);
    else if (r.agreedAdvance && *r.agreedAdvance > r.paid)
        r.shortfall = *r.agreedAdvance - r.paid;
    r.customerDebt = jr::m(jr::at(json, "customer_debt"));
    r.creditExposure = jr::mn(jr::at(json, "credit_exposure"));
    r.creditLimit = jr::moneyOrNull(jr::at(json, "credit_limit"));
    r.overdue = jr::moneyOrNull(jr::at(json, "overdue"));
    r.daysOverdue = jr::i(jr::at(json, "days_overdue"));
    r.financeStatus = jr::s(jr::at(json, "finance_status"), QStringLiteral("pending"));
    r.blockReason = jr::s(jr::at(blocked, "reason"));
    r.checks = jr::listOf(jr::at(json, "checks"), ReleaseCheck::fromJson);
    // Only a missing key means that release is allowed; a key present as null goes through jr::b
    // and reads as false.
    r.canRelease = has(json, "can_release") ? jr::b(jr::at(json, "can_release")) : true;
    r.manager = jr::name(nestedElse(order, "manager", json, "manager"));
    r.orderTotal = jr::mn(nestedElse(order, "total", json, "order_total"));
    // Not kept, but an unreadable amount still fails the row.
    jr::mn(jr::at(json, "customer_advance"));
    return r;
}

bool FinanceApprovalRow::hasOverdue() const
{
    return overdue && overdue->isPositive();
}

bool FinanceApprovalRow::hasLimit() const
{
    // A limit of zero or less counts as no limit at all, so overLimit() is false for it.
    return creditLimit && creditLimit->isPositive();
}

bool FinanceApprovalRow::overLimit() const
{
    // This test also guarantees that creditLimit holds a value when it is dereferenced below.
    if (!hasLimit())
        return false;
    // The exposure is compared when the server sent one, else the customer's debt. Reaching the
    // limit exactly is not over it: 500 against 500 is false.
    return creditExposure.value_or(customerDebt) > *creditLimit;
}

ManagerFinanceRow ManagerFinanceRow::fromJson(const Json &json)
{
    ManagerFinanceRow r;
    r.manager = jr::ref(jr::at(json, "manager"));
    r.sales = jr::m(jr::at(json, "sales"));
    r.orders = jr::i(jr::at(json, "orders"));
    r.receipts = jr::m(jr::at(json, "receipts"));
    r.debt = jr::m(jr::at(json, "debt"));
    r.commission = jr::mn(jr::at(json, "commission"));
    r.commissionHidden = jr::b(jr::at(json, "commission_hidden"));
    return r;
}

CustomerDynamicsRow CustomerDynamicsRow::fromJson(const Json &json)
{
    CustomerDynamicsRow r;
    r.customer = PackParty::fromJson(jr::at(json, "customer"));
    r.receipts = jr::m(jr::at(json, "receipts"));
    r.debtStart = jr::m(jr::at(json, "debt_start"));
    r.debtEnd = jr::m(jr::at(json, "debt_end"));
    // Stays empty when not sent; it is not worked out here from the start and end debts.
    r.debtChange = jr::mn(jr::at(json, "debt_change"));
    return r;
}

MethodReceiptRow MethodReceiptRow::fromJson(const Json &json)
{
    MethodReceiptRow r;
    r.method = jr::s(jr::at(json, "method"));
    r.label = jr::s(jr::at(json, "label"));
    r.amount = jr::m(jr::at(json, "amount"));
    r.count = jr::i(jr::at(json, "count"));
    return r;
}

DsoInfo DsoInfo::fromJson(const Json &value)
{
    // Anything but an object is read as null, so a missing "dso" gives a DsoInfo without a value
    // instead of a failure.
    const Json &json = value.is_object() ? value : jr::null();
    const Json basis = jr::map(jr::at(json, "basis"));
    DsoInfo d;
    // Kept as text, since display() needs to know how many decimals were sent.
    const Json &v = jr::at(json, "value");
    if (!v.is_null())
        d.value = jr::textForm(v);
    d.avgAr = jr::mn(jr::at(basis, "avg_ar"));
    d.creditSales = jr::mn(jr::at(basis, "credit_sales"));
    d.days = jr::i(jr::at(basis, "days"));
    d.note = jr::s(jr::at(json, "note"));
    return d;
}

std::optional<QString> DsoInfo::display() const
{
    if (!value || value->isEmpty())
        return std::nullopt;
    // The server writes the figure with a decimal point; the screen writes it as every number, with as
    // many decimals as the server sent.
    bool ok = false;
    const double days = value->toDouble(&ok);
    const qsizetype point = value->indexOf(u'.');
    // Counts the characters after the point, at most 3: "37.5" has 4 characters and its point at
    // index 2, so 4 - 2 - 1 = 1 place, and "41" has none. Text that is not a number is shown as it
    // came.
    const int places = point < 0 ? 0 : int(std::min<qsizetype>(value->size() - point - 1, 3));
    return orv::tr("lang.dso.days", {{"n", ok ? decimalText(days, places) : *value}});
}

ManagementReport ManagementReport::fromJson(const Json &json, const QDateTime &from, const QDateTime &to)
{
    const Json totals = jr::map(jr::at(json, "totals"));
    ManagementReport r;
    // The period falls back to the caller's dates when the answer does not state its own.
    r.from = jr::dt(jr::at(json, "from")).value_or(from);
    r.to = jr::dt(jr::at(json, "to")).value_or(to);
    r.label = jr::s(jr::at(json, "label"));
    r.byManager = jr::listOf(jr::at(json, "by_manager"), ManagerFinanceRow::fromJson);
    r.byCustomer = jr::listOf(jr::at(json, "by_customer"), CustomerDynamicsRow::fromJson);
    r.byMethod = jr::listOf(jr::at(json, "by_method"), MethodReceiptRow::fromJson);
    r.sales = jr::mn(jr::at(totals, "sales"));
    r.receipts = jr::mn(jr::at(totals, "receipts"));
    r.debtStart = jr::mn(jr::at(totals, "debt_start"));
    r.debtEnd = jr::mn(jr::at(totals, "debt_end"));
    r.customersTotal = jr::in(jr::at(json, "by_customer_total"));
    r.dso = DsoInfo::fromJson(jr::at(json, "dso"));
    const Json &notes = jr::at(json, "notes");
    if (notes.is_object())
        for (auto it = notes.begin(); it != notes.end(); ++it)
            r.notes.insert(QString::fromStdString(it.key()), jr::textForm(it.value()));
    return r;
}

namespace {

// Tenths of a percent, half up on whole numbers; a negative share keeps its sign. None for a zero total.
std::optional<BigInt> managementShareTenths(const Money &part, const Money &total)
{
    if (total.isZero())
        return std::nullopt;
    const BigInt p = part.minor();
    const BigInt t = total.minor();
    // Adding half the total before dividing rounds to the nearest tenth. For 2 of 3 it is (2000 +
    // 1) / 3 = 667, or 66.7 percent; for 1 of 3 it is (1000 + 1) / 3 = 333, or 33.3.
    return (p * 1000 + t / 2) / t;
}

} // namespace

QString managementShare(const Money &part, const Money &total)
{
    const std::optional<BigInt> share = managementShareTenths(part, total);
    if (!share)
        return QStringLiteral("—");
    // The sign is taken off first, because whole and rest would both carry it, and a whole of zero
    // would lose it. So -5 tenths become 0 and 5 and print as "-0,5".
    BigInt tenths = *share;
    const bool negative = tenths < 0;
    if (negative)
        tenths = -tenths;
    const BigInt whole = tenths / 10;
    const BigInt rest = tenths % 10;
    return (negative ? QStringLiteral("-") : QString()) + QString::fromStdString(whole.str()) + u',' +
           QString::fromStdString(rest.str());
}

// Uses the same rounded tenths as managementShare(), so 333 gives 33.3 beside the text "33,3". A
// zero total gives no number where the text has a dash.
std::optional<double> managementSharePercent(const Money &part, const Money &total)
{
    const std::optional<BigInt> share = managementShareTenths(part, total);
    if (!share)
        return std::nullopt;
    return share->convert_to<double>() / 10.0;
}

Money managementSales(const ManagementReport &report)
{
    return totalElseSum(report.sales, report.byManager, &ManagerFinanceRow::sales);
}

// The fallback sums the receipts by payment method, not those by manager or by customer.
Money managementReceipts(const ManagementReport &report)
{
    return totalElseSum(report.receipts, report.byMethod, &MethodReceiptRow::amount);
}

// One row with a commission, or with one marked as hidden, is enough; a report without manager
// rows gives false.
bool managementShowsCommission(const ManagementReport &report)
{
    for (const ManagerFinanceRow &r : report.byManager)
        if (r.commission || r.commissionHidden)
            return true;
    return false;
}

QString managementCustomersHint(const ManagementReport &report)
{
    const qint64 shown = qint64(report.byCustomer.size());
    // Only a stated total above the number of rows means the list was cut: 20 rows of 57 name both
    // numbers, while an equal or missing total gives the plain hint.
    if (report.customersTotal && *report.customersTotal > shown)
        return orv::tr("f2g.mgr.byCustomerCut", {{"shown", QString::number(shown)},
                                                 {"total", QString::number(*report.customersTotal)}});
    return orv::tr("f2g.mgr.byCustomerHint");
}

} // namespace orv
