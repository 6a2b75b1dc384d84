/*
 * Checks how a payment calendar is decoded into day totals, single items and a keyed map of
 * overdue sums, which overdueTotal() adds up. Bad amounts meet two policies: in days and items
 * they throw BadAmountException, while the overdue map drops entries it does not accept. A number
 * too large for Money still throws, even in that map.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/calendar.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace calendar_test {

using namespace orv;

namespace {

// An afternoon time, so that a day falling back to now differs from one decoded at midnight.
const QDateTime kNow = firmMoment(QDate(2026, 5, 20), QTime(16, 40));

Json parsed(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(CalendarData, EmptyObjectHasNothingDue)
{
    // A top-level array is read like an empty object instead of failing.
    for (const Json &given : {parsed("{}"), parsed("[]")}) {
        const CalendarData c = CalendarData::fromJson(given);
        EXPECT_TRUE(c.days.empty());
        EXPECT_TRUE(c.items.empty());
        EXPECT_TRUE(c.overdue.isEmpty());
        EXPECT_EQ(c.overdueTotal(), Money::zero());
    }
}

TEST(CalendarData, DecodesDaysItemsAndOverdue)
{
    test::FakeClock clock(kNow);
    const CalendarData c = CalendarData::fromJson(parsed(R"({
        "days": [{"date": "2026-05-21", "incoming": "1500.00", "outgoing": 200}, {"incoming": "1.50"}, 4],
        "items": [{"date": "2026-05-21", "deadline": "2026-05-25", "kind": "salary", "direction": "out",
                   "amount": "3000000.00", "due_state": "not_due", "title": "Salary for April",
                   "ref": {"type": "payroll", "id": "2026-04"}},
                  {"kind": "customer_order", "amount": 10, "due_state": "overdue"}],
        "overdue": {"customer": "1500.00", "salary": 200}})"));
    // The bare 4 is dropped, while the day that has nothing but an incoming amount is kept.
    ASSERT_EQ(c.days.size(), 2u);
    EXPECT_EQ(c.days[0].date, firmMoment(QDate(2026, 5, 21), QTime(0, 0)));
    EXPECT_EQ(c.days[0].incoming, Money::som(1500));
    EXPECT_EQ(c.days[0].outgoing, Money::som(200));
    // A day without a date takes the current time, whereas the second item below, also without
    // one, keeps its date empty.
    EXPECT_EQ(c.days[1].date, kNow);
    EXPECT_EQ(c.days[1].incoming, Money::fromMinor(150));
    EXPECT_TRUE(c.days[1].outgoing.isZero());
    ASSERT_EQ(c.items.size(), 2u);
    const CalendarItem &salary = c.items[0];
    EXPECT_EQ(salary.date, firmMoment(QDate(2026, 5, 21), QTime(0, 0)));
    EXPECT_EQ(salary.deadline, firmMoment(QDate(2026, 5, 25), QTime(0, 0)));
    EXPECT_EQ(salary.kind, u"salary");
    EXPECT_EQ(salary.direction, Direction::Outflow);
    EXPECT_EQ(salary.amount, Money::som(3000000));
    EXPECT_EQ(salary.dueState, DueState::NotDue);
    EXPECT_EQ(salary.title, u"Salary for April");
    const CalendarItem &order = c.items[1];
    EXPECT_FALSE(order.date.has_value());
    EXPECT_FALSE(order.deadline.has_value());
    // This item names no direction, and money coming in is the default.
    EXPECT_EQ(order.direction, Direction::Inflow);
    EXPECT_EQ(order.dueState, DueState::Overdue);
    EXPECT_TRUE(order.title.isEmpty());
}

TEST(CalendarData, OverdueKeepsNumbersAndPlainDecimalTexts)
{
    // Numbers and plain decimal texts are kept. Dropped are "much", null, true, the object, "1
    // 000" for its space and "+3" for its plus sign.
    const CalendarData c = CalendarData::fromJson(parsed(R"({"overdue": {
        "customer": "1500.00", "salary": 200, "supplier": "much", "expense": null,
        "a": "1 000", "b": "-5.25", "c": true, "d": "+3", "e": {"x": 1}}})"));
    // The expected order is that of the answer, not alphabetical: "b" comes last.
    std::vector<std::pair<QString, Money>> want{
        {QStringLiteral("customer"), Money::som(1500)},
        {QStringLiteral("salary"), Money::som(200)},
        {QStringLiteral("b"), Money::fromMinor(-525)},
    };
    EXPECT_EQ(c.overdue.entries(), want);
    // The negative entry counts: 1500.00 + 200.00 − 5.25 = 1694.75, which is 169475 minor units.
    EXPECT_EQ(c.overdueTotal(), Money::fromMinor(169475));
    EXPECT_EQ(CalendarData::fromJson(parsed(R"({"overdue": {"customer": "1500.00", "salary": 200}})"))
                  .overdueTotal()
                  .toDecimalString(),
              u"1700.00");
    // Sums in tiyin: ten times 0.1 is exactly 1.00.
    Json many = Json::object();
    // Ten distinct keys are needed, since a repeated key would overwrite its entry. Adding 0.1 ten
    // times as doubles would give 0.9999999999999999.
    for (int k = 0; k < 10; ++k)
        many["k" + std::to_string(k)] = 0.1;
    Json wrapper = Json::object();
    wrapper["overdue"] = many;
    EXPECT_EQ(CalendarData::fromJson(wrapper).overdueTotal(), Money::som(1));
    EXPECT_TRUE(CalendarData::fromJson(parsed(R"({"overdue": [1, 2]})")).overdue.isEmpty());
}

// Case and stray spaces matter. A text that does not match falls back to Inflow for the direction,
// but to Unknown for the due state, so an unreadable state is not passed off as a real one.
TEST(CalendarItem, DirectionAndDueStateCompareExactly)
{
    const struct
    {
        const char *json;
        Direction direction;
        DueState due;
    } cases[] = {
        {R"({"direction": "out", "due_state": "due_today"})", Direction::Outflow, DueState::DueToday},
        {R"({"direction": "in", "due_state": "Due_Today"})", Direction::Inflow, DueState::Unknown},
        {R"({"direction": "OUT", "due_state": "OVERDUE"})", Direction::Inflow, DueState::Unknown},
        {R"({})", Direction::Inflow, DueState::Unknown},
        {R"({"direction": " out", "due_state": "not_due "})", Direction::Inflow, DueState::Unknown},
    };
    for (const auto &c : cases) {
        const CalendarItem i = CalendarItem::fromJson(parsed(c.json));
        EXPECT_EQ(i.direction, c.direction) << c.json;
        EXPECT_EQ(i.dueState, c.due) << c.json;
    }
}

TEST(CalendarData, UnreadableAmountFailsTheWholeCalendar)
{
    // 1e30 is a number, so it is not dropped as the text "much" was; it cannot be held as Money
    // and throws. No partial calendar is returned.
    for (const char *text : {R"({"items": [{"amount": "soon"}]})", R"({"days": [{"outgoing": [5]}]})",
                             R"({"overdue": {"customer": 1e30}})"})
        EXPECT_THROW(CalendarData::fromJson(parsed(text)), BadAmountException) << text;
}

} // namespace calendar_test
