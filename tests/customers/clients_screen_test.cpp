/*
 * Runs the customers list against a scripted server and checks both the requests it sends and what
 * it draws. The fixture answers the list route from rows and meta and files each list request's
 * query in queries. A test opens the screen, presses a tile or sets a filter, waits for the log to
 * grow and reads the keys of the newest query. Shell filters, capability flags and the window
 * width are set before the screen is built wherever a test checks what it does with them at the
 * start.
 */
#include "customers_fixture.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "screens/customers/clients_screen.h"
#include "widgets/export/export_buttons.h"
#include "widgets/money_text.h"
#include "widgets/segment_tabs.h"

namespace clients_screen_test {

using namespace orv;
using namespace orv::test;

// Builds one list row as the server sends it. The keys of extra are written last and at the top
// level, so they add to the row or replace what the arguments gave. A row without "balance" in
// extra carries none at all, which is a different case from a balance of "0.00".
Json clientJson(qint64 id, const char *name, const char *type, qint64 orders, const char *ordersTotal,
                const char *debt, const char *advance, const Json &extra = Json::object())
{
    Json j = Json::object();
    j["customer"] = Json::object();
    j["customer"]["id"] = id;
    j["customer"]["name"] = name;
    j["customer"]["type"] = type;
    j["customer"]["phone"] = "+998 90 000 00 00";
    j["orders_count"] = orders;
    j["orders_total"] = ordersTotal;
    j["paid"] = "0.00";
    j["debt"] = debt;
    j["advance"] = advance;
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

// The handlers capture the fixture and read rows and meta when a request arrives, not when they
// are registered, so a test may change either up to the moment of the load.
class ClientsScreenTest : public CustomersTest
{
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        s.server.on(QStringLiteral("GET /v1/accounting/customers"), [this](const HttpRequest &r) {
            queries.push_back(queryOf(r));
            return FakeReply::json(200, pageBody(rows, meta));
        });
        s.server.on(QStringLiteral("GET /v1/accounting/debts/customers/42"), [](const HttpRequest &) {
            return ShellApi::data(Json::parse(R"({"summary": {"customer": {"id": 42, "name": "X"}}})"));
        });
    }

    // Returns once the first page is in, so queries holds at least one entry when a test starts to
    // count. The default 1400 lies under the 1600 limit, so tests get the narrow table unless they
    // ask for more. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    ClientsScreen *open(int width = 1400)
    {
        window.resize(width, 900);
        auto *screen = new ClientsScreen(s.services, shell);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->list()->page() != nullptr; }));
        settle();
        return screen;
    }

    // Waits for the next request and gives it.
    std::map<QString, QString> nextQuery(std::size_t before)
    {
        // The caller takes the count before it acts. Taken afterwards, it could already include
        // the awaited request, and the wait would run out.
        EXPECT_TRUE(waitUntil([&] { return queries.size() > before; }));
        settle();
        // Gives the newest query after things have settled, not necessarily the one right after
        // the count. The empty map spares back() on an empty vector when the wait failed.
        return queries.empty() ? std::map<QString, QString>() : queries.back();
    }

    // One row for each kind of balance: Anvar sends an explicit zero, Bobur owes and has a due
    // date but sends no balance, Dilnoza has only an advance.
    Json rows = listOf({clientJson(1, "Anvar", "company", 0, "900000.00", "0.00", "0.00",
                                   Json::parse(R"({"balance": "0.00"})")),
                        clientJson(2, "Bobur", "individual", 3, "3000000.00", "500000.00", "0.00",
                                   Json::parse(R"({"next_due_date": "2025-03-28"})")),
                        clientJson(3, "Dilnoza", "individual", 1, "100000.00", "0.00", "20000.00")});
    Json meta = Json::parse(R"({"page": 1, "per_page": 25, "total": 3,
        "totals": {"orders_total": "4000000.00", "debt": "500000.00", "overdue": "0.00", "customers": 3, "orders_count": 4},
        "page_totals": {},
        "counts": {"types": {"all": 3, "individual": 2, "company": 1},
                   "segments": {"ordered": 3, "debtors": 1, "due_soon": 1}}})");
    // One entry for each list request, oldest first. The card route of customer 42 does not write
    // here, so growth always means that the list was loaded.
    std::vector<std::map<QString, QString>> queries;
};

