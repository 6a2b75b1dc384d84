/*
 * Checks what the reconciliation, period and approval operations put on the wire and how they read
 * the answers, without a network. closeCases() builds a table in which each row pairs a typed call
 * with the exact request it must produce and the answer it is given. One loop runs the rows, each
 * on a fresh transport and client: the answer is queued first, then the firm id is set, the call
 * made and the recorded request compared. A fixture covers what the table can't: a write held for
 * approval, a refusal and an unreadable amount.
 */
#include "api/http/http_close_api.h"
#include "api/http/http_orv_api.h"
#include "api/json_rules.h"
#include "api/models/approvals.h"
#include "api/models/bank_recon.h"
#include "api/models/dashboard.h"
#include "api/models/period_close.h"
#include "api/paged.h"
#include "api/refs.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "write_keys.h"

#include <gtest/gtest.h>

#include <functional>

namespace close_ops_test {

using namespace orv;
using namespace orv::test;

namespace {

// The reconciliation, period and approval operations over a frame on a scripted transport.
class CloseClient final : public HttpCloseApi
{
public:
    // The transport is shared rather than handed over: the test keeps its own pointer so that it
    // can queue replies and inspect the recorded requests while the frame uses the same object.
    explicit CloseClient(std::shared_ptr<FakeTransport> transport)
        : m_frame(std::move(transport), QUrl(QStringLiteral("https://api.test")), fastTimings())
    {}
    // Gives a test the frame's own settings, such as the firm id, which the operations don't take
    // as arguments.
    HttpOrvApi &frame() { return m_frame; }

protected:
    // The hook through which the inherited operations find their frame. It returns the same object
    // as frame(), so a firm id set there shows up in the operations' queries.
    HttpOrvApi &http() override { return m_frame; }

private:
    // Built after the HttpCloseApi base, as C++ constructs bases before members, so http() must
    // not be used from the base's constructor.
    HttpOrvApi m_frame;
};

Json parse(const char *text)
{
    return Json::parse(text);
}

// Expected amounts go through the same Money type as the results, so a check compares values and
// not their spelling.
Money amount(const char *text)
{
    return Money::parse(QString::fromLatin1(text));
}

// The test helpers wait for tasks with a value.

const AccountRef kBank{AccountType::Bank, 12, QStringLiteral("Kapital")};
const QDate kMarch1(2025, 3, 1);
const QDate kMarch31(2025, 3, 31);

// One row of the table. The request fields hold literal text and not values built with the
// client's own helpers, so a change in encoding, key order or number format shows up as a
// difference.
struct OpCase
{
    const char *name;
    // Makes the call and checks the typed result. It returns void because gtest's ASSERT macros
    // need that; a failed ASSERT leaves only this function, and the request is still compared
    // afterwards.
    std::function<void(CloseClient &)> call;
    const char *method;
    const char *path;
    const char *query; // encoded; "" for none
    const char *body;  // exact JSON text; nullptr when no body is sent
    const char *key;   // Idempotency-Key; nullptr when none is sent
    // The whole response body, including its "data" wrapper where there is one. A null Json stands
    // for a 200 with an empty body.
    Json answer;
};

// In these rows a read carries firm_id at the end of its query and no key, while a write has an
// empty query, a JSON body and an Idempotency-Key. A new row must spell out the same parts, since
// none is filled in by default.
std::vector<OpCase> closeCases()
{
    // Shared by the periodDay row and both closeDay rows: closing a day answers with the same
    // shape as reading it.
    const Json day = parse(R"({"data":{"date":"2025-03-04","status":"closed","can_close":false,
                                       "closed":{"version":2,"by":"Ali"},"banks":[{"id":3,"book_eod":"10.00"}]}})");
    const Json approval =
        parse(R"({"data":{"id":31,"kind":"period_unlock","status":"pending","can_decide":true}})");
    std::vector<OpCase> cases;

    // The colon of "bank:12" is percent-encoded in the query, giving bank%3A12, whereas the
    // approval rows below send it plain inside JSON.
    cases.push_back(
        {"bankReconciliation",
         [](CloseClient &c) {
             const BankReconciliation r = awaitTask(c.bankReconciliation(kBank, kMarch1, kMarch31));
             EXPECT_EQ(r.status, "reconciled");
             EXPECT_EQ(r.difference, amount("0.00"));
             EXPECT_EQ(r.statementOpening, amount("100.50"));
         },
         "GET", "/v1/accounting/bank-reconciliation",
         "account=bank%3A12&from=2025-03-01&to=2025-03-31&firm_id=7", nullptr, nullptr,
         parse(R"({"data":{"status":"reconciled","difference":"0.00","statement_opening":"100.50"}})")});

