// The pack's forms and lists read and send days on the firm's clock (Tashkent, UTC+5), whatever the
// computer's zone. The process is put in New York's zone, where the firm's midnight is still the afternoon
// of the day before: a day read or built on the computer's clock lands a day early there.
#include "api/models/accountable_advances.h"
#include "api/models/collections.h"
#include "api/models/installments.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "screens/operations/accountable_rules.h"
#include "screens/operations/collections_rules.h"
#include "screens/operations/handover_rules.h"
#include "screens/operations/installments_rules.h"
#include "screens/referral/referral_rules.h"

#include <gtest/gtest.h>

#include <ctime>

namespace firm_calendar_test {

using namespace orv;

// The instant of a wall-clock moment in Tashkent, built from UTC.
QDateTime tashkent(const QDate &day, const QTime &time)
{
    return QDateTime(day, time, Qt::UTC).addSecs(-5 * 3600);
}

class FirmCalendar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_had = qEnvironmentVariableIsSet("TZ");
        m_old = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        tzset();
    }
    void TearDown() override
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    QByteArray m_old;
};

TEST_F(FirmCalendar, AnInstalmentDueAtTheFirmsMidnightKeepsItsDayWhenThePlanIsEdited)
{
    // The server dates a part at the firm's midnight; New York reads it at 14:00 of the day before.
    const InstallmentPlan plan = InstallmentPlan::fromJson(Json::parse(R"({"order": {"debt": "300"},
        "active": {"version": 1, "items": [
            {"seq": 1, "due_date": "2026-04-10T00:00:00+05:00", "amount": "100", "paid": "0"},
            {"seq": 2, "due_date": "2026-05-10T00:00:00+05:00", "amount": "200", "paid": "0"}]}})"));
    ASSERT_EQ(plan.active->items[0].dueDate.toLocalTime().date(), QDate(2026, 4, 9)) << "the computer lags";
    const auto rows = installments::startRows(plan, QDate(2026, 3, 18));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, QDate(2026, 4, 10));
    EXPECT_EQ(rows[1].first, QDate(2026, 5, 10));
}

TEST_F(FirmCalendar, AnAdvanceIsOverdueFromTheDayAfterItsDueDay)
{
    AccountableAdvance a;
    a.status = QStringLiteral("open");
    a.amount = Money::som(1000);
    a.balance = Money::som(400);
    a.dueDate = tashkent(QDate(2026, 3, 18), QTime(0, 0));
    EXPECT_FALSE(accountableOverdue(a, QDate(2026, 3, 17)));
    EXPECT_FALSE(accountableOverdue(a, QDate(2026, 3, 18))) << "due today is not overdue";
    EXPECT_TRUE(accountableOverdue(a, QDate(2026, 3, 19)));
}

TEST_F(FirmCalendar, AReceiptTakesTheFirmsHourOnTheChosenDay)
{
    // 09:15 in Tashkent on the 18th: 23:15 of the 17th in New York.
    const QDateTime now = tashkent(QDate(2026, 3, 18), QTime(9, 15, 42));
    for (const QDate &day : {QDate(2026, 3, 18), QDate(2026, 3, 11)}) {
        const QDateTime at = handoverReceivedAt(day, now);
        EXPECT_EQ(at.toMSecsSinceEpoch(), tashkent(day, QTime(9, 15)).toMSecsSinceEpoch())
            << Fmt::iso(day).toStdString();
        EXPECT_EQ(firmDay(at), day);
    }
}

TEST_F(FirmCalendar, FormsSendTheirDaysAsTheFirmsMidnight)
{
    const QDate promised(2026, 3, 21);
    const QDate next(2026, 3, 22);
    collections::LogForm form;
    form.result = QStringLiteral("promised");
    form.promisedDate = promised;
    form.promisedAmountText = QStringLiteral("1000");
    form.nextActionDate = next;
    const CollectionLogDraft log = form.draft();
    ASSERT_TRUE(log.promisedDate);
    EXPECT_EQ(log.promisedDate->toMSecsSinceEpoch(), tashkent(promised, QTime(0, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(log.nextActionAt.toMSecsSinceEpoch(), tashkent(next, QTime(0, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(firmDay(*log.promisedDate), promised);

    PolicyForm policy;
    policy.name = QStringLiteral("Doʻst olib kel");
    policy.fixedText = QStringLiteral("50 000");
    policy.activeFrom = QDate(2026, 4, 1);
    policy.activeTo = QDate(2026, 6, 30);
    const PolicyFormCheck check = checkPolicyForm(policy);
    ASSERT_TRUE(check.draft);
    ASSERT_TRUE(check.draft->activeFrom && check.draft->activeTo);
    EXPECT_EQ(check.draft->activeFrom->toMSecsSinceEpoch(),
              tashkent(QDate(2026, 4, 1), QTime(0, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(check.draft->activeTo->toMSecsSinceEpoch(),
              tashkent(QDate(2026, 6, 30), QTime(0, 0)).toMSecsSinceEpoch());
}

} // namespace firm_calendar_test
