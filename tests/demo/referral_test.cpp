// The referral programme: the seeded queues, policies, referrals and the life of a reward.
#include "api/demo/demo_feature_state.h"
#include "api/models/capabilities.h"
#include "api/models/notifications.h"
#include "api/models/referral.h"
#include "demo_fixture.h"
#include "lang_guard.h"
#include "money/format.h"
#include "write_keys.h"

#include <QRegularExpression>
#include <QUuid>

namespace referral_test {

using namespace orv;
using namespace orv::test;

namespace {

// Drives the demo API's referral programme from the seed to a settled, rejected or reversed
// reward. Each test sends calls through the fixture's api, takes the reply with awaitTask or the
// error with refusal, and then reads the rewards, queue counts, events or ledger again to see what
// the call left behind. The helpers list a queue, reduce a page to its ids, read a counter from
// the page's meta and pay a reward from one bank account. The expectations rest on seeded ids and
// amounts, above all reward 2 with 200 000 payable. Steps within a test build on each other's
// state, so their order matters.
class DemoReferral : public DemoTest
{
protected:
    // With both arguments left out the query carries no filter and no search, so the whole list
    // comes back. The search text is passed on untouched, spaces and capitals included, which lets
    // a test check how the API normalises it.
    Paged<ReferralRewardRow> rewards(const QString &queue = {}, const QString &search = {})
    {
        ListQuery q;
        // An empty queue sends no filter at all, rather than a filter with an empty value.
        if (!queue.isEmpty())
            q.filters.insert(QStringLiteral("queue"), queue);
        q.search = search;
        return awaitTask(api.referralRewards(q));
    }
    // Keeps the order of the page, so comparing with a vector checks the sorting as well as the
    // membership.
    static std::vector<qint64> ids(const Paged<ReferralRewardRow> &page)
    {
        std::vector<qint64> out;
        for (const ReferralRewardRow &r : page.rows)
            out.push_back(r.id);
        return out;
    }
    // Reads the counter with at(), which throws when "queues" or the named queue is absent, so a
    // missing counter fails the test instead of passing as 0.
    static qint64 queueCount(const Paged<ReferralRewardRow> &page, const char *queue)
    {
        return page.meta.at("queues").at(queue).get<qint64>();
    }
    // Pays from bank:3 and hands back the reward as the API returns it. The key tells a new
    // payment from a retry, so two separate payments in one test need two keys. Calls that are
    // expected to fail go to the API directly, through refusal().
    ReferralRewardRow settle(qint64 id, const QString &amount, const QString &key)
    {
        return awaitTask(
            api.settleReferralReward(id, QStringLiteral("bank:3"), amount, QString(), testWriteKey(key)));
    }
};

// Ties the three views of the seed together: the full list, the counters in its meta and the
// filtered lists must tell the same story.
TEST_F(DemoReferral, TheSeedFillsTheQueues)
{
    const Paged<ReferralRewardRow> all = rewards();
    EXPECT_EQ(all.total, 5);
    // The counters add up to 4 while the list holds 5, so at least one seeded reward is in none of
    // the counted queues. Listing the zero queues too checks that they are reported and not left
    // out.
    const std::pair<const char *, qint64> counts[] = {
        {"pending_approval", 1}, {"waiting_order", 0}, {"waiting_final_cost", 1}, {"payable", 1},
        {"payroll", 1},          {"paid", 0},          {"correction", 0}};
    for (const auto &[queue, n] : counts)
        EXPECT_EQ(queueCount(all, queue), n) << queue;
    EXPECT_EQ(ids(rewards(QStringLiteral("pending_approval"))), std::vector<qint64>{1});
    EXPECT_EQ(ids(rewards(QStringLiteral("payable"))), std::vector<qint64>{2});
    EXPECT_EQ(ids(rewards(QStringLiteral("payroll"))), std::vector<qint64>{5});
    EXPECT_EQ(rewards(QStringLiteral("all")).total, 5) << "an unknown queue is no filter";
    // The search ignores surrounding spaces and letter case: "  MIJOZ 3 " still finds reward 3 and
    // nothing else.
    EXPECT_EQ(ids(rewards({}, QStringLiteral("  MIJOZ 3 "))), std::vector<qint64>{3});

    // Rows are picked by position here, so these checks also depend on the order of the unfiltered
    // list.
    const ReferralRewardRow two = all.rows[1];
    EXPECT_EQ(two.mode, ReferralMode::OrderTotalPercent);
    EXPECT_EQ(two.remainingAmount, Money::som(200000));
    // Remaining equals approved because nothing has been paid on this reward yet; the settlement
    // tests start from this 200 000.
    EXPECT_EQ(two.approvedAmount, Money::som(200000));
    EXPECT_EQ(two.orderNumber, u"QSM-2610-011");
    // A reward without an order has no number at all, which is different from an empty one.
    EXPECT_EQ(all.rows[3].orderNumber, std::nullopt);
    EXPECT_EQ(all.rows[4].payrollMonth, u"2026-03");
}

// The refusals come first because the successful approval at the end changes the state they depend
// on.
TEST_F(DemoReferral, ApprovalNeedsACalculatedRewardAndItsRevision)
{
    // Reward 1 stands at revision 1, so approving it as revision 2 is a conflict: the caller
    // decided on a state that is not the current one.
    const ApiError stale = refusal(api.approveReferralReward(1, 2));
    EXPECT_EQ(stale.code, u"REWARD_REVISION_CHANGED");
    EXPECT_EQ(stale.status, 409);
    const ApiError done = refusal(api.approveReferralReward(5, 1));
    EXPECT_EQ(done.code, u"REWARD_STATUS_INVALID");
    // The message carries the status that stood in the way, here in brackets.
    EXPECT_EQ(done.message, u"Mukofot tasdiqqa tayyor emas (approved)");
    const ApiError missing = refusal(api.approveReferralReward(99, 1));
    EXPECT_EQ(missing.code, u"NOT_FOUND");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.message, u"Mukofot topilmadi");

