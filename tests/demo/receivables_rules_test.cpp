// The pure rules under the demo's receivables and operations: template schedules, prepaid shares,
// file names and types, days sales outstanding, the agreed advance and the act transitions.
#include "api/demo/demo_receivables_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace receivables_rules_test {

using namespace orv;

// Builds the plain template the schedule tests start from: 450 000 som on the given day of each
// month, open-ended unless an end month is passed. Status and prepaid fields are left at their
// defaults, so a test that needs a cancelled or prepaid template sets them on the returned copy.
ExpenseTemplate monthly(const QString &start, qint64 day, std::optional<QString> end = std::nullopt)
{
    ExpenseTemplate t;
    t.amount = Money::som(450000);
    t.dayOfMonth = day;
    t.startMonth = start;
    t.endMonth = std::move(end);
    return t;
}

// The months recorded so far, each as its own expense with the month's amount.
std::map<QString, std::pair<qint64, Money>> recordedDue(const ExpenseTemplate &t, const QDate &today)
{
    // Keyed by period, the shape demoTemplateOut takes for its recorded months. Ids count up from
    // 6101, because the counter is raised before it is used.
    std::map<QString, std::pair<qint64, Money>> out;
    qint64 id = 6100;
    // The due months come from the schedule rule itself, so for the same template and day this map
    // stands for books in which nothing due was left unrecorded.
    for (const DemoTemplateMonth &m : demoTemplateMonths(t, today))
        if (m.dueNow)
            out[m.period] = {++id, m.amount};
    return out;
}

TEST(TemplateSchedule, PrepaidSharesCarryTheRemainderInTheFirstMonth)
{
    // 1 000 000 / 3 is 333 333.333…, and the share is rounded up to the tiyin. The two later
    // months then take 333 333.33 each, and the three add up to exactly 1 000 000.
    EXPECT_EQ(demoPrepaidShare(Money::som(1000000), 3), Money::parse(u"333333.34"));
    EXPECT_EQ(demoPrepaidShare(Money::som(1200000), 12), Money::som(100000));
    // Zero months gives no share at all instead of a division by zero.
    EXPECT_FALSE(demoPrepaidShare(Money::som(1000), 0));

    ExpenseTemplate t = monthly(QStringLiteral("2026-01"), 5);
    // The template's amount is the larger first share, so the 333 333.33 expected for later months
    // cannot come from copying this field; it has to follow from the total and the number of
    // months.
    t.amount = Money::parse(u"333333.34");
    t.prepaidTotal = Money::som(1000000);
    t.prepaidMonths = 3;
    // Today 18 March: all three months are due and recorded; no fourth period without an end month.
    const ExpenseTemplate out = demoTemplateOut(t, QDate(2026, 3, 18), recordedDue(t, QDate(2026, 3, 18)));
    ASSERT_EQ(out.schedule.size(), 3u);
    EXPECT_EQ(out.schedule[0].amount, Money::parse(u"333333.34"));
    EXPECT_EQ(out.schedule[1].amount, Money::parse(u"333333.33"));
    EXPECT_EQ(out.schedule[2].amount, Money::parse(u"333333.33"));
    EXPECT_EQ(out.postedCount, 3);
    EXPECT_EQ(out.recognizedTotal, Money::som(1000000));
    // 1 000 000 prepaid less 1 000 000 recognized leaves zero.
    EXPECT_EQ(out.prepaidRemaining, Money());

    // On 4 March the March share is not due yet: the remainder is exactly that share.
    const ExpenseTemplate early = demoTemplateOut(t, QDate(2026, 3, 4), recordedDue(t, QDate(2026, 3, 4)));
    // January and February are recorded, 333 333.34 + 333 333.33 = 666 666.67, which leaves 333
    // 333.33 of the million.
    EXPECT_EQ(early.postedCount, 2);
    EXPECT_EQ(early.prepaidRemaining, Money::parse(u"333333.33"));
    EXPECT_EQ(early.schedule[2].status, QStringLiteral("planned"));
}

TEST(TemplateSchedule, DueOnTheDayAndListedUpToTheHorizon)
{
    struct Case
    {
        qint64 day;
        bool due;
    };
    // Both cases are read on 10 March: day 10 is already due that same day, day 11 is not until
    // tomorrow.
    for (const Case c : {Case{10, true}, Case{11, false}}) {
        const std::vector<DemoTemplateMonth> months =
            demoTemplateMonths(monthly(QStringLiteral("2026-03"), c.day), QDate(2026, 3, 10));
        // The checks below use the first and last element, which an empty vector does not have.
        ASSERT_FALSE(months.empty());
        EXPECT_EQ(months[0].dueNow, c.due) << c.day;
        // March to June: the horizon is 28 June, three months after March.
        EXPECT_EQ(months.back().period, QStringLiteral("2026-06"));
    }
    // October: the horizon is 28 January of the next year, and a day-28 template reaches it.
    const std::vector<DemoTemplateMonth> oct =
        demoTemplateMonths(monthly(QStringLiteral("2026-10"), 28), QDate(2026, 10, 2));
    // 28 January is the horizon day itself, so the limit is inclusive, and the period text has to
    // roll over into the next year.
    EXPECT_EQ(oct.back().period, QStringLiteral("2027-01"));
}

