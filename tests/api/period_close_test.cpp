/*
 * Feeds JSON text to the decoders for day closes, month checklists, month locks and their enums
 * and compares the resulting fields; one test goes the other way and compares serialized bodies.
 * Most tests pass a literal through parsed() into a record's fromJson, and those with many inputs
 * loop over a table of cases. Absent or mistyped members are expected to fall back to a default,
 * whereas an unreadable amount must throw. Tests that compare a value taken from the clock create
 * a FakeClock at kNow before decoding.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/period_close.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace period_close_test {

using namespace orv;

namespace {

// The 09:30 matters: a date read from JSON is expected at midnight firm time, so a decoded date
// equal to kNow can only have come from the clock.
const QDateTime kNow = firmMoment(QDate(2026, 2, 14), QTime(9, 30));

// The text must be valid JSON itself: bad input in these tests means a value of the wrong type,
// not a syntax error.
Json parsed(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(DayClose, EmptyOrForeignValueDecodesAsAnOpenDayDatedNow)
{
    // Without a fixed clock the fallback date would follow the real time and could not equal kNow.
    test::FakeClock clock(kNow);
    for (const Json &given : {parsed("{}"), parsed("[1,2]"), parsed("null"), parsed("\"x\"")}) {
        const DayClose d = DayClose::fromJson(given);
        EXPECT_EQ(d.date, kNow) << given.dump();
        EXPECT_EQ(d.status, DayStatus::Open);
        EXPECT_FALSE(d.closed.has_value());
        EXPECT_TRUE(d.changes.empty());
        EXPECT_TRUE(d.cashboxes.empty());
        EXPECT_TRUE(d.banks.empty());
        EXPECT_TRUE(d.checks.empty());
        EXPECT_FALSE(d.cashBook.has_value());
        EXPECT_FALSE(d.bankBook.has_value());
        // With no checks there is nothing to count, yet canClose stays false: zero blockers alone
        // do not permit closing.
        EXPECT_EQ(d.blockers, 0);
        EXPECT_FALSE(d.canClose);
        EXPECT_FALSE(d.locked());
    }
}

TEST(DayClose, DecodesAFullDay)
{
    test::FakeClock clock(kNow);
    const DayClose d = DayClose::fromJson(parsed(R"({
        "date": "2026-02-10", "status": "changed",
        "closed": {"version": 3, "by": {"full_name": "Aziza K.", "name": "aziza"}, "at": "2026-02-10T18:00:00+05:00"},
        "changes": [{"field": "cash_book", "closed": "100.00", "now": 120}, 7],
        "cashboxes": [{"id": 2, "name": "Main", "book_eod": "1500.50", "shifts": 2, "open_shifts": 1,
                       "counted": null, "counted_diff": "-0.50", "pending_diffs": 1}],
        "banks": [{"id": 5, "name": "Kapital", "book_eod": 900, "statement_closing": "900.00",
                   "unmatched_lines": "3"}],
        "totals": {"cash_book": "1500.50", "bank_book": 900},
        "checks": [{"code": "OPEN_SHIFT", "level": "blocker", "message": "Shift open"}],
        "warnings": 4, "generated_at": "2026-02-10T19:00:00Z", "close_id": 8,
        "can_close": 1})"));
    EXPECT_EQ(d.date, firmMoment(QDate(2026, 2, 10), QTime(0, 0)));
    EXPECT_EQ(d.status, DayStatus::Changed);
    ASSERT_TRUE(d.closed.has_value());
    EXPECT_EQ(d.closed->version, 3);
    // When the person is an object carrying both names, full_name wins over name.
    EXPECT_EQ(d.closed->by, u"Aziza K.");
    // 18:00 at +05:00 is 13:00 UTC; QDateTime equality compares instants, whatever zone each side
    // carries.
    EXPECT_EQ(d.closed->at, QDateTime(QDate(2026, 2, 10), QTime(13, 0), Qt::UTC));
    // The stray 7 in the list is dropped, since it is not an object.
    ASSERT_EQ(d.changes.size(), 1u);
    EXPECT_EQ(d.changes[0].field, u"cash_book");
    EXPECT_EQ(d.changes[0].closed, Money::som(100));
    EXPECT_EQ(d.changes[0].now, Money::som(120));
    ASSERT_EQ(d.cashboxes.size(), 1u);
    const DayCashbox &c = d.cashboxes[0];
    EXPECT_EQ(c.id, 2);
    EXPECT_EQ(c.bookEod, Money::fromMinor(150050));
    EXPECT_EQ(c.shifts, 2);
    EXPECT_EQ(c.openShifts, 1);
    // A null count stays empty instead of turning into zero, so "not counted" and "counted
    // nothing" remain distinct.
    EXPECT_FALSE(c.counted.has_value());
    EXPECT_EQ(c.countedDiff, Money::fromMinor(-50));
    EXPECT_EQ(c.pendingDiffs, 1);
    ASSERT_EQ(d.banks.size(), 1u);
    EXPECT_EQ(d.banks[0].bookEod, Money::som(900));
    EXPECT_EQ(d.banks[0].statementClosing, Money::som(900));
    // Book and statement are both 900, but no difference is worked out from them: the absent
    // member stays empty.
    EXPECT_FALSE(d.banks[0].statementDiff.has_value());
    EXPECT_EQ(d.banks[0].unmatchedLines, 3);
    EXPECT_EQ(d.cashBook, Money::fromMinor(150050));
    EXPECT_EQ(d.bankBook, Money::som(900));
    // The input has no "blockers" member, so the single check of level blocker is counted.
    EXPECT_EQ(d.blockers, 1);
    // The number 1 reads as true, and the flag is taken as sent even though a blocker is present.
    EXPECT_TRUE(d.canClose);
}

// One bad amount in a cashbox, a bank, a change or the totals must throw out of
// DayClose::fromJson, because a silent zero would look like a real balance. The inputs cover plain
// words, an array, a malformed number and a boolean.
TEST(DayClose, UnreadableAmountAnywhereFailsTheWholeDay)
{
    for (const char *text :
         {R"({"cashboxes": [{"book_eod": "abc"}]})", R"({"banks": [{"statement_diff": [1]}]})",
          R"({"changes": [{"now": "1.2.3"}]})", R"({"totals": {"bank_book": true}})"})
        EXPECT_THROW(DayClose::fromJson(parsed(text)), BadAmountException) << text;
}

TEST(DayClose, BlockersFromTheServerWinOverTheCountedChecks)
{
    // Counted by level this gives two blockers (A, B) and one warning (C); D counts as neither,
    // because level codes are compared with their exact case.
    const char *checks = R"([{"code": "A", "level": "blocker"}, {"code": "B", "level": "blocker"},
                             {"code": "C", "level": "warning"}, {"code": "D", "level": "BLOCKER"}])";
    // An absent or null member falls back to the counted 2 and 1. Any other value replaces the
    // count, even 0; the text "7" reads as 7, while "many" and true give 0 rather than the counted
    // figure.
    const struct
    {
        const char *blockers; // JSON text of the member, or nullptr when absent
        const char *warnings;
        qint64 wantBlockers;
        qint64 wantWarnings;
    } cases[] = {
        {nullptr, nullptr, 2, 1}, {"null", "null", 2, 1},     {"0", "0", 0, 0},
        {"5", "\"7\"", 5, 7},     {"\"many\"", "true", 0, 0},
    };
    for (const auto &c : cases) {
        Json j = Json::object();
        j["checks"] = parsed(checks);
        // A nullptr leaves the key out, while the text "null" adds it with a null value; both must
        // behave alike.
        if (c.blockers)
            j["blockers"] = parsed(c.blockers);
        if (c.warnings)
            j["warnings"] = parsed(c.warnings);
        EXPECT_EQ(DayClose::fromJson(j).blockers, c.wantBlockers) << j.dump();
        const MonthChecklist m = MonthChecklist::fromJson(j);
        EXPECT_EQ(m.blockers, c.wantBlockers) << j.dump();
        EXPECT_EQ(m.warnings, c.wantWarnings) << j.dump();
        EXPECT_EQ(m.checks.size(), 4u);
    }
}

// Only the check's code decides: here its level is info, the status is closed and no blocker is
// counted, yet the day is locked. The match is exact, so the lower-case code does not lock.
TEST(DayClose, PeriodLockedCheckMakesTheDayReadOnlyWhateverItsLevelOrStatus)
{
    const DayClose d = DayClose::fromJson(parsed(R"({"status": "closed",
        "checks": [{"code": "UNMATCHED_BANK_LINES", "level": "warning"},
                   {"code": "PERIOD_LOCKED", "level": "info"}]})"));
    EXPECT_TRUE(d.locked());
    EXPECT_EQ(d.status, DayStatus::Closed);
    EXPECT_EQ(d.blockers, 0);
    EXPECT_FALSE(DayClose::fromJson(parsed(R"({"checks": [{"code": "period_locked"}]})")).locked());
}

TEST(DayClose, ClosedInfoOnlyFromAnObject)
{
    for (const char *closed : {"true", "\"yes\"", "null", "[]", "3"})
        EXPECT_FALSE(
            DayClose::fromJson(parsed((std::string(R"({"closed": )") + closed + "}").c_str())).closed)
            << closed;
    // An empty object is enough to count as closed; its version then starts at 1, not 0.
    const auto info = DayClosedInfo::maybe(parsed(R"({})"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->version, 1);
    EXPECT_TRUE(info->by.isEmpty());
    EXPECT_FALSE(info->at.has_value());
    // The person may also be plain text, and an unreadable version does not stop the rest from
    // decoding.
    EXPECT_EQ(DayClosedInfo::maybe(parsed(R"({"version": "x", "by": "Olim"})"))->by, u"Olim");
}

TEST(PeriodCheck, DecodesEachMemberWithItsDefault)
{
    const PeriodCheck empty = PeriodCheck::fromJson(parsed("{}"));
    EXPECT_TRUE(empty.code.isEmpty());
    EXPECT_EQ(empty.level, CheckLevel::Info);
    EXPECT_TRUE(empty.message.isEmpty());
    EXPECT_EQ(empty.count, 1);
    EXPECT_FALSE(empty.account.has_value());

    const PeriodCheck c = PeriodCheck::fromJson(
        parsed(R"({"code": "BANK_STATEMENT_DIFF", "level": "warning", "message": "Diff", "count": 0,
                   "account": "bank:4"})"));
    EXPECT_EQ(c.level, CheckLevel::Warning);
    // The default of 1 applies to an absent count only; an explicit 0 is kept.
    EXPECT_EQ(c.count, 0);
    EXPECT_EQ(c.account, QStringLiteral("bank:4"));
    EXPECT_EQ(c.message, u"Diff");

    // An unknown level drops to Info, so it does not raise the blocker count.
    EXPECT_EQ(PeriodCheck::fromJson(parsed(R"({"level": "critical", "account": ""})")).level,
              CheckLevel::Info);
    EXPECT_FALSE(PeriodCheck::fromJson(parsed(R"({"account": ""})")).account.has_value());
    // A refused close carries its checks in the error details; anything but a list gives none.
    EXPECT_TRUE(PeriodCheck::list(parsed(R"({"code": "X"})")).empty());
    EXPECT_EQ(PeriodCheck::list(parsed(R"([{"code": "X"}, "Y", null, {"code": "Z"}])")).size(), 2u);
}

TEST(PeriodMonth, MonthMemberGivesYearMonthAndKey)
{
    test::FakeClock clock(kNow);
    const struct
    {
        // Year and month come from text starting with four digits, a dash and two digits, so
        // "2025-03-15" gives 2025-03. "2025-3", the number 202503 and an absent member fall back
        // to the clock's February 2026. The month number is kept as written, 13 included.
        const char *month; // JSON text, or nullptr when absent
        int year;
        int monthNo;
        const char *key;
    } cases[] = {
        {"\"2025-03\"", 2025, 3, "2025-03"}, {"\"2025-03-15\"", 2025, 3, "2025-03"},
        {"\"2025-3\"", 2026, 2, "2026-02"},  {nullptr, 2026, 2, "2026-02"},
        {"202503", 2026, 2, "2026-02"},      {"\"2025-13\"", 2025, 13, "2025-13"},
    };
    for (const auto &c : cases) {
        Json j = Json::object();
        if (c.month)
            j["month"] = parsed(c.month);
        const PeriodMonth m = PeriodMonth::fromJson(j);
        EXPECT_EQ(m.year, c.year) << (c.month ? c.month : "absent");
        EXPECT_EQ(m.month, c.monthNo) << (c.month ? c.month : "absent");
        EXPECT_EQ(m.key(), QString::fromUtf8(c.key));
    }
}

TEST(PeriodYear, DecodesMonthsAndPendingUnlock)
{
    test::FakeClock clock(kNow);
    const PeriodYear y = PeriodYear::fromJson(parsed(R"({"year": 2025, "locked_until": "2025-02-28",
        "months": [{"month": "2025-01", "status": "locked", "locked_at": "2025-02-03T10:00:00Z",
                    "locked_by": "Aziza", "can_request_unlock": true},
                   {"month": "2025-03", "status": "Current", "can_lock": "1"}],
        "pending_unlock": {"approval_id": 17, "subject": "Unlock January", "requested_at": "x"}})"));
    EXPECT_EQ(y.lockedUntil, firmMoment(QDate(2025, 2, 28), QTime(0, 0)));
    ASSERT_EQ(y.months.size(), 2u);
    EXPECT_EQ(y.months[0].status, MonthStatus::Locked);
    EXPECT_EQ(y.months[0].lockedBy, QStringLiteral("Aziza"));
    EXPECT_TRUE(y.months[0].lockedAt.has_value());
    EXPECT_TRUE(y.months[0].canRequestUnlock);
    EXPECT_FALSE(y.months[0].canLock);
    EXPECT_EQ(y.months[1].status, MonthStatus::Open); // codes compare exactly
    // The text "1" reads as true, while the absent can_lock of the first month reads as false.
    EXPECT_TRUE(y.months[1].canLock);
    EXPECT_FALSE(y.months[1].lockedBy.has_value());
    ASSERT_TRUE(y.pendingUnlock.has_value());
    EXPECT_EQ(y.pendingUnlock->approvalId, 17);
    EXPECT_EQ(y.pendingUnlock->subject, u"Unlock January");

    EXPECT_FALSE(PeriodYear::fromJson(parsed(R"({"pending_unlock": null})")).pendingUnlock);
    EXPECT_FALSE(PeriodYear::fromJson(parsed(R"({"pending_unlock": 17})")).pendingUnlock);
    // Any object counts as a pending unlock, even an empty one, which then has approval id 0; null
    // and a bare number give none.
    EXPECT_EQ(PeriodYear::fromJson(parsed(R"({"pending_unlock": {}})")).pendingUnlock->approvalId, 0);
}

// The dotted form is read day first. Unlike the day's own date, an absent locked_until stays empty
// instead of falling back to now, since that would claim a lock that does not exist.
TEST(PeriodLockResult, ReadsTheNewLockedDate)
{
    EXPECT_EQ(
        PeriodLockResult::fromJson(parsed(R"({"locked_until": "31.03.2025", "lock_id": 3})")).lockedUntil,
        firmMoment(QDate(2025, 3, 31), QTime(0, 0)));
    EXPECT_FALSE(PeriodLockResult::fromJson(parsed("{}")).lockedUntil);
}

// Text keeps the exact minor units, which a floating-point JSON number might not. 125000050 minor
// units become "1250000.50" without grouping, and -5 becomes "-0.05", keeping its sign although
// the whole part is zero. The comparison is on dumped text, so member order counts too.
TEST(BankObserved, BodyCarriesTheAmountAsDecimalText)
{
    const BankObserved big{.bankAccountId = 3, .amount = Money::fromMinor(125000050)};
    EXPECT_EQ(big.toJson().dump(), R"({"bank_account_id":3,"amount":"1250000.50"})");
    const BankObserved negative{.bankAccountId = 9, .amount = Money::fromMinor(-5)};
    EXPECT_EQ(negative.toJson().dump(), R"({"bank_account_id":9,"amount":"-0.05"})");
}

// Matching allows no change of case and no surrounding blanks: "Closed" and " blocker" both end in
// the fallback, which is Open for days and months and Info for checks.
TEST(PeriodEnums, CodesAndFallbacks)
{
    EXPECT_EQ(parse<DayStatus>(std::string_view("changed")), DayStatus::Changed);
    EXPECT_EQ(parse<DayStatus>(std::string_view("Closed")), DayStatus::Open);
    EXPECT_EQ(parse<CheckLevel>(std::string_view(" blocker")), CheckLevel::Info);
    EXPECT_EQ(parse<MonthStatus>(std::string_view("future")), MonthStatus::Future);
    EXPECT_EQ(parse<MonthStatus>(std::string_view("")), MonthStatus::Open);
    EXPECT_EQ(code(CheckLevel::Blocker), u"blocker");
    EXPECT_EQ(code(MonthStatus::Current), u"current");
}

} // namespace period_close_test
