/*
 * Shows what is owed to suppliers as a paged list with four total tiles above it, and starts the
 * flows that pay a supplier, register a new one or open a supplier's card. Taps, filters and
 * refreshes go through m_controller, which the list and the tiles share. The flows are coroutines
 * that wait for a pushed page or form and then reload the list, so each checks that the screen
 * still exists after it resumes. Session changes re-evaluate the buttons and the section's "new"
 * key, while shell changes can deliver a filter that searches, narrows the list or opens a card.
 */
#include "screens/suppliers/suppliers_screen.h"

#include "api/labels.h"
#include "api/models/capabilities.h"
#include "api/models/expenses.h"
#include "api/models/status_enums.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/customers/customers_rules.h"
#include "screens/kit_env_of.h"
#include "screens/money/money_form.h"
#include "screens/suppliers/supplier_detail.h"
#include "screens/suppliers/supplier_form.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "shell/shell_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/page_header.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// Without a session this gives default-constructed capabilities. Callers ask again each time
// instead of keeping the result, so a change of rights counts at the next check.
Capabilities supplierCaps(const Services &services)
{
    return services.session ? services.session->caps() : Capabilities();
}

QWidget *supplierPillCell(const SupplierDebt &r)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    // A supplier found by name that owes nothing has no due date to be late on: it says so, in the
    // words its exported file uses too.
    row->addWidget(new StatusPill(r.stateText(), r.owesNothing() ? Tone::Neutral : dueStateTone(r.dueState()),
                                  false, true));
    // The stretch takes up the rest of the cell, so the pill keeps to the start of the row instead
    // of being spread over the column.
    row->addStretch(1);
    return box;
}

// Every payment of the section runs through the list screen, which may be gone by then.
QCoro::Task<> payThrough(QPointer<SuppliersScreen> screen, std::optional<Counterparty> supplier,
                         std::optional<qint64> purchaseOrderId)
{
    // The arguments are taken by value and so live in the coroutine's own frame, where they stay
    // valid after the calling lambda has returned. With the screen gone the task simply completes
    // and no payment form opens.
    if (screen)
        co_await screen->pay(std::move(supplier), purchaseOrderId);
}

} // namespace

bool suppliersCanAdd(const Capabilities &caps)
{
    return caps.flag(QStringLiteral("suppliers"), QStringLiteral("can_add"), caps.canPaySuppliers());
}

SuppliersScreen::SuppliersScreen(Services &services, ShellController *shell, SupplierHooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("suppliers"));
    // Both buttons are made once; which of them shows follows the capabilities (applyCaps).
    m_add = Btn::ghost(orv::tr("acc.sup.add"), {.icon = Glyph::Plus,
                                                .key = QStringLiteral("sup-add"),
                                                .onPressed = [this] { spawn(add(), "add a supplier"); }});
    m_pay = Btn::primary(orv::tr("op.supplier_out"),
                         {.key = QStringLiteral("sup-pay"),
                          .onPressed = [this] { spawn(pay(std::nullopt, std::nullopt), "pay a supplier"); },
                          .tooltip = QStringLiteral("Ctrl+N")});
    auto *header = new PageHeader(orv::tr("nav.suppliers"), orv::tr("sup.subtitle"), {m_add, m_pay});
    // Comes after both buttons have been made and handed to the header: applyCaps dereferences
    // them, and in Qt setVisible(true) on a widget without a parent would open it as a separate
    // window.
    applyCaps(parent);
    // The parent is looked up when the signal arrives, since it may differ from the one given to
    // the constructor.
    if (services.session)
        connect(services.session, &SessionController::changed, this, [this] { applyCaps(parentWidget()); });

    // The day is read once and goes into both the list query and the export arguments, so the
    // exported report is asked for the same date as the list the user sees.
    const QString asOf = Fmt::iso(Services::today());
    ListQuery initial(1, 25);
    initial.params.insert(QStringLiteral("as_of"), asOf);
    Json exportExtra = Json::object();
    exportExtra["as_of"] = asOf.toStdString();
    OrvApi *api = services.api;
    m_list = new DataListPage<SupplierDebt>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->supplierDebts(std::move(q)); },
        [this](const DataListPage<SupplierDebt>::PageRef &page) { return columns(page); },
        {.exportReport = QStringLiteral("supplier_debts"),
         .exportExtra = exportExtra,
         .initial = initial,
         .filters = {{.key = QStringLiteral("due_state"),
                      .label = orv::tr("cal.col.dueState"),
                      .options = {{QStringLiteral("overdue"), label(DueState::Overdue)},
                                  {QStringLiteral("due_today"), label(DueState::DueToday)},
                                  {QStringLiteral("not_due"), label(DueState::NotDue)}},
                      .allLabel = orv::tr("btn.all"),
                      .width = 170}},
         .onTap =
             [this](const SupplierDebt &row) {
                 spawn(openCard(row.supplier.id, row.supplier.name), "open a supplier card");
             },
         .controller = &m_controller,
         .searchHint = orv::tr("a.sup.search"),
         .showTotals = true,
         .header = [this](const Paged<SupplierDebt> *page) { return tiles(page); },
         .sectionKeys = true,
         .key = QStringLiteral("suppliers"),
         .rowKey = [](const SupplierDebt &r) { return QStringLiteral("sup-row-") + QString::number(r.supplier.id); },
         .books = Book::Suppliers});

    QVBoxLayout *column = lay::page(this);
    column->addWidget(header);
    column->addWidget(m_list, 1);

    if (m_shell)
        connect(m_shell, &ShellController::changed, this, [this] { onShell(); });
    // A filter may have been left in the shell before this screen connected to it, and no signal
    // would then announce it. The zero timer looks for it once the constructor has returned and
    // control is back in the event loop.
    QTimer::singleShot(0, this, [this] { onShell(); });
}

