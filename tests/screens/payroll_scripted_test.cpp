// The payroll screen against a scripted server: what it asks for, the pay window it reads, and rows
// that are odd (masked amounts, very long and right-to-left names).
#include "api/models/payroll.h"
#include "cashbook_fixture.h"
#include "lang_guard.h"
#include "money/format.h"
#include "screens/payroll/payroll_rules.h"
#include "screens/payroll/payroll_screen.h"
#include "shell/shell_controller.h"
#include "widgets/btn.h"
#include "widgets/error_state.h"
#include "widgets/list/two_line.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"

namespace payroll_scripted_test {

using namespace orv;
using namespace orv::test;

// Builds one payroll row with nothing paid yet: the same string goes into accrued and remaining.
// The employee id is the salary id plus 100, so salary 1 belongs to employee 101 and the two ids
// never coincide within a row. Amounts are passed on as plain strings without a check, which is
// how a test can put "***" where a number is expected.
Json payrollRowJson(qint64 id, const std::string &name, const char *accrued, const char *status = "approved")
{
    Json j = Json::object();
    j["salary_id"] = id;
    j["month"] = "2025-12";
    j["employee"] = Json::object();
    j["employee"]["id"] = id + 100;
    j["employee"]["name"] = name;
    j["employee"]["position"] = "Usta";
    j["salary_status"] = status;
    j["accrued"] = accrued;
    j["remaining"] = accrued;
    j["payment_status"] = "unpaid";
    return j;
}

class PayrollScripted : public CashbookTest
{
protected:
    void SetUp() override
    {
        CashbookTest::SetUp();
        // Today is fixed before any screen is built. On 10 January 2026 the month before lies in
        // another year, so the screen has to select 2025-12 and ask for the months of 2025, not of
        // 2026.
        env.today = [] { return QDate(2026, 1, 10); };
        s.server.on(QStringLiteral("GET /v1/accounting/payroll/months"), [this](const HttpRequest &r) {
            // Keeps the year of every request in order of arrival; front() is the one the screen
            // asked for first.
            monthYears.push_back(queryOf(r)[QStringLiteral("year")]);
            return ShellApi::data(Json::parse(R"([{"month":"2025-12","employees":2,"accrued":"9000000.00",
                "paid":"0","remaining":"9000000.00","due_state":"overdue"}])"));
        });
        s.server.on(QStringLiteral("GET /v1/accounting/settings"), [](const HttpRequest &) {
            return ShellApi::data(Json::parse(R"({"pay_window":{"from_day":10,"to_day":10,"enforced":true}})"));
        });
        // The handler reads rows when the request comes in, not when it is registered, so a test
        // can replace rows as long as it does so before open(). The meta block is fixed: it still
        // says two rows and 9,000,000 when a test supplies other rows.
        s.server.on(QStringLiteral("GET /v1/accounting/payroll/months/2025-12"), [this](const HttpRequest &) {
            Json body = Json::object();
            body["data"] = rows;
            body["meta"] = Json::parse(R"({"page":1,"per_page":25,"total":2,"totals":{"accrued":"9000000.00",
                "remaining":"9000000.00"}})");
            return FakeReply::json(200, body);
        });
    }

    // Returns the screen once the months are there and the salary list has come to rest, with a
    // page or with an error. Accepting the error matters to the masked amounts test, where no page
    // ever comes and the wait would otherwise run out. A timeout is recorded as a failure, but the
    // screen is still returned.
    PayrollScreen *open()
    {
        auto *screen = new PayrollScreen(s.services, &shell);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] {
            return !screen->months().empty() && !screen->monthsList()->isLoading() &&
                   (screen->monthsList()->hasPage() || screen->monthsList()->error());
        }));
        settle();
        return screen;
    }

    ShellController shell{true};
    std::vector<QString> monthYears;
    // The first row is approved by default and the second is a draft. Their two amounts of
    // 4,500,000 add up to the 9,000,000 written into the month and the totals above, so a change
    // here needs the same change there.
    Json rows = listOf({payrollRowJson(1, "Aziz Karimov", "4500000.00"), payrollRowJson(2, "Vali", "4500000.00", "draft")});
    LangGuard lang{AppLang::En};
};

TEST_F(PayrollScripted, JanuaryAsksForDecemberOfTheYearBeforeAndReadsThePayWindow)
{
    PayrollScreen *screen = open();
    EXPECT_EQ(screen->selected(), (YearMonth{2025, 12}));
    ASSERT_FALSE(monthYears.empty());
    EXPECT_EQ(monthYears.front(), QStringLiteral("2025"));
    // The pay window comes from the settings request, which open() does not wait for, so it gets a
    // wait of its own.
    ASSERT_TRUE(waitUntil([&] { return screen->payWindow().from == 10; }));
    EXPECT_TRUE(screen->windowText(2025, 12).contains(QStringLiteral(" 10")));
    // The character is the en dash of a range. With from_day and to_day both 10 the text must name
    // the day once and not as 10–10.
    EXPECT_FALSE(screen->windowText(2025, 12).contains(QChar(0x2013))) << "a one-day window shows one day";
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<StatTile *>(QStringLiteral("pay-tile-remaining")); }));
    EXPECT_EQ(screen->findChild<StatTile *>(QStringLiteral("pay-tile-remaining"))->tone(), Tone::Danger)
        << "an overdue month";
    // A draft salary has no pay button; the approved one has.
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("salary-pay-1")), nullptr);
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("salary-pay-2")), nullptr);
}

