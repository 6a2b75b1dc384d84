/*
 * Builds the stock page of one month and joins two loads in its list: the stock value rows, and
 * the material usage that fills the last two columns. The list is built for a fixed month, so
 * setMonth clears the usage and builds a new list. Each page the list loads starts loadUsage,
 * which asks for the month's report once and then puts the same rows back with new columns. The
 * cells hold their own copy of the usage, so a change of m_usage shows only after the columns are
 * built again.
 */
#include "screens/stock/stock_screen.h"

#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/stock/stock_overview_panel.h"
#include "screens/stock/stock_rules.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/page_header.h"
#include "widgets/period/steppers.h"
#include "widgets/plain_label.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

namespace {

// Two right-aligned lines: a figure over a small muted one.
QWidget *stockTwoRight(const QString &top, const QString &bottom, bool strong)
{
    auto *box = new QWidget;
    auto *column = lay::column(box, 0);
    auto *upper = new PlainLabel(top, Tx::tnum(Tx::cell().withWeight(strong ? 600 : 400)));
    upper->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *lower = new PlainLabel(bottom, Tx::tnum(Tx::caption()));
    lower->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(upper);
    column->addWidget(lower);
    return box;
}

// The two lines of a money cell: the amount over the quantity.
QWidget *stockAmountCell(const QString &amount, double qty, bool strong)
{
    // An empty amount is the caller's way to ask for a dash; the quantity below is still written,
    // so a row with no sum keeps its stock visible.
    return stockTwoRight(amount.isEmpty() ? QStringLiteral("—") : amount, stockQty(qty), strong);
}

QWidget *usageCell(const std::optional<MaterialUsage> &usage)
{
    // Usage that has not arrived, a material the report does not name and a material with no
    // allocations all end in the same dash.
    if (!usage || usage->allocations == 0)
        return cellText(QStringLiteral("—"), Tx::cell().withColor(Pal::muted()));
    auto *box = new QWidget;
    auto *column = lay::column(box, 0);
    TextStyle style = Tx::tnum(Tx::cell());
    // Either figure is enough to mark the whole line, since both stand in one label: 12.5 assumed
    // and 0 unresolved gives "12,50 / 0" in bold amber.
    if (usageStandsOut(*usage))
        style = style.withColor(Pal::amber()).withWeight(700);
    auto *top = new PlainLabel(stockQty(usage->assumedGrams) + QStringLiteral(" / ") + stockQty(usage->unresolvedGrams),
                               style);
    top->setObjectName(QStringLiteral("stk-assumed"));
    top->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *bottom = new PlainLabel(orv::tr("stk.assumed.sub") + QStringLiteral(": ") + QString::number(usage->allocations),
                                  Tx::caption());
    bottom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(top);
    column->addWidget(bottom);
    return box;
}

QWidget *costingCell(const std::optional<MaterialUsage> &usage)
{
    // The state picks the tone and is also the tail of the translation key, so a new state needs a
    // text under "stk." as well as a case in costingTone, where it is neutral otherwise.
    const QString state = costingState(usage);
    if (state == QLatin1String("none"))
        return cellText(QStringLiteral("—"), Tx::cell().withColor(Pal::muted()));
    auto *box = new QWidget;
    auto *row = lay::row(box);
    auto *pill = new StatusPill(orv::tr("stk." + state.toStdString()), costingTone(state), false, true);
    pill->setObjectName(QStringLiteral("stk-costing"));
    row->addWidget(pill);
    row->addStretch(1);
    return box;
}

QString stockAmount(const Money &m)
{
    return Fmt::amount(m);
}

} // namespace

StockScreen::StockScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("stock"));
    // Year and month come from one reading of the date, so they cannot fall on two sides of
    // midnight.
    const QDate today = Services::today();
    m_year = today.year();
    m_month = today.month();
    // The open overview and the list do not both fit a small window: the page scrolls, and the list
    // keeps room for its rows.
    auto *outer = lay::column(this);
    auto *scroll = lay::scrollArea(nullptr, lay::ScrollBars::VerticalOnly);
    scroll->setObjectName(QStringLiteral("stock-scroll"));
    auto *inner = new QWidget;
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(Space::kPage, Space::kXxl, Space::kPage, Space::kXxl);
    m_column->setSpacing(14);
    // The stepper reports a chosen month through setMonth, the same way in that other code uses,
    // so the list and the usage follow in both cases.
    m_stepper = new MonthStepper(m_year, m_month, [this](int y, int m) { setMonth(y, m); }, today);
    m_stepper->setObjectName(QStringLiteral("stock-month"));
    m_column->addWidget(new PageHeader(orv::tr("nav.stock"), orv::tr("stock.subtitle"), {m_stepper}));
    m_overview = new StockOverviewPanel(services);
    m_column->addWidget(m_overview);
    // The list comes last: buildList appends to m_column, so the header and the overview have to
    // be in it already, and it reads the month set above.
    buildList();
}