SuppliersScreen::~SuppliersScreen() = default;

// The context is the widget from which the section's actions are looked up; null falls back to the
// screen itself. Safe to call repeatedly, as it only sets visibility and the key handler.
void SuppliersScreen::applyCaps(QWidget *context)
{
    const Capabilities caps = supplierCaps(m_services);
    const bool canPay = caps.canPaySuppliers();
    const bool canAdd = suppliersCanAdd(caps);
    // Hidden as the header's buttons, not made again: a rebuild for every session change would drop a
    // pressed button under the pointer.
    m_add->setVisible(canAdd);
    m_pay->setVisible(canPay);
    // The section's "new" key pays a supplier, only for a user who may.
    if (SectionActions *keys = SectionActionsScope::maybeOf(context ? context : this)) {
        // The else branch matters when the pay right is lost during a session: without it, the
        // handler set earlier would still be registered and the key would go on opening the
        // payment form.
        if (canPay)
            keys->onNew.set(this, [this] { spawn(pay(std::nullopt, std::nullopt), "pay a supplier"); });
        else
            keys->onNew.set(this, {});
    }
}

// Builds a fresh row of tiles from the given page's totals. A null page is allowed: the amounts
// are then left unset and the count gives way to the blank caption.
QWidget *SuppliersScreen::tiles(const Paged<SupplierDebt> *page)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("sup-tiles"));
    auto *row = lay::row(box, Space::kXl);
    const auto total = [page](const char *key) -> std::optional<Money> {
        return page ? page->totals.value(QString::fromLatin1(key)) : std::nullopt;
    };
    // One non-breaking space serves as the caption where there is nothing to say, so all four
    // tiles are given a caption that is not an empty string.
    const QString noCaption(QChar(Fmt::kNbsp));
    const QString count =
        page ? orv::tr("a.sup.count", {{"n", QString::number(page->total)}}) : noCaption;
    auto *debt = new StatTile(orv::tr("sup.total"), Tone::Violet, {.amount = total("debt"), .caption = count});
    debt->setObjectName(QStringLiteral("sup-tile-debt"));
    auto *today = new StatTile(orv::tr("sup.dueToday"), Tone::Warning,
                               {.amount = total("due_today"), .caption = noCaption});
    today->setObjectName(QStringLiteral("sup-tile-today"));
    // Selection is read from the list's current query, not remembered from a tap, so the tile is
    // also marked when the overdue filter came from the drop-down or the shell.
    const bool overdueOn =
        m_list && m_list->query().filters.valueOr(QStringLiteral("due_state"), QString()) == QLatin1String("overdue");
    // A tap sets the filter to "overdue" and does not toggle it: tapping the selected tile sets
    // the same value again.
    auto *overdue = new StatTile(orv::tr("sup.overdue"), Tone::Danger,
                                 {.amount = total("overdue"),
                                  .caption = noCaption,
                                  .onTap = [this] { m_controller.setFilter(QStringLiteral("due_state"), QStringLiteral("overdue")); },
                                  .selected = overdueOn});
    overdue->setObjectName(QStringLiteral("sup-tile-overdue"));
    auto *advance = new StatTile(orv::tr("a.sup.advance"), Tone::Success,
                                 {.amount = total("advance"), .caption = noCaption});
    advance->setObjectName(QStringLiteral("sup-tile-advance"));
    for (StatTile *t : {debt, today, overdue, advance})
        row->addWidget(t, 1);
    return box;
}

