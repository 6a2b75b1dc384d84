/*
 * Checks how the stock screen turns server answers into figures, first as plain functions and then
 * on the live screen. The rule tests feed hand-written JSON, much of it uneven, and compare the
 * parsed records and printed texts. The demo tests open the screen for March 2026, change months
 * or inject a refusal, and check that figures of another month or a failed load are not passed off
 * as current data. They share the fixture's demo server, whose injected errors must be set before
 * the load that is to meet them.
 */
#include "api/api_error.h"
#include "api/json_rules.h"
#include "l10n/l10n.h"
#include "money/format.h"
#include "money/number_text.h"
#include "screens/stock/stock_overview_panel.h"
#include "screens/stock/stock_rules.h"
#include "screens/stock/stock_screen.h"
#include "stock_fixture.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"

#include <QTimer>

#include <algorithm>

namespace stock_value_test {

using namespace orv;
using namespace orv::test;

// The currency word of the language on screen, after a space.
QString cur()
{
    // The currency word is asked for at each call, so the expected text follows the language set
    // at that moment.
    return u' ' + Fmt::currency();
}

QString nbsp(const char *text)
{
    // Groups of digits are parted by a no-break space, which looks like a plain one in source;
    // writing "1 234" and converting it keeps the expected values readable.
    return QString::fromUtf8(text).replace(u' ', QChar(0x00A0));
}

TEST(StockRules, QuantitiesAmountsAndCostingRead)
{
    // Whole quantities print without decimals and others with two after a comma, so 2.5 reads
    // "2,50"; the minus sign stays in front of the grouped digits.
    EXPECT_EQ(stockQty(12), QStringLiteral("12"));
    EXPECT_EQ(stockQty(1234), nbsp("1 234"));
    EXPECT_EQ(stockQty(2.5), QStringLiteral("2,50"));
    EXPECT_EQ(stockQty(-5), QStringLiteral("-5"));
    EXPECT_EQ(stockQty(-0.25), QStringLiteral("-0,25"));
    EXPECT_EQ(stockQty(-1234), nbsp("-1 234"));

    // Amounts are cut to whole units, not rounded: 12345.67 gives 12 345. Null and unreadable text
    // give 0. The 24-digit amount is beyond a 64-bit integer and a double's precision, so its
    // digits must be carried exactly.
    EXPECT_EQ(overviewAmount(Json(12345.67)), nbsp("12 345") + cur());
    EXPECT_EQ(overviewAmount(Json(-5)), QStringLiteral("-5") + cur());
    EXPECT_EQ(overviewAmount(Json()), QStringLiteral("0") + cur());
    EXPECT_EQ(overviewAmount(Json("abc")), QStringLiteral("0") + cur());
    EXPECT_EQ(overviewAmount(Json("123456789012345678901234")), nbsp("123 456 789 012 345 678 901 234") + cur());

    // The first figure above zero makes the state provisional. With it at zero, a third figure of
    // 2 means awaiting, and 0 with some allocations means reconciled. A second figure of 0.0004
    // does not stand out while 0.0006 does, so the cut-off lies between them. Four zeros read like
    // no usage at all.
    const struct
    {
        std::optional<MaterialUsage> usage;
        const char *state;
        bool standsOut;
    } cases[] = {
        {std::nullopt, "none", false},
        {MaterialUsage{10, 0, 2, 1}, "provisional", true},
        {MaterialUsage{0, 0, 2, 1}, "awaiting_reconciliation", false},
        {MaterialUsage{0, 0.0004, 0, 3}, "reconciled", false},
        {MaterialUsage{0, 0.0006, 0, 3}, "reconciled", true},
        {MaterialUsage{0, 0, 0, 0}, "none", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(costingState(c.usage), QString::fromLatin1(c.state)) << c.state;
        if (c.usage) {
            EXPECT_EQ(usageStandsOut(*c.usage), c.standsOut) << c.state;
        }
    }
}

TEST(StockRecords, TheOverviewReadsOnceAndPrintsAsTheAnswerDid)
{
    // An amount read into Money prints as the answer's own figure did: whole soʻm, the sign kept
    // only where a whole soʻm is left, anything unreadable as zero.
    const Json amounts[] = {Json(12345.67), Json(-5), Json(), Json("abc"), Json("123456789012345678901234"),
                            Json("1.005"), Json("-0.40"), Json("-12.999"), Json(true), Json::array()};
    // Each amount is printed twice, once through Money and once straight from the JSON, and the
    // two texts must agree; the failing amount is named by its dump.
    for (const Json &a : amounts)
        EXPECT_EQ(overviewAmount(whAmount(a)), overviewAmount(a)) << a.dump();
    EXPECT_EQ(whAmount(Json("150000.25")), Money::parse(u"150000.25"));

    // Several parts of this answer have the wrong shape: "today" is a text, the year's "net_out"
    // is a word, "to_orders" is a number in quotes, and one order is a bare 5. "defect" and "to"
    // are absent.
    const Json data = Json::parse(R"({"stock_now": {"value": "2500000.50", "materials": 12, "materials_in_stock": 9},
        "today": "not a section", "year": {"in": 700, "net_out": "x"},
        "range": {"in": 10, "out": 20.5, "to_orders": "3", "net_out": 20.5},
        "from": "2026-03-01", "orders": [{"order": "B-7 — Anvar", "value": "99.10"}, 5]})");
    const StockOverview o = StockOverview::fromJson(data);
    EXPECT_TRUE(o.hasStockNow);
    EXPECT_EQ(o.stockValue, Money::parse(u"2500000.50"));
    EXPECT_EQ(o.materials, QStringLiteral("12"));
    EXPECT_EQ(o.materialsInStock, QStringLiteral("9"));
    // A section or figure that cannot be read becomes zero money instead of failing the whole
    // overview.
    EXPECT_EQ(o.todayNetOut, Money());
    EXPECT_EQ(o.yearIn, Money::som(700));
    EXPECT_EQ(o.yearNetOut, Money());
    EXPECT_EQ(o.range.out, Money::parse(u"20.50"));
    EXPECT_EQ(o.range.toOrders, Money::som(3));
    EXPECT_EQ(o.range.defect, Money());
    EXPECT_EQ(o.from, QStringLiteral("2026-03-01"));
    EXPECT_EQ(o.to, QString());
    // The bare 5 is dropped, leaving the one real order.
    ASSERT_EQ(o.orders.size(), 1u);
    EXPECT_EQ(o.orders[0].order, QStringLiteral("B-7 — Anvar"));
    EXPECT_EQ(o.orders[0].value, Money::parse(u"99.10"));
    // This flag tells an answer without the stock section apart from a stock worth nothing.
    EXPECT_FALSE(StockOverview::fromJson(Json::object()).hasStockNow);

    const std::vector<MaterialRequestRow> rows = materialRequestRows(Json::parse(
        R"([{"id": 7, "number": "ZT-7", "doc_date": "2026-03-10T05:00:00Z", "order_number": null,
             "status_label": "Qabul qilindi", "items_count": 3}, "x", {"id": "8", "order_number": "B-9"}])"));
    // The text "x" is skipped, while the object with only an id and an order number is kept.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 7);
    EXPECT_EQ(rows[0].day, QStringLiteral("2026-03-10"));
    EXPECT_FALSE(rows[0].orderNumber.has_value());
    EXPECT_EQ(rows[0].itemsCount, 3);
    EXPECT_EQ(rows[0].itemsCountText, QStringLiteral("3"));
    // An id sent as the text "8" is accepted here and read as a number, unlike the material ids of
    // the consumption report below.
    EXPECT_EQ(rows[1].id, 8);
    EXPECT_EQ(rows[1].idText, QStringLiteral("8"));
    EXPECT_EQ(rows[1].orderNumber, std::optional<QString>(QStringLiteral("B-9")));
    EXPECT_EQ(rows[1].day, QString());
}