StockScreen::~StockScreen() = default;

QString StockScreen::monthText() const
{
    return Fmt::isoMonth(m_year, m_month);
}

void StockScreen::setMonth(int year, int month)
{
    if (year == m_year && month == m_month)
        return;
    // The month is stored before the stepper is told, so a call back from the stepper with this
    // same month would end at the check above instead of building the list twice.
    m_year = year;
    m_month = month;
    m_stepper->setMonth(year, month);
    // Another month's figures never stand under this one: the usage columns are blank until its own
    // usage arrives.
    m_usage.clear();
    m_usageMonth.reset();
    // With both months cleared, loadUsage asks again even on a return to a month shown before; a
    // leftover value here would make it take that month as on its way although its answer is
    // dropped.
    m_usageLoading.reset();
    m_usageLoads.drop();
    buildList();
}

void StockScreen::buildList()
{
    // deleteLater runs only once control is back in the event loop, so the old list is hidden at
    // once; otherwise both lists would stand in the column until then.
    if (m_list) {
        m_list->hide();
        m_list->deleteLater();
    }
    ListQuery initial(1, 25);
    // The month is written into the query when the list is built. The list never learns of a later
    // change of m_month, which is why setMonth has to replace it.
    initial.params.insert(QStringLiteral("month"), monthText());
    OrvApi *api = m_services.api;
    // The load callback goes through a guarded pointer, so an answer that comes after the screen
    // is destroyed does nothing.
    QPointer<StockScreen> self(this);
    m_list = new DataListPage<StockValueRow>(
        kitEnvOf(m_services),
        [api](ListQuery q) { return api->stockValue(std::move(q)); },
        [this](const DataListPage<StockValueRow>::PageRef &page) { return columns(page); },
        {.exportReport = QStringLiteral("stock_value"),
         .initial = initial,
         .filters = {{.key = QStringLiteral("all"),
                      .label = orv::tr("a.stock.show"),
                      .options = {{QStringLiteral("1"), orv::tr("a.stock.showIdle")}},
                      .allLabel = orv::tr("a.stock.onlyMoving"),
                      .width = 170}},
         .controller = &m_controller,
         .searchHint = orv::tr("a.stock.search"),
         .showTotals = true,
         .header = [this](const Paged<StockValueRow> *page) { return tiles(page); },
         .onLoaded =
             [self](const Paged<StockValueRow> &) {
                 // Started without waiting, so the rows show first and the usage columns fill in
                 // later. This runs for each loaded page, and loadUsage itself returns early when
                 // there is nothing to ask.
                 if (self)
                     spawn(self->loadUsage(), "load the stock usage");
             },
         .sectionKeys = true,
         .key = QStringLiteral("stock-%1-%2").arg(m_year).arg(m_month),
         .rowKey = [](const StockValueRow &r) { return QStringLiteral("stock-row-") + QString::number(r.materialId); }});
    m_list->setMinimumHeight(440);
    m_column->addWidget(m_list, 1);
}

QCoro::Task<> StockScreen::loadUsage()
{
    // The month is kept as a local copy: the request, the check and the month stored on success
    // stay the same one even if m_month changes while the answer is on its way.
    const QString month = monthText();
    // Loaded, or on its way: nothing to ask. A failed load leaves neither, so the next page of the
    // list asks again.
    if (m_usageMonth == month || m_usageLoading == month)
        co_return;
    m_usageLoading = month;
    OrvApi *api = m_services.api;
    WhReportQuery q;
    q.month = month;
    // One row per material is asked for, because the columns look the usage up by material id.
    q.groupBy = QStringLiteral("material");
    q.perPage = 500;
    std::function<QCoro::Task<WhReportPage>()> request = [api, q] {
        return api->warehouseReport(QStringLiteral("consumption"), q);
    };
    auto task = m_usageLoads.run(
        std::move(request),
        [this, month](const WhReportPage &report) {
            m_usageLoading.reset();
            // The usage is stored before the columns are rebuilt below, since columns() copies
            // m_usage at that moment. If the list has no page yet, nothing is redrawn; its own
            // call to columns() picks the usage up when the page arrives.
            m_usage = usageFromReport(report.rows);
            m_usageMonth = month;
            if (m_list && m_list->page()) {
                const DataListPage<StockValueRow>::PageRef page = m_list->page();
                // The same page goes back into the table with new columns, so the usage appears
                // without a second request for the list.
                m_list->typedTable()->setContent(columns(page), OrvTable<StockValueRow>::Rows(page, &page->rows));
            }
        },
        // Neither loaded nor on its way: the next page of the list asks again.
        [this](const std::exception_ptr &) { m_usageLoading.reset(); });
    co_await std::move(task);
}

