/*
 * Reads the expense analysis, stock value, cashbook and material usage reports, and derives the
 * few values they may leave open. Expense cells are built the same way for months, row totals and
 * grand totals, and a missing month reads as a shared zero cell. Material usage is parsed
 * leniently into a map by material id, and costingState then reduces one entry to a state code.
 */
#include "api/models/expense_analysis.h"

#include "api/json_rules.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Accepts a number or its text form, with blanks around it. Text that does not parse, or parses to
// infinity or NaN, counts as 0 instead of failing the report.
double usageNumber(const Json &row, std::string_view key)
{
    const Json &v = jr::at(row, key);
    if (v.is_number())
        return v.get<double>();
    bool ok = false;
    const double d = jr::textForm(v).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

OrderedMap<ExpenseCell> cellsByMonth(const Json &value)
{
    // The loop needs begin and end from one object that outlives it, hence the local copy.
    const Json months = jr::map(value);
    OrderedMap<ExpenseCell> out;
    for (auto it = months.begin(); it != months.end(); ++it)
        out.insert(QString::fromStdString(it.key()), ExpenseCell::fromJson(it.value()));
    return out;
}

} // namespace

ExpenseCell ExpenseCell::fromJson(const Json &value)
{
    const Json m = jr::map(value);
    ExpenseCell c;
    c.accrued = jr::m(jr::at(m, "accrued"));
    c.paid = jr::m(jr::at(m, "paid"));
    c.unpaid = jr::m(jr::at(m, "unpaid"));
    return c;
}

// One static cell, so that month() can return a reference even when there is nothing to refer to.
const ExpenseCell &ExpenseCell::zero()
{
    static const ExpenseCell cell;
    return cell;
}

ExpenseAnalysisRow ExpenseAnalysisRow::fromJson(const Json &json)
{
    ExpenseAnalysisRow r;
    const Json &category = jr::at(json, "category_id");
    r.categoryId = jr::in(category);
    r.categoryName = jr::s(jr::at(json, "category_name"), tr("c.model.noCategory"));
    r.months = cellsByMonth(jr::at(json, "months"));
    r.total = ExpenseCell::fromJson(jr::at(json, "total"));
    r.drill = Drill::maybe(jr::at(json, "drill"));
    // An unreadable category id gives no drill: a drill without conditions would open every entry
    // of the period as if it were this category's.
    if (!r.drill && r.categoryId)
        r.drill = Drill::ofCategory(*r.categoryId);
    return r;
}

// The reference points into this row's months or to the shared zero cell; do not keep it beyond
// the row or across changes to its months.
const ExpenseCell &ExpenseAnalysisRow::month(const QString &key) const
{
    const ExpenseCell *cell = months.find(key);
    return cell ? *cell : ExpenseCell::zero();
}

ExpenseAnalysis ExpenseAnalysis::fromJson(const Json &json)
{
    ExpenseAnalysis r;
    const Json &months = jr::at(json, "months");
    if (months.is_array())
        for (const Json &m : months)
            r.months.append(jr::textForm(m));
    r.rows = jr::listOf(jr::at(json, "rows"), &ExpenseAnalysisRow::fromJson);
    const Json totals = jr::map(jr::at(json, "totals"));
    r.monthTotals = cellsByMonth(jr::at(totals, "months"));
    r.total = ExpenseCell::fromJson(jr::at(totals, "total"));
    // Without the key, isFinal keeps the default of its declaration.
    if (jr::has(json, "final"))
        r.isFinal = jr::b(jr::at(json, "final"));
    r.generatedAt = jr::dt(jr::at(json, "generated_at"));
    return r;
}

