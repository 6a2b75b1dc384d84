/*
 * Shows customer debts as a paged list, with tiles of totals and an aging panel in the list's
 * header. The list loads by itself and calls summary(), which builds new tiles and a new slot for
 * the aging. The aging comes from a separate request, is kept in m_aging and is painted into the
 * current slot by fillAging(). List answers after the first start another aging read, so
 * refreshing through m_controller renews both. Both requests are dated by m_today, which has to
 * move before the list is queried again. Forms and cards opened from here run as coroutines that
 * check the screen still exists before refreshing it.
 */
#include "screens/customers/customers_screen.h"

#include "api/api_error.h"
#include "api/labels.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/customers/contracts_screen.h"
#include "screens/customers/customer_detail.h"
#include "screens/customers/customers_rules.h"
#include "screens/kit_env_of.h"
#include "screens/money/money_form.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/aging_strip.h"
#include "widgets/btn.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/progress_line.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace orv {

namespace {

// The stretch after the pill takes the spare width of the column, so the pill is not drawn out
// across the cell.
QWidget *debtPillCell(DueState state)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    row->addWidget(new StatusPill(label(state), dueStateTone(state), false, true));
    row->addStretch(1);
    return box;
}

// An amount, or a muted "—" when it is zero.
QWidget *debtAmountOrDash(const Money &amount, const TextStyle &style)
{
    // The dash ignores the caller's style: a zero overdue sum is muted, while a non-zero one takes
    // the negative colour passed in.
    if (amount.isZero())
        return cellText(QStringLiteral("—"), Tx::cell().withColor(Pal::muted()));
    return cellMoney(amount, {.style = style});
}

} // namespace

