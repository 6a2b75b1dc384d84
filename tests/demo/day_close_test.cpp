// The demo's day close: the day's balances and checks, the close versions (closed, changed by a new
// entry, closed again), the warnings that need an acknowledgement, and what blocks a close.
#include "api/models/money_drafts.h"
#include "demo_raw_key.h"
#include "api/models/period_close.h"
#include "approvals_fixture.h"
#include "money/format.h"
#include "money/firm_clock.h"
#include "write_keys.h"
#include "zone_guard.h"

namespace day_close_test {

using namespace orv;
using namespace orv::test;

// Gives the tests a day whose checks are known in advance. SetUp signs in someone who may close
// days, lays down the closing data and strips the statements and bank lines, which leaves quietDay
// with nothing but its two unconfirmed banks to warn about. Tests read the day, try to close it
// through close() or refusedClose(), and read it again to see what the attempt left behind. Writes
// carry a key, and repeating a key repeats the same request instead of making a new one.
class DemoDayCloseTest : public DemoApprovalsTest
{
protected:
    void SetUp() override
    {
        signIn(QStringLiteral("zevardor"));
        // The days below are built from the books alone; statements and lines are added where a test
        // needs them.
        demoCloseSeed(frame());
        // Cleared after the seeding, so that nothing it put there is left.
        frame().closing.imports.clear();
        frame().closing.lines.clear();
    }

    // A Tuesday whose shift closed without a difference.
    const QDate quietDay{2026, 3, 17};

    DayClose day(const QDate &date) { return awaitTask(api.periodDay(date)); }

    // A default argument is evaluated at each call, so a close without an explicit key is a new
    // request. A test that wants to repeat a request has to pass the same key itself.
    DayClose close(const QDate &date, bool acknowledge, const QString &comment, const QString &k = key(),
                   std::vector<BankObserved> observed = {})
    {
        return awaitTask(api.closeDay(date, acknowledge, std::move(observed), comment, testWriteKey(k)));
    }

    ApiError refusedClose(const QDate &date, bool acknowledge, const QString &comment,
                          const QString &k = key(), std::vector<BankObserved> observed = {})
    {
        return refusal(api.closeDay(date, acknowledge, std::move(observed), comment, testWriteKey(k)));
    }

    // Without an account, the first check with the code matches whatever its account. The result
    // is null when the check is not listed, and it points into d, so d has to outlive it.
    static const PeriodCheck *check(const DayClose &d, const QString &code, const QString &account = {})
    {
        for (const PeriodCheck &c : d.checks)
            if (c.code == code && (account.isEmpty() || c.account == account))
                return &c;
        return nullptr;
    }

    // Joins code and account as in OPEN_SHIFT@cashbox:1; a check without an account ends in the
    // bare @. The order of the answer is kept, and the tests compare it.
    static std::vector<std::string> detailCodes(const ApiError &e)
    {
        std::vector<std::string> out;
        for (const Json &c : e.details.at("checks"))
            out.push_back(c.value("code", "") + "@" + c.value("account", ""));
        return out;
    }

    BankObserved observed(qint64 bankId, const Money &amount) { return BankObserved{bankId, amount}; }

