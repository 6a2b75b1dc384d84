// The demo's approval gate and queue: the seeded requests, the list scopes, the summary per user,
// the four-eyes rule, the held write that runs once when approved, and what the command-status check
// reports for a held key.
#include "api/models/money_drafts.h"
#include "api/models/period_close.h"
#include "demo_raw_key.h"
#include "api/models/session.h"
#include "approvals_fixture.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "write_keys.h"
#include "zone_guard.h"

#include <QRegularExpression>
#include <array>

namespace approvals_test {

using namespace orv;
using namespace orv::test;

// The tests here act as the accountant unless they call as(). The seeded queue is built lazily, by
// the first approvals call, so whatever a test changes in the ledger before that call shapes the
// seed. With the outflow booked in SetUp the seed makes five requests: 101 and 102 asked by the
// accountant, 103 by the director, all three pending, and 104 and 105 already decided.
class DemoApprovals : public DemoApprovalsTest
{
protected:
    void SetUp() override
    {
        signIn(QStringLiteral("zevardor"));
        // The seed asks to reverse the last posted other outflow of a bank account, when there is one.
        stornoEntry = frame()
                          .ledger
                          .addRecord(raw(), FakeData::bank3(), Money::som(2400000), QStringLiteral("Reklama"),
                                     QDate(2026, 3, 16), OperationType::OtherOut)
                          .id;
    }

