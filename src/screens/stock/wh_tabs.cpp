/*
 * Draws the three analytics tabs of the warehouse reports: a dashboard, a monthly stock ledger and
 * the use of stock by orders. Each tab keeps its filters and its last answer in members; load()
 * copies the filters into a request and hands it to run() with m_data, the place for the answer.
 * WhTabBase::render() shows the busy view, the error view or the tab's page(), and page() builds
 * its widgets anew from the members, so a change to what is shown needs another render(). New
 * filters come through setInputs(), which also puts the page number back to 1 in the tabs that
 * have pages. The orders tab has a second, separate load for the movements of the chosen order,
 * shown in a side panel.
 */
#include "screens/stock/wh_tabs.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/stock/stock_rules.h"
#include "screens/stock/wh_format.h"
#include "screens/stock/wh_widgets.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_btn.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"
#include "widgets/spinner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

QString whT(const char *key)
{
    return orv::tr(std::string("wh.") + key);
}

QWidget *whScroll(QWidget *content, const QString &key)
{
    auto *scroll = lay::scrollArea(content, lay::ScrollBars::VerticalOnly);
    scroll->setObjectName(key);
    return scroll;
}

// On the first page the back button gets no handler, and on the last page the forward button gets
// none, so step is called only when there is a page to go to. With page 1 of 0 neither button has
// one. Each handler holds its own copy of step.
QWidget *whPager(int page, int pages, const QString &prefix, std::function<void(int)> step)
{
    auto *box = new QWidget;
    auto *row = lay::row(box, Space::kM);
    auto *prev = Btn::ghost(QStringLiteral("‹"), {.dense = true, .key = prefix + QStringLiteral("-prev")});
    if (page > 1)
        prev->setOnPressed([step] { step(-1); });
    auto *next = Btn::ghost(QStringLiteral("›"), {.dense = true, .key = prefix + QStringLiteral("-next")});
    if (page < pages)
        next->setOnPressed([step] { step(1); });
    auto *text = new PlainLabel(whT("page") + u' ' + QString::number(page) + QStringLiteral(" / ") + QString::number(pages),
                                Tx::tnum(Tx::body()));
    text->setObjectName(prefix + QStringLiteral("-page"));
    row->addWidget(prev);
    row->addWidget(text);
    row->addWidget(next);
    return box;
}

QWidget *whCellText(const QString &text, const TextStyle &style, Qt::Alignment align = Qt::AlignLeft)
{
    auto *l = new PlainLabel(text, style);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

} // namespace

// Nothing is drawn here: render() may call page(), which belongs to the derived tab and cannot be
// reached while the base is still being constructed. Each tab therefore calls render() in its own
// constructor body.
WhTabBase::WhTabBase(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    m_column = lay::column(this);
}

// The failure of the load before is cleared at the start, so an old error does not outlive the
// retry that was meant to replace it.
void WhTabBase::started()
{
    m_busy = true;
    m_failure = nullptr;
    render();
}

// A null failure means success: render() then goes on to page(), which reads the answer, so the
// answer has to be in place before this is called.
void WhTabBase::finished(std::exception_ptr failure)
{
    m_busy = false;
    m_failure = std::move(failure);
    render();
}

void WhTabBase::render()
{
    // The old content is hidden at once but deleted later, because render() may be running inside
    // a handler of one of its own buttons, such as the panel's close button, which must outlive
    // the call. Once hidden, it takes no room in the column beside the new content.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    if (m_busy)
        m_content = wh::busyView();
    else if (m_failure)
        m_content = wh::errorView(orv::tr("wh.loadFailed"), orv::tr("wh.retry"), [this] { retry(); },
                                  QStringLiteral("wh-error"), errorDisplayText(m_failure));
    else
        m_content = page();
    m_column->addWidget(m_content, 1);
}

// reload() is the derived tab's own load(), so the error view can be built in the base without
// knowing what the tab asks for. A retry uses the filters and the page number the tab holds at
// that moment.
void WhTabBase::retry()
{
    spawn(reload(), "reload a warehouse tab");
}

// ---- Dashboard

WhDashboardTab::WhDashboardTab(Services &services, QDate from, QDate to, std::optional<QString> category, QWidget *parent)
    : WhTabBase(services, parent)
    , m_from(from)
    , m_to(to)
    , m_category(std::move(category))
{
    setObjectName(QStringLiteral("wh-dashboard-tab"));
    render();
    spawn(load(), "load the warehouse dashboard");
}

// Equal inputs send no request, so the same filters can be passed again at no cost. The members
// are replaced before load() starts, because load() reads them and takes no arguments.
void WhDashboardTab::setInputs(QDate from, QDate to, std::optional<QString> category)
{
    if (from == m_from && to == m_to && category == m_category)
        return;
    m_from = from;
    m_to = to;
    m_category = std::move(category);
    spawn(load(), "load the warehouse dashboard");
}

