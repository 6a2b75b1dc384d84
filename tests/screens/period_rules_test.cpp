// The pure rules of the dashboard, the payment calendar and the period close, as tables.
#include "api/api_error.h"
#include "lang_guard.h"
#include "money/format.h"
#include "screens/calendar/calendar_rules.h"
#include "screens/close/close_rules.h"
#include "screens/dashboard/dash_data.h"

#include <gtest/gtest.h>

namespace period_rules_test {

using namespace orv;
using namespace orv::test;

// Amounts are whole som. The report's date is a date and time, so the day is stored as its
// midnight.
ReportDay reportDay(const QDate &d, qint64 in, qint64 out)
{
    ReportDay r;
    r.date = QDateTime(d, QTime(0, 0));
    r.moneyIn = Money::som(in);
    r.moneyOut = Money::som(out);
    return r;
}

// Each day's money in equals its day number, so a wrong row shows in its amount as well as its
// date. Money out stays zero.
std::vector<ReportDay> monthDays(int year, int month, int count)
{
    std::vector<ReportDay> out;
    for (int d = 1; d <= count; ++d)
        out.push_back(reportDay(QDate(year, month, d), d, 0));
    return out;
}

TEST(DashRules, MonthFallbackKeepsTheLastThirtyDays)
{
    // 31 January days and 13 February days make 44 points. Keeping the last 30 drops 1 to 14
    // January, which leaves 17 January days and 13 February days, so the first is 15 January.
    const std::vector<FlowPoint> flow = joinMonthFlows(monthDays(2026, 1, 31), monthDays(2026, 2, 13));
    ASSERT_EQ(flow.size(), 30u);
    EXPECT_EQ(flow.front().date, QDate(2026, 1, 15));
    EXPECT_EQ(flow.back().date, QDate(2026, 2, 13));
    // A shorter history is returned at its own length and is not padded to thirty.
    EXPECT_EQ(joinMonthFlows({}, monthDays(2026, 2, 3)).size(), 3u);
    EXPECT_TRUE(joinMonthFlows({}, {}).empty());
}

TEST(DashRules, MonthBeforeCrossesTheYear)
{
    // January steps back into December of the previous year. 31 March must give February although
    // February has no 31st, so the day of the month may not leak into the result.
    EXPECT_EQ(monthBefore(QDate(2026, 1, 9)), std::make_pair(2025, 12));
    EXPECT_EQ(monthBefore(QDate(2026, 3, 31)), std::make_pair(2026, 2));
}

TEST(DashRules, RecentLeavesTransfersOutAndKeepsEight)
{
    std::vector<MoneyRecord> rows;
    // The first twenty rows are transfers in both directions and the last five are customer
    // payments. Cutting to eight rows before filtering would return nothing here, so this input
    // fixes the order: filter first, then cut.
    for (int i = 0; i < 25; ++i) {
        MoneyRecord r;
        r.id = i;
        r.operationType = i < 20 ? (i % 2 ? OperationType::TransferIn : OperationType::TransferOut)
                                 : OperationType::CustomerIn;
        rows.push_back(r);
    }
    std::vector<MoneyRecord> recent = recentOf(rows);
    ASSERT_EQ(recent.size(), 5u);
    // The rows keep their incoming order, so the first one that is not a transfer, id 20, leads.
    EXPECT_EQ(recent.front().id, 20);
    // With the same ids and no transfers, all 25 rows qualify. The limit then keeps the first
    // eight, ids 0 to 7.
    for (MoneyRecord &r : rows)
        r.operationType = OperationType::ExpenseOut;
    recent = recentOf(rows);
    ASSERT_EQ(recent.size(), 8u);
    EXPECT_EQ(recent.back().id, 7);
}

// A missing amount and a hidden amount are separate states: the amount may be unset without the
// hidden flag, and the total treats the two differently.
Approval approvalWith(std::optional<qint64> som, bool hidden)
{
    Approval a;
    if (som)
        a.amount = Money::som(*som);
    a.amountHidden = hidden;
    return a;
}

TEST(DashRules, ApprovalsSumIsPartialWhenAnAmountIsHiddenOrRowsAreMissing)
{
    struct Case
    {
        std::vector<Approval> rows;
        qint64 total;
        std::optional<qint64> sum;
        bool partial;
    };
    // In the first row the hidden amount is what makes the sum partial, since the third row shows
    // that a plain missing amount does not. With no amount to add, the sum is absent rather than
    // zero, so a caller has to handle an empty value.
    const std::vector<Case> cases{
        {{approvalWith(500, false), approvalWith(std::nullopt, false), approvalWith(std::nullopt, true)}, 3, 500, true},
        {{approvalWith(100, false), approvalWith(200, false)}, 2, 300, false},
        {{approvalWith(std::nullopt, false)}, 1, std::nullopt, false},
        // The first page of a longer list: the sum is never presented as the whole.
        {{approvalWith(100, false), approvalWith(200, false)}, 140, 300, true},
        {{}, 0, std::nullopt, false},
    };
    for (const Case &c : cases) {
        // The total is the server's count for the whole list and may exceed the rows on the page,
        // as with 2 rows out of 140. That gap alone marks the sum as partial.
        Paged<Approval> page(c.rows, 1, 100, c.total);
        const ApprovalsTotal t = approvalsTotalOf(page);
        // The total doubles as the failure label; it differs in every case, so it identifies the
        // row that broke.
        EXPECT_EQ(t.sum, c.sum ? std::optional<Money>(Money::som(*c.sum)) : std::nullopt) << c.total;
        EXPECT_EQ(t.partial, c.partial) << c.total;
    }
}

TEST(DashRules, DayToCloseIsTheLastMovingDayBeforeToday)
{
    const QDate today(2026, 3, 18);
    const auto point = [](QDate d, qint64 in, qint64 out) { return FlowPoint{d, Money::som(in), Money::som(out)}; };
    // The 16th and 17th have no movement and are skipped, and today's 50 does not count because
    // the day is not over. That leaves the 15th.
    EXPECT_EQ(dayToClose({point(QDate(2026, 3, 15), 10, 0), point(QDate(2026, 3, 16), 0, 0),
                          point(QDate(2026, 3, 17), 0, 0), point(today, 50, 0)},
                         today),
              QDate(2026, 3, 15));
    // When no earlier day moved, the answer falls back to yesterday, even though the 17th is not
    // among the points. An empty flow gives the same result.
    EXPECT_EQ(dayToClose({point(QDate(2026, 3, 16), 0, 0), point(today, 50, 50)}, today), QDate(2026, 3, 17));
    EXPECT_EQ(dayToClose({}, today), QDate(2026, 3, 17));
}

// Date and deadline stay unset unless given, because the rules must cope with undated items. The
// title is read as UTF-8 since some titles contain a long dash, while the kinds are plain Latin
// codes.
CalendarItem calItem(const char *kind, Direction dir, qint64 som, DueState due, std::optional<QDate> date,
                     const char *title = "", std::optional<QDate> deadline = std::nullopt)
{
    CalendarItem i;
    i.kind = QString::fromLatin1(kind);
    i.direction = dir;
    i.amount = Money::som(som);
    i.dueState = due;
    if (date)
        i.date = QDateTime(*date, QTime(0, 0));
    if (deadline)
        i.deadline = QDateTime(*deadline, QTime(0, 0));
    i.title = QString::fromUtf8(title);
    return i;
}

TEST(DashRules, OverdueOrdersAreOverdueCustomerOrdersWithMoneyOldestFirst)
{
    const QDate today(2026, 3, 18);
    // The rows that must be dropped (zero amount, other kinds, not yet due) are dated 1 January,
    // earlier than the expected ones. If a filter let one through, it would sort to the front and
    // break the title list.
    const std::vector<CalendarItem> items{
        calItem("customer_order", Direction::Inflow, 100, DueState::Overdue, QDate(2026, 3, 1), "b"),
        calItem("customer_order", Direction::Inflow, 0, DueState::Overdue, QDate(2026, 1, 1), "zero"),
        calItem("supplier_po", Direction::Outflow, 100, DueState::Overdue, QDate(2026, 1, 1), "po"),
        calItem("salary", Direction::Outflow, 100, DueState::Overdue, QDate(2026, 1, 1), "salary"),
        calItem("customer_order", Direction::Inflow, 100, DueState::NotDue, QDate(2026, 1, 1), "notdue"),
        calItem("customer_order", Direction::Inflow, 100, DueState::Overdue, std::nullopt, "nodate"),
        calItem("customer_order", Direction::Inflow, 100, DueState::Overdue, QDate(2026, 2, 1), "a")};
    const std::vector<CalendarItem> out = overdueOrders(items, today);
    QStringList titles;
    for (const CalendarItem &i : out)
        titles << i.title;
    // The input has "b" before "a", so the order proves the sort by date. The undated order is
    // kept and goes last instead of being lost.
    EXPECT_EQ(titles, QStringList({"a", "b", "nodate"}));
    // From 1 February to 18 March is 28 days to 1 March plus 17 more, so 45. An item without a
    // date counts as 0 days late.
    EXPECT_EQ(overdueDaysOf(out.front().date, today), 45);
    EXPECT_EQ(overdueDaysOf(std::nullopt, today), 0);
}

TEST(DashRules, MonthNamesRefuseNumbersOutsideTheYear)
{
    // Month names depend on the interface language, so it is set before either side of the
    // comparisons is read.
    LangGuard lang(AppLang::En);
    // 0 and 13 are the nearest numbers outside the year. Used as an index after subtracting one,
    // they would read just before and just after the twelve names.
    for (int month : {0, 13, -1, 1000})
        EXPECT_FALSE(monthNameNom(month)) << month;
    // Months count from 1 while the name list counts from 0, hence index 0 for January and 11 for
    // December.
    EXPECT_EQ(monthNameNom(1), Fmt::cap(Fmt::monthsNom().at(0)));
    EXPECT_EQ(monthNameNom(12), Fmt::cap(Fmt::monthsNom().at(11)));
}

TEST(DashRules, LayoutThresholds)
{
    struct Case
    {
        int width;
        int cards;
        int tiles;
        bool beside;
        int tasks;
    };
    // The widths sit on both sides of each step: 899 and 900 for cards and tiles, 979 and 980 for
    // the tasks panel moving beside the flow, 1499 and 1500 for its wider size. Each threshold
    // value already belongs to the wider layout.
    for (const Case &c : {Case{899, 2, 1, false, 320}, Case{900, 4, 2, false, 320}, Case{979, 4, 2, false, 320},
                          Case{980, 4, 2, true, 320}, Case{1499, 4, 2, true, 320}, Case{1500, 4, 2, true, 380}}) {
        EXPECT_EQ(cardColumns(c.width, 4), c.cards) << c.width;
        EXPECT_EQ(tileColumns(c.width), c.tiles) << c.width;
        EXPECT_EQ(tasksBesideFlow(c.width), c.beside) << c.width;
        // The panel width matters only when the panel stands beside the flow, so the 320 in the
        // narrower rows is a filler that is not checked.
        if (c.beside) {
            EXPECT_EQ(tasksPanelWidth(c.width), c.tasks) << c.width;
        }
    }
}

TEST(DashRules, SparklineTakesTheLastFourteenDaysInSom)
{
    std::vector<FlowPoint> flow;
    // Money out is twice money in, so swapping the two series would show up in the values.
    for (int i = 1; i <= 20; ++i)
        flow.push_back({QDate(2026, 3, i), Money::som(i), Money::som(2 * i)});
    const std::vector<double> in = sparkValues(flow, true);
    ASSERT_EQ(in.size(), 14u);
    // Twenty days cut to the last fourteen run from the 7th to the 20th: the first income is 7 and
    // the last outgoing amount is 2 × 20 = 40.
    EXPECT_DOUBLE_EQ(in.front(), 7.0);
    EXPECT_DOUBLE_EQ(sparkValues(flow, false).back(), 40.0);
}

// --- Calendar.

TEST(CalendarRules, RangesByTabAndPickedDay)
{
    const QDate t(2026, 3, 18);
    struct Case
    {
        const char *tab;
        std::optional<QDate> picked;
        QDate from, to;
    };
    // Both ends are inclusive, so a week is today plus 6 days (18 to 24 March) and a month is
    // today plus 29. Overdue stops at yesterday, so today's items are not in it. An unknown tab
    // gets the range of "all", and a picked day overrides the tab, as the last case shows.
    for (const Case &c : {Case{"today", {}, t, t}, Case{"week", {}, t, t.addDays(6)}, Case{"month", {}, t, t.addDays(29)},
                          Case{"overdue", {}, t.addDays(-730), t.addDays(-1)}, Case{"all", {}, t.addDays(-730), t.addDays(365)},
                          Case{"bogus", {}, t.addDays(-730), t.addDays(365)},
                          Case{"overdue", QDate(2026, 3, 14), QDate(2026, 3, 14), QDate(2026, 3, 14)}}) {
        const CalendarRange r = calendarRange(QString::fromLatin1(c.tab), c.picked, t);
        EXPECT_EQ(r.from, c.from) << c.tab;
        EXPECT_EQ(r.to, c.to) << c.tab;
    }
}

TEST(CalendarRules, SearchMatchesTitlesOrWholeSomAmounts)
{
    // The two items separate the ways to match: this one has the number only as its amount, the
    // next one only inside its title.
    const CalendarItem big = calItem("customer_order", Direction::Inflow, 1500000, DueState::NotDue, QDate(2026, 3, 1),
                                     "Buyurtma B-77 — Qurilish Savdo");
    const CalendarItem named = calItem("customer_order", Direction::Inflow, 20, DueState::NotDue, QDate(2026, 3, 1),
                                       "Savdo 1500000");
    struct Case
    {
        QString search;
        bool big;
        bool named;
    };
    // Blank text matches everything. A number grouped with plain or no-break spaces is compared
    // with the amount, so it finds the first item but not the ungrouped digits in the other title.
    // Mixed words and digits match the title alone, without regard to case, and a fraction is not
    // rounded to a whole amount.
    const std::vector<Case> cases{
        {QString(), true, true},
        {QStringLiteral("  "), true, true},
        {QStringLiteral("1 500 000"), true, false},
        {QStringLiteral("1\u00A0500\u00A0000"), true, false},
        {QStringLiteral("1500000"), true, true},
        {QStringLiteral("savdo 1500000"), false, true},
        {QStringLiteral("QURILISH"), true, false},
        // Digits of another script are no amount.
        {QStringLiteral("\u0661\u0665"), false, false},
        {QStringLiteral("1500000.5"), false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(calendarSearchMatches(big, c.search), c.big) << c.search.toStdString();
        EXPECT_EQ(calendarSearchMatches(named, c.search), c.named) << c.search.toStdString();
    }
}

TEST(CalendarRules, OverdueTabFiltersAndReverses)
{
    // All three share one date, so the order seen below comes from the position in the list and
    // not from sorting by date.
    std::vector<CalendarItem> items{
        calItem("customer_order", Direction::Inflow, 1, DueState::Overdue, QDate(2026, 3, 1), "one"),
        calItem("salary", Direction::Outflow, 2, DueState::NotDue, QDate(2026, 3, 1), "two"),
        calItem("supplier_po", Direction::Outflow, 3, DueState::Overdue, QDate(2026, 3, 1), "three")};
    const auto titles = [](const std::vector<CalendarItem> &v) {
        QStringList out;
        for (const CalendarItem &i : v)
            out << i.title;
        return out;
    };
    ListQuery q(1, 25);
    // The overdue tab drops "two", which is not due, and then turns the rest around.
    EXPECT_EQ(titles(filterCalendarItems(items, QStringLiteral("overdue"), false, q)), QStringList({"three", "one"}));
    // A picked day shows every item of the day, still in reverse.
    EXPECT_EQ(titles(filterCalendarItems(items, QStringLiteral("overdue"), true, q)), QStringList({"three", "two", "one"}));
    // The direction filter works together with the tab. On "all" the incoming order is kept, so
    // the two outflows stay as "two", "three".
    q.filters.insert(QStringLiteral("direction"), QStringLiteral("out"));
    const std::vector<CalendarItem> out = filterCalendarItems(items, QStringLiteral("all"), false, q);
    EXPECT_EQ(titles(out), QStringList({"two", "three"}));
    const Paged<CalendarItem> page = calendarPage(out, 1, 25);
    // No inflow is left after the filter, so its total is zero; the outflows give 2 + 3 = 5.
    EXPECT_EQ(page.pageTotals.value(QStringLiteral("in")), Money());
    EXPECT_EQ(page.totals.value(QStringLiteral("out")), Money::som(5));
}

TEST(CalendarRules, PagingOnTheClient)
{
    std::vector<CalendarItem> items;
    // Amounts run from 1 to 30, so the first amount on a page tells where the page starts: page 2
    // of 25 begins at 26 and holds 5 rows.
    for (int i = 0; i < 30; ++i)
        items.push_back(calItem("expense", Direction::Outflow, i + 1, DueState::NotDue, QDate(2026, 3, 1)));
    struct Case
    {
        int page, perPage;
        std::size_t rows;
        qint64 firstAmount;
    };
    // A page past the end is empty, while page 0 is treated as the first page.
    for (const Case &c : {Case{1, 25, 25, 1}, Case{2, 25, 5, 26}, Case{5, 25, 0, 0}, Case{0, 25, 25, 1},
                          // A page size of 0 is one page of everything.
                          Case{1, 0, 30, 1}, Case{2, 0, 0, 0}}) {
        const Paged<CalendarItem> p = calendarPage(items, c.page, c.perPage);
        EXPECT_EQ(p.total, 30) << c.page << "/" << c.perPage;
        ASSERT_EQ(p.rows.size(), c.rows) << c.page << "/" << c.perPage;
        // An empty page has no first row to read, so its expected amount of 0 is not compared.
        if (c.rows) {
            EXPECT_EQ(p.rows.front().amount, Money::som(c.firstAmount));
        }
        // Even when 0 was asked for, the reported page size is at least 1, so it can be used as a
        // divisor.
        EXPECT_GE(p.perPage, 1);
        // The totals cover the whole list and not the page: 1 + 2 + … + 30 = 465, also on an empty
        // page.
        EXPECT_EQ(p.totals.value(QStringLiteral("out")), Money::som(465));
    }
}

TEST(CalendarRules, MonthGridShapes)
{
    // March 2026 starts on a Sunday and has 31 days; February 2027 starts on a Monday with 28.
    const MonthGridShape march = monthGridShape(2026, 3);
    // Weeks start on Monday, so a month beginning on Sunday has 6 blank cells before it. 6 + 31 =
    // 37 cells need 6 rows of seven.
    EXPECT_EQ(march.offset, 6);
    EXPECT_EQ(march.rows, 6);
    // The arguments are row and column, both from 0. The day is row × 7 + column − offset + 1, so
    // (0, 6) gives 1 and (5, 1) gives 31. Cells before the first day or after the last have no
    // value.
    EXPECT_EQ(monthGridDay(march, 0, 5), std::nullopt);
    EXPECT_EQ(monthGridDay(march, 0, 6), 1);
    EXPECT_EQ(monthGridDay(march, 5, 1), 31);
    EXPECT_EQ(monthGridDay(march, 5, 2), std::nullopt);
    const MonthGridShape feb = monthGridShape(2027, 2);
    EXPECT_EQ(feb.offset, 0);
    // Without blank cells, 28 days fill exactly 4 rows, and no empty fifth row may be added.
    EXPECT_EQ(feb.rows, 4);
    // An invalid month gives a grid without rows, so a loop over the rows draws nothing.
    EXPECT_EQ(monthGridShape(2026, 13).rows, 0);
    // The height is held between 40 and 56. For 340 a plain division by 6 would give about 56.7,
    // so the expected 50 shows that part of the height is set aside before the rest is shared
    // among the rows.
    EXPECT_EQ(monthGridCellHeight(100, 6), 40);
    EXPECT_EQ(monthGridCellHeight(1000, 6), 56);
    EXPECT_EQ(monthGridCellHeight(340, 6), 50);
    // The limit is strict: at 390 the summary does not fit and at 391 it does, with six rows of 40
    // each.
    EXPECT_FALSE(monthSummaryFits(40 + 6 * 40 + 110, 40, 6));
    EXPECT_TRUE(monthSummaryFits(40 + 6 * 40 + 111, 40, 6));
    EXPECT_EQ(stepMonth(2026, 1, -1), std::make_pair(2025, 12));
    EXPECT_EQ(stepMonth(2025, 12, 1), std::make_pair(2026, 1));
}

TEST(CalendarRules, TitlesKindsAndLateDays)
{
    // A title splits only when the spaced long dash occurs exactly once. With two dashes or none
    // there is no result, and the caller has to keep the whole title.
    EXPECT_EQ(splitCalendarTitle(QStringLiteral("B-1 — Qurilish")), std::make_pair(QStringLiteral("B-1"), QStringLiteral("Qurilish")));
    EXPECT_FALSE(splitCalendarTitle(QStringLiteral("a — b — c")));
    EXPECT_FALSE(splitCalendarTitle(QStringLiteral("plain")));
    // The kind is compared as a whole: "customer_advance" and "advance" lead to different sections
    // although one contains the other. An unknown kind leads to the dashboard and has an empty
    // label.
    EXPECT_EQ(calendarKindSection(QStringLiteral("customer_advance")), u"customers");
    EXPECT_EQ(calendarKindSection(QStringLiteral("advance")), u"payroll");
    EXPECT_EQ(calendarKindSection(QStringLiteral("mystery")), u"dashboard");
    EXPECT_TRUE(calendarKindLabel(QStringLiteral("mystery")).isEmpty());
    const QDate today(2026, 3, 18);
    // The deadline takes precedence over the date: from 10 March it is 8 days, while from 1 March
    // it would be 17. With neither set, the count is 0 even for an overdue item.
    EXPECT_EQ(calendarOverdueDays(calItem("salary", Direction::Outflow, 1, DueState::Overdue, QDate(2026, 3, 1), "",
                                          QDate(2026, 3, 10)),
                                  today),
              8);
    EXPECT_EQ(calendarOverdueDays(calItem("salary", Direction::Outflow, 1, DueState::Overdue, std::nullopt), today), 0);
}

// --- Period close.

PeriodCheck check(const char *code, CheckLevel level, std::optional<QString> account = std::nullopt)
{
    PeriodCheck c;
    c.code = QString::fromLatin1(code);
    c.level = level;
    c.account = std::move(account);
    return c;
}

TEST(CloseRules, ChecksSortByLevelKeepingTheirOrder)
{
    // The levels are interleaved so that both rules are tested: blockers, warnings, then
    // information, and within a level the order of arrival. An unstable sort could break the
    // second rule.
    const std::vector<PeriodCheck> sorted =
        sortedChecks({check("I1", CheckLevel::Info), check("B1", CheckLevel::Blocker), check("W1", CheckLevel::Warning),
                      check("I2", CheckLevel::Info), check("B2", CheckLevel::Blocker), check("W2", CheckLevel::Warning)});
    QStringList codes;
    for (const PeriodCheck &c : sorted)
        codes << c.code;
    EXPECT_EQ(codes, QStringList({"B1", "B2", "W1", "W2", "I1", "I2"}));
    // The key joins code and account, and the last dash stays when there is no account. The same
    // check for two accounts therefore gets two different row keys.
    EXPECT_EQ(checkRowKey(check("OPEN_SHIFTS", CheckLevel::Info)), u"check-OPEN_SHIFTS-");
    EXPECT_EQ(checkRowKey(check("UNMATCHED_BANK_LINES", CheckLevel::Info, QStringLiteral("bank:7"))),
              u"check-UNMATCHED_BANK_LINES-bank:7");
}

TEST(CloseRules, LinksByViewAndCode)
{
    const QDate day(2026, 3, 17);
    struct Case
    {
        const char *code;
        std::optional<QString> account;
        const char *daySection;
        QString dayFilter;
        const char *monthSection;
        QString monthFilter;
    };
    // Flattens a filter in its stored order, so the order of the parameters is compared too. A
    // missing filter and an empty one both become empty text and are not told apart here.
    const auto filterText = [](const std::optional<OrderedMap<QString>> &f) {
        QStringList parts;
        if (f)
            for (const auto &[k, v] : *f)
                parts << k + u'=' + v;
        return parts.join(u'&');
    };
    // A null section means the check has no link. For unmatched bank lines the day view narrows to
    // the account and the month view does not. For unclosed days the day view points to the day
    // before the one being closed, 16 March for the 17th, and the month view to the last day of
    // February.
    const std::vector<Case> cases{
        {"OPEN_SHIFTS", {}, "cash", {}, "cash", {}},
        // A shift's difference waits for its decider at the cash desk, where it is approved.
        {"PENDING_SHIFT_DIFF", QStringLiteral("cashbox:1"), "cash", {}, "cash", {}},
        {"PENDING_SHIFT_DIFFS", {}, "cash", {}, "cash", {}},
        {"PENDING_HANDOVERS", {}, "cash", {}, "cash", {}},
        {"UNMATCHED_BANK_LINES", QStringLiteral("bank:7"), "bank", "tab=match&account=bank:7", "bank", "tab=match"},
        {"BANK_OBSERVED_DIFF", {}, "bank", "tab=match", "bank", "tab=match"},
        {"PENDING_APPROVALS", {}, "approvals", {}, "approvals", {}},
        {"DRAFT_SALARIES", {}, "payroll", {}, "payroll", {}},
        {"UNCLOSED_DAYS", {}, "close", "tab=day&date=2026-03-16", "close", "tab=day&date=2026-02-28"},
        {"PERIOD_LOCKED", {}, nullptr, {}, nullptr, {}},
        {"SOMETHING_ELSE", {}, nullptr, {}, nullptr, {}},
    };
    for (const Case &c : cases) {
        const PeriodCheck ch = check(c.code, CheckLevel::Warning, c.account);
        EXPECT_EQ(isLinkableCheck(ch.code), c.daySection != nullptr) << c.code;
        const auto d = dayCheckLink(ch, day);
        const auto m = monthCheckLink(ch, 2026, 2);
        // Both links must exist before they are read below. The month link is read inside the test
        // for the day link, which relies on every case having either both sections or neither.
        ASSERT_EQ(d.has_value(), c.daySection != nullptr) << c.code;
        ASSERT_EQ(m.has_value(), c.monthSection != nullptr) << c.code;
        if (d) {
            EXPECT_EQ(d->section, QString::fromLatin1(c.daySection)) << c.code;
            EXPECT_EQ(filterText(d->filter), c.dayFilter) << c.code;
            EXPECT_EQ(m->section, QString::fromLatin1(c.monthSection)) << c.code;
            EXPECT_EQ(filterText(m->filter), c.monthFilter) << c.code;
        }
    }
}

// Without a statement amount the closing balance stays unset, which means "no statement" and is
// different from a balance of zero.
DayBank bank(qint64 id, qint64 book, std::optional<qint64> statement)
{
    DayBank b;
    b.id = id;
    b.name = QStringLiteral("Bank ") + QString::number(id);
    b.bookEod = Money::som(book);
    if (statement)
        b.statementClosing = Money::som(*statement);
    return b;
}

TEST(CloseRules, ObservedBalancesMakeClientChecks)
{
    LangGuard lang(AppLang::En);
    const std::vector<DayBank> banks{bank(7, 5000, std::nullopt), bank(8, 9000, 9000), bank(9, 100, std::nullopt)};
    std::map<qint64, QString> typed;
    // With nothing typed, the two banks without a statement ask for confirmation. Bank 8 has a
    // statement that equals the books and raises nothing.
    std::vector<PeriodCheck> preview = bankPreview(banks, typed);
    ASSERT_EQ(preview.size(), 2u);
    EXPECT_EQ(preview[0].code, u"BANK_BALANCE_UNCONFIRMED");
    EXPECT_EQ(preview[0].account, u"bank:7");
    EXPECT_EQ(preview[0].level, CheckLevel::Warning);

    // Typed text may contain grouping spaces and a decimal comma. Bank 7 differs by 4000 − 5000 =
    // −1000, typed minus books, while "100,00" reads as 100 and equals the books of bank 9, so one
    // check remains.
    typed[7] = QStringLiteral("4 000");
    typed[8] = QStringLiteral("9000");
    typed[9] = QStringLiteral("100,00");
    preview = bankPreview(banks, typed);
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_EQ(preview[0].code, u"BANK_OBSERVED_DIFF");
    EXPECT_TRUE(preview[0].message.contains(Fmt::som(Money::som(-1000), true))) << preview[0].message.toStdString();
    // The equal amounts are sent too; unreadable text is left out.
    typed[8] = QStringLiteral("abc");
    const std::vector<BankObserved> sent = observedList(banks, typed);
    // Bank 7 with 4000 and bank 9 with 100 remain, in the order of the bank list.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bankAccountId, 7);
    EXPECT_EQ(sent[1].amount, Money::som(100));

    // A check the server already lists for the same account is not repeated.
    const std::vector<PeriodCheck> server{check("BANK_BALANCE_UNCONFIRMED", CheckLevel::Warning, QStringLiteral("bank:7"))};
    const std::vector<PeriodCheck> client = bankPreview(banks, {});
    const std::vector<PeriodCheck> listed = withClientChecks(server, client);
    // The server's row for bank 7 stays first, the client's copy is dropped, and the client's row
    // for bank 9 follows.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].account, u"bank:9");
}

TEST(CloseRules, CloseAndLockNeedTheTickAndFiveCharactersOnlyWithWarnings)
{
    DayClose day;
    day.canClose = true;
    struct Case
    {
        qint64 blockers;
        bool canClose;
        bool warnings;
        bool ack;
        QString comment;
        bool allowed;
    };
    // Without warnings neither the tick nor a comment is needed. With them both are, and the
    // comment is counted after trimming: "abc" with three spaces counts as 3, and the no-break
    // spaces around "abcd" do not lift it to five. Blockers, or a day that may not be closed,
    // refuse even with the tick and a long enough comment.
    const std::vector<Case> cases{
        {0, true, false, false, QString(), true},
        {0, true, true, false, QStringLiteral("hello"), false},
        {0, true, true, true, QStringLiteral("abcd"), false},
        {0, true, true, true, QStringLiteral("abc   "), false},
        {0, true, true, true, QStringLiteral("abcde"), true},
        {0, true, true, true, QStringLiteral("\u00A0abcd\u00A0"), false},
        {2, true, false, true, QStringLiteral("abcde"), false},
        {0, false, false, true, QStringLiteral("abcde"), false},
    };
    for (const Case &c : cases) {
        day.blockers = c.blockers;
        day.canClose = c.canClose;
        EXPECT_EQ(canCloseDay(day, c.warnings, c.ack, c.comment), c.allowed) << c.comment.toStdString();
        MonthChecklist list;
        list.blockers = c.blockers;
        // The month list built here has no counterpart of the day's permission flag, so the row
        // refused for that reason alone is left out of the month comparison.
        if (c.canClose) {
            EXPECT_EQ(canLockMonth(list, c.warnings, c.ack, c.comment), c.allowed) << c.comment.toStdString();
        }
    }
    // Warnings come from the server's checks, the client's, or a refusal.
    EXPECT_FALSE(dayWarningsPresent({check("I", CheckLevel::Info)}, {}, {}));
    EXPECT_TRUE(dayWarningsPresent({}, {check("C", CheckLevel::Warning)}, {}));
    EXPECT_TRUE(dayWarningsPresent({}, {}, {check("R", CheckLevel::Warning)}));
    MonthChecklist list;
    // A blocker in a refusal is not a warning, so it does not ask for the tick. A warning count
    // above zero in the list is enough on its own.
    EXPECT_FALSE(monthWarningsPresent(list, {check("R", CheckLevel::Blocker)}));
    list.warnings = 1;
    EXPECT_TRUE(monthWarningsPresent(list, {}));
}

TEST(CloseRules, RefusalChecksComeOnlyFromAList)
{
    const ApiError withList(QStringLiteral("WARNINGS_NOT_ACKNOWLEDGED"), {}, 422,
                            Json::parse(R"({"checks": [{"code": "OPEN_SHIFTS", "level": "warning"}, 5]})"));
    const auto checks = refusalChecksOf(withList);
    ASSERT_TRUE(checks);
    // The stray 5 in the list is skipped, and the valid entry beside it is still read.
    ASSERT_EQ(checks->size(), 1u);
    EXPECT_EQ(checks->front().code, u"OPEN_SHIFTS");
    // A "checks" value that is not a list gives no result, and so does an error without a body.
    EXPECT_FALSE(refusalChecksOf(ApiError(QStringLiteral("X"), {}, 422, Json::parse(R"({"checks": "no"})"))));
    EXPECT_FALSE(refusalChecksOf(ApiError(QStringLiteral("X"), {}, 422)));
}

TEST(CloseRules, MonthsGridImpactAndTexts)
{
    EXPECT_EQ(monthColumns(899), 2);
    EXPECT_EQ(monthColumns(900), 3);
    // 1250 still gives three columns, so the step to four lies above it and at 1300 or below.
    EXPECT_EQ(monthColumns(1250), 3);
    EXPECT_EQ(monthColumns(1300), 4);
    std::vector<PeriodMonth> months;
    for (int m = 1; m <= 7; ++m) {
        PeriodMonth pm;
        pm.year = 2026;
        pm.month = m;
        pm.status = (m == 3 || m == 4 || m == 6 || m == 1) ? MonthStatus::Locked : MonthStatus::Open;
        months.push_back(pm);
    }
    // Unlocking March also affects the locked months after it, April and June. May is open and is
    // skipped, and January is locked but earlier, so it is untouched.
    const auto impact = unlockImpact(months, 2026, 3);
    EXPECT_EQ(impact, (std::vector<std::pair<int, int>>{{2026, 3}, {2026, 4}, {2026, 6}}));
    // 2024 is a leap year, so February ends on the 29th. A month outside the year gives an invalid
    // date.
    EXPECT_EQ(lastDayOfMonth(2024, 2), QDate(2024, 2, 29));
    EXPECT_FALSE(lastDayOfMonth(2024, 13).isValid());
    struct KeyCase
    {
        const char *text;
        std::optional<std::pair<int, int>> month;
    };
    // The key must be exactly four digits, a dash and two digits, with a month from 01 to 12. The
    // case with a line break at the end guards against a pattern whose end anchor also accepts a
    // position before a final newline.
    for (const KeyCase &c : {KeyCase{"2025-03", std::make_pair(2025, 3)}, KeyCase{"2025-12", std::make_pair(2025, 12)},
                             KeyCase{"2025-13", std::nullopt}, KeyCase{"2025-00", std::nullopt},
                             KeyCase{"2025-3", std::nullopt}, KeyCase{"2025-03\n", std::nullopt},
                             KeyCase{"", std::nullopt}})
        EXPECT_EQ(parseMonthKey(QString::fromLatin1(c.text)), c.month) << c.text;
    LangGuard lang(AppLang::En);
    // Month 13 has no name, so the title falls back to the plain numbers.
    EXPECT_EQ(monthTitle(2025, 13), u"2025-13");
    EXPECT_EQ(monthTitle(2025, 3), Fmt::monthYear(2025, 3));
    EXPECT_EQ(parseIsoDay(QStringLiteral("2024-05-31")), QDate(2024, 5, 31));
    // The text has the right form but 31 February does not exist, so there is no date; the next
    // case is a real day in another format and is refused as well.
    EXPECT_FALSE(parseIsoDay(QStringLiteral("2024-02-31")));
    EXPECT_FALSE(parseIsoDay(QStringLiteral("31.05.2024")));
}

} // namespace period_rules_test
