// Bank-statement imports, bank lines and their matching, posting, settling and reclassifying, and the
// per-firm summary as the server's wire documents them.
#include "wire_ops.h"

#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"
#include "write_keys.h"

namespace orv::test::wire {

namespace {

// Pairs each bank API call with the wire contract it must satisfy. bankOps first hands the record
// table to addRecords, then returns one Op per call: a name, the contract (method, path, query,
// body, a write-key flag and the answer shape) and a closure that makes the call. Contract strings
// refer to records by name after an @, so a record's name and its uses have to change together.
// The closure sees the API as a, sample ids as id, and full, which switches between a call with
// optional values and one without.
const Record kBankRecords[] = {
    {"BankRef", "ref? id?:i bank_account_id?:i name?"},
    {"ImportIssue", "code level? message?"},
    {"BankImport",
     "id:i account?:@BankRef bank_account_id?:i status format? file_name? sha256? "
     "rows:{total?:i valid?:i rejected?:i duplicate?:i committed?:i} progress:{stage? done?:i total?:i} "
     "validation:{file_account_masked? bank_signature? scan?:{status?} account_match?:b currency_ok?:b "
     "period?:{from?:d to?:d} opening?:m closing?:m movements_in?:m movements_out?:m balance_check? "
     "issues?:[@ImportIssue]} headers?:[s] mapping?:{columns?:<s> debit_is?} suggested_mapping?:<s> "
     "fields?:[s] sample?:[{row_no:i cells:[s]}] partial_accepted?:b created_by?:@Ref created_at?:t error? "
     "size?:i statement_id?:i committed_at?:t"},
    {"BankImportRow", "row_no:i reason? raw:* normalized:{date? amount? direction? counterparty? purpose?} "
                      "status? reason_code? line_id?:i"},
    {"BankLineMatch",
     "payment?:{id?:i number? operation_type? operation_label? counterparty?:j} payment_id?:i payment_number? "
     "amount:m kind? created_by?:@Ref created_at?:t unmatched_at?:t unmatch_reason? id?:i"},
    {"BankLine",
     "id:i account?:@BankRef bank_account_id?:i date?:d doc_date?:d version?:i value_date?:d direction "
     "amount:m matched_amount?:m status? match_status? doc_number? external_id? "
     "counterparty?:{full_name? name? inn?} counterparty_account? inn? purpose? import_id?:i row_no?:i "
     "matches?:[@BankLineMatch] currency? age_days?:i"},
    {"MatchSuggestion",
     "target:{type? id?:i label? name? contract_number?} kind amount?:m score?:n why?:[s]"},
    {"AutoMatchResult", "matched:i suggested:i skipped:i"},
    {"UnmatchResult", "line?:@BankLine reversal_needed?:[i]"},
    {"BankFirm",
     "firm_id:i firm_name in_lines?:i in_open_lines?:i in_total?:m in_matched?:m in_unmatched?:m out_total?:m "
     "accounts?:[{name in_total?:m in_matched?:m in_unmatched?:m}]"},
};

// A macro rather than a constant because reclassifyBankLine glues it onto "payment_id:i " by
// joining adjacent string literals, which works only with literals. Each piece ends in a space
// where another follows; without it two fields would run together, as in
// "payment_id:ioperation_type". Posting and reclassifying share this text, so a field added here
// changes both contracts.
#define ORV_WIRE_POST_BODY                                                                                    \
    "operation_type version?:i customer_id?:i supplier_id?:i purchase_order_id?:i expense_category_id?:i "   \
    "allocations?:[{order_id:i amount:m}] gross_amount?:m fee_amount?:m fee_category_id?:i comment?"

// Builds the draft for postBankLine and reclassifyBankLine. Without full it sets the operation
// type alone, the one field the shared body lists without a question mark. With full it fills the
// optional fields, except that a reclassify draft goes without version and gross amount.
BankPostDraft postDraft(bool full, bool reclassify)
{
    BankPostDraft d;
    d.operationType = QStringLiteral("customer_in");
    if (full) {
        // The shared body marks version as optional, so a reclassify draft that leaves it out
        // still fits the contract.
        if (!reclassify)
            d.version = 4;
        // Customer, supplier, purchase order and expense category are set together to cover every
        // optional key in one body, not to describe a plausible posting. The ids all differ, so a
        // value written under the wrong key shows up.
        d.customerId = 7;
        d.supplierId = 8;
        d.purchaseOrderId = 9;
        d.expenseCategoryId = 10;
        // The draft's allocation has an order id, a label and an amount, but the contract's entry
        // names only order_id and amount: here 12 and 100.
        d.allocations.push_back(Allocation{12, QStringLiteral("ZK-12"), Money::som(100)});
        // The amounts add up: 100 allocated plus the fee of 10 below gives the gross of 110.
        // Change one and the others need to follow.
        if (!reclassify)
            d.grossAmount = Money::som(110);
        d.feeAmount = Money::som(10);
        d.feeCategoryId = 11;
        d.comment = QStringLiteral("bank");
    }
    return d;
}

// Supplies the mapping argument of updateBankImportMapping: debit_is plus an empty columns object.
// The real column names travel in that call's separate columns argument, which holds date alone,
// or date and amount when full.
Json mapping()
{
    Json m = Json::object();
    m["debit_is"] = "negative";
    m["columns"] = Json::object();
    return m;
}

} // namespace

// Returns the bank operations with their contracts. Building the list makes no API call; each
// request is made when an Op's closure runs.
std::vector<Op> bankOps()
{
    // Registered before the list is returned, so names such as @BankLine are known by the time a
    // caller reads the contracts.
    addRecords(kBankRecords);
    // The flag before the answer shape is true exactly for the calls that pass a testWriteKey, so
    // a new write has to set both. Calls that return answerView hand their parsed result back; the
    // others only wait for the call and return an empty Json. In commitBankImport full is itself
    // the accept_partial value, so both values get sent. The optional version is spelled
    // std::optional<qint64>(4) because a plain 4 and std::nullopt have no common type in a
    // conditional. settleBankLine takes the fee of 10 before the gross of 110.
    return {
        {"bankImports", {"GET", "/v1/accounting/bank-imports", "$list", "", false, "data:[@BankImport] meta:{$page}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.bankImports(listQuery(full))));)},
        {"bankImport", {"GET", "/v1/accounting/bank-imports/{}", "", "", false, "data:@BankImport"},
         ORV_WIRE_CALL(awaitTask(a.bankImport(id.bankImport)); return Json();)},
        {"createBankImport", {"POST", "/v1/accounting/bank-imports", "", "multipart", true, "data:@BankImport"},
         ORV_WIRE_CALL(awaitTask(a.createBankImport(3, QByteArray("sana;summa\n"), QStringLiteral("v.csv"),
                                                    QStringLiteral("auto"), testWriteKey(QStringLiteral("k-imp"))));
                       return Json();)},
        {"updateBankImportMapping",
         {"PATCH", "/v1/accounting/bank-imports/{}", "", "mapping:{debit_is? columns:<s>}", true, "data:@BankImport"},
         ORV_WIRE_CALL(OrderedMap<QString> columns; columns.insert(QStringLiteral("date"), QStringLiteral("Sana"));
                       if (full) columns.insert(QStringLiteral("amount"), QStringLiteral("Summa"));
                       awaitTask(a.updateBankImportMapping(id.bankImport, columns,
                                                           testWriteKey(QStringLiteral("k-map")), mapping()));
                       return Json();)},
        {"commitBankImport",
         {"POST", "/v1/accounting/bank-imports/{}/commit", "", "accept_partial:b", true, "data:@BankImport"},
         ORV_WIRE_CALL(awaitTask(a.commitBankImport(id.bankImport, full, testWriteKey(QStringLiteral("k-commit"))));
                       return Json();)},
        {"cancelBankImport", {"POST", "/v1/accounting/bank-imports/{}/cancel", "", "", true, "data:@BankImport"},
         ORV_WIRE_CALL(awaitTask(a.cancelBankImport(id.bankImport, testWriteKey(QStringLiteral("k-cancel"))));
                       return Json();)},
        {"autoMatchBankImport",
         {"POST", "/v1/accounting/bank-imports/{}/auto-match", "", "", true, "data:@AutoMatchResult"},
         ORV_WIRE_CALL(awaitTask(a.autoMatchBankImport(id.bankImport, testWriteKey(QStringLiteral("k-auto"))));
                       return Json();)},
        {"bankImportRows",
         {"GET", "/v1/accounting/bank-imports/{}/rows", "$list", "", false, "data:[@BankImportRow] meta:{$page}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.bankImportRows(id.bankImport, listQuery(full))));)},
        {"bankImportFile", {"GET", "/v1/accounting/bank-imports/{}/file", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.bankImportFile(id.bankImport)); return Json();)},
        {"saveBankImportFile", {"GET", "/v1/accounting/bank-imports/{}/file", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.saveBankImportFile(id.bankImport, savePath("statement.txt"))); return Json();)},
        {"bankLines",
         {"GET", "/v1/accounting/bank-lines",
          "page:i per_page:i q? filter[status]? sort? filter[date][from]?:d filter[date][to]?:d", "", false,
          "data:[@BankLine] meta:{$page totals?:{in?:m out?:m unmatched?:m} page_totals?:{in?:m out?:m unmatched?:m}}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.bankLines(listQuery(full))));)},
        {"bankLine", {"GET", "/v1/accounting/bank-lines/{}", "", "", false, "data:{line?:@BankLine}"},
         ORV_WIRE_CALL(awaitTask(a.bankLine(id.bankLine)); return Json();)},
        {"bankLineSuggestions",
         {"GET", "/v1/accounting/bank-lines/{}/suggestions", "", "", false, "data:[@MatchSuggestion]"},
         ORV_WIRE_CALL(awaitTask(a.bankLineSuggestions(id.bankLine)); return Json();)},
        {"matchBankLine",
         {"POST", "/v1/accounting/bank-lines/{}/match", "", "payments:[{payment_id:i amount:m}] version?:i", true,
          "data:{line?:@BankLine}"},
         ORV_WIRE_CALL(awaitTask(a.matchBankLine(id.bankLine, {MatchPart{41, Money::som(100)}},
                                                 testWriteKey(QStringLiteral("k-match")),
                                                 full ? std::optional<qint64>(4) : std::nullopt));
                       return Json();)},
        {"unmatchBankLine",
         {"POST", "/v1/accounting/bank-lines/{}/unmatch", "", "reason version?:i", true, "data:@UnmatchResult"},
         ORV_WIRE_CALL(awaitTask(a.unmatchBankLine(id.bankLine, testWriteKey(QStringLiteral("k-unmatch")),
                                                   QStringLiteral(" xato "),
                                                   full ? std::optional<qint64>(4) : std::nullopt));
                       return Json();)},
        {"postBankLine",
         {"POST", "/v1/accounting/bank-lines/{}/post", "", ORV_WIRE_POST_BODY, true, "data:{line?:@BankLine}"},
         ORV_WIRE_CALL(awaitTask(a.postBankLine(id.bankLine, postDraft(full, false),
                                                testWriteKey(QStringLiteral("k-post"))));
                       return Json();)},
        {"settleBankLine",
         {"POST", "/v1/accounting/bank-lines/{}/settle", "", "transit_account_id:i gross_amount:m fee_amount:m", true,
          "data:{line?:@BankLine}"},
         ORV_WIRE_CALL(awaitTask(a.settleBankLine(id.bankLine, Money::som(10), Money::som(110),
                                                  testWriteKey(QStringLiteral("k-settle")), 5));
                       return Json();)},
        {"reclassifyBankLine",
         {"POST", "/v1/accounting/bank-lines/{}/reclassify", "", "payment_id:i " ORV_WIRE_POST_BODY, true,
          "data:{line?:@BankLine}"},
         ORV_WIRE_CALL(awaitTask(a.reclassifyBankLine(id.bankLine, 41, postDraft(full, true),
                                                      testWriteKey(QStringLiteral("k-recl"))));
                       return Json();)},
        {"bankFirmSummary",
         {"GET", "/v1/accounting/bank-firm-summary", "from?:d to?:d", "", false, "data:{firms:[@BankFirm]}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.bankFirmSummary(
                           full ? std::optional<QDate>(QDate(2025, 3, 1)) : std::nullopt,
                           full ? std::optional<QDate>(QDate(2025, 3, 31)) : std::nullopt)));)},
    };
}

} // namespace orv::test::wire