    cases.push_back({"approveBankReconciliation trims the comment",
                     [](CloseClient &c) {
                         // Both dates are QDate and stand on either side of the key, from before
                         // it and to after it. Swapping them would still compile; only the body
                         // comparison would notice.
                         EXPECT_TRUE(awaitTask(finished(
                             c.approveBankReconciliation(kBank, QStringLiteral("  all agreed\t"), kMarch1,
                                                         testWriteKey(QStringLiteral("k-rec")), kMarch31))));
                     },
                     "POST", "/v1/accounting/bank-reconciliations", "",
                     R"({"account":"bank:12","from":"2025-03-01","to":"2025-03-31","comment":"all agreed"})",
                     "k-rec", parse(R"({"data":{"id":4}})")});

    cases.push_back({"approveBankReconciliation leaves out a blank comment",
                     [](CloseClient &c) {
                         awaitTask(finished(c.approveBankReconciliation(
                             AccountRef{AccountType::Cashbox, 2, {}}, QStringLiteral(" \u3000 "), kMarch1,
                             testWriteKey(QStringLiteral("k-rec2")), kMarch31)));
                     },
                     "POST", "/v1/accounting/bank-reconciliations", "",
                     R"({"account":"cashbox:2","from":"2025-03-01","to":"2025-03-31"})", "k-rec2", Json()});

    cases.push_back({"dashboardHandovers",
                     [](CloseClient &c) {
                         const DashHandovers h = awaitTask(c.dashboardHandovers());
                         EXPECT_EQ(h.totalPending, amount("250.00"));
                         EXPECT_EQ(h.countPending, 3);
                         ASSERT_EQ(h.byEmployee.size(), 1u);
                         EXPECT_EQ(h.byEmployee[0].count, 3);
                     },
                     "GET", "/v1/accounting/cash-handovers/summary", "firm_id=7", nullptr, nullptr,
                     parse(R"({"data":{"total_pending":"250.00","count_pending":3,
                                       "by_employee":[{"employee":"Ali","amount":"250.00","count":3}]}})")});

