/*
 * Checks the management report from its JSON to the screen. The first tests parse small
 * hand-written answers, call the rules for shares, totals, commission and hints, and build the
 * report's body without showing it, looking widgets up by object name. The later ones run on the
 * demo as its director: they compare the view's tiles with the same report fetched directly,
 * change the period, and watch the tab come and go with the user's capability. Demo data arrives
 * asynchronously, so those tests wait for it before reading any figure.
 */
#include "screens/period_demo_fixture.h"

#include "api/json.h"
#include "api/models/finance_release.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "screens/operations/management_report.h"
#include "screens/reports/reports_screen.h"
#include "session/pack_caps.h"
#include "widgets/async_view.h"
#include "widgets/export/export_buttons.h"
#include "widgets/icon_btn.h"
#include "widgets/list/orv_table.h"
#include "widgets/money_text.h"
#include "widgets/panel_header.h"
#include "widgets/period/period_button.h"
#include "widgets/segment_tabs.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace management_report_test {

using namespace orv;
using namespace orv::test;

// The period is not read from the JSON but passed beside it, so each hand-written report covers 1
// to 18 March 2026.
ManagementReport reportOf(const char *json)
{
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0));
    const QDateTime to(QDate(2026, 3, 18), QTime(0, 0));
    return ManagementReport::fromJson(Json::parse(json), from, to);
}

// Gathers the text of all lines first and all labels after them, shown or not, so it works on a
// body that was never put on screen. The result is not in reading order; use it to ask whether a
// text is there, not where.
QStringList texts(QWidget *root)
{
    QStringList out;
    for (auto *t : root->findChildren<TextLine *>())
        out << t->text();
    for (auto *l : root->findChildren<QLabel *>())
        out << l->text();
    return out;
}

TEST(ManagementRules, SharesInTenthsOfAPercent)
{
    struct Row
    {
        qint64 part;
        qint64 total;
        const char *expected;
    };
    // Shares are rounded to one decimal with halves going up: 1 of 16 is 6.25 % and shows as 6,3.
    // A total of zero has no share and gives a dash, while a part of zero is a real 0,0.
    for (const Row &r : std::vector<Row>{{1, 3, "33,3"},
                                         {1, 8, "12,5"},
                                         {1, 16, "6,3"},
                                         {300000, 400000, "75,0"},
                                         {100000, 400000, "25,0"},
                                         {5, 0, "—"},
                                         {0, 7, "0,0"}}) {
        EXPECT_EQ(managementShare(Money::som(r.part), Money::som(r.total)), QString::fromUtf8(r.expected))
            << r.part << "/" << r.total;
    }
    // On whole tiyin, not soʻm: 1 tiyin of 3 tiyin.
    EXPECT_EQ(managementShare(Money::fromMinor(1), Money::fromMinor(3)), QStringLiteral("33,3"));
}

TEST(ManagementRules, TotalsFallBackToTheRows)
{
    // The totals differ from the rows on purpose (900 against 100, 500 against 70), so taking the
    // wrong source would fail.
    const ManagementReport withTotals = reportOf(
        R"({"totals":{"sales":"900.00","receipts":"500.00"},"by_manager":[{"sales":"100.00"}],
            "by_method":[{"method":"cash","amount":"70.00"}]})");
    EXPECT_EQ(managementSales(withTotals), Money::som(900));
    EXPECT_EQ(managementReceipts(withTotals), Money::som(500));
    // Without totals the rows are added up: 100.00 + 250.50 and 70.00 + 30.00.
    const ManagementReport bare = reportOf(
        R"({"by_manager":[{"sales":"100.00"},{"sales":"250.50"}],
            "by_method":[{"method":"cash","amount":"70.00"},{"method":"card","amount":"30.00"}]})");
    EXPECT_EQ(managementSales(bare), Money::parse(u"350.50"));
    EXPECT_EQ(managementReceipts(bare), Money::som(100));
    // With neither totals nor rows the receipts are zero money.
    EXPECT_EQ(managementReceipts(reportOf("{}")), Money());
}

