#include "screens/stock/wh_tabs.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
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

// The number of pages of a meta object: total_pages cut to a whole number, 1 to 9999.
int whPages(const Json &meta)
{
    return int(std::clamp(std::trunc(wh::d(jr::at(meta, "total_pages"))), 1.0, 9999.0));
}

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

WhTabBase::WhTabBase(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    m_column = lay::column(this);
}

namespace {

// The answer's "data", which must be an object; the answer of a page that is not one is unreadable.
QCoro::Task<Json> whTabData(std::function<QCoro::Task<Json>()> request)
{
    auto task = request();
    const Json answer = co_await std::move(task);
    const Json &data = jr::at(answer, "data");
    if (!data.is_object())
        throw ApiError(QStringLiteral("BAD_RESPONSE"), QString());
    co_return data;
}

} // namespace

QCoro::Task<> WhTabBase::run(std::function<QCoro::Task<Json>()> request)
{
    m_busy = true;
    m_failure = nullptr;
    render();
    // The request and its task are locals: GCC 12 destroys a lambda written inside co_await twice.
    std::function<QCoro::Task<Json>()> load = [request = std::move(request)] { return whTabData(request); };
    auto task = m_loads.run(
        std::move(load),
        [this](Json data) {
            m_busy = false;
            m_data = std::move(data);
            render();
        },
        [this](std::exception_ptr failure) {
            m_busy = false;
            m_failure = std::move(failure);
            render();
        });
    co_await std::move(task);
}

void WhTabBase::render()
{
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
    const QDate from = m_from, to = m_to;
    const std::optional<QString> category = m_category;
    // The request and its task are locals: GCC 12 destroys a lambda written inside co_await twice.
    std::function<QCoro::Task<Json>()> request = [api, from, to, category] { return api->warehouseDashboard(from, to, category); };
    auto task = run(std::move(request));
    co_await std::move(task);
}

void WhDashboardTab::resizeEvent(QResizeEvent *event)
{
    WhTabBase::resizeEvent(event);
    const bool wide = event->size().width() >= 900;
    if (wide != m_wide && !isBusy() && !hasFailed()) {
        m_wide = wide;
        render();
    }
    m_wide = wide;
}