    // The same reward is accepted with revision 1 after the stale attempt, so that refusal did not
    // move the revision on.
    const ReferralRewardRow r = awaitTask(api.approveReferralReward(1, 1));
    EXPECT_EQ(r.status, u"approved");
    EXPECT_EQ(r.settlementStatus, u"payable");
    EXPECT_EQ(r.remainingAmount, Money::som(200000));
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back().kind, u"approved");
    // The counter goes from the seeded 1 to 2: reward 1 joins reward 2.
    EXPECT_EQ(queueCount(rewards(), "payable"), 2);
}

// Follows the remainder of reward 2 down: 200 000 − 50 000 = 150 000, then − 150 000 = 0, after
// which even 1 is too much.
TEST_F(DemoReferral, PartialThenFullSettlementAndNothingBeyond)
{
    ReferralRewardRow r = settle(2, QStringLiteral("50000"), QStringLiteral("k1"));
    EXPECT_EQ(r.settlementStatus, u"partially_paid");
    EXPECT_EQ(r.paidAmount, Money::som(50000));
    EXPECT_EQ(r.remainingAmount, Money::som(150000));
    ASSERT_EQ(r.allocations.size(), 1u);
    // The filter and the counter treat a partly paid reward differently: the list of the payable
    // queue still shows it, while its counter drops to 0.
    EXPECT_EQ(ids(rewards(QStringLiteral("payable"))), std::vector<qint64>{2}) << "listed as payable";
    EXPECT_EQ(queueCount(rewards(), "payable"), 0) << "but not counted";

    // The amount is text, and a decimal part of zeros is accepted as the same sum. The new key
    // marks this as a second payment, not a repeat of the first.
    r = settle(2, QStringLiteral("150000.00"), QStringLiteral("k2"));
    EXPECT_EQ(r.settlementStatus, u"paid");
    EXPECT_EQ(r.remainingAmount, Money());
    EXPECT_EQ(queueCount(rewards(), "paid"), 1);

    // A fully paid reward is refused for the amount and not for its status, since it is still an
    // approved one with 0 left.
    const ApiError over = refusal(api.settleReferralReward(2, QStringLiteral("bank:3"), QStringLiteral("1"),
                                                           QString(), testWriteKey(QStringLiteral("k3"))));
    EXPECT_EQ(over.code, u"REWARD_OVERPAID");
    // The expected text is built with the same formatter, so the test follows the money format and
    // pins only the words around it.
    EXPECT_EQ(over.message, QStringLiteral("Qoldiq ") + Fmt::som(Money()) +
                                QStringLiteral(" — undan ko‘p to‘lab bo‘lmaydi"));
}

