// The bank statement records (imports, lines, matches, reconciliation) and the day close and period
// lock records meet generated and mutated JSON: only an unreadable amount may stop them.
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/models/bank_recon.h"
#include "api/models/period_close.h"
#include "json_fuzz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace records_fuzz_bank_test {

using namespace orv;
using namespace orv::test;

namespace {

// Shared by both tests in this namespace; more rounds search deeper at the price of a longer run.
constexpr int kRounds = 500;

// Reports a broken rule by throwing, so that it leaves the callback as an exception of a type
// unrelated to amounts and is not mistaken for a permitted amount error.
void require(bool ok, const char *what)
{
    if (!ok)
        throw std::logic_error(what);
}

// Kept apart from the table because of its length. The amount is negative while the direction is
// "out", so the sample itself already tests that decoding drops the sign. It also names the
// account twice, as an object and as bank_account_id, and holds a nested match with its own
// amount, which gives mutation several levels to damage.
const char *kLine =
    R"({"id":11,"account":{"type":"bank","id":2,"name":"Asosiy","ref":"bank:2"},"bank_account_id":2,
        "date":"2024-03-05","doc_date":"2024-03-04","version":3,"value_date":"2024-03-06","direction":"out",
        "amount":"-150.50","matched_amount":"100","status":"partial","match_status":"auto","doc_number":"77",
        "external_id":"e-1","counterparty":{"name":"MChJ","inn":"301"},"counterparty_account":"2020",
        "inn":null,"purpose":"toʻlov","import_id":4,"row_no":12,
        "matches":[{"payment":{"id":5,"number":"K-5","operation_type":"supplier_out","operation_label":"T"},
          "payment_id":5,"payment_number":"K-5","amount":"100","kind":"posted","created_by":{"full_name":"A"},
          "created_at":"2024-03-05T10:00:00Z","unmatched_at":null,"unmatch_reason":null}]})";

} // namespace

