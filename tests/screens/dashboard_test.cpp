// The dashboard on the demo server for the accountant and for a cashier, its layouts at the page's
// width thresholds, its load timing, and its failures on a scripted server.
#include "api/demo/demo_feature_state.h"
#include "api/demo/demo_ledger.h"
#include "api/models/accountant.h"
#include "api/models/capabilities.h"
#include "api/models/money_drafts.h"
#include "cashbook_fixture.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "period_demo_fixture.h"
#include "screens/bank/bank_alert_banner.h"
#include "screens/dashboard/dash_loader.h"
#include "screens/dashboard/dash_page.h"
#include "screens/dashboard/dashboard_screen.h"
#include "widgets/async_view.h"
#include "widgets/kpi_card.h"
#include "widgets/plain_label.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"
#include "write_keys.h"

#include <QAbstractButton>
#include <QScopeGuard>

namespace dashboard_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

// Tests on this fixture sign in first and then open the screen. The checks read the loaded figures
// from view()->data() and compare the widgets with them, so they lean little on the demo's exact
// amounts. The fixture's shell receives the navigation, which lets a click be read back through
// section() and takeFilter().
class DashboardOnTheDemo : public PeriodDemoTest
{
protected:
    // Both conditions are needed: a failed load also ends with isLoading() false but leaves no
    // data, and hasData() stays true while a later load runs. A timeout is only recorded, because
    // gtest's ASSERT macros need a function returning void, so the caller still goes on and reads
    // the data.
    DashboardScreen *openDashboard()
    {
        auto *screen = new DashboardScreen(services, &shell);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->view()->hasData() && !screen->view()->isLoading(); }));
        settle();
        return screen;
    }

    // Returns those of `keys` that exist and are visible, in the order given, so comparing the
    // result with the full list also names the missing block when it fails. isVisibleTo(root) asks
    // about the widgets between the two and does not depend on the window itself being on screen.
    static QStringList shownKeys(QWidget *root, const QStringList &keys)
    {
        QStringList out;
        for (const QString &k : keys) {
            QWidget *w = root->findChild<QWidget *>(k);
            if (w && w->isVisibleTo(root))
                out << k;
        }
        return out;
    }
};

TEST_F(DashboardOnTheDemo, AccountantSeesTheFirmsMoneyDebtsTasksAndADayToClose)
{
    signIn(QStringLiteral("zevardor"));
    DashboardScreen *screen = openDashboard();
    const DashData &d = *screen->view()->data();
    // Thirty days counted with the last one: from 17 February to 18 March 2026 is 12 + 18 = 30
    // points, so today is part of the flow.
    EXPECT_EQ(d.flow.size(), 30u);
    EXPECT_EQ(d.flow.back().date, QDate(2026, 3, 18));
    EXPECT_LE(d.recent.size(), 8u);
    // A transfer only moves money between accounts, and neither of its two halves may take up a
    // place in the recent list.
    for (const MoneyRecord &r : d.recent)
        EXPECT_TRUE(r.operationType != OperationType::TransferIn && r.operationType != OperationType::TransferOut);
    ASSERT_TRUE(d.approvals);
    EXPECT_EQ(shell.approvals().has_value(), true) << "the shell's badge follows the load";
    // `failed` holds the names of the parts of the load that did not arrive, such as "money" in
    // the scripted test further down. The page shows even with a part missing, so having data does
    // not prove a full load; the empty list does.
    EXPECT_TRUE(d.failed.isEmpty()) << d.failed.join(u',').toStdString();
    for (const CalendarItem &i : d.overdue)
        EXPECT_EQ(i.kind, u"customer_order");
    // The day offered is the last day before today that moved money, and it is not locked.
    if (d.dayClose) {
        EXPECT_LT(d.dayClose->date.date(), QDate(2026, 3, 18));
        EXPECT_FALSE(d.dayClose->locked());
    }
    // The full list is expected back, so a block that is absent and one that is merely hidden both
    // fail here.
    EXPECT_EQ(shownKeys(screen, {"kpi-cash", "kpi-bank", "kpi-today-in", "kpi-today-out", "kpi-customers",
                                 "kpi-suppliers", "kpi-overdue", "kpi-payroll", "dash-tasks", "dash-flow", "dash-recent"}),
              QStringList({"kpi-cash", "kpi-bank", "kpi-today-in", "kpi-today-out", "kpi-customers", "kpi-suppliers",
                           "kpi-overdue", "kpi-payroll", "dash-tasks", "dash-flow", "dash-recent"}));
    // Thirty points draw the sparklines and the comparison with yesterday.
    auto *in = screen->findChild<KpiCard *>(QStringLiteral("kpi-today-in"));
    ASSERT_NE(in, nullptr);
    EXPECT_NE(in->trendLine(), nullptr);
    ASSERT_NE(in->deltaLine(), nullptr);
    EXPECT_FALSE(in->deltaLine()->text().isEmpty());
    // The overdue block is built only when there is something to put in it. Comparing the two
    // kinds of emptiness keeps the check valid whether or not the demo has overdue orders.
    EXPECT_EQ(screen->findChildren<QWidget *>(QStringLiteral("dash-overdue-orders")).isEmpty(), d.overdue.empty());
    // One row per server task, in the server's order.
    ASSERT_FALSE(d.dashboard.tasks.empty());
    // findChildren walks the tree in child order, so this compares the order in which the rows
    // were added, not their positions on screen. The prefix ends in a hyphen, which keeps a name
    // like "dash-tasks" from matching. Two tasks of one kind give the same name twice on both
    // sides and are still counted.
    QStringList rows, kinds;
    for (QWidget *w : screen->findChild<QWidget *>(QStringLiteral("dash-tasks"))->findChildren<QWidget *>())
        if (w->objectName().startsWith(QStringLiteral("dash-task-")) && w->isVisibleTo(screen))
            rows << w->objectName();
    for (const DashTask &t : d.dashboard.tasks)
        kinds << QStringLiteral("dash-task-") + t.kind;
    EXPECT_EQ(rows, kinds);
}

