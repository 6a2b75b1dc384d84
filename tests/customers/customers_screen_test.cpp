/*
 * Drives the debtors screen, and in one test the client register beside it, against a scripted
 * server. The fixture's handlers build their replies from its members when a request comes in, so
 * a test sets those members before it opens the screen. The screen is then judged from two sides:
 * the widgets found by key, and the requests the server recorded. Loading is asynchronous, so most
 * checks wait for a page, a widget or a higher request count first.
 */
#include "customers_fixture.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "fake_clock.h"
#include "money/firm_clock.h"
#include "money/firm_day_watch.h"
#include "screens/customers/clients_screen.h"
#include "screens/customers/customer_detail.h"
#include "screens/customers/customers_screen.h"
#include "widgets/aging_strip.h"
#include "widgets/progress_line.h"

#include <QScopeGuard>

namespace customers_screen_test {

using namespace orv;
using namespace orv::test;

class CustomersScreenTest : public CustomersTest
{
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        // Captures this and reads rows and meta at the moment of the request, so a test that
        // replaces them before open() gets its own answer. Each query is kept for the tests to
        // inspect.
        s.server.on(QStringLiteral("GET /v1/accounting/debts/customers"), [this](const HttpRequest &r) {
            queries.push_back(queryOf(r));
            return FakeReply::json(200, pageBody(rows, meta));
        });
        s.server.on(QStringLiteral("GET /v1/accounting/reports/aging"),
                    [this](const HttpRequest &) { return aging; });
        // The card of customer 42 has no orders and no payments: enough for the screen to open it,
        // with nothing in it to act on.
        s.server.on(QStringLiteral("GET /v1/accounting/debts/customers/42"), [](const HttpRequest &) {
            return ShellApi::data(Json::parse(
                R"({"summary": {"customer": {"id": 42, "name": "Anvar"}}, "orders": [], "payments": []})"));
        });
    }

    // Puts a new screen at the root and returns once its first page is in. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value. The ageing is not waited
    // for; tests that need it wait themselves.
    CustomersScreen *open()
    {
        auto *screen = new CustomersScreen(s.services, shell);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->list()->page() != nullptr; }));
        settle();
        return screen;
    }

    // The delays of 0, 30 and 31 days lie on both sides of the limit for red, which the delay test
    // relies on. The debts add up to the 1700000.00 in meta and the overdue parts to its
    // 500000.00.
    Json rows = listOf({customerDebtJson(1, "Anvar", "1000000.00", "0.00", 0),
                        customerDebtJson(2, "Bobur", "500000.00", "300000.00", 30),
                        customerDebtJson(3, "Dilnoza", "200000.00", "200000.00", 31)});
    // The 12 customers differ from the total of 3 rows on purpose, so a caption shows which of the
    // two it was made from. No advance is given among the totals.
    Json meta = Json::parse(
        R"({"page": 1, "per_page": 25, "total": 3, "totals": {"debt": "1700000.00", "overdue": "500000.00", "customers": 12}})");
    FakeReply aging = ShellApi::data(Json::array());
    // Grows with every list request: front() is the first one sent and back() the latest. A test
    // that cares only about what follows a click clears it beforehand.
    std::vector<std::map<QString, QString>> queries;
};

