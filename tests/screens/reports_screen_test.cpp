// The reports section and the extras sections on the demo server: every report of the seeded year
// against the demo's own figures, the drill from a year cell into the money journal, the exports
// through the export runner, and the extras screens' loading, empty, error and cut states, also on
// answers of unexpected shapes.
#include "api/json_rules.h"
#include "api/models/cash_reports.h"
#include "api/models/debts.h"
#include "api/models/expense_analysis.h"
#include "api/models/payroll.h"
#include "app/kit_env_binding.h"
#include "fake_platform.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "period_demo_fixture.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/reports/extras_screens.h"
#include "screens/reports/report_cell.h"
#include "screens/reports/report_views.h"
#include "screens/reports/reports_screen.h"
#include "session/pack_caps.h"
#include "widgets/async_view.h"
#include "widgets/export/export_buttons.h"
#include "widgets/info_banner.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/orv_table.h"
#include "widgets/segment_tabs.h"
#include "widgets/stat_tile.h"
#include "widgets/money_text.h"
#include "widgets/text_line.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace reports_screen_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

class ReportsOnTheDemo : public PeriodDemoTest
{
protected:
    void SetUp() override
    {
        PeriodDemoTest::SetUp();
        env.exports.api = &api;
        env.exports.demo = true;
        // An export starts as a keyed write, as the application starts one.
        env.exports.start = kitEnvFromServices(services).exports.start;
        signIn(QStringLiteral("zevardor"));
    }

    ReportsScreen *openReports()
    {
        auto *screen = new ReportsScreen(services, &shell);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] {
            return screen->dailyView()->hasData() && screen->monthlyView()->hasData() &&
                   screen->yearlyView()->hasData() && screen->fundView()->hasData();
        }));
        settle();
        return screen;
    }

    template<class W> W *child(QWidget *root, const QString &key)
    {
        auto *w = root->findChild<W *>(key);
        EXPECT_NE(w, nullptr) << key.toStdString();
        return w;
    }

    static void clickAt(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    static Money tileAmount(StatTile *tile)
    {
        return tile && tile->amountText() && tile->amountText()->money() ? *tile->amountText()->money() : Money::som(-1);
    }

    FakePlatform platform;
};

TEST_F(ReportsOnTheDemo, FirstOpeningShowsTheMonthAndLoadsTheFourReportsAtOnce)
{
    ReportsScreen *screen = openReports();
    EXPECT_EQ(screen->tab(), ReportTab::Monthly);
    // The management tab comes with its capability.
    EXPECT_EQ(screen->tabs()->count(), PackCaps::managementReportOn(session.caps()) ? 8 : 7);
    EXPECT_EQ(screen->date(), QDate(2026, 3, 18));
    EXPECT_EQ(screen->monthlyView()->reloadKey(), QVariant(QStringLiteral("2026-03")));
    EXPECT_EQ(screen->yearlyView()->reloadKey(), QVariant(2026));
    for (AsyncViewBase *v : std::initializer_list<AsyncViewBase *>{screen->dailyView(), screen->monthlyView(),
                                                                  screen->yearlyView(), screen->fundView()})
        EXPECT_EQ(v->generation(), 1u) << "one load each";
    // Switching tabs loads nothing.
    for (ReportTab t : {ReportTab::Daily, ReportTab::Yearly, ReportTab::Fund, ReportTab::Monthly})
        screen->setTab(t);
    settle();
    EXPECT_EQ(screen->monthlyView()->generation(), 1u);
    EXPECT_EQ(screen->dailyView()->generation(), 1u);
}

// The month's money in says how it counts a storno (on its own day), so its customer receipts are read
// right beside the management report's, which count only the payments that stand.
TEST_F(ReportsOnTheDemo, TheMonthsMoneyInSaysHowItCountsAStorno)
{
    ReportsScreen *screen = openReports();
    QLabel *counts = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (counts = screen->findChild<QLabel *>(QStringLiteral("rep-in-counts"))) != nullptr; }));
    EXPECT_EQ(counts->text(), orv::tr("rep.month.inCounts"));
}

