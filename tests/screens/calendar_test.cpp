// The payment calendar on the demo server (grid, tabs, the overdue list and its totals, the search)
// and with 500 scripted items of every size.
#include "cashbook_fixture.h"
#include "lang_guard.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "period_demo_fixture.h"
#include "screens/calendar/calendar_rules.h"
#include "screens/calendar/calendar_screen.h"
#include "widgets/async_view.h"
#include "widgets/list/list_toolbar.h"
#include "widgets/money_text.h"
#include "widgets/segment_tabs.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

namespace calendar_test {

using namespace orv;
using namespace orv::test;

// Opens the calendar against the demo server and gives the tests two views of the same data:
// rows() copies what the list shows, while serverItems() asks the API directly, so expected values
// don't come from the screen under test. openCalendar() returns after the first load; after any
// later change of tab, day, month or query a test has to wait again before it reads the page.
class CalendarOnTheDemo : public PeriodDemoTest
{
protected:
    CalendarScreen *openCalendar()
    {
        auto *screen = new CalendarScreen(services, &shell);
        showRoot(screen);
        screen->list()->setSearchDebounce(std::chrono::milliseconds(0));
        EXPECT_TRUE(waitLoaded(screen));
        return screen;
    }

    static bool waitLoaded(CalendarScreen *screen)
    {
        // The list and the month grid are waited for together, since the tests read both. A page
        // alone is not enough: the list may hold one and still be loading.
        const bool ok = waitUntil([&] {
            return screen->list()->hasPage() && !screen->list()->isLoading() && screen->monthView()->hasData();
        });
        settle();
        return ok;
    }

    static std::vector<CalendarItem> rows(CalendarScreen *screen)
    {
        const auto &page = screen->list()->page();
        return page ? page->rows : std::vector<CalendarItem>();
    }

