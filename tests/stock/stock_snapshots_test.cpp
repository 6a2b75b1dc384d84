/*
 * Walks the stock, supplies, warehouse and supplier screens on the demo server, once per language,
 * and grabs the window at chosen moments. Each test makes one screen the root page, waits until a
 * widget or a state shows that its data has come, and then calls snap. The waits and assertions
 * run with or without a picture folder, so loading is checked either way. The window is shared by
 * the steps of a test, so a new size lasts until the next resize.
 */
#include "api/json_rules.h"
#include "l10n/l10n.h"
#include "platform/spawn.h"
#include "screens/stock/stock_overview_panel.h"
#include "screens/stock/stock_screen.h"
#include "screens/stock/supplies_screen.h"
#include "screens/stock/supply_price_panel.h"
#include "screens/stock/warehouse_reports_screen.h"
#include "screens/stock/wh_format.h"
#include "screens/stock/wh_tabs.h"
#include "screens/suppliers/supplier_detail.h"
#include "screens/suppliers/suppliers_screen.h"
#include "stock_fixture.h"
#include "widgets/async_view.h"

#include <QDir>

namespace stock_snapshots_test {

using namespace orv;
using namespace orv::test;

// Pictures of the stock, supplies and supplier screens in the three languages at 1366 × 800, written
// only when ORV_SNAP_DIR is set; every screen must come up with its data in each language.
class StockSnapshots : public StockDemoTest, public ::testing::WithParamInterface<AppLang>
{
protected:
    void SetUp() override
    {
        // The base set-up signs in and fills services first; the language is set before a test
        // builds its screen, so the screen is made in that language from the start.
        StockDemoTest::SetUp();
        L10n::setLang(GetParam());
        window.resize(1366, 800);
    }

    void snap(const QString &name)
    {
        // Settling comes before the folder check, because the tests count on snap to let the
        // screen finish even when no picture is written.
        settle();
        const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
        if (dir.isEmpty())
            return;
        // A folder per language code keeps the three runs from overwriting each other's files of
        // the same name.
        const QString folder = QDir(dir).filePath(QStringLiteral("stock/") + code(L10n::lang()));
        QDir().mkpath(folder);
        window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
};

TEST_P(StockSnapshots, SuppliersAndTheirCard)
{
    auto *screen = new SuppliersScreen(services, &shell, SupplierHooks{});
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget *>(QStringLiteral("sup-row-300")) != nullptr; }));
    snap(QStringLiteral("suppliers"));
    // The card opens in a spawned task, so the test can watch the page stack instead of awaiting
    // openCard itself.
    spawn(screen->openCard(300, QStringLiteral("card")), "open a card");
    ASSERT_TRUE(waitUntil([&] {
        // The cast gives null while the list is still on top, so the wait goes on until the card
        // is the top page and has its data.
        auto *card = qobject_cast<SupplierDetailScreen *>(stack->top());
        return card && card->view()->hasData();
    }));
    settle();
    snap(QStringLiteral("supplier-card"));
}

TEST_P(StockSnapshots, SuppliesWithThePricingPanel)
{
    auto *screen = new SuppliesScreen(services);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget *>(QStringLiteral("sup-row-3001")) != nullptr; }));
    auto *row = screen->findChild<QWidget *>(QStringLiteral("sup-row-3001"));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    settle();
    ASSERT_NE(screen->panel(), nullptr);
    // The three entries differ in form: a decimal comma, a plain number and a space between
    // thousands.
    type(screen->panel(), QStringLiteral("sup-price-1"), QStringLiteral("1234,5"));
    type(screen->panel(), QStringLiteral("sup-freight-1"), QStringLiteral("500"));
    type(screen->panel(), QStringLiteral("sup-total-2"), QStringLiteral("11 200"));
    snap(QStringLiteral("supplies-panel"));
    screen->setStatus(QStringLiteral("priced"));
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget *>(QStringLiteral("sup-row-3003")) != nullptr; }));
    // The row is looked up again, since the list now shows another status and the earlier pointer
    // belongs to the former rows.
    row = screen->findChild<QWidget *>(QStringLiteral("sup-row-3003"));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    snap(QStringLiteral("supplies-priced"));
    // Beside the shell's rail the page has 1366 − 68 px, or 1366 − 240 px with the rail expanded.
    window.resize(1366 - 68, 800);
    snap(QStringLiteral("supplies-priced-beside-rail"));
    window.resize(1366 - 240, 800);
    snap(QStringLiteral("supplies-priced-beside-wide-rail"));
}

TEST_P(StockSnapshots, StockValuationWithTheOverviewOpen)
{
    auto *screen = new StockScreen(services);
    showRoot(screen);
    // The usage and the overview are waited for together, or the picture could show one without
    // the other.
    ASSERT_TRUE(waitUntil([&] { return screen->usageMonth().has_value() && screen->overviewPanel()->overview(); }));
    snap(QStringLiteral("stock"));
    screen->overviewPanel()->setExpanded(true);
    snap(QStringLiteral("stock-overview"));
}

TEST_P(StockSnapshots, EveryWarehouseTab)
{
    auto *screen = new WarehouseReportsScreen(services);
    showRoot(screen);
    for (const QString &tab : WarehouseReportsScreen::tabs()) {
        screen->setTab(tab);
        ASSERT_TRUE(waitUntil([&] {
            // A hosted WhTabBase reports its own loading; for anything else the cast is null and
            // the screen's flag decides.
            if (auto *t = qobject_cast<WhTabBase *>(screen->hosted()))
                return !t->isBusy();
            return !screen->isLoading();
        })) << tab.toStdString();
        if (tab == QLatin1String("orders-usage")) {
            auto *orders = qobject_cast<WhOrdersTab *>(screen->hosted());
            ASSERT_NE(orders, nullptr);
            // The rows are copied, so the row handed to show stays valid even if the tab's data
            // changes meanwhile.
            const std::vector<WhOrderUsageRow> rows = orders->data().rows;
            ASSERT_FALSE(rows.empty());
            awaitTask(finished(orders->show(rows.front())));
        }
        snap(QStringLiteral("wh-") + tab);
    }
    // The products table beside the rail, and beside the expanded rail (where it may scroll).
    window.resize(1366 - 68, 800);
    // Passing through the dashboard makes the step to products a real change of tab, whichever tab
    // the loop ended on.
    screen->setTab(QStringLiteral("dashboard"));
    screen->setTab(QStringLiteral("products"));
    ASSERT_TRUE(waitUntil([&] {
        auto *t = qobject_cast<WhTabBase *>(screen->hosted());
        return t && !t->isBusy();
    }));
    snap(QStringLiteral("wh-products-beside-rail"));
    window.resize(1366 - 240, 800);
    screen->setTab(QStringLiteral("products"));
    ASSERT_TRUE(waitUntil([&] {
        auto *t = qobject_cast<WhTabBase *>(screen->hosted());
        return t && !t->isBusy();
    }));
    snap(QStringLiteral("wh-products-beside-wide-rail"));
}

INSTANTIATE_TEST_SUITE_P(Stock, StockSnapshots, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) { return code(info.param).toStdString(); });

} // namespace stock_snapshots_test
