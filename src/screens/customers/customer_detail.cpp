/*
 * Shows one customer's debt card: a header with actions, four money tiles, the aging strip, a
 * table of orders and a shortened table of payments. An AsyncView loads a CustomerDebtDetail and
 * hands it to build(), which makes the widgets from that single result, so the figures in the
 * different panels belong to the same load. Buttons in the card go back to the screen through
 * receive() and changeDue(), which start coroutines, wait for a form or dialog to finish and call
 * reload() if something was changed. The callbacks and coroutines hold the screen in a QPointer,
 * because the user may close it before they run or resume.
 */
#include "screens/customers/customer_detail.h"

#include "api/labels.h"
#include "api/models/money_record.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/customers/contracts_screen.h"
#include "screens/customers/customers_rules.h"
#include "screens/customers/customers_screen.h"
#include "screens/customers/due_date_dialog.h"
#include "screens/kit_env_of.h"
#include "screens/money/entry_detail.h"
#include "screens/money/money_form.h"
#include "session/services.h"
#include "shell/page_stack.h"
#include "shell/shell_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/aging_strip.h"
#include "widgets/async_view.h"
#include "widgets/back_row.h"
#include "widgets/book_watch.h"
#include "widgets/btn.h"
#include "widgets/empty_state.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orv {

namespace {

// Takes the pointer and the id by value, so both live in the coroutine's own frame. The loader
// lambda in the constructor just returns this task; if that lambda were a coroutine itself, it
// would read its captures from the closure object after a suspension and depend on that object
// still existing.
QCoro::Task<CustomerDebtDetail> loadCustomerCard(OrvApi *api, qint64 id)
{
    co_return co_await api->customerDebt(id);
}

// Wraps a pill for a table cell. The stretch after it takes the spare width, so the pill keeps its
// own size at the start of the cell instead of being drawn out over the whole column.
QWidget *detailPillCell(StatusPill *pill, const QString &key = {})
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    // Without a key the pill keeps whatever object name it already has.
    if (!key.isEmpty())
        pill->setObjectName(key);
    row->addWidget(pill);
    row->addStretch(1);
    return box;
}

// The record's own text wins; the general label of the operation type is the fallback when that
// text is empty.
QString recordOpLabel(const MoneyRecord &r)
{
    return r.operationLabel.isEmpty() ? label(r.operationType) : readableText(r.operationLabel);
}

// Stacks a header and a body without a gap inside a Panel. The key becomes the object name of the
// outer Panel, so the body keeps its own name (the orders panel and the table in it are found
// separately). The trailing widget may be null, as it is for the aging and orders panels.
QWidget *cardPanel(const QString &title, const QString &subtitle, QWidget *trailing, QWidget *body,
                   const QString &key)
{
    auto *box = new QWidget;
    auto *column = lay::column(box, 0);
    column->addWidget(new PanelHeader(title, subtitle, trailing));
    column->addWidget(body);
    auto *panel = new Panel(box);
    panel->setObjectName(key);
    return panel;
}

} // namespace