// A reward shown paid has its money in the books: the paying account gives the amount, as a posted money-out
// entry that the reward's allocation names; an account the books do not hold pays nothing and changes nothing.
TEST_F(DemoReferral, APaidRewardIsMoneyOutOfItsAccount)
{
    const AccountRef bank = FakeData::bank3();
    // Balance and record count are taken before the payment, so the checks below compare
    // differences and do not depend on the seeded balances.
    const Money before = ledger().balanceOf(raw(), bank);
    const std::size_t records = ledger().records(raw()).size();
    const ReferralRewardRow r = settle(2, QStringLiteral("50000"), QStringLiteral("booked"));
    EXPECT_EQ(ledger().balanceOf(raw(), bank), before - Money::som(50000));
    ASSERT_EQ(ledger().records(raw()).size(), records + 1);
    // The last record is the new entry because the count has just been shown to grow by exactly
    // one.
    const MoneyRecord &paid = ledger().records(raw()).back();
    EXPECT_EQ(paid.direction, Direction::Outflow);
    EXPECT_EQ(paid.status, MoneyStatus::Posted);
    EXPECT_EQ(paid.amount, Money::som(50000));
    EXPECT_TRUE(paid.account == bank);
    ASSERT_EQ(r.allocations.size(), 1u);
    // A missing "payment_id" reads as 0, which shows up as a failed comparison rather than an
    // exception.
    EXPECT_EQ(r.allocations[0].value("payment_id", qint64(0)), paid.id) << "the allocation names the entry";
    EXPECT_TRUE(booksBalance(ledger()));

    // 1 000 fits well within the 150 000 still owed and the key is new, so the unknown account is
    // the only thing to refuse.
    const ApiError unknown = refusal(api.settleReferralReward(2, QStringLiteral("bank:99"), QStringLiteral("1000"),
                                                              QString(), testWriteKey(QStringLiteral("nowhere"))));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(ledger().records(raw()).size(), records + 1);
    EXPECT_EQ(awaitTask(api.referralReward(2)).paidAmount, Money::som(50000)) << "nothing more is paid";
}

// A reward's payment is half of the reward: reversing the entry alone would give the money back while the
// reward still shows it paid, so its storno is refused and the money and the reward stay as they were.
TEST_F(DemoReferral, ARewardsPaymentIsNotReversedAlone)
{
    const AccountRef bank = FakeData::bank3();
    // Paying all 200 000 at once gives a single allocation, and its "payment_id" is the way from
    // the reward to the ledger entry.
    const ReferralRewardRow paid = settle(2, QStringLiteral("200000"), QStringLiteral("paid-whole"));
    ASSERT_EQ(paid.allocations.size(), 1u);
    const qint64 entry = paid.allocations[0].value("payment_id", qint64(0));
    const Money balance = ledger().balanceOf(raw(), bank);
    const std::size_t records = ledger().records(raw()).size();
    // The storno comes with a reason and a key of its own, so the refusal is about what the entry
    // belongs to. The status 409 marks it as a conflict with the reward.
    const ApiError refused = refusal(
        api.storno(entry, testWriteKey(QStringLiteral("storno-reward")), QStringLiteral("Xato kiritilgan")));
    EXPECT_EQ(refused.code, u"REFERRAL_REWARD_ENTRY");
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(ledger().balanceOf(raw(), bank), balance);
    EXPECT_EQ(ledger().records(raw()).size(), records);
    EXPECT_EQ(ledger().find(raw(), entry)->status, MoneyStatus::Posted);
    EXPECT_EQ(awaitTask(api.referralReward(2)).paidAmount, Money::som(200000));
    EXPECT_TRUE(booksBalance(ledger()));
}