    std::vector<CalendarItem> serverItems(QDate from, QDate to)
    {
        return awaitTask(api.calendar(from, to)).items;
    }
};

TEST_F(CalendarOnTheDemo, StartsOnTheWeekAndPicksADayFromTheGrid)
{
    signIn(QStringLiteral("zevardor"));
    CalendarScreen *screen = openCalendar();
    EXPECT_EQ(screen->tab(), u"week");
    auto *range = screen->findChild<TextLine *>(QStringLiteral("cal-range"));
    ASSERT_NE(range, nullptr);
    // The week is seven days counted from today and not from Monday: the 18th, a Wednesday, plus
    // six days gives the 24th.
    EXPECT_EQ(range->text(), Fmt::date(QDate(2026, 3, 18)) + QStringLiteral(" – ") + Fmt::date(QDate(2026, 3, 24)));
    ASSERT_TRUE(screen->lastData());
    // The totals row sums the whole range, before any filter.
    const auto [in, out] = calendarInOut(screen->lastData()->items);
    auto *inTile = screen->findChild<StatTile *>(QStringLiteral("cal-in"));
    ASSERT_NE(inTile, nullptr);
    ASSERT_NE(inTile->amountText(), nullptr);
    EXPECT_EQ(inTile->amountText()->money(), in);
    EXPECT_EQ(screen->findChild<StatTile *>(QStringLiteral("cal-out"))->amountText()->money(), out);

    // The 14th from the grid: only its items, no tab selected, the chip and the weekday at the right.
    auto *days = screen->findChild<MonthGridBody *>();
    ASSERT_NE(days, nullptr);
    const QRect cell = days->cellRect(QDate(2026, 3, 14));
    // Without a real cell for the date, the centre clicked below would mean nothing.
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(days, Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(screen->pickedDay(), QDate(2026, 3, 14));
    for (const CalendarItem &i : rows(screen))
        EXPECT_EQ(Fmt::dayOnly(*i.date).date(), QDate(2026, 3, 14));
    EXPECT_EQ(screen->list()->query().page, 1);
    auto *tabs = screen->findChild<SegmentTabsBase *>(QStringLiteral("cal-tabs"));
    ASSERT_NE(tabs, nullptr);
    // An index of -1 means no tab is selected: the picked day has taken the place of the tab's
    // range.
    EXPECT_EQ(tabs->selectedIndex(), -1);
    EXPECT_EQ(screen->findChild<TextLine *>(QStringLiteral("cal-range"))->text(), Fmt::weekdayLong(QDate(2026, 3, 14)));
    click(screen, QStringLiteral("cal-day-chip"));
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_FALSE(screen->pickedDay());
    // Removing the day chip brings back the week tab, which sits at index 1.
    EXPECT_EQ(screen->findChild<SegmentTabsBase *>(QStringLiteral("cal-tabs"))->selectedIndex(), 1);

    // Month steps cross the year and load the month shown.
    screen->stepShownMonth(-3);
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(std::make_pair(screen->shownYear(), screen->shownMonth()), std::make_pair(2025, 12));
    // The data key names the month whose data the grid holds, so this proves the load and not just
    // the month shown.
    EXPECT_EQ(screen->monthView()->dataKey(), QVariant(QStringLiteral("2025-12")));
}

// Left open over the firm's midnight at a month's end: the grid moves to the new month, and the week
// listed starts on the new day.
TEST_F(CalendarOnTheDemo, LeftOpenOverTheFirmsMidnightItMovesToTheNewDayAndMonth)
{
    using namespace std::chrono_literals;
    clock.set(firmMoment(QDate(2026, 3, 31), QTime(23, 58)));
    // The watch is a shared instance, so it is made to look at the clock now, before the screen
    // opens on 31 March.
    FirmDayWatch::instance().check();
    FirmDayWatch::setPollInterval(2ms);
    // The poll interval is static and outlives this test. The guard puts 60 seconds back even when
    // an ASSERT leaves the test early.
    auto restore = qScopeGuard([] { FirmDayWatch::setPollInterval(60s); });
    signIn(QStringLiteral("zevardor"));
    CalendarScreen *screen = openCalendar();
    ASSERT_EQ(std::make_pair(screen->shownYear(), screen->shownMonth()), std::make_pair(2026, 3));
    ASSERT_EQ(screen->list()->query().from, QDate(2026, 3, 31));

    // Only the clock moves here and check() is not called: the 2 ms poll has to notice the new day
    // by itself.
    clock.set(firmMoment(QDate(2026, 4, 1), QTime(0, 1)));
    EXPECT_TRUE(waitUntil([&] { return screen->shownMonth() == 4; })) << "the grid stayed on March";
    EXPECT_TRUE(waitUntil([&] { return screen->list()->query().from == QDate(2026, 4, 1); }))
        << "the week listed stayed on the old day";
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(screen->monthView()->dataKey(), QVariant(QStringLiteral("2026-04")));
    EXPECT_EQ(screen->findChild<TextLine *>(QStringLiteral("cal-range"))->text(),
              Fmt::date(QDate(2026, 4, 1)) + QStringLiteral(" – ") + Fmt::date(QDate(2026, 4, 7)));
}

TEST_F(CalendarOnTheDemo, TheOverdueFilterFromTheDashboardShowsTheOverdueItemsNewestFirst)
{
    signIn(QStringLiteral("zevardor"));
    ShellFilter filter;
    filter.insert(QStringLiteral("due_state"), QStringLiteral("overdue"));
    // The filter is left with the shell before the screen exists. The screen must pick it up when
    // it opens and use it up, so hasFilter() is false afterwards.
    shell.open(QStringLiteral("calendar"), filter);
    CalendarScreen *screen = openCalendar();
    EXPECT_EQ(screen->tab(), u"overdue");
    EXPECT_FALSE(shell.hasFilter(QStringLiteral("calendar")));
    EXPECT_TRUE(screen->findChild<StatTile *>(QStringLiteral("cal-overdue"))->isSelected());
    // An export names the range the list shows.
    const Json params = screen->list()->exportParams();
    // The overdue range runs from 730 days before today up to yesterday: 18 March 2026 less 730
    // days is 18 March 2024, and the last day is the 17th.
    EXPECT_EQ(params.value("from", ""), "2024-03-18") << params.dump();
    EXPECT_EQ(params.value("to", ""), "2026-03-17") << params.dump();

    std::vector<CalendarItem> expected;
    for (const CalendarItem &i : serverItems(QDate(2026, 3, 18).addDays(-730), QDate(2026, 3, 17)))
        if (i.dueState == DueState::Overdue)
            expected.push_back(i);
    // The server's order is reversed rather than sorted again, so the order of items within one
    // day is checked too.
    std::reverse(expected.begin(), expected.end());
    ASSERT_FALSE(expected.empty()) << "the demo has overdue items";
    const Paged<CalendarItem> &page = *screen->list()->page();
    EXPECT_EQ(page.total, qint64(expected.size()));
    // Only the rows of the page are walked, while the total above and the sums below cover all the
    // overdue items.
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
        EXPECT_EQ(page.rows[i].title, expected[i].title) << i;
        EXPECT_EQ(page.rows[i].dueState, DueState::Overdue);
    }
    const auto [in, out] = calendarInOut(expected);
    EXPECT_EQ(page.totals.value(QStringLiteral("in")), in);
    EXPECT_EQ(page.totals.value(QStringLiteral("out")), out);
}

TEST_F(CalendarOnTheDemo, ASearchOfDigitsFindsTheAmount)
{
    signIn(QStringLiteral("zevardor"));
    CalendarScreen *screen = openCalendar();
    screen->setTab(QStringLiteral("all"));
    ASSERT_TRUE(waitLoaded(screen));
    // A copy of the unfiltered items, taken before the search, from which the expected count is
    // worked out below.
    const std::vector<CalendarItem> all = screen->lastData()->items;
    // An amount in whole soʻm that some item has.
    std::optional<Money> wanted;
    // The conversion to qint64 drops the fraction, so 1500.50 becomes 1500, differs from the
    // item's amount and is passed over; 1500.00 is taken.
    for (const CalendarItem &i : all)
        if (i.amount.isPositive() && Money::som(qint64(i.amount.toDouble())) == i.amount) {
            wanted = i.amount;
            break;
        }
    ASSERT_TRUE(wanted);
    // The formatted amount has no-break spaces in it, but a user types ordinary ones, and the
    // search must still find the amount.
    const QString typed = Fmt::amount(*wanted).replace(QChar(Fmt::kNbsp), u' ');
    auto *search = screen->findChild<QLineEdit *>(QStringLiteral("list-search"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, typed);
    // Waiting for the query to hold the whole text matters: right after the keys the list may
    // still show the old page, or that of a shorter prefix.
    ASSERT_TRUE(waitUntil([&] { return screen->list()->query().search == typed && !screen->list()->isLoading(); }));
    settle();
    const Paged<CalendarItem> &page = *screen->list()->page();
    ASSERT_GT(page.total, 0);
    for (const CalendarItem &i : page.rows)
        EXPECT_TRUE(i.amount == *wanted || i.title.toLower().contains(typed)) << i.title.toStdString();
    qint64 expected = 0;
    for (const CalendarItem &i : all)
        expected += calendarSearchMatches(i, typed) ? 1 : 0;
    EXPECT_EQ(page.total, expected);
}

// The overdue tile's caption is its total's breakdown: a family the three named parts leave out is
// shown too, so the parts add up to the figure.
TEST_F(CashbookTest, TheOverdueCaptionAddsUpToTheTotal)
{
    // The caption is compared with English words, so the language is fixed for the test.
    LangGuard lang(AppLang::En);
    s.server.on(QStringLiteral("GET /v1/accounting/calendar"), [](const HttpRequest &) {
        Json data = Json::object();
        data["days"] = Json::array();
        data["items"] = Json::array();
        // The four families add up to 131 480 000. Customer, supplier and salary alone give 129
        // 200 000, so a caption without the expense part would fall 2 280 000 short.
        data["overdue"] = Json{{"customer", "91500000.00"}, {"supplier", "37700000.00"}, {"salary", "0"},
                               {"expense", "2280000.00"}};
        return ShellApi::data(data);
    });
    ShellController shell(true);
    auto *screen = new CalendarScreen(s.services, &shell);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
    settle();
    auto *tile = screen->findChild<StatTile *>(QStringLiteral("cal-overdue"));
    ASSERT_NE(tile, nullptr);
    auto *captionLabel = tile->findChild<QLabel *>(QStringLiteral("stat-caption"));
    ASSERT_NE(captionLabel, nullptr);
    const QString caption = captionLabel->text();
    EXPECT_TRUE(caption.contains(Fmt::compact(Money::som(2280000)))) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral("other expenses"))) << caption.toStdString();
}