QCoro::Task<> WhDashboardTab::reload()
{
    return load();
}

QCoro::Task<> WhDashboardTab::load()
{
    OrvApi *api = m_services.api;
    // The request holds copies of the filters and not the tab, so a filter that changes while the
    // request is under way cannot alter what this one asks for.
    const QDate from = m_from, to = m_to;
    const std::optional<QString> category = m_category;
    // The request and its task are locals: GCC 12 destroys a lambda written inside co_await twice.
    std::function<QCoro::Task<WhDashboard>()> request = [api, from, to, category] {
        return api->warehouseDashboard(from, to, category);
    };
    auto task = run(std::move(request), m_data);
    co_await std::move(task);
}

void WhDashboardTab::resizeEvent(QResizeEvent *event)
{
    WhTabBase::resizeEvent(event);
    const bool wide = event->size().width() >= 900;
    // Only crossing 900 changes the layout: going from 899 to 900 rebuilds the page, going from
    // 900 to 1200 does not. m_wide is set before render() because page() reads it.
    if (wide != m_wide && !isBusy() && !hasFailed()) {
        m_wide = wide;
        render();
    }
    // During a load or after a failure there is no page to rebuild, so the width is only noted
    // here and the next page() uses it.
    m_wide = wide;
}

QWidget *WhDashboardTab::page()
{
    const WhDashboard::Stock &stock = m_data.stock;
    const WhDashboard::Flow &flow = m_data.flow;
    const WhDashboard::Waste &waste = m_data.waste;
    // Gives a tile its colour only when there is something to point out: a low count of 0 has no
    // tone, a low count of 3 has Warning.
    const auto above = [](bool positive, Tone t) { return positive ? std::optional<Tone>(t) : std::nullopt; };
    const auto times = [](qint64 n) { return countText("wh.times", n, wh::n(double(n))); };
    std::vector<QWidget *> tiles = {
        wh::kpi("whd-value", whT("stockValue"), wh::n(stock.value)),
        wh::kpi("whd-mats", whT("materials"), wh::n(double(stock.materials)), std::nullopt,
                orv::tr("wh.inStock", {{"n", wh::n(double(stock.inStock))}})),
        wh::kpi("whd-low", whT("low"), wh::n(double(stock.low)), above(stock.low > 0, Tone::Warning)),
        wh::kpi("whd-zero", whT("zero"), wh::n(double(stock.zero)), above(stock.zero > 0, Tone::Danger)),
        wh::kpi("whd-in", whT("in"), wh::n(flow.in), Tone::Success, times(flow.inCount)),
        wh::kpi("whd-out", whT("out"), wh::n(flow.out), Tone::Danger, times(flow.outCount)),
        wh::kpi("whd-orders", whT("toOrders"), wh::n(flow.toOrders)),
        wh::kpi("whd-other", whT("otherOut"), wh::n(flow.otherOut), above(flow.otherOut.isPositive(), Tone::Warning)),
        wh::kpi("whd-wo", whT("writeoff"), wh::n(flow.writeoff), std::nullopt, times(flow.writeoffCount)),
        wh::kpi("whd-defect", whT("defect"), wh::n(flow.defect)),
        wh::kpi("whd-ret", whT("returned"), wh::n(flow.returned)),
        wh::kpi("whd-net", whT("netOut"), wh::n(flow.netOut)),
        wh::kpi("whd-waste", whT("wasteKg"), wh::q(waste.kg) + QStringLiteral(" kg")),
        wh::kpi("whd-waste-plan", whT("wastePlan"), wh::q(waste.planSheets) + u' ' + whT("sheets"), std::nullopt,
                countText("wh.orders", waste.planOrders, wh::n(double(waste.planOrders)))),
        wh::kpi("whd-plan-need", whT("planNeed"), wh::q(waste.planNeededSheets) + u' ' + whT("sheets")),
    };

    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kL);
    column->addWidget(wh::kpiRow(tiles));

    std::vector<WhDailyChart::Day> days;
    for (const WhDashboard::Day &d : m_data.daily)
        days.push_back({d.date, d.in.toDouble(), d.out.toDouble()});
    QWidget *daily = nullptr;
    if (days.empty()) {
        daily = new PlainLabel(whT("empty"), Tx::bodyMuted());
    } else {
        daily = new QWidget;
        auto *dc = lay::column(daily, Space::kM);
        auto *legend = new QHBoxLayout;
        legend->addWidget(new PlainLabel(QStringLiteral("■ ") + whT("kirim"), Tx::caption().withColor(Pal::accent())));
        legend->addWidget(new PlainLabel(QStringLiteral("■ ") + whT("chiqim"), Tx::caption().withColor(Pal::amber())));
        legend->addStretch(1);
        auto *readout = new PlainLabel(QString(), Tx::tnum(Tx::caption()));
        readout->setObjectName(QStringLiteral("wh-daily-readout"));
        legend->addWidget(readout);
        dc->addLayout(legend);
        auto *chart = new WhDailyChart(std::move(days), whT("kirim"), whT("chiqim"));
        // The label is the context object, so Qt ends the connection when either the label or the
        // chart is deleted, as both are when render() replaces the page. The label asks the chart
        // for its text at each change.
        QObject::connect(chart, &WhDailyChart::hoveredChanged, readout, [chart, readout] { readout->setText(chart->readout()); });
        dc->addWidget(chart);
    }
    column->addWidget(wh::card(whT("daily"), daily, QStringLiteral("whd-daily")));

    // The double is the bar's number only; the written sum is made from the Money itself, so the
    // conversion cannot change what the user reads.
    const auto materials = [](const std::vector<WhDashboard::Material> &rows) {
        std::vector<wh::BarItem> out;
        for (const WhDashboard::Material &r : rows)
            out.push_back({r.name, r.value.toDouble(), wh::q(r.qty) + u' ' + unitWord(r.unit), wh::n(r.value)});
        return out;
    };
    std::vector<wh::BarItem> categories;
    for (const WhDashboard::Category &r : m_data.byCategory)
        categories.push_back({r.name, r.out.toDouble(), whT("kirim") + u' ' + wh::n(r.in), wh::n(r.out)});
    // A user's bar is drawn from a count and not from money, so bars() gets a unit word for it
    // below, and both sums go into the descriptive text.
    std::vector<wh::BarItem> users;
    for (const WhDashboard::User &r : m_data.byUser)
        users.push_back({r.name, double(r.count),
                         whT("kirim") + u' ' + wh::n(r.in) + QStringLiteral(" · ") + whT("chiqim") + u' ' + wh::n(r.out)});
    QWidget *cards[] = {
        wh::card(whT("topOut"), wh::bars(materials(m_data.topOut), Tone::Warning, {}, whT("empty")),
                 QStringLiteral("whd-top-out")),
        wh::card(whT("topIn"), wh::bars(materials(m_data.topIn), Tone::Info, {}, whT("empty")),
                 QStringLiteral("whd-top-in")),
        wh::card(whT("byCat"), wh::bars(categories, Tone::Warning, {}, whT("empty")), QStringLiteral("whd-by-cat")),
        wh::card(whT("byUser"), wh::bars(users, Tone::Info, whT("pcs"), whT("empty")), QStringLiteral("whd-by-user")),
    };
    auto *grid = new QGridLayout;
    grid->setSpacing(Space::kL);
    // When wide, the cards run two to a row: card 2 goes to row 1, column 0, and card 3 to row 1,
    // column 1. When narrow, each card has its own row in column 0.
    for (int i = 0; i < 4; ++i) {
        if (m_wide)
            grid->addWidget(cards[i], i / 2, i % 2);
        else
            grid->addWidget(cards[i], i, 0);
    }
    // Equal stretch shares the width evenly between the two columns. Set in the narrow layout too,
    // it would hold room for a second column with nothing in it.
    if (m_wide) {
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    }
    column->addLayout(grid);
    column->addStretch(1);
    return whScroll(body, QStringLiteral("wh-dash"));
}

