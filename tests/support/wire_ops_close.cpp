// Bank reconciliation, the handovers' summary, the period calendar and the approvals of the two-person
// rule as the server's wire documents them.
#include "wire_ops.h"

#include "api/models/approvals.h"
#include "api/models/bank_recon.h"
#include "api/models/dashboard.h"
#include "api/models/period_close.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"
#include "write_keys.h"

namespace orv::test::wire {

namespace {

// Ties the closing side of accounting to its wire contracts: bank reconciliation, pending
// handovers, locking months, closing days and deciding approvals. The table holds the larger
// answer shapes, some built from others, such as PeriodCheck, which both the day close and the
// month checklist use. closeOps registers them and returns the operations, whose closures run the
// calls later with sample ids. Writes carry a test key, and full decides which optional texts and
// values go along.
const Record kCloseRecords[] = {
    {"ReconUnmatched",
     "line_id:i date:d amount:m direction unmatched?:m age_days?:i doc_number? counterparty?:@Ref category? "
     "reason? owner?:@Ref"},
    {"ReconOutstanding",
     "number date?:d direction amount:m unmatched?:m reason? owner?:@Ref age_days?:i payment_id?:i "
     "operation_type?"},
    {"BankReconciliation",
     "statement_opening?:m statement_closing?:m statement_in?:m statement_out?:m book_opening?:m "
     "book_closing?:m unmatched:[@ReconUnmatched] in_transit?:m fees_unposted?:m difference?:m status "
     "statement_check? statement_lines?:i unmatched_total?:{net?:m} outstanding:[@ReconOutstanding] "
     "outstanding_total?:{net?:m} formula? approved?:{by?:@Ref at?:t} observed_vs_book?:m"},
    {"DashHandovers",
     "total_pending:m count_pending:i by_employee:[{employee:@Ref amount:m count:i max_age_days:i}] policy?"},
    {"PeriodCheck", "code level message count?:i account?"},
    {"DayClose",
     "date:d status closed?:{version?:i by?:@Ref at?:t comment?} changes?:[{field closed?:m now?:m}] "
     "cashboxes:[{id:i name book_eod:m shifts?:i open_shifts?:i counted?:m counted_diff?:m pending_diffs?:i}] "
     "banks:[{id:i name book_eod:m statement_closing?:m statement_diff?:m unmatched_lines?:i}] "
     "totals?:{cash_book?:m bank_book?:m} checks:[@PeriodCheck] blockers?:i can_close?:b warnings?:i "
     "generated_at?:t close_id?:i"},
    {"PeriodYear",
     "locked_until?:d months:[{month:ym status locked_at?:t locked_by? can_lock?:b can_request_unlock?:b}] "
     "pending_unlock?:{approval_id:i subject requested_at?:t} year?:i"},
    {"MonthChecklist", "checks:[@PeriodCheck] blockers?:i warnings?:i month?:ym locked_until?:d"},
    {"ApprovalsSummary", "pending_to_me:i mine_pending:i can_decide?:b"},
    {"Approval",
     "id:i kind kind_label? status revision?:i supersedes_id?:i subject amount?:m amount_hidden?:b "
     "account?:{ref? type? id?:i name?} counterparty?:@CounterpartyRef reason? details?:[s] "
     "requested_by?:@Ref requested_at?:t expires_at?:t decided_by?:@Ref decided_at?:t decision_comment? "
     "result?:{payment_ids?:[i] reopened_months?:[ym]} payload_hash? can_decide?:b can_cancel?:b op? "
     "entity?:{type? key?} currency? consumed_at?:t"},
};

// Gives both reconciliation calls the same account, bank account 3, with the last member left
// value-initialised. The read sends it in the query and the approval in the body, both under the
// key account.
AccountRef reconBank()
{
    return AccountRef{AccountType::Bank, 3, {}};
}

} // namespace

// Returns the closing operations. The month calls pass id.year and id.month as two arguments, yet
// their paths have a single {} for the pair, while periodYear sends the year as a query value.
std::vector<Op> closeOps()
{
    // Registers the shapes before any contract that names them, such as @DayClose or @Approval,
    // reaches the caller.
    addRecords(kCloseRecords);
    // Mind the argument order of approveBankReconciliation: the comment comes before the start
    // date, and the write key stands between the two dates. Its comment is padded text when full
    // and only spaces otherwise, so blank input is tried as well as real text. In lockMonth and
    // closeDay full doubles as acknowledge_warnings, and in decideApproval it is the decision
    // itself, so a true decision goes with the comment "ok" and a false one with none. closeDay
    // sends one observed balance, 1200 on account 3, or an empty list; bank_observed has no
    // question mark, so the contract expects the key either way.
    return {
        {"bankReconciliation",
         {"GET", "/v1/accounting/bank-reconciliation", "account from:d to:d", "", false, "data:@BankReconciliation"},
         ORV_WIRE_CALL(awaitTask(a.bankReconciliation(reconBank(), QDate(2025, 3, 1), QDate(2025, 3, 31)));
                       return Json();)},
        {"approveBankReconciliation",
         {"POST", "/v1/accounting/bank-reconciliations", "", "account from:d to:d comment?", true, ""},
         ORV_WIRE_CALL(awaitTask(finished(a.approveBankReconciliation(
                           reconBank(), full ? QStringLiteral(" tekshirildi ") : QStringLiteral("  "), QDate(2025, 3, 1),
                           testWriteKey(QStringLiteral("k-recon")), QDate(2025, 3, 31))));
                       return Json();)},
        {"dashboardHandovers",
         {"GET", "/v1/accounting/cash-handovers/summary", "", "", false, "data:@DashHandovers"},
         ORV_WIRE_CALL(awaitTask(a.dashboardHandovers()); return Json();)},
        {"periodYear", {"GET", "/v1/accounting/period", "year:i", "", false, "data:@PeriodYear"},
         ORV_WIRE_CALL(awaitTask(a.periodYear(id.year)); return Json();)},
        {"monthChecklist", {"GET", "/v1/accounting/period/months/{}", "", "", false, "data:@MonthChecklist"},
         ORV_WIRE_CALL(awaitTask(a.monthChecklist(id.year, id.month)); return Json();)},
        {"lockMonth",
         {"POST", "/v1/accounting/period/months/{}/lock", "", "reason? acknowledge_warnings:b", true,
          "data:{locked_until?:d month?:ym lock_id?:i}"},
         ORV_WIRE_CALL(awaitTask(a.lockMonth(id.year, id.month, full, testWriteKey(QStringLiteral("k-lock")),
                                             full ? QStringLiteral(" yopildi ") : QString()));
                       return Json();)},
        {"requestUnlock", {"POST", "/v1/accounting/period/months/{}/unlock", "", "reason", true, ""},
         ORV_WIRE_CALL(awaitTask(finished(a.requestUnlock(id.year, id.month, testWriteKey(QStringLiteral("k-unlock")),
                                                         QStringLiteral(" xato "))));
                       return Json();)},
        {"periodDay", {"GET", "/v1/accounting/period/days/{}", "", "", false, "data:@DayClose"},
         ORV_WIRE_CALL(awaitTask(a.periodDay(id.day)); return Json();)},
        {"closeDay",
         {"POST", "/v1/accounting/period/days/{}/close", "",
          "bank_observed:[{bank_account_id:i amount:m}] comment? acknowledge_warnings:b", true, "data:@DayClose"},
         ORV_WIRE_CALL(std::vector<BankObserved> observed;
                       if (full) observed.push_back(BankObserved{3, Money::som(1200)});
                       awaitTask(a.closeDay(id.day, full, observed, full ? QStringLiteral("ok") : QString(),
                                            testWriteKey(QStringLiteral("k-day"))));
                       return Json();)},
        {"approvals",
         {"GET", "/v1/accounting/approvals", "$list", "", false,
          "data:[@Approval] meta:{$page summary?:@ApprovalsSummary kinds?:<s> can_decide?:b}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.approvals(listQuery(full))));)},
        {"approval", {"GET", "/v1/accounting/approvals/{}", "", "", false, "data:@Approval"},
         ORV_WIRE_CALL(awaitTask(a.approval(id.approval)); return Json();)},
        {"approvalsSummary", {"GET", "/v1/accounting/approvals/summary", "", "", false, "data:@ApprovalsSummary"},
         ORV_WIRE_CALL(awaitTask(a.approvalsSummary()); return Json();)},
        {"decideApproval",
         {"POST", "/v1/accounting/approvals/{}/decide", "", "decision comment?", true,
          "data:{result?:{payment_ids?:[i] reopened_months?:[ym]} approval?:@Approval}"},
         ORV_WIRE_CALL(awaitTask(a.decideApproval(id.approval, full, testWriteKey(QStringLiteral("k-decide")),
                                                  full ? std::optional<QString>(QStringLiteral("ok")) : std::nullopt));
                       return Json();)},
        {"cancelApproval", {"POST", "/v1/accounting/approvals/{}/cancel", "", "", true, "data:@Approval"},
         ORV_WIRE_CALL(awaitTask(a.cancelApproval(id.approval, testWriteKey(QStringLiteral("k-cancel"))));
                       return Json();)},
    };
}

} // namespace orv::test::wire
