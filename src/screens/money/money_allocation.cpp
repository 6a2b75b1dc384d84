// The money form's open items: a customer's orders and how a payment is spread over them, a
// supplier's purchase orders, and the preview beside the form.
#include "screens/money/money_form.h"

#include "api/labels.h"
#include "api/list_query.h"
#include "api/models/debts.h"
#include "api/orv_api.h"
#include "api/paged.h"
#include "l10n/l10n.h"
#include "l10n/text_rules.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "screens/money/amount_input.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/loading_box.h"
#include "widgets/money_text.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orv {

namespace {

// A thin line between the preview's parts.
QFrame *previewDivider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    // A child widget does not paint its own background by default; without this the Window colour
    // set below would not show and the line would be invisible.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, Pal::lightLine());
    line->setPalette(p);
    // Returned without a parent: the layout the caller adds it to gives it one, and with it an
    // owner.
    return line;
}

// A preview line: the label on the left, the value right-aligned.
QWidget *previewRow(const QString &label, const QString &value, const QString &key = {})
{
    auto *row = new QWidget;
    auto *layout = lay::row(row, Space::kL);
    layout->addWidget(new TextLine(label, Tx::body().withColor(Pal::muted())));
    auto *v = new TextLine(value, Tx::bodyStrong());
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The object name goes on the value, not the row, so a lookup by key finds the text that
    // changes. Rows without a key stay unnamed.
    if (!key.isEmpty())
        v->setObjectName(key);
    // The stretch hands the value all the width the label leaves, which is what lets its right
    // alignment reach the edge of the preview.
    layout->addWidget(v, 1);
    return row;
}

} // namespace

// --- Open items.

void MoneyFormScreen::clearOpenItems()
{
    // The rows hold pointers to their pay fields and result texts. Dropping them leaves the
    // widgets in the slot, so a rebuild has to follow before the form is shown consistently again.
    m_rows.clear();
    m_pos.clear();
}

// Asks the server for what the counterparty still owes or is owed, and touches no member of the
// form. The counterparty and type come in by value, so the coroutine keeps its own copies while it
// waits, whatever is selected meanwhile.
QCoro::Task<MoneyFormScreen::OpenItems>
MoneyFormScreen::fetchOpenItems(OrvApi *api, std::optional<Counterparty> counterparty, OperationType type)
{
    OpenItems items;
    // Only a customer's payment and a payment to a supplier have open items; anything else gets an
    // empty answer without a request.
    if (!counterparty || (type != OperationType::CustomerIn && type != OperationType::SupplierOut))
        co_return items;
    try {
        if (type == OperationType::CustomerIn) {
            // One request and no loop over further pages: only the orders in this answer can be
            // given a share of the payment.
            ListQuery query(1, 100);
            query.filters.insert(QStringLiteral("customer_id"), QString::number(counterparty->id));
            query.filters.insert(QStringLiteral("payment_status"), QStringLiteral("unpaid,partial"));
            // The order of this answer is kept all the way: it is the order of the table rows and
            // of the debts handed to autoAllocation.
            query.sort = QStringLiteral("payment_due_date");
            const Paged<DebtOrder> page = co_await api->debtOrders(query);
            // The status filter alone does not decide: an order whose debt is zero or negative has
            // nothing to pay off and is left out.
            for (const DebtOrder &o : page.rows) {
                if (o.debt.isPositive())
                    items.orders.push_back(o);
            }
        } else {
            const SupplierDebtDetail detail = co_await api->supplierDebt(counterparty->id);
            for (const SupplierPo &po : detail.pos) {
                if (po.debt.isPositive())
                    items.pos.push_back(po);
            }
        }
    } catch (...) {
        // Without open items the entry can still be posted: the lists stay empty.
        items = {};
    }
    co_return items;
}