TEST(ManagementRules, TheCommissionColumnAndItsNote)
{
    // column says whether the managers' table has a commission column; an empty note means that
    // none is shown.
    struct Row
    {
        const char *name;
        const char *json;
        bool column;
        QString note;
    };
    // The column and the note are decided apart. A single amount in any row brings the column and
    // drops the note. Rows with only hidden commissions bring the column too, but keep the note,
    // as there is still no figure to show.
    const std::vector<Row> rows{
        {"no commission anywhere", R"({"by_manager":[{"sales":"1.00"}]})", false, tr("f2g.mgr.noCommission")},
        {"the server's note wins", R"({"by_manager":[{"sales":"1.00"}],"notes":{"commission":"2% of receipts"}})",
         false, QStringLiteral("2% of receipts")},
        {"an amount", R"({"by_manager":[{"commission":"5.00"},{"sales":"1.00"}]})", true, QString()},
        {"only hidden", R"({"by_manager":[{"commission_hidden":true}]})", true, tr("f2g.mgr.noCommission")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ManagementReport r = reportOf(row.json);
        EXPECT_EQ(managementShowsCommission(r), row.column);
        EXPECT_EQ(managementCommissionNote(r), row.note);
        // The body is built without a parent, so the unique_ptr has to free it, with all its
        // children, at the end of each turn.
        std::unique_ptr<QWidget> body(ManagementReportView::buildBody(r));
        auto *managers = body->findChild<QWidget *>(QStringLiteral("mgr-managers"));
        ASSERT_NE(managers, nullptr);
        // The note is read whole (it wraps), never cut like a header's subtitle.
        auto *note = managers->findChild<QLabel *>(QStringLiteral("mgr-managers-note"));
        // A label that is not there counts as an empty note, so the row without a note passes when
        // no label was made.
        EXPECT_EQ(note ? note->text() : QString(), row.note);
        if (note) {
            EXPECT_TRUE(note->wordWrap());
        }
        auto *table = managers->findChild<OrvTableBase *>(QStringLiteral("mgr-managers-table"));
        ASSERT_NE(table, nullptr);
        QStringList titles;
        for (const ColumnInfo &c : table->columnInfos())
            titles << c.title;
        // The titles are compared in the current language through the same key the table uses, so
        // the check holds whatever the language.
        EXPECT_EQ(titles.contains(tr("f2g.mgr.commission")), row.column);
    }
    std::unique_ptr<QWidget> hidden(
        ManagementReportView::buildBody(reportOf(R"({"by_manager":[{"commission_hidden":true}]})")));
    // A hidden commission is marked by an icon with a tooltip, so the reader can tell it from a
    // commission that doesn't exist.
    auto *icon = hidden->findChild<IconBtn *>(QStringLiteral("mgr-commission-hidden"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), tr("f2g.mgr.commissionHidden"));
}

TEST(ManagementRules, TheBodyShowsWhatTheServerSent)
{
    // present lists texts that must appear somewhere in the body; others may stand beside them.
    // dso is compared exactly.
    struct Row
    {
        const char *name;
        const char *json;
        QString dso;
        QStringList present;
    };
    // A missing basis still gives its sentence, with dashes for the sums and 0 for the days.
    // Receipts of zero turn a method's share into a dash. 300000 and 100000 of 400000 are 75,0 and
    // 25,0. A label sent with a method replaces the translated method name, and the report's own
    // label is put in front of the profit note.
    const std::vector<Row> rows{
        {"dso with a decimal point", R"({"dso":{"value":42.5,"basis":{"avg_ar":"1000.00","credit_sales":"3000.00","days":30}}})",
         QStringLiteral("42,5 kun"),
         {tr("f2g.mgr.dsoBasis", {{"avg", Fmt::som(Money::som(1000))}, {"sales", Fmt::som(Money::som(3000))}, {"days", "30"}})}},
        {"no dso and no basis", R"({"dso":{"value":""}})", tr("f2g.mgr.dsoNone"),
         {tr("f2g.mgr.dsoBasis", {{"avg", "—"}, {"sales", "—"}, {"days", "0"}})}},
        {"no methods and no receipts total", R"({"by_method":[]})", tr("f2g.mgr.dsoNone"), {}},
        {"zero receipts total", R"({"totals":{"receipts":"0.00"},"by_method":[{"method":"cash","amount":"10.00"}]})",
         tr("f2g.mgr.dsoNone"), {QStringLiteral("—"), tr("method.cash")}},
        {"method shares and labels",
         R"({"totals":{"receipts":"400000.00"},"by_method":[{"method":"cash","amount":"300000.00","count":3},
            {"method":"card","label":"Uzcard","amount":"100000.00","count":1}]})",
         tr("f2g.mgr.dsoNone"), {QStringLiteral("75,0"), QStringLiteral("25,0"), QStringLiteral("Uzcard"), tr("method.cash")}},
        {"label and notes", R"({"label":"Mart 2026","notes":{"receipts":"Only customer money","debt":"Open orders"}})",
         tr("f2g.mgr.dsoNone"),
         {QStringLiteral("Mart 2026. ") + tr("f2g.mgr.profitNote"), QStringLiteral("Only customer money"),
          QStringLiteral("Open orders")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> body(ManagementReportView::buildBody(reportOf(row.json)));
        auto *dso = body->findChild<TextLine *>(QStringLiteral("mgr-dso-value"));
        ASSERT_NE(dso, nullptr);
        EXPECT_EQ(dso->text(), row.dso);
        const QStringList shown = texts(body.get());
        for (const QString &t : row.present)
            EXPECT_TRUE(shown.contains(t)) << t.toStdString();
    }
    // Receipts with no methods and no total: a zero, not an empty tile.
    std::unique_ptr<QWidget> empty(ManagementReportView::buildBody(reportOf(R"({"by_method":[]})")));
    auto *receipts = empty->findChild<StatTile *>(QStringLiteral("mgr-receipts"));
    ASSERT_NE(receipts, nullptr);
    // The tile must hold an amount widget before its money can be read; the zero is then compared
    // as a value that is present, not as a missing one.
    ASSERT_NE(receipts->amountText(), nullptr);
    EXPECT_EQ(receipts->amountText()->money(), std::optional<Money>(Money()));

    // A customer without a debt change shows the end less the start, signed.
    const ManagementReport customers = reportOf(
        R"({"by_customer":[{"customer":{"id":1,"name":"Olmos"},"receipts":"5.00","debt_start":"100.00","debt_end":"40.00"}]})");
    // 40 − 100 = −60: a debt that fell comes out negative.
    EXPECT_EQ(customers.byCustomer.front().change(), Money::som(-60));
}