QWidget *WhDashboardTab::page()
{
    const Json &stock = wh::obj(m_data, "stock");
    const Json &flow = wh::obj(m_data, "flow");
    const Json &waste = wh::obj(m_data, "waste");
    const auto above = [](const Json &o, const char *k, Tone t) -> std::optional<Tone> {
        return wh::d(jr::at(o, k)) > 0 ? std::optional<Tone>(t) : std::nullopt;
    };
    const auto times = [](const Json &o, const char *k) {
        return countText("wh.times", qint64(wh::d(jr::at(o, k))), wh::n(jr::at(o, k)));
    };
    std::vector<QWidget *> tiles = {
        wh::kpi("whd-value", whT("stockValue"), wh::n(jr::at(stock, "value"))),
        wh::kpi("whd-mats", whT("materials"), wh::n(jr::at(stock, "materials")), std::nullopt,
                orv::tr("wh.inStock", {{"n", wh::n(jr::at(stock, "in_stock"))}})),
        wh::kpi("whd-low", whT("low"), wh::n(jr::at(stock, "low")), above(stock, "low", Tone::Warning)),
        wh::kpi("whd-zero", whT("zero"), wh::n(jr::at(stock, "zero")), above(stock, "zero", Tone::Danger)),
        wh::kpi("whd-in", whT("in"), wh::n(jr::at(flow, "in")), Tone::Success, times(flow, "in_count")),
        wh::kpi("whd-out", whT("out"), wh::n(jr::at(flow, "out")), Tone::Danger, times(flow, "out_count")),
        wh::kpi("whd-orders", whT("toOrders"), wh::n(jr::at(flow, "to_orders"))),
        wh::kpi("whd-other", whT("otherOut"), wh::n(jr::at(flow, "other_out")), above(flow, "other_out", Tone::Warning)),
        wh::kpi("whd-wo", whT("writeoff"), wh::n(jr::at(flow, "writeoff")), std::nullopt, times(flow, "writeoff_count")),
        wh::kpi("whd-defect", whT("defect"), wh::n(jr::at(flow, "defect"))),
        wh::kpi("whd-ret", whT("returned"), wh::n(jr::at(flow, "returned"))),
        wh::kpi("whd-net", whT("netOut"), wh::n(jr::at(flow, "net_out"))),
        wh::kpi("whd-waste", whT("wasteKg"), wh::q(jr::at(waste, "kg")) + QStringLiteral(" kg")),
        wh::kpi("whd-waste-plan", whT("wastePlan"), wh::q(jr::at(waste, "plan_sheets")) + u' ' + whT("sheets"),
                std::nullopt,
                countText("wh.orders", qint64(wh::d(jr::at(waste, "plan_orders"))), wh::n(jr::at(waste, "plan_orders")))),
        wh::kpi("whd-plan-need", whT("planNeed"), wh::q(jr::at(waste, "plan_needed_sheets")) + u' ' + whT("sheets")),
    };

    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kL);
    column->addWidget(wh::kpiRow(tiles));

    std::vector<WhDailyChart::Day> days;
    for (const Json &d : wh::list(m_data, "daily"))
        days.push_back({wh::text(jr::at(d, "date")), wh::d(jr::at(d, "in")), wh::d(jr::at(d, "out"))});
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
        QObject::connect(chart, &WhDailyChart::hoveredChanged, readout, [chart, readout] { readout->setText(chart->readout()); });
        dc->addWidget(chart);
    }
    column->addWidget(wh::card(whT("daily"), daily, QStringLiteral("whd-daily")));

    const auto items = [](const std::vector<Json> &rows, const char *valueKey, const std::function<QString(const Json &)> &second) {
        std::vector<wh::BarItem> out;
        for (const Json &r : rows)
            out.push_back({wh::text(jr::at(r, "name")), wh::d(jr::at(r, valueKey)), second(r)});
        return out;
    };
    const auto qtyUnit = [](const Json &r) {
        return wh::q(jr::at(r, "qty")) + u' ' + unitWord(wh::text(jr::at(r, "unit")));
    };
    QWidget *cards[] = {
        wh::card(whT("topOut"), wh::bars(items(wh::list(m_data, "top_out"), "value", qtyUnit), Tone::Warning, {}, whT("empty")),
                 QStringLiteral("whd-top-out")),
        wh::card(whT("topIn"), wh::bars(items(wh::list(m_data, "top_in"), "value", qtyUnit), Tone::Info, {}, whT("empty")),
                 QStringLiteral("whd-top-in")),
        wh::card(whT("byCat"),
                 wh::bars(items(wh::list(m_data, "by_category"), "out",
                                [](const Json &r) { return whT("kirim") + u' ' + wh::n(jr::at(r, "in")); }),
                          Tone::Warning, {}, whT("empty")),
                 QStringLiteral("whd-by-cat")),
        wh::card(whT("byUser"),
                 wh::bars(items(wh::list(m_data, "by_user"), "count",
                                [](const Json &r) {
                                    return whT("kirim") + u' ' + wh::n(jr::at(r, "in")) + QStringLiteral(" · ") + whT("chiqim") +
                                           u' ' + wh::n(jr::at(r, "out"));
                                }),
                          Tone::Info, whT("pcs"), whT("empty")),
                 QStringLiteral("whd-by-user")),
    };
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    for (int i = 0; i < 4; ++i) {
        if (m_wide)
            grid->addWidget(cards[i], i / 2, i % 2);
        else
            grid->addWidget(cards[i], i, 0);
    }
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
    m_page = 1;
    spawn(load(), "load the stock ledger");
}

void WhProductsTab::step(int delta)
{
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
    q.perPage = 50;
    // The request and its task are locals: GCC 12 destroys a lambda written inside co_await twice.
    std::function<QCoro::Task<Json>()> request = [api, q] { return api->warehouseStockLedger(q); };
    auto task = run(std::move(request));
    co_await std::move(task);
}

