// The pure rules of the cash handovers page: status pills, the holders' chips, the list answer's
// overrides, the order lookup that must answer for the customer it was asked for, and the checks of
// the record and accept forms.
#include "api/api_error.h"
#include "lang_guard.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money_input.h"
#include "screens/operations/handover_rules.h"

#include <gtest/gtest.h>

namespace handover_rules_test {

using namespace orv;
using namespace orv::test;

namespace {

// The holder's id is the length of his name, so rows with the same name share an id and different
// names can share one too. "Zafar" and "Akmal" both get 5. An empty name leaves the holder unset,
// which is how a row with an unknown holder is made.
CashHandover handover(const QString &holder, qint64 som, const QString &status = QStringLiteral("pending"))
{
    CashHandover h;
    if (!holder.isEmpty())
        h.holder = Ref{holder.size(), holder};
    h.amount = Money::som(som);
    h.status = status;
    return h;
}

// A closed cashbox is one whose openShift stays unset. For an open one a default OpenShift is
// enough, since these tests depend on its presence and not on its contents.
Account cashbox(qint64 id, bool open)
{
    Account a;
    a.ref = AccountRef{AccountType::Cashbox, id, QStringLiteral("Kassa %1").arg(id)};
    a.kind = QStringLiteral("cash");
    if (open)
        a.openShift = OpenShift{};
    return a;
}

// An unknown code gives an empty text instead of throwing, so an expectation built from it then
// compares against an empty message.
QString known(const char *code)
{
    return ApiError::known(QString::fromLatin1(code)).value_or(QString());
}

} // namespace

TEST(HandoverRules, StatusPillsNameOnlyTheDecidedStates)
{
    LangGuard lang(AppLang::En);
    struct Case
    {
        const char *status;
        const char *key;
        Tone tone;
    };
    // The status is matched exactly, letter case included. Only "accepted" and "rejected" get a
    // look of their own; the empty text, "ACCEPTED" and the unknown "voided" all fall back to the
    // pending look, so an unexpected status never passes for a decided one.
    const Case cases[] = {
        {"accepted", "f2g.ho.accepted", Tone::Success}, {"rejected", "f2g.ho.rejected", Tone::Danger},
        {"pending", "f2g.ho.pending", Tone::Warning},   {"", "f2g.ho.pending", Tone::Warning},
        {"ACCEPTED", "f2g.ho.pending", Tone::Warning},  {"voided", "f2g.ho.pending", Tone::Warning},
    };
    for (const Case &c : cases) {
        const HandoverStatusLook look = handoverStatus(QString::fromLatin1(c.status));
        EXPECT_EQ(look.text, orv::tr(c.key)) << c.status;
        EXPECT_EQ(look.tone, c.tone) << c.status;
    }
    EXPECT_EQ(handoverPolicyText(QStringLiteral("on_record")), orv::tr("f2g.ho.policy.on_record"));
    // Every policy text tried here other than "on_record" reads as on_accept, the empty and the
    // unknown one included.
    for (const char *other : {"on_accept", "", "never"})
        EXPECT_EQ(handoverPolicyText(QString::fromLatin1(other)), orv::tr("f2g.ho.policy.on_accept")) << other;
}

TEST(HandoverRules, HoldersAreGroupedByNameLargestTotalFirst)
{
    // Decided rows must stay out of the sums. Aziz has 300 000 + 200 000 = 500 000 in two rows,
    // without his rejected 700 000. Bobur has 400 000 in one row; with his accepted 900 000
    // counted he would reach 1 300 000 and move ahead of Aziz. The two rows without a holder are
    // not dropped but share one entry under a dash, 50 000 + 25 000 = 75 000.
    const std::vector<CashHandover> rows{
        handover(QStringLiteral("Aziz"), 300000),
        handover(QStringLiteral("Bobur"), 400000),
        handover(QStringLiteral("Aziz"), 200000),
        handover(QStringLiteral("Bobur"), 900000, QStringLiteral("accepted")),
        handover(QStringLiteral("Aziz"), 700000, QStringLiteral("rejected")),
        handover(QString(), 50000),
        handover(QString(), 25000),
    };
    const std::vector<PendingHolder> want{
        {QStringLiteral("Aziz"), Money::som(500000), 2},
        {QStringLiteral("Bobur"), Money::som(400000), 1},
        {QStringLiteral("—"), Money::som(75000), 2},
    };
    EXPECT_EQ(pendingByEmployee(rows), want);
    EXPECT_TRUE(pendingByEmployee({handover(QStringLiteral("Aziz"), 1, QStringLiteral("accepted"))}).empty());

    // Equal totals keep the order in which the holders first appear.
    const std::vector<PendingHolder> tie =
        pendingByEmployee({handover(QStringLiteral("Zafar"), 100), handover(QStringLiteral("Akmal"), 100)});
    // Two entries show that the grouping goes by name and not by id, because the helper gives both
    // of these holders the id 5. Zafar stays first although Akmal precedes him alphabetically, so
    // names do not break a tie.
    ASSERT_EQ(tie.size(), 2u);
    EXPECT_EQ(tie[0].name, u"Zafar");
}

TEST(HandoverRules, TheListMetaOverridesOnlyWithTheRightTypes)
{
    struct Case
    {
        const char *meta;
        std::optional<QString> policy;
        std::optional<bool> canAccept;
        std::optional<Money> pendingAmount;
        std::optional<QString> pendingCount;
    };
    // A value of the wrong type is treated as absent and does not spoil its neighbours: the policy
    // 7 is dropped while the true beside it is kept. The pending amount counts only as text that
    // parses as money, so the number 4500000 and the text "abc" are both ignored. The pending
    // count may be a number or a text and comes out as text either way. An empty policy, a summary
    // that is an array and a whole answer that is an array leave their fields unset.
    const Case cases[] = {
        {R"({"policy":"on_record","can_accept":false,"summary":{"pending_count":3,"pending_amount":"4500000.00"}})",
         QStringLiteral("on_record"), false, Money::som(4500000), QStringLiteral("3")},
        {R"({"policy":"","can_accept":"false"})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {R"({"policy":7,"can_accept":true,"summary":{"pending_amount":4500000}})", std::nullopt, true,
         std::nullopt, std::nullopt},
        {R"({"summary":{"pending_amount":"abc","pending_count":"12"}})", std::nullopt, std::nullopt,
         std::nullopt, QStringLiteral("12")},
        {R"({"summary":[1,2]})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {R"([])", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const HandoverListMeta m = handoverListMeta(Json::parse(c.meta));
        EXPECT_EQ(m.policy, c.policy) << c.meta;
        EXPECT_EQ(m.canAccept, c.canAccept) << c.meta;
        EXPECT_EQ(m.pendingAmount, c.pendingAmount) << c.meta;
        EXPECT_EQ(m.pendingCount, c.pendingCount) << c.meta;
    }
}

TEST(HandoverRules, OrderChoicesAreTheOrdersStillOwing)
{
    LangGuard lang(AppLang::En);
    CustomerDebtDetail debt;
    // The four debts sit around the limit: 300 000 and 12 are still owed and stay, while 0 and -5
    // are not and drop out. The orders that stay keep their sequence, so order 4 becomes the
    // second choice.
    for (const auto &[id, number, owed] : {std::tuple{1, "ORD-1", 300000}, std::tuple{2, "ORD-2", 0},
                                           std::tuple{3, "ORD-3", -5}, std::tuple{4, "ORD-4", 12}}) {
        DebtOrder o;
        o.orderId = id;
        o.number = QString::fromLatin1(number);
        o.debt = Money::som(owed);
        debt.orders.push_back(o);
    }
    const std::vector<HandoverOrderChoice> choices = handoverOrderChoices(debt);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].first, 1);
    EXPECT_EQ(choices[0].second, QStringLiteral("ORD-1 · ") + Fmt::amount(Money::som(300000)) + u' ' + Fmt::currency());
    EXPECT_EQ(choices[1].first, 4);
}