// Only the supplier column is flexible; the other seven have fixed widths that add up to 982, and
// the name gets what remains. The page is captured by value in the two total callbacks, debt and
// overdue, because they run after this method has returned.
std::vector<Col<SupplierDebt>> SuppliersScreen::columns(const DataListPage<SupplierDebt>::PageRef &page) const
{
    std::vector<Col<SupplierDebt>> cols;
    cols.push_back({.title = orv::tr("sup.col.supplier"),
                    .cell =
                        [](const SupplierDebt &r) {
                            return new TwoLine(oneLine(r.supplier.name), r.phone, Tx::cell().withWeight(600));
                        },
                    .flex = 5,
                    .names = true});
    cols.push_back({.title = orv::tr("a.sup.received"),
                    .cell = [](const SupplierDebt &r) { return cellMoney(r.received, {.muted = true}); },
                    .width = 140,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("sup.col.paid"),
                    .cell = [](const SupplierDebt &r) { return cellMoney(r.paid, {.muted = true}); },
                    .width = 140,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("sup.total"),
                    .cell = [](const SupplierDebt &r) { return cellMoney(r.debt); },
                    .width = 150,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("debt"), grand); }});
    cols.push_back({.title = orv::tr("sup.overdue"),
                    .cell =
                        [](const SupplierDebt &r) -> QWidget * {
                            // A zero shows as a muted dash, so the danger colour appears only on
                            // rows that really have an overdue amount.
                            if (r.overdue.isZero())
                                return cellText(QStringLiteral("—"), Tx::cell().withColor(Pal::muted()));
                            MoneyTextArgs args;
                            args.style = Tx::money().withColor(Pal::danger());
                            return cellMoney(r.overdue, args);
                        },
                    .width = 140,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("overdue"), grand); }});
    cols.push_back({.title = orv::tr("a.sup.unpaidExpense"),
                    .cell =
                        [](const SupplierDebt &r) {
                            // Zero is passed on as "no amount", which keeps it distinct from a
                            // real sum in the column.
                            return r.unpaidExpenses.isZero() ? cellMoney(std::nullopt) : cellMoney(r.unpaidExpenses);
                        },
                    .width = 150,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("sup.col.due"),
                    .cell =
                        [](const SupplierDebt &r) {
                            return cellText(r.nextDueDate ? Fmt::date(*r.nextDueDate) : QStringLiteral("—"));
                        },
                    .width = 112});
    cols.push_back({.title = orv::tr("list.status"),
                    .cell = [](const SupplierDebt &r) { return supplierPillCell(r); },
                    .width = 150});
    return cols;
}

// Opens the outflow form preset to a supplier payment and waits for it to end. Both arguments may
// be empty: the header button and the "new" key pass neither, the supplier card can pass both. The
// list is reloaded only if something was posted.
QCoro::Task<> SuppliersScreen::pay(std::optional<Counterparty> supplier, std::optional<qint64> purchaseOrderId)
{
    QPointer<SuppliersScreen> self(this);
    MoneyFormPreset preset;
    preset.type = OperationType::SupplierOut;
    preset.supplier = std::move(supplier);
    preset.purchaseOrderId = purchaseOrderId;
    auto task = MoneyFormScreen::open(this, m_services, Direction::Outflow, std::move(preset), orv::tr("op.supplier_out"));
    const bool posted = co_await std::move(task);
    if (self && posted)
        co_await m_controller.refresh();
}