bool WhProductsTab::isLow(const Json &row)
{
    const double min = wh::d(jr::at(row, "min_stock"));
    return min > 0 && wh::d(jr::at(row, "close_q")) <= min;
}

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
    const std::vector<Json> rows = wh::list(m_data, "rows");
    const Json &totals = wh::obj(m_data, "totals");
    const Json &meta = wh::obj(m_data, "meta");
    const int pageNo = m_page;
    if (rows.empty()) {
        auto *none = new PlainLabel(whT("empty"), Tx::bodyMuted());
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none, 1);
    } else {
        std::vector<Json> shown;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Json r = rows[i];
            r["__no"] = qint64((pageNo - 1) * 50 + int(i) + 1);
            shown.push_back(std::move(r));
        }
        Json total = totals;
        total["__total"] = true;
        shown.push_back(std::move(total));
        const auto isTotal = [](const Json &r) { return jr::at(r, "__total").is_boolean(); };
        const auto numCell = [isTotal](const char *key, bool qty, std::optional<Tone> tone, bool bold) {
            return [=](const Json &r) -> QWidget * {
                if (isTotal(r) && qty)
                    return whCellText(QStringLiteral("—"), Tx::cellMuted(), Qt::AlignRight);
                TextStyle st = Tx::tnum(Tx::cell()).withColor(wh::toneColor(tone));
                if (!tone)
                    st = Tx::tnum(Tx::cell());
                if (bold || isTotal(r))
                    st = st.withWeight(700);
                const Json &v = jr::at(r, key);
                return whCellText(qty ? wh::q(v) : wh::n(v), st, Qt::AlignRight);
            };
        };
        const QString open = whT("open"), kirim = whT("kirim"), chiqim = whT("chiqim"), close = whT("close");
        const QString qty = whT("qty"), sum = whT("sum");
        // The columns share the width in the proportions of their base widths (120, 280, 96, then 86
        // and 118 for each quantity and amount; the row number and the unit keep theirs), so at any
        // width the table fits its place; a figure is never cut, and the name gives way first.
        std::vector<Col<Json>> cols;
        cols.push_back({.title = whT("num"),
                        .cell = [isTotal](const Json &r) {
                            return isTotal(r) ? whCellText(whT("total"), Tx::cell().withWeight(700))
                                              : whCellText(wh::text(jr::at(r, "__no")), Tx::tnum(Tx::cellMuted()), Qt::AlignCenter);
                        },
                        .width = 52});
        cols.push_back({.title = whT("code"),
                        .cell = [isTotal](const Json &r) {
                            return whCellText(isTotal(r) ? QString() : wh::text(jr::at(r, "code")), Tx::cellMuted());
                        },
                        .flex = 120});
        cols.push_back({.title = whT("name"),
                        .cell = [isTotal](const Json &r) -> QWidget * {
                            if (isTotal(r))
                                return new QWidget;
                            const bool low = WhProductsTab::isLow(r);
                            QString name = wh::text(jr::at(r, "name"));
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
                            [isTotal](const Json &r) {
                                return whCellText(isTotal(r) ? QString()
                                                             : unitWord(wh::text(jr::at(r, "unit"))),
                                                  Tx::cellMuted(), Qt::AlignCenter);
                            },
                        .width = 64});
        cols.push_back({.title = whT("price"),
                        .cell = [isTotal](const Json &r) {
                            return whCellText(isTotal(r) ? QString() : wh::n(jr::at(r, "price")), Tx::tnum(Tx::cell()), Qt::AlignRight);
                        },
                        .flex = 96,
                        .align = kAlignNumeric});
        const struct
        {
            QString group;
            const char *q, *s;
            std::optional<Tone> tone;
            bool bold;
        } groups[] = {{open, "open_q", "open_s", std::nullopt, false},
                      {kirim, "in_q", "in_s", Tone::Success, false},
                      {chiqim, "out_q", "out_s", Tone::Danger, false},
                      {close, "close_q", "close_s", std::nullopt, true}};
        std::vector<wh::ColumnGroup> titles;
        for (const auto &g : groups) {
            titles.push_back({g.group, int(cols.size()), g.tone});
            cols.push_back({.title = qty, .cell = numCell(g.q, true, g.tone, g.bold), .flex = 86, .align = kAlignNumeric});
            cols.push_back({.title = sum, .cell = numCell(g.s, false, g.tone, g.bold), .flex = 118, .align = kAlignNumeric});
        }
        column->addWidget(wh::groupedTable(std::move(cols), std::move(shown), QStringLiteral("wh-ledger"), 36,
                                           std::move(titles),
                                           [isTotal](const Json &r) {
                                               return isTotal(r) ? QStringLiteral("wh-ledger-total")
                                                                 : QStringLiteral("whp-row-") + wh::text(jr::at(r, "__no"));
                                           }),
                          1);
    }
    auto *footer = new QHBoxLayout;
    QString count = countText("wh.count", qint64(std::trunc(wh::d(jr::at(meta, "total")))));
    if (!jr::at(meta, "active_count").is_null())
        count += QStringLiteral(" · ") + orv::tr("wh.moving", {{"n", wh::n(jr::at(meta, "active_count"))}});
    auto *countLabel = new PlainLabel(count, Tx::bodyMuted());
    countLabel->setWordWrap(false);
    countLabel->setObjectName(QStringLiteral("whp-count"));
    footer->addWidget(countLabel);
    footer->addStretch(1);
    footer->addWidget(whPager(m_page, whPages(meta), QStringLiteral("whp"), [this](int d) { step(d); }));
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
    m_selected.reset();
    m_detail.reset();
    m_detailLoads.drop();
    spawn(load(), "load the orders usage");
}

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
    std::function<QCoro::Task<Json>()> request = [api, from, to, search, page] { return api->warehouseOrdersUsage(from, to, search, page); };
    auto task = run(std::move(request));
    co_await std::move(task);
}

