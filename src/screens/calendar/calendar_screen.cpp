/*
 * Shows the payment calendar: figure tiles, a painted month grid and a paged list under tabs. The
 * tab and the picked day (m_tab, m_picked) set the list's range, while m_year and m_month set the
 * grid's, and the two move independently. A new tab or day goes through followRange to the list's
 * controller; loadPage then fetches the whole range, filters and pages it here, and keeps the
 * answer in m_last for the tiles. The tiles, tabs and month title are not bound to these fields,
 * so rebuildBars has to run after they change.
 */
#include "screens/calendar/calendar_screen.h"

#include "api/labels.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/calendar/amount_column.h"
#include "screens/calendar/calendar_rules.h"
#include "screens/kit_env_of.h"
#include "session/services.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_btn.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/segment_tabs.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace orv {

namespace {

// Painting, cellRect and legendBottom all count from this offset, so clicks land on the day that
// is drawn there.
constexpr int kGridTop = 8;
constexpr int kLegendHeight = 28;
// One line of the legend under the grid's rows.
constexpr int kLegendLine = 18;

// The month grid's legend: what each dot stands for.
std::array<std::pair<QColor, QString>, 3> legendEntries()
{
    // These colours repeat the dots paintEvent gives unpicked days: incoming, outgoing, and
    // outgoing on a day before today. Change both together.
    return {{{Pal::positiveText(), orv::tr("a.cal.legend.in")},
             {Pal::amber(), orv::tr("a.cal.legend.out")},
             {Pal::negativeText(), orv::tr("a.cal.legend.overdue")}}};
}

// The text starts 12 px after the entry's left edge, behind its dot, and 14 px separate it from
// the next entry.
int legendEntryWidth(const QFontMetrics &fm, const QString &text)
{
    return 12 + fm.horizontalAdvance(text) + 14;
}

// The legend's entries by line at `width`: centred lines, wrapping when a language's words are long.
std::vector<std::vector<int>> legendLinesAt(int width)
{
    const QFontMetrics fm(Tx::caption().font());
    const auto legend = legendEntries();
    // Starting with one empty line means the result has at least one, which legendSpare relies on
    // when it subtracts it.
    std::vector<std::vector<int>> lines(1);
    int lineWidth = 0;
    for (int i = 0; i < int(legend.size()); ++i) {
        const int entry = legendEntryWidth(fm, legend[std::size_t(i)].second);
        // The gap after the last entry does not count against the width: entries of 90 fit in
        // pairs at width 180, as 90 + 90 - 14 = 166, and the third wraps. An entry wider than the
        // whole line stays alone on its line, since an empty line never wraps.
        if (lineWidth > 0 && lineWidth + entry - 14 > width) {
            lines.emplace_back();
            lineWidth = 0;
        }
        lines.back().push_back(i);
        lineWidth += entry;
    }
    return lines;
}

Tone calendarDueTone(DueState s)
{
    switch (s) {
    case DueState::NotDue:
        return Tone::Success;
    case DueState::DueToday:
        return Tone::Warning;
    case DueState::Overdue:
        return Tone::Danger;
    case DueState::Unknown:
        // Leaves the switch for the neutral tone below, so an unknown state claims neither good
        // nor bad.
        break;
    }
    return Tone::Neutral;
}

// A kind without a label key is shown as its raw code rather than as an empty text.
QString calendarKindText(const QString &kind)
{
    const QString key = calendarKindLabel(kind);
    return key.isEmpty() ? kind : orv::tr(key.toStdString());
}

// The due date (or pay window) over the item's kind with its direction arrow: the date is whole, the
// kind is free text and gives way (cut, whole in its tooltip). One column for both leaves the basis
// room beside the month grid.
QWidget *calendarDueCell(const CalendarItem &i)
{
    auto *box = new QWidget;
    auto *column = lay::column(box, 0);
    QWidget *date = nullptr;
    if (!i.date) {
        date = cellText(QStringLiteral("—"));
    } else if (const QDate from = Fmt::dayOnly(*i.date).date();
               i.deadline && Fmt::dayOnly(*i.deadline).date() != from) {
        // A window is shown only when the deadline falls on another day; the tooltip spells out
        // both of its dates.
        const QDate to = Fmt::dayOnly(*i.deadline).date();
        date = cellText(Fmt::dayRange(from, to));
        date->setToolTip(orv::tr("a.cal.payWindow", {{"from", Fmt::date(from)}, {"to", Fmt::date(to)}}));
    } else {
        // No deadline, or one on the same day, leaves a single date. The `from` declared in the
        // condition above is still in scope in this branch.
        date = cellText(Fmt::date(from));
    }
    column->addWidget(date);
    auto *kind = lay::row(column, Space::kXs);
    const bool in = i.direction == Direction::Inflow;
    auto *arrow =
        new TextLine(in ? QStringLiteral("↙") : QStringLiteral("↗"),
                     Tx::caption().withColor(in ? Pal::positiveText() : Pal::amber()).withWeight(700));
    kind->addWidget(arrow);
    kind->addWidget(new TextLine(calendarKindText(i.kind), Tx::caption().withColor(Pal::muted())), 1);
    return box;
}

// Measures its widths from the given page, which may be null; the amount columns then take their
// minimum of 120. The cell and total functions run after this call has returned, so they capture
// the page and the day by value.
std::vector<Col<CalendarItem>> calendarColumns(const DataListPage<CalendarItem>::PageRef &page, QDate today)
{
    // Amount columns grow with the widest amount of the page and of its totals: an amount is never cut.
    std::vector<Money> ins, outs;
    if (page) {
        for (const CalendarItem &i : page->rows)
            (i.direction == Direction::Inflow ? ins : outs).push_back(i.amount);
        for (const OrderedMap<Money> *totals : {&page->pageTotals, &page->totals}) {
            // The totals are measured with the rows because a sum is usually wider than its parts;
            // a missing total counts as zero.
            ins.push_back(totals->value(QStringLiteral("in")).value_or(Money()));
            outs.push_back(totals->value(QStringLiteral("out")).value_or(Money()));
        }
    }
    // The due column fits its longest date or pay window in the cell style, and the kind under it whole
    // ("From customer", "Ta'minotchiga"): the kind names what is due.
    int dueWidth = 0;
    if (page) {
        const QFontMetrics metrics(Tx::cell().font());
        for (const CalendarItem &i : page->rows) {
            if (i.date && i.deadline)
                dueWidth = std::max(dueWidth, metrics.horizontalAdvance(Fmt::dayRange(Fmt::dayOnly(*i.date).date(),
                                                                                        Fmt::dayOnly(*i.deadline).date())) +
                                                  2 * 12 + 6);
            // Builds the row's real cell just to read its size hint, so the measure follows any
            // change in calendarDueCell. The cell has no parent, hence the unique_ptr that deletes
            // it at the end of the turn.
            const std::unique_ptr<QWidget> cell(calendarDueCell(i));
            dueWidth = std::max(dueWidth, cell->sizeHint().width() + 2 * 12 + 2);
        }
    }
    const int inWidth = amountColumnWidth(ins, 120);
    const int outWidth = amountColumnWidth(outs, 120);
    std::vector<Col<CalendarItem>> cols;
    cols.push_back({.title = orv::tr("cal.col.due") + QStringLiteral(" · ") + orv::tr("cal.col.kind"),
                    .cell = &calendarDueCell,
                    .width = dueWidth});
    cols.push_back({.title = orv::tr("cal.col.basis"),
                    .cell =
                        [](const CalendarItem &i) -> QWidget * {
                            if (const auto parts = splitCalendarTitle(i.title))
                                return new TwoLine(oneLine(parts->second), oneLine(parts->first), Tx::cell(), true);
                            // A title that does not split in a basis and its document wraps on two lines.
                            return new TwoLine(oneLine(i.title), QString());
                        },
                    .flex = 6,
                    // The basis names the row: the amounts give it their spare width first.
                    .names = true});
    cols.push_back({.title = orv::tr("dir.in"),
                    .cell = [](const CalendarItem &i) -> QWidget * {
                        // An item fills one of the two amount columns and leaves an empty widget
                        // in the other; the outgoing column tests the exact opposite, so no item
                        // is missing from both.
                        if (i.direction != Direction::Inflow)
                            return new QWidget;
                        return cellMoney(i.amount, {.style = Tx::money().withColor(Pal::positiveText())});
                    },
                    .width = inWidth,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("in"), grand); }});
    cols.push_back({.title = orv::tr("dir.out"),
                    .cell = [](const CalendarItem &i) -> QWidget * {
                        if (i.direction == Direction::Inflow)
                            return new QWidget;
                        return cellMoney(i.amount);
                    },
                    .width = outWidth,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("out"), grand); }});
    // The days overdue are counted against the day the columns were built for, so a new day needs
    // new columns.
    const auto stateText = [today](const CalendarItem &i) {
        return i.dueState == DueState::Overdue
                   ? orv::tr("due.overdueDays", {{"days", QString::number(calendarOverdueDays(i, today))}})
                   : label(i.dueState);
    };
    // The state column is as wide as its widest pill ("Overdue by 25 days" is whole): the kit measures it,
    // and what a short state leaves goes to the basis.
    cols.push_back({.title = orv::tr("cal.col.dueState"),
                    .cell = [stateText](const CalendarItem &i) -> QWidget * {
                        auto *box = new QWidget;
                        auto *row = lay::row(box);
                        row->addWidget(
                            new StatusPill(stateText(i), calendarDueTone(i.dueState), false, true));
                        // The stretch takes the spare width, so the pill keeps its own size
                        // instead of filling the column.
                        row->addStretch(1);
                        return box;
                    },
                    .flex = 0});
    return cols;
}

} // namespace