// Starts over for the current counterparty and type: empties the lists, shows the waiting state,
// then lets applyOpenItems fill the form once the answer is in.
QCoro::Task<> MoneyFormScreen::loadOpenItems()
{
    clearOpenItems();
    // Copies of the selection, so the request keeps describing what was chosen at this call even
    // if the form changes while it runs.
    const std::optional<Counterparty> counterparty = m_counterparty;
    const OperationType type = m_type;
    if (!counterparty || (type != OperationType::CustomerIn && type != OperationType::SupplierOut)) {
        // Whatever was asked before is now stale: its answer must not land in this selection.
        m_itemLoads.drop();
        // Goes through the same path as a real answer, because a dropped load never gets to reset
        // m_loadingItems; this call does, and redraws both slots as empty.
        applyOpenItems({});
        co_return;
    }
    // Has to be set before the rebuild, which reads it to choose the loading box over the "no
    // orders" banner.
    m_loadingItems = true;
    rebuildAllocation();
    rebuildPurchaseOrders();
    refresh();
    // A newer selection's load drops this one's answer.
    auto task = m_itemLoads.run([api = m_services.api, counterparty, type] {
                                    return fetchOpenItems(api, counterparty, type);
                                },
                                [this](OpenItems items) { applyOpenItems(std::move(items)); },
                                [](const std::exception_ptr &) {}); // the fetch keeps its failures
    co_await std::move(task);
}

// Takes over an answer and builds the widgets for it. The rows are appended, so the lists must
// have been cleared first, as loadOpenItems does; otherwise orders would appear twice.
void MoneyFormScreen::applyOpenItems(OpenItems items)
{
    // Reset before the rebuild below, or that would draw the loading box again instead of the
    // table.
    m_loadingItems = false;
    // The two null pointers are the pay field and the remaining-debt text; rebuildAllocation
    // creates both. That is why amounts are filled in only after it has run.
    for (DebtOrder &o : items.orders)
        m_rows.push_back(OrderAlloc{std::move(o), nullptr, nullptr});
    m_pos = std::move(items.pos);
    rebuildAllocation();
    rebuildPurchaseOrders();
    // Used up by the first answer that arrives, even an empty one, so a later change of
    // counterparty gets a fresh spread.
    if (m_restoredAlloc) {
        // A restored form gets back what was put against each order, not a new spread.
        for (OrderAlloc &row : m_rows) {
            // Saved amounts are keyed by the order id as text: order 57 is looked up as "57". An
            // order missing from the saved form keeps an empty field, and a saved amount whose
            // order is no longer open is ignored.
            const auto it = m_restoredAlloc->find(std::to_string(row.order.orderId));
            if (row.field && it != m_restoredAlloc->end() && it->is_string())
                row.field->setText(QString::fromStdString(it->get<std::string>()));
        }
        m_restoredAlloc.reset();
    } else if (!m_rows.empty()) {
        runAutoAllocate();
    }
    refresh();
}

// Null for a row out of range, and also for a row whose widgets are not built, so callers must
// check the result.
AmountInput *MoneyFormScreen::allocationField(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return nullptr;
    return m_rows[std::size_t(row)].field;
}

// An empty or unreadable field counts as zero, so the totals stay computable while someone is
// still typing.
Money MoneyFormScreen::allocationPay(int row) const
{
    const AmountInput *field = allocationField(row);
    return field ? field->reading().amount().value_or(Money()) : Money();
}

Money MoneyFormScreen::allocationDebt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)].order.debt : Money();
}

// Adds up what is typed in the fields, without capping any row at its debt.
Money MoneyFormScreen::allocated() const
{
    Money sum;
    for (int i = 0; i < int(m_rows.size()); ++i)
        sum = sum + allocationPay(i);
    return sum;
}

// Goes negative when the rows take more than the payment: an amount of 500 with 300 and 250 put
// against two orders leaves -50.
Money MoneyFormScreen::unallocated() const
{
    return amountValue() - allocated();
}

