/*
 * Shows the reports section: a strip of tabs over a stack of pages, with a row between them for
 * the period picker and the export buttons. The chosen date, year and month are optional values
 * that fall back to the firm's day, and the four server reports read them when they load. A change
 * of period goes through a setter, which stores it, calls `syncKeys` to pass new keys to those
 * reports and `rebuildRow` to remake the row. `setTab` switches pages and creates or drops the two
 * views that live only while their tab is chosen.
 */
#include "screens/reports/reports_screen.h"

#include "api/models/cash_reports.h"
#include "api/models/expense_analysis.h"
#include "api/models/payroll.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/operations/management_report.h"
#include "screens/reports/report_bodies.h"
#include "screens/reports/report_views.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_controller.h"
#include "shell/shell_scope.h"
#include "widgets/async_view.h"
#include "widgets/book_watch.h"
#include "widgets/export/export_buttons.h"
#include "widgets/fields/date_field.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/period/steppers.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orv {

namespace {

// Only the four server reports are wrapped in this scroll area; the other pages go into the stack
// as they are.
QScrollArea *reportsScroll(QWidget *view)
{
    auto *scroll = lay::scrollArea(view, lay::ScrollBars::VerticalOnly);
    return scroll;
}

// Must match the order in which the constructor adds pages to `m_stack`, because `reportIndex`
// turns a position here into a page number.
constexpr ReportTab kReportOrder[] = {ReportTab::Daily,      ReportTab::Monthly,  ReportTab::Yearly,
                                      ReportTab::Fund,       ReportTab::Expenses, ReportTab::Aging,
                                      ReportTab::Management, ReportTab::Managers};

int reportIndex(ReportTab tab)
{
    for (int i = 0; i < int(std::size(kReportOrder)); ++i)
        if (kReportOrder[i] == tab)
            return i;
    // Page 1 is the monthly report, the same fallback that `reportTabId` uses.
    return 1;
}

} // namespace

void openMoneyDrill(ShellController *shell, const Drill &drill, const QDate &from, const QDate &to)
{
    // Without a shell there is nowhere to go, and an empty drill would open the journal filtered
    // by dates alone.
    if (!shell || drill.isEmpty())
        return;
    shell->open(QStringLiteral("money"), moneyDrillFilter(drill, from, to));
}