// Left open over the firm's midnight at the year's end: the day, month and year the user did not
// choose move to the new ones; a month the user chose stays.
// The reports the user reads at the firm's midnight keep their periods; a default nobody has in view
// moves to the new day's, and a period the user chose stays.
TEST_F(ReportsOnTheDemo, LeftOpenOverTheFirmsMidnightTheReadPeriodStaysTheDefaultOutOfSightMoves)
{
    clock.set(firmMoment(QDate(2026, 12, 31), QTime(23, 58)));
    FirmDayWatch::instance().check();
    FirmDayWatch::setPollInterval(2ms);
    auto restore = qScopeGuard([] { FirmDayWatch::setPollInterval(60s); });
    ReportsScreen *screen = openReports();
    auto *unseen = new ReportsScreen(services, &shell);
    auto *chosen = new ReportsScreen(services, &shell);
    chosen->setMonth(2026, 11);
    ASSERT_EQ(screen->monthlyView()->reloadKey(), QVariant(QStringLiteral("2026-12")));

    clock.set(firmMoment(QDate(2027, 1, 1), QTime(0, 1)));
    EXPECT_TRUE(waitUntil([&] { return unseen->date() == QDate(2027, 1, 1); })) << "the day stayed on the old one";
    EXPECT_EQ(unseen->monthlyView()->reloadKey(), QVariant(QStringLiteral("2027-01")));
    EXPECT_EQ(unseen->yearlyView()->reloadKey(), QVariant(2027));
    EXPECT_EQ(unseen->fundView()->reloadKey(), QVariant(2027));
    EXPECT_EQ(screen->date(), QDate(2026, 12, 31)) << "the report being read moved";
    EXPECT_EQ(screen->monthlyView()->reloadKey(), QVariant(QStringLiteral("2026-12")));
    EXPECT_EQ(screen->yearlyView()->reloadKey(), QVariant(2026));
    EXPECT_EQ(screen->fundView()->reloadKey(), QVariant(2026));
    EXPECT_EQ(chosen->monthlyView()->reloadKey(), QVariant(QStringLiteral("2026-11")));
    EXPECT_EQ(chosen->yearlyView()->reloadKey(), QVariant(2026));
    EXPECT_EQ(chosen->date(), QDate(2027, 1, 1));
    delete unseen;
    delete chosen;
}

