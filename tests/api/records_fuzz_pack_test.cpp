// The receivables and operations records (advances, handovers, attachments, collections, finance,
// installments, netting, reconciliation acts, audit and two-factor, expense templates) meet
// generated and mutated JSON: only an unreadable amount may stop them.
#include "money/firm_clock.h"
#include "api/models/accountable_advances.h"
#include "api/models/cash_handovers.h"
#include "api/models/attachments.h"
#include "api/models/collections.h"
#include "api/models/finance_release.h"
#include "api/models/installments.h"
#include "api/models/nettings.h"
#include "api/models/security_records.h"
#include "api/models/expense_templates.h"
#include "json_fuzz.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace records_fuzz_pack_test {

using namespace orv;
using namespace orv::test;

namespace {

// Shared by the three tests of this file, which pass it to expectRobust after their table.
constexpr int kRounds = 500;

// Lets a lambda report a value that was read without an exception but breaks a rule, such as a
// negative debt or versions in the wrong order. The message is the only trace of which rule it
// was.
void require(bool ok, const char *what)
{
    if (!ok)
        throw std::logic_error(what);
}

// A party in an awkward but valid form, used alone and inside three larger samples. The tax number
// appears twice with different values, once padded with spaces, and the requisites mix strings
// with a number and a nested object. A change here therefore alters the collection, approval and
// netting samples too.
const char *kParty =
    R"({"id":1,"type":"customer","name":"MChJ Alfa","full_name":"x","phone":"+998 90","inn":" 301 ",
        "address":"T",
        "requisites":{"inn":"302","bank":"Kapital","mfo":77,"nested":{"a":1}}})";

} // namespace

