// The payroll, advance, history, attendance and debt operations as the server's wire documents them.
#include "wire_ops.h"

#include "api/models/attendance.h"
#include "api/models/debts.h"
#include "api/models/money_drafts.h"
#include "api/models/payroll.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"
#include "write_keys.h"

namespace orv::test::wire {

namespace {

// Sets out the payroll, attendance and debt operations as rows that join a wire shape to a client
// call. payrollOps registers the record shapes, builds the one answer string that is put together
// at run time, and returns the rows. Salary payments and returned advances share a draft builder
// and a body string, so a change to either reaches both operations. Calls return a view of the
// answer, except for the two payslip rows and attendance, which await the request and return an
// empty Json.
const Record kPayrollRecords[] = {
    {"PayrollPayment", "money_id?:i amount:m method? date?:d status?"},
    {"PayrollRow",
     "salary_id:i month:ym employee:@EmployeeRef salary_status? accrued?:m advances_this_month?:m "
     "advance_applied?:m paid?:m remaining?:m overpaid_advance?:m payment_status? pay_day?:d calc_method? "
     "base?:m piece?:m bonus?:m penalty?:m advance_carried_in?:m pay_deadline?:d legacy_paid?:b "
     "payments?:[@PayrollPayment]"},
    {"PayrollMonth",
     "month:ym employees?:i deductions?:m pay_deadline?:d accrued?:m advances?:m advance_applied?:m paid?:m "
     "remaining?:m pay_day?:d due_state? overpaid_advance?:m gross?:m net?:m paid_cash?:m paid_bank?:m "
     "status_counts?:<i>"},
    {"PayrollEvent", "date?:d kind? amount:m method? account?:{name?} by?:@Ref money_id?:i salary_id?:i"},
    {"EmployeeHistory", "employee:@EmployeeRef months:[@PayrollRow] events:[@PayrollEvent]"},
    {"Advance",
     "id:i user:@Ref period_month:ym amount:m allocated?:m returned?:m open?:m date?:d method? "
     "account?:@AccountRef status? created_by?:@Ref money_id?:i comment? void_reason?"},
    {"PayBatchItem", "salary_id:i ok:b error?:{code? message?} row?:@PayrollRow payment?:@MoneyRecord"},
    {"PayBatchResult", "items:[@PayBatchItem] totals:{amount:m ok:i failed:i} warnings?:[s] preview?:b"},
    {"AttendanceRow", "date name first_in?:t last_out?:t worked?:n late?:n overtime?:n"},
    {"DebtCustomer", "id:i name phone? inn?"},
    {"CustomerDebt",
     "customer:@DebtCustomer debt:m advance?:m overdue?:m due_today?:m not_due?:m days_overdue_max?:i "
     "next_due_date?:d open_orders?:i credit_limit?:m manager?:@Ref orders_total?:m paid?:m unknown_due?:m"},
    {"DebtOrder",
     "order_id:i number customer?:@Ref created_at?:t total:m paid:m debt:m payment_status? "
     "payment_due_date?:d due_state? days_overdue?:i due_source? status? is_archived?:b ready_date?:d "
     "agreed_advance?:m advance_due_date?:d advance_paid?:m aging? aging_bucket?"},
    {"DueChange", "old_date?:d new_date?:d reason? changed_by?:@Ref created_at?:t"},
    {"CustomerDebtDetail",
     "summary:@CustomerDebt customer?:@DebtCustomer aging_buckets?:@AgingBuckets aging?:@AgingBuckets "
     "orders:[@DebtOrder] payments:[@MoneyRecord]"},
    {"DebtSupplier", "id:i name phone? inn?"},
    {"SupplierDebt",
     "supplier:@DebtSupplier received?:m paid?:m debt:m advance?:m overdue?:m due_today?:m "
     "unpaid_expenses?:m next_due_date?:d open_pos?:i"},
    {"SupplierPo",
     "purchase_order_id:i number total?:m received_at?:d received_value?:m paid?:m debt:m due_date?:d "
     "due_state? payment_status? payable?:b status?"},
    {"SupplierExpense", "id:i amount:m paid?:m remaining?:m due_date?:d description? status? payable?:b"},
    {"SupplierDebtDetail",
     "summary:@SupplierDebt supplier?:@DebtSupplier pos:[@SupplierPo] expenses:[@SupplierExpense] "
     "payments:[@MoneyRecord]"},
};

// Supplies both paySalary and returnAdvance, which also share kPayBody. full adds method and
// comment, the two keys that kPayBody marks with a question mark, so draft and string must be
// changed together.
PayDraft payDraft(bool full)
{
    PayDraft d;
    d.account = AccountRef{AccountType::Bank, 12, {}};
    // Parsed from text because the amount has a fraction; the other sample amounts in this group
    // are whole. The .50 would reveal a step that rounds or drops the decimals, and its last zero
    // one that trims them.
    d.amount = Money::parse(u"1500.50");
    d.date = QDate(2025, 3, 5);
    if (full) {
        // Card differs from the Bank type of the account above, so the body shows whether the
        // method comes from this field or is derived from the account.
        d.method = PayMethod::Card;
        d.comment = QStringLiteral("Mart");
    }
    return d;
}

// Builds the body for giveAdvance. With full off it leaves out method and comment, which that body
// string marks as optional.
AdvanceDraft advanceDraft(bool full)
{
    AdvanceDraft d;
    d.userId = 9;
    d.amount = Money::som(300000);
    d.account = AccountRef{AccountType::Cashbox, 1, {}};
    d.date = QDate(2025, 3, 10);
    // Year and month are two numbers here but one key in the body, period_month:ym, so both must
    // be set. They are also separate from the date: an advance paid on 10 March could count
    // towards another month.
    d.periodYear = 2025;
    d.periodMonth = 3;
    if (full) {
        d.method = PayMethod::Cash;
        d.comment = QStringLiteral("avans");
    }
    return d;
}

// One string for two rows, so the optional keys of a salary payment and of a returned advance
// cannot drift apart. An operation that needs a different body should get its own string, not an
// edit here.
const char *const kPayBody = "account:ak amount:m method?:s date:d comment?";
// Used twice in the answer of payrollMonth, for all pages and for the current one. Here accrued,
// advance_applied, paid and remaining are required, while PayrollRow marks the same four as
// optional, so a single row may lack what the totals must have.
const char *const kPayrollTotals = "{accrued:m advance_applied:m paid:m remaining:m overpaid_advance?:m}";

} // namespace

// Rows take their ids from id by role, such as id.salary, id.advance, id.employee and id.order, so
// a call given the wrong one asks for the wrong path. Each write passes its own testWriteKey and
// has its flag set to true; each GET has it false and passes no key.
std::vector<Op> payrollOps()
{
    // Has to come before the rows, and its records build on one another: EmployeeHistory holds
    // PayrollRow items, and those hold PayrollPayment items.
    addRecords(kPayrollRecords);
    // static keeps the characters alive after the function returns, so a row that holds on to the
    // c_str() pointer stays valid; with a plain local it would dangle. The text is built once, on
    // the first call, and comes out as data:[@PayrollRow] meta:{$page totals?:{...}
    // page_totals?:{...}}, with kPayrollTotals in both places. The last piece closes the brace
    // that meta opens.
    static const std::string monthAnswer = std::string("data:[@PayrollRow] meta:{$page totals?:") + kPayrollTotals +
                                           " page_totals?:" + kPayrollTotals + "}";
    // In payBatch the preview argument is !full, so the short case asks for a preview and the full
    // case for the real payment. Its two lines, 1000 for salary 41 and 2000 for 42, come to 3000,
    // and the different amounts show whether each stays with its own salary. changePaymentDue
    // ignores full, because its body string requires both the date and the reason.
    return {
        {"payrollMonths", {"GET", "/v1/accounting/payroll/months", "year:i", "", false, "data:[@PayrollMonth]"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.payrollMonths(id.year)));)},
        {"payrollMonth", {"GET", "/v1/accounting/payroll/months/{}", "$list", "", false, monthAnswer.c_str()},
         ORV_WIRE_CALL(return answerView(awaitTask(a.payrollMonth(id.year, id.month, listQuery(full))));)},
        {"paySalary", {"POST", "/v1/accounting/payroll/{}/pay", "", kPayBody, true, "data:{row?:@PayrollRow}"},
         ORV_WIRE_CALL(return answerView(awaitTask(
                           a.paySalary(id.salary, payDraft(full), testWriteKey(QStringLiteral("k-pay")))));)},
        {"payBatch",
         {"POST", "/v1/accounting/payroll/pay-batch", "",
          "month:ym account:ak date:d method?:s items:[{salary_id:i amount:m}] preview:b", true,
          "data:@PayBatchResult"},
         ORV_WIRE_CALL(std::vector<PayBatchLine> items{{41, Money::som(1000)}, {42, Money::som(2000)}};
                       return answerView(awaitTask(a.payBatch(
                           id.year, id.month, AccountRef{AccountType::Bank, 3, {}}, id.day,
                           full ? std::optional<PayMethod>(PayMethod::Bank) : std::nullopt, items, !full,
                           testWriteKey(QStringLiteral("k-batch")))));)},
        {"payslipPdf", {"GET", "/v1/accounting/payroll/{}/payslip.pdf", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.payslipPdf(id.salary)); return Json();)},
        {"savePayslipPdf", {"GET", "/v1/accounting/payroll/{}/payslip.pdf", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.savePayslipPdf(id.salary, savePath("payslip.pdf"))); return Json();)},
        {"advances",
         {"GET", "/v1/accounting/payroll/advances", "$list", "", false,
          "data:[@Advance] meta:{$page totals?:{amount:m allocated:m open:m} "
          "page_totals?:{amount:m allocated:m open:m}}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.advances(listQuery(full))));)},
        {"giveAdvance",
         {"POST", "/v1/accounting/payroll/advances", "",
          "user_id:i amount:m account:ak method?:s date:d period_month:ym comment?", true, "data:@Advance"},
         ORV_WIRE_CALL(return answerView(
                           awaitTask(a.giveAdvance(advanceDraft(full), testWriteKey(QStringLiteral("k-adv")))));)},
        {"returnAdvance", {"POST", "/v1/accounting/payroll/advances/{}/return", "", kPayBody, true, "data:@Advance"},
         ORV_WIRE_CALL(return answerView(awaitTask(
                           a.returnAdvance(id.advance, payDraft(full), testWriteKey(QStringLiteral("k-ret")))));)},
        {"voidAdvance", {"POST", "/v1/accounting/payroll/advances/{}/void", "", "reason", true, "data:@Advance"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.voidAdvance(id.advance, testWriteKey(QStringLiteral("k-void")),
                                                                 QStringLiteral("xato"))));)},
        {"employeeHistory",
         {"GET", "/v1/accounting/payroll/employees/{}/history", "year:i", "", false, "data:@EmployeeHistory"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.employeeHistory(id.employee, id.year)));)},
        {"attendance",
         {"GET", "/v1/accounting/attendance", "from:d to:d page:i per_page:i search? late?:i", "", false,
          "data:[@AttendanceRow] meta?:{totals?:{worked?:n late?:n overtime?:n} total_pages?:i last_page?:i}"},
         ORV_WIRE_CALL(AttendanceQuery q; q.from = QDate(2025, 3, 1); q.to = QDate(2025, 3, 31);
                       if (full) {
                           // The query string lists page without a question mark, so full changes
                           // its value to 2 and not whether it is sent. The range of 1 to 31 March
                           // is set before this block and applies in both cases.
                           q.page = 2;
                           // search? is optional in the query string, so this line is what makes
                           // the key appear.
                           q.search = QStringLiteral("Ali");
                           // A bool in the query object but late?:i in the query string, so it has
                           // to be written as an integer and not as true.
                           q.lateOnly = true;
                       } awaitTask(a.attendance(q));
                       return Json();)},
        {"customerDebts",
         {"GET", "/v1/accounting/debts/customers", "$list", "", false, "data:[@CustomerDebt] meta:{$page totals?:{debt?:m advance?:m overdue?:m due_today?:m customers?:i} "
          "page_totals?:{debt?:m advance?:m overdue?:m due_today?:m}}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.customerDebts(listQuery(full))));)},
        {"customerDebt", {"GET", "/v1/accounting/debts/customers/{}", "", "", false, "data:@CustomerDebtDetail"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.customerDebt(id.customer)));)},
        {"supplierDebts",
         {"GET", "/v1/accounting/debts/suppliers", "$list", "", false,
          "data:[@SupplierDebt] meta:{$page totals?:{debt:m due_today:m overdue:m advance:m} "
          "page_totals?:{debt:m overdue:m advance?:m due_today?:m}}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.supplierDebts(listQuery(full))));)},
        {"supplierDebt", {"GET", "/v1/accounting/debts/suppliers/{}", "", "", false, "data:@SupplierDebtDetail"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.supplierDebt(id.supplier)));)},
        {"debtOrders", {"GET", "/v1/accounting/debts/orders", "$list", "", false, 
         "data:[@DebtOrder] meta:{$page totals?:{total?:m paid?:m debt?:m} page_totals?:{total?:m paid?:m debt?:m}}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.debtOrders(listQuery(full))));)},
        {"paymentDueHistory",
         {"GET", "/v1/accounting/orders/{}/payment-due-history", "", "", false, "data:[@DueChange]"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.paymentDueHistory(id.order)));)},
        {"changePaymentDue",
         {"PATCH", "/v1/accounting/orders/{}/payment-due", "", "payment_due_date:d reason", true, "data:@DebtOrder"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.changePaymentDue(id.order, QDate(2025, 4, 30),
                                                                      testWriteKey(QStringLiteral("k-due")),
                                                                      QStringLiteral("kelishildi"))));)},
    };
}

} // namespace orv::test::wire
