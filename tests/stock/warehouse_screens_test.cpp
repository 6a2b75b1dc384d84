/*
 * Tests the warehouse screens at two levels. The format tests feed JSON or plain values to the
 * readers and `wh::` helpers and compare the exact text, columns and query fields that come out,
 * without a window. The screen tests build real tabs over the demo services, wait until loading
 * ends, and then look widgets up by object name or ask the tab for its state. Failures are
 * injected into the demo frame under an operation's name, before the request that must meet them
 * starts. Several tests overlap two requests on purpose to prove that only the latest choice
 * shows.
 */
#include "api/api_error.h"
#include "api/json_rules.h"
#include "l10n/l10n.h"
#include "screens/stock/warehouse_reports_screen.h"
#include "screens/stock/wh_format.h"
#include "screens/stock/wh_tabs.h"
#include "screens/stock/wh_widgets.h"
#include "stock_fixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include "widgets/plain_label.h"
#include "widgets/list/orv_table.h"

#include <QTest>

namespace warehouse_screens_test {

using namespace orv;
using namespace orv::test;

// The formatted figures carry the typographic minus U+2212, not the ASCII hyphen, so expected
// texts must be built with it.
const QString kMinus(QChar(0x2212));

TEST(WarehouseFormats, NumbersReadAndPrintAsTheTabsShowThem)
{
    EXPECT_EQ(wh::n(-1234567.891, 2), kMinus + QStringLiteral("1 234 567,89"));
    // A negative zero prints without a sign.
    EXPECT_EQ(wh::n(-0.0), QStringLiteral("0"));
    // Text that is not a number reads as zero, while blanks around a valid number are ignored, as
    // the next check shows.
    EXPECT_EQ(wh::n(whQuantity(Json("abc"))), QStringLiteral("0"));
    EXPECT_EQ(wh::n(whQuantity(Json(" 1500 "))), QStringLiteral("1 500"));
    EXPECT_EQ(wh::n(1234), QStringLiteral("1 234"));
    EXPECT_EQ(wh::q(2.0), QStringLiteral("2"));
    EXPECT_EQ(wh::q(whQuantity(Json("0.50"))), QStringLiteral("0,5"));
    // `wh::q` keeps at most two decimals and drops trailing zeros: 12.346 gives 12,35, 0.50 gives
    // 0,5 and 2.0 gives 2.
    EXPECT_EQ(wh::q(12.346), QStringLiteral("12,35"));
    EXPECT_EQ(wh::q(1234.5), QStringLiteral("1 234,5"));
    // Infinity is refused although a floating-point parser may accept the word; otherwise it would
    // spoil every sum it entered.
    EXPECT_EQ(whQuantity(Json("inf")), 0.0);
    EXPECT_EQ(whQuantity(Json()), 0.0);
}

TEST(WarehouseFormats, ReportCellsAndColumns)
{
    // The key and the value together decide the form. Keys ending in `_g` are divided by 1000, so
    // 1500 shows as 1,50. Amounts get two decimals only when they have a fraction. A timestamp is
    // reformatted only if it carries an offset; without one it stays as it came. Null shows a
    // dash.
    const struct
    {
        const char *key;
        Json value;
        QString want;
    } cells[] = {
        {"amount", Json(0.5), QStringLiteral("0,50")},
        {"amount", Json(12), QStringLiteral("12")},
        {"waste_g", Json(1500), QStringLiteral("1,50")},
        {"used_g", Json(2500), QStringLiteral("2,50")},
        {"amount", Json(1234567), QStringLiteral("1 234 567")},
        {"amount", Json(-1500.5), kMinus + QStringLiteral("1 500,50")},
        {"reason", Json("2026-03-05T10:15:00+05:00"), QStringLiteral("05.03.2026 10:15")},
        {"reason", Json("2026-03-05T10:15:00"), QStringLiteral("2026-03-05T10:15:00")},
        {"reason", Json(), QStringLiteral("—")},
    };
    for (const auto &c : cells)
        EXPECT_EQ(wh::cell(QString::fromLatin1(c.key), c.value), c.want) << c.key << " " << c.value.dump();

    // The two rows hold the same data keys in a different order, and only the first has
    // `material_id` and `sort_key`, which must not become columns.
    const std::vector<Json> rows = {
        Json::parse(R"({"rows_count":3,"material_id":1,"sort_key":"a","amount":5,"note":null,"customer":"A"})"),
        Json::parse(R"({"customer":null,"note":null,"amount":7,"rows_count":1})"),
    };
    std::vector<QString> keys;
    std::vector<bool> numeric;
    for (const wh::Column &c : wh::columns(rows)) {
        keys.push_back(c.key);
        numeric.push_back(c.numeric);
    }
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("customer"), QStringLiteral("amount"), QStringLiteral("note"),
                                          QStringLiteral("rows_count")}));
    // One text that is no number makes a column textual, as "A" does for `customer`. Nulls do not
    // count against it, so `note`, which holds nothing else, still passes as numeric.
    EXPECT_EQ(numeric, (std::vector<bool>{false, true, true, true}));
    // A key without a title of its own is made readable: underscores become spaces and the first
    // letter a capital.
    EXPECT_EQ(wh::head(QStringLiteral("some_new_key")), QStringLiteral("Some new key"));
}