TEST_F(ReportsOnTheDemo, DailyAndMonthlyFiguresAreTheDemosAndAddUp)
{
    ReportsScreen *screen = openReports();
    const DailyReport daily = awaitTask(api.dailyReport(QDate(2026, 3, 18)));
    const MonthlyReport monthly = awaitTask(api.monthlyReport(2026, 3));
    QWidget *dailyBody = screen->dailyView()->content();
    ASSERT_NE(dailyBody, nullptr);
    EXPECT_EQ(tileAmount(child<StatTile>(dailyBody, QStringLiteral("tile-in"))), daily.moneyIn);
    EXPECT_EQ(tileAmount(child<StatTile>(dailyBody, QStringLiteral("tile-closing"))), daily.closing);
    auto *check = child<InfoBanner>(dailyBody, QStringLiteral("report-check"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->tone(), Tone::Success) << check->text().toStdString();
    // The accounts table's lines sum to the day's totals.
    Money closing;
    for (const ReportAccount &a : daily.accounts)
        closing += a.closing;
    EXPECT_EQ(closing, daily.closing);
    auto *accounts = child<OrvTableBase>(dailyBody, QStringLiteral("daily-accounts"));
    ASSERT_NE(accounts, nullptr);
    EXPECT_EQ(accounts->rowCount(), int(daily.accounts.size()) + 1);

    QWidget *monthBody = screen->monthlyView()->content();
    ASSERT_NE(monthBody, nullptr);
    EXPECT_EQ(tileAmount(child<StatTile>(monthBody, QStringLiteral("tile-opening"))), monthly.openingTotal);
    EXPECT_EQ(tileAmount(child<StatTile>(monthBody, QStringLiteral("tile-net"))), monthly.resultNet);
    EXPECT_EQ(monthly.resultIn - monthly.resultOut, monthly.resultNet);
    EXPECT_EQ(child<InfoBanner>(monthBody, QStringLiteral("report-check"))->tone(), Tone::Success);
    EXPECT_NE(monthBody->findChild<QWidget *>(QStringLiteral("rep-current")), nullptr) << "the month is still open";
}

TEST_F(ReportsOnTheDemo, YearlyCellDrillsIntoTheMoneyJournalForItsMonth)
{
    ReportsScreen *screen = openReports();
    screen->setTab(ReportTab::Yearly);
    settle();
    const YearlyReport yearly = awaitTask(api.yearlyReport(2026));
    const YearLine *in = yearly.line(QStringLiteral("customer_in"));
    ASSERT_NE(in, nullptr);
    QWidget *body = screen->yearlyView()->content();
    ASSERT_NE(body, nullptr);
    // Future months are plain text; the current month and the year total are clickable.
    EXPECT_EQ(body->findChild<QWidget *>(QStringLiteral("year-cell-customer_in-4")), nullptr);
    EXPECT_NE(body->findChild<QWidget *>(QStringLiteral("year-cell-customer_in-total")), nullptr);
    clickAt(child<QWidget>(body, QStringLiteral("year-cell-customer_in-2")));
    const std::optional<ShellFilter> filter = shell.takeFilter(QStringLiteral("money"));
    ASSERT_TRUE(filter.has_value());
    EXPECT_EQ(filter->value(QStringLiteral("operation_type")), QStringLiteral("customer_in"));
    EXPECT_EQ(filter->value(QStringLiteral("from")), QStringLiteral("2026-02-01"));
    EXPECT_EQ(filter->value(QStringLiteral("to")), QStringLiteral("2026-02-28"));
    clickAt(child<QWidget>(body, QStringLiteral("year-cell-customer_in-3")));
    EXPECT_EQ(shell.takeFilter(QStringLiteral("money"))->value(QStringLiteral("to")), QStringLiteral("2026-03-18"))
        << "the current month ends today";
    // The chart's inflows are the year's inflow lines.
    const std::vector<Money> ins = sumOfLines(yearly, {QStringLiteral("customer_in"), QStringLiteral("other_in"),
                                                       QStringLiteral("owner_in")});
    EXPECT_EQ(ins[1], in->months[1] + (yearly.line(QStringLiteral("other_in")) ? yearly.line(QStringLiteral("other_in"))->months[1] : Money()) +
                          (yearly.line(QStringLiteral("owner_in")) ? yearly.line(QStringLiteral("owner_in"))->months[1] : Money()));
    // Lines with last year's figure show the change.
    for (const YearLine &l : yearly.lines) {
        auto *change = body->findChild<QWidget *>(QStringLiteral("year-change-") + l.key);
        if (l.masked)
            continue;
        ASSERT_NE(change, nullptr) << l.key.toStdString();
    }
}

// The year table is wider than the window and taller than it: a bar over its header moves it sideways,
// so the months past the view are reached without scrolling down to the table's end.
TEST_F(ReportsOnTheDemo, TheYearTableScrollsSidewaysFromAboveItsHeader)
{
    ReportsScreen *screen = openReports();
    screen->window()->resize(1240, 760);
    screen->setTab(ReportTab::Yearly);
    settle();
    QWidget *body = screen->yearlyView()->content();
    ASSERT_NE(body, nullptr);
    auto *bar = child<QScrollBar>(body, QStringLiteral("year-scroll-top"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible()) << "the table fits: nothing to scroll";
    ASSERT_GT(bar->maximum(), 0);
    QWidget *total = child<QWidget>(body, QStringLiteral("year-cell-customer_in-total"));
    ASSERT_NE(total, nullptr);
    EXPECT_LT(bar->mapTo(body, QPoint()).y(), total->mapTo(body, QPoint()).y()) << "the bar stands above the rows";
    QScrollArea *area = nullptr;
    for (QWidget *p = total->parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QScrollArea *>(p);
    ASSERT_NE(area, nullptr);
    const auto inView = [&] {
        const int x = total->mapTo(area->viewport(), QPoint()).x();
        return x >= 0 && x + total->width() <= area->viewport()->width();
    };
    EXPECT_FALSE(inView()) << "the year's total starts out of view";
    bar->setValue(bar->maximum());
    settle();
    EXPECT_TRUE(inView()) << "the bar brought the year's total into view";
    // The row labels stay in place while the months scroll: each stands whole beside them.
    int labels = 0;
    for (QWidget *label : body->findChildren<QWidget *>()) {
        if (!label->objectName().startsWith(QStringLiteral("year-label-")) || !label->isVisible())
            continue;
        ++labels;
        QRect shown(label->mapTo(body, QPoint()), label->size());
        for (QWidget *p = label->parentWidget(); p && p != body; p = p->parentWidget())
            shown &= QRect(p->mapTo(body, QPoint()), p->size());
        EXPECT_EQ(shown.size(), label->size()) << label->objectName().toStdString();
    }
    EXPECT_GT(labels, 5);
    // The wheel turned down over the months does not move them sideways.
    const int sideways = area->horizontalScrollBar()->value();
    QWheelEvent down(QPointF(20, 20), area->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area->viewport(), &down);
    settle();
    EXPECT_EQ(area->horizontalScrollBar()->value(), sideways) << "the wheel scrolled the months sideways";
}

TEST_F(ReportsOnTheDemo, PayrollFundTotalsAreTheSumsOfItsMonths)
{
    ReportsScreen *screen = openReports();
    const PayrollFund fund = awaitTask(api.payrollFund(2026));
    ASSERT_FALSE(fund.months.empty());
    Money accrued;
    Money paid;
    for (const PayrollMonth &m : fund.months) {
        accrued += m.accrued.value_or(Money());
        paid += m.paid.value_or(Money());
    }
    EXPECT_EQ(fund.totals.valueOr(QStringLiteral("accrued"), Money()), accrued);
    EXPECT_EQ(fund.totals.valueOr(QStringLiteral("paid"), Money()), paid);
    QWidget *body = screen->fundView()->content();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(tileAmount(child<StatTile>(body, QStringLiteral("fund-accrued"))), accrued);
    auto *months = child<OrvTableBase>(body, QStringLiteral("fund-months"));
    ASSERT_NE(months, nullptr);
    EXPECT_EQ(months->rowCount(), int(fund.months.size()) + 1);
    // The breakdown row shows the gross, here equal to the accrued sum.
    ASSERT_TRUE(fund.hasBreakdown());
    EXPECT_EQ(fund.totals.value(QStringLiteral("gross")), fund.totals.value(QStringLiteral("accrued")));
    EXPECT_EQ(tileAmount(child<StatTile>(body, QStringLiteral("fund-gross"))), accrued);
    EXPECT_NE(body->findChild<QWidget *>(QStringLiteral("fund-deductions")), nullptr);
}

TEST_F(ReportsOnTheDemo, ExpenseAnalysisAndAgingShowTheDemosTotals)
{
    ReportsScreen *screen = openReports();
    screen->setTab(ReportTab::Expenses);
    ExpenseAnalysisView *exp = screen->expenseView();
    ASSERT_TRUE(waitUntil([&] { return exp->view()->hasData(); }));
    settle();
    const ExpenseAnalysis report = awaitTask(api.expenseAnalysis(2026, 1, 2026, 3));
    EXPECT_EQ(exp->range(), (MonthRange{2026, 1, 2026, 3}));
    EXPECT_EQ(tileAmount(child<StatTile>(exp, QStringLiteral("exp-accrued"))), report.total.accrued);
    Money rows;
    for (const ExpenseAnalysisRow &r : report.rows)
        rows += r.total.accrued;
    EXPECT_EQ(rows, report.total.accrued);
    // The measure switch lays the report out again without reading it.
    const quint64 loads = exp->view()->generation();
    exp->setMeasure(QStringLiteral("paid"));
    settle();
    EXPECT_EQ(exp->view()->generation(), loads);
    exp->setFrom(2026, 5);
    EXPECT_EQ(exp->range(), (MonthRange{2026, 5, 2026, 5}));

    screen->setTab(ReportTab::Aging);
    ASSERT_TRUE(waitUntil([&] { return screen->agingView()->list()->hasPage(); }));
    settle();
    ListQuery q(1, 25);
    const Paged<AgingRow> page = awaitTask(api.agingReport(q, QDate(2026, 3, 18)));
    auto *total = child<MoneyText>(screen->agingView(), QStringLiteral("aging-total"));
    ASSERT_NE(total, nullptr);
    Money buckets;
    for (const auto &[k, v] : agingTotalsOf(page))
        buckets += v;
    EXPECT_EQ(*total->money(), page.totals.valueOr(QStringLiteral("total"), buckets));
}

// The expense analysis in a window of 1366 × 800: its rows run below the window's edge, and the last
// of them (the total) is brought into view by the keys and by the wheel over a row.
TEST_F(ReportsOnTheDemo, EveryExpenseRowIsReachedByTheKeysAndTheWheel)
{
    window.resize(1366, 800);
    ReportsScreen *screen = openReports();
    screen->setTab(ReportTab::Expenses);
    ExpenseAnalysisView *exp = screen->expenseView();
    ASSERT_TRUE(waitUntil([&] { return exp->view()->hasData(); }));
    settle();
    auto *scroll = child<QScrollArea>(exp, QStringLiteral("exp-scroll"));
    auto *table = child<OrvTableBase>(exp, QStringLiteral("exp-table"));
    ASSERT_TRUE(scroll && table);
    QWidget *total = table->findChild<QWidget *>(QStringLiteral("exp-total"));
    ASSERT_NE(total, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the rows fit the window: the test shows nothing";
    const auto totalInView = [&] {
        const QRect at(total->mapTo(scroll->viewport(), QPoint(0, 0)), total->size());
        return scroll->viewport()->rect().contains(at);
    };
    EXPECT_FALSE(totalInView());

    scroll->setFocus();
    for (int i = 0; i < 20 && !totalInView(); ++i)
        QTest::keyClick(scroll, Qt::Key_PageDown);
    EXPECT_TRUE(totalInView());

    // The wheel over a row: the row and the table pass it on (a synthesized wheel event does not travel
    // up by itself), and the scroll area around the table takes it.
    bar->setValue(0);
    QWidget *firstRow = table->builtRow(0);
    ASSERT_NE(firstRow, nullptr);
    const auto wheelDown = [](QWidget *over) {
        const QPointF at = over->rect().center();
        QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
        return wheel.isAccepted();
    };
    for (QWidget *w = firstRow; w && w != scroll->viewport(); w = w->parentWidget())
        EXPECT_FALSE(wheelDown(w)) << w->objectName().toStdString() << " keeps the wheel";
    for (int i = 0; i < 40 && !totalInView(); ++i)
        wheelDown(scroll->viewport());
    EXPECT_TRUE(totalInView());
}

TEST_F(ReportsOnTheDemo, ReportExportRunsThroughTheRunnerIntoDownloads)
{
    ReportsScreen *screen = openReports();
    auto *buttons = qobject_cast<ExportButtons *>(screen->exportButtons());
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->args().report, QStringLiteral("report_monthly"));
    EXPECT_EQ(buttons->args().params().dump(), R"({"month":"2026-03"})");
    buttons->timing.poll = 10ms;
    buttons->start(QStringLiteral("xlsx"));
    ASSERT_TRUE(waitUntil([&] { return !QDir(platform.downloadsFolder()).entryList(QDir::Files).isEmpty(); }));
    screen->setTab(ReportTab::Aging);
    EXPECT_EQ(screen->exportButtons(), nullptr) << "no export buttons in the tab row of the aging";
}

TEST_F(ReportsOnTheDemo, StaffPayTabShowsTheEmployeesPay)
{
    auto *view = new EmployeePayView(&api, env, QDate(2026, 3, 18));
    showRoot(view);
    ASSERT_TRUE(waitUntil([&] { return view->list()->hasPage(); }));
    EXPECT_GT(view->list()->pageInfo().rows, 0);
}

// The extras sections on the demo.
TEST_F(ReportsOnTheDemo, DebtorsTotalIsWhatTheCustomersOwe)
{
    auto *screen = new DebtorsScreen(&api);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->view() && screen->view()->hasData(); }));
    settle();
    Money owed;
    for (const FakeOrder &o : frame().ledger.orders)
        if (o.open().isPositive())
            owed += o.open();
    auto *total = child<ReportCell>(screen, QStringLiteral("ex-deb-total-debt"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text(), extras::sumText(owed));
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("ex-deb-cut")), nullptr);
    // A filter chip reloads under a new generation.
    const QString before = screen->view()->objectName();
    click(screen, QStringLiteral("ex-f-overdue"));
    EXPECT_NE(screen->view()->objectName(), before);
    ASSERT_TRUE(waitUntil([&] { return screen->view()->hasData(); }));
}