namespace {

// The movements and waste of one order; an answer without a readable detail counts as empty.
QCoro::Task<Json> whOrderDetail(OrvApi *api, qint64 orderId)
{
    Json empty = Json::object();
    empty["movements"] = Json::array();
    empty["waste"] = Json::array();
    try {
        auto task = api->warehouseOrderUsage(orderId);
        const Json answer = co_await std::move(task);
        const Json &data = jr::at(answer, "data");
        if (data.is_object())
            co_return data;
    } catch (const std::exception &) {
    }
    co_return empty;
}

} // namespace

QCoro::Task<> WhOrdersTab::show(Json row)
{
    m_selected = row;
    m_detail.reset();
    OrvApi *api = m_services.api;
    const qint64 id = jr::i(jr::at(row, "order_id"), 0);
    // Another order chosen, or the panel closed, meanwhile: the runner drops this answer as no one's.
    std::function<QCoro::Task<Json>()> request = [api, id] { return whOrderDetail(api, id); };
    render();
    auto task = m_detailLoads.run(
        std::move(request),
        [this](Json detail) {
            m_detail = std::move(detail);
            render();
        },
        [](const std::exception_ptr &) {});
    co_await std::move(task);
}

void WhOrdersTab::closePanel()
{
    m_selected.reset();
    m_detail.reset();
    m_detailLoads.drop();
    render();
}

