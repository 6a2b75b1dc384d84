#include "api/demo/demo_payroll_api.h"

#include "api/demo/demo_frame.h"
#include "api/demo/demo_pdf.h"
#include "api/demo/demo_payroll_rules.h"
#include "api/demo/demo_totals.h"
#include "api/demo/demo_texts.h"
#include "api/models/debts.h"
#include "api/models/money_drafts.h"
#include "api/models/payroll.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"
#include "money/format.h"

#include <algorithm>
#include <set>

namespace orv {

namespace {

// A batch's request: its month, account, date and method, and each salary with its amount.
Json batchRequest(int year, int month, const AccountRef &account, const QDate &date,
                  const std::optional<PayMethod> &method, const std::vector<PayBatchLine> &items)
{
    Json lines = Json::array();
    for (const PayBatchLine &line : items)
        lines.push_back(demoRequest(line.salaryId, line.amount));
    return demoRequest(year, month, account, date, method, lines);
}

std::optional<QString> payrollListValue(const ListQuery &query, const QString &key)
{
    if (std::optional<QString> v = query.f(key))
        return v;
    return query.p(key);
}

FakePayroll *payrollRowById(FakeData &ledger, qint64 salaryId)
{
    for (FakePayroll &p : ledger.payroll)
        if (p.id == salaryId)
            return &p;
    return nullptr;
}

const FakePayroll *payrollRowById(const FakeData &ledger, qint64 salaryId)
{
    for (const FakePayroll &p : ledger.payroll)
        if (p.id == salaryId)
            return &p;
    return nullptr;
}

// What is left to pay of a salary once its next payment withholds the open advances, as its row shows.
Money leftToPay(const DemoFrame &demo, const FakePayroll &row)
{
    return payrollModel(demo, row).remaining.value_or(Money());
}

ApiError salaryNotFound()
{
    return demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Oylik topilmadi"), 404);
}

void requirePositiveSalaryAmount(const Money &amount)
{
    if (!amount.isPositive())
        throw demoError(QStringLiteral("INVALID_AMOUNT"), QString(), 422, Json(),
                       FieldErrors{{QStringLiteral("amount"), {QStringLiteral("Summa musbat boʻlsin")}}});
}

// One salary payment after the row was found: the row's state, the pay window, what is left to pay
// once the open advances are withheld, the month lock, then the withholding and the posting. Every
// check runs before anything is booked, so a refusal leaves the books as they were.
PayrollRow paySalaryNow(DemoFrame &demo, qint64 salaryId, const PayDraft &draft)
{
    FakeData &ledger = demo.ledger;
    FakePayroll *row = payrollRowById(ledger, salaryId);
    if (!row)
        throw salaryNotFound();
    requirePositiveSalaryAmount(draft.amount);
    if (row->status == u"draft")
        throw demoError(QStringLiteral("SALARY_NOT_APPROVED"), QStringLiteral("Oylik hali tasdiqlanmagan"), 409);
    const QDate payDay = salaryPayDay(demo.settings, row->year, row->month);
    if (demo.settings.payWindow.enforced && draft.date < payDay)
        throw demoError(QStringLiteral("PAY_WINDOW_NOT_OPEN"),
                       QStringLiteral("Toʻlash oynasi hali ochilmagan: ") + Fmt::date(payDay) +
                           QStringLiteral(" dan"),
                       409);
    const Money remaining = leftToPay(demo, *row);
    if (remaining.isZero())
        throw demoError(QStringLiteral("NOTHING_TO_PAY"), QString(), 409);
    if (draft.amount > remaining) {
        Json details = Json::object();
        details["remaining"] = remaining.toStdString();
        throw demoError(QStringLiteral("AMOUNT_EXCEEDS_REMAINING"),
                       QStringLiteral("Summa qoldiqdan oshmasin: qoldiq ") + Fmt::amount(remaining), 409,
                       details, FieldErrors{{QStringLiteral("amount"), {QStringLiteral("Qoldiqdan oshmasin")}}});
    }
    demo.assertPeriodOpen(draft.date, QStringLiteral("payroll"));
    // With the demo's approvals off, the gate lets the payment through at once.
    demo.requireAccount(draft.account);
    demo.cashChecks(draft.account, draft.amount, draft.date);
    const PayMethod method = DemoFrame::methodFor(draft.account, draft.method);

    ledger.applyAdvances(*row);
    PostingExtras extras;
    extras.method = method;
    const EmployeeRef *employee = ledger.employee(row->empId);
    CounterpartyRef who;
    who.type = CounterpartyType::Employee;
    who.id = row->empId;
    who.name = employee ? employee->name : QString();
    extras.counterparty = who;
    extras.createdBy = demo.me().name;
    extras.links = Json::object();
    extras.links["salary_id"] = salaryId;
    const QString comment = draft.comment.trimmed().isEmpty()
                                ? codedText("sys.salary", {{QStringLiteral("month"), FakeData::monthCoded(row->month)}})
                                : draft.comment;
    demo.post(draft.account, draft.amount, comment, draft.date, OperationType::SalaryOut, extras);
    if (!demoBooksMutant("salary.paid"))
        row->paid += draft.amount;
    row->status = row->remaining().isZero() ? QStringLiteral("paid") : QStringLiteral("partially_paid");
    return payrollModel(demo, *row);
}

PayBatchItem failedBatchItem(qint64 salaryId, const ApiError &e)
{
    PayBatchItem item;
    item.salaryId = salaryId;
    item.ok = false;
    item.code = e.code;
    item.message = e.userMessage();
    return item;
}

void requireBatchSize(const std::vector<PayBatchLine> &items)
{
    if (items.empty() || items.size() > 500)
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Kamida bitta, koʻpi bilan 500 qator"),
                       422, Json(), FieldErrors{{QStringLiteral("items"), {QStringLiteral("1–500 qator")}}});
}

// One line of a batch checked against the books as they stand, changing nothing: the row of the month,
// a positive amount, an approved salary and no more than is left to pay once the advances are withheld.
// A salary listed twice would replay its first payment under the row's key and count as paid again;
// the repeat fails instead.
void checkBatchLine(const DemoFrame &demo, int year, int month, const PayBatchLine &line, std::set<qint64> &seen)
{
    if (!seen.insert(line.salaryId).second)
        throw demoError(QStringLiteral("DUPLICATE_ITEM"), QStringLiteral("Bu oylik roʻyxatda takrorlangan"), 409);
    const FakePayroll *row = payrollRowById(demo.ledger, line.salaryId);
    if (!row || row->year != year || row->month != month)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Bu oy uchun oylik topilmadi"), 404);
    requirePositiveSalaryAmount(line.amount);
    if (row->status == u"draft")
        throw demoError(QStringLiteral("SALARY_NOT_APPROVED"), QStringLiteral("Oylik tasdiqlanmagan"), 409);
    const Money left = leftToPay(demo, *row);
    if (line.amount > left) {
        Json details = Json::object();
        details["remaining"] = left.toStdString();
        throw demoError(QStringLiteral("AMOUNT_EXCEEDS_REMAINING"), QStringLiteral("Qolgan summadan koʻp"), 409,
                       details);
    }
}

void countBatchLine(PayBatchResult &result, const PayBatchLine &line)
{
    PayBatchItem item;
    item.salaryId = line.salaryId;
    item.ok = true;
    result.items.push_back(item);
    result.amount += line.amount;
    ++result.ok;
}

void countFailedLine(PayBatchResult &result, const PayBatchLine &line, const ApiError &e)
{
    result.items.push_back(failedBatchItem(line.salaryId, e));
    ++result.failed;
}

// A batch's preview: every line checked, nothing paid and nothing withheld. It is read-only by
// construction: it holds the frame const, so no writing path of the books can be called from here.
PayBatchResult previewBatch(const DemoFrame &demo, int year, int month, const AccountRef &account,
                            const std::optional<PayMethod> &method, const std::vector<PayBatchLine> &items)
{
    requireBatchSize(items);
    DemoFrame::methodFor(account, method);
    PayBatchResult result;
    std::set<qint64> seen;
    for (const PayBatchLine &line : items) {
        try {
            checkBatchLine(demo, year, month, line, seen);
            countBatchLine(result, line);
        } catch (const ApiError &e) {
            countFailedLine(result, line, e);
        }
    }
    if (account.type == AccountType::Cashbox) {
        if (demo.options.shifts && !demo.openShift(account.id))
            result.warnings.append(QStringLiteral("SHIFT_REQUIRED"));
        if (demo.balance(account) < result.amount)
            result.warnings.append(QStringLiteral("INSUFFICIENT_FUNDS"));
    }
    return result;
}

PayBatchResult payBatchNow(DemoFrame &demo, int year, int month, const AccountRef &account, const QDate &date,
                           const std::optional<PayMethod> &method, const std::vector<PayBatchLine> &items,
                           const QString &key)
{
    requireBatchSize(items);
    const PayMethod batchMethod = DemoFrame::methodFor(account, method);
    PayBatchResult result;
    std::set<qint64> seen;
    for (const PayBatchLine &line : items) {
        try {
            checkBatchLine(demo, year, month, line, seen);
            PayDraft draft;
            draft.account = account;
            draft.amount = line.amount;
            draft.date = date;
            draft.method = batchMethod;
            const qint64 salaryId = line.salaryId;
            const Json request = demoRequest(salaryId, draft);
            demo.idempotent<PayrollRow>(key + u':' + QString::number(salaryId), request,
                                        [&demo, salaryId, &draft] { return paySalaryNow(demo, salaryId, draft); });
            countBatchLine(result, line);
        } catch (const ApiError &e) {
            countFailedLine(result, line, e);
        }
    }
    return result;
}

} // namespace

