/*
 * Checks the plain calculations behind the instalment plan editor, with no window or server. A
 * debt is split into dated parts, the editor's first rows come from a plan's unpaid items or from
 * such a split, and the typed rows are checked against the debt before a save. Money is compared
 * exactly, down to the tiyin, and the current day is passed in, so results don't depend on when
 * the tests run.
 */
#include "api/api_error.h"
#include "api/models/installments.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "screens/operations/installments_rules.h"

#include <gtest/gtest.h>

namespace installments_rules_test {

using namespace orv;
using installments::splitEvenly;

TEST(SplitEvenly, TheLastPartTakesTheRemainderAndDaysStopAt28)
{
    // Amounts are compared as whole tiyin, so a rounding slip of a single one shows up.
    const auto tiyin = [](const std::vector<std::pair<QDate, Money>> &parts) {
        std::vector<qint64> out;
        for (const auto &p : parts)
            out.push_back(p.second.minor().convert_to<qint64>());
        return out;
    };
    // 10000 / 3 is 3333 with 1 left over, and the last part takes it: 3333 + 3333 + 3334 = 10000.
    EXPECT_EQ(tiyin(splitEvenly(Money::fromMinor(10000), 3, QDate(2026, 1, 1))),
              (std::vector<qint64>{3333, 3333, 3334}));
    // With fewer tiyin than parts, the early parts come out as zero and the last holds the whole
    // sum.
    EXPECT_EQ(tiyin(splitEvenly(Money::fromMinor(2), 3, QDate(2026, 1, 1))), (std::vector<qint64>{0, 0, 2}));
    // A count of zero or less gives no parts, not a division by zero.
    EXPECT_TRUE(splitEvenly(Money::som(5), 0, QDate(2026, 1, 1)).empty());
    EXPECT_TRUE(splitEvenly(Money::som(5), -2, QDate(2026, 1, 1)).empty());

    const auto dates = [](const std::vector<std::pair<QDate, Money>> &parts) {
        std::vector<QDate> out;
        for (const auto &p : parts)
            out.push_back(p.first);
        return out;
    };
    // The cap at day 28 holds for every part, the first included: a start on 31 January moves back
    // to the 28th even though January is longer.
    EXPECT_EQ(dates(splitEvenly(Money::som(3), 3, QDate(2026, 1, 31))),
              (std::vector<QDate>{QDate(2026, 1, 28), QDate(2026, 2, 28), QDate(2026, 3, 28)}));
    // Months carry over the year's end: November, December, then January 2027.
    EXPECT_EQ(dates(splitEvenly(Money::som(3), 3, QDate(2026, 11, 15))),
              (std::vector<QDate>{QDate(2026, 11, 15), QDate(2026, 12, 15), QDate(2027, 1, 15)}));
    EXPECT_EQ(installments::nextMonthDue(QDate(2026, 1, 30)), QDate(2026, 2, 28));
    EXPECT_EQ(installments::nextMonthDue(QDate(2026, 12, 3)), QDate(2027, 1, 3));
}

TEST(InstallmentEditor, StartsFromOpenItemsOrFromAThreePartSplit)
{
    const QDate today(2026, 12, 15);
    // Each item counts for its amount less what was paid: 0, 60, −20 and 100. The settled and the
    // overpaid one are dropped, and the excess of 20 is not taken off another item.
    const InstallmentPlan open = InstallmentPlan::fromJson(Json::parse(R"({"order": {"debt": "300"},
        "active": {"version": 2, "items": [
            {"seq": 1, "due_date": "2026-10-10", "amount": "100", "paid": "100"},
            {"seq": 2, "due_date": "2026-11-10", "amount": "100", "paid": "40"},
            {"seq": 3, "due_date": "2026-12-10", "amount": "100", "paid": "120"},
            {"seq": 4, "due_date": "2027-01-10", "amount": "100", "paid": "0"}]}})"));
    const auto rows = installments::startRows(open, today);
    ASSERT_EQ(rows.size(), 2u);
    // An open item keeps its own due date even when that is already past; today plays no part
    // here.
    EXPECT_EQ(rows[0], std::make_pair(QDate(2026, 11, 10), Money::som(60)));
    EXPECT_EQ(rows[1], std::make_pair(QDate(2027, 1, 10), Money::som(100)));

    // The only item is paid but the order still owes 100, so there is nothing open to start from
    // and the debt is split afresh.
    const InstallmentPlan settled = InstallmentPlan::fromJson(Json::parse(R"({"order": {"debt": "100"},
        "active": {"version": 1, "items": [{"seq": 1, "due_date": "2026-10-10", "amount": "50", "paid": "50"}]}})"));
    const auto fresh = installments::startRows(settled, today);
    ASSERT_EQ(fresh.size(), 3u);
    // The first date is 30 days after 15 December, not the same day of the next month, which would
    // be the 15th.
    EXPECT_EQ(fresh[0].first, QDate(2027, 1, 14));
    // 100.00 in three parts is 33.33, 33.33 and the remainder, 33.34.
    EXPECT_EQ(fresh[2].second, Money::parse(QStringLiteral("33.34")));
}

TEST(InstallmentEditor, SaveChecksInOrder)
{
    using Rows = std::vector<std::pair<QDate, QString>>;
    const QDate d(2027, 1, 1);
    const std::optional<Money> debt = Money::som(300);
    const QString reason = QStringLiteral("mijoz soʻradi");
    const QString reasonRequired = *ApiError::known(QStringLiteral("REASON_REQUIRED"));
    struct Case
    {
        Rows rows;
        std::optional<Money> debt;
        QString reason;
        std::optional<QString> message;
    };
    // The first failing check gives the message. An empty list also misses the debt of 300, yet
    // the missing rows are named. 300 with 0 does add up, so only the check for positive amounts
    // can refuse it. " abcd " is too short a reason once trimmed. With no known debt the sum is
    // not compared, so 7 passes.
    const Case cases[] = {
        {{}, debt, reason, orv::tr("f2g.inst.needRows")},
        {{{d, "300"}, {d, " "}}, debt, reason, orv::tr("form.amount.positive")},
        {{{d, "300"}, {d, "0"}}, debt, reason, orv::tr("form.amount.positive")},
        {{{d, "200"}, {d, "50"}}, debt, reason,
         orv::tr("f2g.inst.sumMismatch", {{"sum", Fmt::som(Money::som(250))}, {"debt", Fmt::som(*debt)}})},
        {{{d, "200"}, {d, "100"}}, debt, QStringLiteral(" abcd "), reasonRequired},
        {{{d, "200"}, {d, "100"}}, debt, reason, std::nullopt},
        {{{d, "7"}}, std::nullopt, reason, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(installments::validateSave(c.rows, c.debt, c.reason), c.message);
    // One blank amount leaves the whole sum without a value; it is not counted as zero.
    EXPECT_FALSE(installments::sumOf({QStringLiteral("10"), QStringLiteral("")}));
    EXPECT_EQ(installments::sumOf({QStringLiteral("10"), QStringLiteral("2,5")}), Money::parse(QStringLiteral("12.5")));
}

TEST(InstallmentEditor, ItemStatusLabels)
{
    EXPECT_EQ(installments::itemStatus(QStringLiteral("paid")), std::make_pair(orv::tr("settle.paid"), Tone::Success));
    EXPECT_EQ(installments::itemStatus(QStringLiteral("partial")).second, Tone::Warning);
    EXPECT_EQ(installments::itemStatus(QStringLiteral("overdue")).second, Tone::Danger);
    // A status the editor doesn't know is shown as pending in a neutral tone.
    EXPECT_EQ(installments::itemStatus(QStringLiteral("x")), std::make_pair(orv::tr("f2g.inst.pending"), Tone::Neutral));
}

} // namespace installments_rules_test
