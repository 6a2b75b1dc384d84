/*
 * Builds the list of money records behind one contract, with tabs that switch between the
 * contract's order and its whole customer. Each switch throws the list away and builds a new one
 * whose starting filters carry the chosen scope; the list then fetches through OrvApi::money and
 * calls back into columns() and summary(). The contract row is a copy taken at construction, so
 * the contract's own figures stay as they were when the screen opened.
 */
#include "screens/customers/contract_payments.h"

#include "api/labels.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/customers/customers_rules.h"
#include "screens/kit_env_of.h"
#include "screens/money/entry_detail.h"
#include "screens/pack/pack_page.h"
#include "session/services.h"
#include "shell/page_stack.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/segment_tabs.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orv {

namespace {

// The label stored on the record wins, after passing through readableText; only an empty one falls
// back to the label of the operation type.
QString paymentOpLabel(const MoneyRecord &r)
{
    return r.operationLabel.isEmpty() ? label(r.operationType) : readableText(r.operationLabel);
}

QWidget *paymentStatusCell(const MoneyRecord &r)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    row->addWidget(moneyStatusPill(r.status, r.direction));
    row->addStretch(1);
    return box;
}

} // namespace

ContractPaymentsScreen::ContractPaymentsScreen(Services &services, ContractRow contract, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_contract(std::move(contract))
{
    setObjectName(QStringLiteral("contract-payments"));
    // The tabs start on false, the value m_wholeCustomer also starts with, so the first list and
    // the selected tab agree.
    m_scope = new SegmentTabs<bool>(
        {{false, orv::tr("contracts.payments.order")}, {true, orv::tr("contracts.payments.customer")}}, false,
        [this](const bool &whole) { setWholeCustomer(whole); });
    m_scope->setObjectName(QStringLiteral("contract-payments-scope"));
    auto *pill =
        new StatusPill(contractStateText(m_contract), contractStateTone(m_contract.paymentState), true);
    pill->setObjectName(QStringLiteral("contract-payments-state"));
    auto *body = new QWidget;
    m_column = lay::column(body);
    auto *outer = lay::column(this);
    outer->addWidget(new PackPage(
        {.title = orv::tr("contracts.payments"),
         .subtitle = orv::tr("contracts.payments.subtitle", {{"order", m_contract.orderNumber},
                                                             {"customer", m_contract.customerName},
                                                             {"number", m_contract.number}}),
         .actions = {m_scope},
         .pill = pill,
         .body = body}));
    // Comes last because it adds the list to m_column, which has to exist by then.
    rebuildList();
}

ContractPaymentsScreen::~ContractPaymentsScreen() = default;

void ContractPaymentsScreen::setWholeCustomer(bool whole)
{
    m_scope->setSelected(whole);
    // Choosing the scope already shown keeps the current list instead of building and loading it
    // again.
    if (whole == m_wholeCustomer && m_list)
        return;
    m_wholeCustomer = whole;
    rebuildList();
}

void ContractPaymentsScreen::rebuildList()
{
    if (m_list) {
        m_column->removeWidget(m_list);
        // deleteLater() leaves the old list alive until control returns to the event loop, so it
        // is taken out of the layout and hidden first; otherwise it could still show beside its
        // successor.
        m_list->hide();
        m_list->deleteLater();
    }
    ListQuery initial(1, 25);
    // Exactly one of the two ids is sent. For order 15 of customer 7, the order scope filters on
    // order_id=15 and the customer scope on customer_id=7 alone.
    if (m_wholeCustomer)
        initial.filters.insert(QStringLiteral("customer_id"), QString::number(m_contract.customerId));
    else
        initial.filters.insert(QStringLiteral("order_id"), QString::number(m_contract.orderId));
    initial.filters.insert(QStringLiteral("all_dates"), QStringLiteral("1"));
    OrvApi *api = m_services.api;
    QPointer<ContractPaymentsScreen> self(this);
    m_list = new DataListPage<MoneyRecord>(
        kitEnvOf(m_services),
        [api](ListQuery q) { return api->money(std::move(q)); },
        [this](const DataListPage<MoneyRecord>::PageRef &page) { return columns(page); },
        {.exportReport = QStringLiteral("money"),
         .initial = initial,
         .onTap =
             [self](const MoneyRecord &r) {
                 // The detail opens only while this screen still exists, since it is pushed from
                 // the screen and uses its services.
                 if (self)
                     spawn(pushPageRaw(self, orv::tr("btn.details"),
                                       new MoneyDetailScreen(self->m_services, r.id)),
                           "open a contract payment");
             },
         .searchHint = orv::tr("contracts.payments.search"),
         .showTotals = true,
         .header = [this](const Paged<MoneyRecord> *page) { return summary(page); },
         .emptyText = orv::tr("contracts.payments.empty"),
         .key = QStringLiteral("contract-payments-") +
                (m_wholeCustomer ? QStringLiteral("true") : QStringLiteral("false")),
         .rowKey =
             [](const MoneyRecord &r) {
                 return QStringLiteral("contract-payment-") + QString::number(r.id);
             }});
    // The key ends in the scope, contract-payments-true or contract-payments-false, so the two
    // lists can be told apart by name.
    m_list->setObjectName(m_list->listKey());
    m_column->addWidget(m_list, 1);
}

// Accepts null for the time when there is no page. The first three tiles come from the contract
// and read the same in both scopes; only the fourth, the incoming total, follows the list.
QWidget *ContractPaymentsScreen::summary(const Paged<MoneyRecord> *page) const
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("contract-payments-summary"));
    auto *row = lay::row(box, Space::kXl);
    const QString noCaption(QChar(Fmt::kNbsp));
    auto *amount = new StatTile(orv::tr("contracts.col.amount"), Tone::Info,
                                {.amount = m_contract.amount, .caption = m_contract.number});
    auto *paid = new StatTile(orv::tr("contracts.col.paid"), Tone::Success,
                              {.amount = m_contract.paid, .caption = noCaption});
    // Only a debt above zero is coloured as a danger; a settled contract with a debt of 0, or a
    // negative debt, stays neutral.
    auto *debt = new StatTile(orv::tr("contracts.col.debt"),
                              m_contract.debt.isPositive() ? Tone::Danger : Tone::Neutral,
                              {.amount = m_contract.debt, .caption = noCaption});
    debt->setObjectName(QStringLiteral("contract-payments-debt"));
    // Stays empty without a page, so the tile is given no amount rather than a zero that would
    // read as nothing received.
    std::optional<Money> in;
    QString caption = noCaption;
    if (page) {
        in = page->totals.value(QStringLiteral("in"));
        caption = orv::tr("b.ctr.records", {{"n", Fmt::group(page->total)}});
    }
    auto *scope =
        new StatTile(orv::tr(m_wholeCustomer ? "contracts.payments.customer" : "contracts.payments.order"),
                     Tone::Success, {.amount = in, .caption = caption});
    scope->setObjectName(QStringLiteral("contract-payments-in"));
    for (StatTile *t : {amount, paid, debt, scope})
        row->addWidget(t, 1);
    return box;
}

