#pragma once

#include "api/enum_codes.h"
#include "api/json.h"
#include "api/labels.h"
#include "api/list_query.h"
#include "api/ordered_map.h"
#include "api/paged.h"
#include "money/decimal_number.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace orv {

// One sales manager's results for a month or a year. Amounts here never fail: an unreadable one
// reads as zero.
struct ManagerIncomeRow
{
    QString manager = QStringLiteral("—");
    qint64 ordersCount = 0;
    qint64 customersCount = 0;
    qint64 newCustomers = 0;
    Money ordersSum;
    Money profitSum;
    Money paidSum;
    Money debtSum;
    Money bonusSum;
    DecimalNumber sharePct; // percent of the period's orders, exact, so the shown shares add up

    static ManagerIncomeRow fromJson(const Json &json);
};

// One employee's advances and salary over a year.
struct EmployeePayRow
{
    QString fullName = QStringLiteral("—");
    QString position;
    Money advance;
    Money salary;
    Money total;
    // The total per month key; a repeated month keeps its first place and its last total.
    OrderedMap<Money> months;

    static EmployeePayRow fromJson(const Json &json);
};

// An employee's salary scheme.
enum class SalaryType { Monthly, Piece, Percent };
template<>
struct EnumCodes<SalaryType>
{
    static constexpr std::array<std::pair<SalaryType, std::string_view>, 3> table{
        {{SalaryType::Monthly, "monthly"}, {SalaryType::Piece, "piece"}, {SalaryType::Percent, "percent"}}};
    static constexpr SalaryType fallback = SalaryType::Monthly;
};
// The long name; the short name and the amount caption use "acc.sal.short." and "acc.sal.f.".
template<>
struct LabelPrefix<SalaryType>
{
    static constexpr std::string_view value = "acc.sal.type.";
};
// The JSON key under which a scheme's amount travels: "base_salary", "piece_rate", "salary_percent".
std::string_view salaryAmountKey(SalaryType type);
// The wire form of a scheme's value: for monthly and piece an amount in whole tiyin as every amount
// travels ("4000000.00", halves away from zero), for percent the exact decimal text ("12.5").
Json salaryValueToJson(SalaryType type, const DecimalNumber &value);

// A settings change waiting for confirmation.
struct SalaryPending
{
    // The proposed settings: "salary_type" and the amount key of that type.
    Json newValues = Json::object();
    std::optional<QDateTime> createdAt;

    static SalaryPending fromJson(const Json &json);
};

// An employee's current salary scheme. The amounts read as every amount does (a number or a decimal
// text); a value that reads as none is absent.
struct SalarySettings
{
    SalaryType salaryType = SalaryType::Monthly;
    std::optional<Money> baseSalary;            // soʻm per month
    std::optional<Money> pieceRate;             // soʻm per piece
    std::optional<DecimalNumber> salaryPercent; // percent of the order amount
    std::optional<SalaryPending> pending;

    static SalarySettings fromJson(const Json &json);

    // The value of a scheme, exact: the amount in soʻm for monthly and piece, the percent for percent.
    std::optional<DecimalNumber> valueOf(SalaryType type) const;
};

// A request to change an employee's salary settings, or a bonus or penalty for a month.
struct SalaryChange
{
    qint64 id = 0;
    // "settings" or "bonus".
    QString kind = QStringLiteral("settings");
    qint64 employeeId = 0;
    QString employee;
    QString position;
    std::optional<QString> month; // yyyy-MM, for a bonus
    Json oldValues = Json::object();
    Json newValues = Json::object();
    // "pending", "approved", "rejected"; anything else shows as cancelled.
    QString status = QStringLiteral("pending");
    QString requestedBy;
    std::optional<QDateTime> createdAt;

    static SalaryChange fromJson(const Json &json);

    bool isBonus() const { return kind == u"bonus"; }
};

// A bank account whose statement balance differs from the books.
struct BankAlert
{
    QString account;
    QString firm;
    std::optional<QDateTime> asOf;
    Money statementBalance;
    Money systemBalance;
    Money difference;
    // "open", "snoozed", "resolved" or "closed".
    QString status = QStringLiteral("open");
    std::optional<QDateTime> snoozeUntil;

    static BankAlert fromJson(const Json &json);

    // Whether the alert is shown at `time`: not when resolved or closed, nor while a snooze runs.
    bool activeAt(const QDateTime &time) const;
};

// The page size a local page uses: 25, 50 or 100, anything else 25.
int localPageSize(int perPage);

// One page cut out of a whole list that the server answered in full (already filtered and in its
// final order). The page number is reported as asked, even past the end.
template<class T>
Paged<T> pageLocally(const std::vector<T> &all, const ListQuery &query)
{
    const qint64 size = localPageSize(query.perPage);
    const qint64 length = qint64(all.size());
    const qint64 start = std::clamp(size * (qint64(query.page) - 1), qint64(0), length);
    const qint64 end = std::clamp(start + size, qint64(0), length);
    std::vector<T> rows(all.begin() + start, all.begin() + end);
    return Paged<T>(std::move(rows), query.page, size, length);
}

} // namespace orv
