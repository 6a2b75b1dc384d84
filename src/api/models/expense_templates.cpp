/*
 * Turns the server's JSON for recurring expense templates into structs, writes the template form
 * back as a request body, and does the month arithmetic for prepaid totals. Decoding runs from
 * ExpenseTemplate::fromJson down to TemplatePeriod::fromJson for each schedule entry, and nothing
 * is shared between calls. The prepaid split works on whole minor units and on a running count of
 * months, so neither rounding nor a change of year can lose an amount or a month.
 */
#include "api/models/expense_templates.h"

#include "api/json_rules.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <algorithm>

namespace orv {

namespace {

using jr::has;

using jr::putTrimmed;

// Floor division and a non-negative remainder, so months before January roll into the year before.
qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ division truncates toward zero, so the quotient goes down by one when there is a
    // remainder and the signs differ: -1 / 12 gives 0, which becomes -1, and month -1 is December
    // of year -1.
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

TemplatePeriod TemplatePeriod::fromJson(const Json &json)
{
    TemplatePeriod p;
    p.period = jr::s(jr::at(json, "period"));
    p.dueDate = jr::dt(jr::at(json, "due_date"));
    p.amount = jr::m(jr::at(json, "amount"));
    p.status = jr::s(jr::at(json, "status"));
    // The expense id sits one level down, under "run"; a period without one keeps an empty
    // optional.
    p.expenseId = jr::in(jr::at(jr::map(jr::at(json, "run")), "expense_id"));
    return p;
}

ExpenseTemplate ExpenseTemplate::fromJson(const Json &json)
{
    const Json prepaid = jr::map(jr::at(json, "prepaid"));
    ExpenseTemplate t;
    t.id = jr::i(jr::at(json, "id"));
    t.name = jr::s(jr::at(json, "name"));
    // A template without a readable category gets an empty Ref, while a missing supplier stays an
    // empty optional. title() falls back to the category's name, so it can then be empty too.
    t.category = jr::ref(jr::at(json, "category"), jr::at(json, "category_id"), jr::at(json, "category_name"))
                     .value_or(Ref{});
    t.supplier =
        jr::ref(jr::at(json, "supplier"), jr::at(json, "supplier_id"), jr::at(json, "supplier_name"));
    t.amount = jr::m(jr::at(json, "amount"));
    t.dayOfMonth = jr::i(jr::at(json, "day_of_month"), 1);
    t.startMonth = jr::s(jr::at(json, "start_month"));
    t.endMonth = jr::sn(jr::at(json, "end_month"));
    t.prepaidTotal = jr::mn(jr::at(prepaid, "total"));
    t.prepaidMonths = jr::in(jr::at(prepaid, "months"));
    t.prepaidRemaining = jr::mn(jr::at(prepaid, "remaining"));
    // Not kept, but an unreadable amount still fails the template.
    jr::mn(jr::at(prepaid, "paid"));
    // A present null reads false here, while the status default counts it as active.
    const Json &active = jr::at(json, "active");
    t.active = has(json, "active") ? jr::b(active) : true;
    const bool activeForStatus = active.is_null() || jr::b(active);
    t.status = jr::s(jr::at(json, "status"),
                     activeForStatus ? QStringLiteral("active") : QStringLiteral("cancelled"));
    t.description = jr::s(jr::at(json, "description"));
    t.postedCount = jr::i(jr::firstOf(json, {"posted_count", "documents_count"}));
    t.recognizedTotal = jr::mn(jr::at(json, "recognized_total"));
    t.revision = jr::i(jr::at(json, "revision"), 1);
    t.cancelReason = jr::s(jr::at(json, "cancel_reason"));
    t.schedule = jr::listOf(jr::at(json, "schedule"), TemplatePeriod::fromJson);
    return t;
}

Json ExpenseTemplateDraft::toJson(bool includePrepaid) const
{
    Json j = Json::object();
    putTrimmed(j, "name", name);
    j["category_id"] = categoryId;
    // No supplier is sent as an explicit null, not as a missing key; end_month below follows the
    // same rule.
    j["supplier_id"] = supplierId ? Json(*supplierId) : Json();
    j["amount"] = moneyToJson(amount);
    j["day_of_month"] = dayOfMonth;
    j["start_month"] = startMonth.toStdString();
    j["end_month"] = endMonth ? Json(endMonth->toStdString()) : Json();
    if (includePrepaid) {
        // A prepaid part needs both a total and at least one month; otherwise the key is sent as
        // null. With includePrepaid false the key is absent, which is a different message from
        // null. The value_or(0) also makes sure that prepaidMonths holds a value before it is
        // dereferenced.
        if (prepaidTotal && prepaidMonths.value_or(0) > 0)
            j["prepaid"] = Json{{"total", moneyToJson(*prepaidTotal)}, {"months", *prepaidMonths}};
        else
            j["prepaid"] = nullptr;
    }
    putTrimmed(j, "description", description);
    return j;
}

std::vector<std::pair<QString, Money>> prepaidSchedule(const Money &total, qint64 months,
                                                       const QString &startMonth)
{
    std::vector<std::pair<QString, Money>> out;
    if (months < 1)
        return out;
    const YearMonth start = jr::parseMonth(Json(startMonth.toStdString()));
    const BigInt count(months);
    // For 1000 minor units over 3 months the base is 333 and the remainder 1, giving 334, 333,
    // 333. For -1000 they are -333 and -1, giving -334, -333, -333.
    const BigInt base = total.minor() / count; // truncates toward zero
    const BigInt remainder = total.minor() - base * count;
    // The remainder has the sign of the total; its tiyin go one each to the first months, so the
    // shares always add up to the total (a negative total included).
    const qint64 extra = remainder.convert_to<qint64>();
    // The remainder is smaller in size than the number of months, so it fits qint64 and the extra
    // units run out before the months do.
    const qint64 extraMonths = extra < 0 ? -extra : extra;
    const BigInt step(extra < 0 ? -1 : 1);
    // The cap limits only the memory reserved up front; the loop still produces every month asked
    // for.
    out.reserve(std::size_t(std::min<qint64>(months, 1200)));
    // Months are counted from January of year 0, so adding i needs no carry. November 2026 is 2026
    // * 12 + 10 = 24322; two months later 24324 divides into year 2027 with remainder 0, which is
    // January.
    const qint64 first = qint64(start.year) * 12 + (start.month - 1);
    for (qint64 i = 0; i < months; ++i) {
        const qint64 k = first + i;
        const qint64 year = floorDiv(k, 12);
        const qint64 month = k - year * 12 + 1;
        const QString period = Fmt::isoMonth(year, int(month));
        out.emplace_back(period, Money::fromMinor(i < extraMonths ? base + step : base));
    }
    return out;
}

QString ExpenseTemplate::periodText() const
{
    // A month number outside 1 to 12 cannot be named, so the first seven characters of the stored
    // value, the length of yyyy-MM, are shown instead.
    const auto month = [](const QString &value) {
        const YearMonth ym = jr::parseMonth(Json(value.toStdString()));
        return ym.month >= 1 && ym.month <= 12 ? Fmt::monthYear(ym.year, ym.month) : value.left(7);
    };
    return month(startMonth) + QStringLiteral(" – ") +
           (endMonth ? month(*endMonth) : orv::tr("f2g.tpl.noEnd"));
}

} // namespace orv
