// The customer and supplier debt records, the customer register and the contracts meet generated
// and mutated JSON: only an unreadable amount may stop them, and derived file names stay safe.
#include "api/models/clients.h"
#include "api/models/contracts.h"
#include "api/models/debts.h"
#include "json_fuzz.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace records_fuzz_debts_test {

using namespace orv;
using namespace orv::test;

namespace {

// Used by the one expectRobust call of this file, apart from the constants of the cash and pack
// tests.
constexpr int kRounds = 500;

// Reports a broken rule by exception from inside a lambda or from requireBucketOrder, which
// returns nothing and relies on this to stop at the first bad key.
void require(bool ok, const char *what)
{
    if (!ok)
        throw std::logic_error(what);
}

// A bucket map holds keys of one set only, in that set's order.
void requireBucketOrder(const OrderedMap<Money> &buckets)
{
    // The key set is chosen from the map itself, since the samples use two of them. The key d1_7
    // occurs in both, while d8_14 and d8_30 each belong to a different one, so a single key does
    // not always settle the set.
    const QStringList &keys = Aging::keysFor(buckets);
    // Starts at -1, one below the first valid position, so that a first key at position 0 passes.
    qsizetype last = -1;
    for (const auto &[key, amount] : buckets) {
        // indexOf gives -1 for a key outside the set, which is never above the last position, so
        // the comparison below catches unknown keys as well as wrong order.
        const qsizetype at = keys.indexOf(key);
        // Strictly greater, so a repeated key fails too. Positions 0, 2, 3 pass, with a gap
        // allowed; 0, 2, 2 and 0, 3, 1 fail at the third key.
        require(at > last, "aging buckets out of their set or order");
        last = at;
    }
}

// Serves twice: as the sample for Aging.parse and as a part of the customer detail below. It must
// therefore remain a complete JSON object on its own.
const char *kBuckets = R"({"not_due":"1","today":"0","d1_7":"2","d8_14":"0","d15_30":"0","d31_60":"0",
                          "d61_plus":"3","unknown":"0"})";

// One payment object without brackets or commas around it, because both detail samples place it
// inside their own payments array.
const char *kPayment =
    R"({"id":5,"number":"K-5","operation_type":"customer_in","direction":"in","amount":"10",
                           "account":{"type":"cashbox","id":1},"date":"2024-03-05"})";

} // namespace

