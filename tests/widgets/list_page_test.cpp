/*
 * Drives the list page widgets with real Qt events against a loader answered by hand, so that
 * waiting, late, failed and finished loads can be held still and checked. A page hands its query
 * to the loader; Server records it beside an open promise, and answer() or fail() finishes that
 * promise and runs the event loop so the page can take the result. The fixture's pages share one
 * Server, so load numbers run across them. A page must be started before its first load can be
 * answered. Separate tests cover the pager and toolbar arithmetic and the environment a page reads
 * from.
 */
#include "api/api_error.h"
#include "app/kit_env_binding.h"
#include "fake_clock.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "session/app_prefs.h"
#include "session/services.h"
#include "wait.h"
#include "widgets/choice_menu.h"
#include "widgets/empty_state.h"
#include "widgets/error_state.h"
#include "widgets/export/export_buttons.h"
#include "widgets/fields/select_field.h"
#include "widgets/icon_btn.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/list_footer.h"
#include "widgets/list/list_toolbar.h"
#include "widgets/period/period_button.h"
#include "widgets/progress_line.h"
#include "widgets/skeleton_rows.h"
#include "widgets/stale_banner.h"
#include "widgets/text_line.h"

#include <QApplication>
#include <QComboBox>
#include <QCoroFuture>
#include <QLineEdit>
#include <QPromise>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace list_page_test {

using namespace orv;
using namespace std::chrono_literals;

namespace {

struct Entry
{
    qint64 id = 0;
    QString name;
    Money amount;
};

using Page = Paged<Entry>;

// Turns the promise's future into the task type a loader returns. The future is a by-value
// parameter, so it lives in the coroutine frame while the load waits; had the lambda in loader()
// been the coroutine itself, its captures would have stayed in the lambda object. An exception set
// on the promise comes out of the co_await and ends the task with it.
QCoro::Task<Page> awaitPage(QFuture<Page> future)
{
    co_return co_await future;
}

// The server of the tests: every load waits until the test answers it.
class Server
{
public:
    Server() = default;
    // Not copyable, because the loader handed to a page captures `this`; the server must stay
    // where it is for as long as a page may still load.
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;
    // Ends the loads a test left open, so the coroutines suspended in awaitPage() resume and
    // release their frames instead of staying suspended.
    ~Server()
    {
        for (const auto &p : m_pending) {
            // An answered promise is already finished and is left alone; the error goes to the
            // open ones.
            if (!p->future().isFinished()) {
                p->setException(std::make_exception_ptr(std::runtime_error("test over")));
                p->finish();
            }
        }
        // The finished futures are noticed through the event loop, so it has to run once more
        // while the promises still exist.
        settle();
    }

    DataListPage<Entry>::Loader loader()
    {
        // Records the query and the promise together, one of each per call, so that index n names
        // the same load in both vectors. Nothing is answered here: the returned task stays
        // suspended until answer() or fail() is called for that index.
        return [this](ListQuery q) {
            queries.push_back(q);
            auto promise = std::make_shared<QPromise<Page>>();
            // Started before the future is handed out, so the load counts as running from the
            // moment the page waits on it.
            promise->start();
            m_pending.push_back(promise);
            return awaitPage(promise->future());
        };
    }

    int calls() const { return int(queries.size()); }

    // Answers load `n` with `rows` rows of a list of `total`.
    void answer(int n, int rows, qint64 total = -1, const QString &prefix = QStringLiteral("Row"))
    {
        // at() throws for a load that was not made, which fails the test instead of reading past
        // the end. The reference is not used after settle(), which may start another load and so
        // reallocate the vector.
        const ListQuery &q = queries.at(n);
        Page page;
        // Ids run on across pages as in one long list: page 3 with 25 a page starts at (3 - 1) *
        // 25 + 0 + 1 = 51. Names restart at 0 on each page, so tests tell loads apart by `prefix`.
        for (int i = 0; i < rows; ++i)
            page.rows.push_back({(q.page - 1) * q.perPage + i + 1, QStringLiteral("%1 %2").arg(prefix).arg(i),
                                 Money::som(1000 * (i + 1))});
        page.page = q.page;
        page.perPage = q.perPage;
        // A negative total means the rows given are the whole list. Zero is a real total, so it
        // has to be told apart from the default.
        page.total = total < 0 ? rows : total;
        // Both totals are fixed amounts, not sums of the rows, and they differ from each other.
        page.pageTotals.insert(QStringLiteral("amount"), Money::som(123));
        page.totals.insert(QStringLiteral("amount"), Money::som(45678));
        // The result has to be stored before finish(), since a finished promise takes no more
        // results.
        m_pending.at(n)->addResult(page);
        m_pending.at(n)->finish();
        settle();
    }

    // Ends load `n` with an error. Storing the ApiError itself keeps its type, so the page can
    // catch it as such and show its code. Like answer(), it may be called for an older load after
    // a newer one was answered.
    void fail(int n, const ApiError &error)
    {
        m_pending.at(n)->setException(std::make_exception_ptr(error));
        m_pending.at(n)->finish();
        settle();
    }

    // Runs the work that is ready now. Handling one event can post another, as when a finished
    // future resumes a coroutine that then updates widgets, hence several rounds. It does not wait
    // for timers that are not yet due; tests that depend on one use waitUntil() or
    // waitForTimers().
    static void settle()
    {
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }

    // The queries in the order they were sent. A reference into this vector is good only until the
    // next load is made.
    std::vector<ListQuery> queries;

private:
    // Answered promises stay in place, so later loads keep their index. They are held by
    // shared_ptr because QPromise cannot be copied.
    std::vector<std::shared_ptr<QPromise<Page>>> m_pending;
};

// Returns a factory that the page calls with a reference to its current page. The amount column
// captures that reference by value for its totals cell, where `grand` chooses between the whole
// list's total and this page's; the name column has no total.
DataListPage<Entry>::Columns columns()
{
    return [](const DataListPage<Entry>::PageRef &page) {
        return std::vector<Col<Entry>>{
            {.title = QStringLiteral("Name"), .cell = [](const Entry &e) { return cellText(e.name); }},
            {.title = QStringLiteral("Amount"),
             .cell = [](const Entry &e) { return cellMoney(e.amount); },
             .width = 160,
             .align = kAlignNumeric,
             .total = [page](bool grand) { return totalCell(page, QStringLiteral("amount"), grand); }}};
    };
}

// The lambdas in `env` capture the fixture and read its fields at the moment they are called, so a
// test can change `rowHeight` halfway and see what a later page makes of it.
class ListPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.today = [] { return QDate(2025, 3, 14); };
        env.rowHeight = [this] { return rowHeight; };
        // Counts how often a page reported that the server was reached.
        env.reachable = [this] { ++reachable; };
        env.exports.csvAllowed = [] { return false; };
    }

    // Builds a page that is neither shown nor loading yet; start() does that. Each page made here
    // gets a loader of the one `server`, so with two pages the second one's first load is number
    // 1, not 0.
    std::unique_ptr<DataListPage<Entry>> make(DataListArgs<Entry> args = {})
    {
        auto page = std::make_unique<DataListPage<Entry>>(env, server.loader(), columns(), std::move(args));
        // Five milliseconds keep the typing pause real, so it can still be observed and cancelled,
        // without slowing the tests.
        page->setSearchDebounce(5ms);
        page->resize(1400, 800);
        return page;
    }

    // Shows the page and runs its first frame: the first load is then out.
    static void start(DataListPageBase &page)
    {
        page.show();
        Server::settle();
    }

    // Gives an empty list while no page is held, so a test must know that rows are there before it
    // takes front() of the result.
    static QStringList names(const DataListPage<Entry> &page)
    {
        QStringList out;
        if (page.page())
            for (const Entry &e : page.page()->rows)
                out << e.name;
        return out;
    }

    // Names what the table shows in place of rows, found by the placeholder's type. No placeholder
    // means that the rows themselves are showing.
    static QString placeholderKind(const DataListPageBase &page)
    {
        QWidget *p = page.table()->placeholder();
        if (!p)
            return QStringLiteral("rows");
        if (qobject_cast<SkeletonRows *>(p))
            return QStringLiteral("skeleton");
        if (qobject_cast<ErrorState *>(p))
            return QStringLiteral("error");
        if (qobject_cast<EmptyState *>(p))
            return QStringLiteral("empty");
        return QStringLiteral("other");
    }

    // Declared first and so destroyed last. It stands at the same day that SetUp() gives as today,
    // and moves only where a test calls set().
    test::FakeClock clock{QDateTime(QDate(2025, 3, 14), QTime(9, 41))};
    KitEnv env;
    double rowHeight = 40;
    int reachable = 0;
    // Declared last and so destroyed first: its destructor resumes the open loads while the clock,
    // the environment and the counters they might touch still exist.
    Server server;
};

} // namespace

TEST_F(ListPageTest, FirstLoadShowsSkeletonThenRowsWithTotals)
{
    // Adds up the rows of each onLoaded call, so the 3 expected below also shows that the page was
    // reported once: a second call would give 6.
    int loaded = 0;
    auto page = make({.title = QStringLiteral("Money"), .showTotals = true,
                      .onLoaded = [&](const Page &p) { loaded += int(p.rows.size()); }});
    EXPECT_EQ(server.calls(), 0); // nothing before the first frame
    start(*page);
    ASSERT_EQ(server.calls(), 1);
    EXPECT_EQ(server.queries[0].page, 1);
    EXPECT_EQ(server.queries[0].perPage, 25);
    EXPECT_EQ(placeholderKind(*page), u"skeleton");
    EXPECT_FALSE(page->progressLine()->isVisible()); // no bar before the first page
    EXPECT_EQ(page->footer()->countLabel()->text(), QString());

    server.answer(0, 3, 3);
    EXPECT_EQ(placeholderKind(*page), u"rows");
    EXPECT_EQ(names(*page), (QStringList{QStringLiteral("Row 0"), QStringLiteral("Row 1"), QStringLiteral("Row 2")}));
    // The one page holds every row: its totals are the grand totals, drawn once.
    EXPECT_EQ(page->table()->totalsRow(false), nullptr);
    // The argument matches the `grand` flag of the columns: false asks for the row with this
    // page's totals, true for the row with the whole list's.
    EXPECT_NE(page->table()->totalsRow(true), nullptr);
    EXPECT_EQ(page->table()->rowHeight(), 40);
    EXPECT_EQ(loaded, 3);
    // One successful answer reports the server as reached once.
    EXPECT_EQ(reachable, 1);
    EXPECT_EQ(page->footer()->countLabel()->text(),
              orv::tr("list.count", {{QStringLiteral("from"), QStringLiteral("1")},
                                     {QStringLiteral("to"), QStringLiteral("3")},
                                     {QStringLiteral("total"), QStringLiteral("3")}}));
}

// A list on "Today" left open over the firm's midnight: its period, its query and its menu move to the
// new day, at once when the firm's day changes, and an F5 asks for the new day even before the watch
// has told; a range the user chose stays as chosen.
TEST_F(ListPageTest, TodayMovesToTheFirmsNewDayAtMidnight)
{
    const QDate evening(2026, 12, 17);
    const QDate morning(2026, 12, 18);
    clock.set(firmMoment(evening, QTime(23, 58)));
    // Replaces the fixture's fixed day, so the page's today follows the fake clock through the
    // firm's time zone.
    env.today = [] { return firmToday(); };
    // Lets the watch take the evening as its current day first. The move to the morning is then
    // the change it finds, rather than the jump from whatever day it knew before this test.
    FirmDayWatch::instance().check();
    FirmDayWatch::setPollInterval(2ms);
    // The interval is shared by the whole process. The guard puts it back even when a failed
    // ASSERT leaves the test early.
    auto restore = qScopeGuard([] { FirmDayWatch::setPollInterval(60s); });

    auto page = make({.period = PeriodPreset::Today});
    start(*page);
    ASSERT_EQ(server.calls(), 1);
    EXPECT_EQ(server.queries[0].from, evening);
    server.answer(0, 2);

    clock.set(firmMoment(morning, QTime(0, 1)));
    // The watch polls on a real timer, so the test waits for the second load instead of running a
    // fixed number of event rounds.
    ASSERT_TRUE(test::waitUntil([&] { return server.calls() == 2; })) << "the list did not move to the new day";
    EXPECT_EQ(server.queries[1].from, morning);
    EXPECT_EQ(server.queries[1].to, morning);
    ASSERT_TRUE(page->period());
    EXPECT_EQ(*page->period(), Period::of(PeriodPreset::Today, morning));
    server.answer(1, 1);
    ASSERT_NE(page->toolbar()->periodButton(), nullptr);
    EXPECT_EQ(page->toolbar()->periodButton()->period(), *page->period());
    EXPECT_EQ(page->toolbar()->periodButton()->reference(), morning);

    // F5 on the next day, the watch not yet told: the read asks for that day.
    FirmDayWatch::setPollInterval(60s);
    // Half a minute past midnight on 19 December. With the poll at 60 seconds again, the watch
    // does not get to speak while the rest of the test runs.
    clock.set(firmMoment(morning.addDays(1), QTime(0, 0, 30)));
    // Declared before the page attached to it, so the page goes first and can still detach from a
    // living controller.
    DataListController controller;
    auto month = make({.period = PeriodPreset::Week, .controller = &controller});
    start(*month);
    // The first page shares this server, so the count is not known from the start. The load just
    // sent by the second page is number before - 1, and the refresh below must become number
    // `before`.
    const int before = server.calls();
    server.answer(before - 1, 1);
    // 21 December, two days on from the load just answered, with nothing but the refresh to bring
    // the page there.
    clock.set(firmMoment(morning.addDays(3), QTime(0, 2)));
    // Started without waiting for it: the refresh ends when its load is answered, and that happens
    // further down in this same function, so waiting here would block for good.
    spawn(controller.refresh(), "test refresh");
    Server::settle();
    ASSERT_EQ(server.calls(), before + 1);
    EXPECT_EQ(server.queries.back().to, morning.addDays(3));
    EXPECT_EQ(*month->period(), Period::of(PeriodPreset::Week, morning.addDays(3)));
    server.answer(before, 1);

    // A chosen range is the user's: the new day leaves it.
    month->setPeriod(Period::custom(evening, evening));
    Server::settle();
    server.answer(server.calls() - 1, 1);
    clock.set(firmMoment(morning.addDays(4), QTime(0, 2)));
    const int calls = server.calls();
    spawn(controller.refresh(), "test refresh");
    Server::settle();
    ASSERT_EQ(server.calls(), calls + 1);
    EXPECT_EQ(server.queries.back().from, evening);
    EXPECT_EQ(server.queries.back().to, evening);
    server.answer(calls, 1);
}