// `shell` may be null: no filter is then taken from it and a tapped row opens nothing. The slots,
// the grid and the list are made first and the bars last, because rebuildBars fills slots that
// must already exist.
CalendarScreen::CalendarScreen(Services &services, ShellController *shell, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
{
    setObjectName(QStringLiteral("calendar"));
    const QDate now = today();
    m_year = now.year();
    m_month = now.month();

    auto *content = new QWidget;
    auto *column = lay::column(content, Space::kXl);
    std::vector<QWidget *> actions{new IconBtn(Glyph::Refresh, orv::tr("btn.refresh") + QStringLiteral(" (F5)"),
                                               {.key = QStringLiteral("cal-refresh"),
                                                .onPressed = [this] { spawn(refresh(), "refresh the calendar"); }})};
    column->addWidget(new PageHeader(orv::tr("nav.calendar"), orv::tr("cal.subtitle"), actions));
    m_statsSlot = lay::column(column);

    auto *row = new QHBoxLayout;
    row->setSpacing(Space::kXl);
    // The month grid.
    auto *gridBox = new QWidget;
    auto *gridColumn = new QVBoxLayout(gridBox);
    gridColumn->setContentsMargins(Space::kL, Space::kL, Space::kL, Space::kL);
    gridColumn->setSpacing(Space::kS);
    m_gridHeadSlot = lay::column(gridColumn);
    OrvApi *api = services.api;
    // Loads and callbacks can still run after the screen is gone, so they hold this guarded
    // pointer and test it before each use.
    QPointer<CalendarScreen> self(this);
    m_grid = new AsyncView<CalendarData>(
        [api, self]() -> QCoro::Task<CalendarData> {
            // Without a screen any valid month will do, since there is no grid left to show the
            // answer. The month is read when the load starts, so a reload fetches the one shown
            // then.
            const QDate first(self ? self->m_year : 2000, self ? self->m_month : 1, 1);
            // The end date is the month's last day: the 1st plus 30 days for a month of 31. The
            // API's task is returned, not awaited, so this lambda is no coroutine and its captures
            // need not outlive the call.
            return api->calendar(first, first.addDays(first.daysInMonth() - 1));
        },
        [self](const CalendarData &data, std::function<void()>) -> QWidget * {
            if (!self)
                return new QWidget;
            // A new body is built for an answer, so the picked day is handed over here or its mark
            // would vanish after a reload.
            auto *body = new MonthGridBody(self->m_year, self->m_month, data, self->today(), self->m_picked,
                                           [self](const QDate &day) {
                                               if (self)
                                                   self->pickDay(day);
                                           });
            // setTab and pickDay move the mark through this pointer, so it has to follow the
            // newest body.
            self->m_gridBody = body;
            return body;
        },
        {.compact = true, .reloadKey = Fmt::isoMonth(m_year, m_month)});
    m_grid->setObjectName(QStringLiteral("cal-month"));
    gridColumn->addWidget(m_grid, 1);
    auto *gridPanel = new Panel(gridBox);
    gridPanel->setObjectName(QStringLiteral("cal-grid"));
    // Days of 42 px leave the list beside it the width its basis names need with the wide rail.
    gridPanel->setFixedWidth(330);
    row->addWidget(gridPanel);

    // The list with its tabs row above.
    auto *listColumn = new QVBoxLayout;
    listColumn->setSpacing(Space::kL);
    m_tabsSlot = lay::column(listColumn);
    // The query carries the range's dates, the tab and the picked day so that an export holds the rows
    // the list shows and names their range.
    ListQuery initialQuery(1, 25);
    // The starting query has to agree with what followRange applies later: the same range function
    // and the same "tab" key. `now` is the day read at the top of the constructor, so the grid and
    // the list start from one date.
    const CalendarRange week = calendarRange(m_tab, std::nullopt, now);
    initialQuery.from = week.from;
    initialQuery.to = week.to;
    initialQuery.params.insert(QStringLiteral("tab"), m_tab);
    ListFilter direction{.key = QStringLiteral("direction"),
                         .label = orv::tr("cal.col.kind"),
                         .options = {{QStringLiteral("in"), orv::tr("dir.in")}, {QStringLiteral("out"), orv::tr("dir.out")}},
                         .allLabel = orv::tr("money.filter.allDirections"),
                         .width = 180};
    // The list's callbacks take the day from here when the screen itself is gone.
    const KitEnv *kit = &kitEnvOf(services);
    m_list = new DataListPage<CalendarItem>(
        *kit,
        [api, self, kit](ListQuery q) -> QCoro::Task<Paged<CalendarItem>> {
            if (!self)
                return loadPage(api, self, QStringLiteral("all"), std::nullopt, kit->todayDate(),
                                std::move(q));
            // Tab and day are read as the load starts and passed by value, so a choice made while
            // it runs does not alter it.
            return loadPage(api, self, self->m_tab, self->m_picked, self->today(), std::move(q));
        },
        [self, kit](const DataListPage<CalendarItem>::PageRef &page) {
            return calendarColumns(page, self ? self->today() : kit->todayDate());
        },
        {.exportReport = QStringLiteral("calendar"),
         .exportDates = true,
         .initial = initialQuery,
         .filters = {direction},
         .onTap =
             [self](const CalendarItem &i) {
                 // A tapped row opens the section its kind belongs to, not the single record.
                 if (self && self->m_shell)
                     self->m_shell->open(calendarKindSection(i.kind));
             },
         .controller = &m_controller,
         .searchHint = orv::tr("a.cal.search"),
         .showTotals = true,
         .sectionKeys = true,
         .key = QStringLiteral("calendar"),
         .books = Books(Book::CustomerDebts) | Book::Suppliers | Book::Payroll | Book::Expenses});
    listColumn->addWidget(m_list, 1);
    row->addLayout(listColumn, 1);
    column->addLayout(row, 1);

    auto *body = new PageBody(content, false);
    auto *outer = lay::column(this);
    outer->addWidget(body);
    // No answer has come yet, so the tiles start without amounts; the first load fills them.
    rebuildBars();

    if (m_shell)
        connect(m_shell, &ShellController::changed, this, &CalendarScreen::onShell);
    registerActions();
    // Left open over the firm's midnight: the month shown with today moves with it, and the grid's
    // today, the list's range and its overdue days are read for the new day.
    FirmDayWatch::follow(this, [this, lastToday = now](const QDate &) mutable {
        // The old day must be compared before it is overwritten: it tells whether the grid was
        // showing the current month. On the night to 1 February a grid on January moves on, while
        // one the user had turned to March stays there.
        const QDate newToday = today();
        const bool onToday = m_year == lastToday.year() && m_month == lastToday.month();
        lastToday = newToday;
        if (onToday && (m_year != newToday.year() || m_month != newToday.month())) {
            m_year = newToday.year();
            m_month = newToday.month();
            rebuildBars();
            m_grid->setReloadKey(Fmt::isoMonth(m_year, m_month));
        } else {
            // The month, and with it the reload key, is unchanged here, so the reload is asked for
            // directly.
            spawn(m_grid->reload(), "move the calendar's month to the firm's new day");
        }
        // Runs in both cases, since the tab's range is counted from today whichever month the grid
        // shows.
        followRange();
    });
}

CalendarScreen::~CalendarScreen() = default;

// The grid's mark, the ranges and the days overdue all take their day from here, so they change
// over together.
QDate CalendarScreen::today() const
{
    return kitEnvOf(m_services).todayDate();
}

void CalendarScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The actions' scope is found through the parents, which may have changed since the
    // constructor looked, so the keys are registered on each show.
    registerActions();
    // A filter that was left for the calendar before it was first shown is picked up once here;
    // later ones arrive with the shell's changed signal.
    if (!m_setUp) {
        m_setUp = true;
        onShell();
    }
}

