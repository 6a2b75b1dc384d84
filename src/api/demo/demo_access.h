#pragma once

#include <QString>
#include <QStringView>

#include <span>

namespace orv {

class DemoFrame;

// Whose records an operation shows (or lets change) a user who may run it. The records decide
// (DemoFrame::reaches): a row only says which view of them the operation takes.
enum class DemoSees {
    // The firm's view: every record of the books; nobody's private record (a file, draft or export
    // one user made), not even its maker's.
    All,
    // The firm's view as All, and refused to a cashier who is neither accountant nor director.
    Firm,
    // A cashier's own cashboxes only, whatever the query asks; everyone else sees every account.
    Cashboxes,
    // The user's own: their private records, their devices, the requests and audit entries they made
    // (all of them for who may read them all: who decides approvals, who reads the whole audit trail).
    OwnActions,
    // The orders of the one customer named in the request (a cashier allocates that customer's
    // payment); a cashier never lists across customers.
    OneCustomer,
    // The signed-in user's own session (sign-in state, second factor, face, meetings and calls, the
    // keys they sent): the operation takes nobody's record by id, and the frame reaches none under it.
    Self,
};

// One operation of the contract: what the demo server asks of the signed-in user before the
// operation's body runs.
struct DemoAccess
{
    const char *operation;
    // The permission the user must hold (the role permissions and what the feature sets add);
    // empty: the operation belongs to the session itself (sign-in, own devices, own second factor).
    const char *permission;
    DemoSees sees;
    // The audit action a successful write records; empty for a read (and for what keeps a session
    // alive: extending an unlock, a meeting's heartbeat). The frame writes it for every write.
    const char *audit;
    // An operation the contract answers through another one (saving a PDF downloads it): checked,
    // and written, as that one.
    const char *via = "";
    // The other action the same write may record instead (a first PIN is set, a later one changed).
    const char *auditAlt = "";
};

// Every operation of every demo contract, one row each.
std::span<const DemoAccess> demoAccessTable();
// The row of an operation, or none for a name the table does not hold.
const DemoAccess *demoAccess(const QString &operation);

// For the tests that prove the judges of the table: while one lives, the table answers `row` for
// its operation instead of its own (one row at a time, changed at run time). Nothing else uses it.
class DemoAccessSubstitute
{
public:
    explicit DemoAccessSubstitute(const DemoAccess &row);
    ~DemoAccessSubstitute();
    DemoAccessSubstitute(const DemoAccessSubstitute &) = delete;
    DemoAccessSubstitute &operator=(const DemoAccessSubstitute &) = delete;

private:
    DemoAccess m_row;
    const DemoAccess *m_before;
};
// The operation's name out of a function signature as the compiler writes it
// ("QCoro::Task<...> orv::DemoMoneyApi::money(orv::ListQuery)" gives "money").
QString demoOperationName(const char *signature);

// Refuses the current user the operation: 403 FORBIDDEN without its permission, or for the firm's
// books to a cash-desk-only user; an operation without a row is refused too, so a new operation
// cannot slip past the table.
void demoCheckAccess(const DemoFrame &d, const QString &operation);

// The parts of the extras reads (one operation, several paths) that each need their own right.
// The customers' debts and the debtors: "customers.customer.finance", not a cashier.
void demoRequireCustomerFinance(const DemoFrame &d);
// The cash, management and owner reports: "reports.report.view".
void demoRequireReports(const DemoFrame &d);
// The managers' bonuses: "salaries.salary.finance", the right to see pay amounts.
void demoRequirePayAmounts(const DemoFrame &d);

} // namespace orv