    // Id of the outflow booked in SetUp. Seeded request 102 asks to reverse it and carries this id
    // as text in its entityKey.
    qint64 stornoEntry = 0;
};

TEST_F(DemoApprovals, SeedScopesAndOrder)
{
    // Pending requests come before decided ones, and within each group the higher id comes first:
    // 103, 102, 101, then 105, 104.
    EXPECT_EQ(ids(list(QStringLiteral("all"))), (std::vector<qint64>{103, 102, 101, 105, 104}));
    // The status filter takes a comma-separated list and keeps a request matching one of its
    // entries, so the three pending ones drop out.
    EXPECT_EQ(ids(list(QStringLiteral("all"), QStringLiteral("approved,rejected,cancelled,expired"))),
              (std::vector<qint64>{105, 104}));
    // 103 is missing because the director asked for it.
    EXPECT_EQ(ids(list(QStringLiteral("mine"))), (std::vector<qint64>{102, 101, 105, 104}));
    // No scope means "to me" for a decider: other people's pending requests, whatever the status filter.
    EXPECT_EQ(ids(list(QString(), QStringLiteral("approved"))), (std::vector<qint64>{103}));

    const ApprovalsSummary mine = awaitTask(api.approvalsSummary());
    // Only 103 waits for the accountant, since 101 and 102 are the accountant's own. For the
    // director the same three split the other way: two to decide, one asked.
    EXPECT_EQ(mine.pendingToMe, 1);
    EXPECT_EQ(mine.minePending, 2);
    EXPECT_TRUE(mine.canDecide);
    as(kDirector);
    const ApprovalsSummary director = awaitTask(api.approvalsSummary());
    EXPECT_EQ(director.pendingToMe, 2);
    EXPECT_EQ(director.minePending, 1);

    // A user who may not decide sees only what that user asked for, whatever the scope.
    as(kCashier);
    EXPECT_TRUE(list(QStringLiteral("all")).rows.empty());
    EXPECT_TRUE(list(QStringLiteral("to_me")).rows.empty());
    const ApprovalsSummary cashier = awaitTask(api.approvalsSummary());
    EXPECT_EQ(cashier.pendingToMe, 0);
    EXPECT_FALSE(cashier.canDecide);
}

// A seeded request is as old and as close to its end as one made by hand: due a day after it was asked.
TEST_F(DemoApprovals, EverySeededRequestIsDueADayAfterItWasAsked)
{
    const auto rows = list(QStringLiteral("all"), QStringLiteral("pending,approved,rejected,cancelled,expired")).rows;
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(rows.empty());
    for (const auto &r : rows) {
        // Both times are optional, so this must stop the test before the next line dereferences
        // them.
        ASSERT_TRUE(r.requestedAt && r.expiresAt) << r.id;
        EXPECT_EQ(r.requestedAt->secsTo(*r.expiresAt), 24 * 3600) << r.id;
    }
}

TEST_F(DemoApprovals, PagingServesKnownSizesOnly)
{
    // A page size of 30 is not served: the answer falls back to 25, which still holds all five
    // requests.
    const Paged<Approval> odd = list(QStringLiteral("all"), {}, 1, 30);
    EXPECT_EQ(odd.perPage, 25);
    EXPECT_EQ(odd.rows.size(), 5U);
    // Page 4 of 25 would start at the 76th row, past the five there are. The rows are empty, yet
    // the total and the meta still describe the whole queue.
    const Paged<Approval> past = list(QStringLiteral("all"), {}, 4, 25);
    EXPECT_TRUE(past.rows.empty());
    EXPECT_EQ(past.total, 5);
    EXPECT_EQ(past.meta.value("can_decide", false), true);
    EXPECT_EQ(past.meta.at("kinds").value("period.unlock", ""), "Oy qulfini ochish");
}

TEST_F(DemoApprovals, JsonFollowsTheViewer)
{
    // This call is here to seed the queue; without it there would be no request 104 to dereference
    // on the next line.
    awaitTask(api.approvalsSummary());
    const DemoApproval &salary = *frame().closing.approval(104);
    // The viewer is passed in and need not be the signed-in user. A null amount together with
    // amount_hidden says that there is a figure this viewer may not see.
    const Json hidden = demoApprovalJson(frame(), salary, kCashier);
    EXPECT_TRUE(hidden.at("amount").is_null());
    EXPECT_TRUE(hidden.at("amount_hidden").get<bool>());
    const Json shown = demoApprovalJson(frame(), salary, kAccountant);
    EXPECT_EQ(shown.at("amount"), "46800000.00");
    EXPECT_FALSE(shown.at("amount_hidden").get<bool>());

    // Works on a copy, so the seeded request stays as it was. With no amount at all, amount_hidden
    // must be false even for the cashier, which tells "none" from "withheld". User 999 does not
    // exist, so the name falls back to one built from the id.
    DemoApproval bare = salary;
    bare.amount.reset();
    bare.requestedBy = 999;
    const Json noAmount = demoApprovalJson(frame(), bare, kCashier);
    EXPECT_TRUE(noAmount.at("amount").is_null());
    EXPECT_FALSE(noAmount.at("amount_hidden").get<bool>());
    EXPECT_EQ(noAmount.at("requested_by").at("full_name"), "Foydalanuvchi #999");

    const Json first = demoApprovalJson(frame(), *frame().closing.approval(101), kDirector);
    const std::string hash = first.at("payload_hash").get<std::string>();
    EXPECT_EQ(hash.size(), 64U);
    // A digest of the request: 64 hex digits, as telling at the start as at the end (the detail shows
    // the first ones), the same on every call and different for another request.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromStdString(hash)).hasMatch());
    // A short number padded with leading zeros to 64 digits would pass the pattern above but fail
    // here.
    EXPECT_NE(hash.substr(0, 16), std::string(16, '0'));
    EXPECT_EQ(demoApprovalJson(frame(), *frame().closing.approval(101), kDirector).at("payload_hash"), hash);
    EXPECT_NE(demoApprovalJson(frame(), *frame().closing.approval(102), kDirector).at("payload_hash"), hash);
    // The director may decide 101 but not cancel it, because cancelling belongs to the one who
    // asked.
    EXPECT_TRUE(first.at("can_decide").get<bool>());
    EXPECT_FALSE(first.at("can_cancel").get<bool>());
    EXPECT_EQ(first.at("account").at("ref"), "bank:3");
}

TEST_F(DemoApprovals, FourEyesAndVisibility)
{
    // Own requests cannot be decided by their requester, whoever it is.
    EXPECT_EQ(refusal(api.decideApproval(101, true, testWriteKey(key()))).code, u"SELF_APPROVAL_FORBIDDEN");
    as(kDirector);
    const ApiError self = refusal(api.decideApproval(103, true, testWriteKey(key())));
    EXPECT_EQ(self.code, u"SELF_APPROVAL_FORBIDDEN");
    EXPECT_EQ(self.status, 403);

    // A user who may not decide does not see other people's requests at all: a request that exists
    // is refused exactly as one that does not.
    as(kCashier);
    // Sends the three calls that name a request by id and collects their refusals. Each write gets
    // a new key, so no answer can be a replay of an earlier one.
    const auto answers = [this](qint64 id) {
        return std::array<ApiError, 3>{refusal(api.decideApproval(id, true, testWriteKey(key()))),
                                       refusal(api.approval(id)),
                                       refusal(api.cancelApproval(id, testWriteKey(key())))};
    };
    const std::array<ApiError, 3> real = answers(101);
    const std::array<ApiError, 3> none = answers(9999);
    for (std::size_t i = 0; i < real.size(); ++i) {
        // Either status will do, as long as the real and the missing request give the same one; a
        // difference in status or code would tell the cashier that 101 exists.
        EXPECT_TRUE(real[i].status == 403 || real[i].status == 404) << i;
        EXPECT_EQ(real[i].status, none[i].status) << i;
        EXPECT_EQ(real[i].code, none[i].code) << i;
    }

    as(kDirector);
    // The reason is measured after trimming: " ab " leaves two characters and is refused, while "
    // abc  " leaves three, passes, and is stored as "abc". The refused attempt must leave 101
    // pending, or the second one could not succeed.
    const ApiError shortReason =
        refusal(api.decideApproval(101, false, testWriteKey(key()), QStringLiteral(" ab ")));
    EXPECT_EQ(shortReason.code, u"REASON_REQUIRED");
    EXPECT_EQ(fieldErrors(shortReason, QStringLiteral("comment")).size(), 1);
    EXPECT_FALSE(decide(101, false, key(), QStringLiteral("  abc  ")).result);
    const Approval rejected = awaitTask(api.approval(101));
    EXPECT_EQ(rejected.status, ApprovalStatus::Rejected);
    EXPECT_EQ(rejected.decisionComment, u"abc");

    EXPECT_EQ(refusal(api.cancelApproval(102, testWriteKey(key()))).message,
              u"Faqat soʻrovchi bekor qila oladi");
    as(kAccountant);
    // The key is kept for the repeat. Under the same key the cancellation is answered again as it
    // was the first time; under a new key it is a new command, which meets the status check and is
    // refused.
    const QString cancelKey = key();
    EXPECT_EQ(awaitTask(api.cancelApproval(102, testWriteKey(cancelKey))).status, ApprovalStatus::Cancelled);
    EXPECT_EQ(awaitTask(api.cancelApproval(102, testWriteKey(cancelKey))).status, ApprovalStatus::Cancelled)
        << "replayed";
    const ApiError again = refusal(api.cancelApproval(102, testWriteKey(key())));
    EXPECT_EQ(again.code, u"APPROVAL_NOT_PENDING");
    EXPECT_EQ(again.details.value("status", ""), "cancelled");
}

TEST_F(DemoApprovals, ApprovedCommandRunsOnceUnderItsKey)
{
    // Both figures are taken before the first approvals call, so the final count of records + 1
    // also shows that seeding the queue books nothing in the ledger.
    const Money before = ledger().balanceOf(orv::test::raw(), FakeData::bank3());
    const std::size_t records = ledger().records(orv::test::raw()).size();
    as(kDirector);
    // A fixed key, because the same decision is sent again below. "d1" repeated returns the stored
    // result, while "d2" counts as a second decision on a request no longer pending.
    const ApprovalDecision first = decide(101, true, QStringLiteral("d1"));
    ASSERT_TRUE(first.result);
    const Json paymentIds = first.result->at("payment_ids");
    ASSERT_EQ(paymentIds.size(), 1U);
    // This reference points into the ledger's vector of records, so it is used up before the next
    // decision is sent: another booking could move the elements.
    const MoneyRecord &rent = ledger().records(orv::test::raw()).back();
    EXPECT_EQ(paymentIds.at(0).get<qint64>(), rent.id);
    EXPECT_EQ(rent.operationType, OperationType::ExpenseOut);
    EXPECT_EQ(rent.amount, Money::som(12000000));
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::bank3()), before - Money::som(12000000));
    EXPECT_TRUE(booksBalance(ledger()));

    EXPECT_EQ(decide(101, true, QStringLiteral("d1")).result, first.result) << "replayed, not run again";
    const ApiError second = refusal(api.decideApproval(101, true, testWriteKey(QStringLiteral("d2"))));
    EXPECT_EQ(second.code, u"APPROVAL_NOT_PENDING");
    EXPECT_EQ(second.details.value("status", ""), "approved");
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records + 1);

    const Approval done = awaitTask(api.approval(101));
    EXPECT_EQ(done.status, ApprovalStatus::Approved);
    EXPECT_EQ(done.result, first.result);
}