// A customer list the server cut says how much of it is shown, and its total row is the report's
// total of every customer; the managers' debt stands under the customers' "debt at end" heading.
TEST(ManagementRules, ACutCustomerListSaysSoAndTotalsEveryCustomer)
{
    // Two customers shown of five; the totals are of all five.
    const ManagementReport cut = reportOf(
        R"({"totals":{"sales":"900.00","receipts":"70.00","debt_start":"300.00","debt_end":"520.00"},
            "by_customer_total":5,
            "by_manager":[{"manager":{"id":1,"name":"Ali"},"sales":"900.00","receipts":"70.00","debt":"520.00"}],
            "by_customer":[{"customer":{"id":1,"name":"Olmos"},"receipts":"20.00","debt_start":"100.00","debt_end":"200.00"},
                           {"customer":{"id":2,"name":"Anor"},"receipts":"10.00","debt_start":"50.00","debt_end":"150.00"}]})");
    // The cut is known from by_customer_total being larger than the number of rows sent: 2 of 5.
    EXPECT_EQ(managementCustomersHint(cut), tr("f2g.mgr.byCustomerCut", {{"shown", "2"}, {"total", "5"}}));
    std::unique_ptr<QWidget> body(ManagementReportView::buildBody(cut));
    auto *table = body->findChild<OrvTableBase *>(QStringLiteral("mgr-customers-table"));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->showsTotals());
    // totalsRow(true) is the row for the whole report and totalsRow(false) the one for the rows on
    // show; the argument picks between them.
    QWidget *grand = table->totalsRow(true);
    ASSERT_NE(grand, nullptr);
    // Collects a row's amounts in the order its widgets were added and passes over those without
    // money. The lists below are compared in order, so moving a column changes the expected
    // values.
    const auto figures = [](QWidget *row) {
        std::vector<Money> out;
        for (auto *m : row->findChildren<MoneyText *>())
            if (m->money())
                out.push_back(*m->money());
        return out;
    };
    // Receipts 70, debt at start 300, at end 520, change 520 − 300.
    EXPECT_EQ(figures(grand),
              (std::vector<Money>{Money::som(70), Money::som(300), Money::som(520), Money::som(220)}));
    EXPECT_TRUE(texts(grand).contains(tr("f2g.mgr.allCustomers")));
    // Above it, the two customers shown add up on their own row, named as theirs: receipts 20 + 10,
    // debt at start 100 + 50, at end 200 + 150, change 100 + 100.
    QWidget *shown = table->totalsRow(false);
    ASSERT_NE(shown, nullptr) << "a cut list shows what its rows add up to";
    // These sums come from the rows and not from the report's totals: 30 against 70 for receipts
    // shows that the two total rows have different sources.
    EXPECT_EQ(figures(shown),
              (std::vector<Money>{Money::som(30), Money::som(150), Money::som(350), Money::som(200)}));
    EXPECT_TRUE(texts(shown).contains(tr("f2g.mgr.shownCustomers", {{"n", "2"}})));
    EXPECT_TRUE(texts(body.get()).contains(tr("f2g.mgr.byCustomerCut", {{"shown", "2"}, {"total", "5"}})));

    auto *managers = body->findChild<OrvTableBase *>(QStringLiteral("mgr-managers-table"));
    ASSERT_NE(managers, nullptr);
    QStringList titles;
    for (const ColumnInfo &c : managers->columnInfos())
        titles << c.title;
    // The managers' column must carry the same heading as the customers' one, as both hold the
    // debt at the period's end.
    EXPECT_TRUE(titles.contains(tr("f2g.mgr.debtEnd")));
    EXPECT_FALSE(titles.contains(tr("f2g.mgr.debt")));

    // A list the server did not cut keeps its own hint, and its one total row is that of its rows.
    const ManagementReport whole = reportOf(R"({"by_customer_total":1,
        "totals":{"receipts":"20.00","debt_start":"100.00","debt_end":"200.00"},
        "by_customer":[{"customer":{"id":1,"name":"Olmos"},"receipts":"20.00","debt_start":"100.00","debt_end":"200.00"}]})");
    // One customer sent and a total of one: nothing was cut, so the usual hint stays.
    EXPECT_EQ(managementCustomersHint(whole), tr("f2g.mgr.byCustomerHint"));
    std::unique_ptr<QWidget> wholeBody(ManagementReportView::buildBody(whole));
    auto *wholeTable = wholeBody->findChild<OrvTableBase *>(QStringLiteral("mgr-customers-table"));
    ASSERT_NE(wholeTable, nullptr);
    // The row that remains is the one for the whole report, so callers can ask for totalsRow(true)
    // whether or not the list was cut.
    EXPECT_NE(wholeTable->totalsRow(true), nullptr);
    EXPECT_EQ(wholeTable->totalsRow(false), nullptr) << "the rows are every customer: one total row";
}