StockValueRow StockValueRow::fromJson(const Json &json)
{
    StockValueRow r;
    const Json &nested = jr::at(json, "material");
    // The material may be a nested object or spread over the row itself; code, name, unit and
    // category come from whichever applies, quantities and sums from the row.
    const Json &material = nested.is_object() ? nested : json;
    const Json &id = jr::at(material, "id");
    // The material's own "id" goes first, then the row's "material_id".
    r.materialId = jr::i(id.is_null() ? jr::at(json, "material_id") : id);
    r.code = jr::s(jr::at(material, "code"));
    r.name = jr::s(jr::at(material, "name"));
    r.unit = jr::s(jr::at(material, "unit"));
    r.category = jr::s(jr::firstOf(material, {"category", "type"}));
    r.price = jr::m(jr::at(json, "price"));
    r.openQty = jr::d(jr::at(json, "open_qty"));
    r.openSum = jr::m(jr::at(json, "open_sum"));
    r.inQty = jr::d(jr::at(json, "in_qty"));
    r.inSum = jr::m(jr::at(json, "in_sum"));
    r.outQty = jr::d(jr::at(json, "out_qty"));
    r.outSum = jr::m(jr::at(json, "out_sum"));
    const Json &closeQty = jr::at(json, "close_qty");
    // Set only when sent, so a missing closing quantity is not read as zero.
    if (!closeQty.is_null())
        r.closeQty = jr::d(closeQty);
    r.serverCloseSum = jr::mn(jr::at(json, "close_sum"));
    return r;
}

// The server's closing sum wins, even when it is zero. Otherwise it is opening plus incoming minus
// outgoing: 100 + 40 - 30 = 110.
Money StockValueRow::closeSum() const
{
    if (serverCloseSum)
        return *serverCloseSum;
    return openSum + inSum - outSum;
}

CashbookRow CashbookRow::fromJson(const Json &json)
{
    CashbookRow r;
    r.record = MoneyRecord::fromJson(json);
    r.balanceAfter = jr::m(jr::at(json, "balance_after"));
    return r;
}

MaterialUsageMap usageFromReport(const std::vector<Json> &rows)
{
    MaterialUsageMap out;
    for (const Json &row : rows) {
        const Json &id = jr::at(row, "material_id");
        // Rows whose id is not a JSON number are skipped, even if it is numeric text; the other
        // fields may be text.
        if (!id.is_number())
            continue;
        MaterialUsage u;
        u.assumedGrams = usageNumber(row, "assumed_use_g");
        u.unresolvedGrams = usageNumber(row, "unresolved_g");
        // Clamped before the cast, because converting a double outside the range of qint64 is
        // undefined. Fractions are cut towards zero: 2.9 becomes 2.
        u.openCount = qint64(std::trunc(std::clamp(usageNumber(row, "open_count"), -1e15, 1e15)));
        u.allocations = qint64(std::trunc(std::clamp(usageNumber(row, "allocations"), -1e15, 1e15)));
        out.insert(qint64(std::trunc(std::clamp(id.get<double>(), -9e15, 9e15))), u);
    }
    return out;
}

// The checks are ranked: 12 assumed grams with 3 open items is "provisional", and open items
// outrank finished allocations. A missing entry and one with nothing to report both give "none".
// Unresolved grams play no part.
QString costingState(const std::optional<MaterialUsage> &usage)
{
    if (!usage)
        return QStringLiteral("none");
    if (usage->assumedGrams > 0)
        return QStringLiteral("provisional");
    if (usage->openCount >= 1)
        return QStringLiteral("awaiting_reconciliation");
    if (usage->allocations >= 1)
        return QStringLiteral("reconciled");
    return QStringLiteral("none");
}

// The unit is trimmed and lower-cased for the lookup only, so " KG " looks up "lang.unit.kg". The
// Uzbek texts serve as the test for a known unit; one not found there comes back exactly as given.
QString unitWord(const QString &unit)
{
    const std::string key = "lang.unit." + unit.trimmed().toLower().toStdString();
    return L10n::hasIn(AppLang::Uz, key) ? orv::tr(key) : unit;
}

} // namespace orv
