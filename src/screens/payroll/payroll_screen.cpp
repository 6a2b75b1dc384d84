/*
 * Builds the payroll page: a header, five tabs in one stacked layout, and a month stepper that
 * belongs to the first tab. m_year and m_month decide what that tab shows; setMonth changes them
 * and rebuilds the strip and the list, while loadMonths fetches the year's records and then the
 * pay window. Payments and requests run as spawned coroutines that wait for a dialog or page,
 * check that the screen still exists and reload through the list controllers. Filters from the
 * shell end in the same setters as the user's clicks.
 */
#include "screens/payroll/payroll_screen.h"

#include "api/api_error.h"
#include "api/enum_codes.h"
#include "api/models/capabilities.h"
#include "api/models/money_drafts.h"
#include "api/orv_api.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/expenses/pay_dialog.h"
#include "screens/kit_env_of.h"
#include "screens/payroll/employee_history.h"
#include "screens/security/salary_approval_screen.h"
#include "screens/payroll/pay_batch_dialog.h"
#include "screens/payroll/payroll_rules.h"
#include "screens/payroll/salary_changes.h"
#include "screens/payroll/salary_settings.h"
#include "screens/reports/report_views.h"
#include "session/pending_command.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "shell/shell_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/coming_soon_state.h"
#include "widgets/error_state.h"
#include "widgets/icon_btn.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/period/steppers.h"
#include "widgets/segment_tabs.h"
#include "widgets/share_bar.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace orv {

namespace {

// Without a session a default Capabilities object answers, so the callers need no null check.
Capabilities payrollCaps(const Services &services)
{
    return services.session ? services.session->caps() : Capabilities();
}

// The stretch after the pill keeps it at its own width instead of filling the cell. The key names
// the pill itself, not the box around it.
QWidget *payrollPill(const StatusLook &look, const QString &key = {})
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    auto *pill = new StatusPill(look.label, look.tone, false, true);
    if (!key.isEmpty())
        pill->setObjectName(key);
    row->addWidget(pill);
    row->addStretch(1);
    return box;
}

// Colour is for a positive amount. A missing, zero or negative one gets the cell of an absent
// amount.
QWidget *overAdvanceCell(const std::optional<Money> &amount)
{
    if (amount && amount->isPositive())
        return cellMoney(amount, {.style = Tx::money().withColor(toneText(Tone::Violet))});
    return cellMoney(std::nullopt);
}

// One cell of the year strip: the short month name, a thin bar and a caption; only a cell that has a
// record and is not in the future reacts to a click.
class MonthCell final : public QWidget
{
public:
    // The handler is stored only when the cell may be tapped. An empty m_onTap is then the single
    // test behind the cursor, isTappable and the mouse release, and the rule itself is stated
    // once.
    MonthCell(int month, const PayrollMonth *record, bool selected, bool future, std::function<void()> onTap)
        : m_onTap(record && !future ? std::move(onTap) : std::function<void()>())
        , m_selected(selected)
    {
        setObjectName(QStringLiteral("strip-") + QString::number(month));
        setFixedHeight(64);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(Space::kS, Space::kM, Space::kS, Space::kS);
        column->setSpacing(Space::kXs);
        TextStyle style = Tx::captionStrong();
        // The selected colour is tested first and wins over the faint colour of a future month.
        if (selected)
            style = style.withColor(Pal::accent());
        else if (future)
            style = style.withColor(Pal::faint());
        auto *label = new TextLine(shortMonthName(month), style);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        column->addWidget(label);
        if (record) {
            // One tone colours both the bar and the caption, so the two agree about the state of
            // the month.
            const Tone tone = monthStripTone(record);
            auto *bar = new ShareBar(monthStripShare(*record), toneStrong(tone));
            bar->setFixedHeight(5);
            bar->setObjectName(QStringLiteral("strip-bar-") + QString::number(month));
            column->addWidget(bar);
            auto *caption = new TextLine(monthStripCaption(*record), Tx::caption().withColor(toneText(tone)));
            caption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            caption->setObjectName(QStringLiteral("strip-caption-") + QString::number(month));
            column->addWidget(caption);
        }
        // Takes up the rest of the fixed height, so the name stays at the top in a cell without a
        // record too.
        column->addStretch(1);
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

    bool isTappable() const { return bool(m_onTap); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Draws just the soft background of the selected month. The label, bar and caption are
        // child widgets and are painted over it.
        if (!m_selected)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pal::accentSoft());
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must fall inside the cell, so dragging off it before letting go cancels the
        // tap.
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // The tap leads to setMonth, which clears the strip this cell sits in. The copy keeps
            // the handler alive while it runs, even if the cell and its member go.
            const auto tap = m_onTap;
            tap();
        }
    }

private:
    std::function<void()> m_onTap;
    bool m_selected;
};

} // namespace

