// Accountable advances, cash handovers, expense templates and attachments as the server's wire
// documents them.
#include "wire_ops.h"

#include "api/file_save.h"
#include "api/models/accountable_advances.h"
#include "api/models/attachments.h"
#include "api/models/cash_handovers.h"
#include "api/models/expense_templates.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"
#include "write_keys.h"

namespace orv::test::wire {

namespace {

// Lists the operations on employee advances, cash handovers, expense templates and attachments,
// each with its wire shape and a client call that triggers it. opsOps registers the record shapes
// first and then returns rows whose answers point at them by @Name. The builders turn full into a
// short or a complete draft, and kCash is the account shared by the calls that move advance money.
// Just the three paged lists, of advances, handovers and templates, return a view of what was
// read; the other calls await the request and return an empty Json.
const Record kOpsRecords[] = {
    {"AccountableItem",
     "id?:i expense_category?:@Ref category?:@Ref expense_category_id?:i expense_category_name? amount:m "
     "description? kind? voided_at?:t status? receipt_date?:d date?:d created_at?:t void_reason?"},
    {"AccountableMove", "kind number? amount:m date?:d account?:@Ref status? payment_id?:i"},
    {"AccountableAdvance",
     "id:i number employee?:@Ref employee_id?:i employee_name? issued?:m amount?:m purpose? due_date?:d "
     "date?:d created_at?:t account?:@AccountRef status? reported?:m reported_amount?:m returned?:m "
     "returned_amount?:m balance?:m overdue?:b days_overdue?:i items?:[@AccountableItem] "
     "moves?:[@AccountableMove] status_label? reimbursed?:m created_by?:@Ref comment?"},
    {"CashHandover",
     "id:i number holder?:@Ref received_by?:@Ref customer?:@Ref customer_id?:i customer_name? "
     "order?:{id?:i number? name?} order_id?:i order_number? amount:m received_at?:t age_days?:i comment? "
     "status? debt_policy? debt_policy_label? debt_reduced?:b cashbox?:@Ref cashbox_id?:i cashbox_name? "
     "counted_amount?:m reject_reason? status_label? accepted_by?:@Ref accepted_at?:t rejected_by?:@Ref"},
    {"TemplatePeriod", "period due_date?:d amount:m status? run?:{expense_id?:i}"},
    {"ExpenseTemplate",
     "id:i name? category?:@Ref category_id?:i category_name? supplier?:@Ref supplier_id?:i supplier_name? "
     "amount:m day_of_month?:i start_month end_month? prepaid?:{total?:m months?:i remaining?:m paid?:m} "
     "active?:b status? description? posted_count?:i documents_count?:i recognized_total?:m revision?:i "
     "cancel_reason? schedule?:[@TemplatePeriod] last_period?"},
    {"Attachment",
     "id:i file_name? name? kind? kind_label? unconfirmed?:b mime? size?:i sha256? version?:i series_id? "
     "replaces_id?:i is_latest?:b uploaded_by?:@Ref uploaded_at?:t created_at?:t deleted_at?:t "
     "deleted_by?:@Ref delete_reason? source? comment? scan_status?"},
};

// Puts the advance under an advance key that may be missing. The five writes on advances answer
// this way, while reading a single advance gives data:@AccountableAdvance with no wrapper, so the
// two strings are not interchangeable.
#define ORV_WIRE_ADVANCE_ANSWER "data:{advance?:@AccountableAdvance}"
// The same wrapping for a handover, used by create, accept and reject. The list instead answers
// with bare @CashHandover items in an array.
#define ORV_WIRE_HANDOVER_ANSWER "data:{handover?:@CashHandover}"

// Cashbox 1, with the last member left empty. Giving, returning and reimbursing an advance all
// read this constant, so a change here alters three bodies. acceptHandover passes its cashbox as
// the bare number 1, since its body asks for cashbox_id:i and not for an account.
const AccountRef kCash{AccountType::Cashbox, 1, {}};

// Builds the advance for giveAccountable. full changes the comment alone, because comment? is the
// one optional key in that body string; the other fields are filled in both cases.
AccountableDraft accountableDraft(bool full)
{
    AccountableDraft d;
    d.employeeId = 9;
    d.amount = Money::som(300);
    d.purpose = QStringLiteral("pichoq");
    // The field is a QDateTime although the body wants a plain date, due_date:d, so 20 March is
    // the day that must come out. No time zone is given, so Qt takes it as local time. Midnight is
    // the sensitive hour: turned into UTC on a machine east of Greenwich, it would fall on 19
    // March.
    d.dueDate = QDateTime(QDate(2025, 3, 20), QTime(0, 0));
    d.account = kCash;
    // The blanks around tez are part of the sample and give the call untrimmed text; tidying them
    // away would lose that case. With full off the comment is a null QString.
    d.comment = full ? QStringLiteral(" tez ") : QString();
    return d;
}

// Builds the body for createHandover, where order_id? and comment? are the optional keys and also
// the two fields that depend on full. Customer, amount and time are filled in both cases.
HandoverDraft handoverDraft(bool full)
{
    HandoverDraft d;
    d.customerId = 7;
    // With full off orderId stays at its default, which is the case of cash taken from a customer
    // with no order named.
    if (full)
        d.orderId = 12;
    // acceptHandover passes the same 900 as its counted amount, so the two samples describe a
    // count that agrees with what was handed over. Change one and the other should follow.
    d.amount = Money::som(900);
    // Here the time of day matters, since the body wants received_at:t. 09:05 has a one-digit hour
    // and a one-digit minute, so a lost leading zero would show. Qt reads the value as local time,
    // so its UTC form depends on the zone of the machine.
    d.receivedAt = QDateTime(QDate(2025, 3, 5), QTime(9, 5));
    d.comment = full ? QStringLiteral("naqd") : QString();
    return d;
}

// Serves both createExpenseTemplate and updateExpenseTemplate, whose body strings differ: the
// update has no prepaid group, though a full draft carries one. The same draft must therefore come
// out with prepaid in the first body and without it in the second.
ExpenseTemplateDraft templateDraft(bool full)
{
    ExpenseTemplateDraft d;
    d.categoryId = 4;
    d.amount = Money::som(1000);
    d.dayOfMonth = 5;
    // A month is held as text, year first and a two-digit month, with no day in it. The day is
    // kept apart in dayOfMonth.
    d.startMonth = QStringLiteral("2025-03");
    if (full) {
        d.name = QStringLiteral("Ijara");
        d.supplierId = 8;
        // With full off no end month is set, although end_month stands in both body strings
        // without a question mark. supplier_id is in the same position.
        d.endMonth = QStringLiteral("2025-12");
        // 3000 over the 3 months on the next line makes 1000 a month, the same as amount, so the
        // sample adds up. The create body nests total and months in one prepaid object, so set
        // both fields or neither.
        d.prepaidTotal = Money::som(3000);
        d.prepaidMonths = 3;
        d.description = QStringLiteral("ofis");
    }
    return d;
}

} // namespace

// Placeholders in a path and arguments in the call must stay in step. voidAccountableItem has two,
// filled by id.other for the advance and 3 for the item. Listing and uploading attachments also
// have two, and AttachmentOwner brings a word and an id: expense with id.other, or money with
// id.entry. Each row that is not a GET passes a testWriteKey and has its flag set to true. The
// keys k-acc, for giving an advance, and k-acc2, for accepting a handover, look alike but must
// stay distinct.
std::vector<Op> opsOps()
{
    // Must precede the rows, which name shapes such as @CashHandover and @Attachment. The records
    // also refer to one another: an advance holds lists of @AccountableItem and @AccountableMove.
    addRecords(kOpsRecords);
    // Rows may share a method and path. updateExpenseTemplate and cancelExpenseTemplate both PATCH
    // one template and differ in the body: the edit sends the template's fields, the cancellation
    // sends active and cancel_reason. attachmentDownload and saveAttachment use the same GET, but
    // the second is given a savePath to write to. uploadAttachment sends multipart, not JSON keys,
    // and full decides whether its optional texts and the number 5 are present. deleteAttachment
    // has an empty answer string, hence finished(...).
    return {
        {"accountableAdvances",
         {"GET", "/v1/accounting/accountable-advances", "$list", "", false,
          "data:[@AccountableAdvance] meta:{$page totals?:{issued?:m balance?:m} page_totals?:{issued?:m balance?:m} "
          "summary?:{open_count?:i debt_total?:m overdue_count?:i overdue_total?:m owed_total?:m}}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.accountableAdvances(listQuery(full))));)},
        {"accountableAdvance", {"GET", "/v1/accounting/accountable-advances/{}", "", "", false,
                                "data:@AccountableAdvance"},
         ORV_WIRE_CALL(awaitTask(a.accountableAdvance(id.other)); return Json();)},
        {"giveAccountable",
         {"POST", "/v1/accounting/accountable-advances", "", "employee_id:i amount:m purpose due_date:d account comment?",
          true, ORV_WIRE_ADVANCE_ANSWER},
         ORV_WIRE_CALL(awaitTask(a.giveAccountable(accountableDraft(full), testWriteKey(QStringLiteral("k-acc"))));
                       return Json();)},
        {"reportAccountable",
         {"POST", "/v1/accounting/accountable-advances/{}/report", "",
          "items:[{expense_category_id:i amount:m description? kind}]", true, ORV_WIRE_ADVANCE_ANSWER},
         ORV_WIRE_CALL(AccountableReportItem item; item.expenseCategoryId = 4; item.amount = Money::som(100);
                       item.description = full ? QStringLiteral("chek") : QString();
                       awaitTask(a.reportAccountable(id.other, {item}, testWriteKey(QStringLiteral("k-rep"))));
                       return Json();)},
        {"returnAccountable",
         {"POST", "/v1/accounting/accountable-advances/{}/return", "", "amount:m account", true,
          ORV_WIRE_ADVANCE_ANSWER},
         ORV_WIRE_CALL(awaitTask(a.returnAccountable(id.other, kCash, Money::som(50),
                                                     testWriteKey(QStringLiteral("k-ret"))));
                       return Json();)},
        {"reimburseAccountable",
         {"POST", "/v1/accounting/accountable-advances/{}/reimburse", "", "amount:m account", true,
          ORV_WIRE_ADVANCE_ANSWER},
         ORV_WIRE_CALL(awaitTask(a.reimburseAccountable(id.other, kCash, Money::som(50),
                                                        testWriteKey(QStringLiteral("k-reim"))));
                       return Json();)},
        {"voidAccountableItem",
         {"POST", "/v1/accounting/accountable-advances/{}/items/{}/void", "", "reason", true,
          ORV_WIRE_ADVANCE_ANSWER},
         ORV_WIRE_CALL(awaitTask(a.voidAccountableItem(id.other, 3, testWriteKey(QStringLiteral("k-voidi")),
                                                       QStringLiteral("xato")));
                       return Json();)},
        {"cashHandovers",
         {"GET", "/v1/accounting/cash-handovers", "$list", "", false,
          "data:[@CashHandover] meta:{$page totals?:{amount?:m} page_totals?:{amount?:m} "
          "summary?:{pending_count?:i pending_amount?:m} policy? policy_label? can_accept?:b}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.cashHandovers(listQuery(full))));)},
        {"createHandover",
         {"POST", "/v1/accounting/cash-handovers", "", "customer_id:i order_id?:i amount:m received_at:t comment?",
          true, ORV_WIRE_HANDOVER_ANSWER},
         ORV_WIRE_CALL(awaitTask(a.createHandover(handoverDraft(full), testWriteKey(QStringLiteral("k-ho"))));
                       return Json();)},
        {"acceptHandover",
         {"POST", "/v1/accounting/cash-handovers/{}/accept", "", "cashbox_id:i counted_amount:m", true,
          ORV_WIRE_HANDOVER_ANSWER},
         ORV_WIRE_CALL(awaitTask(a.acceptHandover(id.other, 1, Money::som(900), testWriteKey(QStringLiteral("k-acc2"))));
                       return Json();)},
        {"rejectHandover",
         {"POST", "/v1/accounting/cash-handovers/{}/reject", "", "reason", true, ORV_WIRE_HANDOVER_ANSWER},
         ORV_WIRE_CALL(awaitTask(a.rejectHandover(id.other, testWriteKey(QStringLiteral("k-rej")),
                                                  QStringLiteral("kam")));
                       return Json();)},
        {"expenseTemplates",
         {"GET", "/v1/accounting/expense-templates", "$list", "", false,
          "data:[@ExpenseTemplate] meta:{$page totals?:{amount?:m} page_totals?:{amount?:m}}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.expenseTemplates(listQuery(full))));)},
        {"expenseTemplate", {"GET", "/v1/accounting/expense-templates/{}", "", "", false, "data:@ExpenseTemplate"},
         ORV_WIRE_CALL(awaitTask(a.expenseTemplate(id.other)); return Json();)},
        {"createExpenseTemplate",
         {"POST", "/v1/accounting/expense-templates", "",
          "name? category_id:i supplier_id amount:m day_of_month:i start_month end_month "
          "prepaid:{total:m months:i} description?",
          true, "data:@ExpenseTemplate"},
         ORV_WIRE_CALL(awaitTask(a.createExpenseTemplate(templateDraft(full), testWriteKey(QStringLiteral("k-tpl"))));
                       return Json();)},
        {"updateExpenseTemplate",
         {"PATCH", "/v1/accounting/expense-templates/{}", "",
          "name? category_id:i supplier_id amount:m day_of_month:i start_month end_month description?", true,
          "data:@ExpenseTemplate"},
         ORV_WIRE_CALL(awaitTask(a.updateExpenseTemplate(id.other, templateDraft(full),
                                                         testWriteKey(QStringLiteral("k-tplu"))));
                       return Json();)},
        {"cancelExpenseTemplate",
         {"PATCH", "/v1/accounting/expense-templates/{}", "", "active:b cancel_reason", true, "data:@ExpenseTemplate"},
         ORV_WIRE_CALL(awaitTask(a.cancelExpenseTemplate(id.other, testWriteKey(QStringLiteral("k-tplc")),
                                                         QStringLiteral("tugadi")));
                       return Json();)},
        {"attachments",
         {"GET", "/v1/accounting/{}/{}/attachments", "include_deleted?:i", "", false,
          "data:[@Attachment] meta?:{evidence?:{bank_confirmed?:b bank_lines?:[{amount:m date?:d doc_number?}]}}"},
         ORV_WIRE_CALL(awaitTask(a.attachments(AttachmentOwner{QStringLiteral("expense"), id.other}, full));
                       return Json();)},
        {"uploadAttachment",
         {"POST", "/v1/accounting/{}/{}/attachments", "", "multipart", true, "data:@Attachment"},
         ORV_WIRE_CALL(awaitTask(a.uploadAttachment(
                           AttachmentOwner{QStringLiteral("money"), id.entry}, QByteArray("%PDF-1.4"),
                           full ? QStringLiteral("chek") : QString(), QStringLiteral("chek.pdf"),
                           testWriteKey(QStringLiteral("k-up")), full ? QStringLiteral("receipt") : QString(),
                           QStringLiteral("application/pdf"), full ? std::optional<qint64>(5) : std::nullopt));
                       return Json();)},
        {"attachmentDownload", {"GET", "/v1/accounting/attachments/{}/download", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.attachmentDownload(id.other)); return Json();)},
        {"saveAttachment", {"GET", "/v1/accounting/attachments/{}/download", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.saveAttachment(id.other, savePath("attachment.pdf"))); return Json();)},
        {"deleteAttachment", {"DELETE", "/v1/accounting/attachments/{}", "", "reason?", true, ""},
         ORV_WIRE_CALL(awaitTask(finished(a.deleteAttachment(id.other, testWriteKey(QStringLiteral("k-del")),
                                                             full ? QStringLiteral(" eski ") : QString())));
                       return Json();)},
    };
}

} // namespace orv::test::wire
