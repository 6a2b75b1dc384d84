#pragma once

#include "api/json.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

// One month of a template's schedule.
struct TemplatePeriod
{
    QString period; // yyyy-MM
    std::optional<QDateTime> dueDate;
    Money amount;
    QString status;
    std::optional<qint64> expenseId;

    static TemplatePeriod fromJson(const Json &json);
};

// A recurring monthly expense the server turns into one expense document per month; a prepaid
// template spreads a total paid in advance over a number of months.
struct ExpenseTemplate
{
    qint64 id = 0;
    QString name;
    Ref category;
    std::optional<Ref> supplier;
    Money amount;
    qint64 dayOfMonth = 1;
    QString startMonth;
    std::optional<QString> endMonth;
    std::optional<Money> prepaidTotal;
    std::optional<qint64> prepaidMonths;
    std::optional<Money> prepaidRemaining;
    bool active = true;
    QString status = QStringLiteral("active");
    QString description;
    qint64 postedCount = 0;
    std::optional<Money> recognizedTotal;
    qint64 revision = 1;
    QString cancelReason;
    std::vector<TemplatePeriod> schedule;

    static ExpenseTemplate fromJson(const Json &json);

    // The template's name, or its category's when it has none.
    QString title() const { return name.isEmpty() ? category.name : name; }
    bool cancelled() const { return status == u"cancelled"; }
    // The months it runs, as its list and the file exported from it say them ("March 2026 – no end").
    QString periodText() const;
};

// The body of the template form.
struct ExpenseTemplateDraft
{
    QString name;
    qint64 categoryId = 0;
    std::optional<qint64> supplierId;
    Money amount;
    qint64 dayOfMonth = 1;
    QString startMonth;
    std::optional<QString> endMonth;
    std::optional<Money> prepaidTotal;
    std::optional<qint64> prepaidMonths;
    QString description;

    // An edit sends the body without the prepaid part (includePrepaid false).
    Json toJson(bool includePrepaid = true) const;
};

// Splits a prepaid total into monthly shares in whole tiyin, from the start month on: every month gets
// the total divided by the months, and the first months one tiyin more each until the shares add up
// to the total exactly. Fewer than one month gives nothing; an unreadable start month is this month.
std::vector<std::pair<QString, Money>> prepaidSchedule(const Money &total, qint64 months,
                                                       const QString &startMonth);

} // namespace orv