CustomerDetailScreen::CustomerDetailScreen(Services &services, qint64 customerId, ShellController *shell,
                                           CustomerButtons buttons, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_id(customerId)
    , m_shell(shell)
    , m_buttons(std::move(buttons))
{
    setObjectName(QStringLiteral("customer-detail"));
    OrvApi *api = services.api;
    // The loader captures just the api pointer and the id, not the screen, so a load under way
    // does not touch the screen's members. The builder does use the screen, and runs again with
    // the new detail when a later load is shown.
    m_view = new AsyncView<CustomerDebtDetail>(
        [api, customerId] { return loadCustomerCard(api, customerId); },
        [this](const CustomerDebtDetail &d, std::function<void()>) { return build(d); });
    m_view->setObjectName(QStringLiteral("cust-detail-view"));
    followBooks(m_view, kitEnvOf(services), Book::CustomerDebts);
    auto *content = new QWidget;
    auto *column = lay::column(content, Space::kXl);
    column->addWidget(new BackRow, 0, Qt::AlignLeft);
    column->addWidget(m_view);
    // Takes up the height left over, so a short card stays at the top of the page.
    column->addStretch(1);
    auto *outer = lay::column(this);
    outer->addWidget(new PageBody(content, true));
}

CustomerDetailScreen::~CustomerDetailScreen() = default;

// The page is created without a parent and handed to pushPageRaw; the task ends when that call's
// task does. The title and the buttons are taken by value and moved on, while services is a
// reference that the page goes on using, so it must outlive the page.
QCoro::Task<> CustomerDetailScreen::open(QWidget *context, Services &services, qint64 customerId,
                                         QString title, ShellController *shell, CustomerButtons buttons)
{
    auto *page = new CustomerDetailScreen(services, customerId, shell, std::move(buttons));
    co_await pushPageRaw(context, std::move(title), page);
}

// Starts the load and returns at once: when this call comes back, data() may still hold the
// previous card.
void CustomerDetailScreen::reload()
{
    spawn(m_view->reload(), "reload a customer's debt card");
}

// Describes the customer from what the view holds now. Type and id are set in any case; before the
// first successful load there is no data, and name and phone stay empty.
Counterparty CustomerDetailScreen::counterparty() const
{
    Counterparty c;
    c.type = CounterpartyType::Customer;
    c.id = m_id;
    if (const auto &d = m_view->data()) {
        c.name = d->summary.customer.name;
        c.phone = d->summary.phone;
    }
    return c;
}

// Makes a new widget tree from one loaded detail; the order of the addWidget calls is the order of
// the blocks from top to bottom. Nothing is kept in members here, so what the card shows changes
// with the next build and not by editing these widgets.
QWidget *CustomerDetailScreen::build(const CustomerDebtDetail &detail)
{
    const CustomerDebt &s = detail.summary;
    auto *box = new QWidget;
    auto *column = lay::column(box, Space::kXl);

    std::vector<QWidget *> actions;
    // Added without a condition, since this button shows and hides itself as the session changes.
    // The actions below are decided once per build.
    actions.push_back(new ContractsButton(m_services, m_shell, m_id, s.customer.name));
    // Both checks are needed: calling an empty std::function throws, and a maker that returns null
    // must not put a null widget among the header's actions.
    if (m_buttons.reconAct)
        if (QWidget *w = m_buttons.reconAct(m_id, s.customer.name, m_shell))
            actions.push_back(w);
    // Filled from the detail being built and not through counterparty(), which reads the view's
    // data(): this way name and phone match the rest of this card whatever the view holds at this
    // moment.
    if (m_buttons.netting) {
        Counterparty c;
        c.type = CounterpartyType::Customer;
        c.id = m_id;
        c.name = s.customer.name;
        c.phone = s.phone;
        if (QWidget *w = m_buttons.netting(c, m_shell))
            actions.push_back(w);
    }
    if (customersMayReceive(m_services))
        actions.push_back(
            Btn::primary(orv::tr("cust.detail.receive"), {.icon = Glyph::Plus,
                                                          .key = QStringLiteral("cust-detail-receive"),
                                                          .onPressed = [this] { receive(); }}));
    const DueState state = s.dueState();
    auto *pill = new StatusPill(label(state), dueStateTone(state), true);
    pill->setObjectName(QStringLiteral("cust-detail-state"));
    auto *header = new PageHeader(s.customer.name, customerCardSubtitle(s), actions, pill);
    header->setObjectName(QStringLiteral("cust-detail-header"));
    column->addWidget(header);

    auto *tiles = new QWidget;
    auto *tileRow = lay::row(tiles, Space::kXl);
    // A single non-breaking space is a non-empty caption, so tiles with nothing to add still have
    // a caption line like the debt tile beside them.
    const QString noCaption(QChar(Fmt::kNbsp));
    auto *debt = new StatTile(
        orv::tr("cust.col.debt"), Tone::Info,
        {.amount = s.debt, .caption = orv::tr("a.cust.openOrders", {{"n", Fmt::group(s.openOrders)}})});
    debt->setObjectName(QStringLiteral("cust-detail-debt"));
    // The caption names the longest delay when there is one: with daysOverdueMax at 12 it speaks
    // of 12 days, with 0 it is the blank caption.
    auto *overdue =
        new StatTile(orv::tr("cust.col.overdue"), Tone::Danger,
                     {.amount = s.overdue,
                      .caption = s.daysOverdueMax > 0
                                     ? orv::tr("a.cust.maxDays", {{"days", Fmt::daysWord(s.daysOverdueMax)}})
                                     : noCaption});
    overdue->setObjectName(QStringLiteral("cust-detail-overdue"));
    auto *advance =
        new StatTile(orv::tr("cust.col.advance"), Tone::Success, {.amount = s.advance, .caption = noCaption});
    advance->setObjectName(QStringLiteral("cust-detail-advance"));
    auto *limit = new StatTile(orv::tr("f2g.fin.limit"), Tone::Neutral,
                               {.amount = s.creditLimit, .caption = noCaption});
    limit->setObjectName(QStringLiteral("cust-detail-limit"));
    for (StatTile *t : {debt, overdue, advance, limit})
        tileRow->addWidget(t, 1);
    column->addWidget(tiles);

    auto *strip = new AgingStrip(positiveAgingSegments(detail.aging));
    strip->setObjectName(QStringLiteral("cust-detail-aging"));
    // The strip gets its margins from this wrapper, while the two tables are given to cardPanel as
    // they are.
    auto *agingBody = new QWidget;
    auto *agingColumn = new QVBoxLayout(agingBody);
    agingColumn->setContentsMargins(Space::kXxl, Space::kL, Space::kXxl, Space::kXl);
    agingColumn->addWidget(strip);
    column->addWidget(cardPanel(orv::tr("cust.aging"), QString(), nullptr, agingBody,
                                QStringLiteral("cust-detail-aging-panel")));

    column->addWidget(ordersPanel(detail));
    column->addWidget(paymentsPanel(detail));
    return box;
}

// Lists the orders with their amounts, payment state, due date and installment plan. The two state
// columns are measured from the orders before the table is made, because a Col takes a fixed width
// and the pill texts differ in length by language and by order.
QWidget *CustomerDetailScreen::ordersPanel(const CustomerDebtDetail &detail)
{
    const QString customerName = detail.summary.customer.name;
    std::vector<Col<DebtOrder>> cols;
    cols.push_back({.title = orv::tr("f2g.col.order"),
                    .cell =
                        [](const DebtOrder &o) {
                            return new TwoLine(
                                oneLine(o.number),
                                o.createdAt ? orv::tr("a.cust.created", {{"date", Fmt::date(*o.createdAt)}})
                                            : QString());
                        },
                    .flex = 3,
                    .names = true});
    cols.push_back(
        {.title = orv::tr("rep.exp.total"),
         .cell = [](const DebtOrder &o) { return cellMoney(o.total, {.style = Tx::moneyStrong()}); },
         .width = 130,
         .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("sup.col.paid"),
                    .cell =
                        [](const DebtOrder &o) {
                            return cellMoney(o.paid, {.style = Tx::moneyStrong(), .muted = true});
                        },
                    .width = 130,
                    .align = kAlignNumeric});
    cols.push_back(
        {.title = orv::tr("cust.col.debt"),
         .cell = [](const DebtOrder &o) { return cellMoney(o.debt, {.style = Tx::moneyStrong()}); },
         .width = 130,
         .align = kAlignNumeric});
    // The state columns are as wide as their widest pill on this card: the order and the amounts keep
    // the room.
    int payWidth = 96;
    // Builds a throwaway pill per order just to ask for its size, with the same arguments as the
    // pill in the cell; the two must stay alike or the width will not fit. The 26 pixels added are
    // 12 on either side and 2 spare: a pill of 100 gives 126, which replaces the starting 96. An
    // empty list leaves 96.
    for (const DebtOrder &o : detail.orders)
        payWidth = std::max(payWidth,
                            StatusPill(label(o.paymentStatus), orderSettleTone(o.paymentStatus), false, true)
                                    .sizeHint()
                                    .width() +
                                2 * 12 + 2);
    // The cap holds back a very long label: pills up to 134 wide fit in full (134 + 26 = 160), and
    // a wider one no longer widens the column.
    cols.push_back({.title = orv::tr("contracts.col.state"),
                    .cell =
                        [](const DebtOrder &o) {
                            return detailPillCell(new StatusPill(
                                label(o.paymentStatus), orderSettleTone(o.paymentStatus), false, true));
                        },
                    .width = std::min(payWidth, 160)});
    // Shared by the cell functions below, which are stored in the table and run outside this call.
    // It turns null when the screen is destroyed, where a plain this would dangle.
    QPointer<CustomerDetailScreen> self(this);
    // The due date with the button that changes it beside it (an icon, its text in the tooltip): the
    // order, its amounts and its states keep the row's room in every language.
    cols.push_back(
        {.title = orv::tr("a.col.payDue"),
         .cell = [self](const DebtOrder &o) -> QWidget * {
             // The first line is the date, or the "unknown" text when the order has none; the
             // second line appears just for a date whose source is "manual".
             auto *box = new QWidget;
             auto *row = lay::row(box, Space::kXs);
             row->addWidget(new TwoLine(
                 o.paymentDueDate ? Fmt::date(*o.paymentDueDate) : orv::tr("due.unknown"),
                 o.dueSource == QLatin1String("manual") ? orv::tr("a.cust.dueManual") : QString()));
             if (o.debt.isPositive() && self) {
                 // The reference o is good for the duration of this call, but the press comes
                 // later, so the handler keeps its own copy of the order. The screen is checked
                 // again at the press for the same reason.
                 const DebtOrder copy = o;
                 row->addWidget(Btn::ghost(
                     QString(), {.dense = true,
                                 .icon = Glyph::Calendar,
                                 .key = QStringLiteral("cust-change-due-") + QString::number(o.orderId),
                                 .onPressed =
                                     [self, copy] {
                                         if (self)
                                             self->changeDue(copy);
                                     },
                                 .tooltip = orv::tr("cust.detail.changeDue")}));
             }
             return box;
         },
         .width = 150});
    // Used both for measuring and for the cell, so the column is sized for exactly the text it
    // shows. An overdue order gives its number of days; other states use their general label.
    const auto dueText = [](const DebtOrder &o) {
        return o.dueState == DueState::Overdue
                   ? orv::tr("due.overdueDays", {{"days", QString::number(o.daysOverdue)}})
                   : label(o.dueState);
    };
    // As wide as the widest state ("Просрочено на 25 дн." whole), within bounds.
    int dueWidth = 96;
    for (const DebtOrder &o : detail.orders)
        dueWidth = std::max(dueWidth,
                            StatusPill(dueText(o), dueStateTone(o.dueState), false, true).sizeHint().width() +
                                2 * 12 + 2);
    // The same 26 pixels of room as above, with a higher cap for the longer texts: a pill of up to
    // 194 fits in full in 220.
    cols.push_back({.title = orv::tr("cal.col.dueState"),
                    .cell =
                        [dueText](const DebtOrder &o) {
                            return detailPillCell(
                                new StatusPill(dueText(o), dueStateTone(o.dueState), false, true));
                        },
                    .width = std::min(dueWidth, 220)});
    // A column without a title for the installment button. The maker is asked per row while the
    // cell is built, and a row for which it is absent or gives null stays blank.
    cols.push_back({.title = QString(),
                    .cell = [self, customerName](const DebtOrder &o) -> QWidget * {
                        auto *box = new QWidget;
                        // An order with nothing left to pay gets an empty widget rather than null,
                        // so the cell function returns a real widget in each case.
                        if (!o.debt.isPositive() || !self)
                            return box;
                        auto *row = lay::row(box, Space::kS);
                        row->addStretch(1);
                        if (self->m_buttons.installments)
                            if (QWidget *w = self->m_buttons.installments(o.orderId, o.number, customerName,
                                                                          self->m_shell))
                                row->addWidget(w);
                        return box;
                    },
                    .width = 64,
                    .align = kAlignNumeric});
    // The rows are what cardOrders gives back, while the column widths, the empty placeholder and
    // the subtitle's counts look at detail.orders directly. Row keys use the order's id, so they
    // do not depend on the position in the table.
    auto *table = new OrvTable<DebtOrder>(
        std::move(cols), cardOrders(detail.orders),
        {.rowHeight = 48,
         .placeholder = detail.orders.empty() ? new EmptyState(false, {}, {}, true) : nullptr,
         .shrinkWrap = true,
         .rowKey = [](const DebtOrder &o) {
             return QStringLiteral("cust-order-") + QString::number(o.orderId);
         }});
    table->setObjectName(QStringLiteral("cust-detail-orders"));
    const QString subtitle =
        orv::tr("a.cust.ordersSub", {{"open", Fmt::group(openOrderCount(detail.orders))},
                                     {"total", Fmt::group(qint64(detail.orders.size()))}});
    return cardPanel(orv::tr("cust.detail.orders"), subtitle, nullptr, table,
                     QStringLiteral("cust-detail-orders-panel"));
}

// Shows the first kPaymentsShown payments in the order they came with the detail; nothing is
// sorted here. The button in the panel's header leads to the rest.
QWidget *CustomerDetailScreen::paymentsPanel(const CustomerDebtDetail &detail)
{
    std::vector<Col<MoneyRecord>> cols;
    cols.push_back(
        {.title = orv::tr("money.col.date"),
         .cell = [](const MoneyRecord &r) { return cellText(Fmt::date(r.date), Tx::tnum(Tx::cell())); },
         .width = 110});
    cols.push_back(
        {.title = orv::tr("exp.col.number"),
         .cell =
             [](const MoneyRecord &r) { return new TwoLine(oneLine(r.number), oneLine(recordOpLabel(r))); },
         .flex = 3});
    cols.push_back({.title = orv::tr("money.detail.comment"),
                    .cell = [](const MoneyRecord &r) { return cellMuted(readableText(r.comment)); },
                    .flex = 4});
    cols.push_back({.title = orv::tr("money.col.account"),
                    .cell = [](const MoneyRecord &r) { return cellText(r.account.name); },
                    .flex = 2});
    cols.push_back({.title = orv::tr("money.detail.amount"),
                    .cell =
                        [](const MoneyRecord &r) {
                            return cellMoney(r.signedAmount(), {.isSigned = true, .colorize = true});
                        },
                    .width = 140,
                    .align = kAlignNumeric});
    cols.push_back(
        {.title = orv::tr("list.status"),
         .cell = [](const MoneyRecord &r) { return detailPillCell(moneyStatusPill(r.status, r.direction)); },
         .width = 140});
    const qint64 total = qint64(detail.payments.size());
    // Copies the leading part, so the table owns its rows and does not refer to the detail. The
    // min keeps the end iterator inside the list: if the limit were 10, 3 payments would give 3
    // rows and 40 payments would give 10.
    std::vector<MoneyRecord> shown(detail.payments.begin(),
                                   detail.payments.begin() +
                                       std::ptrdiff_t(std::min<qint64>(total, kPaymentsShown)));
    QPointer<CustomerDetailScreen> self(this);
    // A tap opens the record's own page by its id. The push is spawned and not followed by a
    // reload here, unlike receiving a payment or changing a due date.
    auto *table = new OrvTable<MoneyRecord>(
        std::move(cols), std::move(shown),
        {.onTap =
             [self](const MoneyRecord &r) {
                 if (self)
                     spawn(pushPageRaw(self, orv::tr("btn.details"),
                                       new MoneyDetailScreen(self->m_services, r.id)),
                           "open a customer payment");
             },
         .rowHeight = 44,
         .placeholder = detail.payments.empty() ? new EmptyState(false, {}, {}, true) : nullptr,
         .shrinkWrap = true,
         .rowKey =
             [](const MoneyRecord &r) { return QStringLiteral("cust-payment-") + QString::number(r.id); }});
    table->setObjectName(QStringLiteral("cust-detail-payments"));
    // Says "so many of so many" just when rows were left out; a list of exactly kPaymentsShown
    // payments is complete and has no subtitle.
    const QString subtitle = total > kPaymentsShown
                                 ? orv::tr("a.cust.paymentsSub", {{"n", QString::number(kPaymentsShown)},
                                                                  {"total", Fmt::group(total)}})
                                 : QString();
    // Copied out because the press happens after this call, when the detail reference may no
    // longer be valid. The money section is opened with the customer's name in "q", not the id,
    // and with the period "all", so that older payments are not left out by date.
    const QString name = detail.summary.customer.name;
    auto *openAll = Btn::ghost(orv::tr("dash.openAll"),
                               {.dense = true,
                                .icon = Glyph::ArrowForward,
                                .key = QStringLiteral("cust-payments-all"),
                                .onPressed = [self, name] {
                                    if (self && self->m_shell)
                                        self->m_shell->open(
                                            QStringLiteral("money"),
                                            ShellFilter{{QStringLiteral("q"), name},
                                                        {QStringLiteral("period"), QStringLiteral("all")}});
                                }});
    return cardPanel(orv::tr("cust.detail.payments"), subtitle, openAll, table,
                     QStringLiteral("cust-detail-payments-panel"));
}

void CustomerDetailScreen::receive()
{
    spawn(runReceive(), "receive a payment from a customer");
}

// Opens the inflow form with this customer filled in and reloads the card if a payment was posted.
// If the first load has not finished, the preset carries the id with an empty name.
QCoro::Task<> CustomerDetailScreen::runReceive()
{
    QPointer<CustomerDetailScreen> self(this);
    MoneyFormPreset preset;
    preset.type = OperationType::CustomerIn;
    preset.customer = counterparty();
    // The members are used here, before the first suspension, while the screen surely exists. The
    // task is a named local, so it stays in the coroutine frame during the wait.
    auto opening = MoneyFormScreen::open(this, m_services, Direction::Inflow, std::move(preset),
                                         orv::tr("cust.detail.receive"));
    const bool posted = co_await std::move(opening);
    // The screen may have been destroyed during the wait, so self is tested before any member is
    // touched; a form closed without posting leaves the card as it is.
    if (self && posted)
        reload();
}

void CustomerDetailScreen::changeDue(const DebtOrder &order)
{
    spawn(runChangeDue(order), "change an order's due date");
}

// The order is taken by value because the caller's copy belongs to a button handler, and that
// button may be replaced by a new build of the card while the dialog is open.
QCoro::Task<> CustomerDetailScreen::runChangeDue(DebtOrder order)
{
    QPointer<CustomerDetailScreen> self(this);
    auto changing = changeOrderDue(this, m_services, std::move(order));
    const bool changed = co_await std::move(changing);
    // Leaves quietly in two cases: the screen is gone, or the date was not changed. From here on
    // this is valid again to use.
    if (!self || !changed)
        co_return;
    // The toast is given the screen and not the pressed button, since the reload that follows
    // replaces the card's widgets, the button among them.
    Toast::show(this, orv::tr("cust.due.done"));
    reload();
}

} // namespace orv