// The bonuses are driven through their icon buttons, as a user does: a button made without its action
// is disabled by the kit and a click on it does nothing.
void pressIcon(QWidget *root, const QString &key)
{
    // A button made in the same pass has no size until its layout runs.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    auto *b = root->findChild<QAbstractButton *>(key);
    ASSERT_NE(b, nullptr) << key.toStdString();
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << key.toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

TEST_F(ReportsOnTheDemo, BonusYearButtonsLoadAnotherYear)
{
    auto *screen = new BonusesScreen(&api, env);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->body() != nullptr; }));
    const int thisYear = screen->year();
    pressIcon(screen, QStringLiteral("ex-bonus-prev"));
    EXPECT_EQ(screen->year(), thisYear - 1);
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("ex-bonus-") + QString::number(thisYear - 1)), nullptr);
    auto *label = screen->findChild<TextLine *>(QStringLiteral("ex-bonus-year"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::number(thisYear - 1));
    pressIcon(screen, QStringLiteral("ex-bonus-next"));
    pressIcon(screen, QStringLiteral("ex-bonus-next"));
    EXPECT_EQ(screen->year(), thisYear + 1);
    EXPECT_EQ(label->text(), QString::number(thisYear + 1));
}

TEST_F(ReportsOnTheDemo, BonusMonthOpensItsOrdersAndShowsAFailedRead)
{
    auto *screen = new BonusesScreen(&api, env);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->body() != nullptr; }));
    settle();
    const std::vector<Json> rows =
        extras::maps(jr::at(jr::at(awaitTask(api.extrasGet(QStringLiteral("/v1/bonuses/monthly"),
                                                             QueryMap{{QStringLiteral("year"),
                                                                       QString::number(screen->year())}})),
                                    "data"),
                            "rows"))
            .value();
    ASSERT_FALSE(rows.empty());
    const Json &row = rows.front();
    const QString month = extras::text(jr::at(row, "month"));
    const QString open = QStringLiteral("ex-bonus-open-") + extras::text(jr::at(row, "user_id")) + u'-' + month;
    BonusesBody *body = screen->body();
    pressIcon(screen, open);
    EXPECT_EQ(body->expanded(), extras::bonusIdentity(row));
    ASSERT_TRUE(waitUntil([&] { return !body->detailLoading(); }));
    EXPECT_EQ(qint64(body->items().size()), jr::i(jr::at(row, "orders")));
    // Pressing the open line's button closes it; a failed read shows its error instead of waiting for ever.
    pressIcon(screen, open);
    EXPECT_FALSE(body->expanded().has_value());
    frame().inject(QStringLiteral("bonuses"), ApiError(QStringLiteral("BOOM"), QStringLiteral("Server xatosi"), 500));
    pressIcon(screen, open);
    ASSERT_TRUE(waitUntil([&] { return !body->detailLoading(); }));
    EXPECT_FALSE(body->detailError().isEmpty());
    settle();
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("ex-bonus-detail-error")), nullptr);
}