    // Books the income through api and not straight into the ledger, so it takes the path of an
    // ordinary entry, even for a day already closed. The seed has to hold the category named here.
    void bankIncome(const QDate &date, const Money &amount)
    {
        MoneyDraft d;
        d.operationType = OperationType::OtherIn;
        d.account = FakeData::bank3();
        d.method = PayMethod::Bank;
        d.amount = amount;
        d.date = date;
        d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Ijaradan tushum"))->id;
        awaitTask(api.createMoney(d, testWriteKey(key())));
    }
};

TEST_F(DemoDayCloseTest, VersionsFollowTheBooks)
{
    const DayClose open = day(quietDay);
    EXPECT_EQ(open.status, DayStatus::Open);
    EXPECT_TRUE(open.canClose);
    ASSERT_EQ(open.banks.size(), 2U);
    // A day's closing book balance is the next day's opening one, so the balance for 17 March is
    // read at 18 March.
    EXPECT_EQ(open.banks[0].bookEod, ledger().accountOpeningAt(raw(), FakeData::bank3(), quietDay.addDays(1)));
    EXPECT_EQ(*open.bankBook, open.banks[0].bookEod + open.banks[1].bookEod);

    // No observed balance and no statement: both banks stay unconfirmed, which needs an acknowledgement.
    const QString k1 = key();
    // The one key k1 serves two refused attempts and then the successful close, so a refusal must
    // not use the key up. Once the close has succeeded, the same key gives its answer back.
    const ApiError unconfirmed = refusedClose(quietDay, false, QStringLiteral("Tekshirildi"), k1);
    EXPECT_EQ(unconfirmed.code, u"WARNINGS_NOT_ACKNOWLEDGED");
    EXPECT_EQ(detailCodes(unconfirmed),
              (std::vector<std::string>{"BANK_BALANCE_UNCONFIRMED@bank:3", "BANK_BALANCE_UNCONFIRMED@bank:4"}));
    // The acknowledgement is given, but the comment is only four characters once trimmed, which is
    // too short to count. "Tekshirildi" is accepted below.
    EXPECT_EQ(refusedClose(quietDay, true, QStringLiteral(" abcd "), k1).code, u"WARNINGS_NOT_ACKNOWLEDGED");
    EXPECT_TRUE(frame().closing.dayCloses.empty()) << "a refused close stores nothing";

    const DayClose first = close(quietDay, true, QStringLiteral("  Tekshirildi "), k1);
    EXPECT_EQ(first.status, DayStatus::Closed);
    ASSERT_TRUE(first.closed);
    EXPECT_EQ(first.closed->version, 1);
    EXPECT_EQ(first.closed->by, frame().me().name);
    // Closes are stored under the ISO date as a list of versions, so index 0 holds version 1. The
    // comment is stored trimmed.
    EXPECT_EQ(frame().closing.dayCloses.at(QStringLiteral("2026-03-17")).at(0).comment, u"Tekshirildi");
    EXPECT_EQ(close(quietDay, true, QStringLiteral("  Tekshirildi "), k1).closed->version, 1) << "replayed";

    // The same request under a new key is a second close, and an unchanged closed day refuses it,
    // naming the version that stands.
    const ApiError again = refusedClose(quietDay, true, QStringLiteral("Tekshirildi"));
    EXPECT_EQ(again.code, u"DAY_ALREADY_CLOSED");
    EXPECT_EQ(again.details.value("version", 0), 1);

    // An entry dated to a closed day is accepted; the day turns to Changed and keeps its closed
    // figures for comparison. The 700 shows as now minus closed on the bank side alone, since the
    // money went to a bank account and the cash book did not move.
    bankIncome(quietDay, Money::som(700));
    EXPECT_TRUE(booksBalance(ledger()));
    const DayClose changed = day(quietDay);
    EXPECT_EQ(changed.status, DayStatus::Changed);
    ASSERT_EQ(changed.changes.size(), 1U);
    EXPECT_EQ(changed.changes[0].field, u"bank_book");
    EXPECT_EQ(*changed.changes[0].now - *changed.changes[0].closed, Money::som(700));
    EXPECT_EQ(changed.cashBook, first.cashBook);

    // A changed day can be closed again. The new version is added beside the old one, and the list
    // of changes empties because the books are now compared with version 2.
    const DayClose second = close(quietDay, true, QStringLiteral("Yangi tushum"));
    EXPECT_EQ(second.status, DayStatus::Closed);
    EXPECT_EQ(second.closed->version, 2);
    EXPECT_TRUE(second.changes.empty());
    EXPECT_EQ(frame().closing.dayCloses.at(QStringLiteral("2026-03-17")).size(), 2U);
    EXPECT_TRUE(booksBalance(ledger()));
}

// The closing time reads on the firm's clock whatever the computer's zone (on UTC a close at 17:38
// read "closed at 22:38": converted twice).
TEST_F(DemoDayCloseTest, TheClosingTimeReadsOnTheFirmsClockInEveryZone)
{
    // Set before the close, since the closing time is taken from this clock.
    clock.set(firmMoment(QDate(2026, 3, 18), QTime(17, 38)));
    close(quietDay, true, QStringLiteral("tekshirildi"));
    // The day is closed once and read again under each zone, so only the reading varies and the
    // text must not.
    for (const char *zone : kZonesAroundTheFirm) {
        ZoneGuard guard(zone);
        const DayClose closed = day(quietDay);
        ASSERT_TRUE(closed.closed && closed.closed->at) << zone;
        EXPECT_EQ(Fmt::dateTime(*closed.closed->at), QStringLiteral("18.03.2026 17:38")) << zone;
    }
}

TEST_F(DemoDayCloseTest, ObservedBalancesReplaceTheAcknowledgement)
{
    const DayClose open = day(quietDay);
    const Money book3 = open.banks[0].bookEod;
    const Money book4 = open.banks[1].bookEod;

    // Both banks are given an observed balance, so neither is unconfirmed any more. Bank 4 matches
    // its book exactly, while bank 3 is 1,500,000 above, and that difference alone still needs an
    // acknowledgement.
    const ApiError above = refusedClose(quietDay, false, QString(), key(),
                                        {observed(3, book3 + Money::som(1500000)), observed(4, book4)});
    EXPECT_EQ(detailCodes(above), (std::vector<std::string>{"BANK_OBSERVED_DIFF@bank:3"}));
    const QString message = QString::fromStdString(above.details.at("checks").at(0).value("message", ""));
    EXPECT_TRUE(message.contains(Fmt::amount(Money::som(1500000), true) + u' ' + Fmt::currency())) << message.toStdString();
    EXPECT_TRUE(message.startsWith(open.banks[0].name + QStringLiteral(": bankdagi qoldiq kitobdan +")));

    // Both balances confirmed and nothing else to warn about: the day closes without a comment.
    EXPECT_EQ(close(quietDay, false, QString(), key(), {observed(3, book3), observed(4, book4)}).status,
              DayStatus::Closed);
}

TEST_F(DemoDayCloseTest, BlockersAndDates)
{
    // One day past the clock's 18 March. Reading such a day is refused just as closing it is.
    const ApiError future = refusal(api.periodDay(QDate(2026, 3, 19)));
    EXPECT_EQ(future.code, u"DATE_IN_FUTURE");
    EXPECT_EQ(future.status, 422);
    EXPECT_EQ(refusedClose(QDate(2026, 3, 19), true, QStringLiteral("Tekshirildi")).code, u"DATE_IN_FUTURE");

    // Today's shift is still open; the shift of 12 March closed with a difference still under review.
    const struct
    {
        QDate date;
        const char *code;
    } blocked[] = {{QDate(2026, 3, 18), "OPEN_SHIFT"}, {QDate(2026, 3, 12), "PENDING_SHIFT_DIFF"}};
    for (const auto &b : blocked) {
        const DayClose d = day(b.date);
        EXPECT_FALSE(d.canClose) << b.code;
        EXPECT_TRUE(check(d, QString::fromLatin1(b.code), QStringLiteral("cashbox:1"))) << b.code;
        // Acknowledgement and comment are both given and the close is still refused: a blocker has
        // to be resolved in the books and, unlike a warning, cannot be accepted.
        const ApiError e = refusedClose(b.date, true, QStringLiteral("Tekshirildi"));
        EXPECT_EQ(e.code, u"DAY_CLOSE_BLOCKED") << b.code;
    }
    EXPECT_TRUE(frame().closing.dayCloses.empty());
}

TEST_F(DemoDayCloseTest, ACountBelowZeroBlocksTheClose)
{
    // The quiet day's shift of the main cashbox, counted below zero: cash cannot be negative, so the
    // day cannot close on it, whatever the difference says.
    bool found = false;
    // Only the counted cash is changed. The flag makes sure that a shift was really altered, so a
    // seed without one fails here and not later for an unclear reason.
    for (FakeShift &s : frame().ledger.shifts(orv::test::raw()))
        if (s.boxId == 1 && s.openTime.date() == quietDay) {
            s.countedCash = Money::som(-6075000);
            found = true;
        }
    ASSERT_TRUE(found);
    const DayClose d = day(quietDay);
    EXPECT_FALSE(d.canClose);
    EXPECT_TRUE(check(d, QStringLiteral("NEGATIVE_CASH"), QStringLiteral("cashbox:1")));
    EXPECT_EQ(refusedClose(quietDay, true, QStringLiteral("Tekshirildi")).code, u"DAY_CLOSE_BLOCKED");
    EXPECT_TRUE(frame().closing.dayCloses.empty());
}

TEST_F(DemoDayCloseTest, ShiftsAcrossMidnightAndArchivedCashboxes)
{
    frame().ledger.archivedCashboxes.insert(2);
    const DayClose withoutShift = day(quietDay);
    ASSERT_EQ(withoutShift.cashboxes.size(), 1U) << "an archived cashbox without a shift that day is left out";
    EXPECT_EQ(*withoutShift.cashBook, withoutShift.cashboxes[0].bookEod);

    // Open from 20:00 on 16 March to 02:00 on 17 March, so it belongs to both days. It also brings
    // the archived cashbox back into the list on each of them.
    FakeShift night;
    night.id = 900;
    night.boxId = 2;
    night.openTime = firmMoment(QDate(2026, 3, 16), QTime(20, 0));
    night.closeTime = firmMoment(QDate(2026, 3, 17), QTime(2, 0));
    night.countedCash = Money::som(5);
    frame().ledger.shifts(orv::test::raw()).push_back(night);

    // The day is judged as it stood at its end: the shift has a closing time by now, but at
    // midnight it was still open, so it blocks 16 March.
    const DayClose evening = day(QDate(2026, 3, 16));
    ASSERT_EQ(evening.cashboxes.size(), 2U);
    EXPECT_EQ(evening.cashboxes[1].openShifts, 1);
    EXPECT_TRUE(check(evening, QStringLiteral("OPEN_SHIFT"), QStringLiteral("cashbox:2")));
    EXPECT_EQ(refusedClose(QDate(2026, 3, 16), true, QStringLiteral("Tekshirildi")).code, u"DAY_CLOSE_BLOCKED");

    // On the day it closed, the same shift no longer counts as open, and its counted cash of 5 is
    // shown there. The cash book is again the sum of two cashboxes.
    const DayClose morning = day(quietDay);
    ASSERT_EQ(morning.cashboxes.size(), 2U);
    EXPECT_EQ(morning.cashboxes[1].shifts, 1);
    EXPECT_EQ(morning.cashboxes[1].openShifts, 0);
    EXPECT_EQ(morning.cashboxes[1].counted, Money::som(5));
    EXPECT_FALSE(check(morning, QStringLiteral("OPEN_SHIFT"), QStringLiteral("cashbox:2")));
    EXPECT_EQ(*morning.cashBook, morning.cashboxes[0].bookEod + morning.cashboxes[1].bookEod);
}

TEST_F(DemoDayCloseTest, StatementsLinesApprovalsAndTheLock)
{
    // Worked out first so that the statement can be set exactly 250 above the books.
    const Money book3 = ledger().accountOpeningAt(raw(), FakeData::bank3(), quietDay.addDays(1));
    DemoImport statement;
    statement.id = 41;
    statement.accountId = 3;
    statement.status = QStringLiteral("committed");
    // The meta values are text: the end date as day.month.year and the closing balance as a
    // decimal string. The statement speaks for quietDay because it ends on that day.
    statement.meta[QStringLiteral("to")] = QStringLiteral("17.03.2026");
    statement.meta[QStringLiteral("closing")] = (book3 + Money::som(250)).toDecimalString();
    frame().closing.imports.push_back(statement);
    // One object is pushed twice under different ids and dates. Unmatched lines add up to the day
    // being read, so 17 March counts the first alone and 18 March counts both.
    DemoBankLine line;
    line.id = 901;
    line.accountId = 4;
    line.date = quietDay;
    line.amount = Money::som(100);
    frame().closing.lines.push_back(line);
    line.id = 902;
    line.date = QDate(2026, 3, 18);
    frame().closing.lines.push_back(line);
    // The lock includes its last day: it shows on 17 March and no longer on 18 March.
    frame().closing.lockedUntil = QDate(2026, 3, 17);

    const DayClose d = day(quietDay);
    EXPECT_EQ(d.banks[0].statementClosing, book3 + Money::som(250));
    EXPECT_EQ(d.banks[0].statementDiff, Money::som(250));
    EXPECT_TRUE(check(d, QStringLiteral("BANK_STATEMENT_DIFF"), QStringLiteral("bank:3")));
    EXPECT_EQ(d.banks[1].unmatchedLines, 1);
    // The pointer is used without a null test, so if this check were not listed the test would
    // crash instead of failing.
    EXPECT_EQ(check(d, QStringLiteral("UNMATCHED_BANK_LINES"), QStringLiteral("bank:4"))->count, 1);
    EXPECT_FALSE(check(d, QStringLiteral("PENDING_APPROVALS"))) << "a check with count 0 is not listed";
    const PeriodCheck *locked = check(d, QStringLiteral("PERIOD_LOCKED"));
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->level, CheckLevel::Info);
    EXPECT_TRUE(d.canClose) << "the lock neither blocks nor warns";
    EXPECT_TRUE(d.locked());