TEST(TemplateSchedule, AMonthIsPostedOnlyOnceAnExpenseRecordsIt)
{
    // Due but not recorded (say its month is locked): planned, and counted nowhere. Recorded: posted
    // with the expense's id and the amount the expense was booked at.
    const ExpenseTemplate t = monthly(QStringLiteral("2026-02"), 5);
    const ExpenseTemplate none = demoTemplateOut(t, QDate(2026, 3, 18), {});
    EXPECT_EQ(none.postedCount, 0);
    EXPECT_EQ(none.recognizedTotal, Money());
    EXPECT_EQ(none.schedule[0].status, QStringLiteral("planned"));
    EXPECT_FALSE(none.schedule[0].expenseId);

    // The expense was booked at 400 000 while the template says 450 000; the booked amount must
    // win in both the month's line and the recognized total.
    const ExpenseTemplate one =
        demoTemplateOut(t, QDate(2026, 3, 18), {{QStringLiteral("2026-02"), {6123, Money::som(400000)}}});
    EXPECT_EQ(one.postedCount, 1);
    EXPECT_EQ(one.recognizedTotal, Money::som(400000));
    EXPECT_EQ(one.schedule[0].status, QStringLiteral("posted"));
    EXPECT_EQ(one.schedule[0].expenseId, 6123);
    EXPECT_EQ(one.schedule[0].amount, Money::som(400000));
    // March fell due on the 5th, but the map holds February only, so March stays planned even
    // though its day has passed.
    EXPECT_EQ(one.schedule[1].status, QStringLiteral("planned"));
}

TEST(TemplateSchedule, EndMonthCapAndCancellation)
{
    // The end month is included: a template that starts and ends in February has one period, not
    // none.
    EXPECT_EQ(demoTemplateMonths(monthly(QStringLiteral("2026-02"), 5, QStringLiteral("2026-02")), QDate(2026, 3, 18))
                  .size(),
              1u);
    // Started long ago: never more than 120 periods.
    EXPECT_EQ(demoTemplateMonths(monthly(QStringLiteral("2000-01"), 5), QDate(2026, 3, 18)).size(), 120u);

    // A cancelled template read on 18 March with only March recorded: index 1 is March and keeps
    // its posted state, index 2 is April and will not be posted any more.
    ExpenseTemplate t = monthly(QStringLiteral("2026-02"), 5);
    t.status = QStringLiteral("cancelled");
    const ExpenseTemplate out =
        demoTemplateOut(t, QDate(2026, 3, 18), {{QStringLiteral("2026-03"), {6200, Money::som(450000)}}});
    EXPECT_FALSE(out.active);
    ASSERT_GE(out.schedule.size(), 3u);
    EXPECT_EQ(out.schedule[1].status, QStringLiteral("posted"));
    EXPECT_EQ(out.schedule[2].status, QStringLiteral("stopped"));
    // With the last argument false the schedule is left out of the result.
    EXPECT_TRUE(demoTemplateOut(t, QDate(2026, 3, 18), {}, false).schedule.empty());
}

TEST(ReceivablesRules, MonthTexts)
{
    // Only a four-digit year, a dash and a month from 01 to 12 pass. The case with a trailing
    // newline catches a pattern ended by a plain $, which also matches just before a final
    // newline.
    for (const char *good : {"2026-01", "2026-12"})
        EXPECT_TRUE(demoIsMonthText(QLatin1String(good))) << good;
    for (const char *bad : {"2026-13", "2026-00", "2026-3", "26-03", "2026-03\n", "2026/03", ""})
        EXPECT_FALSE(demoIsMonthText(QLatin1String(bad))) << bad;
}

