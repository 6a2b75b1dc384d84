/*
 * Builds four report tabs: an expense analysis by month, an aging list of customer debts, and two
 * yearly staff lists. The expense view loads one report for a range of months, keeps a copy and
 * lays it out again when the measure changes; a new range changes the reload key of its inner
 * view. The aging view binds a whole list to one date and replaces that list when the date moves.
 * The staff lists hold their year as a filter. All four follow the firm's day: what is on screen
 * at midnight stays, while an untouched default that is hidden moves on.
 */
#include "screens/reports/report_views.h"

#include "api/models/accountant.h"
#include "api/models/debts.h"
#include "api/models/expense_analysis.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/reports/report_bodies.h"
#include "shell/shell_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/aging_segments.h"
#include "widgets/aging_strip.h"
#include "widgets/async_view.h"
#include "widgets/book_watch.h"
#include "widgets/empty_state.h"
#include "widgets/export/export_buttons.h"
#include "widgets/fields/date_field.h"
#include "widgets/flow_layout.h"
#include "widgets/info_banner.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/col.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/period/steppers.h"
#include "widgets/segment_tabs.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

namespace {

// Picks the figure of a cell that the month columns show. Accrued is also the fallback, so an
// unknown measure gives accrued amounts and not an empty cell.
Money measureOf(const ExpenseCell &cell, const QString &measure)
{
    if (measure == u"paid")
        return cell.paid;
    if (measure == u"unpaid")
        return cell.unpaid;
    return cell.accrued;
}

// One line of the expense table: a category, or the total line under them.
struct ExpenseLine
{
    // Null marks the total line, so every cell function has to test it before reading a category.
    const ExpenseAnalysisRow *row = nullptr;
    // Set on both kinds of line, as the total line reads its figures from here. Both pointers are
    // borrowed from the shared copy made in buildContent().
    const ExpenseAnalysis *report = nullptr;
};

// Turns an amount into a table cell. A zero becomes a faint dash only where the caller asks for
// it; without a colour the money style keeps its own.
QWidget *expenseAmount(const Money &value, bool dashWhenZero, std::optional<QColor> color = std::nullopt,
                       bool bold = false)
{
    if (dashWhenZero && value.isZero())
        return cellText(QStringLiteral("\u2014"), Tx::cell().withColor(Pal::faint()));
    MoneyTextArgs args;
    args.style = bold ? Tx::moneyStrong() : Tx::money();
    if (color)
        args.style = args.style.withColor(*color);
    return cellMoney(value, args);
}

} // namespace