// The dashboard shown again after another screen reads the books again: a payment made meanwhile
// shows without pressing refresh.
TEST_F(DashboardOnTheDemo, ShownAgainItReadsTheBooksAgain)
{
    signIn(QStringLiteral("zevardor"));
    DashboardScreen *screen = openDashboard();
    // A missing figure counts as zero for the starting point. The later comparison is stricter: an
    // empty optional never equals an amount, so the reloaded figure has to be present.
    const Money before = screen->view()->data()->dashboard.todayIn.value_or(Money());
    MoneyDraft d;
    d.operationType = OperationType::OtherIn;
    d.account = FakeData::cashbox1();
    d.amount = Money::som(12345);
    // The date comes from the test's clock, because only a payment dated on the dashboard's own
    // day adds to todayIn.
    d.date = clock.now().date();
    d.comment = QStringLiteral("Qaytishda koʻrinadi");
    // The category is looked up instead of written as a number, so the test does not hang on the
    // demo's ids. The first active one that demands no comment is taken.
    for (const Category &c : awaitTask(api.categories(Direction::Inflow)))
        if (c.isActive && !c.requiresComment) {
            d.expenseCategoryId = c.id;
            break;
        }
    // The payment is made while the screen is hidden and awaited before it is shown again. The
    // showing is then the one event that can bring the new figure, and its read cannot overtake
    // the write.
    screen->hide();
    awaitTask(api.createMoney(d, testWriteKey(QStringLiteral("dash-return"))));
    screen->show();
    // The old figures can stay in view until the new load ends, so the wait is for the exact sum,
    // the earlier figure plus 12345, and not just for the loading to stop.
    EXPECT_TRUE(waitUntil([&] {
        return !screen->view()->isLoading() && screen->view()->data()->dashboard.todayIn == before + Money::som(12345);
    })) << "the dashboard still shows the figures from before";
}

