// The demo's finance release queue over orders added as the newest of the seeded books: the
// advance and overdue checks, release with and without exception, blocking, questions, counts.
#include "api/demo/demo_pack_state.h"
#include "api/models/finance_release.h"
#include "approvals_fixture.h"
#include "demo_fixture.h"
#include "money/format.h"
#include "write_keys.h"

namespace finance_release_test {

using namespace orv;
using namespace orv::test;

// Orders and customers go straight into the demo's ledger, the release calls run through the api,
// and the outcome is read back from the queue's rows, the pack state's events and the admin audit.
// The acting user is frame().currentUserId, so a test changes that field to ask as somebody else.
class DemoFinanceRelease : public DemoTest
{
protected:
    // Must be the day the demo's clock shows: the last test compares an exception day counted by
    // the demo with today + 7.
    const QDate today{2026, 3, 18};
    static constexpr qint64 kCovered = 99101;  // advance paid, customer not overdue
    static constexpr qint64 kShort = 99102;    // advance missing
    static constexpr qint64 kBothFail = 99103; // advance missing, customer overdue

    // Two customers keep the two checks apart. 991 has nothing overdue here, so kShort can fail on
    // the advance alone; 992 gets an unpaid order thirty days late, which counts against kBothFail
    // although kBothFail itself falls due in twenty days. The three orders under test are dated
    // tomorrow to rank as the newest.
    void SetUp() override
    {
        addCustomer(991, "Toza Mijoz");
        addCustomer(992, "Kechikkan Mijoz");
        addOrder(99100, 992, "1000000", 0, today.addDays(-60), today.addDays(-30)); // old and overdue
        addOrder(kCovered, 991, "10000000", 3000000, today.addDays(1), today.addDays(20));
        addOrder(kShort, 991, "2550000", 0, today.addDays(1), today.addDays(20));
        addOrder(kBothFail, 992, "1000000", 0, today.addDays(1), today.addDays(20));
    }
    void addCustomer(qint64 id, const char *name)
    {
        Counterparty c;
        c.type = CounterpartyType::Customer;
        c.id = id;
        c.name = QString::fromUtf8(name);
        frame().ledger.customers.push_back(c);
    }
    // The total is parsed from text while paid is a number of whole soʻm. The payment exists only
    // as a figure on the order; no money record is posted for it.
    void addOrder(qint64 id, qint64 customer, const char *total, qint64 paid, QDate date, QDate due)
    {
        FakeOrder o;
        o.id = id;
        o.number = QStringLiteral("T-") + QString::number(id);
        o.custId = customer;
        o.date = date;
        o.total = Money::parse(QString::fromLatin1(total));
        o.paid = Money::som(paid);
        o.due = due;
        frame().ledger.orders.push_back(o);
    }
    Paged<FinanceApprovalRow> queue(const char *status = "all")
    {
        ListQuery q(1, 25);
        q.filters.insert(QStringLiteral("status"), QLatin1String(status));
        return awaitTask(api.financeApprovals(q));
    }
    // Reads the queue again on each call, so it shows the state after the last action. An empty
    // result means the order is not in the queue, which the tests use as the sign of a release.
    std::optional<FinanceApprovalRow> row(qint64 orderId)
    {
        // The loop binds to a member of the temporary page, which keeps the whole page alive until
        // the loop ends; the matching row is returned as a copy.
        for (const FinanceApprovalRow &r : queue().rows)
            if (r.order.id == orderId)
                return r;
        return std::nullopt;
    }
    // Compares whole entries, so "release:99103:exception" does not match
    // "release:99103:exception:approved". The tests rely on this to tell an immediate release from
    // an approved one.
    bool logged(const QString &entry)
    {
        const auto &events = frame().pack.events;
        return std::find(events.begin(), events.end(), entry) != events.end();
    }
};

TEST_F(DemoFinanceRelease, TheQueueShowsTheChecksOfEachOrder)
{
    const Paged<FinanceApprovalRow> all = queue();
    EXPECT_EQ(all.rows.size(), 7u);
    const std::optional<FinanceApprovalRow> covered = row(kCovered);
    ASSERT_TRUE(covered);
    EXPECT_EQ(covered->agreedAdvance, Money::som(3000000));
    // The list holds failed checks only, so an order that passes both has an empty one.
    EXPECT_TRUE(covered->checks.empty());
    EXPECT_TRUE(covered->canRelease);

    const std::optional<FinanceApprovalRow> shortRow = row(kShort);
    ASSERT_TRUE(shortRow);
    // 30 % of 2 550 000 is 765 000, and the agreed advance is cut down to 760 000. Nothing is paid
    // yet, so the shortfall is the same amount.
    EXPECT_EQ(shortRow->agreedAdvance, Money::som(760000));
    EXPECT_EQ(shortRow->shortfall, Money::som(760000));

    const std::optional<FinanceApprovalRow> both = row(kBothFail);
    ASSERT_TRUE(both);
    // Stops the test before the indexing below if a check is missing. The order is fixed too:
    // advance first, overdue debt second.
    ASSERT_EQ(both->checks.size(), 2u);
    EXPECT_EQ(both->checks[0].code, QStringLiteral("ADVANCE_REQUIRED"));
    EXPECT_EQ(both->checks[1].code, QStringLiteral("OVERDUE_DEBT"));
    // This is order 99100, unpaid and past its due date; kBothFail's own million is not late yet.
    EXPECT_EQ(both->overdue, Money::som(1000000));
    EXPECT_FALSE(both->canRelease);
    // The default of -1 makes a missing count fail instead of passing for a real number.
    EXPECT_EQ(all.meta.at("counts").value("pending", -1), 7);
    EXPECT_EQ(all.meta.at("policy").value("exception_days", 0), 7);
}

TEST_F(DemoFinanceRelease, ReleaseWithoutAndWithException)
{
    awaitTask(finished(
        api.releaseOrder(kCovered, std::nullopt, std::nullopt, testWriteKey(QStringLiteral("r-1")))));
    EXPECT_TRUE(logged(QStringLiteral("release:99101")));
    EXPECT_FALSE(row(kCovered));
    EXPECT_EQ(queue().rows.size(), 7u); // the next open order moved up
    // Repeating the key after the order left the queue is a quiet replay.
    awaitTask(finished(
        api.releaseOrder(kCovered, std::nullopt, std::nullopt, testWriteKey(QStringLiteral("r-1")))));
    // A new key is no replay, so the call is judged by the order's present state and refused.
    EXPECT_EQ(
        refusalOf(api.releaseOrder(kCovered, std::nullopt, std::nullopt, testWriteKey(QStringLiteral("r-x"))))
            .code,
        QStringLiteral("ORDER_NOT_AWAITING_RELEASE"));

    // A reason of spaces counts as none, so the answer lists the failed checks rather than
    // complaining about the reason.
    const ApiError blocked = refusalOf(
        api.releaseOrder(kBothFail, QStringLiteral("  "), std::nullopt, testWriteKey(QStringLiteral("r-2"))));
    EXPECT_EQ(blocked.code, QStringLiteral("RELEASE_BLOCKED"));
    EXPECT_TRUE(blocked.message.startsWith(QStringLiteral("Sexga ruxsat berilmaydi: Kelishilgan avans")));
    EXPECT_EQ(blocked.details.at("checks").size(), 2u);

    // The refusal above did not use up key r-2: it is sent again with another reason and judged
    // anew. Four characters are too few for a reason.
    const ApiError shortReason = refusalOf(api.releaseOrder(kBothFail, QStringLiteral("abcd"), std::nullopt,
                                                            testWriteKey(QStringLiteral("r-2"))));
    EXPECT_EQ(shortReason.code, QStringLiteral("REASON_REQUIRED"));
    EXPECT_FALSE(fieldErrors(shortReason, QStringLiteral("exception_reason")).isEmpty());
    // The accountant decides releases but may not make exceptions alone: the release waits for a
    // second person, and the same key answers with the same request.
    const std::optional<PendingApproval> held = heldWith(api.releaseOrder(
        kBothFail, QStringLiteral("Direktor aytdi"), std::nullopt, testWriteKey(QStringLiteral("r-2"))));
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->kind, QStringLiteral("order.finance_exception"));
    const std::optional<PendingApproval> again = heldWith(api.releaseOrder(
        kBothFail, QStringLiteral("Direktor aytdi"), std::nullopt, testWriteKey(QStringLiteral("r-2"))));
    ASSERT_TRUE(again.has_value());
    // The same id shows that the repeat opened no second request.
    EXPECT_EQ(again->id, held->id);
    EXPECT_TRUE(row(kBothFail)) << "nothing is released before the approval";