    // The answer lists only January and March, so a position in months is not a month number:
    // months[1] is "2025-03" and must read as month 3.
    cases.push_back(
        {"periodYear",
         [](CloseClient &c) {
             const PeriodYear y = awaitTask(c.periodYear(2025));
             ASSERT_EQ(y.months.size(), 2u);
             EXPECT_EQ(y.months[0].status, MonthStatus::Locked);
             EXPECT_EQ(y.months[1].month, 3);
             ASSERT_TRUE(y.pendingUnlock);
             EXPECT_EQ(y.pendingUnlock->approvalId, 5);
         },
         "GET", "/v1/accounting/period", "year=2025&firm_id=7", nullptr, nullptr,
         parse(R"({"data":{"locked_until":"2025-01-31","months":[{"month":"2025-01","status":"locked"},
                               {"month":"2025-03","status":"current"}],"pending_unlock":{"approval_id":5}}})")});

    // The answer has no totals; the two counts come from the levels of the checks, here one
    // blocker and one warning. The path pads the month to two digits, so 3 becomes 2025-03.
    cases.push_back({"monthChecklist",
                     [](CloseClient &c) {
                         const MonthChecklist m = awaitTask(c.monthChecklist(2025, 3));
                         EXPECT_EQ(m.checks.size(), 2u);
                         EXPECT_EQ(m.blockers, 1);
                         EXPECT_EQ(m.warnings, 1);
                     },
                     "GET", "/v1/accounting/period/months/2025-03", "firm_id=7", nullptr, nullptr,
                     parse(R"({"data":{"checks":[{"code":"UNMATCHED","level":"blocker"},
                                                 {"code":"OPEN_SHIFT","level":"warning"}]}})")});

    // The reason is trimmed, from " year end " to "year end", and stands before
    // acknowledge_warnings in the body. That order matters because the bodies are compared as
    // text.
    cases.push_back({"lockMonth with a reason",
                     [](CloseClient &c) {
                         const PeriodLockResult r =
                             awaitTask(c.lockMonth(2025, 3, true, testWriteKey(QStringLiteral("k-lock")),
                                                   QStringLiteral(" year end ")));
                         ASSERT_TRUE(r.lockedUntil);
                         EXPECT_EQ(r.lockedUntil->date(), kMarch31);
                     },
                     "POST", "/v1/accounting/period/months/2025-03/lock", "",
                     R"({"reason":"year end","acknowledge_warnings":true})", "k-lock",
                     parse(R"({"data":{"locked_until":"2025-03-31"}})")});

    // A blank reason is left out here, unlike in requestUnlock. The empty data object shows that
    // an answer without locked_until is still accepted.
    cases.push_back({"lockMonth with a blank reason",
                     [](CloseClient &c) {
                         awaitTask(c.lockMonth(2024, 12, false, testWriteKey(QStringLiteral("k-lock2")),
                                               QStringLiteral("  ")));
                     },
                     "POST", "/v1/accounting/period/months/2024-12/lock", "",
                     R"({"acknowledge_warnings":false})", "k-lock2", parse(R"({"data":{}})")});

    cases.push_back({"requestUnlock trims the reason",
                     [](CloseClient &c) {
                         awaitTask(finished(c.requestUnlock(2025, 2, testWriteKey(QStringLiteral("k-unl")),
                                                            QStringLiteral("\n fix "))));
                     },
                     "POST", "/v1/accounting/period/months/2025-02/unlock", "", R"({"reason":"fix"})",
                     "k-unl", parse(R"({"data":{"ok":true}})")});

    // The reason key stays even when trimming leaves nothing: "   " is sent as "". The answer is a
    // bare JSON string without a "data" wrapper, and the call must still finish normally.
    cases.push_back({"requestUnlock sends even a blank reason",
                     [](CloseClient &c) {
                         awaitTask(finished(c.requestUnlock(2025, 2, testWriteKey(QStringLiteral("k-unl2")),
                                                            QStringLiteral("   "))));
                     },
                     "POST", "/v1/accounting/period/months/2025-02/unlock", "", R"({"reason":""})", "k-unl2",
                     parse(R"("accepted")")});

    cases.push_back({"periodDay",
                     [](CloseClient &c) {
                         const DayClose d = awaitTask(c.periodDay(QDate(2025, 3, 4)));
                         EXPECT_EQ(d.date.date(), QDate(2025, 3, 4));
                         EXPECT_EQ(d.status, DayStatus::Closed);
                         ASSERT_TRUE(d.closed);
                         EXPECT_EQ(d.closed->version, 2);
                         ASSERT_EQ(d.banks.size(), 1u);
                     },
                     "GET", "/v1/accounting/period/days/2025-03-04", "firm_id=7", nullptr, nullptr, day});

    // An empty list of balances is still sent as [], while the blank comment is dropped.
    cases.push_back({"closeDay with nothing observed and a blank comment",
                     [](CloseClient &c) {
                         const DayClose d =
                             awaitTask(c.closeDay(QDate(2025, 3, 4), false, {}, QStringLiteral(" "),
                                                  testWriteKey(QStringLiteral("k-day"))));
                         EXPECT_EQ(d.status, DayStatus::Closed);
                     },
                     "POST", "/v1/accounting/period/days/2025-03-04/close", "",
                     R"({"bank_observed":[],"acknowledge_warnings":false})", "k-day", day});

    // The balances keep the order of the argument, and amounts go out as strings with two
    // decimals: 1000 becomes "1000.00" and 0.5 becomes "0.50".
    cases.push_back(
        {"closeDay with observed balances in order",
         [](CloseClient &c) {
             awaitTask(c.closeDay(QDate(2025, 3, 4), true,
                                  {BankObserved{3, amount("1000")}, BankObserved{4, amount("0.5")}},
                                  QStringLiteral(" checked "), testWriteKey(QStringLiteral("k-day2"))));
         },
         "POST", "/v1/accounting/period/days/2025-03-04/close", "",
         R"({"bank_observed":[{"bank_account_id":3,"amount":"1000.00"},{"bank_account_id":4,"amount":"0.50"}],)"
         R"("comment":"checked","acknowledge_warnings":true})",
         "k-day2", day});

    ListQuery pending(1, 100);
    pending.filters.insert(QStringLiteral("status"), QStringLiteral("pending"));
    cases.push_back(
        {"approvals",
         [pending](CloseClient &c) {
             const auto page = awaitTask(c.approvals(pending));
             ASSERT_EQ(page.rows.size(), 1u);
             EXPECT_EQ(page.rows[0].id, 31);
             EXPECT_TRUE(page.rows[0].canDecide);
             EXPECT_EQ(page.perPage, 100);
         },
         "GET", "/v1/accounting/approvals", "page=1&per_page=100&filter%5Bstatus%5D=pending&firm_id=7",
         nullptr, nullptr,
         parse(R"({"data":[{"id":31,"can_decide":true}],"meta":{"page":1,"per_page":100,"total":1}})")});

    // A single approval is read from "data" directly, whereas the list above takes its rows from
    // "data" and its paging from "meta".
    cases.push_back({"approval",
                     [](CloseClient &c) {
                         const Approval a = awaitTask(c.approval(31));
                         EXPECT_EQ(a.id, 31);
                         EXPECT_EQ(a.kind, "period_unlock");
                     },
                     "GET", "/v1/accounting/approvals/31", "firm_id=7", nullptr, nullptr, approval});

    cases.push_back({"approvalsSummary",
                     [](CloseClient &c) {
                         const ApprovalsSummary s = awaitTask(c.approvalsSummary());
                         EXPECT_EQ(s.pendingToMe, 2);
                         EXPECT_EQ(s.minePending, 1);
                         EXPECT_TRUE(s.canDecide);
                     },
                     "GET", "/v1/accounting/approvals/summary", "firm_id=7", nullptr, nullptr,
                     parse(R"({"data":{"pending_to_me":2,"mine_pending":1,"can_decide":true}})")});

    cases.push_back(
        {"decideApproval approves with a comment",
         [](CloseClient &c) {
             const ApprovalDecision d = awaitTask(
                 c.decideApproval(31, true, testWriteKey(QStringLiteral("k-dec")), QStringLiteral(" fine ")));
             ASSERT_TRUE(d.result);
             // The result is kept as JSON and compared through its compact dump, so its content
             // passes through unchanged.
             EXPECT_EQ(d.result->dump(), R"({"reopened_months":["2025-02"]})");
         },
         "POST", "/v1/accounting/approvals/31/decide", "", R"({"decision":"approve","comment":"fine"})",
         "k-dec", parse(R"({"data":{"approval":{"id":31,"status":"approved"},
                                       "result":{"reopened_months":["2025-02"]}}})")});

    // The flag false becomes "reject". The answer here is a plain approval, without the "approval"
    // and "result" wrapper of the row above, and it must be readable as well.
    cases.push_back({"decideApproval rejects without a blank comment",
                     [](CloseClient &c) {
                         awaitTask(c.decideApproval(31, false, testWriteKey(QStringLiteral("k-dec2")),
                                                    QStringLiteral("   ")));
                     },
                     "POST", "/v1/accounting/approvals/31/decide", "", R"({"decision":"reject"})", "k-dec2",
                     approval});

    cases.push_back({"decideApproval without a comment",
                     [](CloseClient &c) {
                         awaitTask(c.decideApproval(31, true, testWriteKey(QStringLiteral("k-dec3"))));
                     },
                     "POST", "/v1/accounting/approvals/31/decide", "", R"({"decision":"approve"})", "k-dec3",
                     approval});

    // Cancelling has nothing to say beyond the path, yet the body is an empty object and not an
    // empty text.
    cases.push_back({"cancelApproval",
                     [](CloseClient &c) {
                         const Approval a =
                             awaitTask(c.cancelApproval(31, testWriteKey(QStringLiteral("k-can"))));
                         EXPECT_EQ(a.status, ApprovalStatus::Cancelled);
                     },
                     "POST", "/v1/accounting/approvals/31/cancel", "", "{}", "k-can",
                     parse(R"({"data":{"id":31,"status":"cancelled"}})")});
    return cases;
}