// ---- Products

WhProductsTab::WhProductsTab(Services &services, QString month, QString search, std::optional<QString> category,
                             bool monthChosen, QWidget *parent)
    : WhTabBase(services, parent)
    , m_month(std::move(month))
    , m_search(std::move(search))
    , m_category(std::move(category))
    , m_monthChosen(monthChosen)
{
    setObjectName(QStringLiteral("wh-products-tab"));
    render();
    spawn(load(), "load the stock ledger");
}

// monthChosen decides only whether the notice stands above the table and is not part of the query,
// so a change of it alone redraws what is already loaded. During a load even that is left out,
// since finished() redraws with the new value.
void WhProductsTab::setInputs(QString month, QString search, std::optional<QString> category, bool monthChosen)
{
    const bool changed = month != m_month || search != m_search || category != m_category;
    m_monthChosen = monthChosen;
    if (!changed) {
        if (!isBusy())
            render();
        return;
    }
    m_month = std::move(month);
    m_search = std::move(search);
    m_category = std::move(category);
    // A page number belongs to the old result: page 7 of a long list may not exist in a narrower
    // one.
    m_page = 1;
    spawn(load(), "load the stock ledger");
}

void WhProductsTab::step(int delta)
{
    // Only the lower end is held here; the upper end rests on whPager(), which gives the forward
    // button no handler on the last page. The number changes before the answer comes, so a retry
    // after a failure asks for the same new page.
    m_page = std::max(1, m_page + delta);
    spawn(load(), "load the stock ledger");
}