// The order matters here. The month is set first because the stepper and the months tab read it
// while they are built, and the tabs and the stepper exist before the first load or filter can
// call selectTab or setMonth.
PayrollScreen::PayrollScreen(Services &services, ShellController *shell, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
{
    setObjectName(QStringLiteral("payroll"));
    const QDate today = kitEnvOf(services).todayDate();
    // The screen opens on the month before today's: on 10 January 2025 that is December 2024.
    const YearMonth start = previousMonth(today);
    m_year = start.year;
    m_month = start.month;

    std::vector<QWidget *> actions;
    // The second person's approval of the salaries prepared for the month shown (four eyes).
    if (QWidget *approve = salaryApprovalButton(services, this, [this] { return std::make_pair(m_year, m_month); }))
        actions.push_back(approve);
    if (canPay()) {
        actions.push_back(Btn::primary(orv::tr("advance.give"), {.icon = Glyph::Plus,
                                                                 .key = QStringLiteral("advance-give"),
                                                                 .onPressed = [this] { giveAdvance(); },
                                                                 .tooltip = QStringLiteral("Ctrl+N")}));
    }
    // The section's "new" action gives an advance, like the button. A user who may not pay clears
    // the slot, so no earlier handler stays behind the shortcut.
    if (SectionActions *keys = SectionActionsScope::maybeOf(parent)) {
        if (canPay())
            keys->onNew.set(this, [this] { giveAdvance(); });
        else
            keys->onNew.clear();
    }
    auto *header = new PageHeader(orv::tr("nav.payroll"), orv::tr("pay.subtitle"), actions);

    m_tabs = new SegmentTabs<int>({{Months, orv::tr("payroll.tab.months")},
                                   {History, orv::tr("payroll.tab.history")},
                                   {Advances, orv::tr("payroll.tab.advances")},
                                   {Changes, orv::tr("acc.ch.tab")},
                                   {StaffPay, orv::tr("payroll.tab.staffPay")}},
                                  m_tab, [this](const int &t) { selectTab(t); });
    m_tabs->setObjectName(QStringLiteral("payroll-tabs"));
    m_stepper = new MonthStepper(
        m_year, m_month, [this](int y, int m) { setMonth(y, m); }, today);
    m_stepper->setObjectName(QStringLiteral("payroll-month"));
    // Left open over the firm's midnight: the stepper reaches the new month, and the month shown as the
    // default (the one before today's) moves with a new month; a month the user stepped to stays.
    FirmDayWatch::follow(this, [this, lastToday = today](const QDate &) mutable {
        const QDate now = kitEnvOf(m_services).todayDate();
        // The exchange reads the old day and stores the new one in a single step, so the next
        // change of day is compared with this one. Going from 31 January to 1 February, the old
        // default is December and the new one January: a screen showing December moves on, and one
        // showing October stays.
        const YearMonth before = previousMonth(std::exchange(lastToday, now));
        m_stepper->setLatest(now);
        const YearMonth start = previousMonth(now);
        if (m_year == before.year && m_month == before.month && (start.year != m_year || start.month != m_month))
            setMonth(start.year, start.month);
    });
    auto *tabRow = lay::row(nullptr);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    tabRow->addWidget(m_stepper);

    // The pages must be added in the order of the tab constants, because selectTab uses the tab's
    // number as the index in this stack.
    m_stack = new QStackedLayout;
    m_stack->addWidget(monthsTab());
    m_stack->addWidget(historyTab());
    m_stack->addWidget(advancesTab());
    m_stack->addWidget(changesTab());
    // Starts as an empty box with a layout. rebuildStaffPay fills it when the tab is chosen and
    // empties it when another one is.
    m_staffPayBox = new QWidget;
    m_staffPayBox->setObjectName(QStringLiteral("payroll-staffpay"));
    lay::column(m_staffPayBox);
    m_stack->addWidget(m_staffPayBox);

    QVBoxLayout *column = lay::page(this);
    column->addWidget(header);
    column->addLayout(tabRow);
    column->addLayout(m_stack, 1);

    if (m_shell)
        connect(m_shell, &ShellController::changed, this, &PayrollScreen::onShell);
    QPointer<PayrollScreen> self(this);
    // Runs from the event loop after the constructor has returned, so the first load and a waiting
    // filter meet a complete screen. The load is started first; if the filter then changes the
    // year, setMonth starts a newer load, which takes its place.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        spawn(self->loadMonths(), "load the payroll months");
        self->onShell();
    });
}

PayrollScreen::~PayrollScreen() = default;

bool PayrollScreen::canEditSalary() const
{
    return payrollCaps(m_services).flag(QStringLiteral("payroll"), QStringLiteral("amounts"), true);
}

bool PayrollScreen::canPay() const
{
    return payrollCaps(m_services).canPayPayroll();
}

QString PayrollScreen::windowText(int year, int month) const
{
    return payWindowText(m_window, year, month);
}