TEST(ReceivablesRules, FileNamesAndTypes)
{
    // Both slash styles count as separators whatever system the code runs on, and only the last
    // part of the path is kept.
    EXPECT_EQ(demoBaseFileName(QStringLiteral("../../etc/scan.pdf")), QStringLiteral("scan.pdf"));
    EXPECT_EQ(demoBaseFileName(QStringLiteral("C:\\Users\\a\\chek.jpg")), QStringLiteral("chek.jpg"));
    struct Case
    {
        const char *name;
        const char *mime;
        bool fits;
    };
    // Case is ignored, both jpg and jpeg fit image/jpeg, a name without an extension fits nothing,
    // and only the last extension counts, so a.png.exe is not a png.
    for (const Case c : {Case{"scan.PDF", "application/pdf", true}, Case{"scan.jpg", "application/pdf", false},
                         Case{"scan", "application/pdf", false}, Case{"photo.jpeg", "image/jpeg", true},
                         Case{"photo.jpg", "image/jpeg", true}, Case{"photo.jpeg", "image/png", false},
                         Case{"a.webp", "image/webp", true}, Case{"a.png.exe", "image/png", false}})
        EXPECT_EQ(demoExtensionFits(QLatin1String(c.name), QLatin1String(c.mime)), c.fits) << c.name;
    EXPECT_EQ(demoAttachmentKindLabel(QStringLiteral("invoice")), QStringLiteral("invoice"));
}

TEST(ReceivablesRules, DaysSalesOutstanding)
{
    // The average of 800 000 and 1 200 000 is 1 000 000; times 30 days over 3 000 000 of sales
    // gives 10, written with its decimal as 10.0.
    const DsoInfo dso = demoDso(Money::som(800000), Money::som(1200000), Money::som(3000000), 30);
    EXPECT_EQ(dso.avgAr, Money::som(1000000));
    EXPECT_EQ(dso.value, QStringLiteral("10.0"));
    // 1 000 000 × 1 / 3 000 000 = 0.333…: one decimal, halves up → 0.3; 2 / 3 → 0.7.
    EXPECT_EQ(demoDso(Money::som(1000000), Money::som(1000000), Money::som(3000000), 1).value, QStringLiteral("0.3"));
    EXPECT_EQ(demoDso(Money::som(2000000), Money::som(2000000), Money::som(3000000), 1).value, QStringLiteral("0.7"));
    // 0.05 exactly rounds up to 0.1.
    EXPECT_EQ(demoDso(Money::som(5), Money::som(5), Money::som(100), 1).value, QStringLiteral("0.1"));
    // No sales in the period means nothing to divide by: the value stays empty and the note says
    // why.
    const DsoInfo none = demoDso(Money::som(5), Money::som(5), Money(), 30);
    EXPECT_FALSE(none.value);
    EXPECT_EQ(none.note, QStringLiteral("Davrda nasiya sotuv yoʻq — hisoblanmaydi"));
}

TEST(ReceivablesRules, AgreedAdvance)
{
    struct Case
    {
        const char *total;
        qint64 advance;
    };
    // 30 % of the total, cut down to a whole 10 000: 2 550 000 gives 765 000, then 760 000. The
    // share is rounded to the tiyin before the cut, so 33 333.33 gives 9 999.999, then 10 000.00,
    // and keeps its 10 000, while 33 316.66 gives 9 995.00 and drops to 0.
    for (const Case c : {Case{"10000000", 3000000}, Case{"2550000", 760000}, Case{"33333.33", 10000}, Case{"33316.66", 0},
                         Case{"33350", 10000}, Case{"0", 0}})
        EXPECT_EQ(demoAgreedAdvance(Money::parse(QString::fromLatin1(c.total))), Money::som(c.advance)) << c.total;
}

TEST(ReceivablesRules, ActTransitions)
{
    using S = ReconStatus;
    // Every status takes part in the pairs below. A status added to the enum has to be added here
    // by hand, or its transitions go unchecked.
    const S all[] = {S::Preview, S::Draft, S::Sent, S::Confirmed, S::Disputed};
    // Nothing leaves Confirmed, and Preview is neither entered nor left. Disputed to Disputed is
    // the one step to the same status, for a partner who answers again with another figure.
    const std::set<std::pair<S, S>> allowed{{S::Draft, S::Sent},          {S::Draft, S::Confirmed},
                                            {S::Draft, S::Disputed},      {S::Sent, S::Confirmed},
                                            {S::Sent, S::Disputed},       {S::Disputed, S::Sent},
                                            {S::Disputed, S::Confirmed},  {S::Disputed, S::Disputed}};
    // All 25 pairs are compared with the set, so a transition allowed by mistake fails just as a
    // missing one does.
    for (S from : all)
        for (S to : all)
            EXPECT_EQ(demoActTransitionAllowed(from, to), allowed.contains({from, to}))
                << code(from).toStdString() << " -> " << code(to).toStdString();
    // The sequence is padded to four digits: 2 becomes 0002.
    EXPECT_EQ(demoDocNumber(QStringLiteral("AS-"), 2026, 2), QStringLiteral("AS-2026-0002"));
}

} // namespace receivables_rules_test