TEST(WarehouseFormats, PeriodsAndReportQueries)
{
    // A period is a year with an optional month; 2024 is a leap year, so February must end on the
    // 29th.
    wh::Period leap{2024, 2};
    EXPECT_EQ(leap.to(), QDate(2024, 2, 29));
    EXPECT_EQ(leap.report(), QStringLiteral("2024-02"));
    wh::Period year{2026, std::nullopt};
    EXPECT_EQ(year.from(), QDate(2026, 1, 1));
    EXPECT_EQ(year.to(), QDate(2026, 12, 31));
    // The ledger is read by the month, so a whole-year period falls back to the month of the day
    // passed in.
    EXPECT_EQ(year.ledgerMonth(QDate(2026, 3, 18)), QStringLiteral("2026-03"));
    const auto [from, to] = year.range();
    EXPECT_EQ(from, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    EXPECT_EQ(to, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    // The range is in local time, so this holds only where the process runs at UTC+5: midnight on
    // 1 January is 19:00 UTC of the day before.
    EXPECT_EQ(from.toUTC().toString(Qt::ISODate), QStringLiteral("2025-12-31T19:00:00Z"));

    // Grouping by month is sent as year and month together, so the same month of two years stays
    // apart. The review queue gets no grouping even when one is chosen.
    const struct
    {
        const char *tab, *group;
        std::optional<QString> want;
    } groups[] = {{"orders", "none", std::nullopt},
                  {"orders", "month", QStringLiteral("year,month")},
                  {"orders", "customer", QStringLiteral("customer")},
                  {"review-queue", "month", std::nullopt}};
    for (const auto &g : groups)
        EXPECT_EQ(wh::reportQuery(QString::fromLatin1(g.tab), QString::fromLatin1(g.group), QStringLiteral("  "), 1, year).groupBy,
                  g.want)
            << g.tab << " " << g.group;
    // A search of blanks only counts as no search.
    EXPECT_TRUE(wh::reportQuery(QStringLiteral("orders"), QStringLiteral("none"), QStringLiteral("  "), 1, year).search.isEmpty());
}

TEST(WarehouseFormats, CategoriesMovementsAndLowStock)
{
    // Four entries give two categories: the one without an id and the bare number 5 are dropped. A
    // numeric id becomes text, and a null name becomes an empty one instead of removing the entry.
    const std::vector<WhCategory> cats = whCategories(Json::parse(
        R"({"data":[{"id":7,"name":{"uz":"Qogʻoz","ru":"Бумага"}},{"name":"no id"},{"id":"x","name":null},5]})"));
    ASSERT_EQ(cats.size(), 2u);
    EXPECT_EQ(cats[0].id, QStringLiteral("7"));
    EXPECT_EQ(cats[0].name, QStringLiteral("Qogʻoz"));
    EXPECT_EQ(cats[1].name, QString());

    LangGuard lang{AppLang::En};
    // The bare 7 in the list is no movement and is skipped, which leaves two rows. The page count
    // "3.9" is cut down to 3, not rounded up.
    const WhMovementsPage page = WhMovementsPage::fromAnswer(Json::parse(
        R"({"data":[{"created_at":"2026-03-01T05:00:00Z","material_code":"A1","material_name":"Mel","direction":"transfer",
                     "quantity":"2.5","unit_price":"4.10","weight_kg":null},
                    {"direction":"in","quantity":"x","weight_kg":1.5}, 7],
            "meta":{"total":2,"total_pages":"3.9"}})"));
    ASSERT_EQ(page.rows.size(), 2u);
    // 2.5 × 4.10 = 10.25.
    EXPECT_EQ(page.rows[0].amount(), Money::parse(u"10.25")) << "the value is the quantity at the price, to the tiyin";
    EXPECT_EQ(page.meta.total, std::optional<qint64>(2));
    EXPECT_EQ(page.meta.totalPages, 3);
    const std::vector<Json> moves = wh::movementRows(page.rows);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(jr::s(jr::at(moves[0], "direction")), QStringLiteral("transfer")) << "an unknown code shows as it came";
    EXPECT_EQ(jr::at(moves[0], "amount"), Json("10.25")) << "money goes as exact decimal text";
    EXPECT_EQ(wh::cell(QStringLiteral("amount"), jr::at(moves[0], "amount")), QStringLiteral("10,25"));

    // A unit price with more decimals than a tiyin shows rounded as the supplies round it, half away
    // from zero, never through a binary real (1.005 is 1.00499… as a double).
    const struct
    {
        const char *price;
        const char *shown;
    } prices[] = {{"1.005", "1,01"}, {"2.675", "2,68"}, {"10.004", "10"}, {"0.125", "0,13"}};
    for (const auto &c : prices) {
        WhMovement m;
        m.quantity = 1;
        // Parsed from text as a decimal; going through a double would lose the exact half that the
        // rounding depends on.
        m.unitPrice = *DecimalNumber::parse(QString::fromLatin1(c.price));
        const std::vector<Json> row = wh::movementRows({m});
        // 10.004 rounds to 10.00 and then shows as 10, because a cell without a fraction drops its
        // decimals.
        EXPECT_EQ(wh::cell(QStringLiteral("unit_price"), jr::at(row[0], "unit_price")),
                  QString::fromUtf8(c.shown))
            << c.price;
    }
    const std::vector<wh::Column> cols = wh::columns(moves);
    const auto price =
        std::find_if(cols.begin(), cols.end(), [](const wh::Column &c) { return c.key == u"unit_price"; });
    // Stops here if the column is absent, since the next line dereferences the iterator.
    ASSERT_NE(price, cols.end());
    EXPECT_TRUE(price->numeric) << "a money column stays a figure column";
    // An unknown weight leaves its key out of the row, so it cannot be taken for a weight of zero.
    EXPECT_FALSE(moves[0].contains("weight_kg"));
    // A known direction code is translated, here to English because of the guard above; "transfer"
    // has no translation and stayed as it was.
    EXPECT_EQ(jr::s(jr::at(moves[1], "direction")), QStringLiteral("In"));
    EXPECT_DOUBLE_EQ(jr::d(jr::at(moves[1], "weight_kg")), 1.5);

    // Stock exactly at the minimum is already low: 10 against 10 is, 10.5 is not. A minimum of
    // zero means none is set, so even −3 does not count as low. Numbers sent as text compare as
    // numbers, since as text "2" would sort after "10".
    const struct
    {
        const char *row;
        bool low;
    } lows[] = {{R"({"min_stock":10,"close_q":10})", true},
                {R"({"min_stock":10,"close_q":10.5})", false},
                {R"({"min_stock":0,"close_q":-3})", false},
                {R"({"min_stock":"10","close_q":"2"})", true}};
    for (const auto &l : lows) {
        // Wraps the single row in the server's `data.rows` envelope, so the test goes through the
        // same reader as a real answer.
        const WhLedgerPage ledger = WhLedgerPage::fromAnswer(Json{{"data", Json{{"rows", Json::array({Json::parse(l.row)})}}}});
        ASSERT_EQ(ledger.rows.size(), 1u);
        EXPECT_EQ(ledger.rows[0].isLow(), l.low) << l.row;
    }
}

