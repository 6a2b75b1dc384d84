// The money, account, expense, settings and search decoders meet generated and mutated JSON: only an
// unreadable amount may stop them, and nothing may crash (the sanitizer build runs this too).
#include "api/json_rules.h"
#include "api/models/accounts.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "api/models/search_export.h"
#include "api/models/settings_admin.h"
#include "api/paged.h"
#include "json_fuzz.h"

#include <gtest/gtest.h>

namespace money_records_fuzz_test {

using namespace orv;
using orv::test::fuzzDecoder;

namespace {

// Number of rounds passed to the fuzzer for each case; the sweep takes no such count.
constexpr int kRounds = 1000;

// The cast works on a pointer so that another exception type gives null rather than a new throw.
// Types derived from BadAmountException are accepted too.
bool amountOnly(const std::exception &e)
{
    return dynamic_cast<const BadAmountException *>(&e) != nullptr;
}

// For decoders that must accept whatever they are given: each exception counts as a failure.
bool nothing(const std::exception &)
{
    return false;
}

// One decoder under test, with a valid sample to mutate. The callback also uses the decoded value,
// so an odd value that gets through decoding can still fail in a later method.
struct Case
{
    const char *name;
    const char *sample;
    std::function<void(const Json &)> decode;
    // A case that leaves this out may throw BadAmountException and nothing else. Those that read
    // no amounts pass the stricter predicate explicitly.
    std::function<bool(const std::exception &)> allowed = amountOnly;
};

// Each case gets its own seed, counted up from the one given: the six cases started at 101 use 101
// to 106. Inserting a case in the middle shifts the seeds of those after it, and with them their
// generated input.
void runCases(const std::vector<Case> &cases, std::uint64_t seed)
{
    for (const auto &c : cases) {
        const auto out = fuzzDecoder(Json::parse(c.sample), c.decode, kRounds, seed++, c.allowed);
        // The message shows only the first failure; the check for an empty list keeps front() from
        // being called on one.
        EXPECT_TRUE(out.failures.empty())
            << c.name << ": " << (out.failures.empty() ? "" : out.failures.front());
        // Without this a decoder that refused every input with an allowed exception would pass,
        // having proved nothing.
        EXPECT_GT(out.decoded, 0) << c.name << " never decoded anything";
        // Every node of the sample in turn replaced by each hostile value, and each member removed.
        const auto swept = orv::test::sweepDecoder(Json::parse(c.sample), c.decode, c.allowed);
        EXPECT_TRUE(swept.failures.empty())
            << c.name << ": " << (swept.failures.empty() ? "" : swept.failures.front());
    }
}

// The nested parts are filled in, with one allocation and one audit event, so that mutations reach
// the inner decoders as well as the top level.
const char *kEntry =
    R"({"id":5,"number":null,"operation_type":"customer_in","direction":"in","amount":"10.50",
  "method":"cash","account":{"type":"bank","id":2,"name":"A"},"date":"2024-03-05","paid_at":"2024-03-05T10:00:00Z",
  "counterparty":{"type":"customer","id":1,"name":"B"},"category":{"id":3,"name":"C"},
  "allocations":[{"order_id":1,"order_number":"B-1","amount":"5"}],"unallocated":"5.50","links":{"expense_id":"7"},
  "status":"reversed","reversal":{"number":"K-2","reason":"r"},"reversal_of_id":4,"cash_shift_id":9,
  "change":{"status":"deleted"},"change_request":{"action":"delete"},"created_by":{"full_name":"D"},
  "created_at":"2024-03-05","audit":[{"at":"2024-03-05","action":"create","actor":"E","details":{"a":1}}],
  "source":"web"})";

} // namespace

TEST(MoneyRecordsFuzz, MoneyEntriesAndAccounts)
{
    // The paged case passes MoneyRecord::fromJson as the item decoder, so the envelope and its
    // items are mutated together. The audit event alone uses the stricter predicate here; the
    // others read amounts and may refuse them.
    runCases(
        {
            {"MoneyRecord", kEntry,
             [](const Json &j) {
                 // The calls after decoding discard their results. They are here to show that a
                 // record made from mutated input can still be signed, searched for a link, copied
                 // and sent back as JSON without throwing.
                 const MoneyRecord r = MoneyRecord::fromJson(j);
                 (void)r.signedAmount();
                 (void)r.link("expense_id");
                 (void)r.withMethod(PayMethod::Click);
                 for (const Allocation &a : r.allocations)
                     (void)a.toJson().dump();
             }},
            {"Paged<MoneyRecord>", R"({"data":[{"id":1,"amount":"1"},{"id":2}],"meta":{"page":1,"total":2}})",
             [](const Json &j) { Paged<MoneyRecord>::fromEnvelope(j, MoneyRecord::fromJson); }},
            {"AuditEvent",
             R"({"at":"2024-03-05","action":"a","actor":{"name":"x"},"details":{"from":"a","to":null}})",
             [](const Json &j) { AuditEvent::fromJson(j); }, nothing},
            {"Account.fromCashbox",
             R"({"id":1,"name":"K","balance":"10","is_active":null,"can_use":true,
                 "open_shift":{"opened_by":"A","opening_balance":"1","in":"2","out":"3","expected":"0"},
                 "cashiers":[{"id":1,"full_name":"A"},"x"]})",
             [](const Json &j) {
                 // The sample mixes a cashier object with the string "x" and sets is_active to
                 // null, so the unmutated input already holds irregular values.
                 const Account a = Account::fromCashbox(j);
                 (void)a.viewOnly();
             }},
            {"Account.fromBank",
             R"({"id":2,"name":"B","balance":null,"currency":"uzs","bank_name":"X","account_masked":"**1","mfo":"1",
                 "balance_hidden":false,"can_receive":null,"can_pay":false,"kind":"transit"})",
             [](const Json &j) {
                 // Both calls work on the decoded flags and kind, which mutation may have left
                 // missing or of another type.
                 const Account a = Account::fromBank(j);
                 (void)a.viewOnly();
                 (void)a.isTransit();
             }},
            {"Shift",
             R"({"id":1,"status":"closed","opened_at":"2024-03-05T08:00:00","opened_by":"A","opening_balance":"1",
                 "cash_in":"2","cash_out":"3","expected_balance":"0","diff":"-1","actual_balance":"-1"})",
             [](const Json &j) { Shift::fromJson(j); }},
        },
        101);
}