// A request made and decided reads on the firm's clock whatever the computer's zone: the server's
// time is converted once (a computer a day ahead read a decision at 17:14 as 08:14, one on UTC a request
// of 16:38 as 21:38).
TEST_F(DemoApprovals, TimesReadOnTheFirmsClockWhateverTheComputersZone)
{
    // February is locked first so that the unlock request has a lock to lift. That request is the
    // one held, at 16:38; 101 is the one decided, at 17:14.
    awaitTask(api.lockMonth(2026, 2, true, testWriteKey(key()), QStringLiteral("tekshirildi")));
    clock.set(firmMoment(QDate(2026, 3, 18), QTime(16, 38)));
    const std::optional<PendingApproval> held =
        heldWith(api.requestUnlock(2026, 2, testWriteKey(key()), QStringLiteral("xato tuzatiladi")));
    ASSERT_TRUE(held);
    clock.set(firmMoment(QDate(2026, 3, 18), QTime(17, 14)));
    as(kDirector);
    decide(101, true, QStringLiteral("t1"));
    for (const char *zone : kZonesAroundTheFirm) {
        ZoneGuard guard(zone);
        // The request is fetched again in every zone, so the conversion of the server's time is
        // tested there too and not just the formatting.
        const Approval done = awaitTask(api.approval(101));
        ASSERT_TRUE(done.decidedAt) << zone;
        EXPECT_EQ(Fmt::dateTime(*done.decidedAt), QStringLiteral("18.03.2026 17:14")) << zone;
        // The day is checked apart from the text, since reading the moment in a zone far enough
        // ahead would move it past midnight to the 19th.
        EXPECT_EQ(firmDay(*done.decidedAt), QDate(2026, 3, 18)) << zone;
        const Approval asked = awaitTask(api.approval(held->id));
        ASSERT_TRUE(asked.requestedAt) << zone;
        EXPECT_EQ(Fmt::dateTime(*asked.requestedAt), QStringLiteral("18.03.2026 16:38")) << zone;
    }
}