// The pointer leads into m_months and holds until loadMonths replaces or clears that list. Use it
// at once and do not keep it across an await.
const PayrollMonth *PayrollScreen::selectedMonthRecord() const
{
    for (const PayrollMonth &m : m_months)
        if (m.year == m_year && m.month == m_month)
            return &m;
    return nullptr;
}

// The single way to change tabs, whether by click, by picking an employee or by a shell filter. It
// keeps the tab bar, the stack and the stepper in step, and it ignores a number outside the known
// tabs.
void PayrollScreen::selectTab(int tab)
{
    if (tab < Months || tab > StaffPay)
        return;
    m_tab = tab;
    m_tabs->setSelected(tab);
    // The stepper's month drives nothing but the months tab, so it is hidden on the others.
    m_stepper->setVisible(tab == Months);
    m_stack->setCurrentIndex(tab);
    if (tab == Changes)
        spawn(m_changesController.refresh(), "refresh the salary changes");
    // Called for every tab, not just for staff pay, because leaving that tab has to remove its
    // view as well.
    rebuildStaffPay();
}

void PayrollScreen::rebuildStaffPay()
{
    QLayout *layout = m_staffPayBox->layout();
    lay::clear(layout, {.hide = false, .detach = true});
    // The staff pay view loads afresh each time its tab is chosen.
    if (m_tab == StaffPay) {
        const KitEnv &env = kitEnvOf(m_services);
        layout->addWidget(new EmployeePayView(m_services.api, env, env.todayDate()));
    }
}

// A step within the year reuses the records already loaded; a step into another year, such as
// December 2025 to January 2026, loads that year too. The strip and the list are rebuilt either
// way. A month outside 1 to 12 is ignored.
void PayrollScreen::setMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return;
    // Compared before m_year is overwritten; afterwards the two would be equal and a new year
    // would not be loaded.
    const bool newYear = year != m_year;
    m_year = year;
    m_month = month;
    m_stepper->setMonth(year, month);
    if (newYear)
        spawn(loadMonths(), "load the payroll months");
    rebuildStrip();
    rebuildMonthsList();
}

void PayrollScreen::showEmployee(const EmployeeRef &employee)
{
    // Set before the history is rebuilt, because rebuildHistory reads the employee from this
    // member.
    m_employee = employee;
    selectTab(History);
    rebuildHistory();
}

// Loads in two steps: the months of the year for the strip, then the settings for the pay window.
// Each step has its own runner, so a later call takes over from an earlier one. The year is copied
// at the start, because m_year can change during the wait.
QCoro::Task<> PayrollScreen::loadMonths()
{
    OrvApi *api = m_services.api;
    const int year = m_year;
    // The pay window an older load still waits for must not land after this load's months.
    m_windowLoads.drop();
    // Set by the callbacks, which run only while the screen lives and this load is the newest; the
    // awaiting resumes straight after them, so the screen still lives when it reads true.
    bool newest = false;
    // A newer load (another year) may start meanwhile: only the newest answer counts.
    auto months = m_monthsLoads.run([api, year] { return api->payrollMonths(year); },
                                    [this, year, &newest](std::vector<PayrollMonth> list) {
                                        newest = true;
                                        // An answer for a year that is no longer shown must not
                                        // fill the strip.
                                        if (year != m_year)
                                            return;
                                        m_months = std::move(list);
                                        m_monthsError = nullptr;
                                        rebuildStrip();
                                    },
                                    [this, year, &newest](const std::exception_ptr &failure) {
                                        newest = true;
                                        if (year != m_year)
                                            return;
                                        // The old records go with the failure, so the tiles do not
                                        // take figures from them while the strip shows an error.
                                        m_months.clear();
                                        m_monthsError = failure;
                                        rebuildStrip();
                                    });
    co_await std::move(months);
    // A load that was overtaken stops here and leaves the pay window to the newer one. This test
    // reads a local variable and not the screen, which may be gone by now.
    if (!newest)
        co_return;
    // The tiles read the month record and the pay window: show them with the page already there.
    auto refreshTiles = [this] {
        if (m_monthsList && m_monthsList->hasPage())
            spawn(m_monthsController.refresh(), "refresh the payroll month");
    };
    // The tiles are refreshed whether the settings arrive or not, because the months loaded just
    // before have already changed what they show. After a failure the earlier pay window stays in
    // use.
    auto window = m_windowLoads.run([api] { return api->settings(); },
                                    [this, refreshTiles](const AccountingSettings &settings) {
                                        m_window = settings.payWindow;
                                        rebuildStrip();
                                        refreshTiles();
                                    },
                                    [refreshTiles](const std::exception_ptr &) { refreshTiles(); });
    co_await std::move(window);
}