// The user picks customer 100, then customer 200 before the first lookup returned: the late answer
// for 100 must not offer 100's orders while 200 is chosen.
TEST(HandoverRules, AnOrderLookupAnswersOnlyForTheCustomerItWasAskedFor)
{
    const std::vector<HandoverOrderChoice> orders100{{11, QStringLiteral("ORD-11")}};
    const std::vector<HandoverOrderChoice> orders200{{21, QStringLiteral("ORD-21")}, {22, QStringLiteral("ORD-22")}};

    HandoverOrderLookup lookup;
    // The result of choose tells whether a lookup has to be started. It is true for a newly chosen
    // customer and false when the same customer is picked again or the choice is cleared.
    EXPECT_TRUE(lookup.choose(100));
    EXPECT_TRUE(lookup.choose(200));
    // The customer's id travels with the answer and is compared with the one chosen now. A false
    // result means nothing was taken over.
    EXPECT_FALSE(lookup.answer(100, orders100)) << "the first customer's late answer is dropped";
    EXPECT_TRUE(lookup.choices().empty());
    EXPECT_TRUE(lookup.answer(200, orders200));
    EXPECT_EQ(lookup.choices(), orders200);

    // Crossed the other way: the newer answer lands first, the older one still cannot replace it.
    HandoverOrderLookup crossed;
    crossed.choose(100);
    crossed.choose(200);
    EXPECT_TRUE(crossed.answer(200, orders200));
    // The order has to be chosen after the answer has landed, since only an id among the current
    // choices is accepted.
    crossed.chooseOrder(22);
    EXPECT_FALSE(crossed.answer(100, orders100));
    EXPECT_EQ(crossed.choices(), orders200);
    EXPECT_EQ(crossed.order(), 22);

    // Picking the chosen customer again keeps its orders; another customer clears the chosen order and
    // the choices.
    EXPECT_FALSE(crossed.choose(200));
    EXPECT_EQ(crossed.choices(), orders200);
    EXPECT_EQ(crossed.order(), 22);
    EXPECT_TRUE(crossed.choose(100));
    EXPECT_FALSE(crossed.order());
    EXPECT_TRUE(crossed.choices().empty());

    // An order that is not among the choices cannot be chosen.
    HandoverOrderLookup strict;
    strict.choose(100);
    strict.answer(100, orders100);
    // Order 21 belongs to customer 200, so with the choices of customer 100 the call changes
    // nothing and the order stays unset.
    strict.chooseOrder(21);
    EXPECT_FALSE(strict.order());

    // A failed lookup leaves no choices; clearing the customer and picking him again asks once more.
    HandoverOrderLookup failing;
    failing.choose(100);
    failing.fail(100);
    EXPECT_TRUE(failing.choices().empty());
    // Clearing the choice returns false because there is no customer to ask about. It also makes
    // the next pick of 100 count as new, which is what starts a fresh lookup after the failure.
    EXPECT_FALSE(failing.choose(std::nullopt));
    EXPECT_FALSE(failing.answer(100, orders100)) << "no customer is chosen any more";
    EXPECT_TRUE(failing.choose(100));
    EXPECT_TRUE(failing.answer(100, orders100));
    EXPECT_EQ(failing.choices(), orders100);
}