TEST_F(DemoApprovals, SeededCommandsBookBalancedEntries)
{
    // The decider is always the other person, because requesters cannot decide their own. The
    // reversal booked for 102 keeps the type of the entry it reverses and differs by its status.
    const struct
    {
        qint64 id;
        qint64 decider;
        OperationType type;
        MoneyStatus status;
    } cases[] = {
        {101, kDirector, OperationType::ExpenseOut, MoneyStatus::Posted},
        {102, kDirector, OperationType::OtherOut, MoneyStatus::Reversal},
        {103, kAccountant, OperationType::OwnerOut, MoneyStatus::Posted},
    };
    // The three approvals run one after another on the same books, so the balance check after each
    // also covers the ones before it.
    for (const auto &c : cases) {
        as(c.decider);
        const ApprovalDecision done = decide(c.id, true, key());
        ASSERT_TRUE(done.result) << c.id;
        const qint64 paymentId = done.result->at("payment_ids").at(0).get<qint64>();
        const MoneyRecord *posted = frame().ledger.find(orv::test::raw(), paymentId);
        ASSERT_TRUE(posted) << c.id;
        EXPECT_EQ(posted->operationType, c.type) << c.id;
        EXPECT_EQ(posted->status, c.status) << c.id;
        EXPECT_TRUE(booksBalance(ledger())) << c.id;
    }
    // A storno leaves two traces: the new entry with status Reversal, checked in the loop, and the
    // original, now marked Reversed.
    EXPECT_EQ(frame().ledger.find(orv::test::raw(), stornoEntry)->status, MoneyStatus::Reversed);
    // The last case left the accountant signed in, and both of the accountant's requests have been
    // approved by now.
    EXPECT_EQ(awaitTask(api.approvalsSummary()).minePending, 0);
}

TEST_F(DemoApprovals, FailingCommandLeavesTheRequestPending)
{
    awaitTask(api.approvalsSummary());
    EXPECT_EQ(frame().closing.approval(102)->entityKey, QString::number(stornoEntry));
    // Reverses the entry directly in the ledger, so the command waiting in 102 can no longer
    // succeed. The records are counted after this, which leaves the approval attempt as the one
    // thing that could change the count.
    frame().ledger.reverse(orv::test::raw(), stornoEntry, QStringLiteral("boshqa yoʻl bilan"));
    const std::size_t records = ledger().records(orv::test::raw()).size();
    as(kDirector);
    const ApiError e = refusal(api.decideApproval(102, true, testWriteKey(key())));
    EXPECT_EQ(e.code, u"PAYMENT_ALREADY_REVERSED");
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);
    // The flag has to be cleared when the command throws as well. Left set, it would let the next
    // gated unlock run without being held, as the fourth case of GateRunsEverythingButUnlocks
    // shows.
    EXPECT_FALSE(frame().closing.replaying);
    const Approval still = awaitTask(api.approval(102));
    EXPECT_EQ(still.status, ApprovalStatus::Pending);
    EXPECT_TRUE(still.canDecide);
    // The request can still be turned down after the failed approval; a rejection carries no
    // result.
    EXPECT_FALSE(decide(102, false, key(), QStringLiteral("kerak emas")).result);
}

