/*
 * Shows the register of accountable advances: three summary tiles above a paged list with filters,
 * search and totals, and a button to give a new advance. The list fetches its pages through the
 * API, builds its cells from columns() and passes a loaded page to showTiles, which rebuilds the
 * tiles from that page's meta and totals. Giving and opening an advance run as coroutines that may
 * outlast the screen, so they check that it still exists before touching it. Both then refresh
 * through m_controller, which brings the rows and the tiles up to date together.
 */
#include "screens/operations/accountable_screen.h"

#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/operations/accountable_detail.h"
#include "screens/operations/accountable_dialogs.h"
#include "screens/operations/accountable_rules.h"
#include "screens/operations/operations_common.h"
#include "screens/pack/pack_page.h"
#include "screens/pack/pack_parts.h"
#include "session/services.h"
#include "shell/page_stack.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/layout_kit.h"
#include "widgets/clamped_text.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orv {

namespace {

// The tile is created without a parent; the layout the caller adds it to takes it over. The key
// becomes its object name, by which it can be found.
StatTile *accountableTile(const QString &key, const QString &label, Tone tone, const std::optional<Money> &amount,
                          const QString &caption)
{
    StatTileArgs args;
    args.amount = amount;
    args.caption = caption;
    auto *tile = new StatTile(label, tone, args);
    tile->setObjectName(key);
    return tile;
}

} // namespace

AccountableScreen::AccountableScreen(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("accountable"));
    // The tile row must exist before the list, because the list's onLoaded callback writes into
    // it.
    m_tiles = new QWidget;
    m_tiles->setObjectName(QStringLiteral("acc-tiles"));
    lay::row(m_tiles, Space::kL);
    // Puts tiles without figures in place, so the row has its three tiles before the first page
    // arrives.
    showTiles(nullptr);

    OrvApi *api = services.api;
    // The fetch callback captures only the API pointer, while the column, tap and loaded callbacks
    // capture this screen. The list therefore must not outlive the screen, which holds once it
    // sits inside the page below.
    m_list = new DataListPage<AccountableAdvance>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->accountableAdvances(std::move(q)); },
        [this](const DataListPage<AccountableAdvance>::PageRef &page) { return columns(page); },
        {.exportReport = QStringLiteral("accountable_advances"),
         .initial = ListQuery(1, 25),
         .filters = {{.key = QStringLiteral("status"),
                      .label = orv::tr("list.status"),
                      .options = {{QStringLiteral("open"), orv::tr("f2g.acc.open")},
                                  {QStringLiteral("overspent"), orv::tr("f2g.acc.owesEmployee")},
                                  {QStringLiteral("closed"), orv::tr("f2g.acc.closed")},
                                  {QStringLiteral("cancelled"), orv::tr("f2g.acc.cancelled")}},
                      .allLabel = orv::tr("list.allStatuses"),
                      .width = 180},
                     {.key = QStringLiteral("overdue"),
                      .label = orv::tr("f2g.acc.overdue"),
                      .options = {{QStringLiteral("1"), orv::tr("f2g.acc.onlyOverdue")}},
                      .allLabel = orv::tr("f2g.acc.anyDue"),
                      .width = 160}},
         .onTap = [this](const AccountableAdvance &a) { open(a); },
         .controller = &m_controller,
         .searchHint = orv::tr("f2g.acc.search"),
         .showTotals = true,
         .onLoaded = [this](const Paged<AccountableAdvance> &page) { showTiles(&page); },
         .key = QStringLiteral("accountable"),
         .rowKey = [](const AccountableAdvance &a) { return QStringLiteral("acc-row-") + QString::number(a.id); },
         .books = Book::Accountables});
    m_list->setObjectName(QStringLiteral("acc-list"));
    // Overdue is reckoned as of the firm's day.
    ops::readAgainOnNewFirmDay(m_list);

    // Built last because it takes the finished tile row and list as its parts; they have no parent
    // until then.
    m_page = new PackPage({.title = orv::tr("f2g.acc.title"),
                          .subtitle = orv::tr("f2g.acc.subtitle"),
                          .actions = {Btn::primary(orv::tr("f2g.acc.give"), {.icon = Glyph::ArrowForward,
                                                                             .key = QStringLiteral("acc-give"),
                                                                             .onPressed = [this] { give(); }})},
                          .top = m_tiles,
                          .body = m_list});
    auto *column = lay::column(this);
    column->addWidget(m_page);
}