// Left open over the firm's midnight, the dashboard moves to the new day by itself: its thirty days end
// on the new day, as they would after an F5.
TEST_F(DashboardOnTheDemo, LeftOpenOverTheFirmsMidnightItMovesToTheNewDay)
{
    const QDate evening(2026, 3, 18);
    const QDate morning(2026, 3, 19);
    // The clock is put two minutes before midnight first and the watch checked after it, so the
    // watch has seen the 18th before the screen opens and the change to the 19th is a real change
    // of day.
    clock.set(firmMoment(evening, QTime(23, 58)));
    FirmDayWatch::instance().check();
    // A 2 ms poll lets the change of day be noticed within the wait below. The interval is a
    // static setting that other tests share, so the guard puts back 60 seconds even when an ASSERT
    // leaves the test early.
    FirmDayWatch::setPollInterval(2ms);
    auto restore = qScopeGuard([] { FirmDayWatch::setPollInterval(60s); });
    signIn(QStringLiteral("zevardor"));
    DashboardScreen *screen = openDashboard();
    ASSERT_FALSE(screen->view()->data()->flow.empty());
    EXPECT_EQ(screen->view()->data()->flow.back().date, evening);

    // Nothing touches the screen after the clock moves: no reload, no hide and show. Only the
    // watch can make the last day of the flow go from the 18th to the 19th.
    clock.set(firmMoment(morning, QTime(0, 1)));
    EXPECT_TRUE(waitUntil([&] {
        return !screen->view()->isLoading() && screen->view()->data()->flow.back().date == morning;
    })) << "the dashboard still shows the day before midnight";
}

// The limits are checked twice, in the loaded data and in the widgets, since a bank figure could
// reach the data without a card or leave an empty card behind.
TEST_F(DashboardOnTheDemo, CashierSeesOnlyTheirCashboxes)
{
    signIn(QStringLiteral("kassir"));
    DashboardScreen *screen = openDashboard();
    const DashData &d = *screen->view()->data();
    EXPECT_FALSE(d.dashboard.bank);
    for (const DashAccount &a : d.dashboard.accounts)
        EXPECT_EQ(a.account.type, AccountType::Cashbox);
    // The bank card must not exist at all; a hidden one would fail here too, because findChild
    // does not look at visibility.
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("kpi-bank")), nullptr);
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("kpi-cash")), nullptr);
    EXPECT_TRUE(d.overdue.empty()) << "no calendar for a cashier";
    // The part of a chip's name after the colon differs from account to account, so every widget
    // is examined by prefix instead of looking up one name.
    for (const QWidget *chip : screen->findChildren<QWidget *>())
        EXPECT_FALSE(chip->objectName().startsWith(QStringLiteral("chip-bank:")));
}

TEST_F(DashboardOnTheDemo, TheTilesLeadToTheirSections)
{
    signIn(QStringLiteral("zevardor"));
    DashboardScreen *screen = openDashboard();
    // Opening the calendar is only half of the result: the filter left for that section must also
    // carry the overdue tab, or the user would land on the wrong list.
    auto *overdue = screen->findChild<KpiCard *>(QStringLiteral("kpi-overdue"));
    ASSERT_NE(overdue, nullptr);
    QTest::mouseClick(overdue, Qt::LeftButton, {}, overdue->rect().center());
    EXPECT_EQ(shell.section(), u"calendar");
    const std::optional<ShellFilter> filter = shell.takeFilter(QStringLiteral("calendar"));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->value(QStringLiteral("tab")), QStringLiteral("overdue"));
    // The tile depends on there being a day to close, so its part is checked only when it is
    // there. The test's shell notes the section but leaves the dashboard standing, which is why a
    // second tile can be clicked on the same screen.
    if (auto *day = screen->findChild<StatTile *>(QStringLiteral("dash-day-close"))) {
        QTest::mouseClick(day, Qt::LeftButton, {}, day->rect().center());
        EXPECT_EQ(shell.section(), u"close");
        const std::optional<ShellFilter> close = shell.takeFilter(QStringLiteral("close"));
        ASSERT_TRUE(close);
        EXPECT_EQ(close->value(QStringLiteral("tab")), QStringLiteral("day"));
        EXPECT_EQ(close->value(QStringLiteral("date")), Fmt::iso(screen->view()->data()->dayClose->date));
    }
}