TEST_F(DemoApprovals, OverdueRequestsExpire)
{
    // Seeds the queue while the clock is still on the first morning. The requests are due one day
    // after they were asked, so two days later they are overdue.
    awaitTask(api.approvalsSummary());
    clock.set(demoMorning().addDays(2));
    as(kDirector);
    // Reading the request is enough to see it expired; nobody has to act on it first.
    EXPECT_EQ(awaitTask(api.approval(101)).status, ApprovalStatus::Expired);
    EXPECT_EQ(refusal(api.decideApproval(101, true, testWriteKey(key()))).details.value("status", ""),
              "expired");
    EXPECT_EQ(awaitTask(api.approvalsSummary()).pendingToMe, 0);
}

// In the mode this fixture starts with, large outflows and stornos run at once even when gated. An
// unlock is held if it is gated and is not being replayed by an approval. The "two_person" mode,
// set in approved_equals_direct_test.cpp, holds the money writes too.
TEST_F(DemoApprovals, GateRunsEverythingButUnlocks)
{
    struct Case
    {
        const char *kind;
        bool gated;
        bool replaying;
        bool held;
    };
    const Case cases[] = {
        {"money.large_out", true, false, false},
        {"money.storno", true, false, false},
        {"period.unlock", false, false, false},
        {"period.unlock", true, true, false},
        {"period.unlock", true, false, true},
    };
    // No api call comes first in this test, so the queue is seeded by hand. Its five requests are
    // why the one held below gets id 106.
    demoCloseSeed(frame());
    for (const Case &c : cases) {
        DemoGateRequest request;
        // A new key for each case, because a key that already has a held request is answered with
        // that request.
        request.key = key();
        request.kind = QString::fromLatin1(c.kind);
        request.operation = request.kind;
        request.gated = c.gated;
        frame().closing.replaying = c.replaying;
        const std::size_t before = frame().closing.approvals.size();
        int runs = 0;
        std::optional<PendingApproval> held;
        // The gate reports a held write by throwing PendingApproval, so a normal return means that
        // the write ran.
        try {
            const Json out = demoGated(frame(), request, [&runs] {
                ++runs;
                return Json::object();
            });
            EXPECT_TRUE(out.is_object());
        } catch (const PendingApproval &p) {
            held = p;
        }
        // The flag lives in the shared frame and would otherwise carry over into the next case.
        frame().closing.replaying = false;
        EXPECT_EQ(held.has_value(), c.held) << c.kind << c.gated << c.replaying;
        // A held write must not run at all, and one let through runs exactly once.
        EXPECT_EQ(runs, c.held ? 0 : 1) << c.kind;
        EXPECT_EQ(frame().closing.approvals.size(), before + (c.held ? 1 : 0)) << c.kind;
        if (held) {
            EXPECT_EQ(held->id, 106) << "the first request after the five seeded ones";
        }
    }
}

TEST_F(DemoApprovals, SeedWithoutStornoCandidateMakesFour)
{
    // Loops over a copy, because each reversal books a new entry and could move the vector being
    // walked. This also reverses the outflow from SetUp, and it must happen before the first
    // approvals call, which seeds the queue.
    for (const MoneyRecord &r : std::vector<MoneyRecord>(ledger().records(orv::test::raw())))
        if (r.status == MoneyStatus::Posted && r.operationType == OperationType::OtherOut &&
            r.account.type == AccountType::Bank)
            frame().ledger.reverse(orv::test::raw(), r.id, QStringLiteral("tozalash"));
    as(kDirector);
    // Without a storno request the later ids move down by one: the owner's request becomes 102 and
    // the decided ones 103 and 104.
    EXPECT_EQ(ids(list(QStringLiteral("all"))), (std::vector<qint64>{102, 101, 104, 103}));
    EXPECT_EQ(uz(awaitTask(api.approval(102)).subject), u"Egasi pul oldi");
}