TEST(StockRules, TheConsumptionReportReadsByMaterial)
{
    // Of these four rows, two carry the numeric id 7, one has its id as text and one has none, so
    // a single material is left.
    const Json answer = Json::parse(R"({"data":{"rows":[
        {"material_id":7,"assumed_use_g":"12.5","unresolved_g":null,"open_count":2.9,"allocations":"4"},
        {"material_id":"8","assumed_use_g":1},
        {"assumed_use_g":1},
        {"material_id":7,"assumed_use_g":0,"allocations":1}]}})");
    const MaterialUsageMap usage = usageFromReport(WhReportPage::fromAnswer(answer).rows);
    ASSERT_EQ(usage.size(), 1) << "rows without a numeric id are skipped";
    // Replacing means no adding up: the grams are 0 and not 12.5, and the allocations 1 and not 5.
    EXPECT_DOUBLE_EQ(usage.value(7).assumedGrams, 0) << "a later row replaces the earlier one";
    EXPECT_EQ(usage.value(7).allocations, 1);
    // A report of another shape is no report: never a month without usage.
    EXPECT_THROW(WhReportPage::fromAnswer(Json::parse(R"({"data":[]})")), ApiError);
    EXPECT_THROW(WhReportPage::fromAnswer(Json::parse(R"({"data":{"rows":{}}})")), ApiError);
    // A missing "rows" key is a valid empty report, whereas rows of the wrong type are refused.
    EXPECT_TRUE(WhReportPage::fromAnswer(Json::parse(R"({"data":{}})")).rows.empty());
}

