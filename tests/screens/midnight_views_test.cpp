// Views left open over the firm's midnight at the year's end: a report the user is reading keeps its
// period, a day, month or year nobody has in view moves to the firm's new one, one the user chose
// stays, and a list reckoned as of today reads again. The ctest entries run these once more with the computer a day ahead of the firm and a day
// behind it, where the machine's midnight is not the firm's.
#include "api/models/debts.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "period_demo_fixture.h"
#include "screens/customers/due_date_dialog.h"
#include "screens/operations/accountable_screen.h"
#include "screens/operations/collections_screen.h"
#include "screens/operations/management_report.h"
#include "screens/operations/recon_act_screen.h"
#include "screens/reports/extras_screens.h"
#include "screens/reports/report_views.h"
#include "widgets/period/steppers.h"
#include "widgets/async_view.h"
#include "widgets/list/data_list_page.h"

#include <QScopeGuard>

namespace midnight_views_test {

using namespace orv;
using namespace orv::test;

namespace {

// The two days on either side of the crossing. From 2026-12-31 to 2027-01-01 the day, the month
// and the year change together, so one midnight tests views that stand on any of the three.
const QDate kLastDay(2026, 12, 31);
const QDate kNewYear(2027, 1, 1);

class MidnightViews : public PeriodDemoTest
{
protected:
    // The base class starts its clock two minutes before the firm's midnight, so whatever a test
    // opens first belongs to the old year.
    MidnightViews()
        : PeriodDemoTest(firmMoment(kLastDay, QTime(23, 58)))
    {}

    void SetUp() override
    {
        PeriodDemoTest::SetUp();
        signIn(QStringLiteral("zevardor"));
        // The watch is shared by the whole process, and passMidnight() in an earlier test leaves
        // it on the new year's day. Checking it here against this test's clock puts it back on the
        // old day, so that the later crossing counts as a change.
        FirmDayWatch::instance().check();
        host = new QWidget;
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        // Attached before any view is placed, so a widget added under the host later finds the
        // services from the start.
        ServicesScope::attach(host, &services);
        showRoot(host);
    }

    void passMidnight()
    {
        // Moves the clock from 23:58 to 00:01 and asks the watch to look at once instead of
        // waiting for its poll. The settle() lets the work set off by the change run before a test
        // compares anything.
        clock.set(firmMoment(kNewYear, QTime(0, 1)));
        FirmDayWatch::instance().check();
        settle();
    }

    // Puts a view into the host's layout, which makes it a child of the host, and hands back the
    // same pointer with its own type so that callers can go on to its setters. The caller deletes
    // the view when its case is over.
    template<class W> W *place(W *w)
    {
        host->layout()->addWidget(w);
        // A widget added to a parent that is already on screen stays hidden until it is shown, and
        // the in-view cases depend on it being visible.
        w->show();
        return w;
    }