TEST_F(DemoApprovals, CommandStatusReportsTheDecision)
{
    // A money write under a key the gate already holds is answered with that request, not run.
    awaitTask(api.approvalsSummary());
    // A request built by hand, with an id outside the seeded range. Its command returns a marker,
    // paid = 3, and books nothing, so any new record in the ledger would have to come from
    // createMoney itself.
    DemoApproval waiting;
    waiting.id = 77;
    waiting.kind = QStringLiteral("money.large_out");
    waiting.requestedBy = kAccountant;
    waiting.requestedAt = frame().now();
    waiting.expiresAt = frame().now().addDays(1);
    waiting.command = [] {
        Json result = Json::object();
        result["paid"] = 3;
        return result;
    };
    frame().closing.approvals.push_back(waiting);
    // Ties the key to request 77 while the accountant is signed in, the same user who later sends
    // the write and asks for its status.
    frame().closing.approvalByKey[frame().ownKey(QStringLiteral("held"))] = 77;

    MoneyDraft draft;
    draft.operationType = OperationType::OtherOut;
    draft.account = FakeData::bank3();
    draft.method = PayMethod::Bank;
    draft.amount = Money::som(1000);
    draft.date = QDate(2026, 3, 18);
    draft.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Elektr"))->id;
    const std::size_t records = ledger().records(orv::test::raw()).size();
    const std::optional<PendingApproval> held =
        heldWith(api.createMoney(draft, testWriteKey(QStringLiteral("held"))));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->id, 77);
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);

    const CommandStatus pending = awaitTask(api.commandStatus(QStringLiteral("held")));
    // A write waiting for approval counts as succeeded, with 202 in place of 200: the server has
    // accepted it and nothing needs sending again.
    EXPECT_TRUE(pending.succeeded);
    EXPECT_EQ(pending.responseStatus, 202);
    EXPECT_EQ(pending.data->value("status", ""), "pending_approval");

    as(kDirector);
    decide(77, true, key());
    // Back to the accountant, under whom the key was registered, before asking about it.
    as(kAccountant);
    const CommandStatus approved = awaitTask(api.commandStatus(QStringLiteral("held")));
    EXPECT_TRUE(approved.succeeded);
    EXPECT_EQ(approved.responseStatus, 200);
    EXPECT_EQ(approved.data->value("status", ""), "approved");
    EXPECT_EQ(approved.data->at("result").value("paid", 0), 3);
    // The same key keeps answering with the decided request and its result; the write never runs.
    const std::optional<PendingApproval> replay =
        heldWith(api.createMoney(draft, testWriteKey(QStringLiteral("held"))));
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->approval.value("status", ""), "approved");
    EXPECT_EQ(replay->approval.at("result").value("paid", 0), 3);
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);

    // 105 is the seeded request that was rejected, put under a second key to get the third
    // possible answer.
    frame().closing.approvalByKey[frame().ownKey(QStringLiteral("turned-down"))] = 105;
    const CommandStatus rejected = awaitTask(api.commandStatus(QStringLiteral("turned-down")));
    EXPECT_FALSE(rejected.succeeded) << "a rejected write was never done";
    EXPECT_TRUE(rejected.failed) << "and that is a definite answer";
    EXPECT_EQ(rejected.data->value("status", ""), "rejected");
}

// Day.month.year takes one or two digits for day and month but needs a four-digit year; the form
// with dashes needs two digits in both places. Surrounding spaces and a trailing newline are
// ignored, and digits of other scripts are refused. Days must exist: 29.02 passes in 2028, a leap
// year, and not in 2026.
TEST(DemoParseDay, ReadsTwoFormsStrictly)
{
    const std::optional<QDate> march7 = QDate(2026, 3, 7);
    const struct
    {
        const char *text;
        std::optional<QDate> day;
    } cases[] = {
        {"7.3.2026", march7},     {" 07.03.2026 ", march7}, {"2026-03-07", march7},  {"31.02.2026", {}},
        {"2026-3-7", {}},         {"07/03/2026", {}},       {"29.02.2028", QDate(2028, 2, 29)},
        {"29.02.2026", {}},       {"0.3.2026", {}},         {"7.13.2026", {}},       {"2026-03-07\n", march7},
        {"7.3.26", {}},           {"", {}},                 {"٠٧.٠٣.٢٠٢٦", {}},
    };
    // Where no day is expected the result must be an empty optional; an optional holding an
    // invalid QDate would not compare equal.
    for (const auto &c : cases)
        EXPECT_EQ(demoParseDay(QString::fromUtf8(c.text)), c.day) << c.text;
}

} // namespace approvals_test
