// Screens fed the server's documented answers through the live client: each figure lands where its
// screen puts it, read from the member the server sends it under (not from one only our demo sends),
// with every optional member present and with only the required ones.
#include "api/models/cash_reports.h"
#include "api/models/payroll.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "money/format.h"
#include "screens/reports/report_bodies.h"
#include "screens/reports/report_cell.h"
#include "widgets/list/orv_table.h"
#include "widgets/money_text.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"
#include "wire_ops.h"

#include <gtest/gtest.h>

#include <memory>

namespace wire_screens_test {

using namespace orv;
using namespace orv::test;

namespace {

class WireScreens : public ::testing::Test
{
protected:
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    FrameHarness api{fake, QUrl(QStringLiteral("https://api.test")), fastTimings()};

    void answerWith(const Json &body)
    {
        fake->handler = [body](const HttpRequest &) { return FakeReply::json(200, body); };
    }
};

Money amountOf(const Json &value)
{
    return Money::parse(QString::fromStdString(value.get<std::string>()));
}

std::optional<Money> tileAmount(QWidget *root, const char *key)
{
    auto *tile = root->findChild<StatTile *>(QString::fromLatin1(key));
    if (!tile || !tile->amountText())
        return std::nullopt;
    return tile->amountText()->money();
}

QStringList titles(const OrvTableBase *table)
{
    QStringList out;
    for (const ColumnInfo &c : table->columnInfos())
        out << c.title;
    return out;
}

QString cellText(const OrvTableBase *table, int row, int column)
{
    auto *cell = qobject_cast<ReportCell *>(table->cellWidget(row, column));
    return cell ? cell->text() : QString();
}

} // namespace

// The fund's tiles read the year's totals the server documents ("advances", not a total only our demo
// sent), the breakdown row shows its gross whatever it equals, the months' advance column and its
// total line read the advances, and the departments' table has the documented columns.
TEST_F(WireScreens, PayrollFundShowsEveryTotalWhereItsScreenPutsIt)
{
    struct Case
    {
        const char *name;
        bool full;
        bool grossIsAccrued;
    };
    const Case cases[] = {
        {"every member", true, false},
        {"a gross equal to the accrued", true, true},
        {"only the required members", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json body = wire::documentedAnswer("payrollFund", c.full);
        Json &totals = body["data"]["totals"];
        if (c.grossIsAccrued)
            totals["gross"] = totals["accrued"];
        answerWith(body);
        const PayrollFund fund = awaitTask(api.payrollFund(2025));
        std::unique_ptr<QWidget> screen(fundBody(fund, ReportBodyEnv{QDate(2026, 1, 10), std::nullopt, {}}));

        EXPECT_EQ(tileAmount(screen.get(), "fund-accrued"), amountOf(totals["accrued"]));
        EXPECT_EQ(tileAmount(screen.get(), "fund-advances"), amountOf(totals["advances"]));
        EXPECT_EQ(tileAmount(screen.get(), "fund-paid"), amountOf(totals["paid"]));
        EXPECT_EQ(tileAmount(screen.get(), "fund-remaining"), amountOf(totals["remaining"]));
        if (c.full) {
            EXPECT_EQ(tileAmount(screen.get(), "fund-gross"), amountOf(totals["gross"]));
            EXPECT_EQ(tileAmount(screen.get(), "fund-deductions"), amountOf(totals["deductions"]));
            EXPECT_EQ(tileAmount(screen.get(), "fund-net"), amountOf(totals["net"]));
            EXPECT_NE(screen->findChild<StatTile *>(QStringLiteral("fund-cash-bank")), nullptr);
        } else {
            EXPECT_EQ(screen->findChild<StatTile *>(QStringLiteral("fund-gross")), nullptr);
            EXPECT_EQ(screen->findChild<StatTile *>(QStringLiteral("fund-cash-bank")), nullptr);
        }

        auto *months = screen->findChild<OrvTableBase *>(QStringLiteral("fund-months"));
        ASSERT_NE(months, nullptr);
        QStringList want{orv::tr("b.pay.col.month"), orv::tr("rep.fund.col.employees"), orv::tr("payroll.accrued")};
        if (c.full)
            want << orv::tr("rep.fund.deductions");
        want << orv::tr("payroll.advance") << orv::tr("payroll.paid") << orv::tr("payroll.remaining")
             << orv::tr("exp.form.due");
        ASSERT_EQ(titles(months), want);
        const int advance = int(want.indexOf(orv::tr("payroll.advance")));
        const Json &firstMonth = body["data"]["months"][0];
        ASSERT_EQ(months->rowCount(), int(body["data"]["months"].size()) + 1);
        // A month's advance column is what advances set off against its pay (the advances given when
        // the server sends no such figure); the year's line sums the months, since the year's
        // "advances" counts every advance given, an advance beyond the pay included.
        const auto setOff = [](const Json &month) -> std::optional<Money> {
            if (month.contains("advance_applied"))
                return amountOf(month["advance_applied"]);
            if (month.contains("advances"))
                return amountOf(month["advances"]);
            return std::nullopt;
        };
        const std::optional<Money> first = setOff(firstMonth);
        EXPECT_EQ(cellText(months, 0, advance), first ? Fmt::amount(*first) : QStringLiteral("\u2014"))
            << "a month's advance set off";
        Money year;
        for (const Json &m : body["data"]["months"])
            year += setOff(m).value_or(Money());
        EXPECT_EQ(cellText(months, months->rowCount() - 1, advance), Fmt::amount(year))
            << "the year's set-off advances under the months";

        auto *departments = screen->findChild<QWidget *>(QStringLiteral("fund-departments"));
        ASSERT_NE(departments, nullptr);
        auto *table = departments->findChild<OrvTableBase *>();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(titles(table), (QStringList{orv::tr("rep.fund.col.department"), orv::tr("rep.fund.gross"),
                                              orv::tr("rep.fund.deductions"), orv::tr("rep.fund.net"),
                                              orv::tr("payroll.paid"), orv::tr("payroll.remaining")}));
    }
}

// A tile and a months column under one heading show one figure: the year's line under the column
// reads what the tile does. A year where an advance went beyond a month's pay (so what the advances set
// off is less than the advances given) keeps the two apart.
TEST_F(WireScreens, PayrollFundTileAndColumnOfOneHeadingAgree)
{
    Json body = wire::documentedAnswer("payrollFund", true);
    Json &months = body["data"]["months"];
    ASSERT_FALSE(months.empty());
    Money given;
    for (Json &m : months) {
        m["advances"] = "1000000.00";
        m["advance_applied"] = "700000.00";
        given += Money::som(1000000);
    }
    body["data"]["totals"]["advances"] = given.toStdString();
    answerWith(body);
    const PayrollFund fund = awaitTask(api.payrollFund(2025));
    std::unique_ptr<QWidget> screen(fundBody(fund, ReportBodyEnv{QDate(2026, 1, 10), std::nullopt, {}}));
    auto *table = screen->findChild<OrvTableBase *>(QStringLiteral("fund-months"));
    ASSERT_NE(table, nullptr);
    const QStringList heads = titles(table);
    int compared = 0;
    for (StatTile *tile : screen->findChildren<StatTile *>()) {
        if (!tile->amountText() || !tile->amountText()->money())
            continue;
        for (const TextLine *line : tile->findChildren<TextLine *>()) {
            const int column = int(heads.indexOf(line->text()));
            if (column < 0)
                continue;
            ++compared;
            EXPECT_EQ(cellText(table, table->rowCount() - 1, column), Fmt::amount(*tile->amountText()->money()))
                << "the tile \"" << line->text().toStdString() << "\" and the year's line of its column";
        }
    }
    EXPECT_GT(compared, 0) << "no tile shares a heading with the months' columns";
}

// The daily and monthly reports' tiles read the documented members: each tile shows its member's
// amount, and "—" when a server leaves an optional one out.
TEST_F(WireScreens, CashReportTilesReadTheDocumentedTotals)
{
    struct Tile
    {
        const char *key;
        std::vector<const char *> path;
    };
    struct Case
    {
        const char *operation;
        std::vector<Tile> tiles;
    };
    const std::vector<Case> cases{
        {"dailyReport",
         {{"tile-opening", {"totals", "opening"}},
          {"tile-in", {"totals", "in"}},
          {"tile-out", {"totals", "out"}},
          {"tile-closing", {"totals", "closing"}}}},
        {"monthlyReport",
         {{"tile-opening", {"opening", "total"}},
          {"tile-in", {"result", "in"}},
          {"tile-out", {"result", "out"}},
          {"tile-net", {"result", "net"}},
          {"tile-closing", {"closing", "total"}},
          {"tile-debt-customers", {"debts_end", "customers"}},
          {"tile-debt-advances", {"debts_end", "customer_advances"}},
          {"tile-debt-suppliers", {"debts_end", "suppliers"}},
          {"tile-debt-payroll", {"debts_end", "payroll"}}}},
    };
    for (const Case &c : cases) {
        for (const bool full : {true, false}) {
            SCOPED_TRACE(std::string(c.operation) + (full ? " with every member" : " with the required members"));
            const Json body = wire::documentedAnswer(c.operation, full);
            answerWith(body);
            const ReportBodyEnv env{QDate(2026, 1, 10), std::nullopt, {}};
            std::unique_ptr<QWidget> screen(std::string_view(c.operation) == "dailyReport"
                                                ? dailyBody(awaitTask(api.dailyReport(QDate(2025, 3, 5))), env)
                                                : monthlyBody(awaitTask(api.monthlyReport(2025, 3)), env));
            for (const Tile &t : c.tiles) {
                const Json *value = &body["data"];
                for (const char *step : t.path)
                    value = value && value->is_object() && value->contains(step) ? &(*value)[step] : nullptr;
                SCOPED_TRACE(t.key);
                EXPECT_EQ(tileAmount(screen.get(), t.key), value ? std::optional<Money>(amountOf(*value)) : std::nullopt);
            }
        }
    }
}

} // namespace wire_screens_test