// Runs at every change of the shell and once after construction, so it leaves quickly unless
// payroll is the current section and a filter waits for it.
void PayrollScreen::onShell()
{
    if (!m_shell || m_shell->section() != QLatin1String("payroll") || !m_shell->hasFilter(QStringLiteral("payroll")))
        return;
    std::optional<ShellFilter> taken = m_shell->takeFilter(QStringLiteral("payroll"));
    if (taken)
        applyShellFilter(*taken);
}

// The keys are handled in a fixed order, and a later one decides the tab. With both an employee
// and a month, the employee is selected in the history and the screen ends on the months tab.
void PayrollScreen::applyShellFilter(const OrderedMap<QString> &filter)
{
    if (const std::optional<QString> q = filter.value(QStringLiteral("q"))) {
        selectTab(Months);
        QPointer<PayrollScreen> self(this);
        const QString text = *q;
        // Put off to the event loop because the month key, handled further down, replaces the
        // list. The search then reaches the new list and not the one about to be deleted.
        QTimer::singleShot(0, this, [self, text] {
            if (self)
                self->m_monthsController.apply({.search = text});
        });
    }
    if (const std::optional<QString> e = filter.value(QStringLiteral("employee"))) {
        bool ok = false;
        const qint64 id = e->trimmed().toLongLong(&ok);
        // Text that is not a number, and a number below 1, leave the employee as it was. The name
        // is optional and is left empty when the filter has none.
        if (ok && id > 0) {
            EmployeeRef ref;
            ref.id = id;
            ref.name = filter.value(QStringLiteral("name")).value_or(QString());
            showEmployee(ref);
        }
    }
    if (const std::optional<QString> m = filter.value(QStringLiteral("month"))) {
        const YearMonth ym = parseMonthFilter(*m, kitEnvOf(m_services).todayDate());
        selectTab(Months);
        setMonth(ym.year, ym.month);
    }
}

// The column and the strip's row are created before the two rebuild calls, which put their content
// into them. The strip comes first, so it stands above the list.
QWidget *PayrollScreen::monthsTab()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("payroll-months"));
    m_monthsColumn = lay::column(box, Space::kXl);
    m_stripBox = new Panel(nullptr, QMargins(6, 4, 6, 4));
    m_stripBox->setObjectName(QStringLiteral("payroll-strip"));
    auto *inner = new QWidget;
    m_stripRow = lay::row(inner, Space::kXs);
    static_cast<Panel *>(m_stripBox)->setChild(inner);
    m_monthsColumn->addWidget(m_stripBox);
    rebuildStrip();
    rebuildMonthsList();
    return box;
}

// Draws the twelve cells from m_months and m_month, or the error in their place. It requests
// nothing itself, so it can be called after any change to those members.
void PayrollScreen::rebuildStrip()
{
    if (!m_stripRow)
        return;
    lay::clear(m_stripRow, {.hide = false, .detach = true});
    if (m_monthsError) {
        // The error's retry starts loadMonths again. A good answer clears m_monthsError, and the
        // next rebuild brings the cells back.
        auto *error = new ErrorState(m_monthsError, [this] { spawn(loadMonths(), "load the payroll months"); }, true);
        error->setObjectName(QStringLiteral("payroll-strip-error"));
        m_stripRow->addWidget(error, 1);
        return;
    }
    const QDate today = kitEnvOf(m_services).todayDate();
    for (int month = 1; month <= 12; ++month) {
        const PayrollMonth *record = nullptr;
        // The year is compared too, because m_months can still hold the year before while a new
        // one loads. Those cells then stand without a record and cannot be tapped.
        for (const PayrollMonth &m : m_months)
            if (m.month == month && m.year == m_year) {
                record = &m;
                break;
            }
        // A month is in the future when its first day is after today: on 15 March, March can be
        // tapped and April cannot.
        const bool future = QDate(m_year, month, 1) > today;
        auto *cell = new MonthCell(month, record, month == m_month, future, [this, month] { setMonth(m_year, month); });
        m_stripRow->addWidget(cell, 1);
    }
}