AccountableScreen::~AccountableScreen() = default;

std::vector<StatTile *> AccountableScreen::tiles() const
{
    // The empty name matches any tile, and the search stays with direct children so that widgets
    // nested deeper are not returned. The order is the one in which the tiles were added, left to
    // right.
    const QList<StatTile *> found = m_tiles->findChildren<StatTile *>(QString(), Qt::FindDirectChildrenOnly);
    return std::vector<StatTile *>(found.begin(), found.end());
}

void AccountableScreen::showTiles(const Paged<AccountableAdvance> *page)
{
    // tiles() returns its own vector, so deleting tiles does not disturb this loop. They are
    // deleted at once, not later, so that a following call to tiles() finds only the new ones.
    for (StatTile *old : tiles()) {
        m_tiles->layout()->removeWidget(old);
        delete old;
    }
    AccountableSummary s;
    if (page) {
        // The lookup gives a pointer that is null when the page has no such total. It is turned
        // into an absent value here, so the summary has no fallback instead of a false zero.
        const Money *grand = page->totals.find(QStringLiteral("balance"));
        s = accountableSummary(page->meta, grand ? std::optional<Money>(*grand) : std::nullopt);
    }
    const QString dash = QStringLiteral("—");
    // The cast relies on the constructor having laid this widget out with lay::row. Another kind
    // of layout there would make the cast invalid.
    auto *row = static_cast<QHBoxLayout *>(m_tiles->layout());
    // All three tiles get a stretch of 1, so they share the width equally. A missing count shows
    // as a dash inside the caption.
    row->addWidget(accountableTile(QStringLiteral("acc-tile-balance"), orv::tr("f2g.acc.balanceTotal"), Tone::Warning,
                                   s.debtTotal, orv::tr("f2g.acc.openN", {{"n", s.openCount.value_or(dash)}})),
                   1);
    row->addWidget(accountableTile(QStringLiteral("acc-tile-overdue"), orv::tr("f2g.acc.overdueTotal"), Tone::Danger,
                                   s.overdueTotal, orv::tr("f2g.acc.overdueN", {{"n", s.overdueCount.value_or(dash)}})),
                   1);
    row->addWidget(accountableTile(QStringLiteral("acc-tile-owed"), orv::tr("f2g.acc.owedTotal"), Tone::Violet,
                                   s.owedTotal, orv::tr("f2g.acc.owedHint")),
                   1);
}

