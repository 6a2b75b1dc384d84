/*
 * Serves the pay side of the demo: salary settings, requests to change pay, managers' income,
 * yearly pay by employee, and bank alerts. A request changes neither the settings nor the payroll;
 * it goes through addSalaryChange, which appends a pending entry to the accountant state and
 * retires the pending one it replaces. The settings read and the list of changes walk that same
 * list from its end, so the newest comes first. Income and pay rows are stored nowhere: each read
 * derives them from the ledger, filters them and then cuts the page.
 */
#include "api/demo/demo_extras_api.h"

#include "api/api_error.h"
#include "api/demo/demo_feature_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_manager_rules.h"
#include "api/demo/demo_texts.h"
#include "api/json_rules.h"
#include "api/models/accountant.h"
#include "l10n/tr.h"
#include "l10n/text_rules.h"
#include "money/format.h"

#include <algorithm>
#include <map>

namespace orv {

namespace {

// The demo keeps a requested figure as its exact decimal text: a percent as given, an amount in whole
// tiyin.
Json keptSalaryValue(SalaryType type, const DecimalNumber &value)
{
    if (type == SalaryType::Percent)
        return Json(value.toString().toStdString());
    return moneyToJson(value.toMoney());
}

ApiError noSalaryChanges()
{
    return demoError(QStringLiteral("NO_CHANGES"), QStringLiteral("Oʻzgarish yoʻq"), 422);
}

// The settings as the change requests keep them: amounts and the percent as exact decimal texts.
Json salarySettingsJson(const DemoSalarySettings &s)
{
    // A missing piece rate or percent is written as null rather than left out, so the old values
    // always show the same four keys. The new values of a request hold only the type and its one
    // amount.
    return Json{{"salary_type", code(s.type).toStdString()},
                {"base_salary", moneyToJson(s.baseSalary)},
                {"piece_rate", s.pieceRate ? moneyToJson(*s.pieceRate) : Json(nullptr)},
                {"salary_percent",
                 s.salaryPercent ? Json(s.salaryPercent->toString().toStdString()) : Json(nullptr)}};
}

DemoSalarySettings &salarySettingsOf(DemoFrame &d, qint64 employeeId)
{
    // The first access creates the employee's entry with default settings and later ones return it
    // unchanged. Even a plain read may therefore add an entry, so callers check first that the
    // employee exists.
    return d.features->accountant.settings.try_emplace(employeeId).first->second;
}

// Files a request as pending and retires the pending one it replaces. Settings requests replace
// each other whatever the month; bonus requests only within one month, so a new one for 2024-05
// leaves 2024-06 pending. Values are not merged: a request with only a penalty also retires a
// pending bonus of that month. The returned reference points into a vector that the next request
// may reallocate, so take the id at once.
const SalaryChange &addSalaryChange(DemoFrame &d, const QString &kind, qint64 employeeId, Json newValues,
                                    Json oldValues, const std::optional<QString> &month)
{
    DemoAccountantState &a = d.features->accountant;
    // Runs before the new request is appended, which would otherwise retire itself.
    for (SalaryChange &c : a.changes)
        if (c.employeeId == employeeId && c.kind == kind && c.status == u"pending" &&
            (kind != u"bonus" || c.month == month))
            c.status = QStringLiteral("superseded");
    SalaryChange c;
    c.id = ++a.lastChangeId;
    c.kind = kind;
    c.employeeId = employeeId;
    // Name and position are copied into the request, so it keeps showing them as they were when it
    // was made. An employee the ledger does not hold is named by id.
    if (const EmployeeRef *e = d.ledger.employee(employeeId)) {
        c.employee = e->name;
        c.position = e->position;
    } else {
        c.employee = orv::tr("demo.employeeNo", {{"id", QString::number(employeeId)}});
    }
    c.month = month;
    c.oldValues = std::move(oldValues);
    c.newValues = std::move(newValues);
    c.status = QStringLiteral("pending");
    c.requestedBy = d.me().name;
    c.createdAt = d.now();
    a.changes.push_back(std::move(c));
    return a.changes.back();
}

// What the payroll paid each employee in a year, read from the books as the payroll screens read
// them: the salaries paid out and the salary advances given, by the month they were paid. A fixed
// row would contradict the payroll on the next tab.
std::vector<EmployeePayRow> demoEmployeePay(const DemoFrame &d, int year)
{
    const FakeData &ledger = d.ledger;
    // Tries the salary link, then the salary advance link, then the counterparty. A link whose row
    // is gone from the ledger falls through to the next way; a record that none of them settles is
    // left out of the report.
    const auto employeeOf = [&ledger](const MoneyRecord &r) -> std::optional<qint64> {
        if (const std::optional<qint64> salary = r.link("salary_id"))
            for (const FakePayroll &p : ledger.payroll)
                if (p.id == *salary)
                    return p.empId;
        if (const std::optional<qint64> advance = r.link("salary_advance_id"))
            for (const FakeAdvance &a : ledger.advances)
                if (a.id == *advance)
                    return a.empId;
        if (r.counterparty && r.counterparty->id && ledger.employee(*r.counterparty->id))
            return *r.counterparty->id;
        return std::nullopt;
    };
    // The maps sort by id, so `order` remembers who appeared first in the journal. The stable sort
    // at the end keeps that order for employees of the same name.
    std::vector<qint64> order;
    std::map<qint64, EmployeePayRow> byEmployee;
    std::map<qint64, std::map<int, Money>> monthsOf;
    for (const MoneyRecord *each : d.journal()) {
        const MoneyRecord &r = *each;
        const bool salary = r.operationType == OperationType::SalaryOut;
        // Accountable advances are posted as AdvanceOut too, but without this link. Testing the
        // type alone would count money given for a purpose as pay.
        const bool advance = r.operationType == OperationType::AdvanceOut && r.link("salary_advance_id");
        if ((!salary && !advance) || r.date.date().year() != year)
            continue;
        const std::optional<qint64> id = employeeOf(r);
        if (!id)
            continue;
        // Name and position are looked up only when the employee first appears; later records just
        // add to the row.
        auto [it, added] = byEmployee.try_emplace(*id);
        EmployeePayRow &row = it->second;
        if (added) {
            order.push_back(*id);
            if (const EmployeeRef *e = ledger.employee(*id)) {
                row.fullName = e->name;
                row.position = e->position;
            }
        }
        (salary ? row.salary : row.advance) += r.amount;
        // Salary and advance meet in the total and in the month. A salary of 3 000 000 and an
        // advance of 1 000 000 paid in March give 4 000 000 in both.
        row.total += r.amount;
        monthsOf[*id][r.date.date().month()] += r.amount;
    }
    std::vector<EmployeePayRow> rows;
    for (const qint64 id : order) {
        EmployeePayRow row = byEmployee.at(id);
        // A month whose payments and their reversals cancel out paid nothing: no entry.
        for (const auto &[month, amount] : monthsOf.at(id))
            if (!amount.isZero())
                row.months.insert(Fmt::isoMonth(year, month), amount);
        // The row goes only when nothing is left to show. 500 paid in March and taken back in
        // April totals zero, yet both months hold an amount, so the row stays.
        if (!row.total.isZero() || !row.months.isEmpty())
            rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const EmployeePayRow &a, const EmployeePayRow &b) { return a.fullName < b.fullName; });
    return rows;
}

QString salarySearchText(const QString &text)
{
    // Trimming turns a search of spaces alone into an empty one. The text is folded once here,
    // ahead of the loops that compare it.
    return searchFolded(text.trimmed());
}

} // namespace