TEST(StockRules, CountsTakeTheirLanguagesForm)
{
    const struct
    {
        const char *forms;
        qint64 n;
        const char *want;
    } cases[] = {
        {"{n} order|{n} orders", 1, "1 order"},        {"{n} order|{n} orders", 2, "2 orders"},
        {"{n} заказ|{n} заказа|{n} заказов", 21, "21 заказ"}, {"{n} заказ|{n} заказа|{n} заказов", 3, "3 заказа"},
        {"{n} заказ|{n} заказа|{n} заказов", 12, "12 заказов"}, {"{n} ta zakaz", 5, "5 ta zakaz"},
    };
    for (const auto &c : cases) {
        // The number is put into every form first, so pluralOf only picks one of the finished
        // texts parted by a bar. 21 takes the first Russian form, 3 the second and 12 the third; a
        // text with one form is used as it is.
        QString forms = QString::fromUtf8(c.forms);
        forms.replace(QStringLiteral("{n}"), QString::number(c.n));
        EXPECT_EQ(pluralOf(c.n, forms), QString::fromUtf8(c.want)) << c.forms;
    }
    // The month preset ends on the given day, not on the last day of the month.
    EXPECT_EQ(overviewPreset(QStringLiteral("month"), QDate(2026, 3, 15)),
              std::make_pair(QDate(2026, 3, 1), QDate(2026, 3, 15)));
    EXPECT_EQ(overviewPreset(QStringLiteral("year"), QDate(2026, 3, 15)).first, QDate(2026, 1, 1));
}

// A usage map as comparable text: each material's figures in id order.
QString usageText(const MaterialUsageMap &usage)
{
    // Sorting makes equal maps give equal texts whatever order the keys come in. Figures of 12.5,
    // 0, 2 and 4 for material 7 give "7:12.5/0/2/4", and an empty map gives an empty text.
    QList<qint64> ids = usage.keys();
    std::sort(ids.begin(), ids.end());
    QStringList out;
    for (const qint64 id : ids) {
        const MaterialUsage &u = usage.value(id);
        out << QStringLiteral("%1:%2/%3/%4/%5").arg(id).arg(u.assumedGrams).arg(u.unresolvedGrams).arg(u.openCount).arg(u.allocations);
    }
    return out.join(u' ');
}

// The demo whose consumption reports can be held, so an answer can arrive after the month changed.
class StockOnDemo : public StockDemoTest
{
protected:
    // Returns only after the list page and the usage month are there, since they may arrive apart.
    // EXPECT is used because an ASSERT cannot leave a function that returns a value.
    StockScreen *open()
    {
        auto *screen = new StockScreen(services);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->list() && screen->list()->page() && screen->usageMonth(); }));
        settle();
        return screen;
    }
};