// Joins the records around money handed out, money taken in, files attached to it and the chasing
// of debts. CollectionItem is the largest, as it contains an order, a reminder and a log entry of
// its own.
TEST(RecordsFuzz, AdvancesAttachmentsAndCollections)
{
    // Built at run time because the party text is spliced in as the value of customer. The table
    // keeps only a pointer to the characters, so the string must stay in scope until expectRobust
    // returns. The overdue part, 100, is smaller than the whole debt of 150, so the two cannot be
    // confused unnoticed by a reader of the sample.
    const std::string collection =
        std::string(R"({"id":4,"customer":)") + kParty +
        R"(,"orders":[{"id":7,"number":"B-7","debt":"100","payment_due_date":"2024-03-01","days_overdue":4}],
            "overdue_amount":"100","debt":"150","days_overdue":4,"responsible":{"id":3,"full_name":"M"},
            "stage":"call","last_contact_at":"2024-03-04","last_channel":"phone","last_result":"promise",
            "promised_date":"2024-03-10","promised_amount":"50","promise_broken":false,
            "next_action_at":"2024-03-08","next_action":"call","status":"open",
            "reminders":[{"order":{"id":7,"number":"B-7"},"stage":"d3","channel":"sms","status":"failed",
              "delivered":false,"attempts":2,"at":"2024-03-04","error":"e"}],
            "logs":[{"at":"2024-03-04","channel":"phone","result":"promise","comment":"c",
            "by":{"full_name":"M"},
              "promised_date":"2024-03-10","promised_amount":"50","next_action":"call"}]})";
    // AttachmentList is read from the whole envelope, data and meta together, because the bank
    // evidence sits under meta. That evidence holds an amount, which is why this entry lacks the
    // nothingAllowed that a single Attachment has.
    expectRobust(
        {
            {"AccountableItem",
             R"({"id":1,"expense_category":{"id":2,"name":"Yoqilgʻi"},"expense_category_id":2,
                 "expense_category_name":"x","amount":"50","description":"d","kind":"expense",
                 "status":"active",
                 "voided_at":null,"receipt_date":"2024-03-05","void_reason":""})",
             [](const Json &j) { (void)AccountableItem::fromJson(j).voided(); }},
            {"AccountableMove",
             R"({"kind":"issue","number":"K-1","amount":"100","date":"2024-03-01","account":{"id":1,
                 "name":"K"}})",
             [](const Json &j) { AccountableMove::fromJson(j); }},
            {"AccountableAdvance",
             R"({"id":3,"number":"HA-3","employee":{"id":4,"full_name":"A"},"employee_id":4,
                 "employee_name":"A",
                 "issued":"100","amount":"100","purpose":"p","due_date":"2024-03-10","date":"2024-03-01",
                 "account":"cashbox:1","status":"open","reported":"40","returned":"10","balance":"50",
                 "overdue":false,"days_overdue":0,"items":[{"amount":"40"}],"moves":[{"kind":"issue",
                 "amount":"100"}],
                 "reimbursed":"0"})",
             [](const Json &j) {
                 // The sample adds up: 100 issued, less 40 reported and 10 returned, leaves a
                 // balance of 50. overdueAt gets the current time, so its answer can depend on the
                 // day of the run; it is called but not compared with anything.
                 const AccountableAdvance a = AccountableAdvance::fromJson(j);
                 // What the employee owes and what is owed to the employee are two separate
                 // figures, and neither may go below zero whatever sign a mutated balance has. A
                 // negative one would state the debt of the other side.
                 require(!a.debt().isNegative() && !a.owedToEmployee().isNegative(), "a negative debt");
                 (void)a.closed();
                 (void)a.cancelled();
                 (void)a.overdueAt(QDateTime::currentDateTime());
             }},
            {"CashHandover",
             R"({"id":1,"number":"TP-1","holder":{"id":3,"full_name":"H"},"received_by":null,
                 "customer":{"id":1,"name":"C"},"customer_id":1,"customer_name":"C","order":{"id":7,
                 "number":"B-7"},
                 "order_id":7,"order_number":"B-7","amount":"150","received_at":"2024-03-05T09:00:00",
                 "age_days":1,"comment":"c","status":"pending","debt_policy":"reduce","debt_policy_label":"l",
                 "debt_reduced":true,"cashbox":{"id":1,"name":"K"},"cashbox_id":1,"cashbox_name":"K",
                 "counted_amount":"150","reject_reason":""})",
             [](const Json &j) { (void)CashHandover::fromJson(j).pending(); }},
            {"Attachment",
             R"({"id":1,"file_name":"chek.pdf","name":"x","kind":"receipt","kind_label":"Chek",
                 "unconfirmed":false,
                 "mime":"application/pdf","size":2048,"sha256":"ab","version":2,"series_id":"s1",
                 "replaces_id":1,
                 "is_latest":true,"uploaded_by":{"full_name":"A"},"uploaded_at":"2024-03-05",
                 "deleted_at":null,
                 "deleted_by":null,"delete_reason":"","source":"web","comment":"c"})",
             [](const Json &j) {
                 // The size passed on to sizeLabel comes straight from the document, 2048 in the
                 // sample, so the label also has to cope with whatever number a mutation leaves
                 // there.
                 const Attachment a = Attachment::fromJson(j);
                 (void)a.isPdf();
                 (void)Attachment::sizeLabel(a.size);
             },
             nothingAllowed},
            {"AttachmentList",
             R"({"data":[{"id":1,"file_name":"a.pdf"}],"meta":{"evidence":{"bank_confirmed":true,
                 "bank_lines":[{"amount":"150","date":"2024-03-05","doc_number":"77"}]}}})",
             [](const Json &j) { AttachmentList::fromEnvelope(j); }},
            {"PackParty", kParty,
             [](const Json &j) {
                 // The same JSON is also given to documentRef at the end, which then meets a whole
                 // party with many fields it may have no use for.
                 const PackParty p = PackParty::fromJson(j);
                 // The requisites are shown as pairs of key and text, so an empty text would give
                 // a blank line. The keys id and name are barred because the party has them as
                 // fields of its own. An empty list passes.
                 for (const auto &[key, text] : p.requisites)
                     require(!text.isEmpty() && key != u"id" && key != u"name",
                             "a requisite that should be left out");
                 (void)documentRef(j);
             },
             nothingAllowed},
            {"CollectionOrder",
             R"({"id":7,"number":"B-7","debt":"100","payment_due_date":"2024-03-01","days_overdue":4})",
             [](const Json &j) { CollectionOrder::fromJson(j); }},
            {"CollectionReminder",
             R"({"order":{"id":7,"number":"B-7"},"stage":"d3","channel":"sms","status":"delivered",
                 "delivered":true,
                 "attempts":1,"at":"2024-03-04","scheduled_at":"x","error":null,"reason":"r"})",
             [](const Json &j) {
                 // This sample is a delivered reminder, while the one inside the collection sample
                 // has failed with delivered set to false, so both outcomes are read. The attempt
                 // count and dates are not amounts, hence nothingAllowed.
                 const CollectionReminder r = CollectionReminder::fromJson(j);
                 (void)r.ok();
                 (void)r.failed();
             },
             nothingAllowed},
            {"CollectionLog",
             R"({"at":"2024-03-04","created_at":"x","channel":"phone","result":"promise","comment":"c",
                 "by":{"full_name":"M"},"created_by":"x","promised_date":"2024-03-10","promised_amount":"50",
                 "next_action":"call"})",
             [](const Json &j) { CollectionLog::fromJson(j); }},
            {"CollectionItem", collection.c_str(),
             [](const Json &j) { (void)CollectionItem::fromJson(j).done(); }},
        },
        kRounds);
}