// The list is made anew for each month, because its fetch function, its key and its export are all
// bound to one month when it is created.
void PayrollScreen::rebuildMonthsList()
{
    if (m_monthsList) {
        m_monthsColumn->removeWidget(m_monthsList);
        // Deleted now, not later: the page detaches from the screen's controller as it goes, and the
        // controller must still be there.
        delete m_monthsList;
        m_monthsList = nullptr;
    }
    OrvApi *api = m_services.api;
    // Copied for the fetch function, so a list keeps asking for its own month whatever m_year and
    // m_month become later.
    const int year = m_year;
    const int month = m_month;
    const Capabilities caps = payrollCaps(m_services);
    std::vector<QWidget *> actions;
    // Paying in bulk needs both rights: to see the amounts and to pay.
    if (caps.flag(QStringLiteral("payroll"), QStringLiteral("amounts"), true) && caps.canPayPayroll())
        actions.push_back(Btn::secondary(orv::tr("b.pay.batch"), {.dense = true,
                                                                  .key = QStringLiteral("batch-open"),
                                                                  .onPressed = [this] { payBatch(); }}));
    Json extra = Json::object();
    // The list gets its month through the fetch function and not through the query, so the export
    // has to be told it separately, as "2025-03" for March 2025.
    extra["month"] = Fmt::isoMonth(year, month).toStdString();
    m_monthsList = new DataListPage<PayrollRow>(
        kitEnvOf(m_services),
        [api, year, month](ListQuery q) { return api->payrollMonth(year, month, std::move(q)); },
        [this](const DataListPage<PayrollRow>::PageRef &page) { return monthColumns(page); },
        {.exportReport = QStringLiteral("payroll_month"),
         .exportExtra = extra,
         .initial = ListQuery(1, 25),
         .filters = {{.key = QStringLiteral("payment_status"),
                      .label = orv::tr("list.status"),
                      .options = {{QStringLiteral("unpaid"), orv::tr("paystatus.unpaid")},
                                  {QStringLiteral("partial"), orv::tr("paystatus.partial")},
                                  {QStringLiteral("paid"), orv::tr("paystatus.paid")},
                                  {QStringLiteral("overpaid_advance"), orv::tr("paystatus.overpaid_advance")}},
                      .allLabel = orv::tr("list.allStatuses"),
                      .width = 160}},
         // A row opens its employee's page (the salary, its changes and the months): the row keeps the
         // width an icon for it would take for the employee's name.
         .onTap = [this](const PayrollRow &r) { showEmployee(r.employee); },
         .actions = actions,
         .controller = &m_monthsController,
         .searchHint = orv::tr("b.pay.search"),
         .showTotals = true,
         .header = [this](const Paged<PayrollRow> *page) { return tiles(page); },
         .sectionKeys = true,
         .key = QStringLiteral("payroll-%1-%2").arg(year).arg(month),
         .rowKey = [](const PayrollRow &r) { return QStringLiteral("salary-row-") + QString::number(r.salaryId); },
         .books = Book::Payroll});
    m_monthsColumn->addWidget(m_monthsList, 1);
}

// Joins two sources: the sums come from the totals of the loaded page, the captions mostly from
// the record of the month in m_months. Either can be missing, so each tile has to stand without
// them.
QWidget *PayrollScreen::tiles(const Paged<PayrollRow> *page)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("payroll-tiles"));
    auto *row = lay::row(box, Space::kL);
    const PayrollMonth *record = selectedMonthRecord();
    const auto total = [page](const char *key) -> std::optional<Money> {
        if (!page)
            return std::nullopt;
        return page->totals.value(QString::fromLatin1(key));
    };
    // A non-breaking space takes the place of a missing caption, so no tile is given an empty
    // string.
    const QString noCaption(QChar(Fmt::kNbsp));
    const auto orBlank = [&noCaption](const QString &s) { return s.isEmpty() ? noCaption : s; };

    QString accruedCaption;
    if (record)
        accruedCaption = orv::tr("b.pay.employees", {{"n", QString::number(record->employees)}});
    QString when;
    // The record's own pay day and deadline come first. Without them the days are worked out from
    // the general pay window.
    if (record && record->payDay) {
        std::optional<QDate> deadline;
        if (record->payDeadline)
            deadline = record->payDeadline->date();
        when = Fmt::dayRange(record->payDay->date(), deadline);
    } else {
        when = windowText(m_year, m_month);
    }
    QString dueCaption = orv::tr("b.pay.due", {{"when", when}});
    if (record && record->dueState == DueState::Overdue)
        dueCaption += QStringLiteral(" · ") + orv::tr("b.pay.due.overdue");
    else if (record && record->dueState == DueState::DueToday)
        dueCaption += QStringLiteral(" · ") + orv::tr("b.pay.due.now");
    const Tone remainingTone = record && record->dueState == DueState::Overdue ? Tone::Danger : Tone::Warning;

    struct TileSpec
    {
        const char *key;
        const char *label;
        const char *total;
        Tone tone;
        QString caption;
    };
    // The tiles read as one subtraction: accrued − deductions − advance applied − paid = to pay; the
    // deductions tile names the net they leave, the figure the net column totals.
    // A server that totals no deductions still gives the month's in its months list: the tile and the
    // net it leaves come from there.
    std::optional<Money> deductions = total("deductions");
    std::optional<Money> net = total("net");
    // The month's record steps in only when a page is loaded but totals no deductions. A net sent
    // by the server is kept; otherwise 10 000 000 accrued less 1 000 000 deducted gives 9 000 000.
    if (page && !deductions && record && record->deductions) {
        deductions = record->deductions;
        if (!net && record->accrued)
            net = *record->accrued - *record->deductions;
    }
    QString netCaption = noCaption;
    if (net)
        netCaption = orv::tr("payroll.net.caption", {{"amount", Fmt::som(*net)}});
    const TileSpec specs[] = {
        {"pay-tile-accrued", "payroll.accrued", "accrued", Tone::Info, orBlank(accruedCaption)},
        {"pay-tile-deductions", "payroll.deductions", "deductions", Tone::Danger, netCaption},
        {"pay-tile-advance", "payroll.advance", "advance_applied", Tone::Violet, noCaption},
        {"pay-tile-paid", "payroll.paid", "paid", Tone::Success, noCaption},
        {"pay-tile-remaining", "payroll.remaining", "remaining", remainingTone, dueCaption},
        {"pay-tile-over", "payroll.overAdvance", "overpaid_advance", Tone::Neutral, orv::tr("payroll.overAdvance.hint")},
    };
    for (const TileSpec &s : specs) {
        const bool isDeductions = QLatin1String(s.total) == QLatin1String("deductions");
        // The deductions tile takes the local value, which may come from the month's record. The
        // others read the page's totals directly.
        auto *tile = new StatTile(orv::tr(s.label), s.tone,
                                  {.amount = isDeductions ? deductions : total(s.total), .caption = s.caption});
        tile->setObjectName(QString::fromLatin1(s.key));
        // The remaining tile carries the longest caption (the due days and the due state).
        row->addWidget(tile, QLatin1String(s.key) == QLatin1String("pay-tile-remaining") ? 4 : 3);
    }
    return box;
}