// Spreads the entered amount over the orders and overwrites every pay field, including those
// filled by hand. It runs when new orders arrive without restored amounts, and from the panel's
// button.
void MoneyFormScreen::runAutoAllocate()
{
    std::vector<Money> debts;
    for (const OrderAlloc &row : m_rows)
        debts.push_back(row.order.debt);
    const std::vector<Money> takes = autoAllocation(amountValue(), debts);
    // Takes are matched to rows by position; the second bound guards against a result shorter than
    // the row list.
    for (std::size_t i = 0; i < m_rows.size() && i < takes.size(); ++i) {
        // An order that gets nothing is left blank rather than showing a zero.
        if (m_rows[i].field)
            m_rows[i].field->setText(takes[i].isZero() ? QString() : Fmt::amount(takes[i]));
    }
    refresh();
}

// Called both by the checkbox and from code, and keeps the two in step without looping: the member
// is set first, so when setChecked fires toggled, the handler finds the values equal and stops.
void MoneyFormScreen::setKeepAdvance(bool keep)
{
    m_keepAdvance = keep;
    if (m_keepAdvanceBox && m_keepAdvanceBox->isChecked() != keep)
        m_keepAdvanceBox->setChecked(keep);
    // The same key as the pay fields use, since the choice about the advance belongs to the
    // allocation and its shared error line.
    touch(QStringLiteral("alloc"));
}

// Builds the slot anew in one of four states: empty for other types or without a customer, a
// loading box, a banner when nothing is open, or the table. New pay fields start blank, so whoever
// calls this must put back amounts worth keeping.
void MoneyFormScreen::rebuildAllocation()
{
    lay::clear(m_allocSlot, {.hide = false});
    // These pointed at widgets just removed from the slot. A null m_allocPanel also tells
    // refreshAllocation that there is no table to update.
    m_allocPanel = nullptr;
    m_allocRest = nullptr;
    m_keepAdvanceBox = nullptr;
    m_allocError = nullptr;
    // The rows outlive their widgets, so their pointers are reset too; allocationPay then reads
    // zero instead of following a stale pointer.
    for (OrderAlloc &row : m_rows) {
        row.field = nullptr;
        row.after = nullptr;
    }
    if (m_type != OperationType::CustomerIn || !m_counterparty)
        return;
    if (m_loadingItems) {
        m_allocSlot->addWidget(new LoadingBox(80));
        return;
    }
    if (m_rows.empty()) {
        auto *none = new InfoBanner(orv::tr("form.alloc.none"), Tone::Info, Glyph::InfoCircle);
        none->setObjectName(QStringLiteral("alloc-none"));
        m_allocSlot->addWidget(none);
        return;
    }

    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("alloc-panel"));
    m_allocPanel = box;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Space::kXxs);
    titles->addWidget(new TextLine(orv::tr("form.alloc.title"), Tx::bodyStrong()));
    titles->addWidget(new TextLine(orv::tr("form.alloc.hint"), Tx::caption().withColor(Pal::muted())));
    head->addLayout(titles, 1);
    head->addWidget(Btn::ghost(orv::tr("form.alloc.auto"), {.dense = true, .key = QStringLiteral("alloc-auto"),
                                                       .onPressed = [this] { runAutoAllocate(); }}));
    column->addLayout(head);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(Space::kL);
    grid->setVerticalSpacing(Space::kM);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    grid->setColumnStretch(3, 2);
    const char *heads[] = {"f2g.col.order", "form.alloc.before", "form.alloc.pay", "form.alloc.after"};
    for (int c = 0; c < 4; ++c) {
        auto *h = new TextLine(orv::tr(heads[c]), Tx::columnHead().withColor(Pal::muted()));
        if (c > 0)
            h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(h, 0, c);
    }
    for (int i = 0; i < int(m_rows.size()); ++i) {
        OrderAlloc &row = m_rows[std::size_t(i)];
        auto *orderCell = new QWidget;
        auto *orderColumn = lay::column(orderCell, 1);
        orderColumn->addWidget(new TextLine(row.order.number, Tx::bodyStrong()));
        const QString due = row.order.paymentDueDate
                                ? orv::tr("a.form.alloc.due", {{QStringLiteral("date"), Fmt::date(*row.order.paymentDueDate)}})
                                : orv::tr("due.unknown");
        const bool overdue = row.order.dueState == DueState::Overdue;
        orderColumn->addWidget(new TextLine(due, Tx::caption().withColor(overdue ? Pal::negativeText() : Pal::muted())));
        // Grid row 0 holds the headings, so order i sits in row i + 1.
        grid->addWidget(orderCell, i + 1, 0);
        grid->addWidget(new MoneyText(row.order.debt, {.muted = true}), i + 1, 1);
        auto *pay = new AmountInput(false);
        pay->setObjectName(QStringLiteral("alloc-pay-") + QString::number(row.order.orderId));
        connect(pay, &AmountInput::amountEdited, this, [this](const AmountReading &) { touch(QStringLiteral("alloc")); });
        // From here on allocationField, the totals and the automatic spread can reach this order's
        // input.
        row.field = pay;
        grid->addWidget(pay, i + 1, 2);
        auto *after = new TextLine(QString(), Tx::tnum(Tx::bodyStrong()));
        after->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        after->setObjectName(QStringLiteral("alloc-after-") + QString::number(row.order.orderId));
        row.after = after;
        grid->addWidget(after, i + 1, 3);
    }
    column->addLayout(grid);

    auto *foot = new QHBoxLayout;
    // Created blank, like the texts in the last column and the error line: refreshAllocation
    // writes them all.
    m_allocRest = new TextLine(QString(), Tx::bodyStrong());
    m_allocRest->setObjectName(QStringLiteral("alloc-rest"));
    foot->addWidget(m_allocRest, 1);
    m_keepAdvanceBox = new QCheckBox(orv::tr("form.alloc.keepAdvance"));
    m_keepAdvanceBox->setObjectName(QStringLiteral("keep-advance"));
    // Set before the signal is connected, so restoring the choice does not count as an edit.
    m_keepAdvanceBox->setChecked(m_keepAdvance);
    connect(m_keepAdvanceBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_keepAdvance)
            setKeepAdvance(on);
    });
    foot->addWidget(m_keepAdvanceBox);
    column->addLayout(foot);
    m_allocError = new PlainLabel(QString(), Tx::caption().withColor(Pal::negativeText()));
    m_allocError->setObjectName(QStringLiteral("alloc-error"));
    column->addWidget(m_allocError);
    m_allocSlot->addWidget(box);
}