// Puts the controls in a wrapping bar above the async view. The range starts as the default for
// today and counts as unchosen until a stepper is used or the view is on screen when the day
// turns.
ExpenseAnalysisView::ExpenseAnalysisView(OrvApi *api, const KitEnv &env, ShellController *shell, QDate today,
                                         QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_env(env)
    , m_shell(shell)
    , m_today(today)
    , m_range(defaultExpenseRange(today))
{
    setObjectName(QStringLiteral("expense-analysis"));
    auto *column = lay::column(this, 14);
    auto *bar = new QWidget;
    auto *flow = new FlowLayout(bar, 10, 8);
    flow->addWidget(new TextLine(orv::tr("rep.exp.from"), Tx::fieldLabel()));
    auto *from = new MonthStepper(m_range.fromYear, m_range.fromMonth, [this](int y, int m) { setFrom(y, m); }, today);
    from->setObjectName(QStringLiteral("exp-from"));
    // Kept for rangeChanged() and dayChanged(), which cast it back to MonthStepper without a
    // check, so no other kind of widget may be stored here.
    m_fromStepper = from;
    flow->addWidget(from);
    flow->addWidget(new TextLine(orv::tr("rep.exp.to"), Tx::fieldLabel()));
    auto *to = new MonthStepper(m_range.toYear, m_range.toMonth, [this](int y, int m) { setTo(y, m); }, today);
    to->setObjectName(QStringLiteral("exp-to"));
    m_toStepper = to;
    flow->addWidget(to);
    // The keys are the very strings measureOf() compares with, so a renamed key here has to be
    // renamed there too, or its tab would show accrued amounts.
    auto *measure = new SegmentTabs<QString>({{QStringLiteral("accrued"), orv::tr("rep.exp.accrued")},
                                              {QStringLiteral("paid"), orv::tr("rep.exp.paid")},
                                              {QStringLiteral("unpaid"), orv::tr("rep.exp.unpaid")}},
                                             m_measure, [this](const QString &m) { setMeasure(m); });
    measure->setObjectName(QStringLiteral("exp-measure"));
    m_measureTabs = measure;
    flow->addWidget(measure);
    // The functions handed out below may still be called once this view is destroyed; the guarded
    // pointer is null by then, and each of them tests it first.
    QPointer<ExpenseAnalysisView> self(this);
    auto *exports = new ExportButtons({.report = QStringLiteral("expense_analysis"),
                                       .params =
                                           [self] {
                                               if (!self)
                                                   return Json::object();
                                               // Read when an export asks for its parameters, not
                                               // when the buttons are made, so the exported months
                                               // are those the steppers show at that moment.
                                               const MonthRange r = self->m_range;
                                               return Json{{"from", Fmt::isoMonth(r.fromYear, r.fromMonth).toStdString()},
                                                           {"to", Fmt::isoMonth(r.toYear, r.toMonth).toStdString()}};
                                           }},
                                      env.exports);
    exports->setObjectName(QStringLiteral("exp-export"));
    flow->addWidget(exports);
    column->addWidget(bar);
    // The loader keeps this as a plain pointer, so the API object has to outlive the view and its
    // loads.
    OrvReportsApi *reports = api;
    m_view = new AsyncView<ExpenseAnalysis>(
        [self, reports]() -> QCoro::Task<ExpenseAnalysis> {
            // The loader reads the range each time it runs, so one loader serves every range and a
            // new reload key is all that rangeChanged() has to set.
            const MonthRange r = self ? self->m_range : MonthRange();
            return reports->expenseAnalysis(r.fromYear, r.fromMonth, r.toYear, r.toMonth);
        },
        [self](const ExpenseAnalysis &report, std::function<void()>) -> QWidget * {
            return self ? self->build(report) : new QWidget;
        },
        {.reloadKey = Fmt::isoMonth(m_range.fromYear, m_range.fromMonth) + QStringLiteral("..") +
                      Fmt::isoMonth(m_range.toYear, m_range.toMonth)});
    m_view->setObjectName(QStringLiteral("exp-view"));
    column->addWidget(m_view, 1);
    // What was accrued and what was paid move with every expense and every payment of one.
    followBooks(m_view, env, Books(Book::Expenses) | Book::Suppliers | Book::Cash | Book::Bank | Book::Payroll);
    FirmDayWatch::follow(this, [self](const QDate &) {
        if (self)
            self->dayChanged();
    });
}

// Moves the view to the firm's new day. The steppers get the new limit whether or not the range
// moves; the range itself moves only while nobody has chosen it.
void ExpenseAnalysisView::dayChanged()
{
    // An invalid day or the day already held changes nothing, so a repeated notice is harmless to
    // the reader's range.
    const QDate today = m_env.todayDate();
    if (!today.isValid() || today == m_today)
        return;
    m_today = today;
    // The new limit goes in before rangeChanged() writes the months, so a default that has moved
    // on is set against the new day and not the old one.
    static_cast<MonthStepper *>(m_fromStepper)->setLatest(today);
    static_cast<MonthStepper *>(m_toStepper)->setLatest(today);
    // Read at the firm's midnight, the months stay the reader's; only a default nobody sees moves.
    if (isVisible())
        m_rangeChosen = true;
    // The chosen flag is not cleared here: a range that was on screen at one midnight also stays
    // through the later ones, even if the view is hidden by then.
    if (!m_rangeChosen)
        m_range = defaultExpenseRange(today);
    // Runs for a kept range too. The key is made of months alone, so in that case it is the same
    // text as before.
    rangeChanged();
}

// Marks the range as the reader's before changing it. The result of withFrom() replaces the whole
// range, both ends, which is why rangeChanged() writes both steppers and not just the one used.
void ExpenseAnalysisView::setFrom(int year, int month)
{
    m_rangeChosen = true;
    m_range = withFrom(m_range, year, month);
    rangeChanged();
}

void ExpenseAnalysisView::setTo(int year, int month)
{
    m_rangeChosen = true;
    m_range = withTo(m_range, year, month);
    rangeChanged();
}

// Brings the steppers and the async view in line with m_range, so callers set the range first. The
// key joins the two months: January to March 2025 gives "2025-01..2025-03".
void ExpenseAnalysisView::rangeChanged()
{
    static_cast<MonthStepper *>(m_fromStepper)->setMonth(m_range.fromYear, m_range.fromMonth);
    static_cast<MonthStepper *>(m_toStepper)->setMonth(m_range.toYear, m_range.toMonth);
    m_view->setReloadKey(Fmt::isoMonth(m_range.fromYear, m_range.fromMonth) + QStringLiteral("..") +
                         Fmt::isoMonth(m_range.toYear, m_range.toMonth));
}

// Stores the measure before the refill, because buildContent() reads it from the member. If no
// report has loaded yet, fill() does nothing and the stored measure is used when build() runs.
void ExpenseAnalysisView::setMeasure(const QString &measure)
{
    m_measure = measure;
    static_cast<SegmentTabs<QString> *>(m_measureTabs)->setSelected(measure);
    // Only the month cells change: the loaded report is laid out again, nothing is read.
    fill();
}

QCoro::Task<> ExpenseAnalysisView::reload()
{
    return m_view->reload();
}

// Called by the async view with a loaded report. It returns a holder whose content can be swapped
// later and keeps its own copy of the report, so a change of measure needs neither the async view
// nor another request. Holder and copy must both be set before fill().
QWidget *ExpenseAnalysisView::build(const ExpenseAnalysis &report)
{
    auto *holder = new QWidget;
    lay::column(holder);
    m_holder = holder;
    m_shown = std::make_shared<const ExpenseAnalysis>(report);
    fill();
    return holder;
}

void ExpenseAnalysisView::fill()
{
    // A measure can be chosen before the first report arrives, when there is nothing to lay out.
    if (!m_holder || !m_shown)
        return;
    QLayout *layout = m_holder->layout();
    // The old content leaves first, so the holder has exactly one content widget after each
    // refill.
    lay::clear(layout, {.hide = false});
    layout->addWidget(buildContent(*m_shown));
}

// Lays out one report from top to bottom: status row, note, three total tiles, then the table or
// an empty state. Besides the report it reads the range, the measure and today from the view.
QWidget *ExpenseAnalysisView::buildContent(const ExpenseAnalysis &report)
{
    auto *box = new QWidget;
    auto *column = lay::column(box, 14);
    // The range as whole days, from the first of its first month to the last day of its last:
    // February to March 2025 runs from 1 February to 31 March.
    const QDate last = monthLastDay(m_range.toYear, m_range.toMonth);
    const QDate first(m_range.fromYear, m_range.fromMonth, 1);
    // The report's own flag wins. Without one, the range is final once its last day is past: for a
    // range ending 31 March, 31 March itself still counts as current and 1 April makes it final. A
    // missing generation time is replaced by the time of the load.
    column->addWidget(reportStatusRow(report.isFinal.value_or(last < m_today),
                                      report.generatedAt ? report.generatedAt : m_view->loadedAt()));
    column->addWidget(new InfoBanner(orv::tr("rep.exp.note"), Tone::Info, Glyph::InfoCircle));
    const auto tile = [](const char *label, Tone tone, const Money &value, const char *key) {
        auto *t = new StatTile(orv::tr(label), tone, {.amount = value});
        t->setObjectName(QString::fromLatin1(key));
        return t;
    };
    column->addWidget(reportTiles({tile("rep.exp.accrued", Tone::Info, report.total.accrued, "exp-accrued"),
                                   tile("rep.exp.paid", Tone::Success, report.total.paid, "exp-paid"),
                                   tile("rep.exp.unpaid", Tone::Warning, report.total.unpaid, "exp-unpaid")}));
    // The tiles stay above the empty state, and the stretch keeps everything at the top of the
    // page.
    if (report.rows.empty()) {
        column->addWidget(new Panel(new EmptyState(false, {}, {}, true)));
        column->addStretch(1);
        return box;
    }
    // A report that names no months still gets one month column, the first month of the range.
    QStringList months = report.months;
    if (months.isEmpty())
        months << Fmt::isoMonth(m_range.fromYear, m_range.fromMonth);
    const QString measure = m_measure;
    // The table's lines point into this copy, because the report passed in is only a reference
    // that may be gone when a cell is built. The vector of rows must not be changed after the
    // pointers are taken.
    auto shared = std::make_shared<ExpenseAnalysis>(report);
    std::vector<ExpenseLine> lines;
    for (const ExpenseAnalysisRow &r : shared->rows)
        lines.push_back({&r, shared.get()});
    // The line without a row goes last, so the totals stand under the categories.
    lines.push_back({nullptr, shared.get()});
    std::vector<Col<ExpenseLine>> cols;
    // This cell function holds the shared copy, and it is the only one that does: its capture
    // keeps the report alive for the lines' pointers as long as the column exists. Dropping the
    // capture would leave them dangling.
    cols.push_back({.title = orv::tr("rep.exp.category"),
                    .cell = [shared](const ExpenseLine &l) -> QWidget * {
                        if (!l.row)
                            return cellText(orv::tr("rep.exp.total"), Tx::cell().withWeight(700));
                        return cellText(oneLine(readableText(l.row->categoryName)));
                    },
                    .width = 230});
    for (const QString &month : months) {
        // A month such as "2025-03" needs a day added before it can be read as a date. Text that
        // still gives no valid date is shown as the title unchanged.
        const QDate d = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        cols.push_back({.title = d.isValid() ? Fmt::monthYear(d.year(), d.month()) : month,
                        .cell = [month, measure](const ExpenseLine &l) {
                            // A category reads its own month and the total line looks the month up
                            // in the report's totals. A month missing there counts as zero, which
                            // the call below shows as a dash. The month and the measure are
                            // captured by value because the cell outlives the loop.
                            const ExpenseCell &c = l.row ? l.row->month(month)
                                                         : (l.report->monthTotals.find(month)
                                                                ? *l.report->monthTotals.find(month)
                                                                : ExpenseCell::zero());
                            return expenseAmount(measureOf(c, measure), true, std::nullopt, !l.row);
                        },
                        .flex = 2,
                        .align = kAlignNumeric});
    }
    // The three closing columns sum the whole range and do not follow the chosen measure. They
    // pass false for the dash, so a zero total reads as an amount, unlike an empty month.
    cols.push_back({.title = orv::tr("rep.exp.accrued"),
                    .cell = [](const ExpenseLine &l) {
                        return expenseAmount(l.row ? l.row->total.accrued : l.report->total.accrued, false, std::nullopt, !l.row);
                    },
                    .width = 140,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("rep.exp.paid"),
                    .cell = [](const ExpenseLine &l) {
                        return expenseAmount(l.row ? l.row->total.paid : l.report->total.paid, false, Pal::positiveText(),
                                             !l.row);
                    },
                    .width = 140,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("rep.exp.unpaid"),
                    .cell = [](const ExpenseLine &l) {
                        // Only a debt that is still open gets the negative colour; zero or an
                        // amount below it keeps the normal one.
                        const Money v = l.row ? l.row->total.unpaid : l.report->total.unpaid;
                        return expenseAmount(v, false, v.isPositive() ? std::optional<QColor>(Pal::negativeText()) : std::nullopt,
                                             !l.row);
                    },
                    .width = 140,
                    .align = kAlignNumeric});
    QPointer<ShellController> shell = m_shell;
    // A tap opens the journal for the whole range, whichever row it falls on, with the end date
    // passed through capToday() along with the day the view holds.
    const QDate to = capToday(last, m_today);
    auto *table = new OrvTable<ExpenseLine>(
        std::move(cols), std::move(lines),
        {.onTap =
             [shell, first, to](const ExpenseLine &l) {
                 // Nothing opens for the total line, which has no row, for a category without a
                 // drill or with an empty one, or once the shell is gone.
                 if (shell && l.row && l.row->drill && !l.row->drill->isEmpty())
                     shell->open(QStringLiteral("money"), moneyDrillFilter(*l.row->drill, first, to));
             },
         .rowHeight = 42,
         .shrinkWrap = true,
         .rowKey = [](const ExpenseLine &l) {
             // A row without a category id takes 0 in its key, and the total line has a key of its
             // own.
             return l.row ? QStringLiteral("exp-row-") + QString::number(l.row->categoryId.value_or(0))
                          : QStringLiteral("exp-total");
         }});
    table->setObjectName(QStringLiteral("exp-table"));
    // The table is as wide as its columns need (every figure whole, the titles on two lines at most)
    // and scrolls sideways below that; it takes the page's remaining height and scrolls its rows
    // there, so every category down to the total is reached by the wheel and the keys.
    int minWidth = 2 * OrvTableBase::kRowInset;
    // Each column counts with the larger of its fixed and its minimum width. A month column has
    // only a flex share, so it adds its minimum; the category column adds at least its 230.
    for (const ColumnInfo &c : table->columnInfos())
        minWidth += std::max(c.width.value_or(0), c.minWidth);
    table->setMinimumWidth(minWidth);
    auto *scroll = lay::scrollArea();
    scroll->setObjectName(QStringLiteral("exp-scroll"));
    // Lets the area take the focus by click and by Tab, without which the scrolling keys would not
    // reach it.
    scroll->setFocusPolicy(Qt::StrongFocus);
    scroll->setWidget(table);
    // At least the header and a few rows, however short the window.
    scroll->setMinimumHeight(std::min(table->sizeHint().height(), 40 + 4 * 42) + 2);
    column->addWidget(new Panel(scroll), 1);
    return box;
}

// The date starts as today and counts as unchosen. The column has to exist before build(), which
// adds the list to it.
AgingView::AgingView(OrvApi *api, const KitEnv &env, QDate today, DataListController *controller,
                     QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_env(env)
    , m_today(today)
    , m_asOf(today)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("aging-view"));
    m_column = lay::column(this);
    build();
    FirmDayWatch::follow(this, [this](const QDate &) { dayChanged(); });
}