QCoro::Task<> WhProductsTab::reload()
{
    return load();
}

QCoro::Task<> WhProductsTab::load()
{
    OrvApi *api = m_services.api;
    WhLedgerQuery q;
    q.month = m_month;
    q.search = m_search;
    q.categoryId = m_category;
    q.page = m_page;
    // page() numbers its lines with the same 50, so the two must change together.
    q.perPage = 50;
    // The request and its task are locals: GCC 12 destroys a lambda written inside co_await twice.
    std::function<QCoro::Task<WhLedgerPage>()> request = [api, q] { return api->warehouseStockLedger(q); };
    auto task = run(std::move(request), m_data);
    co_await std::move(task);
}

namespace {

// A line of the ledger table: a material with its number on the page, or the month's totals.
struct WhLedgerLine
{
    WhLedgerRow row;
    // Runs on from page to page, starting at 1. On the totals line it stays 0 and is not shown,
    // since the first column writes the word for the total there.
    qint64 no = 0;
    bool total = false;
};

} // namespace

QWidget *WhProductsTab::page()
{
    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kS);
    if (!m_monthChosen) {
        auto *notice = new PlainLabel(whT("needMonth"), Tx::body().withColor(Pal::amber()));
        notice->setObjectName(QStringLiteral("whp-need-month"));
        notice->setWordWrap(true);
        column->addWidget(notice);
    }
    const std::vector<WhLedgerRow> &rows = m_data.rows;
    const int pageNo = m_page;
    if (rows.empty()) {
        auto *none = new PlainLabel(whT("empty"), Tx::bodyMuted());
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none, 1);
    } else {
        std::vector<WhLedgerLine> shown;
        // On page 3 the first line gets (3 - 1) * 50 + 0 + 1 = 101.
        for (std::size_t i = 0; i < rows.size(); ++i)
            shown.push_back({rows[i], qint64((pageNo - 1) * 50 + int(i) + 1), false});
        // The totals go through the table as one more line of the same type, so each column below
        // has to handle both kinds of line.
        shown.push_back({m_data.totals.value_or(WhLedgerRow()), 0, true});
        using Figure = std::function<QString(const WhLedgerRow &)>;
        // Makes the cell builder for one figure. The builder copies all it uses, because it is
        // moved away with the columns and must not depend on the locals of page().
        const auto numCell = [](Figure figure, bool qty, std::optional<Tone> tone, bool bold) {
            return [=](const WhLedgerLine &r) -> QWidget * {
                // Each material has its own unit, so a total of quantities would mean nothing;
                // only the money columns are totalled.
                if (r.total && qty)
                    return whCellText(QStringLiteral("—"), Tx::cellMuted(), Qt::AlignRight);
                TextStyle st = Tx::tnum(Tx::cell()).withColor(wh::toneColor(tone));
                if (!tone)
                    st = Tx::tnum(Tx::cell());
                if (bold || r.total)
                    st = st.withWeight(700);
                return whCellText(figure(r.row), st, Qt::AlignRight);
            };
        };
        const QString open = whT("open"), kirim = whT("kirim"), chiqim = whT("chiqim"), close = whT("close");
        const QString qty = whT("qty"), sum = whT("sum");
        // The columns share the width in the proportions of their base widths (120, 280, 96, then 86
        // and 118 for each quantity and amount; the row number and the unit keep theirs), so at any
        // width the table fits its place; a figure is never cut, and the name gives way first.
        std::vector<Col<WhLedgerLine>> cols;
        cols.push_back({.title = whT("num"),
                        .cell = [](const WhLedgerLine &r) {
                            return r.total ? whCellText(whT("total"), Tx::cell().withWeight(700))
                                           : whCellText(QString::number(r.no), Tx::tnum(Tx::cellMuted()), Qt::AlignCenter);
                        },
                        .width = 52});
        cols.push_back({.title = whT("code"),
                        .cell = [](const WhLedgerLine &r) { return whCellText(r.total ? QString() : r.row.code, Tx::cellMuted()); },
                        .flex = 120});
        cols.push_back({.title = whT("name"),
                        .cell = [](const WhLedgerLine &r) -> QWidget * {
                            if (r.total)
                                return new QWidget;
                            const bool low = r.row.isLow();
                            QString name = r.row.name;
                            if (low)
                                name += QStringLiteral("  · ") + whT("lowTag");
                            auto *w = whCellText(name, low ? Tx::cell().withWeight(600).withColor(Pal::amber())
                                                           : Tx::cell().withWeight(600));
                            if (low)
                                w->setObjectName(QStringLiteral("whp-low"));
                            return w;
                        },
                        .flex = 280,
                        .names = true});
        cols.push_back({.title = whT("unit"),
                        .cell =
                            [](const WhLedgerLine &r) {
                                return whCellText(r.total ? QString() : unitWord(r.row.unit), Tx::cellMuted(), Qt::AlignCenter);
                            },
                        .width = 64});
        cols.push_back({.title = whT("price"),
                        .cell = [](const WhLedgerLine &r) {
                            return whCellText(r.total ? QString() : wh::n(r.row.price), Tx::tnum(Tx::cell()), Qt::AlignRight);
                        },
                        .flex = 96,
                        .align = kAlignNumeric});
        // Four groups described once, so the loop below gives each the same pair of columns,
        // quantity first and then sum. Only the closing group is bold on ordinary lines; the
        // totals line is bold throughout.
        const struct
        {
            QString group;
            Figure q, s;
            std::optional<Tone> tone;
            bool bold;
        } groups[] = {{open, [](const WhLedgerRow &r) { return wh::q(r.openQty); },
                       [](const WhLedgerRow &r) { return wh::n(r.openSum); }, std::nullopt, false},
                      {kirim, [](const WhLedgerRow &r) { return wh::q(r.inQty); },
                       [](const WhLedgerRow &r) { return wh::n(r.inSum); }, Tone::Success, false},
                      {chiqim, [](const WhLedgerRow &r) { return wh::q(r.outQty); },
                       [](const WhLedgerRow &r) { return wh::n(r.outSum); }, Tone::Danger, false},
                      {close, [](const WhLedgerRow &r) { return wh::q(r.closeQty); },
                       [](const WhLedgerRow &r) { return wh::n(r.closeSum); }, std::nullopt, true}};
        std::vector<wh::ColumnGroup> titles;
        for (const auto &g : groups) {
            // The start index has to be read before the group's own columns are added. Five
            // columns stand before the groups, so they start at 5, 7, 9 and 11.
            titles.push_back({g.group, int(cols.size()), g.tone});
            cols.push_back({.title = qty, .cell = numCell(g.q, true, g.tone, g.bold), .flex = 86, .align = kAlignNumeric});
            cols.push_back({.title = sum, .cell = numCell(g.s, false, g.tone, g.bold), .flex = 118, .align = kAlignNumeric});
        }
        column->addWidget(wh::groupedTable<WhLedgerLine>(std::move(cols), std::move(shown), QStringLiteral("wh-ledger"), 36,
                                                         std::move(titles),
                                                         [](const WhLedgerLine &r) {
                                                             return r.total ? QStringLiteral("wh-ledger-total")
                                                                            : QStringLiteral("whp-row-") + QString::number(r.no);
                                                         }),
                          1);
    }
    // The footer stands outside the test for empty rows, so a page without lines still has its
    // pager and the user can step back from it.
    auto *footer = new QHBoxLayout;
    const WhPageMeta &meta = m_data.meta;
    QString count = countText("wh.count", meta.total.value_or(0));
    if (meta.activeCount)
        count += QStringLiteral(" · ") + orv::tr("wh.moving", {{"n", wh::n(double(*meta.activeCount))}});
    auto *countLabel = new PlainLabel(count, Tx::bodyMuted());
    countLabel->setWordWrap(false);
    countLabel->setObjectName(QStringLiteral("whp-count"));
    footer->addWidget(countLabel);
    footer->addStretch(1);
    footer->addWidget(whPager(m_page, meta.totalPages, QStringLiteral("whp"), [this](int d) { step(d); }));
    column->addLayout(footer);
    return body;
}