// `m_today` is read from `m_env`, and members are initialised in the order they are declared, so
// `m_env` has to be declared before it.
ReportsScreen::ReportsScreen(Services &services, ShellController *shell, QWidget *parent)
    : QWidget(parent)
    , m_api(services.api)
    , m_env(kitEnvOf(services))
    , m_shell(shell)
    , m_today(m_env.todayDate())
    , m_session(services.session)
    , m_managementOn(services.session && PackCaps::managementReportOn(services.session->caps()))
{
    setObjectName(QStringLiteral("reports"));
    // The lambdas below are kept by other objects and may run after this screen is gone. The
    // QPointer turns null then, which a captured `this` would not.
    QPointer<ReportsScreen> self(this);
    OrvReportsApi *api = m_api;
    // Called anew for each body, so a report built after midnight gets the new day rather than the
    // one the screen was created with.
    const auto env = [self]() {
        ReportBodyEnv e;
        e.today = self ? self->m_today : QDate();
        e.drill = [self](const Drill &d, const QDate &from, const QDate &to) {
            if (self)
                self->drill(d, from, to);
        };
        return e;
    };
    // The loader asks for `date()` when it runs instead of capturing a date, so a reload after a
    // change of period fetches the new one. The three reports below work the same way. `api` is
    // captured as a plain pointer and must outlive the loads.
    m_daily = new AsyncView<DailyReport>(
        [self, api]() -> QCoro::Task<DailyReport> { return api->dailyReport(self ? self->date() : QDate()); },
        [self, env](const DailyReport &r, std::function<void()>) -> QWidget * {
            ReportBodyEnv e = env();
            // The load time belongs to the view, so it is read while the body is being built, when
            // `m_daily` has long been assigned.
            if (self)
                e.fetched = self->m_daily->loadedAt();
            return dailyBody(r, e);
        },
        {.reloadKey = Fmt::iso(date())});
    m_daily->setObjectName(QStringLiteral("rep-daily-view"));
    // Uses both the year and the month, and the key joins them, so that a change of either one
    // gives a different key.
    m_monthly = new AsyncView<MonthlyReport>(
        [self, api]() -> QCoro::Task<MonthlyReport> {
            return api->monthlyReport(self ? self->year() : 2000, self ? self->month() : 1);
        },
        [self, env](const MonthlyReport &r, std::function<void()>) -> QWidget * {
            ReportBodyEnv e = env();
            if (self)
                e.fetched = self->m_monthly->loadedAt();
            return monthlyBody(r, e);
        },
        {.reloadKey = Fmt::isoMonth(year(), month())});
    m_monthly->setObjectName(QStringLiteral("rep-monthly-view"));
    m_yearly = new AsyncView<YearlyReport>(
        [self, api]() -> QCoro::Task<YearlyReport> { return api->yearlyReport(self ? self->year() : 2000); },
        [self, env](const YearlyReport &r, std::function<void()>) -> QWidget * {
            ReportBodyEnv e = env();
            if (self)
                e.fetched = self->m_yearly->loadedAt();
            return yearlyBody(r, e);
        },
        {.reloadKey = year()});
    m_yearly->setObjectName(QStringLiteral("rep-yearly-view"));
    // Shares its year with the yearly report, so both carry the same key and move together.
    m_fund = new AsyncView<PayrollFund>(
        [self, api]() -> QCoro::Task<PayrollFund> { return api->payrollFund(self ? self->year() : 2000); },
        [self, env](const PayrollFund &r, std::function<void()>) -> QWidget * {
            ReportBodyEnv e = env();
            if (self)
                e.fetched = self->m_fund->loadedAt();
            return fundBody(r, e);
        },
        {.reloadKey = year()});
    m_fund->setObjectName(QStringLiteral("rep-fund-view"));

    auto *content = new QWidget;
    auto *column = lay::column(content, 0);
    auto *tag = new StatusPill(orv::tr("b.rep.tag"), Tone::Info);
    column->addWidget(new PageHeader(orv::tr("nav.reports"), orv::tr("rep.subtitle"), {}, tag));
    column->addSpacing(14);
    auto *rowBox = new QWidget;
    m_row = lay::row(rowBox, 10);
    m_tabScroll = new QScrollArea;
    auto *tabScroll = m_tabScroll;
    tabScroll->setFrameShape(QFrame::NoFrame);
    tabScroll->setWidgetResizable(true);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    buildTabs();
    // Needs the strip to exist already, so `buildTabs` comes first. The height is taken from the
    // strip because the vertical scroll bar is off and a cut-off row could not be reached.
    tabScroll->setFixedHeight(m_tabs->sizeHint().height() + 2);
    tabScroll->setMinimumWidth(120);
    // The tabs stand on a line of their own: beside the period and the exports they did not fit a
    // 1366-pixel window in any language and scrolled under their own scroll bar.
    column->addWidget(tabScroll);
    column->addSpacing(10);
    // The stretch stays first in the row; `rebuildRow` appends the picker and the export buttons
    // after it, which keeps them at the far end.
    m_row->addStretch(1);
    column->addWidget(rowBox);
    column->addSpacing(14);

    // Pages are chosen by index, so they must be added in the order of `kReportOrder`.
    m_stack = new QStackedWidget;
    m_stack->addWidget(reportsScroll(m_daily));
    m_stack->addWidget(reportsScroll(m_monthly));
    m_stack->addWidget(reportsScroll(m_yearly));
    m_stack->addWidget(reportsScroll(m_fund));
    m_expenses = new ExpenseAnalysisView(services.api, m_env, shell, m_today);
    m_stack->addWidget(m_expenses);
    // The list hands its controls to `m_agingList`, through which `refresh` reaches it later.
    m_aging = new AgingView(services.api, m_env, m_today, &m_agingList);
    m_stack->addWidget(m_aging);
    // An empty page that holds its place in the stack even when the management tab is not offered,
    // so the index of the managers' page after it does not shift. `setTab` puts the view in.
    m_managementSlot = new QWidget;
    lay::column(m_managementSlot);
    m_stack->addWidget(m_managementSlot);
    m_managersSlot = new QWidget;
    lay::column(m_managersSlot);
    m_stack->addWidget(m_managersSlot);
    column->addWidget(m_stack, 1);

    auto *outer = lay::column(this);
    outer->addWidget(new PageBody(content, false));
    // Runs after the strip, the stack and both slots exist, since it uses them all. It also fills
    // the period row for the first time.
    setTab(m_tab);
    registerActions();
    // Each report follows the books on its own: the one in view reads again at once, one behind another
    // tab when it is next shown, so a tab opened after a write never shows the figures of before it.
    for (AsyncViewBase *report : std::initializer_list<AsyncViewBase *>{m_daily, m_monthly, m_yearly, m_fund})
        followBooks(report, m_env, everyBook());
    // At the firm's midnight the period pickers reach the new day. A report the user is reading keeps
    // its period (the year's report does not turn into the new year's empty one under their eyes); a
    // default nobody has in view moves to the new day's.
    FirmDayWatch::follow(this, [this](const QDate &) {
        // The pickers' values are fixed before `m_today` changes, because `date()`, `year()` and
        // `month()` fall back to it. With the screen in view on 31 December 2027, `m_year` becomes
        // 2027 and stays so; out of view it stays unset and the fallback gives 2028.
        if (isVisible()) {
            m_date = date();
            m_year = year();
            m_month = month();
        }
        m_today = m_env.todayDate();
        // After `m_today` is replaced, the keys and the row must both be renewed: the pickers take
        // their latest allowed day, month or year from it.
        syncKeys();
        rebuildRow();
    });
    if (m_session)
        connect(m_session, &SessionController::changed, this, [this] { capsChanged(); });
}