// Sends one payment twice under one key, as a client does when the first answer was lost.
TEST_F(DemoReferral, ARetriedSettlementPaysOnce)
{
    const Money balance = ledger().balanceOf(raw(), FakeData::bank3());
    const std::size_t records = ledger().records(raw()).size();
    const ReferralRewardRow first = settle(2, QStringLiteral("50000"), QStringLiteral("same-key"));
    const ReferralRewardRow again = settle(2, QStringLiteral("50000"), QStringLiteral("same-key"));
    // Had the second call paid again, this would read 100 000 against 50 000.
    EXPECT_EQ(again.paidAmount, first.paidAmount);
    // The money went out once: one entry, the account lower by one payment.
    EXPECT_EQ(ledger().records(raw()).size(), records + 1);
    EXPECT_EQ(ledger().balanceOf(raw(), FakeData::bank3()), balance - Money::som(50000));
    // The reward is read afresh, because a replayed answer could look right while the stored
    // reward had moved.
    const ReferralRewardRow now = awaitTask(api.referralReward(2));
    EXPECT_EQ(now.paidAmount, Money::som(50000));
    EXPECT_EQ(now.remainingAmount, Money::som(150000));
    EXPECT_EQ(now.allocations.size(), 1u);

    // A refused attempt stores nothing: the same key may try again.
    EXPECT_EQ(refusal(api.settleReferralReward(2, QStringLiteral("bank:3"), QStringLiteral("999999"),
                                               QString(), testWriteKey(QStringLiteral("retry"))))
                  .code,
              u"REWARD_OVERPAID");
    // Of reward 2, 150 000 is left, so 999 999 was too much; the corrected amount under the same
    // key pays the rest and 50 000 + 150 000 closes the reward.
    EXPECT_EQ(settle(2, QStringLiteral("150000"), QStringLiteral("retry")).settlementStatus, u"paid");
}

// Runs through the reasons a payment is refused, then checks that a rejected reward cannot be paid
// either.
TEST_F(DemoReferral, OnlyAnApprovedRewardWithAPositiveAmountIsPaid)
{
    struct Case
    {
        // Labels the case in the failure message and also becomes part of its write key.
        const char *what;
        qint64 id;
        const char *amount;
        const char *code;
    };
    // The first two rows have a payable reward and a bad amount; the others have a good amount, so
    // only the reward itself can cause the refusal.
    const Case cases[] = {
        {"zero", 2, "0", "VALIDATION_FAILED"},
        {"negative", 2, "-5000", "VALIDATION_FAILED"},
        {"payroll bonus", 5, "1000", "REWARD_VIA_PAYROLL"},
        {"not approved yet", 1, "1000", "REWARD_STATUS_INVALID"},
        {"ineligible", 4, "1000", "REWARD_STATUS_INVALID"},
        {"unknown reward", 77, "1000", "NOT_FOUND"},
    };
    for (const Case &k : cases) {
        // Each case has its own key, so none of them can be answered as a repeat of another.
        const ApiError e = refusal(
            api.settleReferralReward(k.id, QStringLiteral("bank:3"), QString::fromLatin1(k.amount), QString(),
                                     testWriteKey(QStringLiteral("key-") + QString::fromLatin1(k.what))));
        EXPECT_EQ(e.code, QString::fromLatin1(k.code)) << k.what;
    }
    EXPECT_EQ(awaitTask(api.referralReward(2)).paidAmount, Money()) << "no refusal paid anything";

    // An approved reward with nothing paid on it can still be rejected; it becomes "cancelled" and
    // nothing remains to pay.
    const ReferralRewardRow rejected = awaitTask(api.rejectReferralReward(2, QStringLiteral("Xato tavsiya")));
    EXPECT_EQ(rejected.status, u"cancelled");
    EXPECT_EQ(rejected.remainingAmount, Money());
    EXPECT_TRUE(ids(rewards(QStringLiteral("payable"))).empty())
        << "a rejected reward leaves the payable queue";
    // The remainder is 0 here too, yet the answer is about the status and not an overpayment, so
    // the status is checked before the amount.
    EXPECT_EQ(refusal(api.settleReferralReward(2, QStringLiteral("bank:3"), QStringLiteral("1000"), QString(),
                                               testWriteKey(QStringLiteral("after-reject"))))
                  .code,
              u"REWARD_STATUS_INVALID");
}