TEST_F(ClientsScreenTest, DebtTileTogglesDebtorsAndCustomersTileClearsIt)
{
    auto *screen = open();
    std::size_t n = queries.size();
    ASSERT_TRUE(clickKey(QStringLiteral("clients-kpi-debt")));
    EXPECT_EQ(nextQuery(n).at(QStringLiteral("filter[segment]")), QStringLiteral("debtors"));
    EXPECT_EQ(screen->segmentFilter(), QStringLiteral("debtors"));
    n = queries.size();
    // The second press on the same tile takes the segment off again: the key is left out of the
    // query, not sent empty.
    ASSERT_TRUE(clickKey(QStringLiteral("clients-kpi-debt")));
    EXPECT_EQ(nextQuery(n).count(QStringLiteral("filter[segment]")), 0u);
    ASSERT_TRUE(clickKey(QStringLiteral("clients-seg-overdue")));
    n = queries.size();
    // The segment to clear is now overdue, which came from a chip, so the customers tile must
    // clear more than what the debt tile sets.
    ASSERT_TRUE(clickKey(QStringLiteral("clients-kpi-customers")));
    EXPECT_EQ(nextQuery(n).count(QStringLiteral("filter[segment]")), 0u);
    EXPECT_TRUE(screen->segmentFilter().isEmpty());
}

TEST_F(ClientsScreenTest, DueSoonChipShowsTheSelectorAndKeepsItsDays)
{
    LangGuard lang(AppLang::En);
    auto *screen = open();
    EXPECT_EQ(find<QWidget>(QStringLiteral("clients-within")), nullptr);
    std::size_t n = queries.size();
    ASSERT_TRUE(clickKey(QStringLiteral("clients-seg-due_soon")));
    nextQuery(n);
    auto *within = find<SegmentTabs<int>>(QStringLiteral("clients-within"));
    ASSERT_NE(within, nullptr);
    EXPECT_EQ(within->selected(), std::optional<int>(7));
    // Pressing the chosen chip again keeps the segment and loads page 1 once more.
    n = queries.size();
    ASSERT_TRUE(clickKey(QStringLiteral("clients-seg-due_soon")));
    EXPECT_EQ(nextQuery(n).at(QStringLiteral("filter[segment]")), QStringLiteral("due_soon"));

    // The days belong to the screen, not to the due-soon segment: after the change to debtors the
    // selector is gone, yet due_within=14 is still sent and still decides which dates are
    // highlighted.
    screen->setWithin(14);
    n = queries.size();
    ASSERT_TRUE(clickKey(QStringLiteral("clients-seg-debtors")));
    const auto q = nextQuery(n);
    EXPECT_EQ(q.at(QStringLiteral("filter[due_within]")), QStringLiteral("14"));
    EXPECT_EQ(q.at(QStringLiteral("filter[segment]")), QStringLiteral("debtors"));
    EXPECT_EQ(find<QWidget>(QStringLiteral("clients-within")), nullptr);
    EXPECT_EQ(screen->dueWithinDays(), 14);
    // 28 March is within 14 days of 14 March: highlighted.
    EXPECT_NE(find<QWidget>(QStringLiteral("client-due-soon-2")), nullptr);
}

// The counterpart of the 14-day case: counted from 14 March, seven days end on 21 March, so
// Bobur's 28 March is shown as a plain date without the highlight.
TEST_F(ClientsScreenTest, WithoutDueWithinTheLimitIsSevenDays)
{
    auto *screen = open();
    EXPECT_EQ(screen->dueWithinDays(), 7);
    EXPECT_NE(find<QWidget>(QStringLiteral("client-due-2")), nullptr);
    EXPECT_EQ(find<QWidget>(QStringLiteral("client-due-soon-2")), nullptr);
}

TEST_F(ClientsScreenTest, OneShotFiltersApplyOnlyTheirKeys)
{
    // Left in the shell before the screen exists. Of the four keys only sort may reach the server:
    // "all" stands for no segment, the search is empty and "colour" is no filter of this list.
    shell->open(QStringLiteral("clients"), ShellFilter{{QStringLiteral("segment"), QStringLiteral("all")},
                                                       {QStringLiteral("sort"), QStringLiteral("-debt")},
                                                       {QStringLiteral("q"), QString()},
                                                       {QStringLiteral("colour"), QStringLiteral("red")}});
    auto *screen = open();
    // The sort may sit in the query's own field or among its parameters; either place satisfies
    // the wait, and the request itself is checked below.
    ASSERT_TRUE(waitUntil(
        [&] { return screen->list()->query().sort || screen->list()->query().p(QStringLiteral("sort")); }));
    settle();
    const auto &q = queries.back();
    EXPECT_EQ(q.at(QStringLiteral("sort")), QStringLiteral("-debt"));
    EXPECT_EQ(q.count(QStringLiteral("filter[segment]")), 0u);
    EXPECT_EQ(q.count(QStringLiteral("filter[colour]")), 0u);
    EXPECT_EQ(q.count(QStringLiteral("q")), 0u);
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(ClientsScreenTest, OneShotOpenWithoutNameUsesTheSectionTitleAndReloadsAfter)
{
    shell->open(QStringLiteral("clients"), ShellFilter{{QStringLiteral("open"), QStringLiteral("42")}});
    open();
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2; }));
    EXPECT_EQ(stack->trail(), QStringList{orv::tr("nav.clients")});
    const std::size_t n = queries.size();
    // Coming back from the card must load the list anew, so the count is taken just before the
    // pop.
    stack->pop();
    nextQuery(n);
    EXPECT_GT(queries.size(), n);
}