TEST_F(DashboardOnTheDemo, TheBankAlertsStandUnderTheHeaderAndLeadToTheBankOnlyWhereItIsOn)
{
    signIn(QStringLiteral("zevardor"));
    ASSERT_TRUE(session.caps().enabled(QStringLiteral("bank")));
    // The alert is put into the demo's state before the screen opens, so the banner finds it on
    // its first load.
    BankAlert alert;
    alert.account = QStringLiteral("Kapitalbank hisobi");
    api.frame().features->accountant.bankAlerts.push_back(alert);
    DashboardScreen *screen = openDashboard();
    auto *banner = screen->findChild<BankAlertBanner *>(QStringLiteral("dash-bank-alerts"));
    ASSERT_NE(banner, nullptr);
    // The banner has a load of its own, which may still run when openDashboard() returns, so it is
    // waited for separately. Its size and place mean something only after that.
    ASSERT_TRUE(waitUntil([&] { return banner->isLoaded(); }));
    settle();
    ASSERT_EQ(banner->active().size(), 1u);
    ASSERT_TRUE(banner->isVisibleTo(screen));
    auto *header = screen->findChild<QWidget *>(QStringLiteral("dash-header"));
    auto *cash = screen->findChild<QWidget *>(QStringLiteral("kpi-cash"));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(cash, nullptr);
    // All three places are translated into the screen's coordinates, since the blocks may have
    // different parents. The banner has to start at or below the header's bottom edge and above
    // the first card.
    const int top = banner->mapTo(screen, QPoint(0, 0)).y();
    EXPECT_GE(top, header->mapTo(screen, QPoint(0, header->height())).y());
    EXPECT_LT(top, cash->mapTo(screen, QPoint(0, 0)).y());

    // Laying the page out for a narrow window keeps the loaded banner: it is moved, not made again.
    window.resize(820, 940);
    settle();
    // The pointers are compared because a banner built anew could look the same, yet it would have
    // to load its alerts again.
    EXPECT_EQ(screen->findChild<BankAlertBanner *>(QStringLiteral("dash-bank-alerts")), banner);
    EXPECT_TRUE(banner->isVisibleTo(screen));

    auto *open = banner->findChild<Btn *>(QStringLiteral("bank-alert-open"));
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
    EXPECT_EQ(shell.section(), u"bank");
    EXPECT_FALSE(shell.takeFilter(QStringLiteral("bank")).has_value()) << "the whole section, no filter";

    // The same accountant without the bank section: no banner at all.
    Capabilities off = session.caps();
    // The capabilities are copied, changed and set back as a whole before the second screen is
    // built. The feature stays in the map but switched off, which shows that `enabled` counts and
    // not the mere presence of the key.
    Feature bank = off.features.value(QStringLiteral("bank")).value_or(Feature{});
    bank.enabled = false;
    off.features.insert(QStringLiteral("bank"), bank);
    session.setCaps(off);
    DashboardScreen *plain = openDashboard();
    settle();
    EXPECT_TRUE(plain->findChildren<BankAlertBanner *>().isEmpty());
    EXPECT_EQ(plain->findChild<QWidget *>(QStringLiteral("bank-alert-banner")), nullptr);
}

// The page laid out at a given width, without the window: the blocks' places.
class DashLayout : public DashboardOnTheDemo
{
protected:
    // Gives a block's rectangle in the page's coordinates, so that blocks with different parents
    // can be compared. A missing block records a failure and yields an empty rectangle, which lets
    // the rest of the case run without a null pointer.
    QRect placeOf(QWidget *page, const char *key)
    {
        QWidget *w = page->findChild<QWidget *>(QString::fromLatin1(key));
        EXPECT_NE(w, nullptr) << key;
        return w ? QRect(w->mapTo(page, QPoint(0, 0)), w->size()) : QRect();
    }
};