TEST(WarehouseFormats, SumsAreReadAndWrittenExactly)
{
    // Sums the server writes as text keep every tiyin however large; the screens write whole soʻm,
    // halves away from zero, as they write any figure, and a report cell keeps the tiyin.
    const struct
    {
        // The first amount lies beyond 2^53, where a double no longer holds every whole number,
        // let alone the .49. The pair −0.50 and −0.49 marks the rounding edge: one becomes −1, the
        // other 0 without a minus sign, while the cell form keeps both exactly.
        Json value;
        const char *whole;
        const char *cell;
    } cases[] = {
        {Json("12345678901234567.49"), "12 345 678 901 234 567", "12 345 678 901 234 567,49"},
        {Json("0.50"), "1", "0,50"},
        {Json("-0.50"), "\u22121", "\u22120,50"},
        {Json("-0.49"), "0", "\u22120,49"},
        {Json(1500), "1 500", "1 500"},
        {Json("abc"), "0", "0"},
        {Json(), "0", "0"},
    };
    for (const auto &c : cases) {
        const Money m = whAmount(c.value);
        EXPECT_EQ(wh::n(m), QString::fromUtf8(c.whole)) << c.value.dump();
        EXPECT_EQ(wh::sum(m), QString::fromUtf8(c.cell)) << c.value.dump();
    }
    // Text and plain numbers are mixed on purpose, as `in` and `out` of the flow show; both must
    // read to the same exact money. The stray "x" among the days is skipped, so one day remains.
    const WhDashboard d = WhDashboard::fromAnswer(Json::parse(
        R"({"data":{"stock":{"value":"90071992547409931.01","materials":"12"},"flow":{"in":"0.10","out":0.2},
            "daily":[{"date":"2026-03-01","in":"5"},"x"],"top_out":[{"name":"Mel","value":"7.07","qty":"2.5","unit":"kg"}]}})"));
    EXPECT_EQ(d.stock.value, Money::parse(u"90071992547409931.01"));
    EXPECT_EQ(d.stock.materials, 12);
    // As doubles, 0.1 + 0.2 is slightly more than 0.3, so this equality holds only if each value
    // becomes money before the addition.
    EXPECT_EQ(d.flow.in + d.flow.out, Money::parse(u"0.30")) << "no binary fraction creeps into a sum";
    ASSERT_EQ(d.daily.size(), 1u);
    EXPECT_EQ(d.daily[0].in, Money::som(5));
    ASSERT_EQ(d.topOut.size(), 1u);
    EXPECT_DOUBLE_EQ(d.topOut[0].qty, 2.5);
    EXPECT_EQ(d.topOut[0].value, Money::parse(u"7.07"));
}