// Updates the existing table in place: borders, remaining debts, the rest and the error. Nothing
// is recreated, so a field being typed in keeps its text and focus.
void MoneyFormScreen::refreshAllocation()
{
    // One check covers the rest line, checkbox and error label as well, since rebuildAllocation
    // creates and resets them together with the panel.
    if (!m_allocPanel)
        return;
    const bool error = m_fieldErrors.count(QStringLiteral("alloc")) > 0;
    // The selector names the panel because Qt passes a style sheet down to children, and labels
    // are frames too: a bare QFrame rule would put a border around them as well.
    m_allocPanel->setStyleSheet(QStringLiteral("QFrame#alloc-panel { border: 1px solid %1; border-radius: 10px; }")
                                    .arg((error ? Pal::danger() : Pal::line()).name()));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        OrderAlloc &row = m_rows[i];
        if (!row.field || !row.after)
            continue;
        const AmountReading reading = row.field->reading();
        const Money pay = reading.amount().value_or(Money());
        const bool over = pay > row.order.debt;
        // Paying more than the debt is an error, as is text that cannot be read; an empty field is
        // not. With a debt of 1200, entering 1200 is fine, while 1500 marks the field and shows
        // -300 in red as the remaining debt.
        row.field->setError(over || (!reading.ok() && reading.state != AmountReading::State::Empty));
        const Money left = row.order.debt - pay;
        row.after->setText(Fmt::amount(left));
        row.after->setTextStyle(Tx::tnum(Tx::bodyStrong()).withColor(left.isNegative() ? Pal::negativeText() : Pal::ink()));
    }
    const Money rest = unallocated();
    // The phrase is fetched with an empty amount and trimmed, then the formatted sum is appended
    // after a single space.
    m_allocRest->setText(ecmaTrimmed(orv::tr("form.alloc.rest", {{QStringLiteral("amount"), QString()}})).toString() + u' ' +
                         Fmt::som(rest));
    m_allocRest->setTextStyle(Tx::bodyStrong().withColor(rest.isNegative() ? Pal::negativeText() : Pal::ink()));
    // Keeping an advance only makes sense when money is left over. Hiding the box does not change
    // m_keepAdvance, so the choice is still there when a rest appears again.
    m_keepAdvanceBox->setVisible(rest.isPositive());
    const auto it = m_fieldErrors.find(QStringLiteral("alloc"));
    m_allocError->setText(it == m_fieldErrors.end() ? QString() : it->second);
    m_allocError->setVisible(it != m_fieldErrors.end());
}