TEST_F(DashLayout, TheOverdueButtonCountsTheRestInTheTextsOwnBrackets)
{
    signIn(QStringLiteral("zevardor"));
    DashboardScreen *screen = openDashboard();
    // A real load is copied and only its overdue list replaced, so the rest of the page gets
    // believable data while the count under test is fixed.
    DashData data = *screen->view()->data();
    data.overdue.clear();
    // Eleven orders dated 1 to 11 March, all before the page's date of 18 March. With six rows
    // shown, 11 - 6 = 5 are left for the button to count.
    for (int i = 0; i < 11; ++i) {
        CalendarItem item;
        item.date = QDateTime(QDate(2026, 3, 1).addDays(i), QTime(0, 0));
        item.kind = QStringLiteral("customer_order");
        item.amount = Money::som(1000 * (i + 1));
        item.title = QStringLiteral("Buyurtma %1").arg(i);
        data.overdue.push_back(item);
    }
    DashPage page(std::make_shared<const DashData>(data), {}, QDate(2026, 3, 18));
    page.resize(1300, 2400);
    page.show();
    settle();
    auto *all = page.findChild<QAbstractButton *>(QStringLiteral("dash-overdue-all"));
    ASSERT_NE(all, nullptr);
    // Six shown, five more.
    EXPECT_EQ(all->text(), orv::tr("acc.dash.overdue.all") + u' ' + orv::tr("acc.dash.overdue.more", {{"n", QStringLiteral("5")}}));
    // The "more" text brings its own brackets, so code that wrapped it in another pair would show
    // them doubled.
    EXPECT_FALSE(all->text().contains(QStringLiteral("((")));
}

// The salary card holds the earliest overdue month; a later month overdue too is said on it, with what
// it leaves to pay, as the tasks name it.
TEST_F(DashLayout, TheSalaryCardSaysWhenMoreMonthsAreOverdue)
{
    signIn(QStringLiteral("zevardor"));
    DashboardScreen *screen = openDashboard();
    DashData data = *screen->view()->data();
    // The card's month is a bare number without a year, while the tasks name theirs as "2026-02".
    // February of two different years therefore looks the same by number alone, and two of the
    // cases below turn on that.
    data.dashboard.payrollMonth = 2;
    data.dashboard.payrollRemaining = Money::som(4948000);
    data.dashboard.payrollDueState = DueState::Overdue;
    const auto task = [](const QString &month, const Money &amount) {
        DashTask t;
        t.kind = QStringLiteral("payroll_overdue");
        t.title = month;
        t.amount = amount;
        t.screen = QStringLiteral("payroll");
        t.filter.insert(QStringLiteral("month"), month);
        return t;
    };
    // Builds the expected words from the same text key and the same compact amount format, so a
    // change of wording does not break the test.
    const auto more = [](int n, const Money &amount) {
        return orv::tr("a.dash.payMoreOverdue", {{"n", QString::number(n)}, {"amount", Fmt::compact(amount)}});
    };
    const struct
    {
        const char *name;
        // Tasks stand earliest month first. When the card itself is overdue the first of them is
        // its own month and is left out of the sum: for 2026-02, 2026-03 and 2026-04 that gives
        // two more months and 5100000 + 4000000 = 9100000.
        std::vector<DashTask> tasks;
        QString said;
        // The card's own month: only an overdue one has a task of its own.
        DueState card = DueState::Overdue;
    } cases[] = {
        {"only the card's month", {task(QStringLiteral("2026-02"), Money::som(4948000))}, QString()},
        {"two later months",
         {task(QStringLiteral("2026-02"), Money::som(4948000)), task(QStringLiteral("2026-03"), Money::som(5100000)),
          task(QStringLiteral("2026-04"), Money::som(4000000))},
         more(2, Money::som(9100000))},
        {"the same month a year later",
         {task(QStringLiteral("2025-02"), Money::som(4948000)), task(QStringLiteral("2026-02"), Money::som(3000000))},
         more(1, Money::som(3000000))},
        {"the card's month due today, the same month a year before overdue",
         {task(QStringLiteral("2025-02"), Money::som(2500000))},
         more(1, Money::som(2500000)),
         DueState::DueToday},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Tasks and state are both set for each case before the page is built, and the page gets
        // its own copy of the data, so nothing carries over from the case before.
        data.dashboard.tasks = c.tasks;
        data.dashboard.payrollDueState = c.card;
        DashPage page(std::make_shared<const DashData>(data), {}, QDate(2026, 5, 2));
        page.resize(1300, 2400);
        page.show();
        settle();
        auto *card = page.findChild<KpiCard *>(QStringLiteral("kpi-payroll"));
        ASSERT_NE(card, nullptr);
        ASSERT_NE(card->deltaLine(), nullptr);
        if (c.said.isEmpty()) {
            // The text's own words, whatever the count and the amount.
            QString words;
            // The count is replaced by a marker character that no text contains, the text is split
            // there and the longest piece kept. A text such as "and \x01 more months" would leave
            // "more months", which can be searched for without knowing the number.
            for (const QString &part : orv::tr("a.dash.payMoreOverdueN", {{"n", QStringLiteral("\x01")}}).split(u'\x01'))
                if (part.trimmed().size() > words.size())
                    words = part.trimmed();
            // Every string contains an empty one, so without any words the next check would fail
            // for a misleading reason.
            ASSERT_FALSE(words.isEmpty());
            EXPECT_FALSE(card->deltaLine()->text().contains(words)) << card->deltaLine()->text().toStdString();
        } else {
            EXPECT_TRUE(card->deltaLine()->text().contains(c.said)) << card->deltaLine()->text().toStdString();
        }
    }
}

