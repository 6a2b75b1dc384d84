/*
 * Decodes manager income, employee pay, salary settings with their change requests, and bank
 * balance alerts, and encodes salary values for sending. Amounts in the report rows and alerts are
 * read leniently, so one bad figure shows as zero instead of losing the whole answer. The salary
 * helpers meet on SalaryType, which selects the key a value travels under, its JSON form and the
 * settings field it is read back from.
 */
#include "api/models/accountant.h"

#include "api/json_rules.h"
#include "api/json_write.h"

namespace orv {

ManagerIncomeRow ManagerIncomeRow::fromJson(const Json &json)
{
    ManagerIncomeRow r;
    r.manager = jr::s(jr::at(json, "manager"), QStringLiteral("—"));
    r.ordersCount = jr::i(jr::at(json, "orders_count"));
    r.customersCount = jr::i(jr::at(json, "customers_count"));
    r.newCustomers = jr::i(jr::at(json, "new_customers"));
    r.ordersSum = jr::mLenient(jr::at(json, "orders_sum"));
    r.profitSum = jr::mLenient(jr::at(json, "profit_sum"));
    r.paidSum = jr::mLenient(jr::at(json, "paid_sum"));
    r.debtSum = jr::mLenient(jr::at(json, "debt_sum"));
    r.bonusSum = jr::mLenient(jr::at(json, "bonus_sum"));
    // A share that reads as none becomes zero here, unlike the salary percent in SalarySettings,
    // which stays absent.
    r.sharePct = jr::decimalOrNull(jr::at(json, "share_pct")).value_or(DecimalNumber());
    return r;
}

EmployeePayRow EmployeePayRow::fromJson(const Json &json)
{
    EmployeePayRow r;
    r.fullName = jr::s(jr::at(json, "full_name"), QStringLiteral("—"));
    r.position = jr::s(jr::at(json, "position"));
    r.advance = jr::mLenient(jr::at(json, "advance"));
    r.salary = jr::mLenient(jr::at(json, "salary"));
    // Taken as the server sends it, not added up from the months below, so the two can differ.
    r.total = jr::mLenient(jr::at(json, "total"));
    for (const Json &m : jr::list(jr::at(json, "months")))
        r.months.insert(jr::s(jr::at(m, "month")), jr::mLenient(jr::at(m, "total")));
    return r;
}

// Monthly leaves the switch for the common return, which also gives a key to a value outside the
// enum. With no default label, compilers can warn when a new type is not handled.
std::string_view salaryAmountKey(SalaryType type)
{
    switch (type) {
    case SalaryType::Piece:
        return "piece_rate";
    case SalaryType::Percent:
        return "salary_percent";
    case SalaryType::Monthly:
        break;
    }
    return "base_salary";
}

Json salaryValueToJson(SalaryType type, const DecimalNumber &value)
{
    // A JSON number with the decimal's own digits: a percent as typed, an amount to the tiyin.
    if (type == SalaryType::Percent)
        return exactNumber(value);
    // Going through Money rounds to two decimals: a piece rate of 1500.005 is sent as 1500.01.
    return exactNumber(value.toMoney());
}

SalaryPending SalaryPending::fromJson(const Json &json)
{
    SalaryPending r;
    // Kept as JSON because the amount's key depends on the proposed type; salaryAmountKey names
    // that key.
    r.newValues = jr::map(jr::at(json, "new"));
    r.createdAt = jr::dt(jr::at(json, "created_at"));
    return r;
}

SalarySettings SalarySettings::fromJson(const Json &json)
{
    SalarySettings r;
    r.salaryType = parse<SalaryType>(jr::at(json, "salary_type"));
    // All three values are read whatever the current type is, so valueOf can also answer for a
    // scheme not in use.
    r.baseSalary = jr::mnLenient(jr::at(json, "base_salary"));
    r.pieceRate = jr::mnLenient(jr::at(json, "piece_rate"));
    r.salaryPercent = jr::decimalOrNull(jr::at(json, "salary_percent"));
    // A pending change is stored beside the current values and does not alter them; valueOf does
    // not look at it.
    const Json &pending = jr::at(json, "pending");
    if (pending.is_object())
        r.pending = SalaryPending::fromJson(pending);
    return r;
}

// Money is turned into a decimal so that every scheme answers in one type. A value that was not
// set stays absent rather than becoming zero, and callers must handle that.
std::optional<DecimalNumber> SalarySettings::valueOf(SalaryType type) const
{
    const auto exact = [](const std::optional<Money> &m) {
        return m ? std::optional<DecimalNumber>(DecimalNumber::of(*m)) : std::nullopt;
    };
    switch (type) {
    case SalaryType::Monthly:
        return exact(baseSalary);
    case SalaryType::Piece:
        return exact(pieceRate);
    case SalaryType::Percent:
        return salaryPercent;
    }
    return std::nullopt;
}

SalaryChange SalaryChange::fromJson(const Json &json)
{
    SalaryChange r;
    r.id = jr::i(jr::at(json, "id"));
    r.kind = jr::s(jr::at(json, "kind"), QStringLiteral("settings"));
    r.employeeId = jr::i(jr::at(json, "employee_id"));
    r.employee = jr::s(jr::at(json, "employee"));
    r.position = jr::s(jr::at(json, "position"));
    // Null is tested first because assigning any text, even an empty one, would make the month
    // count as present.
    const Json &month = jr::at(json, "month");
    if (!month.is_null())
        r.month = jr::s(month);
    r.oldValues = jr::map(jr::at(json, "old"));
    r.newValues = jr::map(jr::at(json, "new"));
    r.status = jr::s(jr::at(json, "status"), QStringLiteral("pending"));
    r.requestedBy = jr::s(jr::at(json, "requested_by"));
    r.createdAt = jr::dt(jr::at(json, "created_at"));
    return r;
}

BankAlert BankAlert::fromJson(const Json &json)
{
    BankAlert r;
    r.account = jr::s(jr::at(json, "account"));
    r.firm = jr::s(jr::at(json, "firm"));
    r.asOf = jr::dt(jr::at(json, "as_of"));
    r.statementBalance = jr::mLenient(jr::at(json, "statement_balance"));
    r.systemBalance = jr::mLenient(jr::at(json, "system_balance"));
    // Read from the answer, not worked out from the two balances above.
    r.difference = jr::mLenient(jr::at(json, "difference"));
    r.status = jr::s(jr::at(json, "status"), QStringLiteral("open"));
    r.snoozeUntil = jr::dt(jr::at(json, "snooze_until"));
    return r;
}

// A snooze without an end time hides nothing, and one until 10:00 stops hiding at 10:00 exactly.
// An unknown status counts as active, so a new one from the server stays visible.
bool BankAlert::activeAt(const QDateTime &time) const
{
    if (status == u"resolved" || status == u"closed")
        return false;
    if (status == u"snoozed")
        return !(snoozeUntil && *snoozeUntil > time);
    return true;
}

// pageLocally relies on this being positive. With 60 rows and size 25, page 3 takes rows 50 to 60,
// and page 4 would start at 75, is held to 60 and comes out empty.
int localPageSize(int perPage)
{
    return perPage == 25 || perPage == 50 || perPage == 100 ? perPage : 25;
}

} // namespace orv
