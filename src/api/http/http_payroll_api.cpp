/*
 * Builds the requests for salaries, advances, attendance and debts and reads the answers into
 * models. A method puts ids into the path through pathSegment, adds a query or JSON body where
 * needed, awaits one frame call through http() and passes the result to a model's reader. Paged
 * lists use page, plain lists arr, single records obj, and payslips bytes or download. Writes
 * carry the caller's WriteKey, which lets the frame repeat them after a lost answer; reads carry
 * none. Nothing is stored between calls, and errors from the frame pass through uncaught.
 */
#include "api/http/http_payroll_api.h"

#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/json_rules.h"
#include "api/models/attendance.h"
#include "api/models/debts.h"
#include "api/models/money_drafts.h"
#include "api/models/payroll.h"
#include "money/format.h"

namespace orv {

namespace {

// The root for salaries, advances and employee history. Attendance, debts and orders lie outside
// it and spell out their own paths.
const QString kPayroll = QStringLiteral("/v1/accounting/payroll");

using jr::text;

QueryMap yearQuery(int year)
{
    QueryMap q;
    q.insert(QStringLiteral("year"), QString::number(year));
    return q;
}

// Month and date are sent separately and nothing here ties one to the other, so a payment may be
// dated outside its payroll month.
Json payBatchBody(int year, int month, const AccountRef &account, const QDate &date,
                  const std::optional<PayMethod> &method, const std::vector<PayBatchLine> &items,
                  bool preview)
{
    Json body = Json::object();
    body["month"] = text(Fmt::isoMonth(year, month));
    body["account"] = text(account.key());
    body["date"] = text(Fmt::iso(date));
    // Without a method the key is left out altogether rather than sent as null.
    if (method)
        body["method"] = text(code(*method));
    Json lines = Json::array();
    // Lines keep the caller's order and are neither merged nor checked: a salary listed twice is
    // sent twice, and no lines at all give an empty "items" list.
    for (const PayBatchLine &line : items) {
        Json item = Json::object();
        item["salary_id"] = line.salaryId;
        item["amount"] = moneyToJson(line.amount);
        lines.push_back(std::move(item));
    }
    body["items"] = std::move(lines);
    // Written for both values, so the body states explicitly whether it is a preview.
    body["preview"] = preview;
    return body;
}

// Shared by payslipPdf and savePayslipPdf so both fetch the same document; salary 42 gives
// /v1/accounting/payroll/42/payslip.pdf.
QString payslipPdfPath(qint64 salaryId)
{
    return kPayroll + u'/' + pathSegment(salaryId) + QStringLiteral("/payslip.pdf");
}

} // namespace

QCoro::Task<std::vector<PayrollMonth>> HttpPayrollApi::payrollMonths(int year)
{
    const auto rows = co_await http().arr(kPayroll + QStringLiteral("/months"), yearQuery(year));
    std::vector<PayrollMonth> out;
    out.reserve(rows.size());
    // One model per row in the order answered; an empty list gives an empty vector.
    for (const Json &row : rows)
        out.push_back(PayrollMonth::fromJson(row));
    co_return out;
}

// The month is part of the path, while the ListQuery goes to page(), which reads each row with the
// function passed last. Arguments are taken by value because the coroutine can outlive the
// caller's expression, and references to temporaries would dangle once it suspends.
QCoro::Task<Paged<PayrollRow>> HttpPayrollApi::payrollMonth(int year, int month, ListQuery query)
{
    co_return co_await http().page(kPayroll + QStringLiteral("/months/") +
                                       pathSegment(Fmt::isoMonth(year, month)),
                                   std::move(query), &PayrollRow::fromJson);
}

QCoro::Task<PayrollRow> HttpPayrollApi::paySalary(qint64 salaryId, PayDraft draft, WriteKey idempotencyKey)
{
    const Json o = co_await http().obj(QStringLiteral("POST"),
                                       kPayroll + u'/' + pathSegment(salaryId) + QStringLiteral("/pay"),
                                       ApiCall().withBody(draft.toJson()).withKey(idempotencyKey));
    // Some servers wrap the paid row with the payment made; others answer the row itself.
    const Json &row = jr::at(o, "row");
    // An answer like {"row":{…}} is read from the inner object; if row is not an object, the whole
    // answer is read as the row. The reference points into o, which must stay alive until fromJson
    // returns.
    co_return PayrollRow::fromJson(row.is_object() ? row : o);
}

// Preview and real run share one path and differ only by the flag in the body. Both carry a key,
// so the frame applies its repeat rules for keyed writes to a preview too.
QCoro::Task<PayBatchResult> HttpPayrollApi::payBatch(int year, int month, AccountRef account, QDate date,
                                                     std::optional<PayMethod> method,
                                                     std::vector<PayBatchLine> items, bool preview,
                                                     WriteKey idempotencyKey)
{
    const Json o =
        co_await http().obj(QStringLiteral("POST"), kPayroll + QStringLiteral("/pay-batch"),
                            ApiCall()
                                .withBody(payBatchBody(year, month, account, date, method, items, preview))
                                .withKey(idempotencyKey));
    co_return PayBatchResult::fromJson(o);
}

QCoro::Task<QByteArray> HttpPayrollApi::payslipPdf(qint64 salaryId)
{
    // Holds the whole PDF in memory, so the client's bytesInMemory limit applies, 64 MiB by
    // default.
    co_return co_await http().bytes(payslipPdfPath(salaryId));
}

QCoro::Task<qint64> HttpPayrollApi::savePayslipPdf(qint64 salaryId, QString filePath)
{
    // Streams to disk under the larger fileBytes limit and passes OwnerOnly as the readers of the
    // saved file. The result is the number that download() returns after committing the file.
    co_return co_await http().download(payslipPdfPath(salaryId), std::move(filePath), FileReaders::OwnerOnly);
}

QCoro::Task<Paged<Advance>> HttpPayrollApi::advances(ListQuery query)
{
    co_return co_await http().page(kPayroll + QStringLiteral("/advances"), std::move(query),
                                   &Advance::fromJson);
}

// The new advance is read from the answer, not assembled from the draft, so callers get the
// server's view of it.
QCoro::Task<Advance> HttpPayrollApi::giveAdvance(AdvanceDraft draft, WriteKey idempotencyKey)
{
    const Json o = co_await http().obj(QStringLiteral("POST"), kPayroll + QStringLiteral("/advances"),
                                       ApiCall().withBody(draft.toJson()).withKey(idempotencyKey));
    co_return Advance::fromJson(o);
}

// Takes the same PayDraft as paySalary, so both bodies have one shape; only the path tells a
// return from a payment.
QCoro::Task<Advance> HttpPayrollApi::returnAdvance(qint64 advanceId, PayDraft draft, WriteKey idempotencyKey)
{
    const Json o = co_await http().obj(QStringLiteral("POST"),
                                       kPayroll + QStringLiteral("/advances/") + pathSegment(advanceId) +
                                           QStringLiteral("/return"),
                                       ApiCall().withBody(draft.toJson()).withKey(idempotencyKey));
    co_return Advance::fromJson(o);
}

QCoro::Task<Advance> HttpPayrollApi::voidAdvance(qint64 advanceId, WriteKey idempotencyKey, QString reason)
{
    Json body = Json::object();
    // The reason is always part of the body, even when empty; no length or content check happens
    // here.
    body["reason"] = text(reason);
    const Json o = co_await http().obj(QStringLiteral("POST"),
                                       kPayroll + QStringLiteral("/advances/") + pathSegment(advanceId) +
                                           QStringLiteral("/void"),
                                       ApiCall().withBody(std::move(body)).withKey(idempotencyKey));
    co_return Advance::fromJson(o);
}

// Builds its query by hand, since AttendanceQuery is not the ListQuery that page() takes. The
// dates are sent as given: a from later than to is not caught here.
QCoro::Task<AttendancePage> HttpPayrollApi::attendance(AttendanceQuery query)
{
    QueryMap q;
    q.insert(QStringLiteral("from"), Fmt::iso(query.from));
    q.insert(QStringLiteral("to"), Fmt::iso(query.to));
    q.insert(QStringLiteral("page"), QString::number(query.page));
    q.insert(QStringLiteral("per_page"), QString::number(query.perPage));
    // Trimmed first, so a search of spaces only is left out instead of being sent as a filter.
    const QString search = query.search.trimmed();
    if (!search.isEmpty())
        q.insert(QStringLiteral("search"), search);
    // Sent as "1" or not at all; false is never written as "0".
    if (query.lateOnly)
        q.insert(QStringLiteral("late"), QStringLiteral("1"));
    // Asks for the envelope because fromEnvelope reads the whole answer; obj() would pass on only
    // what is under "data". With the quiet lock, an UNLOCK_REQUIRED answer still throws but does
    // not fire onUnlockRequired.
    const Json answer = co_await http().envelope(QStringLiteral("GET"), QStringLiteral("/v1/accounting/attendance"),
                                                 ApiCall().withQuery(std::move(q)).withQuietLock());
    co_return AttendancePage::fromEnvelope(answer);
}

// The year is a query value here, built by the same helper as for payrollMonths, while the
// employee is part of the path.
QCoro::Task<EmployeeHistory> HttpPayrollApi::employeeHistory(qint64 employeeId, int year)
{
    const Json o = co_await http().obj(QStringLiteral("GET"),
                                       kPayroll + QStringLiteral("/employees/") + pathSegment(employeeId) +
                                           QStringLiteral("/history"),
                                       ApiCall().withQuery(yearQuery(year)));
    co_return EmployeeHistory::fromJson(o);
}

QCoro::Task<Paged<CustomerDebt>> HttpPayrollApi::customerDebts(ListQuery query)
{
    co_return co_await http().page(QStringLiteral("/v1/accounting/debts/customers"), std::move(query),
                                   &CustomerDebt::fromJson);
}

// The detail lives under the list's path with the customer id added. An answer that holds no
// object reaches fromJson as {}, so the model reader has to cope with absent fields.
QCoro::Task<CustomerDebtDetail> HttpPayrollApi::customerDebt(qint64 customerId)
{
    const Json o = co_await http().obj(
        QStringLiteral("GET"), QStringLiteral("/v1/accounting/debts/customers/") + pathSegment(customerId));
    co_return CustomerDebtDetail::fromJson(o);
}

QCoro::Task<Paged<SupplierDebt>> HttpPayrollApi::supplierDebts(ListQuery query)
{
    co_return co_await http().page(QStringLiteral("/v1/accounting/debts/suppliers"), std::move(query),
                                   &SupplierDebt::fromJson);
}

// Mirrors customerDebt on the suppliers path but reads a separate model, so a field added to one
// detail does not appear in the other.
QCoro::Task<SupplierDebtDetail> HttpPayrollApi::supplierDebt(qint64 supplierId)
{
    const Json o = co_await http().obj(
        QStringLiteral("GET"), QStringLiteral("/v1/accounting/debts/suppliers/") + pathSegment(supplierId));
    co_return SupplierDebtDetail::fromJson(o);
}

QCoro::Task<Paged<DebtOrder>> HttpPayrollApi::debtOrders(ListQuery query)
{
    co_return co_await http().page(QStringLiteral("/v1/accounting/debts/orders"), std::move(query),
                                   &DebtOrder::fromJson);
}

// Read through arr, not page: there is no ListQuery, so the caller cannot ask for a further page
// and gets whatever rows the one answer holds.
QCoro::Task<std::vector<DueChange>> HttpPayrollApi::paymentDueHistory(qint64 orderId)
{
    const auto rows = co_await http().arr(QStringLiteral("/v1/accounting/orders/") + pathSegment(orderId) +
                                          QStringLiteral("/payment-due-history"));
    std::vector<DueChange> out;
    out.reserve(rows.size());
    for (const Json &row : rows)
        out.push_back(DueChange::fromJson(row));
    co_return out;
}

// Sends just the new date and the reason, not the whole order. Although it is a PATCH, the key
// puts it under the same repeat rules as the POST writes, so one change should keep one key.
QCoro::Task<DebtOrder> HttpPayrollApi::changePaymentDue(qint64 orderId, QDate newDueDate,
                                                        WriteKey idempotencyKey, QString reason)
{
    Json body = Json::object();
    body["payment_due_date"] = text(Fmt::iso(newDueDate));
    body["reason"] = text(reason);
    const Json o = co_await http().obj(QStringLiteral("PATCH"),
                                       QStringLiteral("/v1/accounting/orders/") + pathSegment(orderId) +
                                           QStringLiteral("/payment-due"),
                                       ApiCall().withBody(std::move(body)).withKey(idempotencyKey));
    // The answer is read as the changed order, in the same model that debtOrders lists, so a
    // caller can replace its row with it.
    co_return DebtOrder::fromJson(o);
}

} // namespace orv
