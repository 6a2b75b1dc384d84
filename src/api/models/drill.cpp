/*
 * Describes which journal entries lie behind a report figure and turns that into filters for the
 * money journal. A drill comes from the server's "drill" object, from a table of yearly lines, or
 * from the type or category of a breakdown line. In each of these cases a drill without conditions
 * is replaced by none, since it would open the journal unfiltered; toMoneyFilters then writes out
 * the conditions that are set.
 */
#include "api/models/drill.h"

#include "api/json_rules.h"

#include <array>
#include <string_view>
#include <utility>

namespace orv {

Drill Drill::ofOperationType(QString codes)
{
    Drill d;
    d.operationType = std::move(codes);
    return d;
}

Drill Drill::ofCategory(qint64 id)
{
    Drill d;
    d.categoryId = id;
    return d;
}

Drill Drill::ofAccount(QString key)
{
    Drill d;
    d.account = std::move(key);
    return d;
}

Drill Drill::ofInternal(bool onlyInternal)
{
    Drill d;
    d.internal = onlyInternal;
    return d;
}

std::optional<Drill> Drill::maybe(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    Drill d;
    d.operationType = jr::sn(jr::at(value, "operation_type"));
    d.categoryId = jr::in(jr::at(value, "category_id"));
    d.account = jr::sn(jr::at(value, "account"));
    const Json &internal = jr::at(value, "internal");
    // A missing or null "internal" must stay unset: either boolean is a condition and would keep
    // the drill from being empty.
    if (!internal.is_null())
        d.internal = jr::b(internal);
    if (d.isEmpty())
        return std::nullopt;
    return d;
}

std::optional<Drill> Drill::forYearLine(const QString &key)
{
    // Left is the line's key, right the operation types summed in it, so one line can open several
    // types: "salary_out" also covers "advance_out".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> types{{
        {"customer_in", "customer_in"},
        {"other_in", "other_in,supplier_refund_in"},
        {"owner_in", "owner_in"},
        {"expense_out", "expense_out,other_out,bank_fee_out"},
        {"salary_out", "salary_out,advance_out"},
        {"supplier_out", "supplier_out"},
        {"owner_out", "owner_out"},
    }};
    for (const auto &[lineKey, codes] : types) {
        if (key == QLatin1String(lineKey.data(), qsizetype(lineKey.size())))
            return ofOperationType(QString::fromLatin1(codes.data(), qsizetype(codes.size())));
    }
    if (key == u"internal_transfers")
        return ofInternal(true);
    return std::nullopt;
}

// Explicit operation types take precedence over internal == true, as both use the "operation_type"
// filter. The exclusion has a filter of its own and can join them: type "salary_out" with internal
// false gives two filters. An unset internal equals neither true nor false and adds nothing.
OrderedMap<QString> Drill::toMoneyFilters() const
{
    OrderedMap<QString> f;
    if (operationType)
        f.insert(QStringLiteral("operation_type"), *operationType);
    else if (internal == true)
        f.insert(QStringLiteral("operation_type"), QStringLiteral("transfer_in,transfer_out"));
    if (categoryId)
        f.insert(QStringLiteral("category_id"), QString::number(*categoryId));
    if (account)
        f.insert(QStringLiteral("account"), *account);
    if (internal == false)
        f.insert(QStringLiteral("internal"), QStringLiteral("exclude"));
    return f;
}

NameAmount NameAmount::fromJson(const Json &json)
{
    NameAmount r;
    r.name = jr::s(jr::firstOf(json, {"label", "name"}));
    r.amount = jr::m(jr::at(json, "amount"));
    r.count = jr::i(jr::at(json, "count"));
    r.key = jr::sn(jr::firstOf(json, {"operation_type", "category_id", "key"}));
    // The direction is read only for lines that have a key; otherwise it stays unset.
    if (r.key)
        r.direction = parse<Direction>(jr::at(json, "direction"));

    r.drill = Drill::maybe(jr::at(json, "drill"));
    // The type is preferred to the category. An empty type still blocks the category: type "" with
    // category 5 gives no drill.
    if (!r.drill) {
        const Json &type = jr::at(json, "operation_type");
        const Json &category = jr::at(json, "category_id");
        Drill derived;
        if (!type.is_null())
            derived.operationType = jr::s(type);
        else if (!category.is_null())
            derived.categoryId = jr::in(category);
        // An empty type or an unreadable category id would open the whole journal as if it were
        // this line's entries: such a line cannot be opened.
        if (derived.operationType && derived.operationType->isEmpty())
            derived.operationType.reset();
        if (!derived.isEmpty())
            r.drill = derived;
    }
    return r;
}

} // namespace orv