// A tap anywhere on a month's line opens it (and a second tap closes it), as its hand cursor says; in
// the opened month each order's bonus stands under "Bonus" and its state under "Received" or
// "Pending", whichever it is, and every amount carries the currency word.
TEST_F(ReportsOnTheDemo, ALineTapOpensTheMonthWithEachFigureUnderItsHeading)
{
    auto *screen = new BonusesScreen(&api, env);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->body() != nullptr; }));
    settle();
    BonusesBody *body = screen->body();
    QWidget *line = nullptr;
    for (QWidget *w : screen->findChildren<QWidget *>())
        if (w->objectName().startsWith(QStringLiteral("ex-bonus-row-")) && w->isVisible()) {
            line = w;
            break;
        }
    ASSERT_NE(line, nullptr) << "the demo has bonus months this year";
    // Opening the month rebuilds the lines: the line is found again by its name afterwards.
    const QString lineName = line->objectName();
    // Clicked where a user clicks: on the month's text, a cell of the line, not its margin.
    ReportCell *monthCell = line->findChild<ReportCell *>();
    ASSERT_NE(monthCell, nullptr);
    QTest::mouseClick(monthCell, Qt::LeftButton, {}, monthCell->rect().center());
    ASSERT_TRUE(body->expanded().has_value()) << "the line itself opens the month";
    ASSERT_TRUE(waitUntil([&] { return !body->detailLoading(); }));
    settle();
    ASSERT_FALSE(body->items().empty());
    const auto heading = [&](const char *key) -> QWidget * {
        for (auto *cell : screen->findChildren<ReportCell *>())
            if (cell->text() == orv::tr(key) && cell->isVisible() &&
                !cell->parentWidget()->objectName().startsWith(QStringLiteral("ex-bonus-detail")))
                return cell;
        return nullptr;
    };
    const auto centreX = [&](QWidget *w) { return w->mapTo(screen, w->rect().center()).x(); };
    QWidget *bonusHead = heading("ex.bonus");
    QWidget *receivedHead = heading("ex.received");
    QWidget *pendingHead = heading("ex.pending");
    ASSERT_TRUE(bonusHead && receivedHead && pendingHead);
    auto *bonus = screen->findChild<ReportCell *>(QStringLiteral("ex-bonus-item-bonus"));
    ASSERT_NE(bonus, nullptr);
    EXPECT_LT(std::abs(centreX(bonus) - centreX(bonusHead)), bonusHead->width() / 2)
        << "the bonus under Bonus";
    EXPECT_TRUE(bonus->text().endsWith(Fmt::currency()));
    for (const char *state : {"ex-bonus-item-received", "ex-bonus-item-pending"})
        if (auto *cell = screen->findChild<ReportCell *>(QString::fromLatin1(state))) {
            QWidget *head = QByteArray(state).endsWith("received") ? receivedHead : pendingHead;
            EXPECT_LT(std::abs(centreX(cell) - centreX(head)), head->width() / 2) << state;
        }
    QWidget *again = screen->findChild<QWidget *>(lineName);
    ASSERT_NE(again, nullptr);
    QTest::mouseClick(again, Qt::LeftButton, {}, QPoint(20, again->height() / 2));
    EXPECT_FALSE(body->expanded().has_value()) << "a second tap closes it";
}

