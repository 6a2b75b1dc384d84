// One calendar: the firm's clock (Tashkent, UTC+5) decides the business day of the demo's records, its
// filters and every screen's today, whatever zone the computer is in. The case that matters lies
// between the firm's midnight and the computer's: here the process is put in New York's zone, where it
// is still the afternoon of the day before.
#include "api/models/debts.h"
#include "api/models/money_drafts.h"
#include "api/models/nettings.h"
#include "api/models/security_records.h"
#include "demo_fixture.h"
#include "money/firm_clock.h"
#include "session/services.h"
#include "write_keys.h"

#include <QUuid>

#include <cstdlib>
#include <ctime>

namespace firm_day_test {

using namespace orv;
using namespace orv::test;

// The instant of a wall-clock moment in Tashkent, built from UTC.
QDateTime tashkent(const QDate &day, const QTime &time)
{
    return QDateTime(day, time, Qt::UTC).addSecs(-5 * 3600);
}

// The process in another zone for the life of the guard.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char *zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneGuard(const ZoneGuard &) = delete;
    ZoneGuard &operator=(const ZoneGuard &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

class FirmDay : public DemoTest
{
protected:
    // 23:56 in Tashkent on 18 March: 14:56 of the same day in New York.
    FirmDay()
        : DemoTest(tashkent(QDate(2026, 3, 18), QTime(23, 56)))
    {
        frame().currentUserId = FakeData::kAccountantId;
    }

    MoneyRecord post(qint64 som)
    {
        MoneyDraft d;
        d.operationType = OperationType::OtherIn;
        d.account = FakeData::bank3();
        d.method = PayMethod::Bank;
        d.amount = Money::som(som);
        d.date = Services::today();
        d.expenseCategoryId = orv::test::categoryNamed(ledger(), QStringLiteral("Boshqa kirim"))->id;
        d.comment = QStringLiteral("Ijara qaytdi");
        return awaitTask(api.createMoney(d, testWriteKey(QUuid::createUuid().toString())));
    }

    ZoneGuard zone{"America/New_York"};
};

TEST_F(FirmDay, BetweenTheTwoMidnightsEverythingIsOnTheFirmsDay)
{
    const MoneyRecord evening = post(10000);
    EXPECT_EQ(evening.date.date(), QDate(2026, 3, 18));

    // 00:04 in Tashkent on the 19th; New York still has the 18th.
    clock.advanceMs(8 * 60 * 1000);
    ASSERT_EQ(clock.now().toLocalTime().date(), QDate(2026, 3, 18)) << "the computer's calendar lags behind";
    EXPECT_EQ(Services::today(), QDate(2026, 3, 19)) << "every screen's today";
    EXPECT_EQ(frame().today(), QDate(2026, 3, 19)) << "the demo's today";

    const MoneyRecord night = post(20000);
    EXPECT_EQ(night.date.date(), QDate(2026, 3, 19)) << "dated the firm's day";
    ASSERT_TRUE(night.paidAt);
    ASSERT_FALSE(night.audit.empty());
    // Its history says the same day as its date, on the firm's clock.
    EXPECT_EQ(firmClock(night.audit.front().at).date(), night.date.date());
    EXPECT_EQ(firmClock(*night.paidAt).date(), night.date.date());
    EXPECT_EQ(firmClock(*night.paidAt).time(), QTime(0, 4));

    // Newest first: 00:04 of the 19th above 23:56 of the 18th.
    frame().currentUserId = 1;
    const Paged<MoneyRecord> journal = awaitTask(api.money(ListQuery(1, 25)));
    ASSERT_GE(journal.rows.size(), 2u);
    EXPECT_EQ(journal.rows[0].id, night.id);
    EXPECT_EQ(journal.rows[1].id, evening.id);

    // The day's filter: the 19th holds the night's entry alone.
    ListQuery day(1, 25);
    day.from = QDate(2026, 3, 19);
    day.to = QDate(2026, 3, 19);
    const Paged<MoneyRecord> nineteenth = awaitTask(api.money(day));
    ASSERT_EQ(nineteenth.rows.size(), 1u);
    EXPECT_EQ(nineteenth.rows[0].id, night.id);

    // The act made now is stamped on the day it covers.
    frame().currentUserId = FakeData::kAccountantId;
    const ReconAct act = awaitTask(api.createReconAct(QDate(2026, 1, 1), 100,
                                                      testWriteKey(QUuid::createUuid().toString()),
                                                      Services::today(), QStringLiteral("customer")));
    ASSERT_TRUE(act.createdAt);
    EXPECT_EQ(firmClock(*act.createdAt).date(), act.to.date());

    // The audit's "Today" lists the rows of the firm's day, and only them.
    frame().currentUserId = 1;
    ListQuery today(1, 100);
    today.from = Services::today();
    today.to = Services::today();
    const Paged<AuditLogRow> audit = awaitTask(api.auditLog(today));
    bool sawTheNight = false;
    for (const AuditLogRow &row : audit.rows) {
        ASSERT_TRUE(row.at);
        EXPECT_EQ(firmClock(*row.at).date(), QDate(2026, 3, 19)) << row.action.toStdString();
        sawTheNight = sawTheNight || row.entityId == night.id;
    }
    EXPECT_TRUE(sawTheNight);

    // A due date of the 19th is due today.
    EXPECT_EQ(dueStateOf(DemoFrame::midnight(QDate(2026, 3, 19))), DueState::DueToday);
    EXPECT_EQ(Aging::of(DemoFrame::midnight(QDate(2026, 3, 18))), QStringLiteral("d1_7"));
}

} // namespace firm_day_test