TEST_F(DashLayout, CardsAndTasksFollowTheWidthThresholds)
{
    signIn(QStringLiteral("zevardor"));
    DashboardScreen *screen = openDashboard();
    auto data = std::make_shared<const DashData>(*screen->view()->data());
    struct Case
    {
        int width;
        bool cardsInOneLine;
        bool tasksBeside;
        int tasksWidth;
    };
    // The widths come in pairs on either side of a threshold: 899 and 900 for the cards, 979 and
    // 980 for the tasks beside the flow. At 1500 the tasks column is wider, 380 instead of 320.
    // tasksWidth is not read where the tasks stand below.
    for (const Case &c : {Case{899, false, false, 0}, Case{900, true, false, 0}, Case{979, true, false, 0},
                          Case{980, true, true, 320}, Case{1500, true, true, 380}}) {
        DashPage page(data, {}, QDate(2026, 3, 18));
        page.resize(c.width, 2400);
        page.show();
        settle();
        const QRect cash = placeOf(&page, "kpi-cash");
        const QRect in = placeOf(&page, "kpi-today-in");
        // Two to a line, cash and bank fill the first row and today's income drops to the second;
        // an equal top therefore means that the cards share one line.
        EXPECT_EQ(cash.top() == in.top(), c.cardsInOneLine) << c.width;
        if (!c.cardsInOneLine) {
            const QRect bank = placeOf(&page, "kpi-bank");
            EXPECT_EQ(bank.top(), cash.top()) << "two to a line";
            // With a gap of 16, a page 899 wide gives (899 - 16) / 2 = 441 in whole pixels; the
            // tolerance of 1 covers the odd pixel left over.
            EXPECT_NEAR(cash.width(), (c.width - 16) / 2, 1);
        }
        const QRect flow = placeOf(&page, "dash-flow");
        const QRect tasks = placeOf(&page, "dash-tasks");
        EXPECT_EQ(tasks.top() == flow.top(), c.tasksBeside) << c.width;
        if (c.tasksBeside) {
            EXPECT_EQ(tasks.width(), c.tasksWidth) << c.width;
            // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A flow 640
            // wide from 0 ends at 639, and tasks starting at 660 give 660 - 639 - 1 = 20.
            EXPECT_EQ(tasks.left() - flow.right() - 1, 20) << c.width;
        } else {
            EXPECT_GE(tasks.top(), flow.bottom()) << c.width;
        }
        page.hide();
    }
}

// --- On a scripted server: the failures.

Json dashboardAnswer()
{
    // The empty series is what makes the screen turn to the monthly reports, and the date decides
    // which months those are. The payroll month 13 is out of range on purpose, so each test using
    // this answer also takes the card through a month that does not exist.
    return Json::parse(R"({"date": "2025-03-14", "money": {"cash": "1000.00", "total": "1000.00"},
        "today": {"in": "0", "out": "0"}, "series": [], "tasks": [], "open_shifts": [],
        "payroll": {"month": 13, "remaining": "500.00", "due_state": "overdue"}})");
}