TEST_F(StockOnDemo, TheUsageColumnsShowTheShownMonthOnly)
{
    StockScreen *screen = open();
    EXPECT_EQ(*screen->usageMonth(), QStringLiteral("2026-03"));
    EXPECT_FALSE(screen->usage().isEmpty());
    const QString march = usageText(screen->usage());
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("stk-costing")), nullptr);

    // A month step blanks the usage at once; its own usage comes with the new list.
    screen->setMonth(2026, 2);
    // There is no wait between the month change and these checks, so the old figures must go
    // within setMonth itself.
    EXPECT_TRUE(screen->usage().isEmpty());
    EXPECT_FALSE(screen->usageMonth().has_value());
    ASSERT_TRUE(waitUntil([&] { return screen->usageMonth() == QStringLiteral("2026-02"); }));
    EXPECT_NE(usageText(screen->usage()), march) << "February shows its own movements, not March's";
}

TEST_F(StockOnDemo, ALateUsageAnswerOfAnotherMonthIsDropped)
{
    StockScreen *screen = open();
    const QString march = usageText(screen->usage());
    ASSERT_FALSE(march.isEmpty());
    // Going to February first makes the later step back to March a real change.
    screen->setMonth(2026, 2);
    // March's load starts, then the month changes before its answer is applied.
    auto late = [](StockScreen *s) -> QCoro::Task<> {
        // The screen is a parameter, so the coroutine keeps the pointer in its own frame.
        co_await s->loadUsage();
    };
    screen->setMonth(2026, 3);
    // The task starts at once, while March is the shown month, and the next line moves to January
    // before the test waits for the answer.
    auto first = late(screen);
    screen->setMonth(2026, 1);
    awaitTask(finished(std::move(first)));
    settle();
    // The check does not ask that January has arrived, only that March's late answer did not take
    // its place.
    EXPECT_NE(screen->usageMonth(), std::optional<QString>(QStringLiteral("2026-03")));
    EXPECT_NE(usageText(screen->usage()), march) << "March's usage never stands under January";
}

TEST_F(StockOnDemo, TheOverviewPanelShowsTheBooksAndAnErrorAsAnError)
{
    StockScreen *screen = open();
    StockOverviewPanel *panel = screen->overviewPanel();
    ASSERT_TRUE(waitUntil([&] { return panel->overview().has_value(); }));
    EXPECT_FALSE(panel->requests().empty());
    panel->setExpanded(true);
    settle();
    EXPECT_NE(panel->findChild<QWidget *>(QStringLiteral("sov-requests")), nullptr);

    const Money valueBefore = panel->overview()->stockValue;

    // The server refuses the overview now: the line says so and the figures shown stay.
    lossy.frame().inject(QStringLiteral("stockOverview"), ApiError(QStringLiteral("FORBIDDEN"), QString(), 403));
    awaitTask(finished(panel->load()));
    settle();
    // The error and the old overview stand side by side: a failed load sets the first without
    // clearing the second.
    EXPECT_TRUE(panel->hasError());
    EXPECT_NE(panel->findChild<QWidget *>(QStringLiteral("sov-error")), nullptr);
    EXPECT_EQ(panel->overview()->stockValue, valueBefore);
}

TEST_F(StockOnDemo, ARefusedRequestListIsAnErrorNeverNoRequests)
{
    // The refusal is set before the panel exists, because the panel starts its first load by
    // itself. It is met once, so the second load further down succeeds.
    lossy.frame().inject(QStringLiteral("materialRequests"), ApiError(QStringLiteral("UNAUTHENTICATED"), QString(), 401));
    StockOverviewPanel panel(services);
    panel.setExpanded(true);
    // Its first load runs once the event loop turns.
    ASSERT_TRUE(waitUntil([&] { return panel.overview().has_value(); }));
    settle();
    // The overview arrived in the same load, so the refused request list is reported on its own.
    EXPECT_TRUE(panel.requestsFailed());
    // Finding this label is not enough; its text is what says that the load failed.
    auto *none = panel.findChild<PlainLabel *>(QStringLiteral("sov-req-none"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), orv::tr("sov.loadFailed"));

    awaitTask(finished(panel.load()));
    settle();
    EXPECT_FALSE(panel.requestsFailed());
    EXPECT_FALSE(panel.requests().empty());
}

} // namespace stock_value_test