void CalendarScreen::registerActions()
{
    // The search starts at the parent when there is one. Without a scope no refresh key is
    // registered, and the header's button still works.
    SectionActions *keys = SectionActionsScope::maybeOf(parentWidget() ? parentWidget() : this);
    if (keys)
        keys->onRefresh.set(this, [this] { spawn(refresh(), "refresh the calendar"); });
}

void CalendarScreen::onShell()
{
    // The shell signals changes of other sections too; a filter is taken only while the calendar
    // is the open section.
    if (!m_shell || m_shell->section() != QLatin1String("calendar") || !m_shell->hasFilter(QStringLiteral("calendar")))
        return;
    const std::optional<ShellFilter> filter = m_shell->takeFilter(QStringLiteral("calendar"));
    if (!filter)
        return;
    std::optional<QString> tab = filter->value(QStringLiteral("tab"));
    // An explicit tab wins. A filter with only due_state "overdue" opens the overdue tab, and one
    // with neither leaves the tab as it is.
    if (!tab && filter->value(QStringLiteral("due_state")) == QStringLiteral("overdue"))
        tab = QStringLiteral("overdue");
    if (tab)
        setTab(*tab);
}

// The tabs, the overdue tile and the shell's filters all change the tab here. Both fields are set
// before the bars and the range are renewed, since those read them.
void CalendarScreen::setTab(const QString &tab)
{
    m_tab = tab;
    // A picked day would otherwise go on narrowing the list, so choosing a tab drops it, in the
    // grid's mark as well.
    m_picked.reset();
    if (m_gridBody)
        m_gridBody->setPicked(std::nullopt);
    rebuildBars();
    followRange();
}