// Holds the records that compare or offset sums: credit release, manager and customer reports,
// payment schedules, netting and reconciliation acts.
TEST(RecordsFuzz, FinanceInstallmentsAndNetting)
{
    // The figures give the questions below something to decide. An exposure of 700 is above the
    // limit of 600, 50 is overdue, and 100 paid does not reach the agreed advance of 300. The
    // shortfall is null, and the manager appears both inside the order and as plain text outside
    // it.
    const std::string approval =
        std::string(
            R"({"order":{"id":7,"number":"B-7","manager":{"full_name":"M"},"total":"1000"},"order_id":7,
            "order_number":"B-7","customer":)") +
        kParty +
        R"(,"agreed_advance":"300","paid":"100","shortfall":null,"customer_debt":"500",
            "credit_exposure":"700",
            "credit_limit":"600","overdue":"50","days_overdue":3,"finance_status":"blocked",
            "blocked":{"reason":"limit"},"checks":[{"code":"LIMIT","message":"m"}],"can_release":false,
            "manager":"x","order_total":"1000","customer_advance":"0"})";
    // The same party stands on both sides, so the supplier carries the type customer and the ids
    // are equal. The reader has to take that as it comes. The sample is not a reversal itself but
    // has been reversed by another document, and can_reverse is null instead of a yes or no.
    const std::string netting =
        std::string(R"({"id":1,"number":"OZ-1","kind":"netting","customer":)") + kParty + R"(,"supplier":)" +
        kParty +
        R"(,"amount":"100","date":"2024-03-05","reason":"r","status":"posted","created_by":{"full_name":"A"},
            "created_at":"2024-03-05","reversal_of":null,"reversed_by":{"id":2,"number":"OZ-2"},
            "can_reverse":null})";
    // Three samples in this table are pointers into strings or constants defined above; the rest
    // are literals. ReleaseCheck is the one entry here without any amount.
    expectRobust(
        {
            {"ReleaseCheck", R"({"code":"LIMIT","message":"Limit oshgan"})",
             [](const Json &j) { ReleaseCheck::fromJson(j); }, nothingAllowed},
            {"FinanceApprovalRow", approval.c_str(),
             [](const Json &j) {
                 // The four questions are asked of one reading, since each works on a different
                 // mix of its fields. Their answers are not checked, as a mutated document can
                 // rightly change any of them.
                 const FinanceApprovalRow r = FinanceApprovalRow::fromJson(j);
                 (void)r.blocked();
                 (void)r.hasOverdue();
                 (void)r.overLimit();
                 (void)r.advanceCovered();
             }},
            {"ManagerFinanceRow",
             R"({"manager":{"id":3,"full_name":"M"},"sales":"1000","orders":4,"receipts":"800","debt":"200",
                 "commission":"50","commission_hidden":false})",
             [](const Json &j) { ManagerFinanceRow::fromJson(j); }},
            {"CustomerDynamicsRow",
             R"({"customer":{"id":1,"name":"C"},"receipts":"100","debt_start":"500","debt_end":"400",
                 "debt_change":null})",
             [](const Json &j) { (void)CustomerDynamicsRow::fromJson(j).change(); }},
            {"MethodReceiptRow", R"({"method":"cash","label":"Naqd","amount":"100","count":3})",
             [](const Json &j) { MethodReceiptRow::fromJson(j); }},
            {"DsoInfo",
             R"({"value":41.5,"basis":{"avg_ar":"1000","credit_sales":"3000","days":30},"note":"n"})",
             [](const Json &j) { (void)DsoInfo::fromJson(j).display(); }},
            {"ManagementReport",
             R"({"from":"2024-03-01","to":"2024-03-31","label":"Mart","by_manager":[{"manager":{"id":1},
                 "sales":"1"}],
                 "by_customer":[{"customer":{"id":1},"receipts":"1"}],"by_method":[{"method":"cash",
                 "amount":"1"}],
                 "totals":{"sales":"1","receipts":"1","debt_end":"0"},"dso":{"value":"12.3"},
                 "notes":{"dso":"n","x":1}})",
             [](const Json &j) {
                 // The period is fixed in code and does not follow the mutated from and to fields.
                 // Adding 30 days to 1 March gives 31 March, the same period as in the sample, and
                 // firmMoment sets the start at midnight.
                 const QDateTime from = firmMoment(QDate(2024, 3, 1), QTime(0, 0));
                 ManagementReport::fromJson(j, from, from.addDays(30));
             }},
            {"InstallmentSettlement", R"({"number":"K-1","date":"2024-03-05","amount":"100"})",
             [](const Json &j) { InstallmentSettlement::fromJson(j); }},
            {"InstallmentItem",
             R"({"seq":1,"due_date":"2024-04-01","amount":"100","paid":"40","remaining":null,
                 "status":"partial",
                 "settlements":[{"number":"K-1","amount":"40"}]})",
             [](const Json &j) { (void)InstallmentItem::fromJson(j).left(); }},
            {"InstallmentVersion",
             R"({"id":2,"version":2,"revision":1,"items":[{"seq":1,"amount":"100"}],"items_count":1,
                 "reason":"r",
                 "created_by":{"full_name":"A"},"created_at":"2024-03-01","superseded_at":null,
                 "status":"active",
                 "total":"100","schedule_gap":"0","outstanding":"60"})",
             [](const Json &j) {
                 // The second argument is true on each run, so this entry tries one setting of it.
                 // In the sample items_count agrees with the single item, but a mutation can make
                 // them differ, or remove the items altogether, and the three calls must still
                 // return.
                 const InstallmentVersion v = InstallmentVersion::fromJson(j, true);
                 (void)v.total();
                 (void)v.paid();
                 (void)v.count();
             }},
            {"InstallmentPlan",
             R"({"order":{"id":7,"debt":"60"},"remaining":"60","active":{"version":2,"items":[{"seq":1,
                 "amount":"60"}]},
                 "versions":[{"version":1},{"version":3},{"version":2}]})",
             [](const Json &j) {
                 // The sample lists versions as 1, 3, 2, so a reader that kept the order of the
                 // document would fail on the very first, unchanged sample. The expected order is
                 // 3, 2, 1.
                 const InstallmentPlan p = InstallmentPlan::fromJson(j);
                 // Starts at 1 because each step looks back at the entry before it; from 0 the
                 // unsigned index would wrap around. Lists of none or one skip the loop. Equal
                 // numbers pass, since mutation can produce duplicates and their order among
                 // themselves is not fixed here.
                 for (std::size_t k = 1; k < p.versions.size(); ++k)
                     require(p.versions[k - 1].version >= p.versions[k].version, "versions not newest first");
                 (void)p.history();
             }},
            {"Netting", netting.c_str(),
             [](const Json &j) {
                 // Both questions depend on fields that are null in the sample, can_reverse and
                 // reversal_of, so they are asked even when the document gives no direct answer.
                 const Netting n = Netting::fromJson(j);
                 (void)n.canReverse();
                 (void)n.isReversal();
             }},
            {"NettingCandidate",
             R"({"customer":{"id":1,"name":"A"},"supplier":{"id":2,"name":"A"},"customer_debt":"100",
                 "supplier_debt":"80","max_amount":"80"})",
             [](const Json &j) { NettingCandidate::fromJson(j); }},
            {"ReconLine",
             R"({"date":"2024-03-05","doc":"B-1","document":"x","description":"d","debit":"100","credit":"0",
                 "balance":"100"})",
             [](const Json &j) { ReconLine::fromJson(j); }},
            {"ReconEvent", R"({"at":"2024-03-05","counterparty_closing":"100","difference":"0"})",
             [](const Json &j) { ReconEvent::fromJson(j); }},
            {"ReconAct",
             R"({"id":3,"number":"AS-3","type":"customer","counterparty":{"id":1,"name":"A",
                 "type":"customer"},
                 "company":{"name":"Firma","inn":"1","empty":" "},"from":"2024-01-01","to":"2024-03-31",
                 "opening":"0","lines":[{"date":"2024-01-05","doc":"B-1","debit":"100","credit":"0",
                 "balance":"100"}],
                 "turnover":{"debit":"100","credit":"0"},"closing":"100","closing_side":"debit",
                 "currency":"UZS",
                 "status":"sent","counterparty_closing":"100","difference":"0","comment":"c",
                 "created_by":{"full_name":"A"},"created_at":"2024-04-01","check":{"ok":true,
                 "difference":"0"},
                 "sign_note":"s","stale":false,"current_closing":"100","snapshot_ok":true,
                 "events":[{"at":"2024-04-01","counterparty_closing":"100"}],
                 "snapshot":{"number":"AS-3","opening":"0","counterparty":{"id":1,"inn":"9"},"lines":[]}})",
             [](const Json &j) { ReconAct::fromJson(j); }},
        },
        kRounds);
}