TEST_F(ListPageTest, PageTotalsOnlyForOnePageOfMany)
{
    auto page = make({.showTotals = true});
    start(*page);
    server.answer(0, 25, 200);
    EXPECT_NE(page->table()->totalsRow(false), nullptr);
    EXPECT_NE(page->table()->totalsRow(true), nullptr);
    // Starts from a copy of the page's own query and changes the page number alone, so the size
    // and filters stay as they are. With 200 rows at 25 a page, 8 is the last page; it too is one
    // of many and keeps its own totals row.
    page->setQuery([&] { ListQuery q = page->query(); q.page = 8; return q; }());
    server.answer(1, 25, 200);
    EXPECT_NE(page->table()->totalsRow(false), nullptr);
}

TEST_F(ListPageTest, OnlyTheNewestPageIsShown)
{
    auto page = make();
    start(*page);
    server.answer(0, 25, 200);
    // These two calls make loads 1 and 2, both open at once.
    page->setQuery([&] { ListQuery q = page->query(); q.page = 3; return q; }());
    page->setQuery([&] { ListQuery q = page->query(); q.page = 4; return q; }());
    ASSERT_EQ(server.calls(), 3);
    // Another query's rows never stand under this toolbar: they are gone while page 4 loads.
    EXPECT_FALSE(page->page());
    EXPECT_EQ(placeholderKind(*page), u"skeleton");
    // Answered out of order: load 2 for page 4 first, then load 1 for page 3, which the page must
    // drop. The prefixes show whose rows ended up in the table.
    server.answer(2, 25, 200, QStringLiteral("p4"));
    server.answer(1, 25, 200, QStringLiteral("p3")); // late answer for page 3
    // Stops here when there is no page, since front() on an empty list below would be undefined.
    ASSERT_TRUE(page->page());
    EXPECT_EQ(page->page()->page, 4);
    EXPECT_EQ(names(*page).front(), u"p4 0");
    EXPECT_EQ(page->footer()->pageButton(4)->isCurrent(), true);
    // A late failure of an older load is dropped too.
    page->setQuery([&] { ListQuery q = page->query(); q.page = 5; return q; }());
    // Loads 3 and 4. The newer one succeeds before the older one fails, so an error taken from
    // load 3 would cover good rows.
    page->setQuery([&] { ListQuery q = page->query(); q.page = 6; return q; }());
    server.answer(4, 25, 200, QStringLiteral("p6"));
    server.fail(3, ApiError(QStringLiteral("NETWORK"), QString()));
    EXPECT_FALSE(page->error());
    EXPECT_EQ(names(*page).front(), u"p6 0");
}

TEST_F(ListPageTest, FailedRefreshKeepsRowsUnderTheStaleBanner)
{
    auto page = make();
    start(*page);
    server.answer(0, 5, 5);
    DataListController controller;
    EXPECT_FALSE(controller.isAttached());
    // Never started, so it makes no load of its own and the reload below stays load 1.
    auto attached = make({.controller = &controller});
    EXPECT_TRUE(controller.isAttached());

    // The same query again keeps the rows, with the progress bar, and the stale banner when it fails.
    QCoro::Task<> refresh = page->reload();
    EXPECT_TRUE(page->progressLine()->isVisibleTo(page.get()));
    EXPECT_EQ(names(*page).size(), 5);
    server.fail(1, ApiError(QStringLiteral("NETWORK"), QString()));
    // The load has to fail before this wait: waitFor() runs an event loop until the task ends, and
    // nothing would end it from inside that loop.
    QCoro::waitFor(std::move(refresh));
    EXPECT_EQ(names(*page).size(), 5);
    ASSERT_NE(page->staleBanner(), nullptr);
    // The clock does not move in this test, so the time told beside the rows is 09:41.
    EXPECT_EQ(page->staleBanner()->text(),
              StaleBanner::textFor(page->error(), QDateTime(QDate(2025, 3, 14), QTime(9, 41))));
    EXPECT_EQ(placeholderKind(*page), u"rows");

    // A filter change that fails shows the error state instead.
    page->setFilter(QStringLiteral("status"), QStringLiteral("paid"));
    server.fail(2, ApiError(QStringLiteral("NETWORK"), QString()));
    EXPECT_EQ(placeholderKind(*page), u"error");
    EXPECT_EQ(page->staleBanner(), nullptr);
    EXPECT_FALSE(page->page());
}

TEST_F(ListPageTest, TheControllerActsOnTheAttachedPageOnly)
{
    DataListController controller;
    QCoro::waitFor(controller.refresh()); // nothing attached: completes at once
    controller.setFilter(QStringLiteral("x"), QStringLiteral("y"));
    {
        // Lives in a block of its own so that its destructor runs while the controller is still
        // there, which is what detaches it.
        auto page = make({.controller = &controller});
        start(*page);
        server.answer(0, 1);
        // Goes out at once, without the typing pause, and putting the text into the search box
        // must not start that pause either: the count is exactly 2.
        controller.apply({.search = QStringLiteral("Baraka")});
        ASSERT_EQ(server.calls(), 2);
        EXPECT_EQ(server.queries[1].search, u"Baraka");
        EXPECT_EQ(page->toolbar()->searchBox()->text(), u"Baraka");
    }
    EXPECT_FALSE(controller.isAttached());
    // Has nowhere to go: with the page gone, the count stays at the two loads made before.
    controller.apply({.search = QStringLiteral("ignored")});
    EXPECT_EQ(server.calls(), 2);
}