// A year whose books hold no bonus says so, naming the year, instead of "no data".
TEST_F(ReportsOnTheDemo, AYearWithoutBonusesSaysSo)
{
    auto *screen = new BonusesScreen(&api, env);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->body() != nullptr; }));
    const int far = screen->year() - 5;
    while (screen->year() > far)
        pressIcon(screen, QStringLiteral("ex-bonus-prev"));
    const QString expected = orv::tr("ex.bonus.noYear", {{"year", QString::number(far)}});
    EXPECT_TRUE(waitUntil([&] {
        for (TextLine *none : screen->findChildren<TextLine *>(QStringLiteral("ex-bonus-none")))
            if (none->text() == expected && none->isVisible())
                return true;
        return false;
    })) << "the empty year is named";
}

TEST_F(ReportsOnTheDemo, StakeholdersShowTheOwner)
{
    auto *screen = new StakeholdersScreen(&api, env);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->view()->hasData(); }));
    settle();
    auto *table = child<OrvTableBase>(screen, QStringLiteral("ex-stk-table"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 1);
    // The accrual names the period it counts: the year the screen asked for, first to last day.
    auto *period = child<QLabel>(screen, QStringLiteral("ex-stk-period"));
    ASSERT_NE(period, nullptr);
    const int year = clock.now().date().year();
    EXPECT_EQ(period->text(), orv::tr("ex.stk.period", {{"from", Fmt::date(QDate(year, 1, 1))},
                                                         {"to", Fmt::date(QDate(year, 12, 31))}}));
}