// Built for one page, because some columns depend on its rows: the over-advance column may be left
// out, and the state and actions columns are measured. Without a page they take their starting
// widths.
std::vector<Col<PayrollRow>> PayrollScreen::monthColumns(const DataListPage<PayrollRow>::PageRef &page)
{
    std::vector<Col<PayrollRow>> cols;
    // The department goes under the name with the position: the row's figures and actions need the
    // width, and the name must stay whole.
    cols.push_back({.title = orv::tr("payroll.col.employee"),
                    .cell = [](const PayrollRow &r) {
                        QStringList second;
                        // Empty parts are left out, so an employee without a position or a
                        // department gets no stray separator.
                        for (const QString &part : {oneLine(r.employee.position), oneLine(r.employee.department)})
                            if (!part.isEmpty())
                                second << part;
                        return new TwoLine(oneLine(r.employee.name), second.join(QStringLiteral(" · ")), Tx::cell(), true);
                    },
                    .flex = 1,
                    .names = true});
    // The helper lives only within this call and may hold the page by reference. The total
    // function it creates is kept by the column, so that one captures its own copy.
    const auto moneyCol = [&page](const char *title, int width, std::optional<Money> PayrollRow::*field,
                                  bool muted, const char *total) {
        Col<PayrollRow> c{.title = orv::tr(title),
                          .cell = [field, muted](const PayrollRow &r) {
                              return cellMoney(r.*field, {.muted = muted});
                          },
                          .width = width,
                          .align = kAlignNumeric};
        if (total) {
            const QString key = QString::fromLatin1(total);
            c.total = [page, key](bool grand) { return totalCell(page, key, grand); };
        }
        return c;
    };
    cols.push_back(moneyCol("payroll.accrued", 112, &PayrollRow::accrued, false, "accrued"));
    // Deductions come off the accrual before anything is paid: the row then reads accrued − deductions
    // = net, and net − advance − paid = remaining.
    cols.push_back(moneyCol("payroll.deductions", 108, &PayrollRow::deductions, true, "deductions"));
    // Written out by hand because the net comes from a method of the row, while moneyCol takes a
    // pointer to a field.
    Col<PayrollRow> net{.title = orv::tr("rep.fund.net"),
                        .cell = [](const PayrollRow &r) { return cellMoney(r.net()); },
                        .width = 112,
                        .align = kAlignNumeric,
                        .total = [page](bool grand) { return totalCell(page, QStringLiteral("net"), grand); }};
    cols.push_back(std::move(net));
    cols.push_back(moneyCol("payroll.advance", 108, &PayrollRow::advanceApplied, true, "advance_applied"));
    cols.push_back(moneyCol("payroll.paid", 108, &PayrollRow::paid, true, "paid"));
    cols.push_back(moneyCol("payroll.remaining", 112, &PayrollRow::remaining, false, "remaining"));
    // The advance paid beyond the pay is rare: its column stands only when a row of the page has one,
    // so the row's actions keep their room beside the net on a Russian page with the wide rail.
    bool overAdvance = false;
    if (page)
        for (const PayrollRow &r : page->rows)
            overAdvance = overAdvance || (r.overpaidAdvance && !r.overpaidAdvance->isZero());
    if (overAdvance)
        cols.push_back({.title = orv::tr("payroll.overAdvance"),
                        .cell = [](const PayrollRow &r) { return overAdvanceCell(r.overpaidAdvance); },
                        .width = 108,
                        .align = kAlignNumeric});
    // The state column is as wide as the page's widest state (at most 150): the spare goes to the names.
    int stateWidth = 96;
    if (page)
        for (const PayrollRow &r : page->rows) {
            const StatusLook look = payrollRowStatus(r);
            // A pill is built just to be measured, and 2 * 12 + 2 = 26 is added. A pill of 100
            // asks for 126; one of 130 asks for 156 and is cut to 150 below. The column does not
            // go under 96.
            stateWidth = std::max(
                stateWidth, StatusPill(look.label, look.tone, false, true).sizeHint().width() + 2 * 12 + 2);
        }
    cols.push_back({.title = orv::tr("list.status"),
                    .cell =
                        [](const PayrollRow &r) {
                            return payrollPill(payrollRowStatus(r), QStringLiteral("salary-status-") +
                                                                        QString::number(r.salaryId));
                        },
                    .width = std::min(stateWidth, 150)});
    // The actions column is as wide as the page's widest row of actions (the pay button stands only on
    // a row still to pay): what it does not use goes to the names.
    int actionsWidth = 0;
    if (page)
        for (const PayrollRow &r : page->rows) {
            // Builds the row's real buttons to measure them and deletes them at the end of the
            // round. rowActions must therefore do nothing beyond building widgets.
            const std::unique_ptr<QWidget> actions(rowActions(r));
            actionsWidth = std::max(actionsWidth, actions->sizeHint().width() + 2 * 12 + 2);
        }
    // Used when there is no page or it has no rows. In Russian with the right to edit salaries
    // this gives 150 + 92 = 242.
    if (actionsWidth == 0)
        actionsWidth = (L10n::lang() == AppLang::Ru ? 150 : 132) + (canEditSalary() ? 92 : 0);
    cols.push_back({.title = QString(),
                    .cell = [this](const PayrollRow &r) { return rowActions(r); },
                    .width = actionsWidth,
                    .align = kAlignNumeric});
    return cols;
}