// Picking a date pins it, even the one already shown: the flag is set before the early return, so
// a reader who confirms today's date keeps it past midnight. A different date needs a new list, as
// the old one is bound to its own.
void AgingView::setAsOf(const QDate &date)
{
    m_asOfChosen = true;
    if (date == m_asOf)
        return;
    m_asOf = date;
    build();
}

// A pinned date keeps the list and only widens the date field; an unpinned one moves to today and
// gets a new list. The new day is stored in both cases, because a later build() uses it as the
// last day of the field.
void AgingView::dayChanged()
{
    const QDate today = m_env.todayDate();
    if (!today.isValid() || today == m_today)
        return;
    m_today = today;
    // Read at the firm's midnight, the date stays the reader's; only a default nobody sees moves.
    if (isVisible())
        m_asOfChosen = true;
    if (m_asOfChosen) {
        // The chosen date stays, and the list with its page and search; its field reaches the new day.
        if (auto *field = m_list ? m_list->findChild<DateField *>(QStringLiteral("aging-asof")) : nullptr)
            field->setRange(DateField::defaultFirst(), today);
        return;
    }
    m_asOf = today;
    build();
}

// Creates the list for m_asOf and puts it in place of the one before.
void AgingView::build()
{
    if (m_list) {
        // Detaching takes the old list off the page at once, but its deletion has to wait: this
        // may be running inside the change handler of the date field that sits in that very list,
        // and deleting it here would destroy the caller.
        m_list->setParent(nullptr);
        m_list->deleteLater();
    }
    OrvReportsApi *reports = m_api;
    // Loader, export, header and list key share this one copy, so a list shows and exports the
    // same date throughout, even after m_asOf has moved on.
    const QDate asOf = m_asOf;
    QPointer<AgingView> self(this);
    auto *date = new DateField({.value = asOf,
                                .onChanged =
                                    [self](const QDate &d) {
                                        if (self)
                                            self->setAsOf(d);
                                    },
                                .last = m_today,
                                .first = DateField::defaultFirst()});
    date->setObjectName(QStringLiteral("aging-asof"));
    date->setToolTip(orv::tr("aging.asOf"));
    date->setFixedWidth(170);
    ListQuery initial(1, 25);
    auto *list = new DataListPage<AgingRow>(
        m_env,
        [reports, asOf](ListQuery q) { return reports->agingReport(std::move(q), asOf); },
        [](const DataListPage<AgingRow>::PageRef &page) {
            // The bucket columns come from the page's totals, the same source the header uses for
            // its strip, so the columns are worked out from the data and not fixed.
            const OrderedMap<Money> buckets = agingTotalsOf(page.get());
            std::vector<Col<AgingRow>> cols;
            cols.push_back({.title = orv::tr("cust.col.customer"),
                            .cell = [](const AgingRow &r) { return cellText(oneLine(r.name), Tx::cell().withWeight(600)); },
                            .flex = 4});
            // The total functions capture the page reference, so the sums they show belong to the
            // page these columns were made for.
            cols.push_back({.title = orv::tr("rep.exp.total"),
                            .cell = [](const AgingRow &r) { return cellMoney(r.total, {.style = Tx::moneyStrong()}); },
                            .width = 130,
                            .align = kAlignNumeric,
                            .total = [page](bool grand) { return totalCell(page, QStringLiteral("total"), grand); }});
            for (const QString &key : Aging::keysFor(buckets)) {
                cols.push_back({.title = Aging::label(key),
                                .cell = [key](const AgingRow &r) -> QWidget * {
                                    // Empty buckets show a dash, so the eye finds the real debts.
                                    // Amounts outside the current bucket take the negative colour.
                                    const Money v = r.bucket(key);
                                    if (v.isZero())
                                        return cellText(QStringLiteral("\u2014"), Tx::cell().withColor(Pal::faint()));
                                    MoneyTextArgs args;
                                    if (!Aging::isCurrent(key))
                                        args.style = args.style.withColor(Pal::negativeText());
                                    return cellMoney(v, args);
                                },
                                .width = 104,
                                .align = kAlignNumeric,
                                .total = [page, key](bool grand) { return totalCell(page, key, grand); }});
            }
            return cols;
        },
        {.exportReport = QStringLiteral("aging"),
         .exportExtra = Json{{"as_of", Fmt::iso(asOf).toStdString()}},
         .initial = initial,
         .actions = {date},
         .controller = m_controller,
         .searchHint = orv::tr("b.rep.aging.search"),
         .showTotals = true,
         .header = [asOf](const Paged<AgingRow> *page) -> QWidget * {
             // The page may be null here, so it is tested before its totals are read.
             const OrderedMap<Money> buckets = agingTotalsOf(page);
             // The report's own total is preferred. Only when it is absent are the buckets added
             // up: 100, 50 and 0 then give 150.
             Money total;
             if (page && page->totals.find(QStringLiteral("total")))
                 total = *page->totals.find(QStringLiteral("total"));
             else
                 for (const auto &[k, v] : buckets)
                     total += v;
             auto *pill = new StatusPill(orv::tr("aging.asOf") + QStringLiteral(": ") + Fmt::date(asOf), Tone::Neutral,
                                         false, true);
             pill->setObjectName(QStringLiteral("aging-asof-pill"));
             auto *trailing = new QWidget;
             auto *tr = lay::row(trailing, Space::kL);
             tr->addWidget(pill);
             auto *sum = new MoneyText(total, {.style = Tx::moneyStrong(), .currency = true});
             sum->setObjectName(QStringLiteral("aging-total"));
             tr->addWidget(sum);
             auto *content = new QWidget;
             auto *c = lay::column(content, 0);
             c->addWidget(new PanelHeader(orv::tr("cust.aging"), {}, trailing));
             // Only positive amounts become segments, since a zero or negative one has no share of
             // a strip to fill.
             std::vector<AgingSegment> segments;
             for (const AgingSegment &s : agingSegments(buckets))
                 if (s.amount.isPositive())
                     segments.push_back(s);
             auto *strip = new AgingStrip(segments);
             strip->setObjectName(QStringLiteral("aging-strip"));
             auto *pad = new QWidget;
             auto *pl = new QVBoxLayout(pad);
             pl->setContentsMargins(20, 12, 16, 14);
             pl->addWidget(strip);
             c->addWidget(pad);
             return new Panel(content);
         },
         .emptyText = orv::tr("b.rep.aging.empty"),
         .key = QStringLiteral("aging-") + Fmt::iso(asOf),
         .books = Book::CustomerDebts});
    list->setObjectName(QStringLiteral("aging-list"));
    m_list = list;
    m_column->addWidget(list);
}

