// The demo's audit trail (scope, masking, filters, paging) and the four-eyes salary approval.
#include "api/demo/demo_pack_state.h"
#include "api/models/security_records.h"
#include "demo_fixture.h"
#include "write_keys.h"

namespace audit_salary_test {

using namespace orv;
using namespace orv::test;

namespace {

// Adds two administration rows to the demo's frame before each test, so the trail holds them next
// to the example rows numbered from 90001. The tests read it through log(), which picks the acting
// user, and inspect the answer with ids() and row().
class DemoAudit : public DemoTest
{
protected:
    DemoAudit()
    {
        // Two administration rows: one by the accountant with a threshold, one by the director; whose
        // they are goes by the actor's id.
        frame().adminAudit.push_back(
            AdminAuditRow{1, QStringLiteral("settings.update"), QStringLiteral("settings"), std::nullopt,
                          ledger().accountantName(), Json{{"large_out_threshold", "9000000.00"}},
                          clock.now().addDays(-30), FakeData::kAccountantId});
        // The phone sits one level down, inside owner, so this row exercises masking of nested
        // maps. Actor id 1 is the director, which keeps the row out of the accountant's own scope.
        frame().adminAudit.push_back(AdminAuditRow{
            2, QStringLiteral("cashbox.create"), QStringLiteral("cashbox"), 7, FakeData::directorName(),
            Json{{"name", "Filial"}, {"owner", {{"phone", "+998 91 000 11 22"}}}}, clock.now().addDays(-40), 1});
    }

    Paged<AuditLogRow> log(qint64 user, const QString &search = {}, const QString &action = {}, int page = 1)
    {
        // The user stays set after the call, so any later request in the same test runs as this
        // user until it is changed again.
        frame().currentUserId = user;
        ListQuery q(page);
        q.search = search;
        // An empty action leaves the parameter out altogether, which means no filter.
        if (!action.isEmpty())
            q.params.insert(QStringLiteral("action"), action);
        return awaitTask(api.auditLog(q));
    }