// Covers the audit trail, salary approval, two-factor sign-in and recurring expenses. The sign-in
// records hold no money at all and so may not throw for any input.
TEST(RecordsFuzz, AuditTwoFactorAndTemplates)
{
    // AuditLogRow has an amount in its details, but as the masked text ***, and is still under
    // nothingAllowed: details are to be carried as they are, not read as money. Its masked flag is
    // false although masked_fields names a field, so hasMask() meets signs that disagree.
    expectRobust(
        {
            {"AuditLogRow",
             R"({"id":1,"action":"money.delete","action_label":"Oʻchirish","actor":{"full_name":"A"},
                 "entity_type":"payment","entity_id":5,"details":{"amount":"***","note":"••••"},
                 "at":"2024-03-05",
                 "created_at":"x","masked":false,"masked_fields":["amount"]})",
             [](const Json &j) { (void)AuditLogRow::fromJson(j).hasMask(); }, nothingAllowed},
            {"SalaryApprovalRow",
             R"({"salary_id":5,"id":6,"employee":{"id":3,"full_name":"A"},"salary_status":"draft",
                 "status":"x",
                 "accrued":"1000","total":"1000","prepared_by":{"id":1,"full_name":"P"},"prepared_by_id":1,
                 "prepared_by_name":"P","revision":2})",
             [](const Json &j) { SalaryApprovalRow::fromJson(j); }},
            {"TotpSetup",
             R"({"secret":"JBSW Y3DP EHPK 3PXP","otpauth_url":"otpauth://totp/x",
                 "pending_expires_at":"2024-03-05"})",
             [](const Json &j) { (void)TotpSetup::fromJson(j).grouped(); }, nothingAllowed},
            {"TotpConfirmResult",
             R"({"recovery_codes":["a-1","b-2"],"token":"t","expires_at":"2024-03-05","user":{"id":1,
                 "full_name":"A"}})",
             [](const Json &j) { (void)TotpConfirmResult::fromJson(j).login(); }, nothingAllowed},
            {"TotpStatus",
             R"({"enabled":true,"enabled_at":"2024-03-05","required":false,"pending_setup":false,
                 "recovery_codes_left":8})",
             [](const Json &j) { TotpStatus::fromJson(j); }, nothingAllowed},
            {"TemplatePeriod",
             R"({"period":"2024-03","due_date":"2024-03-05","amount":"100","status":"posted",
                 "run":{"expense_id":9}})",
             [](const Json &j) { TemplatePeriod::fromJson(j); }},
            {"ExpenseTemplate",
             R"({"id":1,"name":"Ijara","category":{"id":2,"name":"Ijara"},"category_id":2,"category_name":"x",
                 "supplier":null,"supplier_id":3,"supplier_name":"S","amount":"100","day_of_month":5,
                 "start_month":"2024-01","end_month":null,"prepaid":{"total":"1200","months":12,
                 "remaining":"800",
                 "paid":"400"},"active":true,"status":"active","description":"d","posted_count":4,
                 "documents_count":0,"recognized_total":"400","revision":2,"cancel_reason":"",
                 "schedule":[{"period":"2024-01","amount":"100"}]})",
             [](const Json &j) {
                 // The sample is consistent in its sums: 1200 prepaid over 12 months is 100 a
                 // month, and four posted months make the 400 paid and leave 800. The supplier
                 // object is null while supplier_id and supplier_name are filled, so the reader
                 // meets the nested and the flat form in one document.
                 const ExpenseTemplate t = ExpenseTemplate::fromJson(j);
                 (void)t.title();
                 (void)t.cancelled();
             }},
        },
        kRounds);
}

} // namespace records_fuzz_pack_test
