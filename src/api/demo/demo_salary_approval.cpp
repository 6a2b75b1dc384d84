// The demo's four-eyes approval of prepared salaries: the person who prepared a salary may not
// approve it, and the approver must have seen its current revision.

#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_security_api.h"
#include "api/demo/demo_texts.h"
#include "api/models/security_records.h"
#include "api/write_key_wire.h"

#include <algorithm>

namespace orv {

namespace {

// Joins a payroll row with its approval state. A row without a state falls back to the accountant
// as preparer, its own payroll status and revision 1.
SalaryApprovalRow salaryApprovalRow(const DemoFrame &d, const FakePayroll &row)
{
    const auto it = d.pack.salaryApprovals.find(row.id);
    const DemoSalaryApproval *state = it == d.pack.salaryApprovals.end() ? nullptr : &it->second;
    SalaryApprovalRow out;
    out.salaryId = row.id;
    if (const EmployeeRef *e = d.ledger.employee(row.empId))
        out.employee = *e;
    else
        out.employee.id = row.empId;
    const qint64 preparedBy = state ? state->preparedBy : FakeData::kAccountantId;
    QString preparer;
    // Id 1 takes the director's name before the employee list is asked. An id found in neither
    // place keeps its number with an empty name.
    if (preparedBy == 1)
        preparer = FakeData::directorName();
    else if (const EmployeeRef *e = d.ledger.employee(preparedBy))
        preparer = e->name;
    out.preparedBy = Ref{preparedBy, preparer};
    out.status = state ? state->status : row.status;
    if (demoPackCan(d, QStringLiteral("salaries.salary.finance")))
        out.accrued = row.accrued;
    out.revision = state ? state->revision : 1;
    return out;
}

} // namespace

QCoro::Task<std::vector<SalaryApprovalRow>> DemoSecurityApi::salaryApprovalRows(int year, int month)
{
    // The visit is held in a named variable, so it lives until the method ends instead of being
    // destroyed right after the wait.
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    demoPackSeed(d);
    demoPackRequire(d, QStringLiteral("salaries.salary.view"));
    std::vector<SalaryApprovalRow> rows;
    for (const FakePayroll &row : d.ledger.payroll)
        if (row.year == year && row.month == month)
            rows.push_back(salaryApprovalRow(d, row));
    co_return rows;
}

QCoro::Task<SalaryApprovalRow> DemoSecurityApi::approveSalary(qint64 salaryId, qint64 expectedRevision,
                                                              WriteKey writeKey)
{
    const QString key = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    demoPackSeed(d);
    // The expected revision is part of the request, so the same key sent again with another
    // revision is a different request.
    const Json request = demoRequest(salaryId, expectedRevision);
    co_return d.idempotent<SalaryApprovalRow>(key, request, [&d, salaryId, expectedRevision]() {
        // The permission is tested before the lookup, so a user without it does not learn whether
        // the salary exists.
        demoPackRequire(d, QStringLiteral("salaries.salary.approve"));
        const auto row = std::find_if(d.ledger.payroll.begin(), d.ledger.payroll.end(),
                                      [salaryId](const FakePayroll &p) { return p.id == salaryId; });
        if (row == d.ledger.payroll.end())
            throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Oylik topilmadi"), 404);
        const auto it = d.pack.salaryApprovals.find(salaryId);
        // A salary with no approval state gets the same refusal as an approved one: only a state
        // in draft can move on.
        if (it == d.pack.salaryApprovals.end() || it->second.status != u"draft")
            throw demoError(QStringLiteral("SALARY_NOT_DRAFT"),
                           QStringLiteral("Bu oylik allaqachon tasdiqlangan"), 409);
        DemoSalaryApproval &state = it->second;
        if (state.preparedBy == d.me().id)
            throw demoError(
                QStringLiteral("SELF_APPROVAL_FORBIDDEN"),
                QStringLiteral("Oylikni tayyorlagan xodim uni tasdiqlay olmaydi — boshqa masʼul tasdiqlaydi"),
                403, Json{{"prepared_by", state.preparedBy}});
        // An approver who saw revision 2 while the state is at 3 gets both numbers back, and
        // nothing has been changed yet.
        if (state.revision != expectedRevision)
            throw demoError(QStringLiteral("SALARY_REVISION_CHANGED"),
                           QStringLiteral("Oylik hisobi oʻzgargan — yangilab, qayta koʻrib chiqing"), 409,
                           Json{{"revision", state.revision}, {"expected_revision", expectedRevision}});
        // Only the approval state changes; the payroll row keeps its own status.
        // salaryApprovalRow() prefers the state, so the answer below already reads as approved.
        state.status = QStringLiteral("approved");
        d.pack.event(QStringLiteral("salary.approve:") + QString::number(salaryId));
        return salaryApprovalRow(d, *row);
    });
}

} // namespace orv