TEST(CloseOps, EveryOperationSendsAndReadsAsAgreed)
{
    for (const OpCase &c : closeCases()) {
        SCOPED_TRACE(c.name);
        auto transport = std::make_shared<FakeTransport>();
        // A null answer must become an empty body; sent as JSON it would arrive as the text
        // "null".
        transport->push(c.answer.is_null() ? FakeReply::text(200, QByteArray())
                                           : FakeReply::json(200, c.answer));
        CloseClient api(transport);
        // Has to come before the call, since the expected queries of the reads end in firm_id=7.
        api.frame().setFirmId(7);

        c.call(api);

        // Guards request(0) below and catches a repeated send. Being an ASSERT in the test body,
        // it ends the whole loop, so later rows don't run after a failure here.
        ASSERT_EQ(transport->count(), 1u);
        const HttpRequest &r = transport->request(0);
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(r.method.toStdString(), c.method);
        // Path and query are taken fully encoded, so that a wrong or missing escape isn't hidden
        // by decoding.
        EXPECT_EQ(r.url.path(QUrl::FullyEncoded).toStdString(), c.path);
        EXPECT_EQ(r.url.query(QUrl::FullyEncoded).toStdString(), c.query);
        EXPECT_FALSE(r.multipart);
        EXPECT_EQ(r.body.toStdString(), c.body ? c.body : "");
        EXPECT_EQ(r.headers.contains("Idempotency-Key"), c.key != nullptr);
        // The null check is needed because comparing a std::string with a null pointer is
        // undefined; the line before has already checked that the header is absent.
        if (c.key) {
            EXPECT_EQ(FakeTransport::header(r, "Idempotency-Key").toStdString(), c.key);
        }
    }
}