TEST(MoneyRecordsFuzz, ExpensesSettingsAndSearch)
{
    // Starting at 201 keeps these nine seeds, 201 to 209, apart from those of the other test.
    // Category, the accounting settings, role and user, and the export job may not throw at all.
    runCases(
        {
            {"Expense",
             R"({"id":1,"category":{"id":2,"name":"c"},"amount":"10","paid":"2","remaining":"8",
                 "payment_status":"partial","date":"2024-03-05","due_date":"2024-03-09","supplier":{"id":3},
                 "description":"d","status":"approved","payable":null,"payments":[{"amount":"2"}]})",
             [](const Json &j) { (void)Expense::fromJson(j).number(); }},
            {"SupplierExpense", R"({"id":1,"amount":"1","paid":"0","remaining":"1","due_date":"2024-01-01"})",
             [](const Json &j) { SupplierExpense::fromJson(j); }},
            {"Category", R"({"id":1,"code":"x","name":"y","direction":"out","group":"g","is_active":null})",
             [](const Json &j) { Category::fromJson(j); }, nothing},
            {"Counterparty",
             R"({"type":"supplier","id":1,"name":null,"full_name":"F","inn":"1","debt":"1","advance":null,
                 "payment_terms_days":15,"position":"p","department":"d","percent":"30"})",
             [](const Json &j) {
                 // The note and the reference are built from decoded fields, so both are asked for
                 // even when the input left those fields empty.
                 const Counterparty c = Counterparty::fromJson(j);
                 (void)c.note();
                 (void)c.ref();
             }},
            {"AccountingSettings",
             R"({"start_date":"2024-01-01","backdate_days":30,"pay_window":{"from_day":14,"to_day":16},
                 "advance_window":{"from_day":1,"to_day":2,"enforced":true},"web_entry_blocked_roles":["x"],
                 "click":{"enabled":true,"webhook_urls":{"prepare":"p"}},"bank_accounts":[{"id":1}],
                 "due_policy":{"advance":"confirm_date"}})",
             [](const Json &j) {
                 // The window label and the copy with a cleared advance run on settings whose
                 // dates and days may be missing or out of range after mutation.
                 const AccountingSettings s = AccountingSettings::fromJson(j);
                 (void)s.payWindow.label();
                 (void)s.copyWith({.clearAdvance = true});
             },
             nothing},
            {"AccountingRole", R"({"code":"cashier","name":null,"label":"K","users":3})",
             [](const Json &j) { (void)AccountingRole::fromJson(j).description(); }, nothing},
            {"AccountingUser",
             R"({"id":1,"full_name":"A","roles":[{"code":"cashier","name":null}],"accounting_roles":["x"],
                 "cashboxes":[{"id":1,"name":"K"}]})",
             [](const Json &j) { AccountingUser::fromJson(j); }, nothing},
            {"SearchResult",
             R"({"q":"x","groups":[{"type":"customer","items":[{"id":1,"title":"t","amount":"1","direction":"out",
                 "link":{"screen":"debt_order","id":2,"customer_id":3}}]}]})",
             [](const Json &j) {
                 for (const SearchHit &h : SearchResult::fromJson(j).hits())
                     (void)h.section();
             }},
            {"ExportJob", R"({"id":"e1","status":"done","rows":5,"file_name":"../r.pdf","error":""})",
             [](const Json &j) {
                 // The two arguments stand in for a cash export in pdf form, while the sample's
                 // file name "../r.pdf" has a path in it from the start.
                 const QString name =
                     ExportJob::fromJson(j).saveName(QStringLiteral("cash"), QStringLiteral("pdf"));
                 // The result must be a bare file name ending in .pdf, whatever the server sent.
                 // This throw turns a broken rule into a failure, because the case allows no
                 // exception; a gtest check would not be tied to the input in the fuzzer's own
                 // report.
                 if (name.contains(u'/') || name.contains(u'\\') || !name.endsWith(QStringLiteral(".pdf")))
                     throw std::runtime_error("unsafe save name: " + name.toStdString());
             },
             nothing},
        },
        201);
}

} // namespace money_records_fuzz_test
