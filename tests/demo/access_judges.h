#pragma once

// The judges of the demo's access table, for the mutation run (access_mutation_test.cpp) to hold
// against a table with one row changed: each judge is the one its test runs over every operation
// (every_operation_test.cpp, audit_every_write_test.cpp), here run one operation at a time.

#include "api/demo/demo_access.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

class AccessJudges
{
public:
    // Signs every demo user in on a server of their own, a cashier with every right on one more, and
    // lays down the marked servers of the reach oracle.
    AccessJudges();
    ~AccessJudges();
    AccessJudges(const AccessJudges &) = delete;
    AccessJudges &operator=(const AccessJudges &) = delete;

    // Makes every server anew, when what a changed row did to them stands in the way of judging.
    void rebuild();
    // Signs each user in again and makes anew the records of their own the last operations took
    // (a deleted draft or file, a revoked computer, a cancelled request); run with the table as it
    // stands, before each judging.
    void refresh();
    // What the judges of who may run and who sees what find wrong with one operation as the table
    // now stands; empty when nothing. `reached` tells whether any of its calls asked the frame for a
    // record's reach.
    std::vector<std::string> judge(const QString &operation, bool *reached = nullptr);

private:
    struct Worlds;
    std::unique_ptr<Worlds> m;
};

// The audit oracle's cases, run once on a server of their own: before each case, `rowFor` may give
// the row to put in place of its operation's for the length of that case. What each operation's
// cases found wrong, by operation.
using AuditRowFor = std::function<std::optional<DemoAccess>(const QString &operation)>;
std::map<QString, std::vector<std::string>> judgeAuditCases(const AuditRowFor &rowFor);
// The writes the demo never completes, so never records, with the reason.
const std::map<QString, const char *> &auditNeverDone();

} // namespace orv::test