class CloseOpsTest : public ::testing::Test
{
protected:
    // Must stay above client, whose initialiser uses it: members are built in the order of their
    // declaration.
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    CloseClient client{fake};
};

// A 202 with status pending_approval means that the write was not carried out yet. It surfaces as
// an exception, so a caller can't mistake it for success.
TEST_F(CloseOpsTest, WritesQueuedForASecondPersonRaisePendingApproval)
{
    const Json pending = parse(R"({"data":{"status":"pending_approval","approval_id":44,
                                             "approval":{"id":44,"kind":"period_unlock"}}})");
    // The calls are stored as functions, not as tasks, because a QCoro task starts running as soon
    // as it is created, and its reply is queued only inside the loop.
    const std::vector<std::pair<const char *, std::function<QCoro::Task<bool>()>>> writes{
        {"requestUnlock",
         [&] {
             return finished(
                 client.requestUnlock(2025, 2, testWriteKey(QStringLiteral("k")), QStringLiteral("fix")));
         }},
        {"approveBankReconciliation",
         [&] {
             return finished(client.approveBankReconciliation(kBank, QString(), kMarch1,
                                                              testWriteKey(QStringLiteral("k")), kMarch31));
         }},
    };
    for (const auto &[name, start] : writes) {
        SCOPED_TRACE(name);
        fake->push(FakeReply::json(202, pending));
        try {
            awaitTask(start());
            ADD_FAILURE() << "no PendingApproval";
        } catch (const PendingApproval &p) {
            EXPECT_EQ(p.id, 44);
            EXPECT_EQ(p.kind, "period_unlock");
        }
    }
}

// The code and the HTTP status come through unchanged from the error object and the reply, so
// callers can tell one refusal from another.
TEST_F(CloseOpsTest, RefusalsReachTheCallerAsApiError)
{
    fake->push(FakeReply::json(
        422,
        parse(R"({"error":{"code":"DAY_CLOSE_BLOCKED","message":"Blocked","details":{"blockers":2}}})")));
    const auto e =
        errorOf(client.closeDay(QDate(2025, 3, 4), false, {}, QString(), testWriteKey(QStringLiteral("k"))));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "DAY_CLOSE_BLOCKED");
    EXPECT_EQ(e->status, 422);
    EXPECT_EQ(fake->count(), 1u) << "a refusal is final, not retried";
}

// An amount of "lots" fails the entire read; it doesn't turn into zero, which would pass for a
// real total.
TEST_F(CloseOpsTest, AnUnreadableAmountFailsTheAnswer)
{
    fake->push(FakeReply::json(200, parse(R"({"data":{"total_pending":"lots"}})")));
    EXPECT_THROW(awaitTask(client.dashboardHandovers()), BadAmountException);
}

} // namespace

} // namespace close_ops_test
