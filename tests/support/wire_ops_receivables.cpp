// Collections, installment plans, nettings, reconciliation acts, the finance release and the
// management report as the server's wire documents them.
#include "wire_ops.h"

#include "api/file_save.h"
#include "api/models/collections.h"
#include "api/models/finance_release.h"
#include "api/models/installments.h"
#include "api/models/nettings.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"
#include "write_keys.h"

namespace orv::test::wire {

namespace {

// Holds the named JSON shapes that the receivables contracts refer to as @Name; receivablesOps
// registers them and pairs each request with the shape of its answer. In a shape string, ? marks a
// member that may be absent, a suffix such as :m or :d gives its type, braces nest an object and
// square brackets a list. Adjacent literals join with nothing between them, so the blank that ends
// a line is needed: without it "reason?" and "due_date?:d" would fuse into one word. ReconAct
// repeats the members of ReconActBody beside its optional snapshot, so a change to one belongs in
// both.
const Record kReceivablesRecords[] = {
    {"PackParty", "id:i full_name? name? phone? type? inn? tin? requisites?:<s>"},
    {"DocRef", "id:i number?"},
    {"CollectionOrder", "id:i number debt?:m payment_due_date?:d days_overdue?:i due_state?"},
    {"CollectionReminder",
     "order?:@DocRef stage? channel? status? delivered?:b attempts?:i at?:t scheduled_at?:t error? reason? "
     "due_date?:d schedule_version?:i"},
    {"CollectionLog",
     "at?:t created_at?:t channel? result? comment? by?:@Ref created_by?:@Ref promised_date?:d "
     "promised_amount?:m next_action? next_action_at?:d"},
    {"CollectionItem",
     "id:i customer:@PackParty orders?:[@CollectionOrder] overdue_amount:m debt?:m days_overdue?:i "
     "responsible?:@Ref stage? last_contact_at?:t last_channel? last_result? promised_date?:d "
     "promised_amount?:m promise_broken?:b next_action_at?:d next_action? status? "
     "reminders?:[@CollectionReminder] logs?:[@CollectionLog] history?:[@CollectionLog] opened_at?:t "
     "closed_at?:t close_reason?"},
    {"InstallmentSettlement", "number date?:d amount:m payment_id?:i"},
    {"InstallmentItem",
     "seq:i due_date:d amount:m paid?:m remaining?:m status? settlements?:[@InstallmentSettlement]"},
    {"InstallmentVersion",
     "id?:i version?:i revision?:i items:[@InstallmentItem] items_count?:i reason? created_by?:@Ref "
     "created_at?:t superseded_at?:t status? total?:m schedule_gap?:m outstanding?:m approval_id?:i"},
    {"InstallmentPlan",
     "order?:{id?:i number? debt?:m} remaining?:m active?:@InstallmentVersion versions:[@InstallmentVersion] "
     "as_of?:d"},
    {"Netting",
     "id:i number kind? customer:@PackParty supplier:@PackParty amount:m date?:d reason? status? "
     "created_by?:@Ref created_at?:t reversal_of?:@DocRef reversed_by?:@DocRef can_reverse?:b approval_id?:i"},
    {"NettingCandidate",
     "customer:@PackParty supplier:@PackParty customer_debt:m supplier_debt:m max_amount:m"},
    {"ReconLine", "date?:d doc? document? description? debit?:m credit?:m balance?:m kind?"},
    {"ReconEvent", "at?:t from? to? by?:@Ref counterparty_closing?:m difference?:m comment?"},
    {"ReconActBody",
     "number? type? counterparty?:@PackParty company?:<s> from?:d period_from?:d to?:d period_to?:d opening?:m "
     "lines?:[@ReconLine] turnover?:{debit?:m credit?:m} closing?:m closing_side? currency? "
     "check?:{ok?:b difference?:m} sign_note?"},
    {"ReconAct",
     "id?:i snapshot?:@ReconActBody number? type? counterparty?:@PackParty company?:<s> from?:d period_from?:d "
     "to?:d period_to?:d opening?:m lines?:[@ReconLine] turnover?:{debit?:m credit?:m} closing?:m "
     "closing_side? currency? check?:{ok?:b difference?:m} sign_note? status? counterparty_closing?:m "
     "difference?:m comment? created_by?:@Ref created_at?:t stale?:b current_closing?:m snapshot_ok?:b "
     "events?:[@ReconEvent]"},
    {"ReleaseCheck", "code message?"},
    {"FinanceApprovalRow",
     "order?:{id?:i number? manager?:@Ref total?:m status?} order_id?:i order_number? customer:@PackParty "
     "agreed_advance?:m paid:m shortfall?:m customer_debt?:m credit_exposure?:m credit_limit?:m overdue?:m "
     "days_overdue?:i finance_status? blocked?:{reason? until?:d by?:@Ref} checks?:[@ReleaseCheck] "
     "can_release?:b manager?:@Ref order_total?:m customer_advance?:m"},
    {"ManagementReport",
     "from?:d to?:d label? "
     "by_manager:[{manager?:@Ref sales:m orders?:i receipts:m debt:m commission?:m commission_hidden?:b}] "
     "by_customer:[{customer:@PackParty receipts:m debt_start:m debt_end:m debt_change?:m}] "
     "by_method:[{method label? amount:m count?:i}] totals?:{sales?:m receipts?:m debt_end?:m} "
     "dso?:{value?:n basis?:{avg_ar?:m credit_sales?:m days?:i} note?} notes?:<s> generated_at?:t"},
};

// Builds the log entry that the logCollection op posts. Channel, result and next action date are
// set in both variants because the body contract lists them without a ?. The four optional
// members, promised_date, promised_amount, next_action and comment, are filled only when full is
// true, so the two variants cover the smallest and the largest body.
CollectionLogDraft logDraft(bool full)
{
    CollectionLogDraft d;
    d.channel = QStringLiteral("call");
    d.result = QStringLiteral("Javob yoʻq");
    // Stays outside the full branch, since the contract requires next_action_at:d. The draft holds
    // a QDateTime while the contract asks for a date, so midnight is only a filler and 2025-03-10
    // is the part that counts.
    d.nextActionAt = QDateTime(QDate(2025, 3, 10), QTime(0, 0));
    // A new optional member of the body belongs inside this branch. Set outside it, the short
    // variant would no longer cover a request without that member.
    if (full) {
        // The promised day, 9 March, is one day before the next action on 10 March, so the two
        // dates can be told apart in the request.
        d.promisedDate = QDateTime(QDate(2025, 3, 9), QTime(0, 0));
        // The amount is set together with the promised date, so the full request carries both
        // halves of a promise, although the contract marks each of them optional on its own.
        d.promisedAmount = Money::som(500);
        d.nextAction = QStringLiteral("qayta qoʻngʻiroq");
        d.comment = QStringLiteral("kechqurun");
    }
    return d;
}

// Builds the one netting that createNetting posts. It takes no full flag because the body
// contract, customer_id, supplier_id, amount, date and reason, has no optional member, so both
// variants post the same content. If the body gains an optional member, this function needs a flag
// in the way logDraft has one.
NettingDraft nettingDraft()
{
    NettingDraft d;
    // Keep the customer and supplier ids different, here 7 and 8: with equal numbers, an exchange
    // of the two in the request body could not be seen.
    d.customerId = 7;
    d.supplierId = 8;
    d.amount = Money::som(400);
    // Midnight is again a filler, because the contract has date:d and no time of day.
    d.date = QDateTime(QDate(2025, 3, 5), QTime(0, 0));
    d.reason = QStringLiteral("oʻzaro");
    return d;
}

} // namespace

// Registers the record shapes, then returns one Op for each client call. An Op holds a name, an
// endpoint row and a call. The row reads method, path, query, body, a boolean and the answer, with
// {} in the path where a value is filled in. The boolean is true exactly in the rows whose call
// passes a testWriteKey, so adding or dropping a key means changing both places. Inside a call, a
// is the client, id holds the sample values and full selects the variant.
std::vector<Op> receivablesOps()
{
    // Comes before the list so that names such as @CollectionItem are registered by the time a
    // caller receives an op that uses them. It runs again on each call of this function.
    addRecords(kReceivablesRecords);
    // The four $list reads return answerView of their answer; the other calls await theirs and
    // hand back a plain Json(). Client arguments do not follow the body order: createReconAct
    // takes from, id, key, to and type, while its contract lists type first. With full false,
    // saveInstallments passes an empty item list, as items itself is required, and updateReconAct
    // passes an empty comment and no closing amount. The four finance-approval writes have an
    // empty answer contract and are wrapped in finished() before being awaited.
    return {
        {"collections",
         {"GET", "/v1/accounting/collections", "$list", "", false,
          "data:[@CollectionItem] meta:{$page totals?:{overdue_amount?:m} page_totals?:{overdue_amount?:m} "
          "summary?:{open?:i overdue_amount?:m mine?:i promises_due?:i}}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.collections(listQuery(full))));)},
        {"collection", {"GET", "/v1/accounting/collections/{}", "", "", false, "data:@CollectionItem"},
         ORV_WIRE_CALL(awaitTask(a.collection(id.other)); return Json();)},
        {"assignCollection",
         {"POST", "/v1/accounting/collections/{}/assign", "", "user_id:i", true,
          "data:{collection?:@CollectionItem}"},
         ORV_WIRE_CALL(awaitTask(a.assignCollection(id.other, testWriteKey(QStringLiteral("k-assign")), 501));
                       return Json();)},
        {"logCollection",
         {"POST", "/v1/accounting/collections/{}/log", "",
          "channel result promised_date?:d promised_amount?:m next_action_at:d next_action? comment?", true,
          "data:{collection?:@CollectionItem}"},
         ORV_WIRE_CALL(awaitTask(a.logCollection(id.other, logDraft(full), testWriteKey(QStringLiteral("k-log"))));
                       return Json();)},
        {"installments", {"GET", "/v1/accounting/orders/{}/installments", "", "", false, "data:@InstallmentPlan"},
         ORV_WIRE_CALL(awaitTask(a.installments(id.order)); return Json();)},
        {"saveInstallments",
         {"PUT", "/v1/accounting/orders/{}/installments", "", "items:[{due_date:d amount:m}] reason", true,
          "data:@InstallmentPlan"},
         ORV_WIRE_CALL(std::vector<InstallmentDue> items;
                       if (full) items = {{QDate(2025, 4, 1), Money::som(100)}, {QDate(2025, 5, 1), Money::som(200)}};
                       awaitTask(a.saveInstallments(id.order, testWriteKey(QStringLiteral("k-inst")), items,
                                                    QStringLiteral("kelishuv")));
                       return Json();)},
        {"nettings", {"GET", "/v1/accounting/nettings", "$list", "", false, 
         "data:[@Netting] meta:{$page totals?:{amount?:m} page_totals?:{amount?:m}}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.nettings(listQuery(full))));)},
        {"nettingCandidates", {"GET", "/v1/accounting/nettings/candidates", "", "", false, "data:[@NettingCandidate]"},
         ORV_WIRE_CALL(awaitTask(a.nettingCandidates()); return Json();)},
        {"createNetting",
         {"POST", "/v1/accounting/nettings", "", "customer_id:i supplier_id:i amount:m date:d reason", true,
          "data:{netting?:@Netting}"},
         ORV_WIRE_CALL(awaitTask(a.createNetting(nettingDraft(), testWriteKey(QStringLiteral("k-net"))));
                       return Json();)},
        {"reverseNetting",
         {"POST", "/v1/accounting/nettings/{}/reverse", "", "reason", true, "data:{netting?:@Netting}"},
         ORV_WIRE_CALL(awaitTask(a.reverseNetting(id.other, testWriteKey(QStringLiteral("k-rev")),
                                                  QStringLiteral("xato")));
                       return Json();)},
        {"reconActs",
         {"GET", "/v1/accounting/reconciliation-acts", "$list", "", false, "data:[@ReconAct] meta:{$page}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.reconActs(listQuery(full))));)},
        {"reconAct", {"GET", "/v1/accounting/reconciliation-acts/{}", "", "", false, "data:@ReconAct"},
         ORV_WIRE_CALL(awaitTask(a.reconAct(id.other)); return Json();)},
        {"reconActPreview",
         {"GET", "/v1/accounting/reconciliation-acts/preview", "type id:i from:d to:d", "", false, "data:@ReconAct"},
         ORV_WIRE_CALL(awaitTask(a.reconActPreview(QDate(2025, 1, 1), id.customer, QDate(2025, 3, 31),
                                                   QStringLiteral("customer")));
                       return Json();)},
        {"createReconAct",
         {"POST", "/v1/accounting/reconciliation-acts", "", "type id:i from:d to:d", true, "data:@ReconAct"},
         ORV_WIRE_CALL(awaitTask(a.createReconAct(QDate(2025, 1, 1), 7, testWriteKey(QStringLiteral("k-act")),
                                                  QDate(2025, 3, 31), QStringLiteral("customer")));
                       return Json();)},
        {"updateReconAct",
         {"PATCH", "/v1/accounting/reconciliation-acts/{}", "", "status counterparty_closing?:m comment?", true,
          "data:@ReconAct"},
         ORV_WIRE_CALL(awaitTask(a.updateReconAct(id.other, full ? QStringLiteral(" rozi ") : QString(),
                                                  full ? std::optional<Money>(Money::som(300)) : std::nullopt,
                                                  testWriteKey(QStringLiteral("k-actu")), ReconStatus::Disputed));
                       return Json();)},
        {"reconActPdf", {"GET", "/v1/accounting/reconciliation-acts/{}/pdf", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.reconActPdf(id.other)); return Json();)},
        {"saveReconActPdf", {"GET", "/v1/accounting/reconciliation-acts/{}/pdf", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.saveReconActPdf(id.other, savePath("act.pdf"))); return Json();)},
        {"financeApprovals",
         {"GET", "/v1/accounting/finance-approvals", "$list", "", false,
          "data:[@FinanceApprovalRow] meta:{$page counts?:{pending?:i blocked?:i} "
          "policy?:{debt_basis? note? can_exception?:b exception_days?:i}}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.financeApprovals(listQuery(full))));)},
        {"releaseOrder",
         {"POST", "/v1/accounting/finance-approvals/{}/release", "", "exception_reason? exception_until?:d", true, ""},
         ORV_WIRE_CALL(awaitTask(finished(a.releaseOrder(
                           id.order, full ? std::optional<QString>(QStringLiteral(" ishonch ")) : std::nullopt,
                           full ? std::optional<QDate>(QDate(2025, 3, 12)) : std::nullopt,
                           testWriteKey(QStringLiteral("k-rel")))));
                       return Json();)},
        {"blockOrder", {"POST", "/v1/accounting/finance-approvals/{}/block", "", "reason", true, ""},
         ORV_WIRE_CALL(awaitTask(finished(
                           a.blockOrder(id.order, testWriteKey(QStringLiteral("k-block")), QStringLiteral("qarz"))));
                       return Json();)},
        {"unblockOrder", {"POST", "/v1/accounting/finance-approvals/{}/unblock", "", "", true, ""},
         ORV_WIRE_CALL(awaitTask(finished(a.unblockOrder(id.order, testWriteKey(QStringLiteral("k-unblock")))));
                       return Json();)},
        {"askManager", {"POST", "/v1/accounting/finance-approvals/{}/question", "", "text", true, ""},
         ORV_WIRE_CALL(awaitTask(finished(
                           a.askManager(id.order, testWriteKey(QStringLiteral("k-ask")), QStringLiteral("qachon?"))));
                       return Json();)},
        {"managementReport",
         {"GET", "/v1/accounting/reports/management", "from:d to:d", "", false, "data:@ManagementReport"},
         ORV_WIRE_CALL(awaitTask(a.managementReport(QDate(2025, 3, 1), QDate(2025, 3, 31))); return Json();)},
    };
}

} // namespace orv::test::wire