    // The director approves it: the order is released by exception.
    frame().currentUserId = 1;
    awaitTask(api.decideApproval(held->id, true, testWriteKey(QStringLiteral("d-1")), QStringLiteral("ok")));
    EXPECT_TRUE(logged(QStringLiteral("release:99103:exception:approved")));
    EXPECT_FALSE(row(kBothFail));
}

// Who may release by exception releases at once.
TEST_F(DemoFinanceRelease, TheDirectorReleasesByExceptionAtOnce)
{
    frame().currentUserId = 1;
    awaitTask(finished(api.releaseOrder(kBothFail, QStringLiteral("Direktor aytdi"), std::nullopt,
                                        testWriteKey(QStringLiteral("r-9")))));
    EXPECT_TRUE(logged(QStringLiteral("release:99103:exception")));
    EXPECT_FALSE(row(kBothFail));
}

TEST_F(DemoFinanceRelease, BlockUnblockAndQuestions)
{
    EXPECT_EQ(
        refusalOf(api.blockOrder(kShort, testWriteKey(QStringLiteral("b-0")), QStringLiteral("abc"))).code,
        QStringLiteral("REASON_REQUIRED"));
    awaitTask(finished(api.blockOrder(kShort, testWriteKey(QStringLiteral("b-1")),
                                      QStringLiteral("  Hujjat yetishmaydi "))));
    const std::optional<FinanceApprovalRow> r = row(kShort);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->blocked());
    EXPECT_EQ(r->blockReason, QStringLiteral("Hujjat yetishmaydi"));
    EXPECT_FALSE(r->canRelease);
    // Blocking moves the order between the filters without removing it: 1 blocked and 6 pending
    // make the 7 of the queue. The counts ignore the filter, so the pending list still reports the
    // blocked one.
    EXPECT_EQ(queue("blocked").rows.size(), 1u);
    EXPECT_EQ(queue("pending").rows.size(), 6u);
    EXPECT_EQ(queue("pending").meta.at("counts").value("blocked", -1), 1);

    // A block outranks an exception: even with a valid reason the release is refused outright, not
    // held for approval.
    EXPECT_EQ(refusalOf(api.releaseOrder(kShort, QStringLiteral("Direktor aytdi"), std::nullopt,
                                         testWriteKey(QStringLiteral("r"))))
                  .message,
              QStringLiteral("Buyurtma bloklangan — avval blokdan chiqaring"));
    EXPECT_EQ(refusalOf(api.blockOrder(kShort, testWriteKey(QStringLiteral("b-2")),
                                       QStringLiteral("Yana bloklash")))
                  .message,
              QStringLiteral("Buyurtma allaqachon bloklangan"));
    awaitTask(finished(api.unblockOrder(kShort, testWriteKey(QStringLiteral("u-1")))));
    EXPECT_FALSE(row(kShort)->blocked());
    EXPECT_EQ(refusalOf(api.unblockOrder(kShort, testWriteKey(QStringLiteral("u-2")))).code,
              QStringLiteral("NOT_FINANCE_BLOCKED"));

    // Both ends of the length are tried: two letters padded with spaces to four characters, then
    // 501 characters.
    EXPECT_EQ(
        refusalOf(api.askManager(kShort, testWriteKey(QStringLiteral("q-0")), QStringLiteral(" ab "))).code,
        QStringLiteral("VALIDATION_FAILED"));
    EXPECT_EQ(refusalOf(api.askManager(kShort, testWriteKey(QStringLiteral("q-0")), QString(501, u'q'))).code,
              QStringLiteral("VALIDATION_FAILED"));
    awaitTask(finished(
        api.askManager(kShort, testWriteKey(QStringLiteral("q-1")), QStringLiteral("Avans qachon?"))));
    awaitTask(finished(
        api.askManager(kShort, testWriteKey(QStringLiteral("q-1")), QStringLiteral("Avans qachon?"))));
    // Asked twice under one key, counted once.
    EXPECT_EQ(frame().pack.managerQuestions[kShort], 1);
    EXPECT_EQ(
        refusalOf(api.askManager(999999, testWriteKey(QStringLiteral("q-2")), QStringLiteral("Savol bor")))
            .status,
        409);

    frame().currentUserId = FakeData::kCashierId;
    EXPECT_EQ(refusal(api.financeApprovals(ListQuery(1, 25))).status, 403);
}