// A demo whose extras reads answer what a test gives.
class OddExtrasApi final : public FakeOrvApi
{
public:
    using FakeOrvApi::FakeOrvApi;
    std::function<Json(const QString &path, const QueryMap &query)> answer;
    QStringList asked;
    // The yearly report fails while this is set.
    bool yearlyFails = false;
    QCoro::Task<YearlyReport> yearlyReport(int year) override
    {
        if (yearlyFails)
            throw ApiError(QStringLiteral("BOOM"), QStringLiteral("Server xatosi"), 500);
        co_return co_await FakeOrvApi::yearlyReport(year);
    }
    QCoro::Task<Json> extrasGet(QString path, std::optional<QueryMap> query) override
    {
        asked << path + u'?' + query.value_or(QueryMap()).valueOr(QStringLiteral("page"), QString());
        co_return answer(path, query.value_or(QueryMap()));
    }
};

class ExtrasOnOddAnswers : public PeriodDemoTest
{
protected:
    OddExtrasApi odd{demoOptions(&clock)};
};

TEST_F(ExtrasOnOddAnswers, ADebtorsListCutAtItsPageLimitSaysSo)
{
    odd.answer = [](const QString &, const QueryMap &q) {
        Json rows = Json::array();
        for (int i = 0; i < 100; ++i)
            rows.push_back(Json{{"id", i}, {"name", "D"}, {"debt", 10}});
        Q_UNUSED(q);
        return Json{{"data", rows}, {"meta", {{"total_pages", 120}, {"totals", {{"debt", 120000}, {"customers", 12000}}}}}};
    };
    auto *screen = new DebtorsScreen(&odd);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->view()->hasData(); }, 20000));
    settle();
    EXPECT_EQ(odd.asked.size(), 50) << "at most fifty pages";
    EXPECT_EQ(odd.asked.back(), QStringLiteral("/v1/debtors?50"));
    auto *cut = screen->findChild<InfoBanner *>(QStringLiteral("ex-deb-cut"));
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->text().contains(QStringLiteral("5000")));
    EXPECT_TRUE(cut->text().contains(QStringLiteral("12000")));
}

// The page does not scroll: a short list stands as tall as its lines where the page has room, and
// where it has less, its lines scroll within it; its last line and the total line stay in reach.
TEST_F(ExtrasOnOddAnswers, ADebtorsListKeepsItsLastLineInReachOnAShortPage)
{
    static constexpr int kRows = 11;
    odd.answer = [](const QString &, const QueryMap &) {
        Json rows = Json::array();
        for (int i = 0; i < kRows; ++i)
            rows.push_back(Json{{"id", i}, {"name", "D"}, {"debt", 10}});
        return Json{{"data", rows}, {"meta", {{"totals", {{"debt", 10 * kRows}, {"customers", kRows}}}}}};
    };
    auto *screen = new DebtorsScreen(&odd);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->view()->hasData(); }));
    for (const int height : {1000, 520}) {
        window.resize(1366, height);
        settle();
        auto *table = screen->findChild<OrvTableBase *>(QStringLiteral("ex-deb-table"));
        auto *totalLine = screen->findChild<QWidget *>(QStringLiteral("ex-deb-total"));
        ASSERT_NE(table, nullptr);
        ASSERT_NE(totalLine, nullptr);
        ASSERT_NE(table->builtRow(0), nullptr);
        const int body = table->builtRow(0)->parentWidget()->height();
        const QScrollBar *bar = table->scrollBar();
        const int lines = kRows * table->rowHeight();
        EXPECT_GE(body + (bar->isVisible() ? bar->maximum() : 0), lines) << height;
        if (height == 1000) {
            EXPECT_GE(body, lines) << "room for every line: no scrolling";
        }
        // The page asks no more height than the window has: the list and its total line stand inside it.
        const QRect inWindow(table->mapTo(&window, QPoint(0, 0)), table->size());
        EXPECT_TRUE(window.rect().contains(inWindow)) << height;
        const int bottom = totalLine->mapTo(&window, QPoint(0, totalLine->height())).y();
        EXPECT_LE(bottom, height) << height;
    }
}