namespace {

// Builds the filters anew for a given day, because the years on offer depend on it. The month
// filter is for lists whose figures can be narrowed to one month.
std::vector<ListFilter> staffFilters(const QDate &today, bool withMonth)
{
    ListFilter year{.key = QStringLiteral("year"), .label = orv::tr("sr.year"), .allLabel = orv::tr("sr.year"), .width = 120};
    for (const QString &y : staffYears(today))
        year.options.push_back({y, y});
    std::vector<ListFilter> out{year};
    if (withMonth) {
        ListFilter month{.key = QStringLiteral("month"), .label = orv::tr("sr.month"), .allLabel = orv::tr("sr.wholeYear"),
                         .width = 170};
        const QStringList names = Fmt::monthsNom();
        // The option's value is the month's number from 1, while the names count from 0: March has
        // the value "3" and the name at index 2.
        for (int m = 1; m <= 12; ++m)
            month.options.push_back({QString::number(m), names.value(m - 1)});
        out.push_back(month);
    }
    return out;
}

// Starts a staff list on the year of the given day. No month is set, so a list with a month filter
// opens on the whole year.
ListQuery staffInitial(const QDate &today)
{
    ListQuery q(1, 25);
    q.filters.insert(QStringLiteral("year"), QString::number(today.year()));
    return q;
}

// A list of one year: when the firm's year turns, the new year is offered, and shown when the list
// stood on the year it started on (the firm's); a year the user chose stays.
void followFirmYear(DataListPageBase *list, const KitEnv &env, bool withMonth)
{
    // Shared because the callback is a const function object that has to remember the year between
    // calls; the pointer lets it update the number.
    auto shownYear = std::make_shared<int>(env.todayDate().year());
    FirmDayWatch::follow(list, [list, env, withMonth, shownYear](const QDate &) {
        const QDate today = env.todayDate();
        if (!today.isValid() || today.year() == *shownYear)
            return;
        // Taken before the year is overwritten, as the comparison at the end needs the old one.
        // When 2025 turns to 2026 this is "2025".
        const QString before = QString::number(*shownYear);
        *shownYear = today.year();
        // The options are renewed first, so the new year is already on offer when the starting
        // query and the filter below refer to it.
        list->setFilters(staffFilters(today, withMonth));
        // A copy of the list's own starting query with just the year replaced, so its other
        // settings survive. This happens whether or not the list is in view; the query in use is
        // touched only by the last step.
        ListQuery initial = list->options().initial;
        initial.filters.insert(QStringLiteral("year"), QString::number(today.year()));
        list->setInitial(initial);
        // A year in view stays the reader's; one nobody sees moves to the new year.
        if (!list->isVisible() && list->query().filters.valueOr(QStringLiteral("year"), QString()) == before)
            list->setFilter(QStringLiteral("year"), QString::number(today.year()));
    });
}

QWidget *staffCount(qint64 n)
{
    return cellText(QString::number(n), Tx::tnum(Tx::cell()));
}

} // namespace