// A reversal needs an approved reward and works once; the second attempt must leave no trace.
TEST_F(DemoReferral, AReversalTakesTheApprovedAmountBackOnce)
{
    const ApiError notApproved = refusal(api.reverseReferralReward(1, QStringLiteral("sabab")));
    EXPECT_EQ(notApproved.code, u"REWARD_STATUS_INVALID");
    EXPECT_EQ(notApproved.message, u"Faqat tasdiqlangan mukofot qaytariladi");

    const ReferralRewardRow r = awaitTask(api.reverseReferralReward(2, QStringLiteral("Mijoz qaytdi")));
    // The approval status stays as it was; the reversal shows only in the settlement status, so
    // code that looks at the status alone would still see an approved reward.
    EXPECT_EQ(r.status, u"approved");
    EXPECT_EQ(r.settlementStatus, u"reversed");
    EXPECT_EQ(r.reversedAmount, Money::som(200000));
    // 200 000 approved less 200 000 reversed leaves nothing to pay.
    EXPECT_EQ(r.remainingAmount, Money());
    ASSERT_FALSE(r.events.empty());
    // The event records the change with its sign, while reversedAmount holds the same sum as a
    // positive figure.
    EXPECT_EQ(r.events.back().delta, Money::som(-200000));
    EXPECT_EQ(ids(rewards(QStringLiteral("correction"))), std::vector<qint64>{2});

    // The number of events is kept because a refused attempt that still wrote to the history would
    // not show in the amounts.
    const std::size_t events = r.events.size();
    EXPECT_EQ(refusal(api.reverseReferralReward(2, QStringLiteral("yana"))).code, u"REWARD_STATUS_INVALID");
    EXPECT_EQ(awaitTask(api.referralReward(2)).events.size(), events)
        << "the second reversal changed nothing";
}

TEST_F(DemoReferral, ReasonsMustBeGivenAndNotOverlong)
{
    // A null string, one of spaces only and one of 501 characters: the second shows that blanks do
    // not count as a reason.
    for (const QString &reason : {QString(), QStringLiteral("   "), QString(501, u'r')}) {
        EXPECT_EQ(refusal(api.rejectReferralReward(1, reason)).code, u"VALIDATION_FAILED");
        // Reward 2 is approved and could be reversed, so the reason is the only thing wrong with
        // this call.
        EXPECT_EQ(refusal(api.reverseReferralReward(2, reason)).code, u"VALIDATION_FAILED");
    }
    EXPECT_EQ(awaitTask(api.referralReward(1)).status, u"calculated");
    // With a proper reason the unknown id is what gets reported.
    EXPECT_EQ(refusal(api.rejectReferralReward(404, QStringLiteral("sabab"))).code, u"NOT_FOUND");
    EXPECT_EQ(refusal(api.referralReward(404)).code, u"NOT_FOUND");
}

// Reviews referral 3 several times in a row, then pages through the five seeded referrals.
TEST_F(DemoReferral, ReferralsAreFilteredReviewedAndPaged)
{
    ListQuery pending;
    // Two statuses travel in one comma-separated value; no seeded referral has either of them.
    pending.filters.insert(QStringLiteral("status"), QStringLiteral("submitted,under_review"));
    EXPECT_EQ(awaitTask(api.referrals(pending)).total, 0);

    const ReferralRow changed = awaitTask(api.reviewReferral(3, QStringLiteral("changes")));
    EXPECT_EQ(changed.status, u"changes_requested");
    // Looks into the demo's own state: a review without a note stores a JSON null, not an empty
    // string.
    EXPECT_TRUE(frame().features->referral.referrals[2].at("decision_note").is_null());
    // A referral sent back for changes can be reviewed again, and the approval also ties it to the
    // customer given.
    const ReferralRow approved =
        awaitTask(api.reviewReferral(3, QStringLiteral("approve"), 777, QStringLiteral("ok")));
    EXPECT_EQ(approved.status, u"approved");
    EXPECT_EQ(approved.customerId, 777);
    // The note is limited in length just as the reasons for a reward are: 501 characters are
    // refused.
    EXPECT_EQ(refusal(api.reviewReferral(3, QStringLiteral("reject"), std::nullopt, QString(501, u'n'))).code,
              u"VALIDATION_FAILED");
    const ApiError unknown = refusal(api.reviewReferral(42, QStringLiteral("approve")));
    EXPECT_EQ(unknown.code, u"NOT_FOUND");
    EXPECT_EQ(unknown.status, 404);

    // Page 0 with two rows per page is answered as page 1, and the page number in the reply is the
    // corrected one.
    const Paged<ReferralRow> zero = awaitTask(api.referrals(ListQuery(0, 2)));
    EXPECT_EQ(zero.page, 1) << "a page below 1 reads as the first";
    ASSERT_EQ(zero.rows.size(), 2u);
    EXPECT_EQ(zero.rows[0].id, 1);
    EXPECT_EQ(awaitTask(api.referrals(ListQuery(-3, 2))).rows.size(), 2u);
    // Five referrals at two per page fill three pages, so page 9 is empty; that is no error, and
    // the total still says 5.
    const Paged<ReferralRow> beyond = awaitTask(api.referrals(ListQuery(9, 2)));
    EXPECT_TRUE(beyond.rows.empty());
    EXPECT_EQ(beyond.total, 5);
}