// Hands the current choice to the list. It must run after a change of tab, picked day or today, or
// the list and its export keep the former range.
void CalendarScreen::followRange()
{
    const CalendarRange range = calendarRange(m_tab, m_picked, today());
    // Without a picked day the "day" parameter goes as an empty text under the same key rather
    // than being left out.
    m_controller.apply(ListApply{
        .from = range.from,
        .to = range.to,
        .params = OrderedMap<QString>{{QStringLiteral("tab"), m_tab},
                                      {QStringLiteral("day"), m_picked ? Fmt::iso(*m_picked) : QString()}}});
}

// Picking the marked day again clears it. m_tab is left alone, so the list returns to the range of
// the tab chosen before.
void CalendarScreen::pickDay(const QDate &day)
{
    // `day` may refer to the value inside m_picked, as it does when clearDay calls, so it must not
    // be read after the reset.
    if (m_picked == day)
        m_picked.reset();
    else
        m_picked = day;
    if (m_gridBody)
        m_gridBody->setPicked(m_picked);
    rebuildBars();
    followRange();
}

void CalendarScreen::clearDay()
{
    // pickDay toggles, so clearing means picking the same day once more. Without a picked day
    // there is nothing to dereference.
    if (!m_picked)
        return;
    pickDay(*m_picked);
}