// One list page with a fixed set of columns: the page passed to the column function is ignored, so
// the columns do not depend on the data. Year and month are filters that reach the API inside the
// list's query.
ManagerIncomeView::ManagerIncomeView(OrvApi *api, const KitEnv &env, QDate today, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("manager-income-tab"));
    OrvExtrasApi *extrasApi = api;
    auto *list = new DataListPage<ManagerIncomeRow>(
        env,
        [extrasApi](ListQuery q) { return extrasApi->managerIncome(std::move(q)); },
        [](const DataListPage<ManagerIncomeRow>::PageRef &) {
            std::vector<Col<ManagerIncomeRow>> cols;
            // The manager's name has the row's spare width first; the counts are a few digits wide and
            // their titles wrap onto two lines.
            cols.push_back({.title = orv::tr("sr.col.manager"),
                            .cell =
                                [](const ManagerIncomeRow &r) {
                                    return cellText(oneLine(r.manager), Tx::cell().withWeight(600));
                                },
                            .flex = 3,
                            .names = true});
            // The helper refers to the local vector, which is fine because it is used only inside
            // this call. The cell function outlives the call, so it takes the pointer to the
            // member by value and reads that field from whichever row it is given.
            const auto count = [&cols](const char *title, qint64 ManagerIncomeRow::*member, int width) {
                cols.push_back({.title = orv::tr(title),
                                .cell = [member](const ManagerIncomeRow &r) { return staffCount(r.*member); },
                                .width = width,
                                .align = kAlignNumeric});
            };
            const auto money = [&cols](const char *title, Money ManagerIncomeRow::*member) {
                cols.push_back({.title = orv::tr(title),
                                .cell = [member](const ManagerIncomeRow &r) { return cellMoney(r.*member); },
                                .flex = 2,
                                .align = kAlignNumeric});
            };
            count("sr.col.orders", &ManagerIncomeRow::ordersCount, 84);
            money("sr.col.sum", &ManagerIncomeRow::ordersSum);
            money("sr.col.profit", &ManagerIncomeRow::profitSum);
            count("sr.col.customers", &ManagerIncomeRow::customersCount, 84);
            count("sr.col.newCustomers", &ManagerIncomeRow::newCustomers, 96);
            money("sr.col.paid", &ManagerIncomeRow::paidSum);
            money("sr.col.debt", &ManagerIncomeRow::debtSum);
            money("sr.col.bonus", &ManagerIncomeRow::bonusSum);
            cols.push_back({.title = orv::tr("sr.col.share"),
                            .cell = [](const ManagerIncomeRow &r) {
                                return cellText(shareText(r.sharePct), Tx::tnum(Tx::cell()));
                            },
                            .width = 80,
                            .align = kAlignNumeric});
            return cols;
        },
        {.initial = staffInitial(today),
         .filters = staffFilters(today, true),
         .searchHint = orv::tr("sr.mi.search"),
         .key = QStringLiteral("manager-income"),
         .books = Books(Book::CustomerDebts) | Book::Cash | Book::Bank});
    list->setObjectName(QStringLiteral("manager-income"));
    // The flag has to match the one given to staffFilters() above, because the filters are rebuilt
    // with it when the year turns; false here would drop the month filter.
    followFirmYear(list, env, true);
    m_list = list;
    auto *column = lay::column(this);
    column->addWidget(list);
}