QWidget *WhOrdersTab::page()
{
    const Json &totals = wh::obj(m_data, "totals");
    const Json &unlinked = wh::obj(m_data, "unlinked_out");
    const qint64 count = qint64(std::trunc(wh::d(jr::at(unlinked, "count"))));
    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kM);
    const QString sheets = u' ' + whT("sheets");
    column->addWidget(wh::kpiRow({
        wh::kpi("who-k1", whT("k.planNeed"), wh::q(jr::at(totals, "plan_needed")) + sheets),
        wh::kpi("who-k2", whT("k.planWaste"), wh::q(jr::at(totals, "plan_waste")) + sheets),
        wh::kpi("who-k3", whT("k.out"), wh::n(jr::at(totals, "out_value")), Tone::Danger),
        wh::kpi("who-k4", whT("k.ret"), wh::n(jr::at(totals, "returned_value"))),
        wh::kpi("who-k5", whT("k.waste"), wh::q(jr::at(totals, "waste_kg")) + QStringLiteral(" kg")),
        wh::kpi("who-k6", whT("k.unlinked"), wh::n(jr::at(unlinked, "value")),
                wh::d(jr::at(unlinked, "value")) > 0 ? std::optional<Tone>(Tone::Warning) : std::nullopt,
                countText("wh.times", count)),
    }));
    if (count >= 1) {
        auto *note = new PlainLabel(countText("wh.unlinkedNote", count), Tx::body().withColor(Pal::amber()));
        note->setObjectName(QStringLiteral("who-unlinked-note"));
        note->setWordWrap(true);
        column->addWidget(note);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    const std::vector<Json> rows = wh::list(m_data, "rows");
    if (rows.empty()) {
        auto *none = new PlainLabel(whT("noOrders"), Tx::bodyMuted());
        none->setAlignment(Qt::AlignCenter);
        none->setObjectName(QStringLiteral("who-none"));
        row->addWidget(none, 1);
    } else {
        const auto hasPlan = [](const Json &r) { return wh::d(jr::at(wh::obj(r, "plan"), "total_sheets")) > 0; };
        const auto hasFact = [](const Json &r) { return wh::d(jr::at(wh::obj(r, "fact"), "movements")) > 0; };
        const QString dash = QStringLiteral("—");
        const auto num = [](const QString &t) { return whCellText(t, Tx::tnum(Tx::cell()), Qt::AlignRight); };
        std::vector<Col<Json>> cols;
        cols.push_back({.title = whT("o.order"),
                        .cell = [](const Json &r) { return whCellText(wh::text(jr::at(r, "number")), Tx::cell().withWeight(700)); },
                        .width = 160});
        cols.push_back({.title = whT("o.customer"),
                        .cell = [dash](const Json &r) {
                            const QString c = wh::text(jr::at(r, "customer"));
                            return whCellText(c.isEmpty() ? dash : c, Tx::cell());
                        },
                        .width = 200});
        cols.push_back({.title = whT("o.material"),
                        .cell = [dash](const Json &r) {
                            const QString m = wh::text(jr::at(wh::obj(r, "plan"), "material"));
                            return whCellText(m.isEmpty() ? dash : m, Tx::cell());
                        },
                        .width = 200});
        cols.push_back({.title = whT("o.planNeed"),
                        .cell = [=](const Json &r) { return num(hasPlan(r) ? wh::q(jr::at(wh::obj(r, "plan"), "needed_sheets")) : dash); },
                        .width = 110, .align = kAlignNumeric});
        cols.push_back({.title = whT("o.planWaste"),
                        .cell = [=](const Json &r) {
                            const Json &p = wh::obj(r, "plan");
                            return num(hasPlan(r) ? wh::q(jr::at(p, "waste_sheets")) + QStringLiteral(" (") +
                                                        wh::q(jr::at(p, "waste_percent")) + QStringLiteral("%)")
                                                  : dash);
                        },
                        .width = 130, .align = kAlignNumeric});
        cols.push_back({.title = whT("o.planTotal"),
                        .cell = [=](const Json &r) { return num(hasPlan(r) ? wh::q(jr::at(wh::obj(r, "plan"), "total_sheets")) : dash); },
                        .width = 110, .align = kAlignNumeric});
        cols.push_back({.title = whT("o.fact"),
                        .cell = [=](const Json &r) { return num(hasFact(r) ? wh::q(jr::at(wh::obj(r, "fact"), "net_qty")) : dash); },
                        .width = 110, .align = kAlignNumeric});
        cols.push_back({.title = whT("o.diff"),
                        .cell = [dash](const Json &r) -> QWidget * {
                            const Json &v = jr::at(r, "diff_sheets");
                            if (v.is_null())
                                return whCellText(dash, Tx::cellMuted(), Qt::AlignRight);
                            const double x = wh::d(v);
                            if (x > 0)
                                return whCellText(u'+' + wh::q(x), Tx::tnum(Tx::cell()).withWeight(700).withColor(Pal::negativeText()),
                                                  Qt::AlignRight);
                            return whCellText(wh::q(x), Tx::tnum(Tx::cell()).withColor(Pal::positiveText()), Qt::AlignRight);
                        },
                        .width = 110, .align = kAlignNumeric});
        cols.push_back({.title = whT("o.factSum"),
                        .cell = [=](const Json &r) { return num(hasFact(r) ? wh::n(jr::at(wh::obj(r, "fact"), "net_value")) : dash); },
                        .width = 130, .align = kAlignNumeric});
        cols.push_back({.title = whT("o.wasteKg"),
                        .cell = [=](const Json &r) {
                            const Json &f = wh::obj(r, "fact");
                            return num(wh::d(jr::at(f, "waste_records")) > 0 ? wh::q(jr::at(f, "waste_kg")) : dash);
                        },
                        .width = 100, .align = kAlignNumeric});
        QPointer<WhOrdersTab> self(this);
        row->addWidget(wh::table(std::move(cols), rows, QStringLiteral("who-table"), 44,
                                 [self](const Json &r) {
                                     if (self)
                                         spawn(self->show(r), "open an order's usage");
                                 },
                                 [](const Json &r) { return QStringLiteral("who-row-") + wh::text(jr::at(r, "order_id")); }),
                       1);
    }
    if (m_selected)
        row->addWidget(panel());
    column->addLayout(row, 1);
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(whPager(m_page, whPages(wh::obj(m_data, "meta")), QStringLiteral("who"), [this](int d) { step(d); }));
    column->addLayout(footer);
    return body;
}

