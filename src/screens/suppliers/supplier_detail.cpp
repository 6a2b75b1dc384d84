/*
 * Shows one supplier's account as a scrolling card: state and headline figures, then purchase
 * orders, unpaid expenses and payments. An AsyncView loads a SupplierDebtDetail and passes it to
 * build(), which makes a new widget tree for each load and keeps the summary. The pay buttons, for
 * the supplier as a whole or for one order, lead to payFromCard(), which needs that summary, waits
 * for the pay callback and then reloads the view. Press and tap handlers run long after build()
 * has returned, so they hold copies or guarded pointers and not references into the loaded detail.
 */
#include "screens/suppliers/supplier_detail.h"

#include "api/labels.h"
#include "l10n/coded_text.h"
#include "screens/customers/customers_rules.h"
#include "api/models/capabilities.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "api/models/status_enums.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/money/entry_detail.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "shell/shell_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/async_view.h"
#include "widgets/back_row.h"
#include "widgets/book_watch.h"
#include "widgets/free_text.h"
#include "widgets/btn.h"
#include "widgets/empty_state.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

namespace {

// The switch names each state without a default label, so a compiler that checks enum switches can
// point out a state added later; the return after it covers a value outside the list.
Tone settlePillTone(SettleStatus s)
{
    switch (s) {
    case SettleStatus::Unpaid:
        return Tone::Danger;
    case SettleStatus::Partial:
        return Tone::Warning;
    case SettleStatus::Paid:
        return Tone::Success;
    case SettleStatus::Overpaid:
        return Tone::Violet;
    }
    return Tone::Neutral;
}

// The stretch after the pill keeps it at its own width on the left; alone in the row it could be
// drawn out to the width of the cell.
QWidget *detailPill(const QString &text, Tone tone, bool dense = true)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    row->addWidget(new StatusPill(text, tone, false, dense));
    row->addStretch(1);
    return box;
}

// A null trailing widget means a header without an action, which is how the orders and expenses
// panels use it.
QWidget *detailPanel(const QString &title, const QString &subtitle, QWidget *trailing, QWidget *body)
{
    auto *box = new QWidget;
    auto *column = lay::column(box, 0);
    column->addWidget(new PanelHeader(title, subtitle, trailing));
    column->addWidget(body);
    return new Panel(box);
}

QString dateOrDash(const std::optional<QDateTime> &date)
{
    return date ? Fmt::date(*date) : QStringLiteral("—");
}

} // namespace

// Fields not set here keep the defaults of Counterparty. The result holds its own values, so it
// can outlive the summary it was made from.
Counterparty supplierCounterparty(const SupplierDebt &summary)
{
    Counterparty c;
    c.type = CounterpartyType::Supplier;
    c.id = summary.supplier.id;
    c.name = summary.supplier.name;
    c.phone = summary.phone;
    return c;
}