// Rebuilds the select from m_pos. Without open purchase orders the slot stays empty and m_poSelect
// null.
void MoneyFormScreen::rebuildPurchaseOrders()
{
    lay::clear(m_poSlot, {.hide = false});
    m_poSelect = nullptr;
    if (m_type != OperationType::SupplierOut || m_pos.empty())
        return;
    // 0 stands for "no purchase order": the select keeps optional values as plain ids.
    SelectField<qint64>::Options options;
    options.emplace_back(0, orv::tr("a.form.po.none"));
    for (const SupplierPo &po : m_pos) {
        QString text = orv::tr("a.form.po.item", {{QStringLiteral("number"), po.number},
                                             {QStringLiteral("amount"), Fmt::amount(po.debt) + QChar(0x00A0) + Fmt::currency()}});
        if (po.dueDate)
            text += QStringLiteral(" · ") + Fmt::date(*po.dueDate);
        options.emplace_back(po.purchaseOrderId, text);
    }
    // Starts from the stored id, so a choice made earlier survives the rebuild; the callback turns
    // 0 back into "none".
    auto *select = new SelectField<qint64>(m_poId.value_or(0), options,
                                           [this](const qint64 &id) {
                                               choosePurchaseOrder(id == 0 ? std::nullopt : std::optional<qint64>(id));
                                           },
                                           orv::tr("a.form.po.hint"));
    select->setObjectName(QStringLiteral("po-field"));
    m_poSelect = select;
    m_poSlot->addWidget(new FieldBox(orv::tr("a.form.po"), select, false, std::nullopt, orv::tr("a.form.po.hint")));
}

void MoneyFormScreen::choosePurchaseOrder(std::optional<qint64> id)
{
    // Stored first and regardless of the widget: if the select does not exist yet, the cast yields
    // null and rebuildPurchaseOrders picks the id up later.
    m_poId = id;
    if (auto *select = dynamic_cast<SelectField<qint64> *>(m_poSelect))
        select->setValue(id.value_or(0));
    // Offers the order's debt as the amount only while the amount is empty; anything already
    // typed, even if unreadable, is left alone. An id not in the list fills in nothing.
    if (id && m_amount->reading().state == AmountReading::State::Empty) {
        for (const SupplierPo &po : m_pos) {
            if (po.purchaseOrderId == *id)
                m_amount->setAmount(po.debt);
        }
    }
    touch();
}

// --- Preview.