// The week's answer comes late, after the overdue tab's: the totals row keeps the overdue tab's
// figures, as the list does.
TEST_F(CashbookTest, ALateAnswerForAnEarlierTabLeavesTheTotalsAlone)
{
    LangGuard lang(AppLang::En);
    // The last day of the week's range serves as its mark: the handler knows the week's request by
    // finding this date in the query.
    const QString weekEnd = calendarRange(QStringLiteral("week"), std::nullopt, QDate(2025, 3, 14)).to.toString(Qt::ISODate);
    int weekAsked = 0;
    s.server.on(QStringLiteral("GET /v1/accounting/calendar"), [weekEnd, &weekAsked](const HttpRequest &r) {
        const bool week = r.url.query(QUrl::FullyDecoded).contains(weekEnd);
        weekAsked += week ? 1 : 0;
        Json data = Json::object();
        data["days"] = Json::array();
        data["items"] = Json::array();
        data["overdue"] = Json{{"customer", "0"}, {"supplier", "0"}, {"salary", "0"},
                               {"expense", week ? "2280000.00" : "5550000.00"}};
        // The week's answer is held back 300 ms and the others come at once, so the answers arrive
        // in the opposite order to the requests.
        return ShellApi::data(data, std::chrono::milliseconds(week ? 300 : 0));
    });
    ShellController shell(true);
    auto *screen = new CalendarScreen(s.services, &shell);
    showRoot(screen);
    // The week must have been asked for before the tab changes, or there would be no late answer
    // to test.
    ASSERT_TRUE(waitUntil([&] { return weekAsked == 1; }));
    screen->setTab(QStringLiteral("overdue"));
    // Looks the label up afresh on each call and gives an empty string while it is missing, so
    // waitUntil can poll it.
    const auto caption = [&] {
        auto *tile = screen->findChild<StatTile *>(QStringLiteral("cal-overdue"));
        auto *label = tile ? tile->findChild<QLabel *>(QStringLiteral("stat-caption")) : nullptr;
        return label ? label->text() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return caption().contains(Fmt::compact(Money::som(5550000))); }))
        << caption().toStdString();
    // The week's answer arrives now.
    ASSERT_TRUE(waitUntil([&] { return s.server.api.transport->inFlight() == 0; }));
    settle();
    EXPECT_TRUE(caption().contains(Fmt::compact(Money::som(5550000)))) << caption().toStdString();
    EXPECT_FALSE(caption().contains(Fmt::compact(Money::som(2280000)))) << caption().toStdString();
    EXPECT_TRUE(screen->list()->hasPage());
    // Dropping the late answer must not leave the list waiting for it.
    EXPECT_FALSE(screen->list()->isLoading());
}