// ---- Orders usage

WhOrdersTab::WhOrdersTab(Services &services, QDate from, QDate to, QString search, QWidget *parent)
    : WhTabBase(services, parent)
    , m_from(from)
    , m_to(to)
    , m_search(std::move(search))
{
    setObjectName(QStringLiteral("wh-orders-tab"));
    render();
    spawn(load(), "load the orders usage");
}

void WhOrdersTab::setInputs(QDate from, QDate to, QString search)
{
    if (from == m_from && to == m_to && search == m_search)
        return;
    m_from = from;
    m_to = to;
    m_search = std::move(search);
    m_page = 1;
    // The chosen order may not be in the new list, so its panel goes with the old one. drop()
    // keeps an answer still on its way from filling m_detail afterwards.
    m_selected.reset();
    m_detail.reset();
    m_detailLoads.drop();
    spawn(load(), "load the orders usage");
}

// Unlike setInputs(), paging keeps the chosen order: the panel draws from the copy in m_selected
// and not from the loaded rows, so it stays open while the list shows a page without that order.
void WhOrdersTab::step(int delta)
{
    m_page = std::max(1, m_page + delta);
    spawn(load(), "load the orders usage");
}

QCoro::Task<> WhOrdersTab::reload()
{
    return load();
}

QCoro::Task<> WhOrdersTab::load()
{
    OrvApi *api = m_services.api;
    const QDate from = m_from, to = m_to;
    const QString search = m_search;
    const int page = m_page;
    // The request and its task are locals: GCC 12 destroys a lambda written inside co_await twice.
    std::function<QCoro::Task<WhOrdersUsage>()> request = [api, from, to, search, page] {
        return api->warehouseOrdersUsage(from, to, search, page);
    };
    auto task = run(std::move(request), m_data);
    co_await std::move(task);
}