void MoneyFormScreen::refreshPreview()
{
    // The whole preview is thrown away and rebuilt from the form's current values on each call, so
    // no widget in it may be kept between calls.
    if (!m_previewColumn)
        return;
    lay::clear(m_previewColumn, {.hide = false});
    auto *title = new TextLine(orv::tr("form.preview"), Tx::panelTitle());
    m_previewColumn->addWidget(title);
    m_previewColumn->addWidget(previewRow(orv::tr("money.filter.type"), label(m_type), QStringLiteral("pv-type")));
    if (m_counterparty) {
        // The label names the kind of counterparty when it is known, and falls back to the general
        // word otherwise.
        const std::optional<CounterpartyType> kind = cpType();
        m_previewColumn->addWidget(previewRow(kind ? label(*kind) : orv::tr("form.counterparty"), m_counterparty->name,
                                              QStringLiteral("pv-counterparty")));
    }
    m_previewColumn->addWidget(previewRow(orv::tr("form.date"), Fmt::date(m_date), QStringLiteral("pv-date")));
    if (m_account)
        m_previewColumn->addWidget(previewRow(orv::tr("form.method"), label(m_method), QStringLiteral("pv-method")));

    m_previewColumn->addWidget(previewDivider());
    m_previewColumn->addWidget(new TextLine(orv::tr("form.amount"), Tx::caption().withColor(Pal::muted())));
    const Money amount = amountValue();
    const bool out = m_direction == Direction::Outflow;
    // The form holds the amount without a direction; the sign is added here, so an outflow of 1500
    // reads as -1500.
    auto *big = new MoneyText(out ? -amount : amount,
                              {.style = Tx::largeKeyFigure(), .isSigned = true, .currency = true, .colorize = true,
                               .align = Qt::AlignLeft | Qt::AlignVCenter, .overflow = Overflow::ScaleDown});
    big->setObjectName(QStringLiteral("pv-amount"));
    m_previewColumn->addWidget(big);

    // Stays unset without an account or when its balance is hidden; the overdraw colour and the
    // banner below both depend on it having a value.
    std::optional<Money> after;
    if (m_account) {
        m_previewColumn->addWidget(previewDivider());
        const QString name = m_account->ref.name;
        m_previewColumn->addWidget(new TextLine(orv::tr("form.preview.balance", {{QStringLiteral("account"), name}}),
                                                Tx::caption().withColor(Pal::muted())));
        auto *line = new QWidget;
        auto *row = lay::row(line, Space::kM);
        std::optional<Money> before;
        if (!m_account->balanceHidden) {
            before = m_account->balance;
            // With a balance of 1000 and an amount of 1500, money out gives -500 and money in
            // gives 2500.
            after = out ? m_account->balance - amount : m_account->balance + amount;
        }
        // Only cash accounts are marked: another account may show a negative result here in the
        // normal colour.
        const bool overdraw = m_account->isCash() && out && after && after->isNegative();
        auto *beforeText = new MoneyText(before, {.style = Tx::money(), .align = Qt::AlignLeft | Qt::AlignVCenter});
        row->addWidget(beforeText);
        row->addWidget(new TextLine(QStringLiteral("→"), Tx::body().withColor(Pal::muted())));
        auto *afterText =
            new MoneyText(after, {.style = Tx::moneyStrong().withColor(overdraw ? Pal::negativeText() : Pal::ink()),
                                  .currency = true,
                                  .align = Qt::AlignLeft | Qt::AlignVCenter});
        afterText->setObjectName(QStringLiteral("pv-after"));
        row->addWidget(afterText);
        row->addStretch(1);
        m_previewColumn->addWidget(line);
        m_previewColumn->addWidget(new TextLine(orv::tr("form.preview.after"), Tx::caption().withColor(Pal::faint())));
    }
    if (m_type == OperationType::CustomerIn && !m_rows.empty()) {
        m_previewColumn->addWidget(previewDivider());
        m_previewColumn->addWidget(previewRow(orv::tr("a.form.allocated"), Fmt::som(allocated()), QStringLiteral("pv-allocated")));
        // The advance line appears only for a positive rest; a payment spread in full, or
        // over-allocated, shows just the allocated sum.
        if ((amount - allocated()).isPositive())
            m_previewColumn->addWidget(previewRow(orv::tr("cust.advance"), Fmt::som(unallocated()), QStringLiteral("pv-advance")));
    }
    // The two cash banners are independent and can appear together. They only inform: nothing here
    // stops the entry from being posted.
    if (m_account && m_account->isCash()) {
        if (m_account->shiftClosed()) {
            auto *shift = new InfoBanner(orv::tr("form.preview.shift"), Tone::Warning, Glyph::WarningTriangle);
            shift->setObjectName(QStringLiteral("pv-shift"));
            m_previewColumn->addWidget(shift);
        }
        if (out && after && after->isNegative()) {
            auto *low = new InfoBanner(orv::tr("form.preview.insufficient"), Tone::Danger, Glyph::ErrorCircle);
            low->setObjectName(QStringLiteral("pv-insufficient"));
            m_previewColumn->addWidget(low);
        }
    }
}

} // namespace orv