// Gives the settings in force together with the newest request still waiting, so a screen can show
// both. The requested values stay apart and do not alter the current ones.
QCoro::Task<SalarySettings> DemoExtrasApi::salarySettings(qint64 employeeId)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    if (!d.ledger.employee(employeeId))
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Xodim topilmadi"), 404);
    const DemoSalarySettings &current = salarySettingsOf(d, employeeId);
    SalarySettings out;
    out.salaryType = current.type;
    out.baseSalary = current.baseSalary;
    out.pieceRate = current.pieceRate;
    out.salaryPercent = current.salaryPercent;
    const std::vector<SalaryChange> &changes = d.features->accountant.changes;
    // Walks from the newest request back and stops at the first match, so an older pending one
    // cannot take its place.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (it->employeeId == employeeId && it->kind == u"settings" && it->status == u"pending") {
            SalaryPending pending;
            pending.newValues = it->newValues;
            pending.createdAt = it->createdAt;
            out.pending = pending;
            break;
        }
    co_return out;
}

// Files a request and returns its id; the settings in force stay as they are.
QCoro::Task<qint64> DemoExtrasApi::requestSalarySettings(qint64 employeeId, SalaryType salaryType,
                                                         DecimalNumber value)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    if (!d.ledger.employee(employeeId))
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Xodim topilmadi"), 404);
    // The same key names the field in a refusal and holds the amount in the request, so an error
    // points at the field the salary type uses.
    const QString amountKey = QString::fromUtf8(salaryAmountKey(salaryType));
    // A percent may run from 0 to 100, both ends included. The other types have no upper limit
    // here, only the ban on negatives.
    if (value.isNegative() || (salaryType == SalaryType::Percent && value > DecimalNumber(100)))
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Kiritilgan maʼlumot notoʻgʻri"),
                       422, Json(), FieldErrors{{amountKey, {QStringLiteral("Notoʻgʻri qiymat")}}});
    const DemoSalarySettings &current = salarySettingsOf(d, employeeId);
    // An amount is compared as it travels, in whole tiyin.
    if (salaryType == SalaryType::Monthly && current.type == SalaryType::Monthly &&
        value.toMoney() == current.baseSalary)
        throw noSalaryChanges();
    Json newValues = {{"salary_type", code(salaryType).toStdString()},
                      {amountKey.toStdString(), keptSalaryValue(salaryType, value)}};
    auto written = addSalaryChange(d, QStringLiteral("settings"), employeeId, std::move(newValues),
                                   salarySettingsJson(current), std::nullopt)
                       .id;
    // The request is known by whose pay it changes.
    const EmployeeRef *whose = d.ledger.employee(employeeId);
    demo().names(DemoAuditObject{QStringLiteral("salary_change"), written,
                                 Json{{"employee", whose ? whose->name.toStdString() : std::string()}}});
    co_return written;
}