// Turns the grid only; the list, its range and the picked day stay. From January, -1 shows
// December of the year before.
void CalendarScreen::stepShownMonth(int delta)
{
    std::tie(m_year, m_month) = stepMonth(m_year, m_month, delta);
    rebuildBars();
    m_grid->setReloadKey(Fmt::isoMonth(m_year, m_month));
}

QCoro::Task<> CalendarScreen::refresh()
{
    QPointer<CalendarScreen> self(this);
    // Both reloads are started before either is awaited, so they run side by side. No member is
    // touched after the first wait, during which the screen may be destroyed.
    auto grid = m_grid->reload();
    auto list = m_controller.refresh();
    co_await std::move(grid);
    co_await std::move(list);
}

// The server is asked for a range only; tab, search, filters and paging are applied here to its
// full answer, so turning a page fetches the range again. The parameters are taken by value
// because the coroutine outlives the call that started it.
QCoro::Task<Paged<CalendarItem>> CalendarScreen::loadPage(OrvApi *api, QPointer<CalendarScreen> self, QString tab,
                                                          std::optional<QDate> picked, QDate today, ListQuery query)
{
    const CalendarRange range = calendarRange(tab, picked, today);
    auto fetch = [api, range] { return api->calendar(range.from, range.to); };
    std::optional<CalendarData> data;
    // With the screen gone there are no tiles to update and no newer load to compete with, so the
    // answer is fetched directly.
    if (!self) {
        auto task = fetch();
        data = co_await std::move(task);
    } else {
        CalendarScreen *screen = self.data();
        std::exception_ptr failure;
        // Only the newest load may change the totals row, whichever answer arrives last.
        auto task = screen->m_loads.run(fetch,
                                        [screen, &data](CalendarData answer) {
                                            // m_last is set before the bars are rebuilt, because
                                            // buildStats reads it, and the answer is moved away
                                            // only after that.
                                            screen->m_last = answer;
                                            screen->rebuildBars();
                                            data = std::move(answer);
                                        },
                                        [&failure](const std::exception_ptr &f) { failure = f; });
        co_await std::move(task);
        // The runner reports a failure through the callback; throwing it again passes it to the
        // list that asked. m_last is untouched, so the tiles keep the figures of the last good
        // answer.
        if (failure)
            std::rethrow_exception(failure);
        // A newer load started or the screen is gone: the list page, which started this load, drops
        // the answer as well.
        if (!data)
            co_return Paged<CalendarItem>{};
    }
    // Uses the tab and day this load was started with, not the fields, which may have changed
    // while it waited.
    std::vector<CalendarItem> filtered = filterCalendarItems(data->items, tab, picked.has_value(), query);
    co_return calendarPage(filtered, query.page, query.perPage);
}

// Replaces the three bars whole instead of updating them, so any state they show has to live in
// the screen's fields.
void CalendarScreen::rebuildBars()
{
    const auto replace = [](QVBoxLayout *slot, QWidget *&current, QWidget *next) {
        if (current) {
            slot->removeWidget(current);
            // The old bar often holds the very button whose click led here, such as a tab or a
            // month arrow. Deleting it at once would destroy the sender inside its own handler, so
            // it is hidden now and deleted by the event loop.
            current->hide();
            current->deleteLater();
        }
        current = next;
        slot->addWidget(next);
    };
    replace(m_statsSlot, m_stats, buildStats());
    replace(m_tabsSlot, m_tabs, buildTabs());
    replace(m_gridHeadSlot, m_gridHead, buildGridHead());
}

QWidget *CalendarScreen::buildStats() const
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("cal-stats"));
    auto *row = lay::row(box, Space::kL);
    // These stay empty until the first answer, so the tiles can tell "not loaded" from a sum of
    // zero.
    std::optional<Money> in, out, overdue;
    QString overdueCaption;
    if (m_last) {
        // Sums every item of the loaded range, before tab, search and direction filter it, so the
        // tiles can differ from the list's totals row.
        const auto sums = calendarInOut(m_last->items);
        in = sums.first;
        out = sums.second;
        overdue = m_last->overdueTotal();
        // A family the answer does not name is shown as zero.
        const auto part = [this](const char *key) {
            return Fmt::compact(m_last->overdue.value(QString::fromLatin1(key)).value_or(Money()));
        };
        overdueCaption = orv::tr("a.cal.overdue.cap",
                                 {{"customers", part("customer")}, {"suppliers", part("supplier")}, {"salary", part("salary")}});
        // The caption is the total's breakdown: whatever the three named parts leave out is shown too,
        // so the parts always add up to the figure above them.
        Money other;
        // Families beyond the three are added up without their names: two of 7 and 3 appear as one
        // other part of 10.
        for (const auto &[family, amount] : m_last->overdue)
            if (family != u"customer" && family != u"supplier" && family != u"salary")
                other += amount;
        if (!other.isZero())
            overdueCaption = orv::tr("a.cal.overdue.capOther",
                                     {{"caption", overdueCaption}, {"other", Fmt::compact(other)}});
    }
    const QString caption = orv::tr("a.cal.selectedPeriod");
    auto *inTile = new StatTile(orv::tr("cal.expectedIn"), Tone::Success, {.amount = in, .caption = caption});
    inTile->setObjectName(QStringLiteral("cal-in"));
    auto *outTile = new StatTile(orv::tr("cal.expectedOut"), Tone::Warning, {.amount = out, .caption = caption});
    outTile->setObjectName(QStringLiteral("cal-out"));
    // Building the tiles changes nothing, but a tap on the overdue one calls setTab, which needs a
    // screen that is not const.
    QPointer<CalendarScreen> self(const_cast<CalendarScreen *>(this));
    // Before the first answer the caption is a single no-break space, so it is not an empty text.
    auto *overdueTile = new StatTile(orv::tr("due.overdue"), Tone::Danger,
                                     {.amount = overdue,
                                      .caption = m_last ? overdueCaption : QString(QChar(Fmt::kNbsp)),
                                      .onTap =
                                          [self] {
                                              if (self)
                                                  self->setTab(QStringLiteral("overdue"));
                                          },
                                      .selected = m_tab == QLatin1String("overdue")});
    overdueTile->setObjectName(QStringLiteral("cal-overdue"));
    row->addWidget(inTile, 1);
    row->addWidget(outTile, 1);
    row->addWidget(overdueTile, 1);
    return box;
}