// The list's callbacks capture the screen, and m_list stays null until the list's own constructor
// has returned; summary() and listIsNarrowed() therefore test it. The shell may be null as well:
// the page then works without links from other sections.
CustomersScreen::CustomersScreen(Services &services, ShellController *shell, CustomerButtons buttons,
                                 QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
    , m_buttons(std::move(buttons))
    , m_today(kitEnvOf(services).todayDate())
{
    setObjectName(QStringLiteral("customers"));
    std::vector<QWidget *> actions;
    actions.push_back(new ContractsButton(services, shell, std::nullopt, QString()));
    // The menu can be missing in two ways: no function was supplied, or the function returned null
    // for this shell. In both cases nothing is added, so no null widget gets among the actions.
    if (m_buttons.receivablesMenu)
        if (QWidget *menu = m_buttons.receivablesMenu(shell))
            actions.push_back(menu);
    // A customer's payment is a posting: a role that posts none (the director) is not offered one.
    const bool receives = customersMayReceive(services);
    // The same flag decides further down whether the section's New action is bound, so the button
    // and the shortcut are offered or withheld together.
    if (receives)
        actions.push_back(Btn::primary(orv::tr("cust.detail.receive"), {.icon = Glyph::Plus,
                                                                        .key = QStringLiteral("cust-receive"),
                                                                        .onPressed = [this] { receive(); },
                                                                        .tooltip = QStringLiteral("Ctrl+N")}));
    auto *header = new PageHeader(orv::tr("nav.customers"), orv::tr("cust.subtitle"), actions);

    ListQuery initial(1, 25);
    // The date goes into params and not into filters: listIsNarrowed() looks only at the search
    // and the filters, so the date alone never makes the list count as narrowed.
    initial.params.insert(QStringLiteral("as_of"), Fmt::iso(m_today));
    std::vector<ListFilter> filters{
        {.key = QStringLiteral("due_state"),
         .label = orv::tr("cal.col.dueState"),
         .options = {{QStringLiteral("overdue"), label(DueState::Overdue)},
                     {QStringLiteral("due_today"), label(DueState::DueToday)},
                     {QStringLiteral("not_due"), label(DueState::NotDue)},
                     {QStringLiteral("unknown"), label(DueState::Unknown)}},
         .allLabel = orv::tr("a.cust.allDebtors"),
         .width = 170},
        {.key = QStringLiteral("sort"),
         .label = orv::tr("contracts.filter.sort"),
         .options = {{QStringLiteral("-overdue"), orv::tr("a.cust.sort.overdue")},
                     {QStringLiteral("-days_overdue"), orv::tr("a.cust.sort.days")},
                     {QStringLiteral("name"), orv::tr("a.cust.sort.name")}},
         .allLabel = orv::tr("a.cust.sort.debt"),
         .param = true,
         .width = 190}};

    OrvApi *api = services.api;
    // The fetch function captures the api pointer by value and nothing of the screen, while the
    // callbacks for columns, taps, header and loads go through the screen itself.
    m_list = new DataListPage<CustomerDebt>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->customerDebts(std::move(q)); },
        [this](const DataListPage<CustomerDebt>::PageRef &page) { return columns(page); },
        {.exportReport = QStringLiteral("customer_debts"),
         .initial = initial,
         .filters = std::move(filters),
         .onTap = [this](const CustomerDebt &row) { openCustomer(row.customer.id, row.customer.name); },
         .controller = &m_controller,
         .searchHint = orv::tr("a.cust.search"),
         .showTotals = true,
         .header = [this](const Paged<CustomerDebt> *page) { return summary(page); },
         .onLoaded =
             [this](const Paged<CustomerDebt> &) {
                 // The exchange returns the old flag, so the first answer yields false and only
                 // sets it: the timer below starts the first aging read. From the second answer on
                 // it yields true and the aging is read again.
                 if (std::exchange(m_listShown, true))
                     spawn(loadAging(), "reload the customers' aging");
             },
         .sectionKeys = true,
         .key = QStringLiteral("customers"),
         .rowKey =
             [](const CustomerDebt &row) {
                 // Keyed by id and not by name, so two customers with the same name keep separate
                 // rows; id 42 gives "cust-row-42".
                 return QStringLiteral("cust-row-") + QString::number(row.customer.id);
             },
         .books = Book::CustomerDebts});

    QVBoxLayout *column = lay::page(this);
    column->addWidget(header);
    column->addWidget(m_list, 1);

    // The scope is looked up from the parent passed in and may be absent. A role that may not
    // receive payments gets the handler cleared, so that one set earlier does not stay active on
    // this page.
    if (SectionActions *keys = SectionActionsScope::maybeOf(parent)) {
        if (receives)
            keys->onNew.set(this, [this] { receive(); });
        else
            keys->onNew.clear();
    }
    if (m_shell)
        connect(m_shell, &ShellController::changed, this, &CustomersScreen::onShell);
    // Runs from the event loop, once the constructor has returned. onShell() is called directly
    // because a filter left in the shell before the connection above was made sent its signal too
    // early for this screen to hear.
    QTimer::singleShot(0, this, [this] {
        onShell();
        spawn(loadAging(), "load the customers' aging");
    });
    // Left open over the firm's midnight, the debts are read as of the new day (the list's query, its
    // export and the aging beside it; the list's answer reads the aging again).
    FirmDayWatch::follow(this, [this](const QDate &) {
        // m_today is set before the query changes, because the aging read that follows the list's
        // answer takes its date from there. The query is copied and only its date replaced, which
        // keeps the user's search, filters and sorting.
        m_today = kitEnvOf(m_services).todayDate();
        ListQuery q = m_list->query();
        q.params.insert(QStringLiteral("as_of"), Fmt::iso(m_today));
        m_list->setQuery(q);
    });
}

CustomersScreen::~CustomersScreen() = default;

