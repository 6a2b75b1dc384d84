/*
 * Works out instalment schedules as plain values: it proposes due dates and amounts, adds up typed
 * texts and decides whether an edited schedule may be saved. startRows fills the editor, either
 * from the open items or through splitEvenly. splitEvenly and nextMonthDue share monthlyDue, so
 * their dates follow one rule. validateSave checks the rows one by one before it relies on sumOf.
 * Nothing here keeps state between calls.
 */
#include "screens/operations/installments_rules.h"

#include "api/api_error.h"
#include "api/models/installments.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "money/money_input.h"

#include <algorithm>

namespace orv::installments {

namespace {

QDate monthlyDue(const QDate &start, int offset)
{
    // Counts months from the 1st and then takes the start's day limited to 28, a day every month
    // has: 31 January with offset 1 gives 28 February.
    const QDate first(start.year(), start.month(), 1);
    const QDate month = first.addMonths(offset);
    return QDate(month.year(), month.month(), std::clamp(start.day(), 1, 28));
}

} // namespace

std::vector<std::pair<QDate, Money>> splitEvenly(const Money &amount, int n, const QDate &start)
{
    std::vector<std::pair<QDate, Money>> out;
    if (n < 1)
        return out;
    const BigInt count(n);
    const BigInt base = amount.minor() / count; // truncates toward zero
    // What truncation left over goes to the last part, so the parts add up exactly: 10000 in 3
    // gives 3333, 3333 and 3334.
    const BigInt remainder = amount.minor() - base * count;
    for (int i = 0; i < n; ++i)
        out.emplace_back(monthlyDue(start, i), Money::fromMinor(i == n - 1 ? base + remainder : base));
    return out;
}

QDate nextMonthDue(const QDate &base)
{
    return monthlyDue(base, 1);
}

std::pair<QString, Tone> itemStatus(const QString &status)
{
    if (status == u"paid")
        return {orv::tr("settle.paid"), Tone::Success};
    if (status == u"partial")
        return {orv::tr("settle.partial"), Tone::Warning};
    if (status == u"overdue")
        return {orv::tr("due.overdue"), Tone::Danger};
    // An unknown status also ends up here as pending.
    return {orv::tr("f2g.inst.pending"), Tone::Neutral};
}

std::optional<Money> sumOf(const std::vector<QString> &amountTexts)
{
    Money sum;
    for (const QString &text : amountTexts) {
        if (text.trimmed().isEmpty())
            return std::nullopt;
        const std::optional<Money> amount = MoneyInputFormatter::parse(text);
        if (!amount)
            return std::nullopt;
        sum += *amount;
    }
    return sum;
}

std::vector<std::pair<QDate, Money>> startRows(const InstallmentPlan &plan, const QDate &today)
{
    std::vector<std::pair<QDate, Money>> rows;
    if (plan.active && !plan.active->items.empty()) {
        const bool allSettled = std::all_of(plan.active->items.begin(), plan.active->items.end(),
                                            [](const InstallmentItem &item) { return item.left().isZero(); });
        if (!allSettled) {
            for (const InstallmentItem &item : plan.active->items) {
                if (item.left().isPositive())
                    rows.emplace_back(firmDay(item.dueDate), item.left());
            }
            return rows;
        }
    }
    // A missing debt yields three zero amounts, which validateSave refuses until they are filled
    // in.
    return splitEvenly(plan.debt.value_or(Money::zero()), 3, today.addDays(30));
}

std::optional<QString> validateSave(const std::vector<std::pair<QDate, QString>> &rows,
                                    const std::optional<Money> &debt, const QString &reason)
{
    if (rows.empty())
        return orv::tr("f2g.inst.needRows");
    std::vector<QString> texts;
    for (const auto &[due, text] : rows) {
        const std::optional<Money> amount = MoneyInputFormatter::parse(text);
        if (!amount || !amount->isPositive())
            return orv::tr("form.amount.positive");
        texts.push_back(text);
    }
    const std::optional<Money> sum = sumOf(texts);
    if (!sum)
        return orv::tr("form.amount.positive");
    // An unknown debt skips this comparison.
    if (debt && *sum != *debt)
        return orv::tr("f2g.inst.sumMismatch", {{"sum", Fmt::som(*sum)}, {"debt", Fmt::som(*debt)}});
    // The value_or turns a code without text into an empty message, which still counts as a
    // failure because the returned optional holds a value.
    if (reason.trimmed().size() < 5)
        return ApiError::known(QStringLiteral("REASON_REQUIRED")).value_or(QString());
    return std::nullopt;
}

} // namespace orv::installments