// Starts from two seeded policies and follows creation, activation and archiving; the later
// numbers count on the rejected drafts having stored nothing.
TEST_F(DemoReferral, PoliciesAreVersionedAndOneIsActive)
{
    std::vector<ReferralPolicyModel> list = awaitTask(api.referralPolicies());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].status, u"archived");
    EXPECT_EQ(list[1].status, u"active");
    EXPECT_EQ(list[1].version, 2);

    // One value below the range and one just above it; the drafts further down show that the ends,
    // 0 and 100, are accepted.
    for (const char *rate : {"-1", "100.01"}) {
        ReferralPolicyDraft d;
        d.name = QStringLiteral("Foizli");
        d.rate = QString::fromLatin1(rate);
        const ApiError e = refusal(api.createReferralPolicy(d));
        EXPECT_EQ(e.code, u"VALIDATION_FAILED") << rate;
        // The refusal is attached to the "rate" field, so a form can show it beside the right
        // input.
        EXPECT_EQ(fieldErrors(e, QStringLiteral("rate")),
                  QStringList{QStringLiteral("Foiz 0…100 oralig‘ida")});
    }
    // A missing name, a blank one and one of 121 characters are all refused.
    for (const QString &name : {QString(), QStringLiteral("  "), QString(121, u'p')}) {
        ReferralPolicyDraft d;
        d.name = name;
        EXPECT_EQ(refusal(api.createReferralPolicy(d)).code, u"VALIDATION_FAILED");
    }
    ReferralPolicyDraft main;
    main.name = QStringLiteral("Asosiy siyosat");
    main.rate = QStringLiteral("100");
    const ReferralPolicyModel third = awaitTask(api.createReferralPolicy(main));
    EXPECT_EQ(third.id, 3);
    // Versions are counted per name: this name continues after version 2, while the unused name
    // below starts at 1.
    EXPECT_EQ(third.version, 3);
    EXPECT_EQ(third.status, u"draft");
    ReferralPolicyDraft other;
    other.name = QStringLiteral("Yangi");
    other.rate = QStringLiteral("0");
    EXPECT_EQ(awaitTask(api.createReferralPolicy(other)).version, 1);

    // Policy 2 is the active one; only a draft can be activated.
    EXPECT_EQ(refusal(api.activateReferralPolicy(2)).code, u"POLICY_NOT_DRAFT");
    // Activating policy 3 also archives the policy that was active before it, which keeps the
    // number of active ones at exactly 1.
    EXPECT_EQ(awaitTask(api.activateReferralPolicy(3)).status, u"active");
    list = awaitTask(api.referralPolicies());
    EXPECT_EQ(std::count_if(list.begin(), list.end(),
                            [](const ReferralPolicyModel &p) { return p.status == u"active"; }),
              1);
    EXPECT_EQ(list[1].status, u"archived");
    // Archiving a policy that is archived already is accepted and changes nothing in its status.
    EXPECT_EQ(awaitTask(api.archiveReferralPolicy(1)).status, u"archived");
    EXPECT_EQ(refusal(api.activateReferralPolicy(99)).code, u"NOT_FOUND");
    EXPECT_EQ(refusal(api.archiveReferralPolicy(99)).code, u"NOT_FOUND");
    // Two seeded and two created; none of the refused drafts was kept.
    EXPECT_EQ(awaitTask(api.referralPolicies()).size(), 4u);
}