ReportsScreen::~ReportsScreen() = default;

void ReportsScreen::buildTabs()
{
    SegmentTabs<QString>::Items items{
        {QStringLiteral("daily"), orv::tr("rep.tab.daily")},     {QStringLiteral("monthly"), orv::tr("rep.tab.monthly")},
        {QStringLiteral("yearly"), orv::tr("rep.tab.yearly")},   {QStringLiteral("fund"), orv::tr("rep.tab.payrollFund")},
        {QStringLiteral("expenses"), orv::tr("rep.tab.expenses")}, {QStringLiteral("aging"), orv::tr("rep.tab.aging")}};
    // Leaving this tab out does not disturb the others, because the strip reports ids, not
    // positions.
    if (m_managementOn)
        items.push_back({QStringLiteral("management"), orv::tr("f2g.mgr.tab")});
    items.push_back({QStringLiteral("managers"), orv::tr("rep.tab.managers")});
    // The strip starts on the current tab, so building it again does not lose the user's place. An
    // id that `reportTabOf` does not know is ignored.
    auto *tabs = new SegmentTabs<QString>(items, reportTabId(m_tab), [this](const QString &id) {
        if (const auto tab = reportTabOf(id))
            setTab(*tab);
    });
    tabs->setObjectName(QStringLiteral("rep-tabs"));
    // Must point to the new strip before `setTab` is called again, since the old one is deleted
    // just below.
    m_tabs = tabs;
    // The scroll area deletes the strip it held before.
    m_tabScroll->setWidget(tabs);
}

void ReportsScreen::capsChanged()
{
    const bool on = m_session && PackCaps::managementReportOn(m_session->caps());
    // The session can change for other reasons; without this check each such change would rebuild
    // the strip and the row.
    if (on == m_managementOn)
        return;
    m_managementOn = on;
    buildTabs();
    // A management tab that is no longer offered falls back to the monthly report.
    setTab(m_tab);
}

// Null unless the management tab is chosen, as `setTab` creates the view on entry and drops it on
// leaving.
ManagementReportView *ReportsScreen::managementView() const
{
    return m_management;
}