QWidget *WhOrdersTab::panel()
{
    const Json &row = *m_selected;
    const Json &plan = wh::obj(row, "plan");
    const Json &fact = wh::obj(row, "fact");
    const bool hasPlan = wh::d(jr::at(plan, "total_sheets")) > 0;
    const bool hasFact = wh::d(jr::at(fact, "movements")) > 0;
    const QString dash = QStringLiteral("—");
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(new PlainLabel(wh::text(jr::at(row, "number")) + QStringLiteral(" — ") + whT("detail"), Tx::bodyStrong()), 1);
    header->addWidget(new IconBtn(Glyph::Close, whT("close_"), {.key = QStringLiteral("who-close"), .onPressed = [this] {
                                                                     closePanel();
                                                                 }}));
    column->addLayout(header);
    auto *tiles = new QGridLayout;
    tiles->setSpacing(8);
    // Two tiles side by side inside the 440-wide panel.
    const int w = 190;
    tiles->addWidget(wh::kpi("who-p-total", whT("o.planTotal"), hasPlan ? wh::q(jr::at(plan, "total_sheets")) : dash,
                             std::nullopt, {}, w), 0, 0);
    tiles->addWidget(wh::kpi("who-p-waste", whT("o.planWaste"),
                             hasPlan ? wh::q(jr::at(plan, "waste_sheets")) + u' ' + whT("sheets") : dash, std::nullopt, {}, w),
                     0, 1);
    tiles->addWidget(wh::kpi("who-f-net", whT("o.fact"), hasFact ? wh::q(jr::at(fact, "net_qty")) : dash, Tone::Danger, {}, w),
                     1, 0);
    tiles->addWidget(wh::kpi("who-f-sum", whT("o.factSum"), wh::n(jr::at(fact, "net_value")), std::nullopt, {}, w), 1, 1);
    column->addLayout(tiles);
    QString line = wh::text(jr::at(plan, "material"));
    if (line.isEmpty())
        line = dash;
    if (!jr::at(plan, "per_sheet").is_null())
        line += QStringLiteral(" · ") + countText("wh.perSheet", qint64(wh::d(jr::at(plan, "per_sheet"))), wh::text(jr::at(plan, "per_sheet")));
    line += QStringLiteral(" · ") + whT("planCost") + u' ' + wh::n(jr::at(plan, "cost"));
    auto *material = new PlainLabel(line, Tx::bodyMuted());
    material->setWordWrap(true);
    column->addWidget(material);
    column->addWidget(new PlainLabel(whT("moves"), Tx::bodyStrong()));
    if (!m_detail) {
        column->addWidget(new Spinner(20), 0, Qt::AlignCenter);
    } else {
        const std::vector<Json> moves = wh::list(*m_detail, "movements");
        if (moves.empty()) {
            auto *none = new PlainLabel(whT("noMoves"), Tx::bodyMuted());
            none->setObjectName(QStringLiteral("who-no-moves"));
            column->addWidget(none);
        }
        for (const Json &m : moves) {
            auto *r = new QHBoxLayout;
            auto *left = new QVBoxLayout;
            left->setSpacing(0);
            left->addWidget(new PlainLabel(wh::text(jr::at(m, "name")), Tx::cell().withWeight(700)));
            QDateTime at = QDateTime::fromString(wh::text(jr::at(m, "at")), Qt::ISODateWithMs);
            QString sub = at.isValid() ? at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) : dash;
            sub += QStringLiteral(" · ") + orv::tr(("wh.d." + wh::text(jr::at(m, "direction"))).toStdString());
            if (!jr::at(m, "by").is_null())
                sub += QStringLiteral(" · ") + wh::text(jr::at(m, "by"));
            left->addWidget(new PlainLabel(sub, Tx::caption()));
            r->addLayout(left, 1);
            auto *right = new QVBoxLayout;
            right->setSpacing(0);
            right->addWidget(whCellText(wh::q(jr::at(m, "qty")) + u' ' + wh::text(jr::at(m, "unit")),
                                        Tx::tnum(Tx::cell()).withWeight(700), Qt::AlignRight));
            right->addWidget(whCellText(wh::n(jr::at(m, "value")), Tx::tnum(Tx::caption()), Qt::AlignRight));
            r->addLayout(right);
            column->addLayout(r);
        }
    }
    column->addStretch(1);
    auto *p = new Panel(whScroll(box, QStringLiteral("who-panel-scroll")));
    p->setObjectName(QStringLiteral("who-panel"));
    p->setFixedWidth(440);
    return p;
}

} // namespace orv