TEST_F(ClientsScreenTest, AFilterLeftForAnotherSectionWaits)
{
    shell->open(QStringLiteral("money"));
    shell->open(QStringLiteral("dashboard"));
    // keepFilter stores the filter without changing the section. The dashboard stays current, so
    // the screen built next must leave the filter untouched until the shell opens clients.
    shell->keepFilter(QStringLiteral("clients"),
                      ShellFilter{{QStringLiteral("segment"), QStringLiteral("debtors")}});
    auto *screen = open();
    settle();
    EXPECT_TRUE(shell->hasFilter(QStringLiteral("clients")));
    EXPECT_TRUE(screen->segmentFilter().isEmpty());
    shell->open(QStringLiteral("clients"));
    ASSERT_TRUE(waitUntil([&] { return screen->segmentFilter() == QLatin1String("debtors"); }));
}

TEST_F(ClientsScreenTest, NarrowWindowsMergeTheOrdersColumns)
{
    // The two widths stand on either side of the limit: 1599 is still narrow, 1600 no longer is.
    for (const auto &[width, columns] : std::vector<std::pair<int, int>>{{1599, 9}, {1600, 13}}) {
        SCOPED_TRACE(width);
        auto *screen = open(width);
        EXPECT_EQ(screen->isNarrow(), width < 1600);
        EXPECT_EQ(int(screen->list()->table()->columnInfos().size()), columns);
        clearStack();
    }
}

TEST_F(ClientsScreenTest, CapabilityFlagsGateAddAndExport)
{
    struct Case
    {
        const char *what;
        std::optional<bool> canAdd, canExport;
        bool add, exports;
    };
    // A flag that is not sent counts as allowed; only an explicit false takes the action away.
    const std::vector<Case> cases{{"not sent", std::nullopt, std::nullopt, true, true},
                                  {"export off", std::nullopt, false, true, false},
                                  {"add off", false, true, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Feature in each round, so a flag of the case before cannot linger. The
        // capabilities must be refreshed before open(), as the screen is checked straight after it
        // is built.
        Feature f;
        f.enabled = true;
        if (c.canAdd)
            f.flags.insert(QStringLiteral("can_add"), *c.canAdd);
        if (c.canExport)
            f.flags.insert(QStringLiteral("export"), *c.canExport);
        caps.features.insert(QStringLiteral("customers"), f);
        s.refreshCaps(caps);
        auto *screen = open();
        EXPECT_EQ(find<QWidget>(QStringLiteral("cl-add")) != nullptr, c.add);
        EXPECT_EQ(screen->list()->options().exportReport.has_value(), c.exports);
        clearStack();
    }
}

TEST_F(ClientsScreenTest, TypeTabsCarryTheCountsAndFilter)
{
    LangGuard lang(AppLang::En);
    auto *screen = open();
    auto *tabs = find<SegmentTabs<QString>>(QStringLiteral("clients-type-tabs"));
    ASSERT_NE(tabs, nullptr);
    const std::size_t n = queries.size();
    screen->setTypeFilter(QStringLiteral("company"));
    EXPECT_EQ(nextQuery(n).at(QStringLiteral("filter[type]")), QStringLiteral("company"));
    EXPECT_EQ(screen->typeFilter(), QStringLiteral("company"));
    // Looked up again after the load, so the check does not rest on a pointer from before it.
    tabs = find<SegmentTabs<QString>>(QStringLiteral("clients-type-tabs"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->selected(), std::optional<QString>(QStringLiteral("company")));
    EXPECT_EQ(screen->counts().type(ClientType::Individual), std::optional<qint64>(2));
}

TEST_F(ClientsScreenTest, ZeroBalanceIsADashAndANegativeOneKeepsItsSign)
{
    open();
    auto *zero = find<TextLine>(QStringLiteral("client-balance-1"));
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->text(), QStringLiteral("—"));
    // Bobur owes 500 000 and sent no balance: advance minus debt.
    auto *owes = find<MoneyText>(QStringLiteral("client-balance-2"));
    ASSERT_NE(owes, nullptr);
    // With no balance sent, 0.00 − 500 000.00 gives a negative amount. Its sign is U+2212, the
    // true minus, so a comparison with the ASCII hyphen would fail.
    EXPECT_TRUE(owes->amountText().startsWith(QChar(0x2212))) << owes->amountText().toStdString();
}

} // namespace clients_screen_test