QDate ReportsScreen::date() const
{
    // An unset date follows `m_today`, while a chosen one stays. The year and the month work the
    // same way, each on its own.
    return m_date.value_or(m_today);
}

int ReportsScreen::year() const
{
    return m_year.value_or(m_today.year());
}

int ReportsScreen::month() const
{
    return m_month.value_or(m_today.month());
}

void ReportsScreen::setTab(ReportTab tab)
{
    // Covers both a caller asking for a tab that is not offered and `capsChanged` re-applying the
    // current tab after the right to it has gone.
    if (tab == ReportTab::Management && !m_managementOn)
        tab = ReportTab::Monthly;
    m_tab = tab;
    // The cast holds because `buildTabs` makes this strip, and makes it with QString ids. Change
    // the two together.
    static_cast<SegmentTabs<QString> *>(m_tabs)->setSelected(reportTabId(tab));
    m_stack->setCurrentIndex(reportIndex(tab));
    // The managers' income exists only while its tab is visible: it loads afresh on every visit.
    if (tab == ReportTab::Managers && !m_managers) {
        m_managers = new ManagerIncomeView(m_api, m_env, m_today);
        m_managersSlot->layout()->addWidget(m_managers);
    } else if (tab != ReportTab::Managers && m_managers) {
        // Taking the parent away removes the view from the page at once, while `deleteLater` waits
        // for the event loop, so code of the view that is still running can finish. Clearing the
        // pointer makes the next visit create a new view.
        m_managers->setParent(nullptr);
        m_managers->deleteLater();
        m_managers = nullptr;
    }
    // The management report too: each visit starts again with the current month.
    if (tab == ReportTab::Management && !m_management) {
        m_management = new ManagementReportView(m_api, m_env, m_today);
        m_managementSlot->layout()->addWidget(m_management);
    } else if (tab != ReportTab::Management && m_management) {
        m_management->setParent(nullptr);
        m_management->deleteLater();
        m_management = nullptr;
    }
    rebuildRow();
}

void ReportsScreen::setDate(const QDate &date)
{
    // Only the daily report follows the date; the month and the year of the other reports stay
    // where they are.
    m_date = date;
    syncKeys();
    rebuildRow();
}

void ReportsScreen::setMonth(int year, int month)
{
    // The year is shared, so stepping the month from January 2027 to December 2026 also moves the
    // yearly report and the fund to 2026.
    m_year = year;
    m_month = month;
    syncKeys();
    rebuildRow();
}

void ReportsScreen::setYear(int year)
{
    // The month is left alone but the monthly report shares the year: with July 2027 chosen there,
    // picking 2026 here turns it into July 2026.
    m_year = year;
    syncKeys();
    rebuildRow();
}

void ReportsScreen::syncKeys()
{
    // Has to run after each change to the chosen period or to `m_today`. The keys take the same
    // forms as in the constructor: an ISO date, an ISO month and a plain year.
    m_daily->setReloadKey(Fmt::iso(date()));
    m_monthly->setReloadKey(Fmt::isoMonth(year(), month()));
    m_yearly->setReloadKey(year());
    m_fund->setReloadKey(year());
}