TEST(RecordsFuzz, DebtsClientsAndContracts)
{
    // Only a pointer from c_str() goes into the table, so this string has to outlive the
    // expectRobust call. The sample carries aging_buckets and also an older-looking aging object
    // with the key current; the detail must still end up with buckets of a single set.
    const std::string customerDetail =
        std::string(R"({"customer":{"id":1,"name":"A","phone":"+998","inn":"1"},
            "summary":{"debt":"10","advance":"0","overdue":"5","due_today":"0","not_due":"5"},
            "aging_buckets":)") +
        kBuckets + R"(,"aging":{"current":"1","d1_7":"2"},
            "orders":[{"order_id":3,"number":"B-3","total":"10","paid":"0","debt":"10"}],"payments":[)" +
        kPayment + "]}";
    // The leading std::string makes the plus signs join text, as two plain character pointers
    // cannot be added. The order has a null total, while its other amounts agree: 10 received less
    // 2 paid leaves 8.
    const std::string supplierDetail =
        std::string(R"({"supplier":{"id":2,"name":"S","phone":"+998"},"summary":{"received":"10","paid":"2",
            "debt":"8"},"pos":[{"purchase_order_id":4,"number":"P-4","total":null,"received_value":"10",
            "paid":"2",
            "debt":"8"}],"expenses":[{"id":6,"amount":"1","paid":"0","remaining":"1"}],"payments":[)") +
        kPayment + "]}";
    // The three checks on derived values are bucket order, complete aging rows and contract file
    // names; the other entries only have to read without failing.
    expectRobust(
        {
            {"Aging.parse", kBuckets,
             [](const Json &j) {
                 // Reads the value as the first argument, and the next line as the second one with
                 // an empty first, so both sources of buckets meet the same damaged input.
                 requireBucketOrder(Aging::parse(j));
                 requireBucketOrder(Aging::parse(Json(), j));
             }},
            {"agingTotalsOf",
             R"({"totals":{"aging_buckets":{"current":"1","d8_30":"2"}},"aging_buckets":null})",
             [](const Json &j) {
                 // The map passed along has the key d8_14, while the totals in the sample use
                 // current and d8_30. Mixing the two would give keys from different sets and fail
                 // the order check, so the result has to come from one source.
                 requireBucketOrder(
                     agingTotalsOf(j, OrderedMap<Money>{{QStringLiteral("d8_14"), Money::som(1)}}));
             }},
            {"CustomerDebt",
             R"({"customer":{"id":1,"name":"A","full_name":"AA","phone":"+998","inn":"123"},"debt":"10",
                 "advance":"0","overdue":"5","due_today":"1","not_due":"4","days_overdue_max":12,
                 "next_due_date":"2024-03-09","open_orders":2,"credit_limit":null,"manager":{"full_name":"M"},
                 "orders_total":"20","paid":"10","unknown_due":"0"})",
             [](const Json &j) { (void)CustomerDebt::fromJson(j).dueState(); }},
            {"DebtOrder",
             R"({"order_id":3,"number":"B-3","customer":{"id":1,"name":"A"},"created_at":"2024-02-01",
                 "total":"10","paid":"2","debt":"8","payment_status":"partial",
                 "payment_due_date":"2024-03-01",
                 "due_state":"overdue","days_overdue":4,"due_source":"contract","agreed_advance":"5"})",
             [](const Json &j) { DebtOrder::fromJson(j); }},
            {"DueChange",
             R"({"old_date":"2024-03-01","new_date":"2024-03-10","reason":"r",
                 "changed_by":{"full_name":"A"}})",
             [](const Json &j) { DueChange::fromJson(j); }, nothingAllowed},
            {"CustomerDebtDetail", customerDetail.c_str(),
             [](const Json &j) { requireBucketOrder(CustomerDebtDetail::fromJson(j).aging); }},
            {"SupplierDebt",
             R"({"supplier":{"id":2,"name":"S","phone":"+998"},"received":"10","paid":"2","debt":"8",
                 "advance":"0","overdue":"1","due_today":"0","unpaid_expenses":"3",
                 "next_due_date":"2024-03-20"})",
             [](const Json &j) { (void)SupplierDebt::fromJson(j).dueState(); }},
            {"SupplierPo",
             R"({"purchase_order_id":4,"number":"P-4","total":"12","received_at":"2024-03-01",
                 "received_value":"10","paid":"2","debt":"8","due_date":"2024-03-20","due_state":"not_due",
                 "payment_status":"partial","payable":true})",
             [](const Json &j) { SupplierPo::fromJson(j); }},
            {"SupplierDebtDetail", supplierDetail.c_str(),
             [](const Json &j) { SupplierDebtDetail::fromJson(j); }},
            {"AgingRow",
             R"({"customer":{"id":1,"name":"A"},"total":"6","aging_buckets":{"current":"1","d1_7":"2",
                 "d8_30":"3","d31_60":"0","d61_90":"0","d90_plus":"0","unknown":"0"}})",
             [](const Json &j) {
                 // The sample has all seven keys of its set, and its amounts add up to the total:
                 // 1 + 2 + 3 = 6.
                 const AgingRow r = AgingRow::fromJson(j);
                 // Together with the order check below this proves completeness. Keys in strictly
                 // rising positions cannot repeat, so seven of them in a set of seven means that
                 // each is there once, even if the document lost some.
                 require(r.buckets.size() == Aging::keysFor(r.buckets).size(), "a row without every bucket");
                 requireBucketOrder(r.buckets);
                 (void)r.bucket(QStringLiteral("d1_7"));
             }},
            {"ClientRow",
             R"({"id":9,"customer":{"id":1,"code":"C-1","type":"individual","name":"Ali","contact":"c",
                 "phone":"+998","inn":"1"},"manager":{"id":3,"full_name":"M"},"segment":"debtors",
                 "is_blocked":false,"orders_count":4,"open_orders":1,"orders_total":"100","paid":"60",
                 "debt":"40",
                 "opening_debt":"0","advance":"0","balance":null,"overdue":"10","due_soon":"5",
                 "days_overdue_max":12,"next_due_date":"2024-03-09","last_order_at":"2024-03-01",
                 "first_order_at":"2023-01-01","credit_limit":"500","created_at":"2023-01-01T09:00:00Z"})",
             [](const Json &j) { ClientRow::fromJson(j); }},
            {"ClientCounts",
             R"({"counts":{"types":{"all":10,"individual":"4","company":6.5},"segments":{"debtors":3,
                 "x":null}},
                 "due_within":7})",
             [](const Json &j) {
                 // Counts arrive as a number, a string, a fraction and null in the sample. They
                 // are not money, so none of these forms may raise an exception. The lookups then
                 // ask once without a type and once for a company.
                 const ClientCounts c = ClientCounts::fromMeta(j);
                 (void)c.type(std::nullopt);
                 (void)c.type(ClientType::Company);
             },
             nothingAllowed},
            {"ContractRow",
             R"({"id":4,"number":"SH-12/2024","version":2,"versions_count":3,"status":"ready",
                 "status_label":"Tayyor","template":"standard","date":"2024-03-05",
                 "generated_at":"2024-03-05",
                 "first_date":"2024-03-01","customer":{"id":1,"name":"Ali","inn":"1"},
                 "order":{"id":7,"number":"B-7","status":"new","due_date":"2024-04-01"},"amount":"100",
                 "paid":"40","debt":"60","contract_amount":"100","payment_state":"partial",
                 "payment_state_label":"Qisman","pdf_path":"/files/c.pdf","manager":{"id":3,"name":"M"}})",
             [](const Json &j) {
                 // The sample number SH-12/2024 already has a slash, so the rule on file names is
                 // tested by the plain document as well as by mutated ones.
                 const ContractRow r = ContractRow::fromJson(j);
                 // Slashes and backslashes would be taken as folders and a colon has a meaning of
                 // its own in Windows paths. A leading dot hides a file on Unix, and would also
                 // let an empty number pass as a bare .pdf.
                 const QString name = r.pdfFileName();
                 // The server's number sits inside a local file name.
                 require(!name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':') &&
                             name.endsWith(QStringLiteral(".pdf")) && !name.startsWith(u'.'),
                         "an unsafe contract file name");
                 (void)r.pdfReady();
                 (void)r.amountDiffers();
             }},
        },
        kRounds);
}

} // namespace records_fuzz_debts_test