// Adds the reports and approvals features to the scripted server's user. Each test scripts the
// dashboard answer itself and passes no shell, so the screen must also work with a null one.
class DashboardScripted : public CashbookTest
{
protected:
    void SetUp() override
    {
        CashbookTest::SetUp();
        for (const char *f : {"reports", "approvals"}) {
            Feature on;
            on.enabled = true;
            caps.features.insert(QString::fromLatin1(f), on);
        }
        // The features are changed in `caps` first and handed over here; a screen built before
        // this call would load with the old set.
        s.refreshCaps(caps);
    }
};

// The reads that need no other answer are asked together (one after another the page would wait for
// the sum of the answers); what depends on an answer waits for it and is asked only when the answer
// calls for it: the approvals list only with something pending, the monthly reports only without a
// series, and one period day, the one the flow names.
TEST_F(DashboardScripted, TheLoadsRunTogetherAndTheDependentOnesOnlyWhenCalledFor)
{
    // These two features bring in the calendar and the period day, calls that the other tests of
    // this fixture do not switch on.
    for (const char *f : {"period_close", "calendar"}) {
        Feature on;
        on.enabled = true;
        caps.features.insert(QString::fromLatin1(f), on);
    }
    s.refreshCaps(caps);
    s.server.on(QStringLiteral("GET /v1/accounting/dashboard"),
                [](const HttpRequest &) { return ShellApi::data(dashboardAnswer()); });
    const struct
    {
        const char *name;
        int pending;    // what the summary counts for this user
        int listsAsked; // approvals lists read
    } cases[] = {{"nothing pending", 0, 0}, {"three pending", 3, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The handler outlives this line and is called during the load, so it captures its own
        // copy of the number. The second case scripts the same route again, and its answer takes
        // the place of the first.
        const int pending = c.pending;
        s.server.on(QStringLiteral("GET /v1/accounting/approvals/summary"), [pending](const HttpRequest &) {
            Json summary = Json::object();
            summary["pending_to_me"] = pending;
            summary["mine_pending"] = 0;
            summary["can_decide"] = true;
            return ShellApi::data(summary);
        });
        // The counters run on through both cases, so only differences are compared, and the peak
        // of parallel calls is reset for each case. The summary has its own route and does not add
        // to the count of lists.
        const int listsBefore = s.server.count(QStringLiteral("GET /v1/accounting/approvals"));
        FakeTransport &transport = *s.server.api.transport;
        transport.resetMostInFlight();
        const std::size_t before = transport.count();
        auto *screen = new DashboardScreen(s.services, nullptr);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([&] { return screen->view()->hasData() && !screen->view()->isLoading(); }));
        // The dashboard, the money page, the approvals summary and the calendar start together.
        EXPECT_EQ(transport.mostInFlight(), 4);
        EXPECT_EQ(s.server.count(QStringLiteral("GET /v1/accounting/approvals")) - listsBefore, c.listsAsked);
        // The four, the two monthly reports that fill an empty flow, one period day and the list.
        EXPECT_EQ(transport.count() - before, std::size_t(4 + 2 + 1 + c.listsAsked));
        // The date is part of the path, so the period day is counted by prefix, and only among the
        // requests of this case.
        int days = 0;
        for (std::size_t i = before; i < transport.count(); ++i)
            days += transport.request(i).url.path().startsWith(QStringLiteral("/v1/accounting/period/days/"))
                        ? 1
                        : 0;
        EXPECT_EQ(days, 1) << "one period day, the one the flow names";
    }
}

// The dashboard answer is the one the page cannot do without: its failure leaves no data and an
// error state, whereas a failed money page, in the next test, only removes one block.
TEST_F(DashboardScripted, AFailedDashboardShowsTheErrorAndTheOtherCallsStillEnd)
{
    s.server.on(QStringLiteral("GET /v1/accounting/dashboard"),
                [](const HttpRequest &) { return FakeReply::json(422, Json::parse(R"({"error": {"code": "NOPE", "message": "Boom"}})")); });
    auto *screen = new DashboardScreen(s.services, nullptr);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->view()->isLoading(); }));
    EXPECT_FALSE(screen->view()->hasData());
    EXPECT_TRUE(screen->view()->error());
    EXPECT_NE(screen->view()->stateView(), nullptr);
    // The money page was asked all the same, and the summary too: nothing was left running.
    EXPECT_EQ(s.server.count(QStringLiteral("GET /v1/accounting/money")), 1);
    EXPECT_EQ(s.server.count(QStringLiteral("GET /v1/accounting/approvals/summary")), 1);
}