// Records that hold amounts leave out the last argument, because an unreadable amount may stop
// them. Row counts, progress, issues, import rows and auto-match results pass nothingAllowed and
// have to survive any input. Keep that split when adding a record: nothingAllowed on one that
// reads amounts would fail on legitimate refusals, and leaving it off elsewhere would hide an
// unexpected one.
TEST(RecordsFuzz, BankStatements)
{
    expectRobust(
        {
            {"ImportRowCounts", R"({"total":10,"valid":8,"rejected":1,"duplicate":1,"committed":0})",
             [](const Json &j) { ImportRowCounts::fromJson(j); }, nothingAllowed},
            {"ImportProgress", R"({"stage":"parse","done":5,"total":null})",
             [](const Json &j) { ImportProgress::fromJson(j); }, nothingAllowed},
            {"ImportIssue", R"({"code":"DUP","level":"warning","message":"Takror"})",
             [](const Json &j) { ImportIssue::fromJson(j); }, nothingAllowed},
            {"ImportValidation",
             R"({"file_account_masked":"**12","bank_signature":"valid","scan":{"status":"clean"},
                 "account_match":true,"currency_ok":null,"period":{"from":"2024-03-01","to":"2024-03-31"},
                 "opening":"10","closing":"20","movements_in":"15","movements_out":"5","balance_check":"ok",
                 "issues":[{"code":"X","level":"blocker"},"plain"]})",
             [](const Json &j) {
                 // needsConsent is given default row counts, so its behaviour varies only with the
                 // mutated validation. The sample's issues include the bare text "plain" to put a
                 // non-object into the list.
                 const ImportValidation v = ImportValidation::fromJson(j);
                 (void)v.needsConsent(ImportRowCounts{});
             }},
            {"BankImport",
             R"({"id":4,"account":{"id":2,"name":"B"},"bank_account_id":2,"status":"parsed","format":"csv",
                 "file_name":"st.csv","sha256":"ab","rows":{"total":2,"valid":2},"progress":{"stage":"done",
                 "done":2},
                 "validation":{"opening":"1","issues":[]},"headers":["Sana","Summa",null],
                 "mapping":{"columns":{"date":"Sana","amount":"Summa"},"debit_is":"negative"},
                 "suggested_mapping":{"date":"Sana","amount":2},"fields":["date","amount"],
                 "sample":[{"row_no":1,"cells":["2024-03-05","10",null]}],"partial_accepted":false,
                 "created_by":{"full_name":"A"},"created_at":"2024-03-05T10:00:00Z","error":null})",
             [](const Json &j) { BankImport::fromJson(j); }},
            {"BankImportRow",
             R"({"row_no":3,"reason":null,"raw":{"Sana":"05.03.2024","Summa":"1 000,50"},
                 "normalized":{"date":"2024-03-05","amount":"1000.50","direction":"in","counterparty":"A",
                 "purpose":"p"}})",
             [](const Json &j) {
                 // Although a row has an amount, nothing may be thrown here: an import row can be
                 // a rejected one whose cells are unreadable, and it still has to be shown. The
                 // accessors are called as well as fromJson, so a bad cell that surfaces only on
                 // access is caught too. The sample keeps "1 000,50" in raw and "1000.50" in
                 // normalized, two spellings of one sum.
                 const BankImportRow r = BankImportRow::fromJson(j);
                 (void)r.date();
                 (void)r.amount();
                 (void)r.direction();
                 (void)r.counterparty();
                 (void)r.purpose();
                 (void)r.rawText();
             },
             nothingAllowed},
            {"BankLineMatch",
             R"({"payment":{"id":5,"number":"K-5","operation_type":"supplier_out","operation_label":"T"},
                 "amount":"100","kind":"link","created_by":"A","created_at":"2024-03-05",
                 "unmatched_at":"2024-03-06",
                 "unmatch_reason":"r"})",
             [](const Json &j) { BankLineMatch::fromJson(j); }},
            {"BankLine", kLine,
             [](const Json &j) {
                 const BankLine l = BankLine::fromJson(j);
                 // The direction carries the sign, so the amount itself must be zero or more: the
                 // sample's -150.50 has to lose its minus. A negative value left in place would
                 // state the direction twice and could reverse sums built on it.
                 require(!l.amount.isNegative(), "a bank line amount below zero");
                 (void)l.unmatched();
             }},
            {"MatchSuggestion",
             R"({"target":{"type":"payment","id":5,"label":"K-5","name":"x"},"kind":"match","amount":"100",
                 "score":0.93,"why":["amount","date",3]})",
             [](const Json &j) {
                 const MatchSuggestion s = MatchSuggestion::fromJson(j);
                 // Only NaN and the infinities are refused; no range is demanded. NaN compares
                 // false with everything, which would upset any ordering of suggestions by score.
                 require(std::isfinite(s.score), "a score that is no number");
                 (void)s.isSettle();
                 (void)s.isPayment();
             }},
            {"UnmatchResult",
             R"({"line":{"id":1,"amount":"5","matched_amount":"0"},"reversal_needed":[5,"6",7.9]})",
             [](const Json &j) { UnmatchResult::fromJson(j); }},
            {"AutoMatchResult", R"({"matched":3,"suggested":2,"skipped":1})",
             [](const Json &j) { AutoMatchResult::fromJson(j); }, nothingAllowed},
            {"ReconUnmatched",
             R"({"line_id":1,"date":"2024-03-05","amount":"10","direction":"in","unmatched":"4","age_days":3,
                 "doc_number":"9","counterparty":{"name":"A"},"category":"partial","reason":"r",
                 "owner":"B"})",
             [](const Json &j) { ReconUnmatched::fromJson(j); }},
            {"ReconOutstanding",
             R"({"number":"K-1","date":"2024-03-05","direction":"out","amount":"10","unmatched":"10",
                 "reason":"r",
                 "owner":{"full_name":"B"},"age_days":2})",
             [](const Json &j) { ReconOutstanding::fromJson(j); }},
            {"BankReconciliation",
             R"({"statement_opening":"100","statement_closing":"150","statement_in":"80","statement_out":"30",
                 "book_opening":"100","book_closing":"140","unmatched":[{"line_id":1,"amount":"10"}],
                 "in_transit":"0","fees_unposted":"0","difference":"10","status":"unreconciled",
                 "statement_check":null,"statement_lines":12,"unmatched_total":{"net":"10"},
                 "outstanding":[{"number":"K-1","amount":"10"}],"outstanding_total":{"net":"10"},
                 "formula":"f","approved":{"by":{"full_name":"A"},"at":"2024-03-06"},
                 "observed_vs_book":"0"})",
             [](const Json &j) {
                 // The sample adds up: 100 opening plus 80 in less 30 out is the closing 150, and
                 // 150 less the book's 140 is the difference of 10. Mutation breaks that balance
                 // freely, so the queries below must cope with figures that contradict each other,
                 // and with a status that does not fit the approval.
                 const BankReconciliation r = BankReconciliation::fromJson(j);
                 (void)r.statementBalances();
                 (void)r.approved();
                 (void)r.reconciled();
                 (void)r.unconfirmed();
             }},
        },
        kRounds);
}