// 500 scripted items with amounts from one tiyin to a quadrillion soʻm: every amount fits its cell.
TEST_F(CashbookTest, CalendarOfFiveHundredItemsDrawsEveryAmountWhole)
{
    s.server.on(QStringLiteral("GET /v1/accounting/calendar"), [](const HttpRequest &) {
        Json items = Json::array();
        const char *amounts[] = {"0.01", "9.99", "1500000.00", "987654321.55", "1000000000000.00", "999999999999999.99"};
        for (int i = 0; i < 500; ++i) {
            Json it = Json::object();
            // The dates spread over seven days from 14 March, which keeps all 500 items inside the
            // week the screen opens on. For example, item 9 falls on 16 March as an outgoing
            // salary of 987654321.55.
            it["date"] = QDate(2025, 3, 14).addDays(i % 7).toString(Qt::ISODate).toStdString();
            it["kind"] = i % 3 ? "customer_order" : "salary";
            it["direction"] = i % 3 ? "in" : "out";
            it["amount"] = amounts[i % 6];
            it["due_state"] = "not_due";
            // The long title competes with the amount for the width of the row.
            it["title"] = "Buyurtma B-" + std::to_string(1000 + i) + " — Juda uzun nomli mijoz MChJ filiali " + std::to_string(i);
            items.push_back(it);
        }
        Json data = Json::object();
        data["days"] = Json::array();
        data["items"] = items;
        data["overdue"] = Json::object();
        return ShellApi::data(data);
    });
    window.resize(1600, 1000);
    ShellController shell(true);
    auto *screen = new CalendarScreen(s.services, &shell);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
    ListQuery q = screen->list()->query();
    // A page of 100 rows puts each of the six amounts on screen data many times over, while the
    // total must stay 500.
    q.perPage = 100;
    screen->list()->setQuery(q);
    ASSERT_TRUE(waitUntil([&] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
    settle();
    EXPECT_EQ(screen->list()->page()->total, 500);
    EXPECT_EQ(screen->list()->page()->rows.size(), 100u);
    int checked = 0;
    for (MoneyText *m : screen->findChildren<MoneyText *>()) {
        if (!m->isVisible() || !m->money())
            continue;
        // The size hint is the width the text asks for; a label narrower than that would cut the
        // amount.
        EXPECT_LE(m->sizeHint().width(), m->width()) << m->amountText().toStdString();
        ++checked;
    }
    // Hidden labels and those without an amount are skipped, so this makes sure that the loop
    // measured something.
    EXPECT_GT(checked, 0);
}

} // namespace calendar_test
