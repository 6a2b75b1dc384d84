/*
 * Shows the supplies of one status tab as a list, with a pricing panel beside it for the chosen
 * supply. A tap goes to select(), which replaces the panel and rebuilds the columns, because the
 * set of columns depends on whether a panel is open and how much width is left. The panel answers
 * through callbacks that run a turn of the event loop later: closing it clears the selection, and
 * saving also shows a toast and reloads the list. Changing the tab closes the panel before the
 * list gets its new filter.
 */
#include "screens/stock/supplies_screen.h"

#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/stock/supply_price_panel.h"
#include "screens/stock/supply_rules.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/page_header.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

QWidget *supplyPillCell(const QString &status)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    row->addWidget(new StatusPill(supplyStatusLabel(status), supplyStatusTone(status), false, true));
    row->addStretch(1);
    return box;
}

QWidget *supplyAmountCell(const Money &v)
{
    // Zero and negative amounts both become a dash; only an amount above zero is written.
    return cellText(v.isPositive() ? fmtNum(v) : QStringLiteral("—"), Tx::tnum(Tx::cell().withWeight(600)));
}

} // namespace

SuppliesScreen::SuppliesScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("supplies"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Space::kPage, Space::kXxl, Space::kPage, Space::kXxl);
    column->setSpacing(14);
    column->addWidget(new PageHeader(orv::tr("sup.title"), orv::tr("sup.sub")));
    auto *tabs = new SegmentTabs<QString>(
        {{QStringLiteral("received"), orv::tr("sup.tab.received")}, {QStringLiteral("priced"), orv::tr("sup.tab.priced")}},
        m_status, [this](const QString &value) { setStatus(value); });
    tabs->setObjectName(QStringLiteral("sup-tabs"));
    // Kept under a more general type, so setStatus casts it back; the cast there must name the
    // same SegmentTabs<QString> as the one built here.
    m_tabs = tabs;
    auto *tabRow = new QHBoxLayout;
    tabRow->addWidget(tabs);
    tabRow->addStretch(1);
    column->addLayout(tabRow);

    ListQuery initial(1, 25);
    // The first query carries the same status the tabs start on, so the list and the marked tab
    // agree from the first load.
    initial.filters.insert(QStringLiteral("status"), m_status);
    OrvApi *api = services.api;
    m_list = new DataListPage<Supply>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->supplies(std::move(q)); },
        [this](const DataListPage<Supply>::PageRef &) { return columns(); },
        {.initial = initial,
         .period = PeriodPreset::All,
         .onTap = [this](const Supply &s) { select(s); },
         .controller = &m_controller,
         .searchHint = orv::tr("sup.search"),
         .emptyText = orv::tr("sup.empty"),
         .sectionKeys = true,
         .key = QStringLiteral("supplies"),
         .rowKey = [](const Supply &s) { return QStringLiteral("sup-row-") + QString::number(s.id); },
         // A supplier payment or a netting moves what is paid of a supply.
         .books = Books(Book::Suppliers) | Book::Stock});
    // The row is made after the list whose callback calls columns(), which is why columns() falls
    // back to the screen's width while there is no row.
    m_row = new QWidget;
    m_rowLayout = lay::row(m_row, Space::kL);
    m_rowLayout->addWidget(m_list, 1);
    column->addWidget(m_row, 1);
}

SuppliesScreen::~SuppliesScreen() = default;

SupplyPricePanel *SuppliesScreen::panel() const
{
    return m_panel.data();
}