// Changes, cashboxes, banks and the whole day hold amounts and may be stopped by an unreadable
// one; checks, closing details, months, years and lock results may not be stopped at all. No clock
// is fixed, since the callbacks compare no dates and a fallback to the current time does not
// affect the outcome.
TEST(RecordsFuzz, DayCloseAndPeriodLock)
{
    expectRobust(
        {
            {"PeriodCheck.list",
             R"([{"code":"OPEN_SHIFT","level":"blocker","message":"m","count":2,"account":"bank:2"},"x"])",
             [](const Json &j) {
                 // The sample is a list, so this call already meets a value of the wrong shape and
                 // must answer with defaults instead of throwing.
                 PeriodCheck::fromJson(j);
                 // Run on the same value as fromJson, so that both entry points see lists, objects
                 // and scalars alike. Entries that are not objects, like the sample's "x", are
                 // skipped.
                 PeriodCheck::list(j);
             },
             nothingAllowed},
            {"DayChange", R"({"field":"cash_book","closed":"10","now":"12"})",
             [](const Json &j) { DayChange::fromJson(j); }},
            {"DayClosedInfo", R"({"version":2,"by":{"full_name":"A"},"at":"2024-03-05T18:00:00Z"})",
             [](const Json &j) {
                 // Called directly, this has to build a record from any value at all, including
                 // those that maybe() would turn down.
                 DayClosedInfo::fromJson(j);
                 // Covers the optional route, which yields nothing for a value that is not an
                 // object. Testing both routes matters because a caller using fromJson does not
                 // get that guard.
                 DayClosedInfo::maybe(j);
             },
             nothingAllowed},
            {"DayCashbox",
             R"({"id":1,"name":"K","book_eod":"10","shifts":2,"open_shifts":0,"counted":"10",
                 "counted_diff":"0",
                 "pending_diffs":0})",
             [](const Json &j) { DayCashbox::fromJson(j); }},
            {"DayBank",
             R"({"id":2,"name":"B","book_eod":"10","statement_closing":"11","statement_diff":"1",
                 "unmatched_lines":1})",
             [](const Json &j) { DayBank::fromJson(j); }},
            {"DayClose",
             R"({"date":"2024-03-05","status":"changed","closed":{"version":1,"by":"A","at":"2024-03-05"},
                 "changes":[{"field":"f","closed":"1","now":"2"}],"cashboxes":[{"id":1,"book_eod":"1"}],
                 "banks":[{"id":2,"book_eod":"2"}],"totals":{"cash_book":"1","bank_book":"2"},
                 "checks":[{"code":"PERIOD_LOCKED","level":"blocker"}],"blockers":null,"can_close":false})",
             [](const Json &j) { (void)DayClose::fromJson(j).locked(); }},
            {"PendingUnlock", R"({"approval_id":9,"subject":"2024-02"})",
             [](const Json &j) {
                 // As with the closing details, the direct route is tried without the object check
                 // in front of it, so null, text or a list must give defaults.
                 PendingUnlock::fromJson(j);
                 // The optional route that PeriodYear's "pending_unlock" relies on to tell no
                 // request from a request with blank fields.
                 PendingUnlock::maybe(j);
             },
             nothingAllowed},
            {"PeriodMonth",
             R"({"month":"2024-02","status":"locked","locked_at":"2024-03-01","locked_by":"A",
                 "can_lock":false,
                 "can_request_unlock":true})",
             [](const Json &j) { (void)PeriodMonth::fromJson(j).key(); }, nothingAllowed},
            {"PeriodYear",
             R"({"locked_until":"2024-02-29","months":[{"month":"2024-01","status":"locked"}],
                 "pending_unlock":{"approval_id":1,"subject":"s"}})",
             [](const Json &j) { PeriodYear::fromJson(j); }, nothingAllowed},
            {"MonthChecklist",
             R"({"checks":[{"code":"A","level":"warning"},{"code":"B","level":"blocker"}],"blockers":null,
                 "warnings":1})",
             [](const Json &j) { MonthChecklist::fromJson(j); }, nothingAllowed},
            {"PeriodLockResult", R"({"locked_until":"2024-03-31"})",
             [](const Json &j) { PeriodLockResult::fromJson(j); }, nothingAllowed},
        },
        kRounds);
}

} // namespace records_fuzz_bank_test