TEST_F(ListPageTest, ResetRestoresTheInitialFiltersButKeepsSizeAndDates)
{
    ListQuery initial;
    initial.filters.insert(QStringLiteral("status"), QStringLiteral("pending"));
    auto page = make({.initial = initial,
                      .period = PeriodPreset::Month,
                      .filters = {{.key = QStringLiteral("status"),
                                   .label = QStringLiteral("Status"),
                                   .options = {{QStringLiteral("pending"), QStringLiteral("Pending")},
                                               {QStringLiteral("paid"), QStringLiteral("Paid")}}}}});
    start(*page);
    // The Month preset runs from the first of the month to today, not to the month's end.
    EXPECT_EQ(server.queries[0].from, QDate(2025, 3, 1));
    EXPECT_EQ(server.queries[0].to, QDate(2025, 3, 14));
    // No rows and no total given makes the total 0, an empty list rather than a list still
    // loading.
    server.answer(0, 0);
    // The initial filter alone is not "filtered": the plain empty state.
    EXPECT_EQ(placeholderKind(*page), u"empty");
    EXPECT_FALSE(page->isFiltered());
    // The reset button belongs to the filtered empty state; here there is nothing to reset.
    EXPECT_EQ(page->table()->placeholder()->findChild<QAbstractButton *>(), nullptr);

    page->setFilter(QStringLiteral("status"), QStringLiteral("paid"));
    ListQuery q = page->query();
    q.perPage = 50;
    // Two changes, two loads: the filter is load 1 and the page size load 2. Load 1 is left open,
    // and the answer goes to the newest.
    page->setQuery(q);
    server.answer(2, 0);
    EXPECT_TRUE(page->isFiltered());
    auto *reset = page->table()->placeholder()->findChild<QAbstractButton *>();
    ASSERT_NE(reset, nullptr);
    // The click goes to whichever button the empty state holds, so this covers the path from the
    // widget to the new query, load 3. Status returns to "pending", while the size of 50 and the
    // start of the month stay.
    QTest::mouseClick(reset, Qt::LeftButton);
    ASSERT_EQ(server.calls(), 4);
    const ListQuery &after = server.queries[3];
    EXPECT_EQ(after.filters.value(QStringLiteral("status")), u"pending");
    EXPECT_EQ(after.perPage, 50);
    EXPECT_EQ(after.from, QDate(2025, 3, 1));
    EXPECT_EQ(after.page, 1);
}