TEST_F(ExtrasOnOddAnswers, CellsOfUnexpectedTypesShowADashAndNeverThrow)
{
    odd.answer = [](const QString &path, const QueryMap &) -> Json {
        if (path == u"/v1/debtors")
            return Json::parse(R"({"data":[{"id":"x","name":7,"orders":"many","phone":{},"state":[1],
                "days_overdue":"4","next_due":{},"last_call":"yesterday","next_contact_at":[],"debt":"12 000"},
                3, null],"meta":{"totals":{"debt":"lots","customers":"x"}}})");
        if (path == u"/v1/bonuses/monthly")
            return Json::parse(R"({"data":{"rows":[{"month":7,"user_id":"a","user_name":[],"orders":"3",
                "total":"9","received":{},"pending":null}],"percent":"x"}})");
        return Json::parse(R"({"data":{"stakeholders":[{"id":{},"name":null,"percent":"half","accrued":"1",
            "withdrawn":[],"balance":{}}],"unassigned_withdrawn":"9"}})");
    };
    auto *debtors = new DebtorsScreen(&odd);
    showRoot(debtors);
    ASSERT_TRUE(waitUntil([&] { return debtors->view()->hasData(); }));
    settle();
    auto *sum = debtors->findChild<ReportCell *>(QStringLiteral("ex-deb-total-debt"));
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->text(), extras::sumText(Json(0))) << "a debt that is no number adds nothing";
    auto *bonuses = new BonusesScreen(&odd, env);
    showRoot(bonuses);
    ASSERT_TRUE(waitUntil([&] { return bonuses->body() != nullptr; }));
    settle();
    auto *stakeholders = new StakeholdersScreen(&odd, env);
    showRoot(stakeholders);
    ASSERT_TRUE(waitUntil([&] { return stakeholders->view()->hasData(); }));
    settle();
    EXPECT_EQ(stakeholders->findChild<QWidget *>(QStringLiteral("ex-stk-unassigned")), nullptr);
}

TEST_F(ExtrasOnOddAnswers, AnEmptyBonusMonthShowsItsEmptyState)
{
    odd.answer = [](const QString &path, const QueryMap &) -> Json {
        if (path == u"/v1/bonuses/month")
            return Json::parse(R"({"data":[]})");
        return Json::parse(R"({"data":{"rows":[{"month":"2026-02","user_id":5,"user_name":"A","orders":1,
            "total":10,"received":0,"pending":10}]}})");
    };
    auto *screen = new BonusesScreen(&odd, env);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->body() != nullptr; }));
    screen->body()->toggle(QStringLiteral("5|2026-02"), QStringLiteral("2026-02"), 5);
    ASSERT_TRUE(waitUntil([&] { return !screen->body()->detailLoading(); }));
    settle();
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("ex-bonus-detail-empty")), nullptr);
}

TEST_F(ExtrasOnOddAnswers, ADebtorsPageThatIsNoListFailsTheLoadWithARetry)
{
    odd.answer = [](const QString &, const QueryMap &) { return Json::parse(R"({"data":{"rows":[]}})"); };
    auto *screen = new DebtorsScreen(&odd);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->view()->isLoading(); }));
    EXPECT_FALSE(screen->view()->hasData());
    EXPECT_TRUE(bool(screen->view()->error()));
}

TEST_F(ExtrasOnOddAnswers, AFetchWhoseScreenClosedAsksForNoFurtherPage)
{
    auto owner = std::make_unique<QObject>();
    QPointer<QObject> guard(owner.get());
    odd.answer = [&owner](const QString &, const QueryMap &) {
        owner.reset();
        return Json::parse(R"({"data":[{"id":1,"debt":5}],"meta":{"total_pages":3}})");
    };
    const std::optional<ApiError> e =
        errorOf(fetchDebtors(&odd, QStringLiteral("all"), QString(), guard));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(odd.asked, QStringList({QStringLiteral("/v1/debtors?1")}));
    // Without an owner every page is read.
    odd.asked.clear();
    odd.answer = [](const QString &, const QueryMap &) {
        return Json::parse(R"({"data":[{"id":1,"debt":5}],"meta":{"total_pages":3}})");
    };
    const DebtorsList all = awaitTask(fetchDebtors(&odd, QStringLiteral("all"), QString()));
    EXPECT_EQ(all.fetch.rows.size(), 3u);
    EXPECT_FALSE(all.cut());
}

TEST_F(ExtrasOnOddAnswers, AFailedReportTabShowsItsErrorAndAFailedRefreshKeepsTheReport)
{
    const LoginResult login = awaitTask(odd.login(QStringLiteral("zevardor"), DemoOptions().password, QStringLiteral("PC")));
    odd.setToken(login.token);
    services.api = &odd;
    odd.yearlyFails = true;
    auto *screen = new ReportsScreen(services, &shell);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->monthlyView()->hasData() && !screen->yearlyView()->isLoading(); }));
    EXPECT_FALSE(screen->yearlyView()->hasData());
    EXPECT_TRUE(bool(screen->yearlyView()->error()));
    EXPECT_NE(screen->yearlyView()->stateView(), nullptr) << "the error box with its retry";
    odd.yearlyFails = false;
    awaitTask(finished(screen->yearlyView()->reload()));
    ASSERT_TRUE(screen->yearlyView()->hasData());
    // A refresh that fails keeps the report under the stale-data banner.
    odd.yearlyFails = true;
    screen->setTab(ReportTab::Yearly);
    awaitTask(finished(screen->refresh()));
    settle();
    EXPECT_TRUE(screen->yearlyView()->hasData());
    EXPECT_NE(screen->yearlyView()->staleBanner(), nullptr);
}

} // namespace reports_screen_test