    // The seeded requests made this morning count for today and later days.
    const DayClose today = day(QDate(2026, 3, 18));
    ASSERT_TRUE(check(today, QStringLiteral("PENDING_APPROVALS")));
    qint64 pending = 0;
    for (const DemoApproval &a : frame().closing.approvals)
        pending += a.status == u"pending" ? 1 : 0;
    ASSERT_GT(pending, 0);
    EXPECT_EQ(check(today, QStringLiteral("PENDING_APPROVALS"))->count, pending);
    EXPECT_EQ(today.banks[1].unmatchedLines, 2);
    EXPECT_FALSE(check(today, QStringLiteral("PERIOD_LOCKED")));

    // A statement closing confirms its bank: only bank 4 is unconfirmed.
    const ApiError e = refusedClose(quietDay, false, QString());
    // The refusal lists every check in order, so the lock appears although it is mere information
    // and needs no acknowledgement. It has no account, hence the bare @.
    EXPECT_EQ(detailCodes(e), (std::vector<std::string>{"BANK_STATEMENT_DIFF@bank:3", "UNMATCHED_BANK_LINES@bank:4",
                                                        "PERIOD_LOCKED@", "BANK_BALANCE_UNCONFIRMED@bank:4"}));
}

TEST_F(DemoDayCloseTest, NeedsThePermission)
{
    as(kCashier);
    EXPECT_EQ(refusedClose(quietDay, true, QStringLiteral("Tekshirildi")).code, u"FORBIDDEN");
    // A cashier may still read the day, and reading it shows that the refused close left it open.
    EXPECT_EQ(day(quietDay).status, DayStatus::Open);
}

} // namespace day_close_test
