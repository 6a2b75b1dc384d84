#pragma once

#include "money/money.h"
#include "widgets/tone.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

struct ExpenseTemplate;
struct ExpenseTemplateDraft;

// The month and year of a "yyyy-mm" value in the UI language ("Mart 2025"). A value that does not start
// with yyyy-mm is the current month; a month number outside 01..12 is shown as written, since it names no
// month.
QString monthLabel(const QString &value);

// The 37 months from 12 before the month of `today` to 24 after it: (yyyy-mm, label).
std::vector<std::pair<QString, QString>> monthOptions(const QDate &today);

// Label and tone of a template's status and of one period's status.
std::pair<QString, Tone> templateStatus(const ExpenseTemplate &t);
std::pair<QString, Tone> periodStatus(const QString &status);

// What the template form holds, as typed.
struct TemplateForm
{
    QString name;
    std::optional<qint64> categoryId;
    std::optional<qint64> supplierId;
    QString amountText;
    qint64 dayOfMonth = 5;
    QString startMonth;
    std::optional<QString> endMonth;
    bool prepaid = false;
    QString prepaidTotalText;
    QString monthsText = QStringLiteral("12");
    QString description;

    // The form a new template starts with: day 5, this month as start, no end, prepaid off, 12 months.
    static TemplateForm fresh(const QDate &today);
    // The form that edits `t`.
    static TemplateForm of(const ExpenseTemplate &t);

    // The prepaid months as a whole number; 0 when the text is not one.
    qint64 months() const;
    // The preview of a prepaid template: the total spread over 1..120 months from the start month, in
    // whole tiyin with the first months one tiyin more; empty when prepaid is off or the total or the
    // months are not usable.
    std::vector<std::pair<QString, Money>> schedule() const;
    // The first failing check's message, or none: category chosen; with prepaid a preview, without it an
    // amount above zero; the end month not before the start.
    std::optional<QString> validate() const;
    // The body to send; call after validate.
    ExpenseTemplateDraft draft() const;
};

} // namespace orv