std::vector<Col<AccountableAdvance>>
AccountableScreen::columns(const DataListPage<AccountableAdvance>::PageRef &page) const
{
    // The day is read once for the whole set of columns, so the due date's colour and the status
    // pill judge each row by the same day.
    const QDate today = Services::today();
    std::vector<Col<AccountableAdvance>> cols;
    cols.push_back({.title = orv::tr("f2g.col.date"),
                    .cell = [](const AccountableAdvance &a) { return cellText(packDate(a.date), Tx::tnum(Tx::cell())); },
                    .width = 100});
    cols.push_back({.title = orv::tr("f2g.acc.employee"),
                    .cell = [](const AccountableAdvance &a) {
                        return new TwoLine(oneLine(a.employee.name), oneLine(a.number), Tx::cell(), true);
                    },
                    .flex = 3,
                    .names = true});
    cols.push_back({.title = orv::tr("f2g.acc.purpose"),
                    // Free text: on two lines, cut with "…" only past them.
                    .cell = [](const AccountableAdvance &a) -> QWidget * {
                        return new ClampedText(oneLine(readableText(a.purpose)), Tx::cell().withColor(Pal::muted()), 2);
                    },
                    .flex = 4});
    // The total is looked up under "issued", not under the column's own name. These keys must
    // match the names of the page's totals.
    cols.push_back({.title = orv::tr("f2g.acc.amount"),
                    .cell = [](const AccountableAdvance &a) { return cellMoney(a.amount); },
                    .width = 125,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("issued"), grand); }});
    cols.push_back({.title = orv::tr("f2g.acc.reported"),
                    .cell = [](const AccountableAdvance &a) { return cellMoney(a.reported, {.muted = true}); },
                    .width = 125,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("f2g.acc.returned"),
                    .cell = [](const AccountableAdvance &a) { return cellMoney(a.returned, {.muted = true}); },
                    .width = 115,
                    .align = kAlignNumeric});
    // The cell shows debt() while the total row reads "balance", the same grand total that the
    // first tile falls back to.
    cols.push_back({.title = orv::tr("f2g.acc.debt"),
                    .cell = [](const AccountableAdvance &a) { return cellMoney(a.debt()); },
                    .width = 125,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("balance"), grand); }});
    cols.push_back({.title = orv::tr("f2g.acc.due"),
                    .cell = [today](const AccountableAdvance &a) {
                        // Asks only whether the advance is overdue. The status pill tests
                        // cancelled, owing and closed first, so the two need not agree on every
                        // row.
                        const TextStyle style = accountableOverdue(a, today)
                                                    ? Tx::tnum(Tx::cell()).withColor(Pal::negativeText())
                                                    : Tx::tnum(Tx::cell());
                        QWidget *cell = cellText(packDate(a.dueDate), style);
                        // The id makes the name unique to the row: advance 17 gets "acc-due-17".
                        // The status pill is named in the same way.
                        cell->setObjectName(QStringLiteral("acc-due-") + QString::number(a.id));
                        return cell;
                    },
                    .width = 100});
    cols.push_back({.title = orv::tr("list.status"),
                    .cell = [today](const AccountableAdvance &a) {
                        const AccountableLook look = accountableState(a, today);
                        auto *pill = new StatusPill(look.text, look.tone, false, true);
                        pill->setObjectName(QStringLiteral("acc-status-") + QString::number(a.id));
                        // The pill sits in a box with a stretch behind it, which keeps it at its
                        // own width on the left instead of filling the column.
                        auto *box = new QWidget;
                        auto *line = lay::row(box);
                        line->addWidget(pill, 0, Qt::AlignVCenter);
                        line->addStretch(1);
                        return box;
                    },
                    .width = 170});
    return cols;
}

void AccountableScreen::give()
{
    // A button callback cannot wait for a coroutine, so the work is handed to spawn with a label
    // that describes it.
    spawn(runGive(), "give an accountable advance");
}

void AccountableScreen::open(const AccountableAdvance &advance)
{
    // The id and the name are passed by value. The coroutine must not keep a reference to the
    // advance, since a refresh may replace the row it came from.
    spawn(runOpen(advance.id, advance.employee.name), "open an accountable advance");
}

QCoro::Task<> AccountableScreen::runGive()
{
    // The screen can be destroyed while the dialog is open. This pointer becomes null then, and it
    // is checked before any member is used.
    QPointer<AccountableScreen> self(this);
    auto giving = showGiveAccountableDialog(this, m_services);
    const std::optional<PackResult<AccountableAdvance>> result = co_await std::move(giving);
    // Without a result nothing was submitted from the dialog, so there is no message and no
    // refresh.
    if (!self || !result)
        co_return;
    // A result without a value is an advance waiting for approval: no message is shown here, but
    // the list is still read again.
    if (result->value)
        Toast::show(this, orv::tr("f2g.acc.given", {{"name", result->value->employee.name},
                                                    {"sum", Fmt::som(result->value->amount)}}));
    co_await m_controller.refresh();
}

QCoro::Task<> AccountableScreen::runOpen(qint64 id, QString name)
{
    QPointer<AccountableScreen> self(this);
    auto pushing = pushPageRaw(this, name, new AccountableDetailScreen(m_services, id));
    co_await std::move(pushing);
    // The wait may last as long as the user stays on the detail page, so the screen is checked
    // again before its controller is used.
    if (!self)
        co_return;
    // The detail page hands nothing back here, so the list is read again whether or not the
    // advance was changed.
    co_await m_controller.refresh();
}

QWidget *makeAccountableScreen(Services &services, ShellController *)
{
    // The screen is returned without a parent, so the caller has to place or own it. The shell
    // controller is not used.
    return new AccountableScreen(services);
}

} // namespace orv