    static std::vector<qint64> ids(const Paged<AuditLogRow> &page)
    {
        std::vector<qint64> out;
        for (const AuditLogRow &r : page.rows)
            out.push_back(r.id);
        return out;
    }
    // The result refers into the given page, so the page must outlive it.
    static const AuditLogRow &row(const Paged<AuditLogRow> &page, qint64 id)
    {
        for (const AuditLogRow &r : page.rows)
            if (r.id == id)
                return r;
        // A missing id still needs something to refer to. The static empty row lets the test
        // record the failure and go on without a dangling reference.
        static const AuditLogRow none;
        ADD_FAILURE() << "no row " << id;
        return none;
    }
};

class DemoSalaryApprovals : public DemoTest
{
protected:
    std::vector<SalaryApprovalRow> rows(qint64 user, int month = 3)
    {
        frame().currentUserId = user;
        return awaitTask(api.salaryApprovalRows(2026, month));
    }
    // Takes no user: the approval runs as whoever frame().currentUserId names, so set that first.
    // It is for approvals expected to succeed; expected errors go through refusal() on the task
    // itself.
    SalaryApprovalRow approve(qint64 salaryId, qint64 revision, const QString &key)
    {
        return awaitTask(api.approveSalary(salaryId, revision, testWriteKey(key)));
    }
    // March's salaries start after January's and February's 14 each.
    static constexpr qint64 kMarchFirst = 328;
};

} // namespace

TEST_F(DemoAudit, DirectorSeesEverythingWithPhonesMasked)
{
    const Paged<AuditLogRow> p = log(1);
    // Row 2 is dated ten days before row 1 and still comes first, so this order does not follow
    // the dates.
    EXPECT_EQ(ids(p), (std::vector<qint64>{2, 1, 90003, 90002, 90001}))
        << "newest admin rows, then the examples";
    EXPECT_EQ(p.meta["scope"], "all");
    EXPECT_EQ(row(p, 90002).details["amount"], "1250000.00");
    EXPECT_FALSE(row(p, 90002).masked);
    const AuditLogRow &call = row(p, 90001);
    // Only the last two digits of a phone survive masking.
    EXPECT_EQ(call.details["phone"], "•••67");
    EXPECT_EQ(call.maskedFields, QStringList{QStringLiteral("phone")});
    EXPECT_TRUE(call.masked);
    // Nested maps are masked by the same rules.
    EXPECT_EQ(row(p, 2).details["owner"]["phone"], "•••22");
    // The list names the top-level key, owner, and not the phone inside it.
    EXPECT_EQ(row(p, 2).maskedFields, QStringList{QStringLiteral("owner")});
    EXPECT_EQ(row(p, 1).details["large_out_threshold"], "9000000.00");
}

TEST_F(DemoAudit, OthersSeeTheirOwnRowsWithAmountsMasked)
{
    const Paged<AuditLogRow> accountant = log(501);
    // 90001 is absent because the accountant is not its actor; row 1 is there through the actor id
    // given in the fixture.
    EXPECT_EQ(ids(accountant), (std::vector<qint64>{1, 90003, 90002}));
    EXPECT_EQ(accountant.meta["scope"], "own");
    EXPECT_EQ(row(accountant, 90002).details["amount"], "•••");
    EXPECT_EQ(row(accountant, 90002).maskedFields, QStringList{QStringLiteral("amount")});
    EXPECT_EQ(row(accountant, 1).details["large_out_threshold"], "•••");

    // An allowed user without rows gets an empty page with scope "own", not an error. User 502
    // below is refused outright.
    EXPECT_TRUE(log(508).rows.empty()) << "the cashier wrote none of them";
    EXPECT_EQ(log(508).meta["scope"], "own");

    frame().currentUserId = 502;
    const ApiError e = refusal(api.auditLog(ListQuery()));
    EXPECT_EQ(e.code, u"FORBIDDEN");
    EXPECT_EQ(e.status, 403);
    EXPECT_EQ(e.message, u"Bu amal uchun ruxsat yoʻq") << "a user with no desktop right is refused by the table";
}

TEST_F(DemoAudit, ActionFilterAndSearch)
{
    struct Case
    {
        qint64 user;
        QString search;
        QString action;
        std::vector<qint64> ids;
    };
    // "money.*" matches by prefix, while "money" alone matches nothing. "cash*" finds nothing
    // either, although row 2 is cashbox.create. Search looks into the details and ignores case, as
    // FILIAL finds Filial. The accountant can see row 90002 but cannot find it by 1250000, because
    // that amount is masked for them; otherwise a search would reveal it.
    const std::vector<Case> cases{
        {1, {}, QStringLiteral("money.*"), {90002}},
        {1, {}, QStringLiteral("money"), {}},
        {1, {}, QStringLiteral("auth.pin.changed"), {90003}},
        {1, {}, QStringLiteral("cash*"), {}},
        {1, QStringLiteral("call"), {}, {90001}},
        {1, QStringLiteral("1250000"), {}, {90002}},
        {501, QStringLiteral("1250000"), {}, {}},
        {1, QStringLiteral("FILIAL"), {}, {2}},
        {1, QStringLiteral("zevardor"), QStringLiteral("money.*"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(log(c.user, c.search, c.action)), c.ids)
            << c.user << " " << c.search.toStdString() << " " << c.action.toStdString();
}

TEST_F(DemoAudit, PagesBelowOneAreTheFirstPage)
{
    const Paged<AuditLogRow> zero = log(1, {}, {}, 0);
    EXPECT_EQ(zero.page, 1);
    EXPECT_EQ(ids(zero).size(), 5u);
    // Five rows do not reach page 3, and a page past the end is empty rather than an error.
    EXPECT_TRUE(log(1, {}, {}, 3).rows.empty());
}

TEST_F(DemoSalaryApprovals, RowsShowPreparerRevisionAndStatus)
{
    const std::vector<SalaryApprovalRow> r = rows(1);
    ASSERT_EQ(r.size(), 14u);
    struct Expect
    {
        qint64 preparedBy;
        qint64 revision;
        const char *status;
    };
    // These three have an approval state of their own, and it wins over the payroll's status:
    // employees 500 and 502 are even, yet their rows show draft.
    const std::vector<Expect> first{{501, 1, "draft"}, {501, 2, "draft"}, {1, 1, "draft"}};
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(r[i].salaryId, kMarchFirst + qint64(i));
        EXPECT_EQ(r[i].employee.id, 500 + qint64(i));
        EXPECT_EQ(r[i].preparedBy->id, first[i].preparedBy);
        EXPECT_EQ(r[i].revision, first[i].revision);
        EXPECT_EQ(r[i].status, QLatin1String(first[i].status));
    }
    EXPECT_EQ(r[2].preparedBy->name, FakeData::directorName());
    EXPECT_EQ(r[0].preparedBy->name, ledger().accountantName());
    // Beyond the first three: the payroll's own status (even employees are approved this month).
    EXPECT_EQ(r[4].status, u"approved");
    // Index 3 is employee 503, an odd id, so the payroll says draft; without a state the revision
    // is shown as 1.
    EXPECT_EQ(r[3].status, u"draft");
    EXPECT_EQ(r[3].revision, 1);
    EXPECT_TRUE(r[0].accrued) << "the director sees amounts";

    EXPECT_TRUE(rows(501)[0].accrued) << "the accountant too";
    frame().currentUserId = 502;
    EXPECT_EQ(refusal(api.salaryApprovalRows(2026, 3)).code, u"FORBIDDEN");
}

TEST_F(DemoSalaryApprovals, FourEyesRules)
{
    rows(1);
    struct Case
    {
        qint64 user;
        qint64 salaryId;
        qint64 revision;
        const char *code;
        int status;
    };
    // Each case isolates one refusal. The accountant prepared 328 but gets FORBIDDEN, so the right
    // is checked before self-approval. 330 is at revision 1 but was prepared by the director, and
    // 329 is already at revision 2. 328 - 20 = 308 lies among January's salaries.
    const std::vector<Case> refused{
        {501, kMarchFirst, 1, "FORBIDDEN", 403},
        {1, 99999, 1, "NOT_FOUND", 404},
        {1, kMarchFirst - 20, 1, "SALARY_NOT_DRAFT", 409}, // an earlier salary without a state
        {1, kMarchFirst + 3, 1, "SALARY_NOT_DRAFT", 409},  // payroll draft, but no state
        {1, kMarchFirst + 2, 1, "SELF_APPROVAL_FORBIDDEN", 403},
        {1, kMarchFirst + 1, 1, "SALARY_REVISION_CHANGED", 409},
    };
    int n = 0;
    for (const Case &c : refused) {
        frame().currentUserId = c.user;
        const ApiError e =
            refusal(api.approveSalary(c.salaryId, c.revision, testWriteKey(QStringLiteral("k%1").arg(n++))));
        EXPECT_EQ(e.code, QLatin1String(c.code)) << c.salaryId;
        EXPECT_EQ(e.status, c.status) << c.salaryId;
    }
    frame().currentUserId = 1;
    EXPECT_EQ(refusal(api.approveSalary(kMarchFirst + 2, 1, testWriteKey(QStringLiteral("self"))))
                  .details["prepared_by"],
              1);
    // The key "rev" is used again below with the right revision, to show that a refusal does not
    // use it up.
    const ApiError changed =
        refusal(api.approveSalary(kMarchFirst + 1, 1, testWriteKey(QStringLiteral("rev"))));
    EXPECT_EQ(changed.details["revision"], 2);
    EXPECT_EQ(changed.details["expected_revision"], 1);
    EXPECT_TRUE(frame().pack.events.empty()) << "refusals log nothing";

    // A refused key may run again; an approval is remembered under its key.
    EXPECT_EQ(approve(kMarchFirst + 1, 2, QStringLiteral("rev")).status, u"approved");
    const SalaryApprovalRow first = approve(kMarchFirst, 1, QStringLiteral("a1"));
    EXPECT_EQ(first.status, u"approved");
    EXPECT_EQ(first.preparedBy->id, 501);
    EXPECT_EQ(approve(kMarchFirst, 1, QStringLiteral("a1")).status, u"approved") << "same key, same answer";
    // A new key is a new request, so it meets the approved state and is refused even though
    // revision 1 still matches.
    EXPECT_EQ(refusal(api.approveSalary(kMarchFirst, 1, testWriteKey(QStringLiteral("a2")))).code,
              u"SALARY_NOT_DRAFT");
    // 329 was approved before 328. 328 appears once although it was sent twice under "a1", so the
    // repeated answer logs nothing.
    EXPECT_EQ(frame().pack.events, (std::vector<QString>{QStringLiteral("salary.approve:329"),
                                                        QStringLiteral("salary.approve:328")}));
    EXPECT_EQ(rows(1)[0].status, u"approved");
    const FakePayroll &payroll = *std::find_if(ledger().payroll.begin(), ledger().payroll.end(),
                                               [](const FakePayroll &p) { return p.id == kMarchFirst; });
    EXPECT_EQ(payroll.status, u"approved") << "the payroll row itself is untouched (employee 500 is even)";
}

} // namespace audit_salary_test