// The three money totals are looked up in the page under the names "debt", "overdue" and
// "advance", the same ones summary() reads; they are not added up from the rows. The page
// reference is captured by value, as the total cells are built after this method has returned.
std::vector<Col<CustomerDebt>> CustomersScreen::columns(const DataListPage<CustomerDebt>::PageRef &page) const
{
    std::vector<Col<CustomerDebt>> cols;
    cols.push_back(
        {.title = orv::tr("cust.col.customer"),
         .cell =
             [](const CustomerDebt &r) { return new TwoLine(oneLine(r.customer.name), oneLine(r.phone)); },
         .flex = 5,
         .names = true});
    cols.push_back(
        {.title = orv::tr("cust.col.debt"),
         .cell = [](const CustomerDebt &r) { return cellMoney(r.debt, {.style = Tx::moneyStrong()}); },
         .width = 140,
         .align = kAlignNumeric,
         .total = [page](bool grand) { return totalCell(page, QStringLiteral("debt"), grand); }});
    cols.push_back(
        {.title = orv::tr("cust.col.overdue"),
         .cell =
             [](const CustomerDebt &r) {
                 return debtAmountOrDash(r.overdue, Tx::moneyStrong().withColor(Pal::negativeText()));
             },
         .width = 140,
         .align = kAlignNumeric,
         .total = [page](bool grand) { return totalCell(page, QStringLiteral("overdue"), grand); }});
    cols.push_back(
        {.title = orv::tr("cust.col.advance"),
         .cell = [](const CustomerDebt &r) { return debtAmountOrDash(r.advance, Tx::moneyStrong()); },
         .width = 120,
         .align = kAlignNumeric,
         .total = [page](bool grand) { return totalCell(page, QStringLiteral("advance"), grand); }});
    cols.push_back({.title = orv::tr("cust.col.nearest"),
                    .cell =
                        [](const CustomerDebt &r) {
                            return cellText(r.nextDueDate ? Fmt::date(*r.nextDueDate) : QStringLiteral("—"),
                                            Tx::tnum(Tx::cell()));
                        },
                    .width = 112});
    cols.push_back({.title = orv::tr("cust.col.days"),
                    .cell = [](const CustomerDebt &r) -> QWidget * {
                        // Zero and negative counts show a dash. Up to 30 days the text keeps the
                        // plain cell style, from 31 it takes the negative colour.
                        if (r.daysOverdueMax <= 0)
                            return cellText(QStringLiteral("—"));
                        QWidget *w = cellText(
                            Fmt::daysWord(r.daysOverdueMax),
                            r.daysOverdueMax > 30 ? Tx::cell().withColor(Pal::negativeText()) : Tx::cell());
                        // The object name follows the same limit as the colour: 30 days gives
                        // "cust-days", 31 gives "cust-days-late". Change both conditions together.
                        w->setObjectName(r.daysOverdueMax > 30 ? QStringLiteral("cust-days-late")
                                                               : QStringLiteral("cust-days"));
                        return w;
                    },
                    .width = 100,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("cust.col.orders"),
                    .cell =
                        [](const CustomerDebt &r) {
                            return cellText(QString::number(r.openOrders), Tx::tnum(Tx::cell()));
                        },
                    .width = 90,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("cust.col.manager"),
                    .cell = [](const CustomerDebt &r) { return cellMuted(r.manager); },
                    .flex = 3,
                    .names = true});
    cols.push_back({.title = orv::tr("list.status"),
                    .cell = [](const CustomerDebt &r) { return debtPillCell(r.dueState()); },
                    .width = 150});
    return cols;
}