TEST_F(ListPageTest, FilterButtonsShowAndChangeTheQuery)
{
    auto page = make({.filters = {{.key = QStringLiteral("status"),
                                   .label = QStringLiteral("Status"),
                                   .options = {{QStringLiteral("unpaid"), QStringLiteral("Unpaid")},
                                               {QStringLiteral("partial"), QStringLiteral("Partial")}},
                                   .allLabel = QStringLiteral("All statuses")},
                                  {.key = QStringLiteral("sort"),
                                   .label = QStringLiteral("Order"),
                                   .options = {{QStringLiteral("-date"), QStringLiteral("Newest")}},
                                   .param = true}}});
    start(*page);
    server.answer(0, 1);
    // The same button is used to the end of the test, so it has to outlive each change of the
    // query.
    FilterButton *status = page->toolbar()->filterButton(QStringLiteral("status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->objectName(), u"filter-status");
    EXPECT_EQ(status->shownLabel(), u"All statuses");
    EXPECT_FALSE(status->isHighlighted());

    // A value set from outside names its parts.
    page->setFilter(QStringLiteral("status"), QStringLiteral("unpaid,partial"));
    EXPECT_EQ(server.queries.back().filters.value(QStringLiteral("status")), u"unpaid,partial");
    EXPECT_EQ(status->shownLabel(), u"Unpaid, Partial");
    EXPECT_TRUE(status->isHighlighted());

    // The first choice of the menu clears it, and the condition leaves the request.
    status->openMenu();
    ASSERT_NE(status->menu(), nullptr);
    // Four entries: the "All statuses" choice, the two options, and one more for the combined
    // value set above. That last one, index 3, is the checked one.
    EXPECT_EQ(status->menu()->items().size(), 4u);
    EXPECT_TRUE(status->menu()->items()[3].checked);
    status->menu()->choose(0);
    EXPECT_FALSE(status->isHighlighted());
    // An empty filter must be absent from the request rather than be sent with an empty value.
    EXPECT_FALSE(server.queries.back().toQuery().contains(QStringLiteral("filter[status]")));

    // A parameter filter travels as a plain parameter.
    page->toolbar()->filterButton(QStringLiteral("sort"))->openMenu();
    // Index 0 is the choice that clears the filter, so index 1 is the first option, "Newest". The
    // menu exists once openMenu() has run, hence the order of these two lines.
    page->toolbar()->filterButton(QStringLiteral("sort"))->menu()->choose(1);
    EXPECT_EQ(server.queries.back().params.value(QStringLiteral("sort")), u"-date");
    EXPECT_FALSE(server.queries.back().filters.contains(QStringLiteral("sort")));
}

TEST_F(ListPageTest, SearchIsDebouncedAndCancellable)
{
    auto page = make();
    start(*page);
    server.answer(0, 1);
    QLineEdit *box = page->toolbar()->searchBox();
    EXPECT_EQ(box->objectName(), u"list-search");
    EXPECT_EQ(box->placeholderText(), orv::tr("list.search"));
    QTest::keyClicks(box, QStringLiteral("abc"));
    // Three keys have been typed and nothing is sent yet. Each key starts the pause again, so
    // "abc" makes one load and not three.
    EXPECT_EQ(server.calls(), 1);
    ASSERT_TRUE(orv::test::waitUntil([&] { return server.calls() == 2; })) << "sent after the typing pause";
    EXPECT_EQ(server.queries[1].search, u"abc");

    // Enter searches at once.
    QTest::keyClicks(box, QStringLiteral("d"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(server.calls(), 3);
    EXPECT_EQ(server.queries[2].search, u"abcd");
    // Lets the pause after "d" run out if it is still going. Enter has to cancel it, or "abcd"
    // would be sent a second time as load 3.
    ASSERT_TRUE(orv::test::waitForTimers(page.get())) << "no typing pause is left to run out";
    EXPECT_EQ(server.calls(), 3);

    // A letter, then the clear button: the typed search is never sent.
    QTest::keyClicks(box, QStringLiteral("e"));
    // The clear button is the last action of the line edit; triggering it does what a click would.
    page->toolbar()->searchBox()->actions().last()->trigger();
    ASSERT_TRUE(orv::test::waitForTimers(page.get()));
    // One load more, with an empty search. A fifth would mean that the pause after "e" had
    // outlived the clearing.
    ASSERT_EQ(server.calls(), 4);
    EXPECT_EQ(server.queries[3].search, QString());
    EXPECT_EQ(box->text(), QString());
}

TEST_F(ListPageTest, ApplySetsDatesPeriodAndFiltersAtOnce)
{
    DataListController controller;
    auto page = make({.period = PeriodPreset::Month,
                      .filters = {{.key = QStringLiteral("account"), .label = QStringLiteral("Account"), .param = true}},
                      .controller = &controller});
    // Before the first frame: the applied period wins over the page's preset.
    controller.apply({.period = PeriodPreset::Year});
    start(*page);
    ASSERT_FALSE(server.queries.empty());
    EXPECT_EQ(server.queries.back().from, QDate(2025, 1, 1));
    EXPECT_EQ(page->period()->preset, PeriodPreset::Year);

    OrderedMap<QString> filters;
    // The page declares "account" as a parameter, so it must land in `params`. "direction" is not
    // among the page's filters and goes to `filters` as a plain condition.
    filters.insert(QStringLiteral("account"), QStringLiteral("cashbox:3"));
    filters.insert(QStringLiteral("direction"), QStringLiteral("in"));
    // With one end given and the other left out, the range becomes that single day, so `from` is
    // also 20 February. A range of given dates also turns the preset from Year to Custom.
    controller.apply({.filters = filters, .to = QDate(2025, 2, 20)});
    const ListQuery &q = server.queries.back();
    EXPECT_EQ(q.params.value(QStringLiteral("account")), u"cashbox:3");
    EXPECT_EQ(q.filters.value(QStringLiteral("direction")), u"in");
    EXPECT_EQ(q.from, QDate(2025, 2, 20));
    EXPECT_EQ(q.to, QDate(2025, 2, 20));
    EXPECT_EQ(page->period()->preset, PeriodPreset::Custom);
    EXPECT_EQ(page->toolbar()->periodButton()->period(), *page->period());

    // A page without a period gets the period button once it is given dates.
    auto plain = make();
    start(*plain);
    EXPECT_EQ(plain->toolbar()->periodButton(), nullptr);
    EXPECT_FALSE(server.queries.back().from);
    // The mirror case: `from` alone sets `to` to the same day. The load is the newest on the
    // shared server, which is why back() belongs to this page.
    plain->apply({.from = QDate(2025, 3, 3)});
    ASSERT_NE(plain->toolbar()->periodButton(), nullptr);
    EXPECT_EQ(server.queries.back().to, QDate(2025, 3, 3));
}

// Two drills in a row: the second replaces the first's filters and search instead of adding to them,
// while the page's initial filters stay.
TEST_F(ListPageTest, ADrillReplacesTheFiltersOfAnEarlierOne)
{
    DataListController controller;
    ListQuery initial(1, 25);
    // Part of the page itself and not of a drill, so a replacing apply() goes back to this filter
    // instead of clearing it.
    initial.filters.insert(QStringLiteral("status"), QStringLiteral("posted"));
    auto page = make({.initial = initial,
                      .filters = {{.key = QStringLiteral("account"), .label = QStringLiteral("Account"), .param = true}},
                      .controller = &controller});
    start(*page);
    OrderedMap<QString> first;
    first.insert(QStringLiteral("operation_type"), QStringLiteral("customer_in"));
    first.insert(QStringLiteral("account"), QStringLiteral("cashbox:3"));
    // Sets a condition, a parameter and a search, the three kinds of value that the second drill
    // has to clear.
    controller.apply({.filters = first, .search = QStringLiteral("Baraka"), .replace = true});
    OrderedMap<QString> second;
    second.insert(QStringLiteral("category_id"), QStringLiteral("7"));
    // Carries one filter and no search. With `replace`, what is left out counts as cleared;
    // without it, what is left out stays.
    controller.apply({.filters = second, .replace = true});
    const ListQuery &q = server.queries.back();
    EXPECT_EQ(q.filters.value(QStringLiteral("category_id")), u"7");
    EXPECT_FALSE(q.filters.contains(QStringLiteral("operation_type"))) << "the first drill's filter stayed";
    EXPECT_FALSE(q.params.contains(QStringLiteral("account")));
    EXPECT_EQ(q.search, QString());
    EXPECT_EQ(q.filters.value(QStringLiteral("status")), u"posted") << "the page's own filter stays";

    // Without a drill the filters still add up, as the toolbar's do.
    controller.apply({.filters = first});
    // Read from the vector again, because this last load may have reallocated it and left `q`
    // dangling.
    EXPECT_EQ(server.queries.back().filters.value(QStringLiteral("category_id")), u"7");
}

TEST_F(ListPageTest, TheSameKeyKeepsTheQueryANewOneStartsOver)
{
    auto page = make({.key = QStringLiteral("bank-all")});
    start(*page);
    server.answer(0, 3, 300);
    page->setQuery([&] { ListQuery q = page->query(); q.page = 7; q.search = QStringLiteral("x"); return q; }());
    server.answer(1, 3, 300);
    // The key the page already has: no load is made, and page 7 with its search stays.
    page->setListKey(QStringLiteral("bank-all"));
    EXPECT_EQ(server.calls(), 2);
    EXPECT_EQ(page->query().page, 7);

    page->setQuery([&] { ListQuery q = page->query(); q.page = 8; return q; }()); // still loading
    // A new key starts over at once, even with load 2 still open. The page number and the search
    // go back to the start, and this becomes load 3.
    page->setListKey(QStringLiteral("bank-imports"));
    ASSERT_EQ(server.calls(), 4);
    EXPECT_EQ(server.queries[3].page, 1);
    EXPECT_EQ(server.queries[3].search, QString());
    EXPECT_EQ(page->toolbar()->searchBox()->text(), QString());
    server.answer(2, 3, 300, QStringLiteral("old list")); // the old list's answer is dropped
    EXPECT_FALSE(page->page());
    server.answer(3, 2, 2, QStringLiteral("new"));
    EXPECT_EQ(names(*page).front(), u"new 0");
}

TEST_F(ListPageTest, FooterPagesAndPageSize)
{
    auto page = make();
    start(*page);
    server.answer(0, 25, 101);
    ListFooter *footer = page->footer();
    // 101 rows at 25 a page fill four pages and leave one row for a fifth.
    EXPECT_EQ(footer->pages(), 5);
    // A 0 stands for the gap: 1, 2, then pages 3 and 4 left out, then 5.
    EXPECT_EQ(footer->shownNumbers(), (std::vector<qint64>{1, 2, 0, 5}));
    EXPECT_FALSE(footer->previousButton()->isEnabled());
    EXPECT_EQ(footer->nextButton()->objectName(), u"page-next");
    QTest::mouseClick(footer->nextButton(), Qt::LeftButton);
    EXPECT_EQ(server.queries.back().page, 2);
    // While page 2 loads the pager keeps five pages, so "next" can be pressed again.
    EXPECT_TRUE(footer->nextButton()->isEnabled());
    QTest::mouseClick(footer->pageButton(5), Qt::LeftButton);
    EXPECT_EQ(server.queries.back().page, 5);
    // Load 2 is page 5; load 1, for page 2, was overtaken and stays open. The single row is number
    // 4 * 25 + 1 = 101, which the count below shows as both "from" and "to".
    server.answer(2, 1, 101);
    EXPECT_FALSE(footer->nextButton()->isEnabled());
    EXPECT_EQ(footer->countLabel()->text(), orv::tr("list.count", {{QStringLiteral("from"), QStringLiteral("101")},
                                                                   {QStringLiteral("to"), QStringLiteral("101")},
                                                                   {QStringLiteral("total"), QStringLiteral("101")}}));
    page->setQuery([&] { ListQuery q = page->query(); q.page = 4; return q; }());
    footer->perPageBox()->setCurrentIndex(1);
    // Qt sends activated() for a user's choice and not for setCurrentIndex(), so the test sends it
    // by hand.
    Q_EMIT footer->perPageBox()->activated(1);
    EXPECT_EQ(server.queries.back().perPage, 50);
    // A new size moves the page borders, so page 4 of the old size means nothing and the list goes
    // back to page 1.
    EXPECT_EQ(server.queries.back().page, 1);

    // The newest load, whatever its number. A total of 0 still counts as one page, so the pager
    // shows 1 with both arrows off.
    server.answer(int(server.queries.size()) - 1, 0, 0);
    EXPECT_EQ(footer->countLabel()->text(), orv::tr("list.count.zero"));
    EXPECT_EQ(footer->shownNumbers(), (std::vector<qint64>{1}));
    EXPECT_FALSE(footer->previousButton()->isEnabled());
    EXPECT_FALSE(footer->nextButton()->isEnabled());
}

TEST(Pager, NumbersAndPageCounts)
{
    EXPECT_EQ(pageCount(101, 25), 5);
    EXPECT_EQ(pageCount(100, 25), 4);
    // An empty list has one page, so the pager has a number to show.
    EXPECT_EQ(pageCount(0, 25), 1);
    // A page size of zero or less gives one page instead of a division by zero.
    EXPECT_EQ(pageCount(10, 0), 1);
    EXPECT_EQ(pageCount(10, -5), 1);
    // Shown are the first page, the last, the current one and its two neighbours, with 0 for what
    // is skipped. At 7 of 20 that is 1, gap, 6, 7, 8, gap, 20. At 4 of 6 the gap hides page 2
    // alone, and a current page past the end, 9 of 1, still gives just page 1.
    const struct
    {
        qint64 current;
        qint64 pages;
        std::vector<qint64> shown;
    } cases[] = {
        {3, 5, {1, 2, 3, 4, 5}},   {1, 5, {1, 2, 0, 5}},    {5, 5, {1, 0, 4, 5}}, {1, 1, {1}},
        {7, 20, {1, 0, 6, 7, 8, 0, 20}}, {2, 2, {1, 2}}, {9, 1, {1}},          {4, 6, {1, 0, 3, 4, 5, 6}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pagerNumbers(c.current, c.pages), c.shown) << c.current << "/" << c.pages;
}

TEST(Toolbar, LayoutArithmetic)
{
    // A title, a period, filters of 200 and 190 and export buttons without CSV: F = 494, A = 402.
    const ToolbarNeeds needs{.title = true, .period = true, .filterWidths = {200, 190}, .exportButtons = true};
    const struct
    {
        double available;
        bool compact;
        // Pairs on either side of the two limits. At 1350 everything fits at full size and the
        // limit itself counts as fitting; a tenth less turns compact. The compact form keeps one
        // row down to 1097.2 and needs two at 1097.1.
        bool oneRow;
    } cases[] = {
        {1350, false, true}, {1349.9, true, true}, {1097.2, true, true}, {1097.1, true, false}, {600, true, false},
    };
    for (const auto &c : cases) {
        const ToolbarFit fit = toolbarFit(c.available, needs);
        EXPECT_EQ(fit.compact, c.compact) << c.available;
        EXPECT_EQ(fit.oneRow, c.oneRow) << c.available;
    }
    // CSV and actions take room; nothing at all fits anywhere.
    ToolbarNeeds csv = needs;
    csv.csv = true;
    csv.actions = 1;
    // The same toolbar without CSV and the action needs 1350, so the two together cost 226.
    EXPECT_TRUE(toolbarFit(1500, csv).compact); // 258 + 534 + 494 + 290 = 1576
    EXPECT_FALSE(toolbarFit(1576, csv).compact);
    EXPECT_EQ(toolbarFit(0, {}), (ToolbarFit{.compact = true, .oneRow = false}));
    // With no needs at all, 258 is still taken, and a width of exactly that much is enough.
    EXPECT_EQ(toolbarFit(258, {}), (ToolbarFit{.compact = false, .oneRow = true}));
}

TEST_F(ListPageTest, ToolbarRowsFollowTheWidthAndKeepTheTypingFocus)
{
    auto page = make({.title = QStringLiteral("Bank lines"),
                      .exportReport = QStringLiteral("bank_lines"),
                      .period = PeriodPreset::Month,
                      .filters = {{.key = QStringLiteral("a"), .label = QStringLiteral("A"), .width = 200},
                                  {.key = QStringLiteral("b"), .label = QStringLiteral("B"), .width = 190}}});
    // The page keeps 32 for itself, so 1468 is left for the toolbar. Its needs are those worked
    // out in the LayoutArithmetic test, 1350, so it fits at full size.
    page->resize(1500, 700);
    start(*page);
    // Keyboard focus needs an active window; without this hasFocus() would stay false.
    QApplication::setActiveWindow(page.get());
    ListToolbar *bar = page->toolbar();
    EXPECT_EQ(bar->fit(), (ToolbarFit{.compact = false, .oneRow = true}));
    QLineEdit *box = bar->searchBox();
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("Bar"));
    ASSERT_TRUE(box->hasFocus());

    page->resize(1200, 700); // 1168 available: compact, one row
    Server::settle();
    EXPECT_EQ(bar->fit(), (ToolbarFit{.compact = true, .oneRow = true}));
    EXPECT_EQ(box->width(), 200);
    // 968 available, below the 1097.2 that one compact row needs.
    page->resize(1000, 700); // two rows: the search box moves to another parent
    Server::settle();
    EXPECT_EQ(bar->fit(), (ToolbarFit{.compact = true, .oneRow = false}));
    // Qt takes the focus from a widget that changes its parent, so the toolbar has to give it
    // back, with the cursor where it was.
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->cursorPosition(), 3);
    // Typing goes on as if nothing had moved. Had the focus come back with the text selected,
    // "aka" would have replaced "Bar".
    QTest::keyClicks(box, QStringLiteral("aka"));
    EXPECT_EQ(box->text(), u"Baraka");
    EXPECT_TRUE(bar->exportButtons()->isCompact());
    EXPECT_TRUE(bar->periodButton()->isVisibleTo(page.get()));

    // F5 and Ctrl+F of the shell reach the page through these.
    page->focusSearch();
    EXPECT_TRUE(box->hasFocus());
}

TEST_F(ListPageTest, AFilterRowWrapsAndNewOptionsKeepTheButtonsInPlace)
{
    std::vector<ListFilter> filters;
    for (const char *key : {"direction", "account", "category", "type", "internal", "method", "status"})
        filters.push_back({.key = QString::fromLatin1(key),
                           .label = QString::fromLatin1(key),
                           .allLabel = QStringLiteral("Barcha ") + QString::fromLatin1(key) + QStringLiteral(" turlari")});
    auto page = make({.exportReport = QStringLiteral("money"), .period = PeriodPreset::Today, .filters = filters});
    // Too narrow for seven buttons with labels this long on one line, so the row has to wrap.
    page->resize(760, 700);
    start(*page);
    Server::settle();
    ListToolbar *bar = page->toolbar();
    // Nothing scrolls sideways: every button is whole inside the toolbar, on as many lines as needed.
    EXPECT_TRUE(bar->findChildren<QScrollBar *>().isEmpty());
    std::vector<QRect> placed;
    for (const ListFilter &f : filters) {
        FilterButton *b = bar->filterButton(f.key);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisibleTo(page.get()));
        // Taken in the toolbar's coordinates, because a button's own position is relative to its
        // direct parent.
        const QRect r(b->mapTo(bar, QPoint(0, 0)), b->size());
        EXPECT_TRUE(bar->rect().contains(r)) << f.key.toStdString();
        EXPECT_GE(b->width(), b->sizeHint().width()) << "the choice shows whole";
        // Compared with the buttons placed before it, so by the end each pair has been checked
        // once.
        for (const QRect &other : placed)
            EXPECT_FALSE(other.intersects(r)) << f.key.toStdString();
        placed.push_back(r);
    }
    // Options arriving later (accounts, categories) change no button and move none.
    FilterButton *account = bar->filterButton(QStringLiteral("account"));
    const QPoint before = account->pos();
    filters[1].options = {{QStringLiteral("cash:1"), QStringLiteral("Asosiy kassa")}};
    bar->setFilters(filters);
    Server::settle();
    // The same object and not just an equal one: a button built anew would lose an open menu and
    // the focus.
    EXPECT_EQ(bar->filterButton(QStringLiteral("account")), account);
    EXPECT_EQ(account->pos(), before);
    // The choice that clears the filter and the one option that has arrived.
    EXPECT_EQ(account->choices().size(), 2u);
}

TEST_F(ListPageTest, ExportParamsCarryTheQueryTheDatesAndTheExtras)
{
    Json extra = Json::object();
    extra["account"] = "bank:2";
    // Has the name of the search parameter; the extras are laid over the page's own values, so
    // this one wins.
    extra["q"] = "overridden";
    auto page = make({.exportReport = QStringLiteral("money"), .exportExtra = extra, .exportDates = true});
    start(*page);
    EXPECT_FALSE(page->toolbar()->exportButtons()->args().enabled); // no page yet
    // Load 1, still unanswered while the parameters are read: they come from the query and do not
    // wait for rows.
    page->apply({.from = QDate(2025, 3, 2)});
    Json params = page->exportParams();
    EXPECT_EQ(params["from"], "2025-03-02");
    EXPECT_EQ(params["to"], "2025-03-02");
    EXPECT_EQ(params["filter"]["date"]["gte"], "2025-03-02");
    EXPECT_EQ(params["account"], "bank:2");
    EXPECT_EQ(params["q"], "overridden");
    // Answers the load of apply() and not the first one, which has been overtaken and would not
    // switch the export on.
    server.answer(int(server.queries.size()) - 1, 2);
    EXPECT_TRUE(page->toolbar()->exportButtons()->args().enabled);

    // What the screen around the list chose (a tab, a picked day) travels as parameters: the loader
    // sees them in its query, the export names them, and an emptied one is left out.
    page->apply({.params = OrderedMap<QString>{{QStringLiteral("tab"), QStringLiteral("overdue")},
                                               {QStringLiteral("day"), QStringLiteral("2025-03-05")}}});
    EXPECT_EQ(server.queries.back().p(QStringLiteral("tab")), QStringLiteral("overdue"));
    params = page->exportParams();
    EXPECT_EQ(params["tab"], "overdue");
    EXPECT_EQ(params["day"], "2025-03-05");
    EXPECT_EQ(params["filter"]["date"]["gte"], "2025-03-02") << "the dates stay";
    // Parameters are merged by key: "day" is emptied and drops out, while "tab", not named here,
    // stays.
    page->apply({.params = OrderedMap<QString>{{QStringLiteral("day"), QString()}}});
    params = page->exportParams();
    EXPECT_EQ(params["tab"], "overdue");
    EXPECT_FALSE(params.contains("day"));

    // Given neither dates nor a period, so there is no range for the export to name.
    auto noDates = make({.exportReport = QStringLiteral("money")});
    EXPECT_FALSE(noDates->exportParams().contains("from"));
}

TEST_F(ListPageTest, RowHeightFollowsThePreferenceAtEveryPage)
{
    auto page = make();
    start(*page);
    server.answer(0, 2);
    EXPECT_EQ(page->table()->rowHeight(), 40);
    rowHeight = 52;
    // Load numbers go on from the first page, so this page's load is 1 and the next one's is 2.
    auto again = make(); // a new page reads the preference
    start(*again);
    server.answer(1, 2);
    EXPECT_EQ(again->table()->rowHeight(), 52);
    rowHeight = 1e9; // absurd preference: held in reason
    auto absurd = make();
    start(*absurd);
    server.answer(2, 2);
    // The test fixes the upper bound alone, so the height chosen below 96 is free to change.
    EXPECT_LE(absurd->table()->rowHeight(), 96);
}

// Two list pages side by side, each given an environment of its own and nothing shared between them:
// each dates its period from its own today, sizes its rows by its own preference, offers CSV by its own
// capability and tells only its own environment that the server answered.
TEST(KitEnvTest, PagesSideBySideReadTheirOwnEnvironment)
{
    // What one page needs, kept together. Members are destroyed from the last up: the page goes
    // first, then the server with its open loads, then the environment and the fields that its
    // lambdas read.
    struct Side
    {
        QDate today;
        double rowHeight;
        bool csv;
        int reachable = 0;
        KitEnv env{};
        Server server{};
        std::unique_ptr<DataListPage<Entry>> page{};
    };
    Side sides[2] = {{.today = QDate(2025, 3, 14), .rowHeight = 40, .csv = false},
                     {.today = QDate(2024, 11, 5), .rowHeight = 56, .csv = true}};
    // The lambdas capture the array element by reference, so `sides` must not move or be copied
    // after this, and a later change to `today` reaches the page.
    for (Side &side : sides) {
        side.env.today = [&side] { return side.today; };
        side.env.rowHeight = [&side] { return side.rowHeight; };
        side.env.exports.csvAllowed = [&side] { return side.csv; };
        side.env.reachable = [&side] { ++side.reachable; };
    }
    // Both pages exist before either loads: the second one's environment must not reach the first.
    for (Side &side : sides) {
        side.page = std::make_unique<DataListPage<Entry>>(
            side.env, side.server.loader(), columns(),
            DataListArgs<Entry>{.exportReport = QStringLiteral("money"), .period = PeriodPreset::Month});
        side.page->resize(1400, 800);
    }
    for (Side &side : sides) {
        side.page->show();
        Server::settle();
    }
    // Answered in the opposite order to the showing, so a page that reported to the other one's
    // environment would be noticed.
    sides[1].server.answer(0, 3);
    sides[0].server.answer(0, 2);

    for (const Side &side : sides) {
        SCOPED_TRACE(side.today.toString(Qt::ISODate).toStdString());
        ASSERT_EQ(side.server.calls(), 1);
        // For the two sides the first days are 1 March 2025 and 1 November 2024, so a day read
        // from the wrong environment shows here.
        EXPECT_EQ(side.server.queries.front().from, QDate(side.today.year(), side.today.month(), 1));
        EXPECT_EQ(side.server.queries.front().to, side.today);
        ASSERT_NE(side.page->toolbar()->periodButton(), nullptr);
        EXPECT_EQ(side.page->toolbar()->periodButton()->reference(), side.today);
        EXPECT_EQ(side.page->table()->rowHeight(), int(side.rowHeight));
        EXPECT_EQ(side.page->toolbar()->needs().csv, side.csv);
        EXPECT_EQ(side.reachable, 1);
    }

    // Each page keeps reading its own environment as it changes.
    sides[0].today = QDate(2025, 4, 2);
    // The same preset as before, but resolved again from the new today: the range now starts on 1
    // April instead of 1 March.
    sides[0].page->apply({.period = PeriodPreset::Month});
    ASSERT_EQ(sides[0].server.calls(), 2);
    EXPECT_EQ(sides[0].server.queries.back().from, QDate(2025, 4, 1));
    EXPECT_EQ(sides[1].server.calls(), 1);
    EXPECT_EQ(sides[1].page->toolbar()->periodButton()->reference(), QDate(2024, 11, 5));
}

TEST(KitEnvTest, FollowsTheServicesRecord)
{
    AppPrefs prefs;
    prefs.setRowHeight(48);
    Services services;
    // The record holds a plain pointer, so `prefs` is declared first and outlives it.
    services.prefs = &prefs;
    services.demo = true;
    QStringList opened;
    services.openPath = [&](const QString &path) {
        opened << path;
        return true;
    };
    const KitEnv env = kitEnvFromServices(services);
    EXPECT_EQ(env.rowHeightPx(), 48);
    EXPECT_EQ(env.todayDate(), Services::today());
    EXPECT_TRUE(env.exports.demo);
    EXPECT_FALSE(env.exports.csvAllowed()); // no session: no capability
    EXPECT_TRUE(env.exports.saveToDownloads); // the platform's when the record has none
    // Goes through to the function in the record, which notes the path instead of opening
    // anything.
    env.exports.openPath(QStringLiteral("/tmp/x.pdf"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/x.pdf")});
    env.reachable(); // without a session nothing happens
}

// In a short window a list on a scrolling page keeps room for ten rows and the page scrolls above it;
// a list on a page that does not scroll takes what is left, down to one row. Fewer rows take less.
TEST_F(ListPageTest, OnAScrollingPageTheListKeepsRoomForTenRows)
{
    struct Case
    {
        bool scrolling;
        int rows;
        int shownAtLeast;
        bool pageScrolls;
    };
    // A scrolling page with 25 rows keeps room for kRoomRows and has to scroll. With 3 rows it
    // takes no more than it needs and stays still. Without scrolling, 25 rows must make do with
    // what is left and still show one.
    for (const Case c : {Case{true, 25, DataListPageBase::kRoomRows, true}, Case{true, 3, 3, false},
                         Case{false, 25, 1, false}}) {
        SCOPED_TRACE(::testing::Message() << "scrolling " << c.scrolling << ", rows " << c.rows);
        // Owns the layout and the list, so each turn ends by destroying its page before the next
        // is built.
        QWidget screen;
        screen.resize(1100, 600);
        QVBoxLayout *column = c.scrolling ? lay::page(&screen) : lay::column(&screen);
        // What stands above a journal's table: a header and its summary cards.
        auto *above = new QWidget;
        // With ten rows of 40 the list needs at least 400, and 220 + 400 is more than the 600 of
        // the window. Three rows leave enough room.
        above->setMinimumHeight(220);
        column->addWidget(above);
        auto *list = new DataListPage<Entry>(env, server.loader(), columns(), DataListArgs<Entry>{.showTotals = true});
        column->addWidget(list, 1);
        screen.show();
        Server::settle();
        // The three turns share the fixture's server, so the newest load is this turn's.
        server.answer(server.calls() - 1, c.rows, c.rows);
        test::settle();
        // Takes 80 off the table's height and counts whole rows in the rest: 480 gives (480 - 80)
        // / 40 = 10, and a row cut off at the edge does not count.
        const int rowsShown = (list->table()->height() - 40 - 40) / int(rowHeight);
        EXPECT_GE(rowsShown, c.shownAtLeast);
        auto *scroll = screen.findChild<QScrollArea *>(QStringLiteral("page-scroll"));
        EXPECT_EQ(scroll != nullptr, c.scrolling);
        if (scroll) {
            // A scroll bar has a maximum above 0 when the content is taller than the view.
            EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, c.pageScrolls);
            // True for a widget inside the scroll area and false for the screen around it, so the
            // answer depends on where the widget stands and not on the window it is in.
            EXPECT_FALSE(lay::onScrollingPage(&screen));
            EXPECT_TRUE(lay::onScrollingPage(list->table()));
        }
    }
}

} // namespace list_page_test