QWidget *CalendarScreen::buildTabs()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("cal-tabs-row"));
    // Wraps instead of cutting the chip or the range when the list is narrow.
    auto *row = new FlowLayout(box, 12, 8);
    QPointer<CalendarScreen> self(this);
    std::optional<QString> selected;
    // While a day is picked no tab is marked, because the list shows that day and not the tab's
    // range.
    if (!m_picked)
        selected = m_tab;
    auto *tabs = new SegmentTabs<QString>({{QStringLiteral("today"), orv::tr("cal.tab.today")},
                                           {QStringLiteral("week"), orv::tr("cal.tab.week")},
                                           {QStringLiteral("month"), orv::tr("cal.tab.month")},
                                           {QStringLiteral("overdue"), orv::tr("cal.tab.overdue")},
                                           {QStringLiteral("all"), orv::tr("cal.tab.all")}},
                                          selected, [self](const QString &tab) {
                                              if (self)
                                                  self->setTab(tab);
                                          });
    tabs->setObjectName(QStringLiteral("cal-tabs"));
    row->addWidget(tabs);
    // The chip names the picked day and clears it when pressed, which brings back the tab's range.
    if (m_picked) {
        row->addWidget(Btn::secondary(Fmt::date(*m_picked), {.dense = true,
                                                             .icon = Glyph::Close,
                                                             .key = QStringLiteral("cal-day-chip"),
                                                             .onPressed =
                                                                 [self] {
                                                                     if (self)
                                                                         self->clearDay();
                                                                 }}));
    }
    // The same function and inputs as in loadPage, so the text names the range that is being
    // listed.
    const CalendarRange range = calendarRange(m_tab, m_picked, today());
    const QString text = m_picked ? Fmt::weekdayLong(*m_picked)
                                  : Fmt::date(range.from) + QStringLiteral(" – ") + Fmt::date(range.to);
    auto *rangeText = new TextLine(text, Tx::bodyMuted());
    rangeText->setObjectName(QStringLiteral("cal-range"));
    row->addWidget(rangeText);
    return box;
}

// The arrows and the title show the month asked for at once; the days below follow when its load
// has come back.
QWidget *CalendarScreen::buildGridHead()
{
    auto *box = new QWidget;
    auto *column = lay::column(box, Space::kS);
    auto *row = new QHBoxLayout;
    QPointer<CalendarScreen> self(this);
    row->addWidget(new IconBtn(Glyph::ChevronLeft, orv::tr("a.cal.prevMonth"),
                               {.key = QStringLiteral("cal-prev-month"), .onPressed = [self] {
                                    if (self)
                                        self->stepShownMonth(-1);
                                }}));
    auto *title = new TextLine(Fmt::monthYear(m_year, m_month), Tx::panelTitle());
    title->setAlignment(Qt::AlignCenter);
    title->setObjectName(QStringLiteral("cal-month-title"));
    row->addWidget(title, 1);
    row->addWidget(new IconBtn(Glyph::ChevronRight, orv::tr("a.cal.nextMonth"),
                               {.key = QStringLiteral("cal-next-month"), .onPressed = [self] {
                                    if (self)
                                        self->stepShownMonth(1);
                                }}));
    column->addLayout(row);
    auto *days = new QHBoxLayout;
    // Seven equal columns without gaps stand over cells of a seventh of the grid's width; spacing
    // here would shift the names off their days.
    days->setSpacing(0);
    // The names have to start with Monday, as monthGridShape counts its blank cells from there.
    for (const QString &d : Fmt::weekdaysShort()) {
        auto *l = new TextLine(d, Tx::caption());
        l->setAlignment(Qt::AlignCenter);
        days->addWidget(l, 1);
    }
    column->addLayout(days);
    return box;
}

// --- The month grid's days.