TEST_F(CustomersScreenTest, FirstRequestCarriesTodayAndTheTilesShowTheGrandTotals)
{
    LangGuard lang(AppLang::En);
    open();
    ASSERT_FALSE(queries.empty());
    // at() throws when a parameter is missing, so these lines check that it was sent as well as
    // its value. The two counts of zero check that an untouched list sends no sort and no
    // due-state filter.
    const auto &q = queries.front();
    EXPECT_EQ(q.at(QStringLiteral("as_of")), QStringLiteral("2025-03-14"));
    EXPECT_EQ(q.at(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(q.at(QStringLiteral("per_page")), QStringLiteral("25"));
    EXPECT_EQ(q.count(QStringLiteral("sort")), 0u);
    EXPECT_EQ(q.count(QStringLiteral("filter[due_state]")), 0u);

    auto *total = find<StatTile>(QStringLiteral("cust-total"));
    ASSERT_NE(total, nullptr);
    ASSERT_NE(total->amountText(), nullptr);
    // The advance is missing from the totals: its tile shows "—".
    EXPECT_EQ(tileValue(find<StatTile>(QStringLiteral("cust-advance"))), QStringLiteral("—"));
    // 12 from the totals, not the 3 rows of the page.
    EXPECT_EQ(tileCaption(total), QStringLiteral("Customers: 12"));
}

// The debtors and the clients left open over the firm's midnight read again as of the new day, and the
// debtors' aging beside the list with them.
TEST_F(CustomersScreenTest, LeftOpenOverTheFirmsMidnightTheyReadAsOfTheNewDay)
{
    using namespace std::chrono_literals;
    // The handlers below write to these locals by reference, so the locals have to outlive the
    // requests of the screens.
    std::vector<std::map<QString, QString>> clientQueries;
    int agingReads = 0;
    s.server.on(QStringLiteral("GET /v1/accounting/customers"), [&](const HttpRequest &r) {
        clientQueries.push_back(queryOf(r));
        return FakeReply::json(200, pageBody(Json::array(), Json::parse(R"({"page": 1, "per_page": 25, "total": 0})")));
    });
    // Takes the place of the fixture's handler for this route, giving the same answer but counting
    // the reads.
    s.server.on(QStringLiteral("GET /v1/accounting/reports/aging"), [&](const HttpRequest &) {
        ++agingReads;
        return aging;
    });
    // Two minutes before the firm's midnight, so a small step of the clock changes the date.
    FakeClock clock(firmMoment(QDate(2025, 3, 14), QTime(23, 58)));
    // The watch looks at the fake clock here, before the polling is sped up, so that the day
    // starts from the 14th and not from the machine's own date.
    FirmDayWatch::instance().check();
    FirmDayWatch::setPollInterval(2ms);
    // The interval is set for the whole process, so it must be put back for later tests. The scope
    // guard does this even when an ASSERT leaves the test early.
    auto restore = qScopeGuard([] { FirmDayWatch::setPollInterval(60s); });
    // The screens take today from env, so it has to follow the fake clock too; a fixed date would
    // keep as_of on the 14th.
    env.today = [] { return firmToday(); };

    open();
    // Created without a parent and shown as a window of its own, since the stack holds the
    // debtors. This is why the test deletes it by hand at the end.
    auto *clients = new ClientsScreen(s.services, shell);
    clients->resize(1200, 800);
    clients->show();
    ASSERT_TRUE(waitUntil([&] { return !clientQueries.empty() && agingReads > 0; }));
    ASSERT_EQ(queries.back().at(QStringLiteral("as_of")), QStringLiteral("2025-03-14"));
    ASSERT_EQ(clientQueries.back().at(QStringLiteral("as_of")), QStringLiteral("2025-03-14"));
    // Taken once both screens have loaded as of the old day, so only a read after this point
    // counts as a refresh.
    const int agingBefore = agingReads;

    // Nothing but the clock moves, from 23:58 to 00:01 of the next day. No click or reload helps
    // the screens along.
    clock.set(firmMoment(QDate(2025, 3, 15), QTime(0, 1)));
    EXPECT_TRUE(waitUntil([&] { return queries.back().at(QStringLiteral("as_of")) == QStringLiteral("2025-03-15"); }))
        << "the debtors stayed on the old day";
    EXPECT_TRUE(waitUntil([&] {
        return clientQueries.back().at(QStringLiteral("as_of")) == QStringLiteral("2025-03-15");
    })) << "the clients stayed on the old day";
    EXPECT_TRUE(waitUntil([&] { return agingReads > agingBefore; })) << "the aging was not read again";
    delete clients;
}

TEST_F(CustomersScreenTest, WithoutACustomersCountTheCaptionCountsTheRows)
{
    LangGuard lang(AppLang::En);
    // The totals lack the customers count here, so the caption falls back to the total of 3. It is
    // set before open() because the handler reads meta when the request arrives.
    meta = Json::parse(R"({"page": 1, "per_page": 25, "total": 3, "totals": {"debt": "1700000.00"}})");
    open();
    EXPECT_EQ(tileCaption(find<StatTile>(QStringLiteral("cust-total"))), QStringLiteral("Customers: 3"));
}

TEST_F(CustomersScreenTest, DelayTurnsRedFromThirtyOneDays)
{
    open();
    // Of the three rows, 30 days gives the one ordinary delay and 31 days the one late delay. The
    // row with 0 days has neither widget, so each key is found exactly once.
    EXPECT_EQ(window.findChildren<QWidget *>(QStringLiteral("cust-days")).size(), 1);
    EXPECT_EQ(window.findChildren<QWidget *>(QStringLiteral("cust-days-late")).size(), 1);
}

TEST_F(CustomersScreenTest, OverdueTileFiltersTheList)
{
    open();
    // Drops the requests made while opening, so the wait below ends only on a request caused by
    // the click.
    queries.clear();
    ASSERT_TRUE(clickKey(QStringLiteral("cust-overdue")));
    ASSERT_TRUE(waitUntil([&] { return !queries.empty(); }));
    EXPECT_EQ(queries.back().at(QStringLiteral("filter[due_state]")), QStringLiteral("overdue"));
    // The filter asks for the first page again, as the old page number means nothing in a narrowed
    // list.
    EXPECT_EQ(queries.back().at(QStringLiteral("page")), QStringLiteral("1"));
}

TEST_F(CustomersScreenTest, AgingPanelFollowsTheReportsAnswer)
{
    const Json buckets = pageBody(
        Json::array(),
        Json::parse(R"({"page": 1, "per_page": 25, "total": 0, "totals": {"aging_buckets": {"not_due": "0",
                       "today": "0", "d1_7": "150000.00", "d8_14": "0", "d15_30": "0", "d31_60": "0",
                       "d61_plus": "0", "unknown": "0"}}})"));
    struct Case
    {
        const char *what;
        FakeReply reply;
        const char *shown;
        bool soon;
    };
    // Each row pairs an answer of the report with the widget it must leave in the panel. A 404
    // with COMING_SOON has a notice of its own, while a 500 shows no error and leaves the loading
    // state in place.
    const std::vector<Case> cases{
        {"buckets", FakeReply::json(200, buckets), "cust-aging-strip", false},
        {"coming soon", FakeReply::json(404, errorBody("COMING_SOON")), "cust-aging-soon", true},
        {"a server fault stays silent", FakeReply::json(500, errorBody("INTERNAL")), "cust-aging-loading",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        aging = c.reply;
        auto *screen = open();
        ASSERT_TRUE(waitUntil([&] { return find<QWidget>(QString::fromLatin1(c.shown)) != nullptr; }));
        // The strip exists only in the first case, where d1_7 alone is above zero. In the other
        // two the pointer is null and the check is passed over.
        if (auto *strip = find<AgingStrip>(QStringLiteral("cust-aging-strip"))) {
            // Only the bucket above zero is drawn.
            EXPECT_EQ(strip->segments().size(), 1u);
        }
        EXPECT_EQ(screen->agingComingSoon(), c.soon);
        // Removes this case's screen, so the next search by key cannot find a widget left over
        // from it.
        clearStack();
    }
}

// The ageing is the whole firm's: while the list is narrowed (its tiles and totals count the filter) the
// panel says so, and once the list is whole again the words go.
TEST_F(CustomersScreenTest, TheAgingSaysItIsTheWholeFirmWhileTheListIsFiltered)
{
    // A line that was never made and one that is hidden both count as not shown.
    const auto wholeFirm = [this] {
        auto *line = find<QWidget>(QStringLiteral("cust-aging-whole"));
        return line && !line->isHidden();
    };
    auto *screen = open();
    ASSERT_TRUE(waitUntil([&] { return find<AgingStrip>(QStringLiteral("cust-aging-strip")) != nullptr; }));
    EXPECT_FALSE(wholeFirm()) << "an unfiltered list counts the whole firm too";

    // Each case narrows the list in its own way. An ASSERT inside such a lambda leaves only the
    // lambda, so the test itself goes on to the wait after it.
    const struct
    {
        const char *what;
        std::function<void()> narrow;
    } cases[] = {
        {"a due-state filter", [&] { ASSERT_TRUE(clickKey(QStringLiteral("cust-overdue"))); }},
        {"a search",
         [&] {
             ListQuery q = screen->list()->query();
             q.search = QStringLiteral("Anvar");
             screen->list()->setQuery(q);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.narrow();
        ASSERT_TRUE(waitUntil(wholeFirm));
        // Search and filters are both cleared whichever of them was set, so one reset serves both
        // cases and the next starts from a whole list.
        ListQuery whole = screen->list()->query();
        whole.search.clear();
        whole.filters = {};
        screen->list()->setQuery(whole);
        ASSERT_TRUE(waitUntil([&] { return !wholeFirm(); }));
    }
}

TEST_F(CustomersScreenTest, AgingBucketsAllZeroGiveAnEmptyStrip)
{
    aging = FakeReply::json(
        200,
        pageBody(
            Json::array(),
            Json::parse(
                R"({"total": 0, "totals": {"aging_buckets": {"not_due": "0", "today": "0", "d1_7": "0"}}})")));
    open();
    // The strip must be there even with nothing to draw: buckets of zero are an answer, unlike a
    // report that has not arrived. The answer also names just three buckets, and the others add no
    // segment.
    ASSERT_TRUE(waitUntil([&] { return find<AgingStrip>(QStringLiteral("cust-aging-strip")) != nullptr; }));
    EXPECT_TRUE(find<AgingStrip>(QStringLiteral("cust-aging-strip"))->segments().empty());
}

TEST_F(CustomersScreenTest, DeepLinksFilterOrOpenAsTheyAsk)
{
    struct Case
    {
        const char *what;
        ShellFilter filter;
        const char *dueState;
        bool opens;
    };
    // A null due state means no filter is expected. In the last row the bad id opens nothing, yet
    // the due state from the same link still applies.
    const std::vector<Case> cases{
        {"open only", {{QStringLiteral("open"), QStringLiteral("42")}}, nullptr, true},
        {"due state only", {{QStringLiteral("due_state"), QStringLiteral("overdue")}}, "overdue", false},
        {"open not a number",
         {{QStringLiteral("open"), QStringLiteral("x")},
          {QStringLiteral("due_state"), QStringLiteral("unknown")}},
         "unknown",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The server's count runs on through all the cases, so each compares with the number
        // before it and not with zero.
        const int detailCalls = s.server.count(QStringLiteral("GET /v1/accounting/debts/customers/42"));
        // The link is left with the shell before the screen exists, and the screen takes it up as
        // it opens.
        shell->open(QStringLiteral("customers"), c.filter);
        auto *screen = open();
        settle();
        // A link is used once: it must be gone from the shell, or the next visit would apply it
        // again.
        EXPECT_FALSE(shell->hasFilter(QStringLiteral("customers")));
        EXPECT_EQ(stack->depth() > 1, c.opens);
        if (c.opens) {
            ASSERT_TRUE(waitUntil([&] {
                return s.server.count(QStringLiteral("GET /v1/accounting/debts/customers/42")) > detailCalls;
            }));
            EXPECT_EQ(stack->trail(), QStringList{orv::tr("nav.customers")});
        }
        // Compared as optionals, so a case without a due state requires the filter to be absent,
        // not just empty.
        EXPECT_EQ(screen->list()->query().f(QStringLiteral("due_state")),
                  c.dueState ? std::optional<QString>(QString::fromLatin1(c.dueState)) : std::nullopt);
        clearStack();
    }
}

// A card may have changed a due date: the list and the ageing are both read again.
TEST_F(CustomersScreenTest, ClosingTheCardRefreshesTheListAndTheAging)
{
    auto *screen = open();
    // Both counts are taken after the first load and before the card opens, so the reads made
    // while opening the screen don't pass for a refresh.
    const int lists = s.server.count(QStringLiteral("GET /v1/accounting/debts/customers"));
    const int agings = s.server.count(QStringLiteral("GET /v1/accounting/reports/aging"));
    screen->openCustomer(42, QStringLiteral("Anvar"));
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2; }));
    stack->pop();
    ASSERT_TRUE(waitUntil(
        [&] { return s.server.count(QStringLiteral("GET /v1/accounting/debts/customers")) > lists; }));
    EXPECT_TRUE(waitUntil([&] { return s.server.count(QStringLiteral("GET /v1/accounting/reports/aging")) > agings; }));
}

} // namespace customers_screen_test
