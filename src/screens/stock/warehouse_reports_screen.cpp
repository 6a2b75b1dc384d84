/*
 * Shows warehouse reports as a row of tabs with shared filters over one body. The analytics tabs
 * host a widget that loads for itself and gets new inputs from render(), while the others are
 * fetched page by page in load() and drawn by content(). A change of tab, period, grouping,
 * direction or search stores its value, goes back to page 1 and calls load(), which draws the
 * waiting state and later the answer through render(). The category skips load(), since it is an
 * input of hosted tabs alone.
 */
#include "screens/stock/warehouse_reports_screen.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/orv_api.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "platform/spawn.h"
#include "screens/stock/wh_tabs.h"
#include "screens/stock/wh_widgets.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/flow_layout.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace orv {

namespace {

QString whrT(const QString &key)
{
    return orv::tr(("whr." + key).toStdString());
}

QComboBox *whrCombo(const QString &key)
{
    auto *c = new QComboBox;
    c->setObjectName(key);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

// The order matters twice: it is the order of the combo's items and the way m_group is turned into
// an item index.
const QStringList &whrGroups()
{
    static const QStringList groups = {QStringLiteral("none"),     QStringLiteral("month"), QStringLiteral("year"),
                                       QStringLiteral("customer"), QStringLiteral("order"), QStringLiteral("material")};
    return groups;
}

} // namespace

// A name serves as the tab's identity, as the end of its text key and of its chip's object name,
// and, for the tabs that are neither analytics nor movements, as the report asked of the server.
// setTab() accepts nothing else.
const QStringList &WarehouseReportsScreen::tabs()
{
    static const QStringList list = {
        QStringLiteral("dashboard"),     QStringLiteral("products"),    QStringLiteral("orders-usage"),
        QStringLiteral("movements"),     QStringLiteral("stock-balance"), QStringLiteral("consumption"),
        QStringLiteral("orders"),        QStringLiteral("waste"),       QStringLiteral("allocations"),
        QStringLiteral("customers"),     QStringLiteral("review-queue")};
    return list;
}

// The filters and the body layout must exist before the first render(), which sets the former
// through syncFilters() and fills the latter. The period starts at the current month, and the
// combos are set to match it by hand.
WarehouseReportsScreen::WarehouseReportsScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_period(Services::today().year(), Services::today().month())
{
    setObjectName(QStringLiteral("whreports"));
    const QDate today = Services::today();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Space::kPage, Space::kXxl, Space::kPage, Space::kXxl);
    column->setSpacing(Space::kL);
    column->addWidget(new PageHeader(whrT(QStringLiteral("title")), whrT(QStringLiteral("sub"))));

