/*
 * Turns payroll figures, codes and dates into what the payroll screens show: month steps, strip
 * cells, status looks, file names, batch amounts and salary texts. The functions hold no changing
 * state; today's date comes in as an argument, and the texts follow the interface language. Month
 * steps go through addMonths. Salary values go from JSON through salaryNumber to a decimal and
 * through salaryNum to text. A missing amount is mostly a normal case here, shown as a dash, a
 * bare label or zero rather than an error.
 */
#include "screens/payroll/payroll_rules.h"

#include "api/api_error.h"
#include "api/enum_codes.h"
#include "api/models/accountant.h"
#include "api/models/payroll.h"
#include "api/models/settings_admin.h"
#include "api/orv_payroll_api.h"
#include "api/safe_file_name.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "l10n/text_rules.h"

#include <QRegularExpression>

#include <cmath>
#include <set>

namespace orv {

YearMonth previousMonth(const QDate &today)
{
    return addMonths({today.year(), today.month()}, -1);
}

YearMonth addMonths(YearMonth ym, int delta)
{
    // Counts months from year 0 with January as 0, so that a step may cross a year. January 2025
    // less one is 2025 * 12 + 0 - 1 = 24299, which gives year 2024, remainder 11 and so month 12.
    // The index must not be negative, because C++ division rounds towards zero.
    const int index = ym.year * 12 + (ym.month - 1) + delta;
    return {index / 12, index % 12 + 1};
}

YearMonth parseMonthFilter(const QString &text, const QDate &today)
{
    // Anchored at the start but not at the end, so a full date such as "2025-03-17" is read as
    // March 2025.
    static const QRegularExpression kMonthStart(QStringLiteral("^([0-9]{4})-([0-9]{2})"));
    const QRegularExpressionMatch m = kMonthStart.match(text);
    if (m.hasMatch()) {
        const int year = m.captured(1).toInt();
        const int month = m.captured(2).toInt();
        // "2025-13" or "2025-00" is no month: the current one, as for any other unreadable text.
        if (year >= 1 && month >= 1 && month <= 12)
            return {year, month};
    }
    return {today.year(), today.month()};
}

QString payWindowDays(const PayWindow &window)
{
    if (window.from == window.to)
        return QString::number(window.from);
    return QString::number(window.from) + QChar(0x2013) + QString::number(window.to);
}

QString payWindowText(const PayWindow &window, int year, int month)
{
    // The salary of December 2025 is paid in January 2026, so the name is that of the next month.
    // It is put in lower case because it stands inside a sentence, and it stays empty if the list
    // of names is too short.
    const YearMonth next = addMonths({year, month}, 1);
    const QStringList names = Fmt::months();
    const QString name = next.month >= 1 && next.month <= names.size() ? names.at(next.month - 1).toLower() : QString();
    return tr("b.pay.window", {{"days", payWindowDays(window)}, {"month", name}});
}

QString shortMonthName(int month)
{
    static const char *const kUz[] = {"yan", "fev", "mar", "apr", "may", "iyn",
                                      "iyl", "avg", "sen", "okt", "noy", "dek"};
    static const char *const kRu[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                      "июл", "авг", "сен", "окт", "ноя", "дек"};
    static const char *const kEn[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month < 1 || month > 12)
        return QStringLiteral("?");
    // Uzbek is the starting table, so its case below has nothing to set.
    const char *const *table = kUz;
    switch (L10n::lang()) {
    case AppLang::Ru:
        table = kRu;
        break;
    case AppLang::En:
        table = kEn;
        break;
    case AppLang::Uz:
        break;
    }
    // The Uzbek and Russian tables are in lower case and get their capital here. The names are
    // decoded as UTF-8 because of the Cyrillic ones.
    return Fmt::cap(QString::fromUtf8(table[month - 1]));
}

double monthStripShare(const PayrollMonth &month)
{
    // Leaves before the division when there is no accrual to measure against.
    if (!month.accrued || month.accrued->isZero())
        return 0.0;
    // The advance set off against this month is preferred; the month's advances stand in when that
    // figure is absent. With 10 accrued, 4 paid and 2 applied the share is (4 + 2) / 10 = 0.6.
    const Money advance = month.advanceApplied ? *month.advanceApplied : month.advances.value_or(Money());
    return (month.paid.value_or(Money()) + advance).ratioOf(*month.accrued);
}

Tone monthStripTone(const PayrollMonth *month)
{
    if (!month)
        return Tone::Neutral;
    // A missing remainder counts as settled, as it does in monthStripCaption. The two tests must
    // stay alike, or a cell could say "paid" in a warning colour.
    if (!month->remaining || month->remaining->isZero())
        return Tone::Success;
    return month->dueState == DueState::Overdue ? Tone::Danger : Tone::Warning;
}

QString monthStripCaption(const PayrollMonth &month)
{
    if (!month.remaining || month.remaining->isZero())
        return tr("b.pay.strip.paid");
    return Fmt::compact(*month.remaining);
}

StatusLook payrollRowStatus(const PayrollRow &row)
{
    // A draft shows as a draft whatever its payment status says, so this test comes first.
    if (row.salaryStatus == u"draft")
        return {row.statusText(), Tone::Neutral};
    Tone tone = Tone::Neutral;
    switch (row.paymentStatus) {
    case PayrollPayStatus::Unpaid:
        tone = Tone::Neutral;
        break;
    case PayrollPayStatus::Partial:
        tone = Tone::Warning;
        break;
    case PayrollPayStatus::Paid:
        tone = Tone::Success;
        break;
    case PayrollPayStatus::OverpaidAdvance:
        tone = Tone::Violet;
        break;
    }
    return {row.statusText(), tone};
}

StatusLook advanceStatus(const Advance &advance)
{
    // The label and the colour come from the same status text, so they cannot disagree. Anything
    // other than "voided" and "closed" gets the warning tone.
    const QString shown = advance.shownStatus();
    const Tone tone = shown == u"voided" ? Tone::Neutral : shown == u"closed" ? Tone::Success : Tone::Warning;
    return {tr("advance.status." + shown.toStdString()), tone};
}

QString payslipFileName(const QString &employeeName, int year, int month)
{
    // Empty parts are skipped, so blanks before the name do not produce an empty first word.
    const QStringList words = employeeName.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QString first = words.isEmpty() ? QString() : words.first();
    // Named in the interface language, as every saved file is: a payslip saved in another language
    // gets another name and never asks to replace this one.
    const QString stem = orv::tr("payroll.payslip.fileStem");
    const QString raw = stem + u'-' + first + u'-' + Fmt::isoMonth(year, month) + QStringLiteral(".pdf");
    // The third argument is the same name without the employee's word.
    return safeFileName(raw, QStringLiteral("pdf"), stem + u'-' + Fmt::isoMonth(year, month));
}

int batchPageCount(qint64 total, qint64 perPage, int maxPages)
{
    if (total <= 0 || perPage <= 0)
        return 1;
    // Rounds up: 51 rows at 25 a page give (51 + 24) / 25 = 3 pages. The limit is applied in 64
    // bits before the cast, so a huge total does not overflow the int, and a limit below 1 counts
    // as 1.
    const qint64 pages = (total + perPage - 1) / perPage;
    return int(std::min<qint64>(pages, std::max(maxPages, 1)));
}

QString batchWarningText(const QString &code)
{
    if (code == u"SHIFT_REQUIRED")
        return tr("b.pay.batch.w.shift");
    if (code == u"INSUFFICIENT_FUNDS")
        return tr("b.pay.batch.w.funds");
    // A code nobody has a text for is shown as it came, so the warning is not lost.
    return ApiError::knownMessages().value(code).value_or(code);
}

QString batchFailureReason(const PayBatchItem &item)
{
    if (!item.message.isEmpty())
        return readableText(item.message);
    return ApiError::knownMessages().value(item.code).value_or(item.code);
}

std::optional<Money> batchLineAmount(const PayBatchResult &result, const PayBatchItem &item,
                                     const std::vector<PayBatchLine> &sent, bool preview)
{
    // After a payment a failed row moved no money. In a preview the amount is still shown beside
    // the problem.
    if (!item.ok && !preview)
        return std::nullopt;
    if (item.amount)
        return item.amount;
    const auto sentFor = [&sent](qint64 id) -> std::optional<Money> {
        for (const PayBatchLine &line : sent)
            if (line.salaryId == id)
                return line.amount;
        return std::nullopt;
    };
    const std::optional<Money> mine = sentFor(item.salaryId);
    // A preview has paid nothing, so there is no total to hold the sent amount against.
    if (!mine || preview)
        return mine;
    // The answer names no amount per row: the sent amounts stand only when the server's total is
    // exactly what was sent for the rows it reports as paid.
    Money okSum;
    // Each salary counts once, so a row repeated in the answer does not inflate the sum.
    std::set<qint64> counted;
    for (const PayBatchItem &i : result.items) {
        if (!i.ok || !counted.insert(i.salaryId).second)
            continue;
        const std::optional<Money> a = i.amount ? i.amount : sentFor(i.salaryId);
        // One paid row without a known amount makes the sum impossible to check, so no sent amount
        // is shown.
        if (!a)
            return std::nullopt;
        okSum += *a;
    }
    // With 300 and 200 sent and both rows paid, a total of 500 confirms the amounts. A total of
    // 450 means some row was paid differently, and since it is not known which, none is shown.
    if (okSum != result.amount)
        return std::nullopt;
    return mine;
}

QString salaryNum(const DecimalNumber &value)
{
    const Money cents = value.toMoney();
    // The second test catches values that lose digits when rounded: 4.001 becomes 4.00 without any
    // tiyin, yet it is not a whole number and is written "4,00".
    if (cents.tiyinAbs() == 0 && DecimalNumber::of(cents) == value)
        return Fmt::amount(cents);
    // The sign is written apart because both parts are absolute values; -0.5 would otherwise lose
    // it and read "0,50". It is taken from the rounded amount, so a value that rounds to zero
    // carries no minus.
    return QString::fromLatin1(cents.isNegative() ? "-" : "") +
           QString::fromStdString(cents.wholeSomAbs().str()) + u',' +
           QStringLiteral("%1").arg(cents.tiyinAbs(), 2, 10, QLatin1Char('0'));
}

QString salaryTypeLabel(SalaryType type, bool shortLabel)
{
    return tr(std::string(shortLabel ? "acc.sal.short." : "acc.sal.type.") + std::string(codeView(type)));
}

QString salaryValueText(SalaryType type, const std::optional<DecimalNumber> &value)
{
    const QString label = salaryTypeLabel(type, true);
    if (!value)
        return label;
    if (type == SalaryType::Percent)
        return label + QStringLiteral(": ") + salaryNum(*value) + QStringLiteral(" %");
    return label + QStringLiteral(": ") + salaryNum(*value) + u' ' + Fmt::currency();
}

std::optional<DecimalNumber> salaryNumber(const Json &value)
{
    if (value.is_number())
        return jr::decimalOrNull(value);
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    // The whole text must match: "-12.5" passes, while "12,5", "+5" and ".5" give no value.
    static const QRegularExpression kNumber(
        QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+(\\.[0-9]+)?")));
    if (!kNumber.match(text).hasMatch())
        return std::nullopt;
    return DecimalNumber::parse(text);
}

QString salaryValuesText(const Json &values, bool bonus)
{
    if (!bonus) {
        if (!values.is_object() || values.empty())
            return QStringLiteral("—");
        const SalaryType type = parse<SalaryType>(jr::textForm(jr::at(values, "salary_type")));
        // The type decides which key holds the amount, so it has to be read first.
        return salaryValueText(type, salaryNumber(jr::at(values, salaryAmountKey(type))));
    }
    QStringList parts;
    if (const std::optional<DecimalNumber> b = salaryNumber(jr::at(values, "bonus")))
        parts << tr("acc.v.bonus", {{"v", salaryNum(*b) + u' ' + Fmt::currency()}});
    if (const std::optional<DecimalNumber> p = salaryNumber(jr::at(values, "penalty")))
        parts << tr("acc.v.penalty", {{"v", salaryNum(*p) + u' ' + Fmt::currency()}});
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(" · "));
}

QString salaryChangeStatusLabel(const QString &status)
{
    // Only known statuses are built into a text key; any other gets the common label, just as
    // salaryChangeStatusTone leaves it neutral.
    if (status == u"pending" || status == u"approved" || status == u"rejected")
        return tr(("acc.ch.status." + status).toStdString());
    return tr("acc.ch.status.other");
}

Tone salaryChangeStatusTone(const QString &status)
{
    if (status == u"pending")
        return Tone::Warning;
    if (status == u"approved")
        return Tone::Success;
    if (status == u"rejected")
        return Tone::Danger;
    return Tone::Neutral;
}

bool employeeNameMatches(const QString &name, const QString &query)
{
    return searchHas(name, query);
}

// Each figure is summed on its own. The remainder is not worked out from the other four.
YearTotals yearTotals(const std::vector<PayrollRow> &months)
{
    YearTotals t;
    for (const PayrollRow &r : months) {
        t.accrued += r.accrued.value_or(Money());
        t.deductions += r.deductions.value_or(Money());
        t.advanceApplied += r.advanceApplied.value_or(Money());
        t.paid += r.paid.value_or(Money());
        t.remaining += r.remaining.value_or(Money());
    }
    return t;
}

} // namespace orv