TEST(HandoverRules, RecordChecksInOrder)
{
    LangGuard lang(AppLang::En);
    const QString positive = orv::tr("form.amount.positive");
    const QString tooLong = orv::tr("f2g.ops.tooLong", {{"max", QStringLiteral("500")}});
    struct Case
    {
        bool customer;
        QString amount;
        QString comment;
        // The pair holds the field at fault and the message for it; an empty optional means the
        // form may be sent.
        std::optional<std::pair<QString, QString>> want;
    };
    // The first row breaks all three rules at once and only the customer is reported, which fixes
    // the order of the checks: customer, amount, comment. Text that is not a number gets the same
    // message as zero or a negative amount, and 0,01 is already enough. The comment is measured
    // without its trailing spaces: 500 letters and two spaces pass although the text is 502 long,
    // while 501 letters fail.
    const std::vector<Case> cases{
        {false, QStringLiteral("-5"), QString(601, u'x'), std::pair{QStringLiteral("customer_id"), known("CUSTOMER_REQUIRED")}},
        {true, QString(), {}, std::pair{QStringLiteral("amount"), positive}},
        {true, QStringLiteral("0"), {}, std::pair{QStringLiteral("amount"), positive}},
        {true, QStringLiteral("-1 000"), {}, std::pair{QStringLiteral("amount"), positive}},
        {true, QStringLiteral("abc"), {}, std::pair{QStringLiteral("amount"), positive}},
        {true, QStringLiteral("0,00"), {}, std::pair{QStringLiteral("amount"), positive}},
        {true, QStringLiteral("1 000"), QString(501, u'x'), std::pair{QStringLiteral("comment"), tooLong}},
        {true, QStringLiteral("1 000"), QString(500, u'x') + QStringLiteral("  "), std::nullopt},
        {true, QStringLiteral("0,01"), QString(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(handoverRecordProblem(c.customer, c.amount, c.comment), c.want)
            << c.amount.toStdString() << " / " << c.comment.size();
}

TEST(HandoverRules, AReceiptOnAnotherDayKeepsTheHourAndMinute)
{
    const QDateTime now(QDate(2026, 3, 18), QTime(14, 37, 52, 120));
    // The day comes from the picked date and the time from now, with seconds and milliseconds cut
    // to zero: 14:37:52.120 becomes 14:37:00. The next check shows that the same cut applies when
    // the picked day is today.
    EXPECT_EQ(handoverReceivedAt(QDate(2026, 3, 11), now), QDateTime(QDate(2026, 3, 11), QTime(14, 37, 0)));
    EXPECT_EQ(handoverReceivedAt(QDate(2026, 3, 18), now), QDateTime(QDate(2026, 3, 18), QTime(14, 37, 0)));
}

TEST(HandoverRules, TheAcceptFormOffersOnlyCashboxesWithAnOpenShift)
{
    // With no cashboxes at all the choice is empty, so a caller has to test it before reading the
    // account.
    EXPECT_FALSE(handoverCashboxChoice({}));
    // The first open cashbox in list order wins: 1 is closed, so 2 is taken although 3 is open as
    // well.
    EXPECT_EQ(handoverCashboxChoice({cashbox(1, false), cashbox(2, true), cashbox(3, true)})->ref.id, 2);
    EXPECT_FALSE(handoverCashboxChoice({cashbox(1, false), cashbox(3, false)}))
        << "a closed cashbox is never preselected: the server would refuse it";
    // An open shift alone is not enough. This cashbox has one but is inactive, so it must be
    // missing from the offered list, which otherwise keeps the order it was given.
    Account archived = cashbox(4, true);
    archived.isActive = false;
    std::vector<qint64> offered;
    for (const Account &a : handoverAcceptCashboxes({cashbox(1, false), cashbox(2, true), archived, cashbox(3, true)}))
        offered.push_back(a.ref.id);
    EXPECT_EQ(offered, (std::vector<qint64>{2, 3}));
    EXPECT_TRUE(handoverAcceptCashboxes({cashbox(1, false), cashbox(3, false)}).empty());
}

// Only a count equal to the recorded amount may ever be sent: any difference, in either direction and
// however small, stops the form before the server is asked.
TEST(HandoverRules, AcceptRefusesEveryCountButTheRecordedAmount)
{
    LangGuard lang(AppLang::En);
    const Money recorded = Money::som(2500000);
    const QString positive = orv::tr("form.amount.positive");
    // The difference is formatted with the same sign flag as in the expected banner text, so a
    // shortage and a surplus give different messages.
    const auto mismatch = [](const Money &diff) {
        return orv::tr("f2g.ho.mismatch", {{"diff", Fmt::som(diff, true)}});
    };
    struct Case
    {
        std::optional<Account> box;
        QString counted;
        std::optional<std::pair<QString, QString>> want;
    };
    // The rows follow the order of the checks: a cashbox is chosen, its shift is open, the count
    // is positive, the count equals the recorded amount. The difference is counted minus recorded:
    // 2 499 000 gives -1 000, 2 500 000,01 gives one minor unit, and a zero too many, 25 000 000,
    // gives 22 500 000. Amounts are compared by value and not by spelling, so "2500000,00" passes
    // just as "2 500 000" does.
    const std::vector<Case> cases{
        {std::nullopt, QStringLiteral("2 500 000"), std::pair{QStringLiteral("cashbox_id"), known("CASHBOX_REQUIRED")}},
        {cashbox(1, false), QStringLiteral("2 500 000"), std::pair{QStringLiteral("cashbox_id"), known("SHIFT_REQUIRED")}},
        {cashbox(1, true), QString(), std::pair{QStringLiteral("counted_amount"), positive}},
        {cashbox(1, true), QStringLiteral("xyz"), std::pair{QStringLiteral("counted_amount"), positive}},
        {cashbox(1, true), QStringLiteral("-2 500 000"), std::pair{QStringLiteral("counted_amount"), positive}},
        {cashbox(1, true), QStringLiteral("0"), std::pair{QStringLiteral("counted_amount"), positive}},
        {cashbox(1, true), QStringLiteral("2 499 000"), std::pair{QStringLiteral("counted_amount"), mismatch(Money::som(-1000))}},
        {cashbox(1, true), QStringLiteral("2 500 000,01"),
         std::pair{QStringLiteral("counted_amount"), mismatch(Money::fromMinor(1))}},
        {cashbox(1, true), QStringLiteral("25 000 000"), std::pair{QStringLiteral("counted_amount"), mismatch(Money::som(22500000))}},
        {cashbox(1, true), QStringLiteral("2 500 000"), std::nullopt},
        {cashbox(1, true), QStringLiteral("2500000,00"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(handoverAcceptProblem(c.box, c.counted, recorded), c.want) << c.counted.toStdString();

    EXPECT_EQ(handoverDifference(QStringLiteral("2 499 000"), recorded), Money::som(-1000));
    // An empty count has no difference at all, which is not the same as a difference of zero or of
    // minus the whole amount. The form therefore needs its own check for a missing count, the
    // positive amount rule above.
    EXPECT_EQ(handoverDifference(QString(), recorded), std::nullopt);
    // Text written by MoneyInputFormatter must read back as the same amount; if rounding or
    // separators changed it, an untouched count would show a difference.
    EXPECT_EQ(handoverDifference(MoneyInputFormatter::textOf(recorded), recorded), Money());
}

} // namespace handover_rules_test
