/*
 * Reads the daily, monthly and yearly cash reports from the server's JSON into plain value types.
 * Totals, balances and results are taken as sent and not recomputed from their lines. In the
 * yearly report the month keys are settled first, because each line and category is then read
 * against them into amounts matched by position. YearLine also derives from its key how it is to
 * be treated and, if the server sends no drill, what it opens.
 */
#include "api/models/cash_reports.h"

#include "api/json_rules.h"
#include "l10n/text_rules.h"
#include "money/format.h"
#include "platform/clock.h"

namespace orv {

namespace {

using jr::dateOrNow;

// The final flag: none when the answer has no key "final", else the flag rule (a null reads false).
std::optional<bool> finalFlag(const Json &json)
{
    // Looks for the key itself, because reading a missing member and a null one as a flag would
    // give the same false.
    if (!jr::has(json, "final"))
        return std::nullopt;
    return jr::b(jr::at(json, "final"));
}

std::vector<NameAmount> nameAmounts(const Json &v)
{
    return jr::listOf(v, &NameAmount::fromJson);
}

// One amount per month key from the "months" object; a month without a member is zero.
std::vector<Money> monthAmounts(const Json &value, const QStringList &monthKeys)
{
    // The result has exactly one amount per key, in the order of monthKeys, so position 0 belongs
    // to the first key. Members of the object that are not among the keys are ignored.
    const Json months = jr::map(value);
    std::vector<Money> out;
    out.reserve(std::size_t(monthKeys.size()));
    for (const QString &k : monthKeys)
        out.push_back(jr::m(jr::at(months, k.toStdString())));
    return out;
}

} // namespace

// The account figures and the totals come from separate members and are not checked against each
// other here. Unlike the monthly and yearly reports, a missing "final" is stored as a plain false.
DailyReport DailyReport::fromJson(const Json &json)
{
    DailyReport r;
    r.date = dateOrNow(jr::at(json, "date"));
    r.legacy = jr::b(jr::at(json, "legacy"));
    r.isFinal = jr::b(jr::at(json, "final"));
    for (const Json &a : jr::list(jr::at(json, "accounts"))) {
        ReportAccount account;
        account.account = AccountRef::fromJson(jr::map(jr::at(a, "account")));
        account.opening = jr::m(jr::at(a, "opening"));
        account.moneyIn = jr::m(jr::at(a, "in"));
        account.moneyOut = jr::m(jr::at(a, "out"));
        account.closing = jr::m(jr::at(a, "closing"));
        account.shifts = jr::listOf(jr::at(a, "shifts"), &Shift::fromJson);
        account.pendingDiff = jr::m(jr::at(a, "pending_diff"));
        r.accounts.push_back(std::move(account));
    }
    const Json totals = jr::map(jr::at(json, "totals"));
    r.opening = jr::m(jr::at(totals, "opening"));
    r.moneyIn = jr::m(jr::at(totals, "in"));
    r.moneyOut = jr::m(jr::at(totals, "out"));
    r.closing = jr::m(jr::at(totals, "closing"));
    r.byOperation = nameAmounts(jr::at(json, "by_operation"));
    const Json owner = jr::map(jr::at(json, "owner"));
    r.ownerIn = jr::m(jr::at(owner, "in"));
    r.ownerOut = jr::m(jr::at(owner, "out"));
    r.generatedAt = jr::dt(jr::at(json, "generated_at"));

    (void)jr::m(jr::at(totals, "net"));
    (void)nameAmounts(jr::at(json, "by_category"));
    return r;
}

ReportDay ReportDay::fromJson(const Json &json)
{
    ReportDay r;
    r.date = dateOrNow(jr::at(json, "date"));
    r.moneyIn = jr::m(jr::at(json, "in"));
    r.moneyOut = jr::m(jr::at(json, "out"));
    (void)jr::m(jr::at(json, "net"));
    (void)jr::m(jr::at(json, "closing"));
    return r;
}

MonthlyReport MonthlyReport::fromJson(const Json &json)
{
    MonthlyReport r;
    // Year and month come from the single "month" member, parsed once.
    const YearMonth ym = jr::parseMonth(jr::at(json, "month"));
    r.year = ym.year;
    r.month = ym.month;
    r.legacy = jr::b(jr::at(json, "legacy"));
    r.isFinal = finalFlag(json);
    r.generatedAt = jr::dt(jr::at(json, "generated_at"));
    const Json opening = jr::map(jr::at(json, "opening"));
    r.openingCash = jr::m(jr::at(opening, "cash"));
    r.openingBank = jr::m(jr::at(opening, "bank"));
    r.openingTotal = jr::m(jr::at(opening, "total"));
    r.days = jr::listOf(jr::at(json, "days"), &ReportDay::fromJson);
    r.byOperation = nameAmounts(jr::at(json, "by_operation"));
    r.byCategory = nameAmounts(jr::at(json, "by_category"));
    const Json closing = jr::map(jr::at(json, "closing"));
    r.closingCash = jr::m(jr::at(closing, "cash"));
    r.closingBank = jr::m(jr::at(closing, "bank"));
    r.closingTotal = jr::m(jr::at(closing, "total"));
    r.debtsEnd = moneyMap(jr::at(json, "debts_end"));
    r.payroll = moneyMap(jr::at(json, "payroll"));
    const Json result = jr::map(jr::at(json, "result"));
    r.resultIn = jr::m(jr::at(result, "in"));
    r.resultOut = jr::m(jr::at(result, "out"));
    r.resultNet = jr::m(jr::at(result, "net"));

    // The owner's amounts are read and dropped, as MonthlyReport has no fields for them.
    const Json owner = jr::map(jr::at(json, "owner"));
    (void)jr::mn(jr::at(owner, "in"));
    (void)jr::mn(jr::at(owner, "out"));
    return r;
}

// monthKeys must be the report's final list of months, since the amounts are stored without their
// keys.
YearLine YearLine::fromJson(const Json &json, const QStringList &monthKeys)
{
    YearLine r;
    r.serverDrill = Drill::maybe(jr::at(json, "drill"));
    r.masked = jr::b(jr::at(json, "masked"));
    r.key = jr::s(jr::at(json, "key"));
    r.label = jr::s(jr::at(json, "label"));
    r.months = monthAmounts(jr::at(json, "months"), monthKeys);
    r.yearTotal = jr::m(jr::at(json, "year"));
    r.prevYearTotal = jr::mn(jr::at(json, "prev_year"));
    const Json &change = jr::at(json, "change_percent");
    // A null or missing change leaves the percentage empty, which is not the same as 0 percent. A
    // number is taken directly; any other value goes through its text form and parseReal.
    if (!change.is_null())
        r.changePercent = change.is_number() ? std::optional<double>(change.get<double>())
                                             : parseReal(jr::textForm(change));
    return r;
}

// The exact keys are tested before the suffix, and everything left over is an outflow. So
// "opening_cash" is a balance and a key ending in "_in" an inflow, while a key unknown here counts
// as an outflow. A new balance or total key must be added above, or it will be treated as
// spending.
YearLineKind YearLine::kind() const
{
    if (key == u"opening_cash" || key == u"opening_bank" || key == u"closing")
        return YearLineKind::Balance;
    if (key == u"net")
        return YearLineKind::Total;
    if (key == u"opening_adj")
        return YearLineKind::Adjustment;
    if (key.endsWith(u"_in"))
        return YearLineKind::Inflow;
    return YearLineKind::Outflow;
}

// The server's own drill takes precedence over the one derived from the key.
std::optional<Drill> YearLine::drill() const
{
    if (serverDrill)
        return serverDrill;
    return Drill::forYearLine(key);
}

// The year is read before the months, and the months before lines and categories, because each
// step uses the one before it.
YearlyReport YearlyReport::fromJson(const Json &json)
{
    YearlyReport r;
    r.year = jr::i(jr::at(json, "year"));
    r.isFinal = finalFlag(json);
    r.generatedAt = jr::dt(jr::at(json, "generated_at"));
    r.months = jr::textList(jr::at(json, "months"));
    // Any count other than twelve discards the sent list and builds the keys from the year: 2025
    // gives "2025-01" to "2025-12". Only the count is tested, not the keys themselves.
    if (r.months.size() != 12) {
        r.months.clear();
        for (int m = 1; m <= 12; ++m)
            r.months.append(Fmt::isoMonth(r.year, m));
    }
    for (const Json &line : jr::list(jr::at(json, "lines")))
        r.lines.push_back(YearLine::fromJson(line, r.months));
    r.label = jr::s(jr::at(json, "label"));
    for (const Json &c : jr::list(jr::at(json, "expenses_by_category"))) {
        YearCategory cat;
        cat.categoryId = jr::i(jr::at(c, "category_id"));
        // An empty or missing type leaves the optional unset, so callers need not test for an
        // empty code.
        if (const QString type = jr::s(jr::at(c, "operation_type")); !type.isEmpty())
            cat.operationType = type;
        cat.name = jr::s(jr::at(c, "name"));
        cat.months = monthAmounts(jr::at(c, "months"), r.months);
        cat.yearTotal = jr::m(jr::at(c, "year"));
        r.categories.push_back(std::move(cat));
    }
    const Json &debts = jr::at(json, "debts_end");
    // An empty object still sets debtsEnd, to an empty map; only a value that is no object leaves
    // it unset.
    if (debts.is_object()) {
        OrderedMap<YearDebts> byMonth;
        for (auto it = debts.begin(); it != debts.end(); ++it) {
            const Json entry = jr::map(it.value());
            byMonth.insert(QString::fromStdString(it.key()),
                           YearDebts{jr::m(jr::at(entry, "customers")), jr::m(jr::at(entry, "suppliers"))});
        }
        r.debtsEnd = std::move(byMonth);
    }
    r.topCustomers = nameAmounts(jr::at(json, "top_customers"));
    r.topSuppliers = nameAmounts(jr::at(json, "top_suppliers"));
    // The set answers membership and the list keeps the order. "2025-02", "2025-01", "2025-02"
    // leaves two keys in the set and "2025-02", "2025-01" in the list. Both must be filled
    // together.
    for (const QString &m : jr::textList(jr::at(json, "legacy_months")))
        if (!r.legacyMonths.contains(m)) {
            r.legacyMonths.insert(m);
            r.legacyMonthOrder << m;
        }
    return r;
}

// The pointer refers into lines, so it must not outlive the report or be kept across a change to
// that vector.
const YearLine *YearlyReport::line(const QString &key) const
{
    for (const YearLine &l : lines)
        if (l.key == key)
            return &l;
    return nullptr;
}

} // namespace orv