// Runs form, reload and first payment in that order. A form closed without a supplier, as by its
// cancel button, ends the flow before the reload.
QCoro::Task<> SuppliersScreen::add()
{
    QPointer<SuppliersScreen> self(this);
    auto *form = new SupplierFormScreen(m_services);
    auto pushed = pushPage<Counterparty>(this, orv::tr("acc.sup.add"), form);
    const std::optional<Counterparty> created = co_await std::move(pushed);
    if (!self || !created)
        co_return;
    co_await m_controller.refresh();
    // The reload suspends this coroutine too, so the earlier check no longer holds and the screen
    // must be tested again before its members are used.
    if (!self)
        co_return;
    // A user with the pay right goes straight from the new supplier to its first payment.
    if (supplierCaps(m_services).canPaySuppliers())
        co_await pay(*created, std::nullopt);
}

// Opens the card and waits until it closes, then reloads the list whatever happened there, because
// the card reports no result to judge by.
QCoro::Task<> SuppliersScreen::openCard(qint64 supplierId, QString title)
{
    QPointer<SuppliersScreen> self(this);
    // The card keeps the pay function and may call it much later. Holding a guarded pointer
    // instead of a plain "this" lets payThrough notice that the screen has been destroyed.
    QPointer<SuppliersScreen> payer(this);
    SupplierPayFn payFn = [payer](std::optional<Counterparty> supplier, std::optional<qint64> po) {
        return payThrough(payer, std::move(supplier), po);
    };
    std::function<QWidget *()> recon;
    // The hook and the shell pointer are copied into locals so that the lambda does not capture
    // the screen. With no hook set, recon stays empty and the card gets no builder for that
    // button.
    if (m_hooks.reconActButton) {
        const auto hook = m_hooks.reconActButton;
        ShellController *shell = m_shell;
        recon = [hook, shell, supplierId, title] { return hook(shell, supplierId, title); };
    }
    auto *card = new SupplierDetailScreen(m_services, supplierId, std::move(payFn), m_shell, std::move(recon));
    auto pushed = pushPageRaw(this, title, card);
    co_await std::move(pushed);
    if (self)
        co_await m_controller.refresh();
}

// Runs on each shell change and once after construction, so it leaves early unless this section is
// current and a filter is waiting for it. Checking the section first keeps the filter in the shell
// until the user is actually here.
void SuppliersScreen::onShell()
{
    if (!m_shell || m_shell->section() != QLatin1String("suppliers") ||
        !m_shell->hasFilter(QStringLiteral("suppliers")))
        return;
    std::optional<ShellFilter> taken = m_shell->takeFilter(QStringLiteral("suppliers"));
    if (!taken)
        return;
    // The filter is moved into the lambda and applied in a later turn of the event loop, so the
    // list change and the opening of a card do not run inside the shell's own signal.
    QPointer<SuppliersScreen> self(this);
    QTimer::singleShot(0, this, [self, filter = std::move(*taken)] {
        if (self)
            self->applyShellFilter(filter);
    });
}

// Splits the filter into search text, card to open and list filters. For example, q=abc, open=42
// and due_state=overdue give one list change with the search "abc" and the due_state filter, then
// card 42. With "open" alone the list is left as it is.
void SuppliersScreen::applyShellFilter(OrderedMap<QString> filter)
{
    const std::optional<QString> q = filter.value(QStringLiteral("q"));
    const std::optional<QString> open = filter.value(QStringLiteral("open"));
    OrderedMap<QString> rest;
    for (const auto &[key, value] : filter)
        if (key != QLatin1String("q") && key != QLatin1String("open"))
            rest.insert(key, value);
    // The test is for the presence of "q", not its content: an empty "q" still goes through and
    // sets an empty search. Filters and search travel in one change so the list is altered once.
    if (!rest.isEmpty() || q) {
        ListApply change;
        if (!rest.isEmpty())
            change.filters = rest;
        if (q)
            change.search = *q;
        m_controller.apply(change);
    }
    if (open) {
        // Spaces around the number are accepted, so " 42 " opens card 42. Empty text, letters or a
        // number too large for 64 bits leave ok false and no card opens. The filter carries no
        // supplier name, hence the general title.
        bool ok = false;
        const qint64 id = open->trimmed().toLongLong(&ok);
        if (ok)
            spawn(openCard(id, orv::tr("cp.supplier")), "open a supplier card");
    }
}

} // namespace orv