QCoro::Task<std::vector<PayrollMonth>> DemoPayrollApi::payrollMonths(int year)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    d.require(QStringLiteral("salaries.salary.view"));
    std::vector<PayrollMonth> out;
    for (int month = 1; month <= 12; ++month) {
        const std::vector<PayrollRow> rows = payrollRowsOf(d, year, month);
        if (!rows.empty())
            out.push_back(payrollMonthOf(d, year, month, rows));
    }
    co_return out;
}

QCoro::Task<Paged<PayrollRow>> DemoPayrollApi::payrollMonth(int year, int month, ListQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    d.require(QStringLiteral("salaries.salary.view"));
    const std::vector<QString> statuses = DemoFrame::csv(payrollListValue(query, QStringLiteral("payment_status")));
    const std::optional<QString> department = payrollListValue(query, QStringLiteral("department_id"));
    std::vector<PayrollRow> rows;
    for (PayrollRow &r : payrollRowsOf(d, year, month)) {
        const QString status = code(r.paymentStatus);
        if (!statuses.empty() && std::find(statuses.begin(), statuses.end(), status) == statuses.end())
            continue;
        if (department && *department != r.employee.department)
            continue;
        if (!DemoFrame::match(query.search, {r.employee.name, r.employee.position, r.employee.department},
                              {r.accrued.value_or(Money()), r.remaining.value_or(Money())}))
            continue;
        rows.push_back(std::move(r));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PayrollRow &a, const PayrollRow &b) { return a.employee.name < b.employee.name; });
    // The net column's total is the rows' nets added up: the accrued total less the deductions total,
    // the two figures beside it.
    co_return d.paginate(rows, query, {},
                         moneyTotals<PayrollRow>({{"accrued", &PayrollRow::accrued},
                                                  {"deductions", &PayrollRow::deductions},
                                                  {"net", [](const PayrollRow &r) { return r.net().value_or(Money()); }},
                                                  {"advance_applied", &PayrollRow::advanceApplied},
                                                  {"paid", &PayrollRow::paid},
                                                  {"remaining", &PayrollRow::remaining},
                                                  {"overpaid_advance", &PayrollRow::overpaidAdvance}}));
}