// Signs in as the director once the demo is up, because the tests start from a user who may see
// the report.
class ManagementOnTheDemo : public PeriodDemoTest
{
protected:
    void SetUp() override
    {
        PeriodDemoTest::SetUp();
        signIn(QStringLiteral("direktor"));
    }
};

TEST_F(ManagementOnTheDemo, TheViewShowsTheDemosFiguresForThePeriod)
{
    auto *view = new ManagementReportView(&api, env, clock.now().date());
    showRoot(view);
    ASSERT_TRUE(waitUntil([view] { return view->view()->data().has_value(); }));
    settle();
    // No period was set, so the view opens on the first of the month up to the day it was given.
    EXPECT_EQ(view->start(), QDate(2026, 3, 1));
    EXPECT_EQ(view->end(), QDate(2026, 3, 18));
    // The expected figures come from the same source for the same dates, so the test follows the
    // demo's data and holds no fixed sums.
    const ManagementReport expected = awaitTask(api.managementReport(QDate(2026, 3, 1), QDate(2026, 3, 18)));
    auto *sales = view->findChild<StatTile *>(QStringLiteral("mgr-sales"));
    auto *receipts = view->findChild<StatTile *>(QStringLiteral("mgr-receipts"));
    ASSERT_NE(sales, nullptr);
    ASSERT_NE(receipts, nullptr);
    EXPECT_EQ(sales->amountText()->money(), std::optional<Money>(managementSales(expected)));
    EXPECT_EQ(receipts->amountText()->money(), std::optional<Money>(managementReceipts(expected)));
    // The method rows are added up apart from the report's total, so the two would part if the
    // demo counted a receipt in only one of them.
    Money methods;
    for (const MethodReceiptRow &m : expected.byMethod)
        methods += m.amount;
    EXPECT_EQ(methods, managementReceipts(expected)) << "the demo's receipts are the sum of its method rows";

    // The previous month: the loaded answer and the export both cover its first to its last day.
    view->setPeriod(Period::of(PeriodPreset::PrevMonth, clock.now().date()));
    // Waiting for data alone would pass at once, as March's answer may still be in place. The
    // start date shows that the answer for February has arrived.
    ASSERT_TRUE(waitUntil([view] {
        return view->view()->data() && view->view()->data()->from.date() == QDate(2026, 2, 1);
    }));
    // February 2026 has 28 days, so the month's last day is the 28th.
    EXPECT_EQ(view->view()->data()->to.date(), QDate(2026, 2, 28));
    // The whole dump is compared, so an extra parameter or another date format in the export would
    // fail as well.
    EXPECT_EQ(view->exports()->args().params().dump(), R"({"from":"2026-02-01","to":"2026-02-28"})");
}