// Page may be null: the tiles then get no amounts and a blank caption. Each call builds a whole
// new box, returned without a parent for the caller to place, and makes its slot the one
// fillAging() paints, so widgets from an earlier call must not be kept.
QWidget *CustomersScreen::summary(const Paged<CustomerDebt> *page)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("cust-summary"));
    auto *row = lay::row(box, Space::kXl);

    std::optional<Money> debt, overdue, advance;
    QString caption;
    if (page) {
        debt = page->totals.value(QStringLiteral("debt"));
        overdue = page->totals.value(QStringLiteral("overdue"));
        advance = page->totals.value(QStringLiteral("advance"));
        // The server's own count of customers is preferred, and the page's total is the fallback:
        // without a "customers" count, a total of 12 captions the tile with 12.
        const qint64 n = page->counts.valueOr(QStringLiteral("customers"), page->total);
        caption = orv::tr("a.cust.count", {{"n", Fmt::group(n)}});
    }
    // Every tile keeps a caption line so that the amounts of the row stand on one line.
    const QString noCaption(QChar(Fmt::kNbsp));
    auto *tiles = new QWidget;
    auto *tileRow = lay::row(tiles, Space::kXl);
    auto *total = new StatTile(orv::tr("cust.total"), Tone::Info,
                               {.amount = debt, .caption = caption.isEmpty() ? noCaption : caption});
    total->setObjectName(QStringLiteral("cust-total"));
    // A missing filter or another due state compares unequal, so the tile is marked only while the
    // list shows exactly the overdue debts.
    const bool overdueOnly = m_list && m_list->query().f(QStringLiteral("due_state")) ==
                                           std::optional<QString>(QStringLiteral("overdue"));
    // Tapping sets the filter through the controller and does not toggle it: a second tap sets
    // "overdue" again, and the way back to all debtors is the list's own filter.
    auto *late = new StatTile(
        orv::tr("cust.overdue"), Tone::Danger,
        {.amount = overdue,
         .caption = noCaption,
         .onTap = [this] { m_controller.setFilter(QStringLiteral("due_state"), QStringLiteral("overdue")); },
         .selected = overdueOnly});
    late->setObjectName(QStringLiteral("cust-overdue"));
    auto *adv =
        new StatTile(orv::tr("cust.advance"), Tone::Success, {.amount = advance, .caption = noCaption});
    adv->setObjectName(QStringLiteral("cust-advance"));
    tileRow->addWidget(total, 1);
    tileRow->addWidget(late, 1);
    tileRow->addWidget(adv, 1);
    row->addWidget(tiles, 5);

    auto *agingBox = new QWidget;
    auto *agingColumn = new QVBoxLayout(agingBox);
    agingColumn->setContentsMargins(Space::kXl, Space::kL, Space::kXl, Space::kL);
    agingColumn->setSpacing(Space::kM);
    agingColumn->addWidget(new TextLine(orv::tr("cust.aging"), Tx::captionStrong()));
    auto *slot = new QWidget;
    slot->setObjectName(QStringLiteral("cust-aging"));
    lay::column(slot);
    agingColumn->addWidget(slot);
    agingColumn->addStretch(1);
    row->addWidget(new Panel(agingBox), 4);
    // The slot is registered before it is filled, since fillAging() works on m_agingSlot. Totals
    // read earlier are painted at once, so a rebuilt header need not wait for another request.
    m_agingSlot = slot;
    fillAging();
    return box;
}

// Repaints the panel from the cached state: totals first, then the "coming soon" text, else a
// progress line. It is called both when the header is rebuilt and when an aging answer arrives, in
// whichever order these happen. The slot is a guarded pointer, so an answer that comes after its
// widget was deleted finds null and only the cache is updated.
void CustomersScreen::fillAging()
{
    QWidget *slot = m_agingSlot;
    if (!slot)
        return;
    // The cast relies on summary() having given the slot its layout with lay::column(); a slot
    // with another kind of layout would break it.
    auto *column = static_cast<QVBoxLayout *>(slot->layout());
    lay::clear(column);
    if (m_aging) {
        auto *strip = new AgingStrip(positiveAgingSegments(*m_aging));
        strip->setObjectName(QStringLiteral("cust-aging-strip"));
        column->addWidget(strip);
        // The ageing is read for every debtor, whatever the list shows: while a search or a filter narrows
        // the list (and its tiles), the panel says it counts the whole firm.
        if (listIsNarrowed()) {
            auto *whole = new TextLine(orv::tr("cust.agingWholeFirm"), Tx::caption());
            whole->setObjectName(QStringLiteral("cust-aging-whole"));
            column->addWidget(whole);
        }
    } else if (m_agingSoon) {
        auto *soon = new TextLine(orv::tr("a.cust.agingSoon"), Tx::bodyMuted());
        soon->setObjectName(QStringLiteral("cust-aging-soon"));
        column->addWidget(soon);
    } else {
        auto *bar = new ProgressLine;
        bar->setObjectName(QStringLiteral("cust-aging-loading"));
        column->addWidget(bar);
    }
}

// A search of blanks only does not count, nor does a filter that is present with an empty value.
// One non-empty filter value is enough, for example due_state set to "overdue".
bool CustomersScreen::listIsNarrowed() const
{
    if (!m_list)
        return false;
    const ListQuery q = m_list->query();
    if (!q.search.trimmed().isEmpty())
        return true;
    for (const auto &[key, value] : q.filters)
        if (!value.isEmpty())
            return true;
    return false;
}