SupplierDetailScreen::SupplierDetailScreen(Services &services, qint64 supplierId, SupplierPayFn pay,
                                           ShellController *shell, std::function<QWidget *()> reconAct,
                                           QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_supplierId(supplierId)
    , m_pay(std::move(pay))
    , m_shell(shell)
    , m_reconAct(std::move(reconAct))
{
    setObjectName(QStringLiteral("sup-detail"));
    OrvApi *api = services.api;
    // The loader captures the api pointer and the id by value and does not need the screen. The
    // builder captures this, since build() stores the summary in the screen and wires the buttons
    // to it.
    m_view = new AsyncView<SupplierDebtDetail>(
        [api, supplierId] { return api->supplierDebt(supplierId); },
        [this](const SupplierDebtDetail &d, std::function<void()>) { return build(d); });
    m_view->setObjectName(QStringLiteral("sup-detail-view"));
    // A payment, a bill or a netting written anywhere moves the card's figures: it reads again.
    followBooks(m_view, kitEnvOf(services), Books(Book::Suppliers));

    auto *scroll = lay::scrollArea();
    auto *inner = new QWidget;
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(Space::kPage, Space::kL, Space::kPage, Space::kXxl);
    innerColumn->setSpacing(Space::kL);
    // The back row stands outside the async view, so the user can leave while the card is still
    // loading or has failed to load.
    innerColumn->addWidget(new BackRow);
    innerColumn->addWidget(m_view);
    // The stretch holds a short card at the top of the page instead of spreading its parts over
    // the height.
    innerColumn->addStretch(1);
    scroll->setWidget(inner);
    auto *column = lay::column(this);
    column->addWidget(scroll);
}

SupplierDetailScreen::~SupplierDetailScreen() = default;

// No order id means a payment to the supplier in general; an id ties it to that purchase order.
// The two kinds of pay button differ in nothing else.
QCoro::Task<> SupplierDetailScreen::payFromCard(std::optional<qint64> purchaseOrderId)
{
    // The summary is set by build(), so there is nobody to pay before the first load has come in;
    // an empty pay callback ends the call here as well.
    if (!m_summary || !m_pay)
        co_return;
    // The screen may be closed while the payment is under way. The guard is taken before the wait,
    // and no member may be touched after it until the guard has been checked.
    QPointer<SupplierDetailScreen> self(this);
    // The copy lives in this coroutine's own frame. If the callback is a lambda coroutine, its
    // captures live in the callable, which must therefore last until the task ends, even when the
    // screen goes first.
    const SupplierPayFn pay = m_pay;
    auto task = pay(supplierCounterparty(*m_summary), purchaseOrderId);
    // The task's outcome is not examined: a payment given up and a payment made both go on to the
    // reload.
    co_await std::move(task);
    // Whatever became of the payment, the card shows the books as they are now.
    if (self && m_view)
        co_await m_view->reload();
}

QWidget *SupplierDetailScreen::build(const SupplierDebtDetail &detail)
{
    // Stored on each load, so a payment started from the card uses the supplier's details as last
    // read.
    m_summary = detail.summary;
    // Without a session the rights are those of a default Capabilities object. The one canPay
    // answer drives both the header's button and the buttons in the order rows.
    const Capabilities caps = m_services.session ? m_services.session->caps() : Capabilities();
    const bool canPay = caps.canPaySuppliers();
    // This reference is good for the length of build() only; a handler that needs a part of it
    // later has to copy that part.
    const SupplierDebt &s = detail.summary;

    auto *box = new QWidget;
    auto *column = lay::column(box, Space::kXl);

    std::vector<QWidget *> actions;
    // The callback may be empty and may also return null; either way the header goes without that
    // action. It is called on each build, so it has to supply a new widget each time, as the
    // earlier one belonged to the earlier tree.
    if (m_reconAct)
        if (QWidget *recon = m_reconAct())
            actions.push_back(recon);
    if (canPay)
        actions.push_back(Btn::primary(orv::tr("btn.pay"),
                                       {.key = QStringLiteral("sup-detail-pay"),
                                        .onPressed = [this] { spawn(payFromCard(std::nullopt), "pay a supplier"); }}));
    // This state covers the supplier's whole account; the rows of the order table carry their own
    // due states.
    const DueState state = s.dueState();
    auto *pill = new StatusPill(label(state), dueStateTone(state), false, false);
    pill->setObjectName(QStringLiteral("sup-detail-state"));
    column->addWidget(new PageHeader(s.supplier.name, s.phone, actions, pill));

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(Space::kXl);
    // The caption has a character in it but shows nothing, so the tiles are given a caption that
    // is not an empty string.
    const QString noCaption(QChar(Fmt::kNbsp));
    // One entry makes one tile, in this order from left to right: the translation key of its
    // label, the amount, the tone and the object name. A new figure needs just a new entry.
    const struct
    {
        const char *label;
        Money value;
        Tone tone;
        const char *key;
    } figures[] = {{"sup.total", s.debt, Tone::Violet, "sup-detail-debt"},
                   {"sup.overdue", s.overdue, Tone::Danger, "sup-detail-overdue"},
                   {"a.sup.received", s.received, Tone::Neutral, "sup-detail-received"},
                   {"sup.col.paid", s.paid, Tone::Success, "sup-detail-paid"}};
    for (const auto &f : figures) {
        auto *tile = new StatTile(orv::tr(f.label), f.tone, {.amount = f.value, .caption = noCaption});
        tile->setObjectName(QString::fromLatin1(f.key));
        // Equal stretch factors share the width evenly among the tiles, whatever the length of
        // their amounts.
        tiles->addWidget(tile, 1);
    }
    column->addLayout(tiles);
    column->addWidget(posPanel(detail, canPay));
    // The expenses panel appears only when there are expenses, while the orders and payments
    // panels stay in place and show a placeholder when empty.
    if (!detail.expenses.empty())
        column->addWidget(expensesPanel(detail));
    column->addWidget(paymentsPanel(detail));
    return box;
}

QWidget *SupplierDetailScreen::posPanel(const SupplierDebtDetail &detail, bool canPay)
{
    // Counted over all orders and not just the rows shown: with 30 orders in debt the subtitle
    // says 30 above a table of 20. An order with zero or negative debt is not counted.
    qint64 unpaid = 0;
    for (const SupplierPo &po : detail.pos)
        unpaid += po.debt.isPositive() ? 1 : 0;
    // Takes the first 20 in the order they came. The minimum keeps the end iterator inside the
    // list: 7 orders give 7 rows, 50 give 20.
    std::vector<SupplierPo> shown(detail.pos.begin(),
                                  detail.pos.begin() + qsizetype(std::min<std::size_t>(detail.pos.size(), 20)));
    std::vector<Col<SupplierPo>> cols;
    // An order with no receipt date passes an empty second line under its number.
    cols.push_back({.title = QStringLiteral("PO"),
                    .cell =
                        [](const SupplierPo &po) {
                            return wholeSecondLine(new TwoLine(po.number,
                                                               po.receivedAt ? orv::tr("a.sup.receivedAt",
                                                                                       {{"date", Fmt::date(*po.receivedAt)}})
                                                                             : QString(),
                                                               Tx::cell().withWeight(600)));
                        },
                    .flex = 2,
                    // The order's number names the row: it and the day it was received read whole, the
                    // amount columns beside give back what they hold over their widest figure.
                    .names = true});
    // An order without a total of its own shows its received value here, so this column and the
    // next then print the same amount.
    cols.push_back({.title = orv::tr("rep.exp.total"),
                    .cell = [](const SupplierPo &po) { return cellMoney(po.total.value_or(po.receivedValue), {.muted = true}); },
                    .width = 124,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("a.sup.received"),
                    .cell = [](const SupplierPo &po) { return cellMoney(po.receivedValue); },
                    .width = 130,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("sup.col.paid"),
                    .cell = [](const SupplierPo &po) { return cellMoney(po.paid, {.muted = true}); },
                    .width = 130,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("cust.col.debt"),
                    .cell = [](const SupplierPo &po) { return cellMoney(po.debt); },
                    .width = 130,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("sup.col.due"),
                    .cell = [](const SupplierPo &po) { return cellText(dateOrDash(po.dueDate)); },
                    // The table holds the date and the state at their measured widths at the least: the
                    // order's number and the day it was received take what is left first.
                    .width = 100});
    cols.push_back({.title = orv::tr("contracts.col.state"),
                    .cell =
                        [](const SupplierPo &po) {
                            return detailPill(label(po.paymentStatus), settlePillTone(po.paymentStatus));
                        },
                    .width = 120});
    // The due state has meaning only while money is owed. A settled row returns an empty widget,
    // because the cell must still hand one back.
    cols.push_back({.title = orv::tr("cal.col.dueState"),
                    .cell =
                        [](const SupplierPo &po) -> QWidget * {
                            if (!po.debt.isPositive())
                                return new QWidget;
                            return detailPill(label(po.dueState), dueStateTone(po.dueState));
                        },
                    .width = 150});
    // The button needs both the user's right to pay and an order marked payable; otherwise the
    // cell stays blank.
    cols.push_back({.title = QString(),
                    .cell =
                        [this, canPay](const SupplierPo &po) -> QWidget * {
                            if (!canPay || !po.payable)
                                return new QWidget;
                            // The id is copied because the row reference is good only for this
                            // call, while the press comes later.
                            const qint64 id = po.purchaseOrderId;
                            auto *box = new QWidget;
                            auto *row = lay::row(box);
                            // The stretch comes first this time, which pushes the button to the
                            // right edge of its cell.
                            row->addStretch(1);
                            row->addWidget(Btn::ghost(orv::tr("btn.pay"),
                                                      {.dense = true,
                                                       .key = QStringLiteral("po-pay-") + QString::number(id),
                                                       .onPressed = [this, id] {
                                                           spawn(payFromCard(id), "pay a purchase order");
                                                       }}));
                            return box;
                        },
                    .width = 124,
                    .align = kAlignNumeric});
    // The placeholder test reads detail.pos and not shown, because shown is moved from in the same
    // call and the order in which the arguments are evaluated is not fixed.
    auto *table = new OrvTable<SupplierPo>(std::move(cols), std::move(shown),
                                           {.rowHeight = 46,
                                            .placeholder = detail.pos.empty() ? new EmptyState(false, {}, {}, true) : nullptr,
                                            .shrinkWrap = true});
    table->setObjectName(QStringLiteral("sup-detail-pos"));
    return detailPanel(orv::tr("a.sup.pos"), orv::tr("a.sup.pos.unpaid", {{"n", QString::number(unpaid)}}), nullptr,
                       table);
}

// Called by build() only for a list that is not empty, so it sets no placeholder. Unlike the other
// two tables it shows every row it is given.
QWidget *SupplierDetailScreen::expensesPanel(const SupplierDebtDetail &detail)
{
    std::vector<Col<SupplierExpense>> cols;
    // The number is put together from the id, so expense 42 reads XAR-42.
    cols.push_back({.title = orv::tr("exp.col.number"),
                    .cell = [](const SupplierExpense &e) { return cellText(QStringLiteral("XAR-") + QString::number(e.id)); },
                    .width = 110});
    // This is the one flexible column here, so it takes the width the fixed ones leave. The text
    // goes through the same two steps as the payment comments, so both tables treat it alike.
    cols.push_back({.title = orv::tr("money.detail.comment"),
                    .cell = [](const SupplierExpense &e) { return cellText(oneLine(readableText(e.description))); },
                    .flex = 4});
    cols.push_back({.title = orv::tr("exp.col.amount"),
                    .cell = [](const SupplierExpense &e) { return cellMoney(e.amount); },
                    .width = 130,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("exp.col.paid"),
                    .cell = [](const SupplierExpense &e) { return cellMoney(e.paid, {.muted = true}); },
                    .width = 130,
                    .align = kAlignNumeric});
    // The remainder is taken from the record as it stands; it is not worked out here from the
    // amount and the paid sum.
    cols.push_back({.title = orv::tr("exp.col.remaining"),
                    .cell = [](const SupplierExpense &e) { return cellMoney(e.remaining); },
                    .width = 130,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("exp.col.due"),
                    .cell = [](const SupplierExpense &e) { return cellText(dateOrDash(e.dueDate)); },
                    .width = 110});
    auto *table = new OrvTable<SupplierExpense>(std::move(cols), detail.expenses, {.rowHeight = 40, .shrinkWrap = true});
    table->setObjectName(QStringLiteral("sup-detail-expenses"));
    return detailPanel(orv::tr("a.sup.unpaidExpenses"), QString(), nullptr, table);
}

QWidget *SupplierDetailScreen::paymentsPanel(const SupplierDebtDetail &detail)
{
    // At most the first 12 payments are shown, in the order received; the button in the panel's
    // header leads to the money section for the rest.
    std::vector<MoneyRecord> shown(detail.payments.begin(),
                                   detail.payments.begin() +
                                       qsizetype(std::min<std::size_t>(detail.payments.size(), 12)));
    std::vector<Col<MoneyRecord>> cols;
    cols.push_back({.title = orv::tr("money.col.date"),
                    .cell = [](const MoneyRecord &r) { return cellText(Fmt::date(r.date)); },
                    .width = 110});
    cols.push_back({.title = orv::tr("exp.col.number"),
                    .cell =
                        [](const MoneyRecord &r) {
                            // The operation in the user's language; the server's own label is Uzbek.
                            return new TwoLine(r.number, label(r.operationType));
                        },
                    .flex = 3});
    cols.push_back({.title = orv::tr("money.detail.comment"),
                    .cell = [](const MoneyRecord &r) { return cellMuted(oneLine(readableText(r.comment))); },
                    .flex = 4});
    cols.push_back({.title = orv::tr("money.col.account"),
                    .cell = [](const MoneyRecord &r) { return cellText(r.account.name); },
                    .flex = 2});
    // The sign and the colour both follow signedAmount(), so the direction of a payment can be
    // read without a column of its own.
    cols.push_back({.title = orv::tr("money.detail.amount"),
                    .cell =
                        [](const MoneyRecord &r) {
                            return cellMoney(r.signedAmount(), {.isSigned = true, .colorize = true});
                        },
                    .width = 140,
                    .align = kAlignNumeric});
    Services *services = &m_services;
    // The tap handler checks this guard before it uses the services pointer, which is taken from a
    // member of the screen, and before it pushes a page on the screen's behalf.
    QPointer<SupplierDetailScreen> self(this);
    auto *table = new OrvTable<MoneyRecord>(
        std::move(cols), std::move(shown),
        {.onTap =
             [services, self](const MoneyRecord &r) {
                 if (!self)
                     return;
                 auto *page = new MoneyDetailScreen(*services, r.id);
                 // Pushing a page is a task and the tap handler cannot wait for it, so it is
                 // spawned to run by itself.
                 spawn(pushPageRaw(self, orv::tr("btn.details"), page), "open a payment");
             },
         .rowHeight = 40,
         .placeholder = detail.payments.empty() ? new EmptyState(false, {}, {}, true) : nullptr,
         .shrinkWrap = true});
    table->setObjectName(QStringLiteral("sup-detail-payments"));
    // Name and shell pointer are copied into locals so that the button's handler depends neither
    // on the loaded detail nor on the screen.
    const QString name = detail.summary.supplier.name;
    ShellController *shell = m_shell;
    QWidget *openAll = Btn::ghost(orv::tr("dash.openAll"),
                                  {.dense = true,
                                   .key = QStringLiteral("sup-detail-open-all"),
                                   .onPressed = [shell, name] {
                                       // A screen made without a shell has nowhere to navigate to,
                                       // so the press does nothing.
                                       if (!shell)
                                           return;
                                       // The money section is opened with the supplier's name as
                                       // its query and the period set to all. The link goes by
                                       // name and not by id, so it follows whatever that text
                                       // matches.
                                       ShellFilter filter;
                                       filter.insert(QStringLiteral("q"), name);
                                       filter.insert(QStringLiteral("period"), QStringLiteral("all"));
                                       shell->open(QStringLiteral("money"), filter);
                                   }});
    return detailPanel(orv::tr("cust.detail.payments"), QString(), openAll, table);
}

} // namespace orv