TEST_F(ManagementOnTheDemo, TheReportsSectionOffersTheTabUnderItsCapability)
{
    auto *screen = new ReportsScreen(services, &shell);
    showRoot(screen);
    // The same capability check decides in the test and tells what to expect of the screen, so a
    // change in the demo's roles shows here first and not as a missing tab.
    const bool on = PackCaps::managementReportOn(session.caps());
    ASSERT_TRUE(on) << "the demo's director may see the management report";
    screen->setTab(ReportTab::Management);
    settle();
    ASSERT_NE(screen->managementView(), nullptr);
    EXPECT_EQ(screen->tab(), ReportTab::Management);
    ASSERT_TRUE(waitUntil([screen] { return screen->managementView()->view()->data().has_value(); }));
    screen->setTab(ReportTab::Monthly);
    settle();
    EXPECT_EQ(screen->managementView(), nullptr) << "the view lives only while its tab is shown";

    switchUser(QStringLiteral("kassir"));
    // If the demo lets the cashier see the report, there is no user here to test the refusal with.
    // The checks above have already run and still count.
    if (PackCaps::managementReportOn(session.caps()))
        GTEST_SKIP() << "the demo's cashier sees the management report";
    // This screen is never handed to showRoot, so the test keeps it and has to delete it itself.
    auto *without = new ReportsScreen(services, &shell);
    // Asking for a tab that is not offered changes nothing: the monthly report stays selected and
    // no management view is built.
    without->setTab(ReportTab::Management);
    EXPECT_EQ(without->tab(), ReportTab::Monthly) << "no tab without the capability";
    EXPECT_EQ(without->managementView(), nullptr);
    delete without;
}

// The tab stands after the aging and before the managers, and follows the capability while the
// screen stays open: removed (falling back to the monthly report) and offered again.
TEST_F(ManagementOnTheDemo, TheTabFollowsTheCapabilityInItsPlace)
{
    auto *screen = new ReportsScreen(services, &shell);
    showRoot(screen);
    ASSERT_TRUE(PackCaps::managementReportOn(session.caps()));
    // The labels are read from the tabs on each call, so the same lambda serves before and after a
    // change of user.
    const auto labels = [screen] {
        QStringList out;
        for (int i = 0; i < screen->tabs()->count(); ++i)
            out << screen->tabs()->segment(i)->text();
        return out;
    };
    const QStringList withIt = labels();
    ASSERT_EQ(withIt.size(), 8);
    // A missing label has the index −1, which can't equal another index plus one, so this line
    // also proves that the tab is there.
    EXPECT_EQ(withIt.indexOf(orv::tr("f2g.mgr.tab")), withIt.indexOf(orv::tr("rep.tab.aging")) + 1);
    EXPECT_EQ(withIt.indexOf(orv::tr("rep.tab.managers")), withIt.indexOf(orv::tr("f2g.mgr.tab")) + 1);
    // The tab is opened before the user changes, so that what is tested is the removal of the tab
    // in use and not just of one in the background.
    screen->setTab(ReportTab::Management);
    settle();
    ASSERT_NE(screen->managementView(), nullptr);

    switchUser(QStringLiteral("kassir"));
    if (PackCaps::managementReportOn(session.caps()))
        GTEST_SKIP() << "the demo's cashier sees the management report";
    settle();
    // The same screen object is read here, so this shows that it rebuilt its tabs in place after
    // the change of user.
    EXPECT_FALSE(labels().contains(orv::tr("f2g.mgr.tab")));
    EXPECT_EQ(screen->tab(), ReportTab::Monthly);
    EXPECT_EQ(screen->managementView(), nullptr);

    switchUser(QStringLiteral("direktor"));
    settle();
    // Comparing the full list shows that the tab came back to its old place, not at the end, and
    // that the other tabs kept their order.
    EXPECT_EQ(labels(), withIt);
}

} // namespace management_report_test