QWidget *PayrollScreen::rowActions(const PayrollRow &row)
{
    auto *box = new QWidget;
    auto *line = lay::row(box, Space::kXxs);
    line->addStretch(1);
    const QString id = QString::number(row.salaryId);
    // The buttons outlive the row reference, so each handler carries its own copy of the row.
    const PayrollRow copy = row;
    if (canEditSalary()) {
        line->addWidget(new IconBtn(Glyph::TrendUp, orv::tr("acc.bonus.btn"),
                                    {.size = 18,
                                     .key = QStringLiteral("salary-bonus-") + id,
                                     .onPressed = [this, copy] { bonus(copy); }}));
    }
    line->addWidget(new IconBtn(Glyph::PdfDocument, orv::tr("b.pay.payslip"),
                                {.size = 18,
                                 .key = QStringLiteral("payslip-") + id,
                                 .onPressed = [this, copy] { payslip(copy); }}));
    // The row must still be payable and the user must have the right to pay. The payslip button
    // above depends on neither.
    if (row.canPay() && canPay())
        line->addWidget(Btn::ghost(orv::tr("btn.pay"), {.dense = true,
                                                        .key = QStringLiteral("salary-pay-") + id,
                                                        .onPressed = [this, copy] { pay(copy); }}));
    return box;
}

void PayrollScreen::pay(const PayrollRow &row)
{
    spawn(runPay(row), "pay a salary");
}

// Takes the row by value, because the coroutine goes on after the button's handler may have been
// deleted. After a payment both the rows and the year's records are loaded again, since the strip
// and the tiles draw on the latter.
QCoro::Task<> PayrollScreen::runPay(PayrollRow row)
{
    QPointer<PayrollScreen> self(this);
    OrvApi *api = m_services.api;
    const qint64 id = row.salaryId;
    const QString name = row.employee.name;
    const QString month = Fmt::monthYear(row.year, row.month);
    PayDialogArgs args;
    args.op = QStringLiteral("salary.pay");
    args.recordId = id;
    args.commandTitle = orv::tr("b.pay.pending.salary", {{"name", name}, {"month", month}});
    // The dialog's limit is what was left to pay when the row was drawn. A missing remainder gives
    // a limit of zero.
    args.maximum = row.remaining.value_or(Money());
    args.submit = payOperation(api, &OrvApi::paySalary);
    args.title = orv::tr("payroll.payTitle", {{"employee", name}, {"month", month}});
    const std::optional<bool> done = co_await showPayDialog(this, m_services, std::move(args));
    if (!self || !done.value_or(false))
        co_return;
    Toast::show(this, orv::tr("payroll.paid.done"));
    spawn(m_monthsController.refresh(), "refresh the payroll month");
    co_await loadMonths();
}

void PayrollScreen::payslip(const PayrollRow &row)
{
    spawn(runPayslip(row), "download a payslip");
}