void ReportsScreen::rebuildRow()
{
    // A picker's own callback leads here through the setters, so the old picker may still be
    // running. It is detached at once and deleted later; deleting it directly would destroy it
    // under its own call.
    for (QWidget **w : {&m_period, &m_exports}) {
        if (*w) {
            (*w)->setParent(nullptr);
            (*w)->deleteLater();
            *w = nullptr;
        }
    }
    QPointer<ReportsScreen> self(this);
    switch (m_tab) {
    case ReportTab::Daily: {
        // Days after today cannot be picked. A taken date goes through `setDate`, which replaces
        // this very field.
        auto *field =
            new DateField({.value = date(),
                           .onChanged =
                               [self](const QDate &d) {
                                   if (self)
                                       self->setDate(d);
                               },
                           .last = m_today,
                           .first = DateField::defaultFirst(),
                           // The header has no box to say it under: a typed date that
                           // cannot be taken is said in a toast, never dropped silently.
                           .onInvalid =
                               [self](const QString &message) {
                                   if (self)
                                       Toast::show(self, message, Tone::Warning, Toast::kErrorDuration);
                               }});
        field->setObjectName(QStringLiteral("rep-daily-date"));
        field->setFixedWidth(170);
        m_period = field;
        break;
    }
    case ReportTab::Monthly:
        m_period = new MonthStepper(year(), month(),
                                    [self](int y, int m) {
                                        if (self)
                                            self->setMonth(y, m);
                                    },
                                    m_today);
        break;
    case ReportTab::Yearly:
    case ReportTab::Fund:
        // One stepper serves both tabs because they share `m_year`. It stops at the current year.
        m_period = new YearStepper(year(),
                                   [self](int y) {
                                       if (self)
                                           self->setYear(y);
                                   },
                                   m_today.year());
        break;
    // The remaining tabs get no picker in this row, and `m_period` stays null for them.
    default:
        break;
    }
    if (m_period) {
        m_period->setObjectName(QStringLiteral("rep-period"));
        m_row->addWidget(m_period);
    }
    // The tabs without an export give no value, and the row then has no buttons.
    if (const std::optional<ReportExport> exp = reportExportOf(m_tab, date(), year(), month())) {
        const Json params = exp->params;
        // The parameters are a copy of the period at this moment, so the row must be rebuilt when
        // the period changes or the export would still ask for the old one.
        auto *buttons = new ExportButtons({.report = exp->kind, .params = [params] { return params; }},
                                          m_env.exports);
        buttons->setObjectName(QStringLiteral("rep-export"));
        m_exports = buttons;
        m_row->addWidget(buttons);
    }
}

QCoro::Task<> ReportsScreen::refresh()
{
    // Reloads only the tab in view. This is a plain function that hands on the task of the chosen
    // view, so the tab is settled at the moment of the call.
    switch (m_tab) {
    case ReportTab::Daily:
        return m_daily->reload();
    case ReportTab::Monthly:
        return m_monthly->reload();
    case ReportTab::Yearly:
        return m_yearly->reload();
    case ReportTab::Fund:
        return m_fund->reload();
    case ReportTab::Expenses:
        return m_expenses->reload();
    case ReportTab::Aging:
        return m_agingList.refresh();
    case ReportTab::Managers:
        // The view exists only while its tab is chosen, so it is checked before use; without it
        // the call falls through to the empty task.
        if (m_managers && m_managers->list())
            return m_managers->list()->reload();
        break;
    case ReportTab::Management:
        if (m_management)
            return m_management->reload();
        break;
    }
    // Gives the caller something to await when there is nothing to reload. The lambda must capture
    // nothing: it is a temporary that is gone once the statement ends.
    return []() -> QCoro::Task<> { co_return; }();
}

void ReportsScreen::drill(const Drill &drill, const QDate &from, const QDate &to)
{
    openMoneyDrill(m_shell, drill, from, to);
}

void ReportsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every report tab loads when the section first shows, whichever tab is visible.
    m_daily->start();
    // The lists of the aging, management and managers tabs are not started from here.
    m_monthly->start();
    m_yearly->start();
    m_fund->start();
    m_expenses->view()->start();
    // Repeated on each show, because the lookup goes through the parent, which may have been set
    // or changed since the constructor ran.
    registerActions();
}

void ReportsScreen::registerActions()
{
    // Starts from the parent when there is one, otherwise from the screen itself. Without a
    // surrounding scope no refresh action is registered, and that is not an error.
    SectionActions *keys = SectionActionsScope::maybeOf(parentWidget() ? parentWidget() : this);
    if (!keys)
        return;
    // `refresh` reads `m_tab` when the action fires, so one registration serves every tab. The
    // task is handed to `spawn` because the action itself cannot wait for it.
    keys->onRefresh.set(this, [this] { spawn(refresh(), "refresh the reports"); });
}

} // namespace orv