// A switch of the referral screen is offered exactly when the demo runs the write behind it for that
// role: paying a reward books a payment, so only a role that books payments may pay one.
TEST_F(DemoReferral, EachRoleIsOfferedExactlyTheWritesTheDemoRunsForIt)
{
    // Refused for rights, not for the record's state: only that answer tells the switch.
    const auto runs = [](std::optional<ApiError> e) { return !e || e->code != u"FORBIDDEN"; };
    // Gives each login its own write key, so a later role is not answered with an earlier role's
    // payment.
    int n = 0;
    // The roles work on one shared state, so a later role may meet a reward that an earlier one
    // has already changed. That does not disturb the result, because only FORBIDDEN counts as not
    // run.
    for (const char *login : {"direktor", "zevardor", "kassir"}) {
        signIn(QString::fromLatin1(login));
        const Capabilities caps = awaitTask(api.capabilities(std::nullopt));
        const QString key = QStringLiteral("offer-") + QString::number(++n);
        ReferralPolicyDraft draft;
        draft.name = QStringLiteral("Siyosat ") + QString::fromLatin1(login);
        // The entries are evaluated from top to bottom, so the writes really run while the table
        // is being built. Approve and reject are compared with the same capability.
        const struct
        {
            const char *write;
            bool offered;
            bool ran;
        } cases[] = {
            {"settle", caps.referralSettle(),
             runs(errorOf(api.settleReferralReward(2, QStringLiteral("bank:3"), QStringLiteral("1000"),
                                                   QString(), testWriteKey(key))))},
            {"approve", caps.referralApprove(), runs(errorOf(api.approveReferralReward(1, 1)))},
            {"reject", caps.referralApprove(),
             runs(errorOf(api.rejectReferralReward(3, QStringLiteral("Sabab yoʻq"))))},
            {"policy", caps.referralPolicy(), runs(errorOf(api.createReferralPolicy(draft)))},
            {"review", caps.referralReview(), runs(errorOf(api.reviewReferral(1, QStringLiteral("reject"))))},
            {"notify", caps.notifyManage(),
             runs(errorOf(api.updateCustomerNotificationPolicy(Json::object())))},
        };
        for (const auto &c : cases)
            EXPECT_EQ(c.offered, c.ran) << login << ": " << c.write;
    }
}

// A reward's refusals reach a Russian or English reader in words: not the Uzbek message, and not the
// bare code the client falls back to when it has no words for it.
TEST_F(DemoReferral, ARewardsRefusalsAreWordsInEveryLanguage)
{
    // The guard lives for one pass of the loop, so the messages must be read inside it.
    for (const AppLang lang : {AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        // All three calls are refused, so the second language meets the same rewards as the first.
        // The random keys keep every attempt separate.
        const ApiError refused[] = {
            // More than is left of reward 2 (200 000 approved, nothing paid).
            refusal(api.settleReferralReward(2, QStringLiteral("bank:3"), QStringLiteral("200001"), QString(),
                                             testWriteKey(QUuid::createUuid().toString()))),
            // Reward 5 goes to the payroll.
            refusal(api.settleReferralReward(5, QStringLiteral("bank:3"), QStringLiteral("1000"), QString(),
                                             testWriteKey(QUuid::createUuid().toString()))),
            // Reward 5 is approved already.
            refusal(api.approveReferralReward(5, 1)),
        };
        for (const ApiError &e : refused) {
            const QString shown = e.userMessage();
            EXPECT_FALSE(shown.isEmpty()) << e.code.toStdString();
            EXPECT_FALSE(shown.contains(e.code)) << shown.toStdString();
            // These are words from the Uzbek messages, matched as whole words; finding one means
            // the text was passed through untranslated.
            EXPECT_FALSE(shown.contains(QRegularExpression(QStringLiteral("\\b(Qoldiq|Mukofot|oylik)\\b"))))
                << shown.toStdString();
        }
    }
}

} // namespace

} // namespace referral_test
