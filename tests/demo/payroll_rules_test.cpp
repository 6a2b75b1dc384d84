// The figures several demo reports share: the cut of a share of an amount to a multiple (negative
// amounts too), the change in percent, the salary window and the advance projection of a payroll row.
#include "money/firm_clock.h"
#include "api/demo/demo_payroll_rules.h"
#include "api/demo/demo_pdf.h"
#include "api/models/settings_admin.h"
#include "demo_fixture.h"
#include "lang_guard.h"
#include "money/format.h"
#include "pdf_tools.h"

namespace payroll_rules_test {

using namespace orv;
using namespace orv::test;

Money som(const char *text)
{
    return Money::parse(QString::fromLatin1(text));
}

TEST(DemoFigures, ShareIsRoundedHalfAwayThenCutTowardZero)
{
    const struct
    {
        const char *amount;
        qint64 num, den, multiple;
        const char *expected;
    } cases[] = {
        {"3456789", 2, 100, 1000, "69000"},        // 69 135.78 → 69 136 → 69 000
        {"49974.99", 2, 100, 1000, "0"},           // 999.4998 → 999 → 0
        {"49975", 2, 100, 1000, "1000"},           // 999.5 → 1 000
        {"5000000", 85, 100, 10000, "4250000"},    // base of a salary
        {"5030000", 85, 100, 10000, "4270000"},    // 4 275 500 → 4 270 000
        {"1000000", 84, 100, 10000, "840000"},
        {"1000000", 90, 100, 10000, "900000"},
        {"-1234567", 90, 100, 10000, "-1110000"},  // −1 111 110.3 → −1 111 110 → −1 110 000
        {"-49975", 2, 100, 1000, "-1000"},         // −999.5 rounds away from zero
        {"-49974.99", 2, 100, 1000, "0"},
        {"-0.01", 90, 100, 10000, "0"},
        {"11111", 80, 100, 10000, "0"},            // below one multiple after the factor
        {"123456789012345678901234.56", 84, 100, 10000, "103703702770370370270000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shareCutToMultiple(som(c.amount), c.num, c.den, c.multiple), som(c.expected))
            << c.amount << " × " << c.num << "/" << c.den;
}

TEST(DemoFigures, ChangeInPercentHasOneDecimalAndItsSign)
{
    const struct
    {
        const char *current, *previous;
        std::optional<double> expected;
    } cases[] = {
        {"1000000", "840000", 19.0},
        {"1000000", "900000", 11.1},
        {"-1234567", "-1110000", -11.2},
        {"500", "0", std::nullopt},
        {"0", "100", -100.0},
        {"100.05", "100", 0.1},  // 0.05 % rounds up to one tenth
        {"99.95", "100", -0.1},  // and down, away from zero
    };
    for (const auto &c : cases)
        EXPECT_EQ(changePercent(som(c.current), som(c.previous)), c.expected) << c.current << " vs " << c.previous;
}

TEST(DemoSalaryWindow, DueStateAroundTheWindow)
{
    AccountingSettings s;
    s.payWindow = PayWindow{14, 16, false};
    const Money some = Money::som(1);
    const struct
    {
        QDate today;
        Money remaining;
        DueState expected;
    } cases[] = {
        {QDate(2026, 4, 13), some, DueState::NotDue},  {QDate(2026, 4, 14), some, DueState::DueToday},
        {QDate(2026, 4, 16), some, DueState::DueToday}, {QDate(2026, 4, 17), some, DueState::Overdue},
        {QDate(2026, 5, 30), Money(), DueState::NotDue}, {QDate(2026, 5, 30), -some, DueState::NotDue},
    };
    for (const auto &c : cases)
        EXPECT_EQ(salaryDueState(s, 2026, 3, c.remaining, c.today), c.expected) << c.today.toString().toStdString();

    EXPECT_EQ(salaryPayDay(s, 2026, 12), QDate(2027, 1, 14));
    EXPECT_EQ(salaryDueDate(s, 2026, 12), QDate(2027, 1, 16));
    s.payWindow = PayWindow{30, 31, false};
    EXPECT_EQ(salaryPayDay(s, 2026, 1), QDate(2026, 3, 2)) << "a day past February rolls into March";
}

class DemoPayrollModel : public DemoTest
{
protected:
    // A fresh draft row of 1 000 soʻm for an employee without other advances, in May, with advances of the given amounts.
    PayrollRow draftWithAdvances(std::initializer_list<qint64> amounts)
    {
        FakeData &books = frame().ledger;
        FakePayroll row;
        row.id = 9999;
        row.empId = 777;
        row.year = 2026;
        row.month = 5;
        row.accrued = Money::som(1000);
        row.status = QStringLiteral("draft");
        for (const qint64 a : amounts) {
            FakeAdvance adv;
            adv.id = 900 + qint64(books.advances.size());
            adv.empId = 777;
            adv.total = Money::som(a);
            adv.year = 2026;
            adv.month = 5;
            books.advances.push_back(adv);
        }
        return payrollModel(frame(), row);
    }
};

TEST_F(DemoPayrollModel, DraftShowsTheNettingAPaymentWouldMake)
{
    const PayrollRow some = draftWithAdvances({100, 200});
    EXPECT_EQ(some.advanceApplied, Money::som(300));
    EXPECT_EQ(some.remaining, Money::som(700));
    EXPECT_EQ(some.overpaidAdvance, Money());
    EXPECT_EQ(some.paymentStatus, PayrollPayStatus::Partial);
}

TEST_F(DemoPayrollModel, AdvancesAboveTheSalaryAreOverpaid)
{
    const PayrollRow over = draftWithAdvances({1200});
    EXPECT_EQ(over.advanceApplied, Money::som(1000));
    EXPECT_EQ(over.overpaidAdvance, Money::som(200));
    EXPECT_EQ(over.remaining, Money());
    EXPECT_EQ(over.paymentStatus, PayrollPayStatus::OverpaidAdvance);
}

TEST_F(DemoPayrollModel, UntouchedRowWithoutAdvancesIsUnpaid)
{
    const PayrollRow none = draftWithAdvances({});
    EXPECT_EQ(none.remaining, Money::som(1000));
    EXPECT_EQ(none.paymentStatus, PayrollPayStatus::Unpaid);
    EXPECT_EQ(none.payDay, DemoFrame::midnight(QDate(2026, 6, 14)));
}

// The payslip read back by pdftotext: its title, then the six figure lines in the order that reads as
// the sum they are, each an exact line of label and amount. Amounts the row lacks print as zero; the
// labels keep the turned comma.
TEST(DemoPayslip, TitleAndFigureLinesInOrderAbsentAmountsAsZero)
{
    LangGuard lang(AppLang::Uz);
    PayrollRow row;
    row.employee.name = QStringLiteral("Karimov Aziz");
    row.employee.position = QStringLiteral("Kassir");
    row.year = 2026;
    row.month = 3;
    row.accrued = Money::som(5000000);
    row.paid = Money::som(1000000);
    const QByteArray pdf = payslipDocument(row, firmMoment(QDate(2026, 4, 1), QTime(9, 0)));
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    // Whom and which month it is for, written in the document whether or not it can be read back.
    for (const QString &text : {QStringLiteral("Karimov Aziz"), QStringLiteral("Kassir"), Fmt::monthYear(2026, 3)})
        EXPECT_TRUE(pdf.contains(pdfText(text))) << text.toStdString();
    const std::optional<QString> text =
        runOnPdf(QStringLiteral("pdftotext"),
                 {QStringLiteral("-layout"), QStringLiteral("%in"), QStringLiteral("-")}, pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    QStringList lines;
    for (const QString &line : plainSpaces(*text).split(u'\n'))
        lines << line.simplified();
    const auto sum = [](qint64 som) { return plainSpaces(Fmt::som(Money::som(som))); };
    // Accrued 5 000 000, nothing withheld, so the net is 5 000 000; no advance set off; 1 000 000 paid;
    // the row names no remainder, so it prints as zero.
    const QStringList expected{
        QStringLiteral("HISOB-KITOB VARAQASI"),
        QStringLiteral("Hisoblangan ") + sum(5000000),
        QStringLiteral("Ushlab qolingan soliq va badallar ") + sum(0),
        QStringLiteral("Qoʻlga beriladigan (ushlanmalardan keyin) ") + sum(5000000 - 0),
        QStringLiteral("Avans (hisobga olindi) ") + sum(0),
        QStringLiteral("Toʻlangan ") + sum(1000000),
        QStringLiteral("Toʻlanadigan qoldiq ") + sum(0),
    };
    qsizetype after = -1;
    for (const QString &line : expected) {
        const qsizetype at = lines.indexOf(line, after + 1);
        EXPECT_GT(at, after) << "\"" << line.toStdString() << "\" is not the next line of its own:\n"
                             << text->toStdString();
        if (at > after)
            after = at;
    }
    EXPECT_FALSE(text->contains(u'\'')) << "the turned comma, never a straight apostrophe";
}

} // namespace payroll_rules_test