TEST_F(PayrollScripted, AShellFilterActsOnceAndReadsItsMonthStrictly)
{
    PayrollScreen *screen = open();
    shell.open(QStringLiteral("payroll"), ShellFilter{{QStringLiteral("employee"), QStringLiteral("7")},
                                                      {QStringLiteral("name"), QStringLiteral("Aziz Karimov")}});
    settle();
    EXPECT_EQ(screen->tab(), PayrollScreen::History);
    ASSERT_TRUE(screen->historyEmployee());
    EXPECT_EQ(screen->historyEmployee()->id, 7);
    EXPECT_FALSE(shell.hasFilter(QStringLiteral("payroll"))) << "a filter acts once";

    // Both values start out plausible and fail as a whole: "7x" begins with a digit, and "20xx-03"
    // has a good month after a bad year. The fallback is January 2026, while open() had selected
    // December 2025, so the check below can tell a fallback from a selection merely left alone.
    shell.open(QStringLiteral("payroll"), ShellFilter{{QStringLiteral("employee"), QStringLiteral("7x")},
                                                      {QStringLiteral("month"), QStringLiteral("20xx-03")}});
    settle();
    EXPECT_EQ(screen->tab(), PayrollScreen::Months);
    EXPECT_EQ(screen->selected(), (YearMonth{2026, 1})) << "an unreadable month gives the current one";
    // The 7 comes from the first filter, so this check depends on the two shell.open() calls
    // keeping their order.
    EXPECT_EQ(screen->historyEmployee()->id, 7) << "an employee that is no number changes nothing";
}

TEST_F(PayrollScripted, MaskedAmountsFailTheListCleanly)
{
    // A single bad row is enough: the list must refuse the whole page instead of dropping the row
    // or showing it as zero.
    rows = listOf({payrollRowJson(1, "Aziz", "***")});
    PayrollScreen *screen = open();
    EXPECT_FALSE(screen->monthsList()->hasPage());
    EXPECT_TRUE(screen->monthsList()->error()) << "an unreadable amount is an error, never a made-up amount";
}

TEST_F(PayrollScripted, LongAndRightToLeftNamesRenderInTheirCells)
{
    const std::string longName(200, 'W');
    rows = listOf({payrollRowJson(1, longName, "4500000.00"), payrollRowJson(2, "עברית שם\nעובד", "10.00")});
    PayrollScreen *screen = open();
    ASSERT_TRUE(screen->monthsList()->hasPage());
    // The width and line break checks run only for cells that match, so without these flags the
    // loop would pass on a screen that shows neither name.
    bool sawLong = false, sawRtl = false;
    for (TwoLine *t : screen->findChildren<TwoLine *>()) {
        if (t->primary().size() == 200) {
            sawLong = true;
            EXPECT_LE(t->width(), 1400) << "the cell keeps its column width";
        }
        if (t->primary().startsWith(QStringLiteral("עברית"))) {
            sawRtl = true;
            EXPECT_FALSE(t->primary().contains(u'\n')) << "a line break never makes a row taller";
        }
    }
    EXPECT_TRUE(sawLong);
    EXPECT_TRUE(sawRtl);
    // The name alone takes 200 of the 255 characters allowed, which leaves 55 for the year, the
    // month and the rest if it is not shortened.
    const QString file = payslipFileName(QString::fromStdString(longName), 2025, 12);
    EXPECT_LE(file.size(), 255);
}

TEST_F(PayrollScripted, AFailedMonthsLoadShowsItsErrorAndRetries)
{
    // A failed load is not a year without payroll: the strip shows the failure, and its retry loads
    // the months again.
    int failures = 1;
    // Takes over the route that SetUp already serves. The counter is captured by reference, so it
    // carries over between requests.
    s.server.on(QStringLiteral("GET /v1/accounting/payroll/months"), [this, &failures](const HttpRequest &r) {
        monthYears.push_back(queryOf(r)[QStringLiteral("year")]);
        // With failures at 1, the first request sees 1 > 0 and gets the 500; the second sees 0 > 0
        // and gets the month.
        if (failures-- > 0)
            return FakeReply::json(500, Json::parse(R"({"error":{"code":"BOOM","message":"x"}})"));
        return ShellApi::data(Json::parse(R"([{"month":"2025-12","employees":2,"accrued":"9000000.00",
            "paid":"0","remaining":"9000000.00","due_state":"overdue"}])"));
    });
    // open() is of no use here, because it waits for a non-empty list of months and the first load
    // fails.
    auto *screen = new PayrollScreen(s.services, &shell);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<ErrorState *>(QStringLiteral("payroll-strip-error")); }));
    settle();
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("strip-12")), nullptr) << "no empty months drawn";
    auto *error = screen->findChild<ErrorState *>(QStringLiteral("payroll-strip-error"));
    ASSERT_TRUE(error && error->action());
    error->action()->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->months().empty(); }));
    settle();
    EXPECT_EQ(screen->findChild<ErrorState *>(QStringLiteral("payroll-strip-error")), nullptr);
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("strip-12")), nullptr);
}

} // namespace payroll_scripted_test
