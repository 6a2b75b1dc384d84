#pragma once

// The operations of the contract as the server's wire documents them, one table per family (the
// wire_ops_<family>.cpp files): what each sends, where, and what it gets back. The wire contract
// tests run every row on the live client against a fake transport (tests/http) and on the demo
// server (tests/demo).

#include "api/json.h"
#include "api/list_query.h"

#include <QDate>
#include <QString>

#include <set>
#include <span>
#include <string>
#include <vector>

namespace orv {
class OrvApi;
}

namespace orv::test::wire {

// One request of an operation.
struct Request
{
    const char *method = nullptr;
    // The path; "{}" stands for one segment of an id, a month or a code.
    const char *path = nullptr;
    // The query's members (shape language, wire_contract.h); "$list" for those of a list query.
    const char *query = "";
    // The body's members; "" for no body, "multipart" for a file upload (not judged here).
    const char *body = "";
    // Whether the request carries an Idempotency-Key.
    bool key = false;
    // The answer's shape, its envelope included ("data:@Record"); "bytes" for a file, "" for an
    // answer the operation does not read.
    const char *answer = "";
};

// Ids the calls are made with: any will do on the live client; the demo check names records that
// its server holds.
struct Ids
{
    qint64 entry = 41;
    qint64 salary = 42;
    qint64 employee = 43;
    qint64 customer = 44;
    qint64 supplier = 45;
    qint64 order = 46;
    qint64 approval = 47;
    qint64 bankImport = 48;
    qint64 bankLine = 49;
    qint64 advance = 50;
    qint64 other = 51;
    QString text = QStringLiteral("t-52");
    QDate day = QDate(2025, 3, 5);
    int year = 2025;
    int month = 3;
};

// Calls the operation with every optional argument given (full) or none; gives what the demo check
// holds against the answer's shape: the members of the answer the client keeps as they came (maps of
// totals, a page's meta, undecoded objects), in the answer's envelope. Null when it keeps none.
using Call = Json (*)(OrvApi &api, const Ids &ids, bool full);

struct Op
{
    Op(const char *name_, Request request_, Call call_, Request then_ = {})
        : name(name_), request(request_), call(call_), then(then_)
    {}

    const char *name = nullptr;
    Request request;
    Call call = nullptr;
    // A second request the operation makes after the first (a read again after a write).
    Request then;
};

// The families' tables; each adds its records first.
std::vector<Op> sessionOps();
std::vector<Op> moneyOps();
std::vector<Op> payrollOps();
std::vector<Op> reportsOps();
std::vector<Op> bankOps();
std::vector<Op> closeOps();
std::vector<Op> receivablesOps();
std::vector<Op> opsOps();
std::vector<Op> securityOps();
std::vector<Op> adminOps();
std::vector<Op> referralOps();
std::vector<Op> extrasOps();
std::vector<Op> meetingsOps();
std::vector<Op> alertsOps();
std::vector<Op> faceOps();
std::vector<Op> cashierOps();
std::vector<Op> materialConfigOps();
std::vector<Op> warehouseOps();

// Every family's rows.
std::vector<Op> allOps();

// The members of an operation's documented query (its first request's).
std::set<std::string> documentedQuery(const char *operation);

// The documented answer of an operation's first request: every member (full) or only the required.
Json documentedAnswer(const char *operation, bool full);

// A file name in a folder of the test's own, for the operations that save what they fetch.
QString savePath(const char *name);

// A list query with something in every member the client sends (page, size, search, a filter, a sort,
// a date range) or an empty one.
ListQuery listQuery(bool full);

} // namespace orv::test::wire

// The members of a money entry, which an account book's line also holds.
#define ORV_WIRE_MONEY_RECORD                                                                                 \
    "id:i number? operation_type operation_label? direction amount:m currency? method account:@AccountRef "  \
    "date?:d paid_at?:t counterparty?:@CounterpartyRef category?:@Ref allocations?:[@Allocation] "           \
    "unallocated?:m links?:* status? reversal?:@ReversalInfo reversal_of_id?:i cash_shift_id?:i doc_number? " \
    "comment? is_legacy?:b change?:@MoneyChange change_request?:@MoneyChangeRequest created_by?:@Ref "      \
    "created_at?:t audit?:[@AuditEvent] source?"

// A row's call: `a` the contract, `id` the ids, `full` whether every optional argument is given.
#define ORV_WIRE_CALL(...)                                                                                    \
    [](::orv::OrvApi &a, [[maybe_unused]] const ::orv::test::wire::Ids &id, [[maybe_unused]] bool full)      \
        -> ::orv::Json { __VA_ARGS__ }