QWidget *StockScreen::tiles(const Paged<StockValueRow> *page) const
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("stock-tiles"));
    auto *row = lay::row(box, Space::kXl);
    // Before the first page there are no totals, and the tiles are given no amount rather than a
    // zero.
    const auto total = [page](const char *key) -> std::optional<Money> {
        return page ? page->totals.value(QString::fromLatin1(key)) : std::nullopt;
    };
    // A no-break space stands in where a figure has no caption, so no tile is handed an empty one.
    const QString noCaption(QChar(Fmt::kNbsp));
    const struct
    {
        const char *label, *key;
        Tone tone;
        const char *caption;
    } figures[] = {{"stock.open", "open_sum", Tone::Neutral, nullptr},
                   {"stock.in", "in_sum", Tone::Success, nullptr},
                   {"stock.out", "out_sum", Tone::Warning, nullptr},
                   {"stock.close", "close_sum", Tone::Info, "a.stock.estimated"}};
    // The key finds the total in the page and also ends the tile's object name, as in
    // "stock-tile-open_sum"; renaming one changes both.
    for (const auto &f : figures) {
        auto *tile = new StatTile(orv::tr(f.label), f.tone,
                                  {.amount = total(f.key), .caption = f.caption ? orv::tr(f.caption) : noCaption});
        tile->setObjectName(QStringLiteral("stock-tile-") + QString::fromLatin1(f.key));
        row->addWidget(tile, 1);
    }
    return box;
}

std::vector<Col<StockValueRow>> StockScreen::columns(const DataListPage<StockValueRow>::PageRef &page) const
{
    // The cells may be built long after this call, so they get the map by value and stay
    // consistent with each other when setMonth clears m_usage.
    const MaterialUsageMap usage = m_usage;
    const auto usageOf = [usage](const StockValueRow &r) -> std::optional<MaterialUsage> {
        const auto it = usage.constFind(r.materialId);
        return it == usage.constEnd() ? std::nullopt : std::optional<MaterialUsage>(*it);
    };
    std::vector<Col<StockValueRow>> cols;
    // The material's code stands under its name, with its category: a column of its own left the name
    // too little room beside the month's figures.
    cols.push_back({.title = orv::tr("stock.col.name"),
                    .cell = [](const StockValueRow &r) {
                        QStringList under{r.code, r.category};
                        // Empty parts are taken out before joining, so a material with a code but
                        // no category shows the code alone, without a dangling separator.
                        under.removeAll(QString());
                        return new TwoLine(oneLine(r.name), under.join(QStringLiteral(" · ")), Tx::cell().withWeight(600));
                    },
                    .flex = 5,
                    .names = true});
    cols.push_back({.title = orv::tr("stock.col.price"),
                    .cell =
                        [](const StockValueRow &r) {
                            return stockTwoRight(stockAmount(r.price), unitWord(r.unit), false);
                        },
                    .width = 100,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("stock.open"),
                    .cell =
                        [](const StockValueRow &r) {
                            // Only the opening column turns a zero sum into a dash; the in and out
                            // columns write the zero. The opening quantity is shown in either
                            // case.
                            return stockAmountCell(r.openSum.isZero() ? QString() : stockAmount(r.openSum), r.openQty, false);
                        },
                    .width = 118,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("open_sum"), grand); }});
    cols.push_back({.title = orv::tr("stock.in"),
                    .cell = [](const StockValueRow &r) { return stockAmountCell(stockAmount(r.inSum), r.inQty, false); },
                    .width = 118,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("in_sum"), grand); }});
    cols.push_back({.title = orv::tr("stock.out"),
                    .cell = [](const StockValueRow &r) { return stockAmountCell(stockAmount(r.outSum), r.outQty, false); },
                    .width = 118,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("out_sum"), grand); }});
    cols.push_back({.title = orv::tr("stock.close"),
                    .cell =
                        [](const StockValueRow &r) {
                            return stockAmountCell(stockAmount(r.closeSum()),
                                                   r.closeQty.value_or(r.openQty + r.inQty - r.outQty), true);
                        },
                    .width = 124,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("close_sum"), grand); }});
    // The two usage columns have no total, as their figures come from the consumption report and
    // not from the list's page.
    cols.push_back({.title = orv::tr("stk.assumed"),
                    .cell = [usageOf](const StockValueRow &r) { return usageCell(usageOf(r)); },
                    .width = 124,
                    .align = kAlignNumeric,
                    .tooltip = orv::tr("stk.tip")});
    cols.push_back({.title = orv::tr("stk.costing"),
                    .cell = [usageOf](const StockValueRow &r) { return costingCell(usageOf(r)); },
                    .width = 128,
                    .tooltip = orv::tr("stk.tip")});
    return cols;
}

} // namespace orv