std::vector<Col<Supply>> SuppliesScreen::columns() const
{
    // The recorder column needs room of the list's own: beside an open panel the numbers come first.
    const int row = m_row ? m_row->width() : width();
    const int available = m_panel ? row - supplyPanelWidth(row) - 12 : row;
    std::vector<Col<Supply>> cols;
    cols.push_back({.title = orv::tr("sup.col.date"),
                    .cell =
                        [](const Supply &s) {
                            return cellText(s.docDate ? Fmt::date(*s.docDate) : QStringLiteral("—"), Tx::tnum(Tx::cell()));
                        },
                    .width = 96});
    cols.push_back({.title = orv::tr("sup.col.number"),
                    .cell = [](const Supply &s) { return new TwoLine(s.number, s.specNumber, Tx::cell().withWeight(600)); },
                    .width = 124});
    cols.push_back({.title = orv::tr("sup.col.vendor"),
                    .cell =
                        [](const Supply &s) {
                            // Any department other than "fleksa" gets the ofset text, an empty one
                            // included.
                            QString dep = s.department == QLatin1String("fleksa") ? orv::tr("sup.dep.fleksa")
                                                                                  : orv::tr("sup.dep.ofset");
                            if (s.source == QLatin1String("import"))
                                dep += QStringLiteral(" · ") + orv::tr("sup.source.import");
                            return new TwoLine(oneLine(s.supplier), dep);
                        },
                    .flex = 3,
                    .names = true});
    // Beside an open panel the lines stand in the panel itself.
    if (!m_panel)
        cols.push_back({.title = orv::tr("sup.col.items"),
                    .cell = [](const Supply &s) { return cellText(QString::number(s.items.size()), Tx::tnum(Tx::cell())); },
                    .width = 64,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("sup.col.cost"),
                    .cell = [](const Supply &s) { return supplyAmountCell(s.costTotal); },
                    .flex = 2,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("sup.col.sale"),
                    .cell = [](const Supply &s) { return supplyAmountCell(s.saleTotal); },
                    .flex = 2,
                    .align = kAlignNumeric});
    // The width is the one at the time the columns are built. In a row of 1500 the column shows
    // while no panel is open; a panel 400 wide would leave 1500 - 400 - 12 = 1088, and the column
    // goes.
    if (available >= 1100)
        cols.push_back({.title = orv::tr("sup.col.by"),
                        .cell = [](const Supply &s) {
                            return cellMuted(s.createdBy.isEmpty() ? QStringLiteral("—") : s.createdBy);
                        },
                        .flex = 2});
    // Every row of a tab has the tab's status, and an open panel shows it again: beside the panel
    // the list keeps its room for the amounts.
    if (!m_panel)
        cols.push_back({.title = orv::tr("list.status"),
                        .cell = [](const Supply &s) { return supplyPillCell(s.status); },
                        .width = 128});
    return cols;
}

void SuppliesScreen::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    // Stored before the tabs are told, so a call back with the same value would stop at the check
    // above.
    m_status = status;
    if (auto *tabs = static_cast<SegmentTabs<QString> *>(m_tabs))
        tabs->setSelected(status);
    // Closing comes before the filter: the open supply belongs to the old tab, and the next page
    // should be laid out with the full set of columns.
    select(std::nullopt);
    m_controller.setFilter(QStringLiteral("status"), status);
}

void SuppliesScreen::select(const std::optional<Supply> &supply)
{
    if (m_panel) {
        // A panel belongs to one supply: another supply gets a fresh one, its edits are dropped.
        m_panel->hide();
        m_panel->deleteLater();
        // Deletion happens later, but the pointer is cleared now: columns() and placePanel() take
        // a set pointer to mean an open panel.
        m_panel = nullptr;
    }
    m_selected = supply;
    if (!supply) {
        refreshColumns();
        return;
    }
    QPointer<SuppliesScreen> self(this);
    m_panel = new SupplyPricePanel(
        m_services, *supply,
        [self] {
            // The panel calls this from its own code, and select() disposes of the panel, so the
            // work waits until that call has returned. The screen may be gone by then, hence the
            // second check inside.
            if (self)
                QTimer::singleShot(0, self, [self] {
                    if (self)
                        self->select(std::nullopt);
                });
        },
        [self, id = supply->id](QString status) {
            if (self)
                QTimer::singleShot(0, self, [self, status, id] {
                    if (self)
                        self->onSaved(status, id);
                });
        });
    m_rowLayout->addWidget(m_panel);
    // The panel is sized and set in m_panel before the columns are rebuilt, as they drop the item
    // count and the status for it.
    placePanel();
    refreshColumns();
}

void SuppliesScreen::refreshColumns()
{
    // Without a page there is nothing to lay out again; the list asks for columns() itself when
    // one arrives.
    if (!m_list || !m_list->page())
        return;
    const DataListPage<Supply>::PageRef page = m_list->page();
    m_list->typedTable()->setContent(columns(), OrvTable<Supply>::Rows(page, &page->rows));
}

void SuppliesScreen::onSaved(const QString &status, qint64 supplyId)
{
    if (status == QLatin1String("priced"))
        Toast::show(this, orv::tr("sup.saved.priced"), Tone::Success);
    else
        Toast::show(this, orv::tr("sup.saved.partial"), Tone::Info);
    // Between the save and this call the user may have opened another supply. If supply 7 was
    // saved and the panel now shows 9, it stays open with its edits; otherwise the selection is
    // cleared.
    if (!m_panel || m_panel->pricing().supply.id == supplyId)
        select(std::nullopt);
    // The reload runs whichever panel is open, because the saved supply may have changed its
    // amounts or moved to the other tab.
    spawn(m_controller.refresh(), "reload the supplies");
}

void SuppliesScreen::placePanel()
{
    if (m_panel)
        m_panel->setFixedWidth(supplyPanelWidth(m_row->width()));
}

void SuppliesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The panel has a fixed width, so the layout would not adjust it by itself when the window
    // changes size.
    placePanel();
}

} // namespace orv