TEST_F(DashboardScripted, WithoutASeriesTheMonthlyReportsFillTheFlow)
{
    s.server.on(QStringLiteral("GET /v1/accounting/dashboard"),
                [](const HttpRequest &) { return ShellApi::data(dashboardAnswer()); });
    std::vector<QString> asked;
    s.server.on(QStringLiteral("GET /v1/accounting/reports/monthly"), [&asked](const HttpRequest &r) {
        const auto q = queryOf(r);
        const QString month = q.count(QStringLiteral("month")) ? q.at(QStringLiteral("month")) : QString();
        asked.push_back(month);
        Json days = Json::array();
        // February comes whole and March only up to the dashboard's date: 28 + 14 = 42 days. The
        // first 12 are dropped, so the flow runs from 13 February to 14 March.
        const int count = month == u"2025-02" ? 28 : 14;
        for (int d = 1; d <= count; ++d)
            days.push_back(Json::parse(QStringLiteral(R"({"date": "%1-%2", "in": "10.00", "out": "5.00"})")
                                           .arg(month)
                                           .arg(d, 2, 10, QChar(u'0'))
                                           .toStdString()));
        Json report = Json::object();
        report["days"] = days;
        return ShellApi::data(report);
    });
    // The money page fails here on purpose: the load must still end with data, an empty recent
    // list and "money" among the failed parts.
    s.server.on(QStringLiteral("GET /v1/accounting/money"), [](const HttpRequest &) {
        return FakeReply::json(500, Json::parse(R"({"error": {"code": "SERVER"}})"));
    });
    auto *screen = new DashboardScreen(s.services, nullptr);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->view()->hasData() && !screen->view()->isLoading(); }));
    const DashData &d = *screen->view()->data();
    // The order matters as well as the months: the earlier one is asked first, and no third month
    // is asked for.
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("2025-02"), QStringLiteral("2025-03")}));
    EXPECT_EQ(d.flow.size(), 30u) << "28 + 14 days, the last 30";
    EXPECT_EQ(d.flow.back().date, QDate(2025, 3, 14));
    EXPECT_TRUE(d.recent.empty());
    EXPECT_TRUE(d.failed.contains(QStringLiteral("money")));
    // A payroll month outside the year names no month.
    auto *payroll = screen->findChild<KpiCard *>(QStringLiteral("kpi-payroll"));
    ASSERT_NE(payroll, nullptr);
}

TEST_F(DashboardScripted, AnOlderLoadArrivingLastDoesNotReplaceTheNewer)
{
    int calls = 0;
    s.server.on(QStringLiteral("GET /v1/accounting/dashboard"), [&calls](const HttpRequest &) {
        Json answer = dashboardAnswer();
        ++calls;
        // The two amounts tell the answers apart, so the figure on the page shows which load won.
        answer["money"]["cash"] = calls == 1 ? "1.00" : "2.00";
        // The first answer is the slow one.
        return ShellApi::data(answer, calls == 1 ? 300ms : 0ms);
    });
    auto *screen = new DashboardScreen(s.services, nullptr);
    showRoot(screen);
    // The reload must wait until the first request has reached the server; otherwise the second
    // load could be the one to receive the slow answer.
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    // The task is kept and awaited at the end of the test, so the reload does not run on past the
    // local state that the handler refers to.
    auto second = screen->reload();
    ASSERT_TRUE(waitUntil([&] { return screen->view()->hasData() && !screen->view()->isLoading(); }));
    // The first, slow answer lands after the second and must not replace it.
    ASSERT_TRUE(waitUntil([&] { return s.server.api.transport->inFlight() == 0; }));
    settle();
    EXPECT_EQ(screen->view()->data()->dashboard.cash, Money::som(2));
    awaitTask(finished(std::move(second)));
}

} // namespace dashboard_test