// The api pointer and the date are copied before the request starts, so a change of m_today during
// the load does not alter a request already prepared. The request carries neither the list's
// search nor its filters.
QCoro::Task<> CustomersScreen::loadAging()
{
    OrvApi *api = m_services.api;
    const QDate today = m_today;
    return m_agingLoads.run([api, today] { return api->agingReport(ListQuery(1, 25), today); },
                            [this](const Paged<AgingRow> &page) {
                                // The totals replace the earlier ones as a whole; the rows of the
                                // report are not kept.
                                m_aging = agingTotalsOf(page);
                                fillAging();
                            },
                            [this](const std::exception_ptr &failure) {
                                // Else the panel keeps what it shows; the list does not depend on it.
                                try {
                                    // The failure arrives as an exception pointer and has to be
                                    // thrown again here to tell its type. Nothing leaves this
                                    // handler, because the last catch takes whatever is not an
                                    // ApiError.
                                    std::rethrow_exception(failure);
                                } catch (const ApiError &e) {
                                    if (e.isComingSoon()) {
                                        // The flag is not reset later, and need not be:
                                        // fillAging() checks m_aging first, so totals from a later
                                        // successful load win over the text.
                                        m_agingSoon = true;
                                        fillAging();
                                    }
                                } catch (...) {
                                }
                            });
}

bool customersMayReceive(const Services &services)
{
    // Without a session there are no capabilities to ask, and the payment is offered.
    return !services.session || services.session->caps().offersMoneyKind(OperationType::CustomerIn);
}

void CustomersScreen::receive()
{
    spawn(runReceive(), "receive a customer payment");
}

QCoro::Task<> CustomersScreen::runReceive()
{
    // The form can stay open for long, and the screen may be destroyed meanwhile. The guarded
    // pointer is taken before the wait and tested before any member is used after it.
    QPointer<CustomersScreen> self(this);
    MoneyFormPreset preset;
    preset.type = OperationType::CustomerIn;
    auto opening = MoneyFormScreen::open(this, m_services, Direction::Inflow, std::move(preset),
                                         orv::tr("cust.detail.receive"));
    const bool posted = co_await std::move(opening);
    // A form closed without a posting changed nothing here, so the list is not loaded again.
    if (!self || !posted)
        co_return;
    co_await m_controller.refresh();
}

void CustomersScreen::openCustomer(qint64 id, const QString &title)
{
    spawn(runOpen(id, title), "open a customer's debt card");
}

// The title is taken by value because the coroutine outlives the call that started it. Unlike
// runReceive(), this one refreshes whatever happened in the card, as the wait gives no result to
// test.
QCoro::Task<> CustomersScreen::runOpen(qint64 id, QString title)
{
    QPointer<CustomersScreen> self(this);
    auto opening = CustomerDetailScreen::open(this, m_services, id, title, m_shell, m_buttons);
    co_await std::move(opening);
    if (!self)
        co_return;
    // The card may have moved a due date or taken a payment: the ageing is read again with the list.
    co_await m_controller.refresh();
}

// Called for each change of the shell, so it first makes sure that this section is the current one
// and that a filter is waiting for it. A filter meant for customers stays in the shell until both
// hold.
void CustomersScreen::onShell()
{
    if (!m_shell || m_shell->section() != QLatin1String("customers") ||
        !m_shell->hasFilter(QStringLiteral("customers")))
        return;
    // Taking the filter removes it from the shell, so a later change signal does not apply the
    // same link again over what the user has since chosen.
    const std::optional<ShellFilter> taken = m_shell->takeFilter(QStringLiteral("customers"));
    if (!taken)
        return;
    const CustomerLink link = debtsLink(*taken);
    QPointer<CustomersScreen> self(this);
    // The link is applied from the event loop, not from inside the shell's signal. It is captured
    // by value, since the local copy is gone by then.
    QTimer::singleShot(0, this, [self, link] {
        if (!self)
            return;
        // Filters and search go in one change. A part the link does not carry stays unset in it; a
        // link with only an id to open skips this and leaves the list's query alone.
        if (!link.filters.isEmpty() || link.q) {
            ListApply change;
            if (!link.filters.isEmpty())
                change.filters = link.filters;
            if (link.q)
                change.search = *link.q;
            self->m_controller.apply(change);
        }
        // An id of zero or less means there is no card to open, and a screen hidden by now does
        // not open one either. With id 42 and no name, the card opens under the section's title.
        if (link.open > 0 && self->isVisible())
            self->openCustomer(link.open, link.name.isEmpty() ? orv::tr("nav.customers") : link.name);
    });
}

} // namespace orv