namespace {

// The movements of one order; an order whose detail could not be read shows none.
QCoro::Task<WhOrderDetail> whOrderDetail(OrvApi *api, qint64 orderId)
{
    // A failure becomes an empty detail instead of an exception, so m_detail still gets a value
    // and the panel's spinner gives way to the text for no movements, with the order list left in
    // view. This is why show() can pass an error handler that does nothing.
    try {
        auto task = api->warehouseOrderUsage(orderId);
        co_return co_await std::move(task);
    } catch (const std::exception &) {
    }
    co_return WhOrderDetail();
}

} // namespace

// The row is taken by value because a coroutine keeps its parameters across a wait, while a
// reference into the table's rows could be dead once render() has replaced the table.
QCoro::Task<> WhOrdersTab::show(WhOrderUsageRow row)
{
    const qint64 id = row.orderId;
    m_selected = std::move(row);
    m_detail.reset();
    OrvApi *api = m_services.api;
    // Another order chosen, or the panel closed, meanwhile: the runner drops this answer as no one's.
    std::function<QCoro::Task<WhOrderDetail>()> request = [api, id] { return whOrderDetail(api, id); };
    // This first draw marks the row and opens the panel with the figures from the list and a
    // spinner. Had m_detail not been reset above, the movements of the previous order would stand
    // under the new number until the answer came.
    render();
    auto task = m_detailLoads.run(
        std::move(request),
        [this](WhOrderDetail detail) {
            // The detail is stored and not written straight into the panel, so if the list itself
            // is loading at this moment the busy view stays, and the next page() finds the detail
            // waiting.
            m_detail = std::move(detail);
            render();
        },
        [](const std::exception_ptr &) {});
    co_await std::move(task);
}

// Runs from a button inside the panel that render() is about to replace. Without drop(), a late
// answer would fill m_detail and redraw the tab for an order that is no longer chosen.
void WhOrdersTab::closePanel()
{
    m_selected.reset();
    m_detail.reset();
    m_detailLoads.drop();
    render();
}