// Nothing of the screen is used after the await, so no guard pointer is needed, unlike in the
// payment flows.
QCoro::Task<> PayrollScreen::runPayslip(PayrollRow row)
{
    OrvApi *api = m_services.api;
    const qint64 id = row.salaryId;
    const QString fileName = payslipFileName(row.employee.name, row.year, row.month);
    // Holds the API and the id but not the screen, so the download does not reach back into it.
    std::function<QCoro::Task<QByteArray>()> fetch = [api, id]() { return api->payslipPdf(id); };
    // A payslip shows a person's salary, so the saved file is to be readable by its owner only.
    QCoro::Task<std::optional<QString>> saving =
        downloadPdf(this, kitEnvOf(m_services).exports, fileName, std::move(fetch), FileReaders::OwnerOnly);
    co_await std::move(saving);
}

void PayrollScreen::payBatch()
{
    // The month is read when the button is pressed and passed by value. Stepping to another month
    // afterwards does not change which salaries the dialog pays.
    spawn(runBatch(m_year, m_month), "pay salaries in bulk");
}

QCoro::Task<> PayrollScreen::runBatch(int year, int month)
{
    QPointer<PayrollScreen> self(this);
    const bool paid = co_await showPayBatchDialog(this, m_services, year, month);
    if (!self || !paid)
        co_return;
    // Reloads the rows through the controller, so it works on whichever month's list is bound to
    // it by then.
    spawn(m_monthsController.refresh(), "refresh the payroll month");
    co_await loadMonths();
}

void PayrollScreen::bonus(const PayrollRow &row)
{
    spawn(runBonus(row), "request a bonus");
}

// Opens the bonus form as a page and waits for its result. Leaving the page without sending gives
// no value or false, and then nothing happens.
QCoro::Task<> PayrollScreen::runBonus(PayrollRow row)
{
    QPointer<PayrollScreen> self(this);
    QCoro::Task<std::optional<bool>> pushing =
        pushPage<bool>(this, orv::tr("acc.bonus.title"), new SalaryBonusScreen(m_services, row));
    const std::optional<bool> sent = co_await std::move(pushing);
    if (!self || !sent.value_or(false))
        co_return;
    Toast::show(this, orv::tr("acc.sal.sent"), Tone::Info);
    // The bonus is sent as a request, so the list of salary changes is reloaded and the month's
    // rows are left alone.
    co_await m_changesController.refresh();
}

// The picker on the left and the employee's history on the right share m_employee. A pick goes
// through showEmployee, the same path as a tap on a salary row or a shell filter. The right column
// must exist before rebuildHistory is called.
QWidget *PayrollScreen::historyTab()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("payroll-history"));
    auto *row = lay::row(box, Space::kXl);
    m_picker = new EmployeePicker(m_services, m_employee, [this](const EmployeeRef &e) { showEmployee(e); });
    m_picker->setFixedWidth(300);
    row->addWidget(m_picker);
    m_historyRight = new QWidget;
    m_historyRightColumn = lay::column(m_historyRight);
    row->addWidget(m_historyRight, 1);
    rebuildHistory();
    return box;
}

void PayrollScreen::rebuildHistory()
{
    if (!m_historyRightColumn)
        return;
    if (m_picker)
        m_picker->setSelected(m_employee);
    // Another employee gets a fresh view, back on today's year.
    const QString key = m_employee ? QStringLiteral("hist-") + QString::number(m_employee->id) : QString();
    if (m_historyRightColumn->count() > 0) {
        // The object name records whose history is shown: "hist-7" for employee 7, "hist-none" for
        // nobody. When it already fits, the view is kept with whatever the user has set in it;
        // choosing the same employee twice does not load again.
        QWidget *current = m_historyRightColumn->itemAt(0)->widget();
        if (current && current->objectName() == (key.isEmpty() ? QStringLiteral("hist-none") : key))
            return;
    }
    // The old view is detached at once, so the new one becomes item 0, the place the check above
    // looks at next time.
    lay::clear(m_historyRightColumn, {.detach = true});
    QWidget *content = nullptr;
    if (!m_employee) {
        content = new Panel(new StateBox(Glyph::Person, orv::tr("payroll.history.pick"),
                                         orv::tr("payroll.history.empty"), nullptr, Tone::Neutral),
                            QMargins(24, 24, 24, 24));
        content->setObjectName(QStringLiteral("hist-none"));
    } else {
        // The right to edit salaries is read when the view is made and stays as it was for that
        // view's life.
        content = new EmployeeHistoryView(m_services, *m_employee, canEditSalary());
        content->setObjectName(key);
    }
    m_historyRightColumn->addWidget(content, 1);
}

// The list is bound to m_changesController, through which selectTab and runBonus reload it.
QWidget *PayrollScreen::changesTab()
{
    return new SalaryChangesList(m_services, &m_changesController);
}

} // namespace orv