TEST(WarehouseFormats, TheDailyReadoutNamesTheHoveredDay)
{
    LangGuard lang{AppLang::Uz};
    WhDailyChart chart({{QStringLiteral("2024-03-06"), 0, 0}, {QStringLiteral("2024-03-07"), 500, 2000}},
                       orv::tr("wh.kirim"), orv::tr("wh.chiqim"));
    // No day is hovered at first, so there is nothing to read out.
    EXPECT_EQ(chart.readout(), QString());
    chart.setHovered(1);
    EXPECT_EQ(chart.readout(), QStringLiteral("07.03: Kirim 500 · Chiqim 2 000"));
    // An index past the last of the two days reads as no hover, and the text of the earlier day
    // goes away.
    chart.setHovered(5);
    EXPECT_EQ(chart.readout(), QString());
    // The scale is the largest single value among both series, here the 2000 going out.
    EXPECT_DOUBLE_EQ(chart.scale(), 2000);
    WhDailyChart zeros({{QStringLiteral("2024-03-06"), 0, 0}}, QString(), QString());
    // With only zero values the scale falls back to 1, so it can still serve as a divisor.
    EXPECT_DOUBLE_EQ(zeros.scale(), 1);
}

class WarehouseOnScreen : public StockDemoTest
{
protected:
    // Builds the report screen over the fixture's services, makes it the root of the window and
    // lets pending work settle, so each test begins from a shown screen.
    WarehouseReportsScreen *open()
    {
        auto *screen = new WarehouseReportsScreen(services);
        showRoot(screen);
        settle();
        return screen;
    }
};

TEST_F(WarehouseOnScreen, ALateAnswerOfAnotherTabNeverShows)
{
    WarehouseReportsScreen *screen = open();
    screen->setTab(QStringLiteral("stock-balance"));
    // Called straight after the first choice, with no wait in between, so the request for the
    // balance is still open when the orders are asked for.
    screen->setTab(QStringLiteral("orders"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    settle();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(screen->rows().empty());
    for (const Json &r : screen->rows())
        EXPECT_TRUE(r.contains("order_number")) << r.dump();
}

TEST_F(WarehouseOnScreen, AFailedReportShowsItsErrorAndTheRetryLoadsAgain)
{
    WarehouseReportsScreen *screen = open();
    // Injected before `setTab`, which starts the request that has to fail. The failure is used up
    // by that one request, so the retry below succeeds with nothing to remove.
    lossy.frame().inject(QStringLiteral("warehouseReport"), ApiError(QStringLiteral("FORBIDDEN"), QString(), 403));
    screen->setTab(QStringLiteral("stock-balance"));
    ASSERT_TRUE(waitUntil([&] { return screen->hasError(); }));
    settle();
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("whr-error")), nullptr);
    click(screen, QStringLiteral("whr-error-retry"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && !screen->hasError(); }));
    settle();
    EXPECT_FALSE(screen->rows().empty());
    // The valuation block belongs to this report's normal view, so finding it shows that the
    // content has replaced the error.
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("whr-valuation")), nullptr);
}