// Employee and month come from the payroll row, not from the caller, so a request cannot name a
// month that does not fit the row. An absent figure means no change asked; zero is a real value
// and is accepted.
QCoro::Task<qint64> DemoExtrasApi::requestSalaryBonus(qint64 payrollId, std::optional<Money> bonus,
                                                      std::optional<Money> penalty)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const FakePayroll *row = nullptr;
    for (const FakePayroll &p : d.ledger.payroll)
        if (p.id == payrollId) {
            row = &p;
            break;
        }
    if (!row)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Oylik qatori topilmadi"), 404);
    if (!bonus && !penalty)
        throw noSalaryChanges();
    // A penalty is its own key: a negative bonus or penalty would turn one into the other.
    FieldErrors negative;
    // Both figures are checked before the refusal is thrown, so one answer names every wrong
    // field.
    if (bonus && *bonus < Money())
        negative.insert(QStringLiteral("bonus"), {QStringLiteral("Notoʻgʻri qiymat")});
    if (penalty && *penalty < Money())
        negative.insert(QStringLiteral("penalty"), {QStringLiteral("Notoʻgʻri qiymat")});
    if (!negative.isEmpty())
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Kiritilgan maʼlumot notoʻgʻri"),
                       422, Json(), std::move(negative));
    // Zero-padded, so March 2024 is 2024-03. addSalaryChange compares this text to find an earlier
    // request for the same month, so its form must not vary.
    const QString month = QStringLiteral("%1-%2")
                              .arg(row->year, 4, 10, QLatin1Char('0'))
                              .arg(row->month, 2, 10, QLatin1Char('0'));
    // Only the figures that were given become keys; an absent one is left out rather than written
    // as zero.
    Json newValues = Json::object();
    if (bonus)
        newValues["bonus"] = moneyToJson(*bonus);
    if (penalty)
        newValues["penalty"] = moneyToJson(*penalty);
    auto written = addSalaryChange(d, QStringLiteral("bonus"), row->empId, std::move(newValues),
                                   Json{{"bonus", 0}, {"penalty", 0}}, month)
                       .id;
    // The request is known by whose pay it changes and for which month.
    const EmployeeRef *whose = d.ledger.employee(row->empId);
    demo().names(DemoAuditObject{QStringLiteral("salary_change"), written,
                                 Json{{"employee", whose ? whose->name.toStdString() : std::string()},
                                      {"month", month.toStdString()}}});
    co_return written;
}

