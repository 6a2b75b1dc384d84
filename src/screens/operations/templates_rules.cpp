/*
 * Holds the rules of the expense template form and the labels shown for months and statuses, with
 * no widgets of its own. A form starts from today's date or from an existing template and keeps
 * what is typed as text. That text is parsed again each time the preview, the check or the request
 * body is made, so the three read the same input. Amounts of a prepaid template come from its
 * schedule. The body is to be made after the check has passed, since it puts zeros where input is
 * unusable.
 */
#include "screens/operations/templates_rules.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/models/expense_templates.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money_input.h"

#include <QRegularExpression>

namespace orv {

QString monthLabel(const QString &value)
{
    // The month number is tested before formatting: "2025-13" is shown as its first seven
    // characters.
    const YearMonth ym = jr::parseMonth(Json(value.toStdString()));
    if (ym.month < 1 || ym.month > 12)
        return value.left(7);
    return Fmt::monthYear(ym.year, ym.month);
}

std::vector<std::pair<QString, QString>> monthOptions(const QDate &today)
{
    std::vector<std::pair<QString, QString>> out;
    const QDate first(today.year(), today.month(), 1);
    // Both ends are included: for a day in March 2025 the list runs from 2024-03 to 2027-03.
    for (int i = -12; i <= 24; ++i) {
        const QDate m = first.addMonths(i);
        out.emplace_back(Fmt::isoMonth(m.year(), m.month()), Fmt::monthYear(m.year(), m.month()));
    }
    return out;
}

std::pair<QString, Tone> templateStatus(const ExpenseTemplate &t)
{
    if (t.status == u"cancelled")
        return {orv::tr("f2g.tpl.stoppedPill"), Tone::Neutral};
    if (t.status == u"finished")
        return {orv::tr("f2g.tpl.finished"), Tone::Info};
    // A status other than the two above, an unknown one included, is shown as active.
    return {orv::tr("f2g.tpl.active"), Tone::Success};
}

std::pair<QString, Tone> periodStatus(const QString &status)
{
    if (status == u"posted")
        return {orv::tr("f2g.tpl.p.posted"), Tone::Success};
    if (status == u"due")
        return {orv::tr("f2g.tpl.p.due"), Tone::Warning};
    if (status == u"locked")
        return {orv::tr("f2g.tpl.p.locked"), Tone::Neutral};
    if (status == u"stopped")
        return {orv::tr("f2g.tpl.p.stopped"), Tone::Neutral};
    return {orv::tr("f2g.tpl.p.planned"), Tone::Info};
}

TemplateForm TemplateForm::fresh(const QDate &today)
{
    TemplateForm f;
    f.startMonth = Fmt::isoMonth(today.year(), today.month());
    return f;
}

TemplateForm TemplateForm::of(const ExpenseTemplate &t)
{
    TemplateForm f;
    f.name = t.name;
    // An id of zero or less leaves the category unset, which validate then refuses.
    if (t.category.id > 0)
        f.categoryId = t.category.id;
    if (t.supplier)
        f.supplierId = t.supplier->id;
    f.amountText = MoneyInputFormatter::textOf(t.amount);
    f.dayOfMonth = t.dayOfMonth;
    f.startMonth = t.startMonth;
    f.endMonth = t.endMonth;
    f.prepaid = t.prepaidTotal && t.prepaidMonths && *t.prepaidMonths > 0;
    f.prepaidTotalText = t.prepaidTotal ? MoneyInputFormatter::textOf(*t.prepaidTotal) : QString();
    // A template without prepaid months still gets "12", the same text as a fresh form.
    f.monthsText = t.prepaidMonths ? QString::number(*t.prepaidMonths) : QStringLiteral("12");
    f.description = t.description;
    return f;
}

qint64 TemplateForm::months() const
{
    // ASCII digits only: QString::toLongLong alone would take "+3" and other forms.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,6}")));
    const QString t = monthsText.trimmed();
    return digits.match(t).hasMatch() ? t.toLongLong() : 0;
}

std::vector<std::pair<QString, Money>> TemplateForm::schedule() const
{
    if (!prepaid)
        return {};
    const std::optional<Money> total = MoneyInputFormatter::parse(prepaidTotalText);
    const qint64 n = months();
    // Up to six digits pass months(), so the limit of 120 is kept here: "121" gives no schedule,
    // and validate then refuses the prepaid form.
    if (!total || !total->isPositive() || n < 1 || n > 120)
        return {};
    return prepaidSchedule(*total, n, startMonth);
}

std::optional<QString> TemplateForm::validate() const
{
    if (!categoryId || *categoryId <= 0)
        return ApiError::known(QStringLiteral("CATEGORY_REQUIRED")).value_or(QString());
    if (prepaid) {
        if (schedule().empty())
            return orv::tr("f2g.tpl.prepaidRequired");
    } else {
        const std::optional<Money> amount = MoneyInputFormatter::parse(amountText);
        if (!amount || !amount->isPositive())
            return orv::tr("form.amount.positive");
    }
    // Text order equals date order for yyyy-mm values, as both parts have fixed width: "2025-09"
    // comes before "2025-11". An end equal to the start passes, giving a one-month template.
    if (endMonth && !endMonth->isEmpty() && *endMonth < startMonth)
        return orv::tr("f2g.tpl.endBeforeStart");
    return std::nullopt;
}

ExpenseTemplateDraft TemplateForm::draft() const
{
    ExpenseTemplateDraft d;
    d.name = name;
    d.categoryId = categoryId.value_or(0);
    d.supplierId = supplierId;
    const auto periods = schedule();
    // The first share becomes the monthly amount: 100 tiyin over 3 months splits into 34, 33 and
    // 33, so 34 is sent.
    if (prepaid && !periods.empty())
        d.amount = periods.front().second;
    else
        d.amount = MoneyInputFormatter::parse(amountText).value_or(Money::zero());
    d.dayOfMonth = dayOfMonth;
    d.startMonth = startMonth;
    if (endMonth && !endMonth->isEmpty())
        d.endMonth = endMonth;
    if (prepaid) {
        d.prepaidTotal = MoneyInputFormatter::parse(prepaidTotalText);
        d.prepaidMonths = months();
    }
    d.description = description;
    return d;
}

} // namespace orv