MonthGridBody::MonthGridBody(int year, int month, CalendarData data, QDate today, std::optional<QDate> picked,
                             std::function<void(const QDate &)> onPick, QWidget *parent)
    : QWidget(parent)
    , m_year(year)
    , m_month(month)
    , m_data(std::move(data))
    , m_today(today)
    , m_picked(picked)
    , m_onPick(std::move(onPick))
{
    // Another month, fresh data or a new today comes as a new body from the grid's builder, so
    // these are copied in once.
    setObjectName(QStringLiteral("cal-days"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// A repaint is enough: the mark changes no size and needs no data.
void MonthGridBody::setPicked(std::optional<QDate> picked)
{
    m_picked = picked;
    update();
}

QSize MonthGridBody::sizeHint() const
{
    // Has room for six rows, the most a month can need, at a height between the smallest and the
    // largest cell.
    return {336, 40 + 6 * 48 + kLegendHeight};
}

QSize MonthGridBody::minimumSizeHint() const
{
    const MonthGridShape s = monthGridShape(m_year, m_month);
    // Counts the month's rows at the smallest cell height of 40, and at least four of them. Five
    // rows with a one-line legend need 40 + 200 = 240. The legend's part depends on the present
    // width, so the minimum grows when the grid gets too narrow for one line.
    return {280, 40 + std::max(4, s.rows) * 40 + legendSpare()};
}

int MonthGridBody::legendSpare() const
{
    // The rows leave room for one line of the legend; a legend that wraps (a language's long words on
    // a narrow grid) takes its further lines from the rows.
    return (int(legendLinesAt(width()).size()) - 1) * kLegendLine;
}

// Repeats the layout paintEvent uses: 6 px under the rows, then one step per legend line. An entry
// is 16 px high in a step of 18, hence the 2 taken off at the end.
int MonthGridBody::legendBottom() const
{
    const MonthGridShape s = monthGridShape(m_year, m_month);
    return kGridTop + s.rows * cellHeight() + 6 + int(legendLinesAt(width()).size()) * kLegendLine - 2;
}

int MonthGridBody::cellHeight() const
{
    // At a height of 300 with a one-line legend, five rows get (300 - 40) / 5 = 52 each; a second
    // legend line takes 18 off the height and leaves 48.
    return monthGridCellHeight(height() - legendSpare(), monthGridShape(m_year, m_month).rows);
}

bool MonthGridBody::showsSummary() const
{
    // At a height of 460 five rows stop at 56, which leaves 460 - 40 - 280 = 140, more than the
    // 110 needed, so the summary is drawn.
    return monthSummaryFits(height() - legendSpare(), cellHeight(), monthGridShape(m_year, m_month).rows);
}

// Painting and clicking both use this rectangle, so they cannot disagree. With two blank cells in
// front, the 10th has index 11: second row, fifth column.
QRect MonthGridBody::cellRect(const QDate &day) const
{
    // A day of another month gets an empty rectangle, which contains no point.
    if (day.year() != m_year || day.month() != m_month)
        return {};
    const MonthGridShape s = monthGridShape(m_year, m_month);
    const int index = s.offset + day.day() - 1;
    // Whole pixels only: a width of 300 gives cells of 42 and leaves 6 px unused at the right
    // edge.
    const int w = width() / 7;
    const int h = cellHeight();
    return {(index % 7) * w, kGridTop + (index / 7) * h, w, h};
}

void MonthGridBody::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const MonthGridShape s = monthGridShape(m_year, m_month);
    // Several entries for one date are added up, so a day gets at most one dot for each direction.
    std::map<QDate, std::pair<Money, Money>> byDay;
    Money in, out;
    for (const CalendarDay &d : m_data.days) {
        auto &entry = byDay[Fmt::dayOnly(d.date).date()];
        entry.first += d.incoming;
        entry.second += d.outgoing;
        in += d.incoming;
        out += d.outgoing;
    }
    QFont base = Tx::body().font();
    for (int day = 1; day <= s.days; ++day) {
        const QDate date(m_year, m_month, day);
        // The inset leaves a gap between neighbouring marks; a click still counts on the full
        // cell.
        const QRect r = cellRect(date).adjusted(2, 2, -2, -2);
        const bool picked = m_picked == date;
        const bool isToday = date == m_today;
        // The picked mark goes before today's, so today loses its outline while it is picked.
        if (picked) {
            p.setPen(Qt::NoPen);
            p.setBrush(Pal::accent());
            p.drawRoundedRect(r, 8, 8);
        } else if (isToday) {
            p.setPen(QPen(Pal::accent().lighter(170), 1));
            p.setBrush(Pal::accentSoft());
            // Half a pixel inwards puts the 1 px outline on pixel centres, where antialiasing does
            // not blur it over two.
            p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        }
        QFont f = base;
        f.setWeight(picked || isToday ? QFont::Bold : QFont::Normal);
        p.setFont(f);
        // Past days are faint, but a picked one is white whatever its date, to stand out from the
        // accent fill.
        p.setPen(picked ? Pal::white() : date < m_today ? Pal::faint() : Pal::ink());
        // The lowest 12 px are kept free of the number for the dots.
        p.drawText(r.adjusted(0, 0, 0, -12), Qt::AlignCenter, QString::number(day));
        const auto it = byDay.find(date);
        std::vector<QColor> dots;
        if (it != byDay.end()) {
            if (it->second.first.isPositive())
                dots.push_back(picked ? Pal::white() : Pal::positiveText());
            // An outgoing amount on a day before today takes the overdue colour; today itself
            // still counts as upcoming. On the picked day both dots are lightened to show on the
            // accent.
            if (it->second.second.isPositive())
                dots.push_back(picked ? Pal::amber().lighter(140) : date < m_today ? Pal::negativeText() : Pal::amber());
        }
        const double y = r.bottom() - 9;
        // Centres the row of dots 8 px apart: one sits on the cell's centre, two start 4 px to its
        // left.
        double x = r.center().x() - (double(dots.size()) - 1) * 4;
        p.setPen(Qt::NoPen);
        for (const QColor &c : dots) {
            p.setBrush(c);
            p.drawEllipse(QPointF(x, y), 2.5, 2.5);
            x += 8;
        }
    }
    // The legend under the rows.
    const int legendTop = kGridTop + s.rows * cellHeight() + 6;
    const auto legend = legendEntries();
    QFont small = Tx::caption().font();
    p.setFont(small);
    const QFontMetrics fm(small);
    // Centred lines of legend entries, wrapping when a language's words are long.
    const std::vector<std::vector<int>> legendLines = legendLinesAt(width());
    // Measures an entry as legendLinesAt does, so a line found to fit is painted at that same
    // width.
    const auto entryWidth = [&](int i) { return legendEntryWidth(fm, legend[std::size_t(i)].second); };
    int lineTop = legendTop;
    for (const std::vector<int> &line : legendLines) {
        // Starts at minus one gap because the last entry's trailing gap is not visible; otherwise
        // the line would sit 7 px too far left.
        int total = -14;
        for (int i : line)
            total += entryWidth(i);
        // A line wider than the grid starts at its left edge instead of outside it.
        int x = std::max(0, (width() - total) / 2);
        for (int i : line) {
            const auto &e = legend[std::size_t(i)];
            p.setPen(Qt::NoPen);
            p.setBrush(e.first);
            p.drawEllipse(QPointF(x + 4, lineTop + 8), 3.5, 3.5);
            p.setPen(Pal::muted());
            p.drawText(QRect(x + 12, lineTop, fm.horizontalAdvance(e.second) + 2, 16), Qt::AlignVCenter, e.second);
            x += entryWidth(i);
        }
        lineTop += kLegendLine;
    }
    // The summary is fixed to the bottom edge, so it is drawn only if the rows and the legend
    // leave room for it.
    if (!showsSummary())
        return;
    // The month's totals at the bottom.
    const QString month = monthGridShape(m_year, m_month).days ? Fmt::cap(Fmt::monthsNom().value(m_month - 1)) : QString();
    QFont strong = Tx::bodyStrong().font();
    const int lineH = 24;
    // Four lines of 24 px, the heading and three amounts, with 4 px below take 100 px, which the
    // 110 asked for by monthSummaryFits covers.
    int top = height() - 4 * lineH - 4;
    p.setFont(strong);
    p.setPen(Pal::ink());
    p.drawText(QRect(8, top, width() - 16, lineH), Qt::AlignVCenter | Qt::AlignLeft,
               orv::tr("a.cal.monthTotal", {{"month", month}}));
    // The sums come from the grid's own data for the whole month, so neither the list's tab nor
    // the picked day changes them. A difference of zero has the positive colour.
    const std::array<std::tuple<QString, Money, QColor>, 3> lines{
        {{orv::tr("cal.expectedIn"), in, Pal::positiveText()},
         {orv::tr("cal.expectedOut"), out, Pal::ink()},
         {orv::tr("cash.col.diff"), in - out, (in - out).isNegative() ? Pal::negativeText() : Pal::positiveText()}}};
    QFont body = Tx::body().font();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto &[label, amount, color] = lines[i];
        // Steps down before drawing, since the heading holds the first line.
        top += lineH;
        p.setFont(body);
        p.setPen(Pal::muted());
        p.drawText(QRect(8, top, width() - 16, lineH), Qt::AlignVCenter | Qt::AlignLeft, label);
        p.setFont(Tx::moneyStrong().font());
        p.setPen(color);
        // Only the difference, the third line, asks for a signed amount.
        p.drawText(QRect(8, top, width() - 16, lineH), Qt::AlignVCenter | Qt::AlignRight,
                   Fmt::amount(amount, i == 2) + QChar(Fmt::kNbsp) + Fmt::currency());
    }
}

void MonthGridBody::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // Looks for the day whose cell holds the point, so a click on a blank cell, the legend or the
    // summary picks nothing.
    const MonthGridShape s = monthGridShape(m_year, m_month);
    for (int day = 1; day <= s.days; ++day) {
        const QDate date(m_year, m_month, day);
        if (cellRect(date).contains(at)) {
            if (m_onPick) {
                // Called through a copy because the handler may lead to this body, and m_onPick
                // with it, being destroyed while the function still runs. Nothing of the widget is
                // read after the call.
                const auto pick = m_onPick;
                pick(date);
            }
            return;
        }
    }
}

} // namespace orv
