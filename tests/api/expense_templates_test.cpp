/*
 * Checks how an expense template is decoded from JSON, how a draft is encoded as a request body,
 * and how a prepaid total is split over months. JSON literals go in through parse, and expected
 * sums are built with som, so money is compared as Money and not as text. The request bodies are
 * compared as dumped text, which makes key order, nulls and left-out keys part of what is checked.
 * The fallback to the current month needs a pinned clock, held by a FakeClock in that test.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/expense_templates.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace expense_templates_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

Money som(const char *text)
{
    return Money::parse(QString::fromUtf8(text));
}

using Schedule = std::vector<std::pair<QString, Money>>;

// Builds the expected value in the pair type that prepaidSchedule is compared with. Vectors
// compare element by element, so rows must be given in month order.
Schedule schedule(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    Schedule out;
    for (const auto &[period, share] : rows)
        out.emplace_back(QString::fromUtf8(period), som(share));
    return out;
}

} // namespace

TEST(ExpenseTemplate, DefaultsOfAnEmptyTemplate)
{
    const ExpenseTemplate t = ExpenseTemplate::fromJson(parse(R"({"category": {"id": 3, "name": "Ijara"}})"));
    // With no name in the JSON, the title is taken from the category.
    EXPECT_EQ(t.title(), QStringLiteral("Ijara"));
    EXPECT_EQ(t.dayOfMonth, 1);
    EXPECT_EQ(t.revision, 1);
    EXPECT_TRUE(t.active);
    EXPECT_EQ(t.status, QStringLiteral("active"));
    EXPECT_FALSE(t.cancelled());
    EXPECT_EQ(t.supplier, std::nullopt);
    EXPECT_EQ(t.endMonth, std::nullopt);
    EXPECT_EQ(t.prepaidTotal, std::nullopt);
    EXPECT_EQ(t.prepaidMonths, std::nullopt);
    EXPECT_EQ(t.prepaidRemaining, std::nullopt);

    // A name of its own wins over the category name in the title.
    EXPECT_EQ(
        ExpenseTemplate::fromJson(parse(R"({"name": "Office rent", "category_name": "Ijara"})")).title(),
        QStringLiteral("Office rent"));
    // The category may come nested or as flat category_id and category_name members. With neither,
    // it stays an empty Ref.
    EXPECT_EQ(ExpenseTemplate::fromJson(parse(R"({})")).category, Ref{});
    EXPECT_EQ(ExpenseTemplate::fromJson(parse(R"({"category_id": 4, "category_name": "Ijara"})")).category,
              (Ref{4, QStringLiteral("Ijara")}));
}

TEST(ExpenseTemplate, ActiveFlagAndStatusDefault)
{
    // The flag and the status are decoded separately. A status in the JSON is kept as sent, even
    // when it disagrees with the flag. Without one, false or a non-boolean such as "yes" gives
    // "cancelled", while null clears the flag but leaves the status "active".
    const struct
    {
        const char *json;
        bool active;
        const char *status;
    } cases[] = {
        {R"({})", true, "active"},
        {R"({"active": false})", false, "cancelled"},
        {R"({"active": true})", true, "active"},
        {R"({"active": null})", false, "active"},
        {R"({"active": "yes"})", false, "cancelled"},
        {R"({"active": false, "status": "finished"})", false, "finished"},
        {R"({"status": "cancelled"})", true, "cancelled"},
    };
    for (const auto &c : cases) {
        const ExpenseTemplate t = ExpenseTemplate::fromJson(parse(c.json));
        EXPECT_EQ(t.active, c.active) << c.json;
        EXPECT_EQ(t.status, QString::fromUtf8(c.status)) << c.json;
    }
}

TEST(ExpenseTemplate, PrepaidPartAndSchedule)
{
    // The last schedule entry is a plain string and is dropped, so four entries decode to three
    // rows. The empty end_month counts as no end month.
    const ExpenseTemplate t = ExpenseTemplate::fromJson(parse(R"({
        "prepaid": {"total": "1200000.00", "months": 12, "remaining": "900000.00", "paid": "1200000.00"},
        "documents_count": 3, "recognized_total": "300000", "end_month": "",
        "schedule": [{"period": "2025-01", "amount": "100000.00", "status": "posted", "run": {"expense_id": 55}},
                     {"period": "2025-02", "run": 55}, {"period": "2025-03"}, "x"]
    })"));
    EXPECT_EQ(t.prepaidTotal, som("1200000"));
    EXPECT_EQ(t.prepaidMonths, 12);
    EXPECT_EQ(t.prepaidRemaining, som("900000"));
    EXPECT_EQ(t.postedCount, 3);
    EXPECT_EQ(t.recognizedTotal, som("300000"));
    EXPECT_EQ(t.endMonth, std::nullopt);
    ASSERT_EQ(t.schedule.size(), 3u);
    // The expense id is read from a nested run object. A bare number in run, as in the second row,
    // gives no id and no error.
    EXPECT_EQ(t.schedule[0].expenseId, 55);
    EXPECT_EQ(t.schedule[1].expenseId, std::nullopt);
    EXPECT_EQ(t.schedule[2].expenseId, std::nullopt);

    // A prepaid member that is not an object is ignored, but an unreadable amount inside a prepaid
    // object or a schedule row fails the whole template.
    EXPECT_EQ(ExpenseTemplate::fromJson(parse(R"({"prepaid": 5})")).prepaidTotal, std::nullopt);
    EXPECT_THROW(ExpenseTemplate::fromJson(parse(R"({"prepaid": {"paid": "?"}})")), BadAmountException);
    EXPECT_THROW(ExpenseTemplate::fromJson(parse(R"({"schedule": [{"amount": "?"}]})")), BadAmountException);
}

TEST(ExpenseTemplateDraft, BodiesAreExact)
{
    // The values bind by position, so this list must follow the member order of
    // ExpenseTemplateDraft.
    ExpenseTemplateDraft d{QStringLiteral(" Office rent "),
                           3,
                           std::nullopt,
                           som("5000000"),
                           5,
                           QStringLiteral("2025-01"),
                           std::nullopt,
                           std::nullopt,
                           std::nullopt,
                           QStringLiteral("  ")};
    // The name is trimmed and the blank description is left out, while a missing supplier, end
    // month and prepaid part are written as explicit nulls.
    EXPECT_EQ(
        d.toJson().dump(),
        R"({"name":"Office rent","category_id":3,"supplier_id":null,"amount":"5000000.00","day_of_month":5,"start_month":"2025-01","end_month":null,"prepaid":null})");
    // Passing false removes the prepaid key altogether, which differs from sending it as null.
    EXPECT_EQ(
        d.toJson(false).dump(),
        R"({"name":"Office rent","category_id":3,"supplier_id":null,"amount":"5000000.00","day_of_month":5,"start_month":"2025-01","end_month":null})");

    // A prepaid total counts only together with a positive number of months. Zero months and no
    // months both give a null prepaid part.
    d.prepaidTotal = som("1200");
    d.prepaidMonths = 0;
    const std::string noPrepaid =
        R"({"name":"Office rent","category_id":3,"supplier_id":null,"amount":"5000000.00","day_of_month":5,"start_month":"2025-01","end_month":null,"prepaid":null})";
    EXPECT_EQ(d.toJson().dump(), noPrepaid);
    d.prepaidMonths = std::nullopt;
    EXPECT_EQ(d.toJson().dump(), noPrepaid);

    // A blank name is left out here, where the draft above sent a trimmed one. The prepaid total
    // and months are nested in one object, and the description follows it.
    ExpenseTemplateDraft full{QStringLiteral("  "),
                              3,
                              9,
                              som("100"),
                              28,
                              QStringLiteral("2025-11"),
                              QStringLiteral("2026-10"),
                              som("1200"),
                              12,
                              QStringLiteral(" yearly licence ")};
    EXPECT_EQ(
        full.toJson().dump(),
        R"({"category_id":3,"supplier_id":9,"amount":"100.00","day_of_month":28,"start_month":"2025-11","end_month":"2026-10","prepaid":{"total":"1200.00","months":12},"description":"yearly licence"})");
    // The prepaid part is dropped even though this draft has a complete one.
    EXPECT_EQ(
        full.toJson(false).dump(),
        R"({"category_id":3,"supplier_id":9,"amount":"100.00","day_of_month":28,"start_month":"2025-11","end_month":"2026-10","description":"yearly licence"})");
}

TEST(PrepaidSchedule, SplitsInWholeTiyinAddingUpToTheTotal)
{
    // Shares are whole tiyin, and the remainder goes one tiyin at a time to the earliest months:
    // 10000 tiyin over 3 months is 3333 each with 1 left, so the first gets 3334. A negative total
    // works the same way, with -5 over 3 giving -2, -2, -1. Out-of-range months roll over, so
    // month 13 of 2025 is 2026-01 and month 0 is 2024-12. Zero or negative months give an empty
    // schedule.
    const struct
    {
        const char *total;
        qint64 months;
        const char *start;
        Schedule want;
    } cases[] = {
        {"100.00", 3, "2025-11",
         schedule({{"2025-11", "33.34"}, {"2025-12", "33.33"}, {"2026-01", "33.33"}})},
        {"0.05", 12, "2025-01",
         schedule({{"2025-01", "0.01"},
                   {"2025-02", "0.01"},
                   {"2025-03", "0.01"},
                   {"2025-04", "0.01"},
                   {"2025-05", "0.01"},
                   {"2025-06", "0"},
                   {"2025-07", "0"},
                   {"2025-08", "0"},
                   {"2025-09", "0"},
                   {"2025-10", "0"},
                   {"2025-11", "0"},
                   {"2025-12", "0"}})},
        {"10.00", 2, "2025-12", schedule({{"2025-12", "5"}, {"2026-01", "5"}})},
        {"10.00", 1, "2025-13-01", schedule({{"2026-01", "10"}})},
        {"10.00", 1, "2025-00", schedule({{"2024-12", "10"}})},
        {"10.00", 3, "0999-12", schedule({{"0999-12", "3.34"}, {"1000-01", "3.33"}, {"1000-02", "3.33"}})},
        {"-0.05", 3, "2025-01", schedule({{"2025-01", "-0.02"}, {"2025-02", "-0.02"}, {"2025-03", "-0.01"}})},
        {"100.00", 0, "2025-01", {}},
        {"100.00", -2, "2025-01", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(prepaidSchedule(som(c.total), c.months, QString::fromUtf8(c.start)), c.want)
            << c.total << " " << c.start;

    // This total divides evenly, so no month may carry a remainder.
    const Schedule twelve = prepaidSchedule(som("1200000"), 12, QStringLiteral("2025-01"));
    ASSERT_EQ(twelve.size(), 12u);
    for (const auto &[period, share] : twelve)
        EXPECT_EQ(share, som("100000")) << period.toStdString();
    EXPECT_EQ(twelve.back().first, QStringLiteral("2025-12"));

    // 100007 tiyin over 7 months leaves a remainder of 5, so this sum would fall short if the
    // remainder were lost.
    Money sum;
    for (const auto &[period, share] : prepaidSchedule(som("1000.07"), 7, QStringLiteral("2025-06")))
        sum += share;
    EXPECT_EQ(sum, som("1000.07"));
}

TEST(PrepaidSchedule, AnUnreadableStartMonthIsThisMonth)
{
    // The clock must stay pinned while prepaidSchedule runs, because "August" cannot be read as a
    // month and the schedule then starts in the current one, 2025-08.
    const test::FakeClock clock(firmMoment(QDate(2025, 8, 15), QTime(12, 0)));
    EXPECT_EQ(prepaidSchedule(som("2"), 2, QStringLiteral("August")),
              schedule({{"2025-08", "1"}, {"2025-09", "1"}}));
}

} // namespace expense_templates_test