std::vector<Col<MoneyRecord>>
ContractPaymentsScreen::columns(const DataListPage<MoneyRecord>::PageRef &page) const
{
    std::vector<Col<MoneyRecord>> cols;
    cols.push_back({.title = orv::tr("money.col.date"),
                    .cell =
                        [](const MoneyRecord &r) {
                            return new TwoLine(Fmt::date(r.date), r.paidAt ? Fmt::time(*r.paidAt) : QString(),
                                               Tx::tnum(Tx::cell()));
                        },
                    .width = 108});
    cols.push_back({.title = orv::tr("exp.col.number"),
                    .cell =
                        [](const MoneyRecord &r) {
                            QStringList orders;
                            for (const Allocation &a : r.allocations)
                                if (!a.orderNumber.isEmpty())
                                    orders << a.orderNumber;
                            // Allocations to orders 15 and 17 give "15, 17", while an unallocated
                            // record shows its operation instead. When allocations exist but none
                            // has an order number, the line stays blank.
                            const QString second =
                                r.allocations.empty() ? paymentOpLabel(r) : orders.join(QStringLiteral(", "));
                            return new TwoLine(oneLine(r.number), oneLine(second), Tx::cell(), true);
                        },
                    .flex = 3});
    cols.push_back(
        {.title = orv::tr("b.ctr.col.type"),
         .cell =
             [](const MoneyRecord &r) { return new TwoLine(oneLine(paymentOpLabel(r)), oneLine(readableText(r.comment))); },
         .flex = 4});
    cols.push_back(
        {.title = orv::tr("money.col.account"),
         .cell = [](const MoneyRecord &r) { return new TwoLine(oneLine(r.account.name), label(r.method)); },
         .flex = 3});
    cols.push_back(
        {.title = orv::tr("exp.col.amount"),
         .cell =
             [](const MoneyRecord &r) {
                 // Amounts carry their sign here, and the column's total is read from the net
                 // entry, not the in entry that the summary tile uses, so the two figures can
                 // differ.
                 return cellMoney(r.signedAmount(),
                                  {.style = Tx::moneyStrong(), .isSigned = true, .colorize = true});
             },
         .width = 140,
         .align = kAlignNumeric,
         .total = [page](bool grand) { return totalCell(page, QStringLiteral("net"), grand, true); }});
    cols.push_back({.title = orv::tr("list.status"), .cell = paymentStatusCell, .width = 146});
    return cols;
}

} // namespace orv