QWidget *WhOrdersTab::page()
{
    const WhOrdersUsage::Totals &totals = m_data.totals;
    const qint64 count = m_data.unlinkedCount;
    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kM);
    const QString sheets = u' ' + whT("sheets");
    column->addWidget(wh::kpiRow({
        wh::kpi("who-k1", whT("k.planNeed"), wh::q(totals.planNeeded) + sheets),
        wh::kpi("who-k2", whT("k.planWaste"), wh::q(totals.planWaste) + sheets),
        wh::kpi("who-k3", whT("k.out"), wh::n(totals.outValue), Tone::Danger),
        wh::kpi("who-k4", whT("k.ret"), wh::n(totals.returnedValue)),
        wh::kpi("who-k5", whT("k.waste"), wh::q(totals.wasteKg) + QStringLiteral(" kg")),
        wh::kpi("who-k6", whT("k.unlinked"), wh::n(m_data.unlinkedValue),
                m_data.unlinkedValue.isPositive() ? std::optional<Tone>(Tone::Warning) : std::nullopt,
                countText("wh.times", count)),
    }));
    // The note depends on the count, while the tile above takes its warning colour from the value,
    // so unlinked movements worth nothing still bring the note.
    if (count >= 1) {
        auto *note = new PlainLabel(countText("wh.unlinkedNote", count), Tx::body().withColor(Pal::amber()));
        note->setObjectName(QStringLiteral("who-unlinked-note"));
        note->setWordWrap(true);
        column->addWidget(note);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(Space::kL);
    const std::vector<WhOrderUsageRow> &rows = m_data.rows;
    if (rows.empty()) {
        auto *none = new PlainLabel(whT("noOrders"), Tx::bodyMuted());
        none->setAlignment(Qt::AlignCenter);
        none->setObjectName(QStringLiteral("who-none"));
        row->addWidget(none, 1);
    } else {
        using Row = WhOrderUsageRow;
        const QString dash = QStringLiteral("—");
        const auto num = [](const QString &t) { return whCellText(t, Tx::tnum(Tx::cell()), Qt::AlignRight); };
        const auto orDash = [dash](const QString &t) { return t.isEmpty() ? dash : t; };
        std::vector<Col<Row>> cols;
        cols.push_back({.title = whT("o.order"),
                        .cell = [](const Row &r) { return whCellText(r.number, Tx::cell().withWeight(700)); },
                        .width = 160});
        cols.push_back({.title = whT("o.customer"),
                        .cell = [orDash](const Row &r) { return whCellText(orDash(r.customer), Tx::cell()); },
                        .width = 200});
        cols.push_back({.title = whT("o.material"),
                        .cell = [orDash](const Row &r) { return whCellText(orDash(r.plan.material), Tx::cell()); },
                        .width = 200});
        // The plan and fact columns test whether there is a plan or a fact at all, and not whether
        // the figure is zero: a planned 0 is written "0" and only a missing plan gives the dash.
        cols.push_back({.title = whT("o.planNeed"),
                        .cell = [=](const Row &r) { return num(r.hasPlan() ? wh::q(r.plan.neededSheets) : dash); },
                        .width = 110, .align = kAlignNumeric});
        // With 2.5 sheets and 12.5 percent the cell reads "2,5 (12,5%)".
        cols.push_back({.title = whT("o.planWaste"),
                        .cell = [=](const Row &r) {
                            return num(r.hasPlan() ? wh::q(r.plan.wasteSheets) + QStringLiteral(" (") +
                                                         wh::q(r.plan.wastePercent) + QStringLiteral("%)")
                                                   : dash);
                        },
                        .width = 130, .align = kAlignNumeric});
        cols.push_back({.title = whT("o.planTotal"),
                        .cell = [=](const Row &r) { return num(r.hasPlan() ? wh::q(r.plan.totalSheets) : dash); },
                        .width = 110, .align = kAlignNumeric});
        cols.push_back({.title = whT("o.fact"),
                        .cell = [=](const Row &r) { return num(r.hasFact() ? wh::q(r.fact.netQty) : dash); },
                        .width = 110, .align = kAlignNumeric});
        cols.push_back({.title = whT("o.diff"),
                        .cell = [dash](const Row &r) -> QWidget * {
                            if (!r.diffSheets)
                                return whCellText(dash, Tx::cellMuted(), Qt::AlignRight);
                            // The sign decides the look: 1.5 is written "+1,5" in bold and in the
                            // negative colour, while 0 and -2 are written "0" and "−2" in the
                            // positive one. The plus is added here because q() writes only a
                            // minus.
                            const double x = *r.diffSheets;
                            if (x > 0)
                                return whCellText(u'+' + wh::q(x), Tx::tnum(Tx::cell()).withWeight(700).withColor(Pal::negativeText()),
                                                  Qt::AlignRight);
                            return whCellText(wh::q(x), Tx::tnum(Tx::cell()).withColor(Pal::positiveText()), Qt::AlignRight);
                        },
                        .width = 110, .align = kAlignNumeric});
        cols.push_back({.title = whT("o.factSum"),
                        .cell = [=](const Row &r) { return num(r.hasFact() ? wh::n(r.fact.netValue) : dash); },
                        .width = 130, .align = kAlignNumeric});
        // The test is on the number of waste records and not on the weight, so an order whose
        // records add up to 0 kg shows "0", and one without records shows the dash.
        cols.push_back({.title = whT("o.wasteKg"),
                        .cell = [=](const Row &r) { return num(r.fact.wasteRecords > 0 ? wh::q(r.fact.wasteKg) : dash); },
                        .width = 100, .align = kAlignNumeric});
        // The press handler holds the tab weakly, so a press that arrives after the tab is gone
        // starts nothing.
        QPointer<WhOrdersTab> self(this);
        // The last function compares against a copy of the choice taken while this page is built,
        // so the mark moves only with a new render(), which show() and closePanel() both call.
        // Rows are matched by their id text and not by position, so the mark is right again when
        // the user pages back to the order.
        row->addWidget(wh::table<Row>(
                           std::move(cols), rows, QStringLiteral("who-table"), 44,
                           [self](const Row &r) {
                               if (self)
                                   spawn(self->show(r), "open an order's usage");
                           },
                           [](const Row &r) { return QStringLiteral("who-row-") + r.orderIdText; },
                           [chosen = m_selected](const Row &r) {
                               return chosen && chosen->orderIdText == r.orderIdText;
                           }),
                       1);
    }
    if (m_selected)
        row->addWidget(panel());
    column->addLayout(row, 1);
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(whPager(m_page, m_data.meta.totalPages, QStringLiteral("who"), [this](int d) { step(d); }));
    column->addLayout(footer);
    return body;
}