    QWidget *host = nullptr;
};

QString months(const MonthRange &r)
{
    // Writes both ends as year and month, so a range over the year's end reads "2026-11..2027-01"
    // and a wrong year at either end fails the comparison.
    return Fmt::isoMonth(r.fromYear, r.fromMonth) + QStringLiteral("..") + Fmt::isoMonth(r.toYear, r.toMonth);
}

// Reads the year from the list's query, that is, from what the list asks for and not from a label.
// Without a year filter the result is an empty string, which matches none of the expected years.
QString yearOf(const DataListPageBase *list)
{
    return list->query().filters.valueOr(QStringLiteral("year"), QString());
}

// One view: how it is opened (as left, or with the user's own choice made), and what it stands on.
struct Case
{
    // Goes into the trace of a failure together with the standing under test, as the cases share
    // one loop.
    const char *name;
    // Makes the view and, when `choose` is true, applies a choice through the view's own setter.
    // The loop deletes the returned widget.
    std::function<QWidget *(MidnightViews &, bool choose)> open;
    // Turns the view's state into one string. It casts the widget to the type that `open` made
    // without checking it, so the two functions of a case must name the same class.
    std::function<QString(QWidget *)> shows;
    // What the view left as it was, out of sight, shows after the firm's midnight.
    QString moved;
    // The view offers the user a choice of its own.
    bool choosable = true;
    // A report: in view at midnight it keeps its period (a form's proposal moves all the same).
    bool report = true;
};

// How a view stands at the firm's midnight.
enum class Left { InView, OutOfSight, Chosen };

} // namespace

// Runs nine views through three standings, 27 openings in one test. Each round turns the clock
// back, opens a view, notes what it shows, crosses midnight and compares. Chosen periods and
// reports in view must show the same as before, and the others must reach `moved`.
TEST_F(MidnightViews, LeftOpenOverTheFirmsMidnightTheDefaultsMoveAndChoicesStay)
{
    const std::vector<Case> cases{
        {"the expense analysis' months",
         [this](MidnightViews &, bool choose) -> QWidget * {
             // The range expected after midnight is three months long and ends in the month of the
             // new day: November, December, January.
             auto *v = place(new ExpenseAnalysisView(&api, env, nullptr, kLastDay));
             if (choose)
                 v->setTo(2026, 11);
             return v;
         },
         [](QWidget *w) { return months(static_cast<ExpenseAnalysisView *>(w)->range()); }, "2026-11..2027-01"},
        {"the receivables' ageing date",
         [this](MidnightViews &, bool choose) -> QWidget * {
             auto *v = place(new AgingView(&api, env, kLastDay, nullptr));
             if (choose)
                 v->setAsOf(QDate(2026, 12, 20));
             return v;
         },
         [](QWidget *w) {
             // The date and the list's key are joined, so the case fails if the date moves while
             // the list still stands on the old day.
             auto *v = static_cast<AgingView *>(w);
             return Fmt::iso(v->asOf()) + u' ' + v->list()->listKey();
         },
         "2027-01-01 aging-2027-01-01"},
        {"the managers' income year",
         [this](MidnightViews &, bool choose) -> QWidget * {
             auto *v = place(new ManagerIncomeView(&api, env, kLastDay));
             // 2025 is neither the old year nor the new one, so a view that fell back to a default
             // would be told apart from one that kept the choice.
             if (choose)
                 v->list()->setFilter(QStringLiteral("year"), QStringLiteral("2025"));
             return v;
         },
         [](QWidget *w) { return yearOf(static_cast<ManagerIncomeView *>(w)->list()); }, "2027"},
        {"the employees' pay year",
         [this](MidnightViews &, bool choose) -> QWidget * {
             auto *v = place(new EmployeePayView(&api, env, kLastDay));
             if (choose)
                 v->list()->setFilter(QStringLiteral("year"), QStringLiteral("2024"));
             return v;
         },
         [](QWidget *w) { return yearOf(static_cast<EmployeePayView *>(w)->list()); }, "2027"},
        {"the management report's month",
         [this](MidnightViews &, bool choose) -> QWidget * {
             auto *v = place(new ManagementReportView(&api, env, kLastDay));
             if (choose)
                 v->setPeriod(Period::custom(QDate(2026, 12, 1), QDate(2026, 12, 15)));
             return v;
         },
         [](QWidget *w) {
             // Checks the period and the key the report loads by together. On the first of January
             // the month has one day so far, which is why start and end are both 2027-01-01.
             auto *v = static_cast<ManagementReportView *>(w);
             return Fmt::iso(v->start()) + QStringLiteral("..") + Fmt::iso(v->end()) + u' ' +
                    v->view()->reloadKey().toString();
         },
         "2027-01-01..2027-01-01 2027-01-01_2027-01-01"},
        {"the bonuses' year",
         [this](MidnightViews &, bool choose) -> QWidget * {
             auto *v = place(new BonusesScreen(&api, env));
             // The year chosen is the one the clock already stands in. What must hold it at 2026
             // is the act of choosing, not a difference from the current year.
             if (choose)
                 v->setYear(2026);
             return v;
         },
         [](QWidget *w) { return QString::number(static_cast<BonusesScreen *>(w)->year()); }, "2027"},
        {"the stakeholders' year",
         [this](MidnightViews &, bool choose) -> QWidget * {
             auto *v = place(new StakeholdersScreen(&api, env));
             if (choose)
                 v->setYear(2025);
             return v;
         },
         [](QWidget *w) {
             // The year, the reload key and the stepper's text come from three places, and all
             // three must say 2027: a view that moved its year but left the stepper behind would
             // fail.
             auto *v = static_cast<StakeholdersScreen *>(w);
             return QString::number(v->year()) + u' ' + v->view()->reloadKey().toString() + u' ' +
                    v->stepper()->shownText();
         },
         "2027 2027 2027"},
        {"the act's period",
         [this](MidnightViews &, bool choose) -> QWidget * {
             auto *v = place(new ReconActScreen(services, QStringLiteral("customer"), 1, QStringLiteral("C")));
             // Lets the work queued by opening run first, so that the choice comes after it as it
             // would with a user.
             settle();
             if (choose)
                 v->setPeriod(Period::custom(QDate(2026, 7, 1), QDate(2026, 12, 31)));
             return v;
         },
         [](QWidget *w) { return static_cast<ReconActScreen *>(w)->period().rangeLabel(); },
         Period::of(PeriodPreset::Year, kNewYear).rangeLabel()},
        {"the due date proposed for an order without one",
         [this](MidnightViews &, bool choose) -> QWidget * {
             // The order is given no due date, so the dialog proposes one. As the case passes
             // false for `report`, the proposal has to move even when it is not hidden.
             DebtOrder order;
             order.orderId = 1;
             order.number = QStringLiteral("B-1");
             auto *d = new DueDateDialog(host, services, order, {});
             if (choose)
                 d->setDate(QDate(2027, 2, 10));
             return d;
         },
         [](QWidget *w) { return Fmt::iso(static_cast<DueDateDialog *>(w)->date()); }, "2027-01-01", true, false},
    };
    for (const Left left : {Left::InView, Left::OutOfSight, Left::Chosen}) {
        for (const Case &c : cases) {
            const bool choose = left == Left::Chosen;
            // A view with nothing to choose has no chosen standing to test.
            if (choose && !c.choosable)
                continue;
            SCOPED_TRACE(std::string(c.name) + (choose                  ? ", chosen by the user"
                                                : left == Left::InView ? ", as it opened, in view"
                                                                       : ", as it opened, out of sight"));
            // The round before left the clock at 00:01 of the new year. Clock and watch both go
            // back to the old day before the view is opened, or it would open on the new year and
            // have nothing to cross.
            clock.set(firmMoment(kLastDay, QTime(23, 58)));
            FirmDayWatch::instance().check();
            QWidget *view = c.open(*this, choose);
            settle();
            // Taken after the choice and after the view has settled, so in the chosen round it
            // holds the user's period and not the default.
            const QString before = c.shows(view);
            if (left == Left::OutOfSight)
                view->hide();
            passMidnight();
            // What must stay is compared directly, since passMidnight() has already let the change
            // take effect. What must move is waited for, and a hidden view has to get there
            // without being shown again.
            if (choose)
                EXPECT_EQ(c.shows(view).toStdString(), before.toStdString()) << "the user's choice moved";
            else if (left == Left::InView && c.report)
                EXPECT_EQ(c.shows(view).toStdString(), before.toStdString())
                    << "the report being read moved to the firm's new day";
            else
                EXPECT_TRUE(waitUntil([&] { return c.shows(view) == c.moved; }))
                    << "shows " << c.shows(view).toStdString() << ", not the firm's new day "
                    << c.moved.toStdString();
            // The view goes before the next round sets the clock back, so no view lives through a
            // rewind or shares the host with the next one.
            delete view;
            settle();
        }
    }
}

// A list whose rows the server reckons as of today (overdue, days late) reads again at the firm's
// midnight, in view at once and behind another page when shown again.
TEST_F(MidnightViews, LeftOpenOverTheFirmsMidnightListsOfTheDayReadAgain)
{
    // Each opener returns the list and hands out the screen around it through its argument: the
    // reads are counted on the list, while hiding, showing and deleting apply to the whole screen.
    const std::vector<std::pair<const char *, std::function<DataListPageBase *(QWidget *&)>>> lists{
        {"accountable money",
         [this](QWidget *&screen) {
             auto *s = place(new AccountableScreen(services));
             screen = s;
             return s->list();
         }},
        {"collections",
         [this](QWidget *&screen) {
             auto *s = place(new CollectionsScreen(services));
             screen = s;
             return s->list();
         }},
    };
    for (const bool hidden : {false, true}) {
        for (const auto &[name, open] : lists) {
            SCOPED_TRACE(std::string(name) + (hidden ? ", hidden at midnight" : ", in view"));
            clock.set(firmMoment(kLastDay, QTime(23, 58)));
            FirmDayWatch::instance().check();
            QWidget *screen = nullptr;
            DataListPageBase *list = open(screen);
            // The first load must be over before its count is taken. A load still running would
            // finish after midnight and pass for the new reading.
            ASSERT_TRUE(waitUntil([&] { return list->generation() > 0 && !list->isLoading(); }));
            settle();
            const quint64 loads = list->generation();
            if (hidden)
                screen->hide();
            passMidnight();
            if (hidden) {
                // Hidden over midnight, the list must not read yet. Showing it is what sets off
                // the reading that the wait below expects.
                EXPECT_EQ(list->generation(), loads) << "read while nobody sees it";
                screen->show();
            }
            // Any count above the noted one will do, so a list that reads twice still passes; what
            // matters is that a load begun after the noted one has ended.
            EXPECT_TRUE(waitUntil([&] { return list->generation() > loads && !list->isLoading(); }))
                << "the list stays as of the day before";
            delete screen;
            settle();
        }
    }
}

} // namespace midnight_views_test
