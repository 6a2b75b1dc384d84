/*
 * Gathers the rows of the operation families into one table and looks them up by operation name.
 * allOps() registers the shared records, then runs each family's function, which registers its
 * own; the lookups rebuild that table on each call, take the first row with the name and parse its
 * shape text. The order matters, since parse() throws on a record that is not registered yet. The
 * other helpers make inputs for the rows' calls: a list query and a path in a temporary folder.
 */
#include "wire_ops.h"

#include "wire_contract.h"

#include <QTemporaryDir>

#include <stdexcept>
#include <string_view>

namespace orv::test::wire {

namespace {

// The records several families share: references, the money entry, shifts and accounts, the
// employee and the report's breakdown line.
const Record kCommon[] = {
    {"AccountRef", "type? id?:i name?"},
    {"Ref", "id?:i full_name? name?"},
    {"CounterpartyRef", "type? id?:i full_name? name? phone?"},
    {"Drill", "operation_type? category_id?:i account? internal?:b"},
    {"NameAmount", "label? name? amount:m count?:i operation_type? category_id?:i key? direction? drill?:@Drill"},
    {"Allocation", "order_id:i order_number? amount:m"},
    {"ReversalInfo", "number? reason? id?:i created_at?:t created_by?:@Ref"},
    {"AuditEvent", "at?:t action? actor?:@Ref details?:*"},
    {"MoneyChange", "status? reason? requested_by_name? decided_by_name? decided_at?:t"},
    {"MoneyChangeRequest", "action? reason? requested_by_name?"},
    {"MoneyRecord", ORV_WIRE_MONEY_RECORD},
    {"Shift",
     "id:i status? opened_at?:t opened_by?:@Ref opening_balance?:m cash_in?:m cash_out?:m expected_balance?:m "
     "diff?:m cashbox_id?:i closed_at?:t closed_by?:@Ref actual_balance?:m diff_reason? diff_status? "
     "diff_reviewed_by?:@Ref diff_reviewed_at?:t diff_review_comment? adjustment_payment_id?:i can_review?:b"},
    {"OpenShift", "opened_by?:@Ref id?:i opened_at?:t opening_balance?:m in?:m out?:m expected?:m"},
    {"Cashbox", "id:i name balance?:m currency? is_active?:b can_use?:b open_shift?:@OpenShift cashiers?:[@Ref]"},
    {"BankAccount",
     "id:i name balance?:m currency? is_active?:b bank_name? account_masked? mfo? balance_hidden?:b "
     "can_receive?:b can_pay?:b kind?"},
    {"EmployeeRef", "id:i full_name? name? position? department? status? department_id?:i"},
    {"AgingBuckets",
     "not_due?:m today?:m d1_7?:m d8_14?:m d15_30?:m d31_60?:m d61_plus?:m unknown?:m current?:m d8_30?:m "
     "d61_90?:m d90_plus?:m"},
    {"ReportDay", "date:d in:m out:m net?:m closing?:m"},
    {"Counterparty",
     "type? id:i name? full_name? company_name? phone? inn? kind? is_blocked?:b debt?:m advance?:m "
     "payment_terms_days?:i position? department? status? percent?"},
};

} // namespace

QString savePath(const char *name)
{
    // Static, so the folder is made on the first call and removed when the program ends; a plain
    // local would delete it on return and leave the path without its folder. The same name gives
    // the same path within one run.
    static QTemporaryDir dir;
    return dir.filePath(QString::fromLatin1(name));
}

ListQuery listQuery(bool full)
{
    if (!full)
        return ListQuery();
    ListQuery q(2, 50);
    q.search = QStringLiteral(" Ali ");
    q.from = QDate(2025, 3, 1);
    q.to = QDate(2025, 3, 31);
    q.filters.insert(QStringLiteral("status"), QStringLiteral("open"));
    q.sort = QStringLiteral("-date");
    return q;
}

std::vector<Op> allOps()
{
    addRecords(kCommon);
    std::vector<Op> all;
    // A family left out of this list has no row in the lookups below, and nothing here registers
    // its records.
    for (auto family : {sessionOps, moneyOps, payrollOps, reportsOps, bankOps, closeOps, receivablesOps, opsOps,
                        securityOps, adminOps, referralOps, extrasOps, meetingsOps, alertsOps, faceOps, cashierOps,
                        materialConfigOps, warehouseOps}) {
        std::vector<Op> ops = family();
        all.insert(all.end(), ops.begin(), ops.end());
    }
    return all;
}

// Reads only the first request, not `then`: "openingProposal" gives {"as_of"}.
std::set<std::string> documentedQuery(const char *operation)
{
    // The string_view makes == compare characters; between two const char pointers it would
    // compare addresses.
    for (const Op &op : allOps())
        if (std::string_view(op.name) == operation) {
            std::set<std::string> out;
            // Held for the loop: a temporary in the loop's range would be gone before its body runs.
            const std::shared_ptr<const Node> query = parse(op.request.query);
            for (const Member &m : query->members)
                out.insert(m.name);
            return out;
        }
    // Throwing keeps a misspelt name from passing for an operation whose query is empty.
    throw std::runtime_error(std::string("no wire row for ") + operation);
}

// For "alertsInbox" without `full` the answer still holds data and its calls, which carry no '?',
// but neither ring_seconds nor poll_seconds.
Json documentedAnswer(const char *operation, bool full)
{
    for (const Op &op : allOps())
        if (std::string_view(op.name) == operation)
            return sample(*parse(op.request.answer), full);
    throw std::runtime_error(std::string("no wire row for ") + operation);
}

} // namespace orv::test::wire