TEST_F(WarehouseOnScreen, TheMovementJournalOfAWholeYearHasNoMonthCards)
{
    WarehouseReportsScreen *screen = open();
    screen->setTab(QStringLiteral("movements"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_TRUE(screen->movementTotals().has_value()) << "a chosen month brings its totals";
    // No month means the whole year. The totals must then be cleared, not left over from the month
    // shown before, while the journal's rows still load.
    screen->setPeriod(2026, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    settle();
    EXPECT_FALSE(screen->movementTotals().has_value());
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("whr-kpi-open_s")), nullptr);
    EXPECT_FALSE(screen->rows().empty());
}

TEST_F(WarehouseOnScreen, TheOrdersPanelShowsOnlyTheLastChosenOrder)
{
    WhOrdersTab tab(services, QDate(2026, 3, 1), QDate(2026, 3, 18), QString());
    ASSERT_TRUE(waitUntil([&] { return !tab.isBusy(); }));
    const std::vector<WhOrderUsageRow> rows = tab.data().rows;
    ASSERT_GE(rows.size(), 2u);
    auto first = tab.show(rows[0]);
    // Both details are requested before either is awaited. Whichever answer arrives last, the
    // panel must end with the second order.
    auto second = tab.show(rows[1]);
    awaitTask(finished(std::move(first)));
    awaitTask(finished(std::move(second)));
    ASSERT_TRUE(tab.detail().has_value());
    EXPECT_EQ(tab.selected()->orderId, rows[1].orderId);
    // Reads the same order straight from the demo API, as the reference for what the panel should
    // hold.
    const WhOrderDetail own = awaitTask(lossy.warehouseOrderUsage(rows[1].orderId));
    // Equal lengths are asserted first, because the loop indexes both lists with the same counter.
    ASSERT_EQ(tab.detail()->movements.size(), own.movements.size());
    for (std::size_t i = 0; i < own.movements.size(); ++i) {
        EXPECT_EQ(tab.detail()->movements[i].at, own.movements[i].at);
        EXPECT_EQ(tab.detail()->movements[i].value, own.movements[i].value);
    }

    // Closed while the detail loads: the late answer opens nothing.
    auto late = tab.show(rows[0]);
    // Closing clears the choice while the request is still running; awaiting it afterwards makes
    // sure its answer has really come in before the checks.
    tab.closePanel();
    awaitTask(finished(std::move(late)));
    EXPECT_FALSE(tab.selected().has_value());
    EXPECT_FALSE(tab.detail().has_value());
}

// A tap on an order's line marks that line as chosen (and only it) while its panel is open; closing
// the panel takes the mark away.
TEST_F(WarehouseOnScreen, TheChosenOrderLineIsMarked)
{
    auto *tab = new WhOrdersTab(services, QDate(2026, 3, 1), QDate(2026, 3, 18), QString());
    showRoot(tab);
    ASSERT_TRUE(waitUntil([&] { return !tab->isBusy(); }));
    settle();
    const std::vector<WhOrderUsageRow> rows = tab->data().rows;
    ASSERT_GE(rows.size(), 2u);
    // Finds the line by its object name at each use, so the checks after the click and after
    // closing do not depend on a widget pointer taken earlier.
    const auto line = [&](const WhOrderUsageRow &r) {
        return tab->findChild<QWidget *>(QStringLiteral("who-row-") + r.orderIdText);
    };
    QWidget *second = line(rows[1]);
    ASSERT_NE(second, nullptr);
    // Clicks near the left edge at half height, a real mouse event on the line itself instead of a
    // call to `show`.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(10, second->height() / 2));
    // Waits for the detail as well as the choice, since the detail needs an answer of its own.
    ASSERT_TRUE(waitUntil([&] { return tab->selected().has_value() && tab->detail().has_value(); }));
    settle();
    for (std::size_t i = 0; i < 2; ++i) {
        QWidget *w = line(rows[i]);
        ASSERT_NE(w, nullptr);
        // Only the second line, index 1, may be marked. A line without the property also reads as
        // false, so unmarked lines need not set it.
        EXPECT_EQ(w->property("selected").toBool(), i == 1) << i;
    }
    tab->closePanel();
    settle();
    EXPECT_FALSE(line(rows[1])->property("selected").toBool());
}

TEST_F(WarehouseOnScreen, AFailedTabShowsItsRetryAndANewSearchStartsAtPageOne)
{
    // Must come before the tab is built, because the tab starts loading by itself on construction.
    lossy.frame().inject(QStringLiteral("warehouseStockLedger"), ApiError(QStringLiteral("FORBIDDEN"), QString(), 403));
    WhProductsTab tab(services, QStringLiteral("2026-03"), QString(), std::nullopt, true);
    showRoot(new QWidget);
    ASSERT_TRUE(waitUntil([&] { return tab.hasFailed(); }));
    settle();
    EXPECT_NE(tab.findChild<QWidget *>(QStringLiteral("wh-error")), nullptr);
    // New inputs start a fresh load without the retry button, and that load must also clear the
    // failed state.
    tab.setInputs(QStringLiteral("2026-03"), QStringLiteral("Mel"), std::nullopt, true);
    ASSERT_TRUE(waitUntil([&] { return !tab.isBusy() && !tab.hasFailed(); }));
    EXPECT_EQ(tab.pageNumber(), 1);
    for (const WhLedgerRow &r : tab.data().rows)
        EXPECT_TRUE(r.name.contains(QStringLiteral("Mel"), Qt::CaseInsensitive));
}

TEST_F(WarehouseOnScreen, AFailedReadShowsTheServersRefusalUnderItsLine)
{
    // Each tab and the report screen, refused once: the error view says what the server said (its
    // message, else the text of its code), never only the generic line; the retry then loads.
    const ApiError forbidden(QStringLiteral("FORBIDDEN"), QString(), 403);
    // Has the same code as `forbidden` but brings a message, so this pair shows that the server's
    // own words win over the text of the code.
    const ApiError worded(QStringLiteral("FORBIDDEN"), QStringLiteral("Ombor hisobotlari yopiq"), 403);
    const struct
    {
        const char *operation;
        ApiError error;
        QString want;
    } cases[] = {
        {"warehouseDashboard", forbidden, orv::tr("c.err.FORBIDDEN")},
        {"warehouseStockLedger", worded, QStringLiteral("Ombor hisobotlari yopiq")},
        {"warehouseOrdersUsage", ApiError(QStringLiteral("NETWORK"), QString()), orv::tr("c.err.NETWORK")},
        {"warehouseReport", forbidden, orv::tr("c.err.FORBIDDEN")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operation);
        const QString operation = QString::fromLatin1(c.operation);
        lossy.frame().inject(operation, c.error);
        // Owned by the loop body, so each view is destroyed before the next case injects its
        // failure.
        std::unique_ptr<QWidget> view;
        QString key = QStringLiteral("wh-error");
        if (operation == QLatin1String("warehouseDashboard"))
            view = std::make_unique<WhDashboardTab>(services, QDate(2026, 3, 1), QDate(2026, 3, 18), std::nullopt);
        else if (operation == QLatin1String("warehouseStockLedger"))
            view = std::make_unique<WhProductsTab>(services, QStringLiteral("2026-03"), QString(), std::nullopt, true);
        else if (operation == QLatin1String("warehouseOrdersUsage"))
            view = std::make_unique<WhOrdersTab>(services, QDate(2026, 3, 1), QDate(2026, 3, 18), QString());
        else {
            auto screen = std::make_unique<WarehouseReportsScreen>(services);
            // The tabs load on construction, but the screen needs this report chosen to send the
            // operation that was set to fail.
            screen->setTab(QStringLiteral("stock-balance"));
            view = std::move(screen);
            // The report screen names its error widgets with another prefix; the text label and
            // the retry button derive their names from it.
            key = QStringLiteral("whr-error");
        }
        view->resize(1100, 700);
        view->show();
        const QString textKey = key + QStringLiteral("-text");
        // The label is the one sign of failure that the tabs and the screen have in common, so the
        // wait looks for it and not for a state flag.
        ASSERT_TRUE(waitUntil([&] { return view->findChild<PlainLabel *>(textKey) != nullptr; }));
        EXPECT_EQ(view->findChild<PlainLabel *>(textKey)->text(), c.want);
        // The cast gives null for the report screen, which is not a tab and reports errors through
        // `hasError`.
        if (auto *tab = qobject_cast<WhTabBase *>(view.get())) {
            EXPECT_TRUE(tab->hasFailed());
        }
        click(view.get(), key + QStringLiteral("-retry"));
        ASSERT_TRUE(waitUntil([&] {
            if (auto *tab = qobject_cast<WhTabBase *>(view.get()))
                return !tab->isBusy() && !tab->hasFailed();
            // A static cast is enough here: in these cases a view that is no tab can only be the
            // report screen.
            auto *screen = static_cast<WarehouseReportsScreen *>(view.get());
            return !screen->isLoading() && !screen->hasError();
        }));
        settle();
        // The error view must be gone from the widget tree, not just hidden behind the loaded
        // content.
        EXPECT_EQ(view->findChild<QWidget *>(key), nullptr);
    }
}

TEST_F(WarehouseOnScreen, TheProductsTableFitsBesideTheRailWithItsGroupTitles)
{
    // 1366 px less the rail, in Russian: the table shares the width, nothing scrolls
    // sideways, no figure is cut, and each group title stands over its quantity and amount.
    L10n::setLang(AppLang::Ru);
    // 1366 − 68 leaves 1298 px for the screen.
    window.resize(1366 - 68, 800);
    auto *screen = new WarehouseReportsScreen(services);
    showRoot(screen);
    screen->setTab(QStringLiteral("products"));
    ASSERT_TRUE(waitUntil([&] {
        auto *t = qobject_cast<WhTabBase *>(screen->hosted());
        // The hosted widget may not be a tab yet, so the cast is checked first. Waiting for a row
        // as well makes sure there is something to measure.
        return t && !t->isBusy() && screen->findChild<QWidget *>(QStringLiteral("whp-row-1")) != nullptr;
    }));
    settle();
    auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("wh-ledger-scroll"));
    ASSERT_NE(scroll, nullptr);
    // A scroll bar whose maximum is 0 has nowhere to go, so the content fits the width.
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the table scrolls sideways";
    auto *table = screen->findChild<OrvTableBase *>(QStringLiteral("wh-ledger"));
    ASSERT_NE(table, nullptr);
    // Column positions are worked out from the table's own column data and current width, so the
    // titles are compared with the real layout and not with fixed pixels.
    const std::vector<ColumnSpan> spans = OrvTableBase::spans(table->columnInfos(), table->width());
    // The last group starts at column 11 and also covers 12, so 13 columns are needed for the
    // indexing below to stay in range.
    ASSERT_EQ(spans.size(), 13u);
    for (const int first : {5, 7, 9, 11}) {
        auto *title = screen->findChild<QWidget *>(QStringLiteral("wh-ledger-group-") + QString::number(first));
        ASSERT_NE(title, nullptr) << first;
        // Both corners are mapped into the screen's coordinates; their difference is the title's
        // offset from the table's left edge, which is what the spans are measured from.
        const int left = title->mapTo(screen, QPoint(0, 0)).x() - table->mapTo(screen, QPoint(0, 0)).x();
        EXPECT_EQ(left, spans[std::size_t(first)].x) << first;
        // The right edge must meet the end of the group's second column, so the title covers the
        // quantity and the amount together.
        EXPECT_EQ(left + title->width(), spans[std::size_t(first) + 1].x + spans[std::size_t(first) + 1].width) << first;
    }
    for (const QString &key : {QStringLiteral("whp-row-1"), QStringLiteral("whp-row-11")}) {
        QWidget *row = screen->findChild<QWidget *>(key);
        ASSERT_NE(row, nullptr) << key.toStdString();
        for (auto *cell : row->findChildren<PlainLabel *>()) {
            // Only texts that begin with a digit are measured. Names and dashes are passed over.
            if (!cell->text().isEmpty() && cell->text().at(0).isDigit()) {
                // The size hint is the width the label wants for its whole text; anything narrower
                // would cut the figure.
                EXPECT_GE(cell->width(), cell->sizeHint().width()) << cell->text().toStdString() << " is cut";
            }
        }
    }
}

} // namespace warehouse_screens_test