// An approved release by exception is the release the director makes at once: the same checks when it
// runs (an order blocked while the request waited is refused, and the request waits on), and the day the
// exception holds until, shown to the approver and kept with the release.
TEST_F(DemoFinanceRelease, AnApprovedExceptionChecksAgainAndKeepsItsDay)
{
    // Ten days ahead, while the policy's default would give 25 March, so a lost choice cannot pass
    // for the default.
    const QDate until(2026, 3, 28);
    const std::optional<PendingApproval> held = heldWith(api.releaseOrder(
        kBothFail, QStringLiteral("Direktor aytdi"), until, testWriteKey(QStringLiteral("r-1"))));
    ASSERT_TRUE(held.has_value());
    frame().currentUserId = 1;
    const Approval asked = awaitTask(api.approval(held->id));
    EXPECT_TRUE(asked.details.contains(codedText("demo.appr.untilLine", {{QStringLiteral("date"), Fmt::date(until)}})))
        << "the approver reads the day the exception holds until";

    frame().currentUserId = 501;
    awaitTask(finished(api.blockOrder(kBothFail, testWriteKey(QStringLiteral("b-1")), QStringLiteral("Hujjat yoʻq"))));
    frame().currentUserId = 1;
    // The approval runs the release's checks at that moment. Its failure leaves the request
    // pending, so it can be decided again once the block is lifted.
    EXPECT_EQ(refusal(api.decideApproval(held->id, true, testWriteKey(QStringLiteral("d-1")), QStringLiteral("ok"))).code,
              QStringLiteral("ORDER_NOT_AWAITING_RELEASE"));
    EXPECT_EQ(awaitTask(api.approval(held->id)).status, ApprovalStatus::Pending);
    EXPECT_FALSE(frame().pack.releasedOrders.count(kBothFail));

    awaitTask(finished(api.unblockOrder(kBothFail, testWriteKey(QStringLiteral("u-1")))));
    awaitTask(api.decideApproval(held->id, true, testWriteKey(QStringLiteral("d-2")), QStringLiteral("ok")));
    EXPECT_TRUE(frame().pack.releasedOrders.count(kBothFail));
    EXPECT_EQ(frame().pack.releaseExceptionUntil[kBothFail], until);
    // The release's entry is next to last because the approval leaves one more after it; the
    // direct release below leaves its own entry last.
    EXPECT_EQ(frame().adminAudit.at(frame().adminAudit.size() - 2).details.value("exception_until", ""), "2026-03-28");

    // Released at once by who may, with no day chosen: the policy's days from today.
    awaitTask(finished(api.releaseOrder(kShort, QStringLiteral("Direktor aytdi"), std::nullopt,
                                        testWriteKey(QStringLiteral("r-2")))));
    // 18 March plus the policy's 7 days is 25 March.
    EXPECT_EQ(frame().pack.releaseExceptionUntil[kShort], today.addDays(7));
    EXPECT_EQ(frame().adminAudit.back().details.value("exception_until", ""), "2026-03-25");
}

} // namespace finance_release_test