// One list page with a row per employee and the year spread over twelve month columns, which is
// why year is the only filter.
EmployeePayView::EmployeePayView(OrvApi *api, const KitEnv &env, QDate today, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("employee-pay-tab"));
    OrvExtrasApi *extrasApi = api;
    auto *list = new DataListPage<EmployeePayRow>(
        env,
        [extrasApi](ListQuery q) { return extrasApi->employeePay(std::move(q)); },
        [](const DataListPage<EmployeePayRow>::PageRef &) {
            std::vector<Col<EmployeePayRow>> cols;
            cols.push_back({.title = orv::tr("sr.col.employee"),
                            .cell = [](const EmployeePayRow &r) {
                                return new TwoLine(oneLine(r.fullName), oneLine(r.position));
                            },
                            .flex = 3});
            const QStringList names = Fmt::monthsNom();
            // Month 3 takes the name at index 2, cut to three characters. The number is captured
            // by value, so each column keeps its own month after the loop ends.
            for (int m = 1; m <= 12; ++m)
                cols.push_back({.title = names.value(m - 1).left(3),
                                // Twelve months share the row with the totals: a month shows its
                                // compact amount, the whole one in its tooltip.
                                .cell = [m](const EmployeePayRow &r) -> QWidget * {
                                    // A month without a value shows a dash, while a stored zero is
                                    // shown as an amount. That differs from the expense and aging
                                    // tables, where zero itself becomes the dash.
                                    const std::optional<Money> v = employeeMonth(r.months, m);
                                    if (!v)
                                        return cellText(QStringLiteral("\u2014"), Tx::cell().withColor(Pal::faint()));
                                    QWidget *c = cellText(Fmt::compact(*v), Tx::tnum(Tx::money()));
                                    c->setToolTip(Fmt::amount(*v));
                                    return c;
                                },
                                .width = 88,
                                .align = kAlignNumeric});
            const auto money = [&cols](const char *title, Money EmployeePayRow::*member) {
                cols.push_back({.title = orv::tr(title),
                                .cell = [member](const EmployeePayRow &r) { return cellMoney(r.*member); },
                                .flex = 2,
                                .align = kAlignNumeric});
            };
            money("sr.col.advance", &EmployeePayRow::advance);
            money("sr.col.salary", &EmployeePayRow::salary);
            money("sr.col.total", &EmployeePayRow::total);
            return cols;
        },
        {.initial = staffInitial(today),
         .filters = staffFilters(today, false),
         .searchHint = orv::tr("sr.ep.search"),
         .key = QStringLiteral("employee-pay"),
         .books = Book::Payroll});
    list->setObjectName(QStringLiteral("employee-pay"));
    // False as in staffFilters() above: the new year's filters must again come without a month.
    followFirmYear(list, env, false);
    m_list = list;
    auto *column = lay::column(this);
    column->addWidget(list);
}

} // namespace orv