// Needs m_selected to hold a value, which page() tests before the call. The tiles and the material
// line come from the list's own row and are there at once; only the movements wait for m_detail.
QWidget *WhOrdersTab::panel()
{
    const WhOrderUsageRow &row = *m_selected;
    const WhOrderUsageRow::Plan &plan = row.plan;
    const WhOrderUsageRow::Fact &fact = row.fact;
    const bool hasPlan = row.hasPlan();
    const bool hasFact = row.hasFact();
    const QString dash = QStringLiteral("—");
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(new PlainLabel(row.number + QStringLiteral(" — ") + whT("detail"), Tx::bodyStrong()), 1);
    header->addWidget(new IconBtn(Glyph::Close, whT("close_"), {.key = QStringLiteral("who-close"), .onPressed = [this] {
                                                                     closePanel();
                                                                 }}));
    column->addLayout(header);
    auto *tiles = new QGridLayout;
    tiles->setSpacing(Space::kM);
    // Two tiles side by side inside the 440-wide panel.
    const int w = 190;
    tiles->addWidget(wh::kpi("who-p-total", whT("o.planTotal"), hasPlan ? wh::q(plan.totalSheets) : dash,
                             std::nullopt, {}, w), 0, 0);
    tiles->addWidget(wh::kpi("who-p-waste", whT("o.planWaste"),
                             hasPlan ? wh::q(plan.wasteSheets) + u' ' + whT("sheets") : dash, std::nullopt, {}, w),
                     0, 1);
    tiles->addWidget(wh::kpi("who-f-net", whT("o.fact"), hasFact ? wh::q(fact.netQty) : dash, Tone::Danger, {}, w),
                     1, 0);
    tiles->addWidget(wh::kpi("who-f-sum", whT("o.factSum"), wh::n(fact.netValue), std::nullopt, {}, w), 1, 1);
    column->addLayout(tiles);
    QString line = plan.material;
    if (line.isEmpty())
        line = dash;
    if (plan.perSheet)
        line += QStringLiteral(" · ") + countText("wh.perSheet", qint64(*plan.perSheet), plan.perSheetText);
    line += QStringLiteral(" · ") + whT("planCost") + u' ' + wh::n(plan.cost);
    auto *material = new PlainLabel(line, Tx::bodyMuted());
    material->setWordWrap(true);
    column->addWidget(material);
    column->addWidget(new PlainLabel(whT("moves"), Tx::bodyStrong()));
    // No value means the answer has not come yet. A value without movements means there is nothing
    // to list, either because the order has none or because its detail could not be read.
    if (!m_detail) {
        column->addWidget(new Spinner(20), 0, Qt::AlignCenter);
    } else {
        const std::vector<WhOrderDetail::Move> &moves = m_detail->movements;
        if (moves.empty()) {
            auto *none = new PlainLabel(whT("noMoves"), Tx::bodyMuted());
            none->setObjectName(QStringLiteral("who-no-moves"));
            column->addWidget(none);
        }
        for (const WhOrderDetail::Move &m : moves) {
            auto *r = new QHBoxLayout;
            auto *left = new QVBoxLayout;
            left->setSpacing(0);
            left->addWidget(new PlainLabel(m.name, Tx::cell().withWeight(700)));
            QString sub = m.at.isValid() ? Fmt::dateTime(firmClock(m.at)) : dash;
            sub += QStringLiteral(" · ") + orv::tr(("wh.d." + m.direction).toStdString());
            if (m.by)
                sub += QStringLiteral(" · ") + *m.by;
            left->addWidget(new PlainLabel(sub, Tx::caption()));
            r->addLayout(left, 1);
            auto *right = new QVBoxLayout;
            right->setSpacing(0);
            right->addWidget(whCellText(wh::q(m.qty) + u' ' + m.unit, Tx::tnum(Tx::cell()).withWeight(700), Qt::AlignRight));
            right->addWidget(whCellText(wh::n(m.value), Tx::tnum(Tx::caption()), Qt::AlignRight));
            r->addLayout(right);
            column->addLayout(r);
        }
    }
    column->addStretch(1);
    // The scroll area sits inside the panel, so a long list of movements scrolls by itself and the
    // table beside it keeps its place. The fixed width below leaves the rest of the row to that
    // table.
    auto *p = new Panel(whScroll(box, QStringLiteral("who-panel-scroll")));
    p->setObjectName(QStringLiteral("who-panel"));
    p->setFixedWidth(440);
    return p;
}

} // namespace orv