    m_chips = new QWidget;
    m_chipsLayout = new FlowLayout(m_chips, 6, 6);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chips);

    auto *filters = new QWidget;
    auto *flow = new FlowLayout(filters, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    m_year = whrCombo(QStringLiteral("whr-year"));
    for (int y = today.year(); y > today.year() - 5; --y)
        m_year->addItem(whrT(QStringLiteral("year")) + QStringLiteral(": ") + QString::number(y), y);
    m_month = whrCombo(QStringLiteral("whr-month"));
    // The whole year sits at index 0 with data 0, so the months 1 to 12 have their own number as
    // index; the setCurrentIndex() calls with a month rely on that.
    m_month->addItem(whrT(QStringLiteral("month")) + QStringLiteral(": ") + whrT(QStringLiteral("all")), 0);
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(whrT(QStringLiteral("month")) + QStringLiteral(": ") + QString::number(m), m);
    m_month->setCurrentIndex(today.month());
    m_dir = whrCombo(QStringLiteral("whr-dir"));
    // "all" carries an empty string as its data, so choosing it leaves the direction blank in the
    // query.
    for (const char *d : {"all", "in", "out"})
        m_dir->addItem(whrT(QStringLiteral("dir")) + QStringLiteral(": ") + whrT(QStringLiteral("d.") + QLatin1String(d)),
                       QLatin1String(d) == QLatin1String("all") ? QString() : QString::fromLatin1(d));
    m_cat = whrCombo(QStringLiteral("whr-cat"));
    m_groupBox = whrCombo(QStringLiteral("whr-group"));
    for (const QString &g : whrGroups())
        m_groupBox->addItem(whrT(QStringLiteral("group")) + QStringLiteral(": ") + whrT(QStringLiteral("g.") + g), g);
    m_groupBox->setCurrentIndex(int(whrGroups().indexOf(m_group)));
    m_searchEdit = new QLineEdit;
    m_searchEdit->setObjectName(QStringLiteral("whr-search"));
    m_searchEdit->setPlaceholderText(whrT(QStringLiteral("search")));
    m_searchEdit->setFixedWidth(240);
    for (QWidget *w : std::initializer_list<QWidget *>{m_year, m_month, m_dir, m_cat, m_groupBox, m_searchEdit})
        flow->addWidget(w);
    flow->addWidget(Btn::ghost(orv::tr("btn.refresh"), {.dense = true, .key = QStringLiteral("whr-refresh"), .onPressed = [this] {
                                                            spawn(load(), "reload the warehouse report");
                                                        }}));
    column->addWidget(filters);

    // The combos are wired through activated, which fires for the user's choice only, so
    // setCurrentIndex() from the code, in syncFilters() for one, does not start a load.
    connect(m_year, &QComboBox::activated, this, [this](int) { setPeriod(m_year->currentData().toInt(), m_period.month); });
    connect(m_month, &QComboBox::activated, this, [this](int) {
        const int m = m_month->currentData().toInt();
        setPeriod(m_period.year, m == 0 ? std::nullopt : std::optional<int>(m));
    });
    connect(m_dir, &QComboBox::activated, this, [this](int) { setDirection(m_dir->currentData().toString()); });
    connect(m_groupBox, &QComboBox::activated, this, [this](int) { setGroup(m_groupBox->currentData().toString()); });
    connect(m_cat, &QComboBox::activated, this, [this](int) {
        const QString id = m_cat->currentData().toString();
        setCategory(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    connect(m_searchEdit, &QLineEdit::returnPressed, this, [this] { commitSearch(m_searchEdit->text()); });
    // Left open over the firm's midnight: a new year joins the year list, and the period still on the
    // default (today's month) moves to the new day's month; a period the user chose stays.
    FirmDayWatch::follow(this, [this, lastToday = today](const QDate &) mutable {
        const QDate now = Services::today();
        // lastToday lives in the closure and moves on at each call, so the test below compares
        // with the day of the previous call and not with the day the screen opened.
        const QDate before = std::exchange(lastToday, now);
        if (m_year->findData(now.year()) < 0)
            m_year->insertItem(0, whrT(QStringLiteral("year")) + QStringLiteral(": ") + QString::number(now.year()),
                               now.year());
        // The period moves only if it still equals the old day's month and the month has really
        // changed. Open on 31 January with January shown, the screen goes to February on the 1st;
        // with March chosen it stays, and from 14 to 15 January nothing reloads.
        if (m_period.year != before.year() || m_period.month != std::optional<int>(before.month()) ||
            (now.year() == before.year() && now.month() == before.month()))
            return;
        // Setting the combos does not fire activated, so setPeriod() is called as well.
        m_year->setCurrentIndex(m_year->findData(now.year()));
        m_month->setCurrentIndex(now.month());
        setPeriod(now.year(), now.month());
    });

    m_body = lay::column(nullptr);
    column->addLayout(m_body, 1);
    render();
    spawn(load(), "load the warehouse report");
    QPointer<WarehouseReportsScreen> self(this);
    // Deferred to a later turn of the event loop, after the constructor has returned; self guards
    // the case that the screen is gone by then.
    QTimer::singleShot(0, this, [self] {
        if (self)
            spawn(self->loadCategories(), "load the warehouse categories");
    });
}

WarehouseReportsScreen::~WarehouseReportsScreen() = default;

// The tabs that are hosted widgets. load() and render() both branch on this, so a tab added here
// needs a case in render() too.
bool WarehouseReportsScreen::analytics() const
{
    return m_tab == QLatin1String("dashboard") || m_tab == QLatin1String("products") ||
           m_tab == QLatin1String("orders-usage");
}

// An unknown name is ignored and the current tab stays. The filters are kept across tabs, but the
// page is not, as the next report has its own page count.
void WarehouseReportsScreen::setTab(const QString &tab)
{
    if (!tabs().contains(tab))
        return;
    m_tab = tab;
    m_page = 1;
    spawn(load(), "load the warehouse report");
}

void WarehouseReportsScreen::setPeriod(int year, std::optional<int> month)
{
    m_period.year = year;
    m_period.month = month;
    m_page = 1;
    spawn(load(), "load the warehouse report");
}

void WarehouseReportsScreen::setGroup(const QString &group)
{
    m_group = group;
    m_page = 1;
    spawn(load(), "load the warehouse report");
}

void WarehouseReportsScreen::setDirection(const QString &direction)
{
    m_direction = direction;
    m_page = 1;
    spawn(load(), "load the warehouse report");
}

void WarehouseReportsScreen::setCategory(std::optional<QString> category)
{
    // The hosted tab reloads on its new input; the screen itself loads nothing.
    m_category = std::move(category);
    // The page is left alone, because the category is not part of the paged queries.
    render();
}

void WarehouseReportsScreen::commitSearch(const QString &text)
{
    m_search = text;
    // Pressing Enter arrives here with the field's own text; setting it again would move the
    // cursor and clear the undo history. The call matters for a text that comes from elsewhere.
    if (m_searchEdit->text() != text)
        m_searchEdit->setText(text);
    m_page = 1;
    spawn(load(), "load the warehouse report");
}

void WarehouseReportsScreen::step(int delta)
{
    // Holds the lower bound only; the upper one is kept by the pager, which leaves the next button
    // without an action on the last page.
    m_page = std::max(1, m_page + delta);
    spawn(load(), "load the warehouse report");
}

// A failure is swallowed and ends as an empty list, which hides the category filter instead of
// showing an error. The result is stored only after the self test, as the screen may have closed
// during the wait.
QCoro::Task<> WarehouseReportsScreen::loadCategories()
{
    QPointer<WarehouseReportsScreen> self(this);
    OrvApi *api = m_services.api;
    std::vector<WhCategory> categories;
    try {
        auto task = api->warehouseCategories();
        categories = co_await std::move(task);
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    m_categories = std::move(categories);
    render();
}

namespace {

// One page of a report or of the movement journal as the screen shows it.
struct WhrPage
{
    std::vector<Json> rows;
    Json totals = Json::object();
    WhPageMeta meta;
    // The month's sums over the journal; none for a whole year or when they could not be read.
    std::optional<WhLedgerRow> movementTotals;
};

// The parameters are taken by value so that they live in the coroutine's frame across the wait,
// whatever happens to the caller's copies.
QCoro::Task<WhrPage> whrReport(OrvApi *api, QString tab, WhReportQuery query)
{
    auto task = api->warehouseReport(tab, query);
    WhReportPage report = co_await std::move(task);
    co_return WhrPage{std::move(report.rows), std::move(report.totals), report.meta, std::nullopt};
}

// The journal's page; for a chosen month also the month's sums from the ledger.
QCoro::Task<WhrPage> whrMovements(OrvApi *api, WhMovementsQuery query, std::optional<QString> ledgerMonth)
{
    auto task = api->warehouseMovements(query);
    const WhMovementsPage journal = co_await std::move(task);
    WhrPage page;
    page.rows = wh::movementRows(journal.rows);
    page.meta = journal.meta;
    // The sums come second and are optional: a ledger failure is caught here so that it does not
    // fail the page already read.
    if (ledgerMonth) {
        WhLedgerQuery lq;
        lq.month = *ledgerMonth;
        // Only the totals of this answer are used, so one row is enough.
        lq.perPage = 1;
        try {
            auto ledger = api->warehouseStockLedger(lq);
            page.movementTotals = (co_await std::move(ledger)).totals;
        } catch (const std::exception &) {
            // The cards stay hidden; the journal itself stands.
        }
    }
    co_return page;
}

} // namespace

// Clears the last failure, draws the waiting state, then fetches the current tab's page through
// m_loads. An answer replaces rows, totals and meta together, while a failure leaves them and sets
// m_failure; both callbacks end the loading state and render again.
QCoro::Task<> WarehouseReportsScreen::load()
{
    m_failure = nullptr;
    if (analytics()) {
        // The hosted tab loads for itself; an answer of the report shown before is no one's.
        m_loads.drop();
        // A report load dropped here will not come back to clear this.
        m_loading = false;
        render();
        co_return;
    }
    m_loading = true;
    render();
    OrvApi *api = m_services.api;
    const bool movements = m_tab == QLatin1String("movements");
    std::function<QCoro::Task<WhrPage>()> request;
    if (movements) {
        const auto [from, to] = m_period.range();
        // The query is filled now and copied into the request, so a later filter change does not
        // alter a request in flight.
        WhMovementsQuery q;
        q.from = from;
        q.to = to;
        q.direction = m_direction;
        q.search = m_search;
        q.page = m_page;
        q.perPage = 100;
        const std::optional<QString> month =
            m_period.month ? std::optional<QString>(m_period.report()) : std::nullopt;
        request = [api, q, month] { return whrMovements(api, q, month); };
    } else {
        // A plain report clears the journal's sums at once. On the movements tab they stay until
        // the new answer replaces them, so the cards do not vanish while paging.
        m_movementTotals.reset();
        const QString tab = m_tab;
        const WhReportQuery query = wh::reportQuery(tab, m_group, m_search, m_page, m_period);
        request = [api, tab, query] { return whrReport(api, tab, query); };
    }
    auto task = m_loads.run(
        std::move(request),
        [this, movements](WhrPage page) {
            m_loading = false;
            m_rows = std::move(page.rows);
            m_totals = std::move(page.totals);
            m_meta = std::move(page.meta);
            if (movements)
                m_movementTotals = std::move(page.movementTotals);
            render();
        },
        [this](std::exception_ptr failure) {
            // The rows and the pager of the last answer stay under the error.
            m_loading = false;
            m_failure = std::move(failure);
            render();
        });
    co_await std::move(task);
}

void WarehouseReportsScreen::syncFilters()
{
    m_dir->setVisible(m_tab == QLatin1String("movements"));
    const bool catTab = m_tab == QLatin1String("dashboard") || m_tab == QLatin1String("products");
    m_cat->setVisible(catTab && !m_categories.empty());
    // Refilled when the item count differs from the categories plus the "all" item: at first 0
    // against 1, then, with 8 categories loaded, 1 against 9. Otherwise the items are left as they
    // are, as each render() comes through here.
    if (m_cat->count() != int(m_categories.size()) + 1) {
        m_cat->clear();
        m_cat->addItem(orv::tr("wh.allCats"), QString());
        for (const auto &[id, name] : m_categories)
            m_cat->addItem(name, id);
    }
    // Index 0 is "all" and stays when no category is set or the set one is not in the list.
    int catIndex = 0;
    for (int i = 0; i < m_cat->count(); ++i)
        if (m_category && m_cat->itemData(i).toString() == *m_category)
            catIndex = i;
    m_cat->setCurrentIndex(catIndex);
    const bool report = !analytics() && m_tab != QLatin1String("movements") && m_tab != QLatin1String("review-queue");
    m_groupBox->setVisible(report);
}

// Rebuilds the chips and, for a paged tab, the whole body from the members. A hosted tab is the
// exception: it is kept while its tab is current, and gets setInputs() instead.
void WarehouseReportsScreen::render()
{
    // Chips: one per tab, the current one selected.
    while (QLayoutItem *item = m_chipsLayout->takeAt(0)) {
        // The press of a chip runs setTab(), load() and so this method while the chip is still
        // handling the click, hence deleteLater() and not delete. The layout item belongs to the
        // caller after takeAt(), so it is deleted directly.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const QString &t : tabs()) {
        const auto press = [this, t] { setTab(t); };
        Btn *chip = t == m_tab ? Btn::primary(whrT(t), {.dense = true, .key = QStringLiteral("whr-tab-") + t, .onPressed = press})
                               : Btn::secondary(whrT(t), {.dense = true, .key = QStringLiteral("whr-tab-") + t, .onPressed = press});
        m_chipsLayout->addWidget(chip);
    }
    syncFilters();

    if (m_bodyContent) {
        // Hidden at once, since the deletion waits for the event loop, and the old and new body
        // would share the space until then.
        m_bodyContent->hide();
        m_bodyContent->deleteLater();
        m_bodyContent = nullptr;
    }
    // The hosted tab stays while its tab is current and takes the screen's new inputs.
    if (m_hosted && m_hostedTab != m_tab) {
        m_hosted->hide();
        m_hosted->deleteLater();
        m_hosted = nullptr;
    }
    const QDate today = Services::today();
    if (analytics()) {
        if (!m_hosted) {
            if (m_tab == QLatin1String("dashboard"))
                m_hosted = new WhDashboardTab(m_services, m_period.from(), m_period.to(), m_category);
            else if (m_tab == QLatin1String("products"))
                m_hosted = new WhProductsTab(m_services, m_period.ledgerMonth(today), m_search, m_category,
                                             m_period.month.has_value());
            else
                m_hosted = new WhOrdersTab(m_services, m_period.from(), m_period.to(), m_search);
            m_hostedTab = m_tab;
            m_body->addWidget(m_hosted, 1);
        } else if (auto *d = qobject_cast<WhDashboardTab *>(m_hosted.data())) {
            d->setInputs(m_period.from(), m_period.to(), m_category);
        } else if (auto *p = qobject_cast<WhProductsTab *>(m_hosted.data())) {
            p->setInputs(m_period.ledgerMonth(today), m_search, m_category, m_period.month.has_value());
        } else if (auto *o = qobject_cast<WhOrdersTab *>(m_hosted.data())) {
            o->setInputs(m_period.from(), m_period.to(), m_search);
        }
        return;
    }
    m_bodyContent = content();
    m_body->addWidget(m_bodyContent, 1);
}

// Draws one of four states, tested in this order: loading, failure, rows, empty. Loading comes
// first, so old rows are not shown as if they belonged to the new filters.
QWidget *WarehouseReportsScreen::content()
{
    auto *box = new QWidget;
    auto *column = lay::column(box, 10);
    if (m_tab == QLatin1String("movements") && m_movementTotals) {
        auto *cards = new QHBoxLayout;
        cards->setSpacing(Space::kL);
        const WhLedgerRow &t = *m_movementTotals;
        const struct
        {
            const char *label, *key;
            Money sum;
        } figures[] = {{"k.open", "open_s", t.openSum}, {"k.in", "in_s", t.inSum}, {"k.out", "out_s", t.outSum},
                       {"k.close", "close_s", t.closeSum}};
        for (const auto &f : figures) {
            auto *card = new QWidget;
            auto *cc = new QVBoxLayout(card);
            cc->setContentsMargins(14, 10, 14, 10);
            cc->addWidget(new PlainLabel(whrT(QString::fromLatin1(f.label)) + QStringLiteral(" · ") + whrT(QStringLiteral("k.sum")),
                                         Tx::caption()));
            cc->addWidget(new PlainLabel(wh::sum(f.sum),
                                         Tx::tnum(Tx::keyFigure())));
            auto *panel = new Panel(card);
            panel->setObjectName(QStringLiteral("whr-kpi-") + QString::fromLatin1(f.key));
            panel->setFixedWidth(220);
            cards->addWidget(panel);
        }
        cards->addStretch(1);
        column->addLayout(cards);
    }
    if (m_meta.valuationVisible) {
        auto *note = new PlainLabel(whrT(QStringLiteral("valuation")), Tx::bodyMuted());
        note->setObjectName(QStringLiteral("whr-valuation"));
        column->addWidget(note);
    }
    if (m_loading) {
        column->addWidget(wh::busyView(), 1);
    } else if (m_failure) {
        column->addWidget(wh::errorView(whrT(QStringLiteral("loadFailed")), whrT(QStringLiteral("retry")),
                                        [this] { spawn(load(), "reload the warehouse report"); }, QStringLiteral("whr-error"),
                                        errorDisplayText(m_failure)),
                          1);
    } else if (!m_rows.empty()) {
        column->addWidget(reportTable(), 1);
    } else {
        auto *empty = new PlainLabel(whrT(QStringLiteral("empty")), Tx::bodyMuted());
        empty->setObjectName(QStringLiteral("whr-empty"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty, 1);
    }
    // The pager counts what the last answer said, also while a new one loads or after a failure.
    const int pages = m_meta.totalPages;
    const qint64 total = m_meta.total.value_or(qint64(m_rows.size()));
    auto *pager = new QHBoxLayout;
    pager->addWidget(new PlainLabel(whrT(QStringLiteral("rows")) + QStringLiteral(": ") + QString::number(total), Tx::bodyMuted()));
    pager->addStretch(1);
    auto *prev = Btn::ghost(QStringLiteral("‹"), {.dense = true, .key = QStringLiteral("whr-prev")});
    // On page 1 this button gets no action, and neither does the next one on the last page. At
    // page 1 of 0 pages both are without one.
    if (m_page > 1)
        prev->setOnPressed([this] { step(-1); });
    auto *next = Btn::ghost(QStringLiteral("›"), {.dense = true, .key = QStringLiteral("whr-next")});
    if (m_page < pages)
        next->setOnPressed([this] { step(1); });
    pager->addWidget(prev);
    pager->addWidget(new PlainLabel(whrT(QStringLiteral("page")) + u' ' + QString::number(m_page) + QStringLiteral(" / ") +
                                        QString::number(pages),
                                    Tx::tnum(Tx::body())));
    pager->addWidget(next);
    column->addLayout(pager);
    return box;
}

QWidget *WarehouseReportsScreen::reportTable()
{
    // The columns come from the rows alone, before the marked total is added, so the marker does
    // not become a column.
    const std::vector<wh::Column> cols = wh::columns(m_rows);
    // A copy: the total row must not get into m_rows, whose size the pager may show as the row
    // count and which the next render() draws again.
    std::vector<Json> rows = m_rows;
    if (!m_totals.empty()) {
        Json total = m_totals;
        total["__total"] = true;
        rows.push_back(std::move(total));
    }
    std::vector<Col<Json>> table;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const wh::Column c = cols[i];
        const bool first = i == 0;
        table.push_back({.title = wh::head(c.key),
                         .cell =
                             [c, first](const Json &r) -> QWidget * {
                                 const bool isTotal = jr::at(r, "__total").is_boolean();
                                 TextStyle style = Tx::tnum(Tx::cell());
                                 if (isTotal)
                                     style = style.withWeight(700);
                                 QString text;
                                 // In the total row the first column holds the word for the total
                                 // even if it is numeric, other text columns stay blank, and the
                                 // remaining numeric ones show their values from m_totals.
                                 if (isTotal && first)
                                     text = whrT(QStringLiteral("total"));
                                 else if (isTotal && !c.numeric)
                                     text = QString();
                                 else
                                     text = wh::cell(c.key, jr::at(r, c.key.toStdString()));
                                 auto *l = new PlainLabel(text, style);
                                 l->setAlignment((c.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
                                 return l;
                             },
                         .width = c.numeric ? 130
                                  : (c.key == QLatin1String("unit") || c.key == QLatin1String("direction")) ? 110
                                  : c.key == QLatin1String("moved_at")                                       ? 150
                                                                                                             : 200,
                         .align = c.numeric ? kAlignNumeric : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)});
    }
    return wh::table<Json>(std::move(table), std::move(rows), QStringLiteral("whr-table"), 40);
}

} // namespace orv
