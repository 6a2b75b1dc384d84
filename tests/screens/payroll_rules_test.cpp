// The pure rules of the payroll and attendance screens, as tables.
#include "api/models/accountant.h"
#include "api/models/attendance.h"
#include "api/models/payroll.h"
#include "api/models/settings_admin.h"
#include "api/api_error.h"
#include "api/orv_payroll_api.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "money/format.h"
#include "screens/attendance/attendance_rules.h"
#include "screens/payroll/payroll_rules.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cstdlib>

namespace payroll_rules_test {

using namespace orv;
using namespace orv::test;

// The step goes by calendar month and not by a number of days: 30 days before 1 March 2026 is 30
// January, and 30 days before 31 December is still in December.
TEST(PayrollMonths, ThePreviousMonthWrapsIntoTheYearBefore)
{
    EXPECT_EQ(previousMonth(QDate(2026, 1, 15)), (YearMonth{2025, 12}));
    EXPECT_EQ(previousMonth(QDate(2026, 3, 1)), (YearMonth{2026, 2}));
    EXPECT_EQ(previousMonth(QDate(2026, 12, 31)), (YearMonth{2026, 11}));
}

// Text that is no valid month falls back to today's own month, March 2026, and not to the month
// before it that the payroll screen opens on.
TEST(PayrollMonths, AShellMonthIsReadStrictly)
{
    const QDate today(2026, 3, 18);
    struct Case
    {
        const char *text;
        YearMonth want;
    };
    // A day after the month is accepted and dropped, so "2025-12-01" reads as December 2025.
    // Months 13 and 00, a two-digit year and empty text all give the fallback.
    const Case cases[] = {
        {"2025-03", {2025, 3}},
        {"2025-12-01", {2025, 12}},
        {"2027-01", {2027, 1}}, // a future month is taken unchanged
        {"abcd-ef", {2026, 3}},
        {"2025-13", {2026, 3}},
        {"2025-00", {2026, 3}},
        {"25-03", {2026, 3}},
        {"", {2026, 3}},
        {"٢٠٢٥-٠٣", {2026, 3}}, // other digits than ASCII are no month
    };
    // The table holds UTF-8, so it is decoded as such; read as Latin-1, the last case would no
    // longer contain the digits it is about.
    for (const Case &c : cases)
        EXPECT_EQ(parseMonthFilter(QString::fromUtf8(c.text), today), c.want) << c.text;
}

TEST(PayrollMonths, ThePayWindowTextNamesTheFollowingMonth)
{
    LangGuard en(AppLang::En);
    // The first two values are the first and last day of the window.
    const PayWindow standard{14, 16, false};
    EXPECT_EQ(payWindowDays(standard), QStringLiteral("14–16"));
    // A window of one day shows that day once, not as "10–10".
    EXPECT_EQ(payWindowDays(PayWindow{10, 10, false}), QStringLiteral("10"));
    const QString march = payWindowText(standard, 2025, 3);
    // The names are counted from 0 while the month passed in is counted from 1, so at(3) is April,
    // the month after March.
    EXPECT_TRUE(march.contains(Fmt::months().at(3).toLower())) << march.toStdString();
    EXPECT_TRUE(march.contains(QStringLiteral("14–16")));
    // December's salary is paid in January of the next year.
    const QString december = payWindowText(standard, 2025, 12);
    EXPECT_TRUE(december.contains(Fmt::months().at(0).toLower())) << december.toStdString();
}

TEST(PayrollMonths, ShortMonthNamesFollowTheLanguage)
{
    {
        // Each guard lives in its own block, so one language ends before the next begins.
        LangGuard uz(AppLang::Uz);
        EXPECT_EQ(shortMonthName(1), QStringLiteral("Yan"));
        EXPECT_EQ(shortMonthName(6), QStringLiteral("Iyn"));
    }
    {
        LangGuard ru(AppLang::Ru);
        EXPECT_EQ(shortMonthName(5), QStringLiteral("Май"));
        EXPECT_EQ(shortMonthName(11), QStringLiteral("Ноя"));
    }
    LangGuard en(AppLang::En);
    EXPECT_EQ(shortMonthName(12), QStringLiteral("Dec"));
    // Months run from 1 to 12. The numbers just outside give a question mark instead of reaching
    // past the table of names.
    EXPECT_EQ(shortMonthName(0), QStringLiteral("?"));
    EXPECT_EQ(shortMonthName(13), QStringLiteral("?"));
}

// Walks one month through the cases in order, each step changing the same object, so the order of
// the lines matters. The share is paid plus advance, divided by the accrual.
TEST(PayrollMonths, TheStripCellFillsWithPaidAndAdvanceOverAccrued)
{
    PayrollMonth m;
    // With nothing accrued there is nothing to divide by, so the share is 0.
    EXPECT_EQ(monthStripShare(m), 0.0) << "no accrued amount";
    m.accrued = Money::som(1000);
    m.paid = Money::som(300);
    m.advances = Money::som(500);
    // (300 + 500) / 1000, as the applied advance is not set yet.
    EXPECT_DOUBLE_EQ(monthStripShare(m), 0.8) << "the advances stand in for the applied advance";
    m.advanceApplied = Money::som(100);
    // Once the applied advance is known it replaces the advances: (300 + 100) / 1000, and the 500
    // no longer counts.
    EXPECT_DOUBLE_EQ(monthStripShare(m), 0.4);
    m.paid = Money::som(5000);
    // (5000 + 100) / 1000 would be 5.1, and the cell cannot be more than full.
    EXPECT_DOUBLE_EQ(monthStripShare(m), 1.0) << "held at 1";

    // A null pointer, a month with no data, is a valid argument.
    EXPECT_EQ(monthStripTone(nullptr), Tone::Neutral);
    EXPECT_EQ(monthStripTone(&m), Tone::Success) << "nothing remaining";
    // With money left to pay, the due state decides the tone: a warning before the date, danger
    // once it is overdue.
    m.remaining = Money::som(200);
    m.dueState = DueState::NotDue;
    EXPECT_EQ(monthStripTone(&m), Tone::Warning);
    m.dueState = DueState::Overdue;
    EXPECT_EQ(monthStripTone(&m), Tone::Danger);
}

TEST(PayrollFiles, ThePayslipNameUsesTheFirstWordAndIsSafe)
{
    struct Case
    {
        QString name;
        QString want;
    };
    // Spaces around the name are dropped and the month is padded to two digits. An empty name
    // leaves its place empty, hence the two hyphens in a row.
    const Case cases[] = {
        {QStringLiteral("Aziz Karimov"), QStringLiteral("varaqa-Aziz-2025-03.pdf")},
        {QStringLiteral("  Dilnoza  "), QStringLiteral("varaqa-Dilnoza-2025-03.pdf")},
        {QString(), QStringLiteral("varaqa--2025-03.pdf")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(payslipFileName(c.name, 2025, 3), c.want) << c.name.toStdString();
    // Named in the interface language: the same payslip saved in each language gets its own name.
    QSet<QString> names;
    // The names go into a set, so a size of 3 proves that no two languages produce the same one.
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        names.insert(payslipFileName(QStringLiteral("Aziz Karimov"), 2025, 3));
    }
    EXPECT_EQ(names.size(), 3);
    {
        LangGuard ru(AppLang::Ru);
        EXPECT_EQ(payslipFileName(QStringLiteral("Aziz Karimov"), 2025, 3),
                  QStringLiteral("расчётный-листок-Aziz-2025-03.pdf"));
    }

    // A name from the server is never a path, whatever it holds.
    for (const QString &evil : {QStringLiteral("../../etc/passwd x"), QStringLiteral("a\\b:c*?\"<>| y"),
                                QStringLiteral("CON"), QString(200, u'Ж'), QStringLiteral("עברית שם")}) {
        // The inputs cover a climb out of the folder, characters Windows does not allow in a name,
        // a Windows device name, a word of 200 letters and a right-to-left name.
        const QString file = payslipFileName(evil, 2025, 3);
        EXPECT_FALSE(file.contains(u'/')) << file.toStdString();
        EXPECT_FALSE(file.contains(u'\\')) << file.toStdString();
        EXPECT_FALSE(file.contains(u':')) << file.toStdString();
        EXPECT_TRUE(file.endsWith(QStringLiteral(".pdf"))) << file.toStdString();
        EXPECT_LE(file.size(), 255) << file.toStdString();
    }
}

TEST(PayrollBatch, ThePageCountIsBoundedAndSurvivesAPageSizeOfZero)
{
    struct Case
    {
        qint64 total;
        qint64 perPage;
        int want;
    };
    // The count is rounded up, 250 rows by 100 giving 3 pages, and held between 1 and 10, so 1500
    // rows give 10 and not 15. A page size of 0 or below gives one page instead of a division by
    // zero, and a negative total is treated like an empty list.
    const Case cases[] = {{0, 100, 1}, {1, 100, 1},   {100, 100, 1}, {250, 100, 3},
                          {1500, 100, 10}, {5, 0, 1}, {5, -3, 1},    {-4, 100, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(batchPageCount(c.total, c.perPage), c.want) << c.total << "/" << c.perPage;
}

// A known warning has a text of its own, while an unknown code is shown as it is, so the user
// never gets a blank line. For a failed row the server's message comes first, and the code is the
// fallback when the message is empty.
TEST(PayrollBatch, WarningsAndFailureReasonsFallBackToTheCode)
{
    LangGuard en(AppLang::En);
    EXPECT_NE(batchWarningText(QStringLiteral("SHIFT_REQUIRED")), QStringLiteral("SHIFT_REQUIRED"));
    EXPECT_EQ(batchWarningText(QStringLiteral("MADE_UP_WARNING")), QStringLiteral("MADE_UP_WARNING"));
    PayBatchItem item;
    item.code = QStringLiteral("SALARY_NOT_APPROVED");
    item.message = QStringLiteral("Oylik tasdiqlanmagan");
    EXPECT_EQ(batchFailureReason(item), QStringLiteral("Oylik tasdiqlanmagan"));
    item.message.clear();
    item.code = QStringLiteral("NO_SUCH_CODE_X");
    EXPECT_EQ(batchFailureReason(item), QStringLiteral("NO_SUCH_CODE_X"));
}

// Builds one line of a server answer. Without an amount it stands for a server that said whether
// the row went through but not how much was paid.
PayBatchItem batchItem(qint64 id, bool ok, std::optional<Money> amount = std::nullopt)
{
    PayBatchItem i;
    i.salaryId = id;
    i.ok = ok;
    i.amount = amount;
    return i;
}

// The result lines show what the server paid: its own amount per row, or the sent amounts only while
// its total confirms them.
TEST(PayrollBatch, ResultLinesShowWhatTheServerPaid)
{
    // The amounts asked for; the answers below are matched to them by salary id.
    const std::vector<PayBatchLine> sent{{1, Money::som(100)}, {2, Money::som(200)}, {3, Money::som(300)}};
    PayBatchResult r;
    r.items = {batchItem(1, true), batchItem(2, true), batchItem(3, false)};
    // Rows 1 and 2 went through, and 100 + 200 equals this total, so the amounts sent can be shown
    // as paid. The 300 of the failed row does not count towards it.
    r.amount = Money::som(300);
    EXPECT_EQ(batchLineAmount(r, r.items[0], sent, false), Money::som(100)) << "the total confirms the rows";
    EXPECT_EQ(batchLineAmount(r, r.items[2], sent, false), std::nullopt) << "a failed row paid nothing";
    EXPECT_EQ(batchLineAmount(r, r.items[2], sent, true), Money::som(300)) << "a preview shows what was asked";

    // 250 is less than the 300 sent for the two accepted rows, and nothing tells which of them was
    // paid less, so neither shows a figure.
    r.amount = Money::som(250);
    EXPECT_EQ(batchLineAmount(r, r.items[0], sent, false), std::nullopt)
        << "a total that differs from the amounts sent leaves the rows without an amount";

    // Now the rows carry their own amounts. Row 2 was sent as 200 but shows the 150 the server
    // names.
    r.items[1].amount = Money::som(150);
    r.items[0].amount = Money::som(100);
    EXPECT_EQ(batchLineAmount(r, r.items[1], sent, false), Money::som(150)) << "the server's own row amount";
    // Id 99 is not among the lines sent, so there is no amount to show even in a preview.
    const PayBatchItem stranger = batchItem(99, true);
    EXPECT_EQ(batchLineAmount(r, stranger, sent, true), std::nullopt) << "a row that was not sent";
}

// The amount may stand on the row itself or inside its payment object, and both forms end up in
// the same field. A row with neither keeps it empty, which is not the same as zero.
TEST(PayrollBatch, ARowAmountIsReadFromTheAnswer)
{
    const PayBatchItem a = PayBatchItem::fromJson(Json::parse(R"({"salary_id":4,"ok":true,"amount":"120.50"})"));
    EXPECT_EQ(a.amount, Money::parse(u"120.50"));
    const PayBatchItem b = PayBatchItem::fromJson(
        Json::parse(R"({"salary_id":5,"ok":true,"payment":{"id":9,"amount":"77.00","direction":"out"}})"));
    EXPECT_EQ(b.amount, Money::parse(u"77.00"));
    const PayBatchItem c = PayBatchItem::fromJson(Json::parse(R"({"salary_id":6,"ok":false})"));
    EXPECT_FALSE(c.amount);
}

TEST(SalaryValues, NumbersAndValuesReadAsTheListShowsThem)
{
    LangGuard en(AppLang::En);
    // Thousands are separated by a no-break space, so a number is not split at the end of a line;
    // an ordinary space would fail these comparisons.
    const QChar nb(0x00A0);
    EXPECT_EQ(salaryNum(4000000), QStringLiteral("4") + nb + "000" + nb + "000");
    // The arguments are the digits and the number of decimals, so 125 with 1 is 12.5. A fraction
    // is shown with a comma and two digits.
    EXPECT_EQ(salaryNum(DecimalNumber(125, 1)), QStringLiteral("12,50"));
    // 1005 with 3 decimals is 1.005. Held as a double it would lie slightly below that and round
    // to 1,00, so the rounding has to work on the decimal digits.
    EXPECT_EQ(salaryNum(DecimalNumber(1005, 3)), QStringLiteral("1,01")) << "halves away from zero, exactly";
    // A number with a fraction is not grouped, unlike the whole number in the first check.
    EXPECT_EQ(salaryNum(DecimalNumber(40000005, 1)), QStringLiteral("4000000,50"));
    EXPECT_EQ(salaryNum(0), QStringLiteral("0"));

    // The percent comes as a JSON number and the base salary below as a string; both are read.
    const QString percent = salaryValuesText(Json::parse(R"({"salary_type":"percent","salary_percent":12.5})"), false);
    EXPECT_EQ(percent, salaryTypeLabel(SalaryType::Percent, true) + QStringLiteral(": 12,50 %"));
    const QString monthly =
        salaryValuesText(Json::parse(R"({"salary_type":"monthly","base_salary":"4500000"})"), false);
    EXPECT_EQ(monthly, salaryTypeLabel(SalaryType::Monthly, true) + QStringLiteral(": 4") + nb + "500" + nb + "000 " +
                           Fmt::currency());
    EXPECT_EQ(salaryValuesText(Json::parse(R"({"salary_type":"weird","base_salary":"x"})"), false),
              salaryTypeLabel(SalaryType::Monthly, true))
        << "an unknown type reads as monthly; an unreadable amount shows the label alone";
    // With no values at all, a dash stands in for the text, whichever way the flag is set.
    EXPECT_EQ(salaryValuesText(Json::object(), false), QStringLiteral("—"));
    EXPECT_EQ(salaryValuesText(Json::parse(R"({})"), true), QStringLiteral("—"));
    // The dot separates a bonus from a penalty, so it appears when both are there and not next to
    // a single one.
    const QString penaltyOnly = salaryValuesText(Json::parse(R"({"penalty":"50000"})"), true);
    EXPECT_FALSE(penaltyOnly.contains(QStringLiteral(" · ")));
    EXPECT_TRUE(penaltyOnly.contains(QStringLiteral("50")));
    EXPECT_TRUE(salaryValuesText(Json::parse(R"({"bonus":100,"penalty":"20"})"), true).contains(QStringLiteral(" · ")));
    // The C library's strtod would take both "inf" and "0x10" as numbers, so the text has to be
    // checked more strictly than that.
    EXPECT_EQ(salaryNumber(Json("inf")), std::nullopt) << "only plain decimal text reads as a number";
    EXPECT_EQ(salaryNumber(Json("0x10")), std::nullopt);
}

// A status the client does not know still gets a label and a neutral tone, and the server's raw
// word is not shown.
TEST(SalaryValues, StatusesOutsideTheThreeShowAsOther)
{
    LangGuard en(AppLang::En);
    EXPECT_EQ(salaryChangeStatusLabel(QStringLiteral("superseded")), orv::tr("acc.ch.status.other"));
    EXPECT_EQ(salaryChangeStatusTone(QStringLiteral("superseded")), Tone::Neutral);
    EXPECT_EQ(salaryChangeStatusTone(QStringLiteral("pending")), Tone::Warning);
    EXPECT_EQ(salaryChangeStatusTone(QStringLiteral("approved")), Tone::Success);
    EXPECT_EQ(salaryChangeStatusTone(QStringLiteral("rejected")), Tone::Danger);
}

TEST(PayrollHistory, YearTotalsCountAbsentAmountsAsZero)
{
    // The two rows have different gaps: the first has no remainder, advance or deductions, the
    // second no paid amount. A total is still formed for each column, such as 100 + 50 accrued and
    // 40 + 0 paid.
    PayrollRow a;
    a.accrued = Money::som(100);
    a.paid = Money::som(40);
    PayrollRow b;
    b.accrued = Money::som(50);
    b.remaining = Money::som(10);
    b.advanceApplied = Money::som(5);
    b.deductions = Money::som(3);
    const YearTotals t = yearTotals({a, b});
    EXPECT_EQ(t.deductions, Money::som(3));
    EXPECT_EQ(t.accrued, Money::som(150));
    EXPECT_EQ(t.paid, Money::som(40));
    EXPECT_EQ(t.remaining, Money::som(10));
    EXPECT_EQ(t.advanceApplied, Money::som(5));
    // The search ignores case and may match inside the name, here at the start of the second word.
    EXPECT_TRUE(employeeNameMatches(QStringLiteral("Dilnoza Abdurahmonova"), QStringLiteral("ABDU")));
    EXPECT_FALSE(employeeNameMatches(QStringLiteral("Dilnoza"), QStringLiteral("kassir")));
}

TEST(AttendanceRules, MinutesAndDays)
{
    struct Case
    {
        double minutes;
        const char *want;
    };
    // Minutes are rounded before they are split, so 59.6 becomes 60 and shows as 1:00, not 0:60.
    // The sign stands before the hours even when they are 0. Huge values are held at 1 000 000 000
    // minutes, which is 16666666 hours and 40 minutes.
    const Case cases[] = {{125, "2:05"}, {0, "0:00"}, {600, "10:00"}, {59.6, "1:00"}, {-5, "-0:05"}, {1e300, "16666666:40"}};
    for (const Case &c : cases)
        EXPECT_EQ(attendanceHm(c.minutes), QString::fromLatin1(c.want)) << c.minutes;
    const QDate today(2025, 3, 14);
    EXPECT_EQ(attendanceTo(2025, 3, today), today) << "the current month ends today";
    // A past month runs to its real last day, which the next line checks for a leap year.
    EXPECT_EQ(attendanceTo(2025, 2, today), QDate(2025, 2, 28));
    EXPECT_EQ(attendanceTo(2024, 2, today), QDate(2024, 2, 29));
}

// Times show in the firm's zone, as the money records do, whatever zone the machine is set to (the
// suite also runs under Berlin's, which keeps summer time).
TEST(AttendanceRules, TimesShowInTheFirmsZone)
{
    // 03:15 UTC plus five hours. The July case gives the same 08:15, since the firm's zone has no
    // summer time.
    EXPECT_EQ(attendanceClock(QDateTime(QDate(2025, 3, 14), QTime(3, 15), Qt::UTC)), QStringLiteral("08:15"));
    EXPECT_EQ(attendanceClock(QDateTime(QDate(2025, 7, 1), QTime(3, 15), Qt::UTC)), QStringLiteral("08:15"));
    // 20:00 UTC is already 01:00 of the next day for the firm; the text holds the time alone,
    // without the new date.
    EXPECT_EQ(attendanceClock(QDateTime(QDate(2025, 12, 31), QTime(20, 0), Qt::UTC)), QStringLiteral("01:00"));
    EXPECT_EQ(attendanceClock(std::nullopt), QStringLiteral("—"));
}

// A time read from the wire is converted once: a bare one is the firm's wall clock as written, one
// with a zone is converted to the firm's; the machine's zone (Berlin or Kiritimati here) counts for nothing.
TEST(AttendanceRules, AWireTimeIsShownOnTheFirmsClockWhateverItsForm)
{
    // The five forms name one moment: 04:05 UTC plus 5 hours is 09:05, and 05:05 at +01:00 is
    // 04:05 UTC. If a bare time were taken for UTC and shifted as well, it would show as 14:05.
    for (const char *wire : {"2025-03-14T09:05:00", "2025-03-14 09:05", "2025-03-14T04:05:00Z",
                             "2025-03-14T09:05:00+05:00", "2025-03-14T05:05:00.000+01:00"}) {
        SCOPED_TRACE(wire);
        Json row = Json::object();
        row["date"] = "2025-03-14";
        row["name"] = "Aziza";
        row["first_in"] = wire;
        const AttendanceRow r = AttendanceRow::fromJson(row);
        // The time is optional, so it is checked before use; a form that could not be read would
        // stop the test here.
        ASSERT_TRUE(r.firstIn);
        EXPECT_EQ(attendanceClock(r.firstIn), QStringLiteral("09:05"));
    }
}

TEST(AttendanceRules, TextsComeFromTheTextTablesInEveryLanguage)
{
    struct Case
    {
        AppLang lang;
        const char *key;
        const char *text;
    };
    const Case cases[] = {
        {AppLang::Ru, "attendance.title", "Посещаемость"},
        {AppLang::En, "attendance.title", "Attendance"},
        {AppLang::Uz, "attendance.min", "daq"},
    };
    for (const Case &c : cases) {
        // The guard lasts for one case, so the next one does not inherit its language.
        LangGuard lang(c.lang);
        EXPECT_EQ(orv::tr(c.key), QString::fromUtf8(c.text)) << c.key;
    }
}

} // namespace payroll_rules_test