QCoro::Task<PayrollRow> DemoPayrollApi::paySalary(qint64 salaryId, PayDraft draft, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    if (!payrollRowById(d.ledger, salaryId))
        throw salaryNotFound();
    const Json request = demoRequest(salaryId, draft);
    co_return d.idempotent<PayrollRow>(idempotencyKey, request,
                                       [&d, salaryId, &draft] { return paySalaryNow(d, salaryId, draft); });
}

QCoro::Task<PayBatchResult> DemoPayrollApi::payBatch(int year, int month, AccountRef account, QDate date,
                                                     std::optional<PayMethod> method,
                                                     std::vector<PayBatchLine> items, bool preview,
                                                     WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    // A preview pays nothing, so it keeps nothing under the key: the run that follows it with the
    // same key must pay, not replay the preview.
    if (preview) {
        d.nothingWritten();
        const DemoFrame &reading = d;
        co_return previewBatch(reading, year, month, account, method, items);
    }
    co_return d.idempotent<PayBatchResult>(idempotencyKey, batchRequest(year, month, account, date, method, items), [&] {
        PayBatchResult result = payBatchNow(d, year, month, account, date, method, items, idempotencyKey);
        // Each salary paid names itself while it is paid; the entry is the batch's: its month and account,
        // with how many were paid and for how much.
        d.names(
            DemoAuditObject{
                QStringLiteral("payroll"), std::nullopt,
                Json{{"month",
                      QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0')).toStdString()},
                     {"account", account.name.toStdString()}}},
            Json{{"paid", result.ok},
                 {"failed", result.failed},
                 {"amount", result.amount.toDecimalString().toStdString()}});
        return result;
    });
}

QCoro::Task<QByteArray> DemoPayrollApi::payslipPdf(qint64 salaryId)
{
    const DemoVisit visit = co_await demo().wait();
    if (!payrollRowById(demo().ledger, salaryId))
        throw salaryNotFound();
    const PayrollRow row = payrollModel(demo(), *payrollRowById(demo().ledger, salaryId));
    // A payslip leaves the books as a file: the trail names whose and which month's it is.
    demo().names(demoAuditObject(row));
    co_return payslipDocument(row, demo().now(), payslipFacts(demo(), row));
}

QCoro::Task<EmployeeHistory> DemoPayrollApi::employeeHistory(qint64 employeeId, int year)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    const EmployeeRef *employee = d.ledger.employee(employeeId);
    if (!employee)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Xodim topilmadi"), 404);
    EmployeeHistory history;
    history.employee = *employee;
    for (const MoneyRecord *each : d.journal()) {
        const MoneyRecord &r = *each;
        if (!r.counterparty || r.counterparty->type != CounterpartyType::Employee ||
            r.counterparty->id != employeeId || r.date.date().year() != year)
            continue;
        // Money given on account is no pay: the accountable advance's own page holds its moves.
        if (r.link("accountable_advance_id"))
            continue;
        PayrollEvent e;
        e.date = r.date;
        if (r.status == MoneyStatus::Reversal)
            e.kind = QStringLiteral("reversal");
        else if (r.operationType == OperationType::AdvanceOut)
            e.kind = QStringLiteral("advance");
        else if (r.operationType == OperationType::AdvanceReturnIn)
            e.kind = QStringLiteral("advance_return");
        else
            e.kind = QStringLiteral("payment");
        e.amount = r.amount;
        e.method = r.method;
        e.account = r.account.name;
        e.by = r.createdBy;
        history.events.push_back(std::move(e));
    }
    std::stable_sort(history.events.begin(), history.events.end(),
                     [](const PayrollEvent &a, const PayrollEvent &b) { return a.date > b.date; });
    for (const FakePayroll &p : d.ledger.payroll)
        if (p.empId == employeeId && p.year == year)
            history.months.push_back(payrollModel(d, p));
    co_return history;
}

} // namespace orv