QCoro::Task<Paged<SalaryChange>> DemoExtrasApi::salaryChanges(ListQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    const QString status = query.f(QStringLiteral("status")).value_or(QString());
    const QString search = salarySearchText(query.search);
    std::vector<SalaryChange> rows;
    const std::vector<SalaryChange> &changes = demo().features->accountant.changes;
    // Requests are appended as they are made, so walking backwards lists the newest first.
    // Superseded ones are listed too, unless a status is asked for.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (!status.isEmpty() && it->status != status)
            continue;
        if (!search.isEmpty() && !searchHas(it->employee, search) && !searchHas(it->position, search))
            continue;
        rows.push_back(*it);
    }
    co_return pageLocally(rows, query);
}

QCoro::Task<Paged<ManagerIncomeRow>> DemoExtrasApi::managerIncome(ListQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    const QString search = salarySearchText(query.search);
    // Derived from the orders of the filtered year (and month), as the bonuses page and the
    // management report are: the three screens show one set of figures.
    const QDate today = demo().today();
    bool yearOk = false;
    // A missing, unreadable or out-of-range year falls back to the current one instead of an
    // error: 1999 and "abc" both show this year.
    int year = query.filters.value(QStringLiteral("year")).value_or(QString()).toInt(&yearOk);
    if (!yearOk || year < 2000 || year > 2100)
        year = today.year();
    bool monthOk = false;
    const int month = query.filters.value(QStringLiteral("month")).value_or(QString()).toInt(&monthOk);
    std::vector<ManagerIncomeRow> rows;
    // A month outside 1 to 12, or none at all, means the whole year: month 13 gives the same rows
    // as no month.
    for (const ManagerIncomeRow &r :
         demoManagerIncome(demo().ledger, year, monthOk && month >= 1 && month <= 12 ? std::optional<int>(month)
                                                                                      : std::nullopt)) {
        // The search looks at the name as the ledger gives it; only rows that pass are put into
        // the request's language.
        if (!searchHas(r.manager, search))
            continue;
        rows.push_back(r);
        // The demo's stand-in names ("Menejersiz") in the request's language; a real name stays.
        rows.back().manager = demoSays(r.manager);
    }
    co_return pageLocally(rows, query);
}

QCoro::Task<Paged<EmployeePayRow>> DemoExtrasApi::employeePay(ListQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    const QString search = salarySearchText(query.search);
    bool yearOk = false;
    int year = query.filters.value(QStringLiteral("year")).value_or(QString()).toInt(&yearOk);
    // The range is wider than for the managers' income: 1999 is taken as asked and gives an empty
    // list if nothing was paid, while 0 or unreadable text falls back to the current year.
    if (!yearOk || year < 1 || year > 9999)
        year = d.today().year();
    std::vector<EmployeePayRow> rows;
    for (EmployeePayRow &r : demoEmployeePay(d, year))
        if (searchHas(r.fullName, search))
            rows.push_back(std::move(r));
    co_return pageLocally(rows, query);
}

// Hands over the stored alerts as they stand, with no filter and no paging.
QCoro::Task<std::vector<BankAlert>> DemoExtrasApi::bankAlerts()
{
    const DemoVisit visit = co_await demo().wait();
    co_return demo().features->accountant.bankAlerts;
}

} // namespace orv
