/*
 * Shows one order's instalment plan and lets a user with the right to manage receivables replace
 * it with a new version. AsyncView loads the plan and its builder stores it in m_plan and m_debt;
 * redraw then rebuilds the content of m_holder from the members without another request. The
 * editor works on m_rows, m_reason and m_count, so its widgets write edits back there. startEdit
 * fills the rows before the editor is drawn. save checks them, sends them through m_write and then
 * reloads the plan, shows a pending approval or leaves the editor open with an error.
 */
#include "screens/operations/installments_screen.h"

#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/operations/installments_rules.h"
#include "screens/operations/operations_common.h"
#include "screens/pack/pack_errors.h"
#include "screens/pack/pack_page.h"
#include "screens/pack/pack_parts.h"
#include "session/pack_caps.h"
#include "session/pending_command.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_controller.h"
#include "theme/metrics.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

namespace {

// Stacks a header over optional content in one Panel. A null content leaves the header alone, as
// for an order without a schedule, and an empty key leaves the panel unnamed.
QWidget *instPanel(const QString &title, const QString &subtitle, QWidget *trailing, QWidget *content,
                   const QString &key = {})
{
    auto *box = new QWidget;
    auto *column = lay::column(box, 0);
    column->addWidget(new PanelHeader(title, subtitle, trailing));
    if (content)
        column->addWidget(content);
    auto *panel = new Panel(box);
    if (!key.isEmpty())
        panel->setObjectName(key);
    return panel;
}

std::vector<Col<InstallmentItem>> instItemColumns()
{
    std::vector<Col<InstallmentItem>> cols;
    cols.push_back({.title = QStringLiteral("№"),
                    .cell = [](const InstallmentItem &i) -> QWidget * { return cellText(QString::number(i.seq)); },
                    .width = 50});
    cols.push_back({.title = orv::tr("f2g.inst.due"),
                    .cell = [](const InstallmentItem &i) -> QWidget * { return cellText(Fmt::date(firmDay(i.dueDate))); },
                    .width = 120});
    cols.push_back({.title = orv::tr("f2g.col.amount"),
                    .cell = [](const InstallmentItem &i) -> QWidget * { return cellMoney(i.amount); },
                    .width = 140,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("f2g.inst.paid"),
                    .cell = [](const InstallmentItem &i) -> QWidget * { return cellMoney(i.paid, {.muted = true}); },
                    .width = 140,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("f2g.inst.left"),
                    .cell = [](const InstallmentItem &i) -> QWidget * { return cellMoney(i.left()); },
                    .width = 140,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("list.status"),
                    .cell = [](const InstallmentItem &i) -> QWidget * {
                        const auto [label, tone] = installments::itemStatus(i.status);
                        return new StatusPill(label, tone, false, true);
                    },
                    .width = 150});
    cols.push_back({.title = orv::tr("f2g.inst.settlements"),
                    .cell = [](const InstallmentItem &i) -> QWidget * {
                        if (i.settlements.empty())
                            return cellText(QStringLiteral("—"));
                        // The cell shows only the settlement numbers, such as "12, 15", while the
                        // tooltip has one line per settlement with number, date and amount. A
                        // settlement without a date gets a dash there.
                        QStringList numbers, tip;
                        for (const InstallmentSettlement &s : i.settlements) {
                            numbers << s.number;
                            tip << s.number + QStringLiteral(" · ") +
                                       (s.date ? Fmt::date(firmDay(*s.date)) : QStringLiteral("—")) +
                                       QStringLiteral(" · ") + Fmt::amount(s.amount) + u' ' + Fmt::currency();
                        }
                        QWidget *cell = cellText(numbers.join(QStringLiteral(", ")));
                        cell->setToolTip(tip.join(u'\n'));
                        return cell;
                    },
                    .flex = 3});
    return cols;
}

} // namespace

InstallmentsScreen::InstallmentsScreen(Services &services, qint64 orderId, QString orderNumber, QString customer,
                                       ShellController *shell, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_orderId(orderId)
    , m_number(std::move(orderNumber))
    , m_customer(std::move(customer))
    , m_shell(shell)
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("inst-screen"));
    OrvApi *api = services.api;
    // The loader captures api and the order id by value and does not touch the screen. The builder
    // keeps copies of the plan and debt, because redraw, split and save need them later.
    m_view = new AsyncView<InstallmentPlan>([api, orderId] { return api->installments(orderId); },
                                            [this](const InstallmentPlan &plan, std::function<void()>) {
                                                m_plan = plan;
                                                m_debt = plan.debt;
                                                auto *holder = new QWidget;
                                                auto *column = lay::column(holder);
                                                column->addWidget(build(plan));
                                                m_holder = holder;
                                                return holder;
                                            });
    // An empty, hidden slot for the approval banner. It sits beside m_view in the page and not
    // inside m_holder, so redraw and a reload leave the banner in place.
    auto *top = new QWidget;
    lay::column(top);
    top->setVisible(false);
    m_top = top;
    const QString subtitle = m_customer.isEmpty() ? orv::tr("f2g.inst.subtitle")
                                                  : m_customer + QStringLiteral(" · ") + orv::tr("f2g.inst.subtitle");
    auto *column = lay::column(this);
    column->addWidget(new PackPage({.title = orv::tr("f2g.inst.title", {{"order", m_number}}),
                                   .subtitle = subtitle,
                                   .top = top,
                                   .body = m_view}));
    // A change in the write's state alters which inputs are enabled and whether save shows busy.
    // Those are set while building, so the content is rebuilt.
    connect(m_write, &KeyedWrite::changed, this, [this] { redraw(); });
}

InstallmentsScreen::~InstallmentsScreen() = default;

// Rebuilds everything under m_holder from the stored plan and the editor members, and does nothing
// until a plan has been loaded. The old widgets are cleared, so text that was never copied into
// m_rows, m_count or m_reason is lost.
void InstallmentsScreen::redraw()
{
    if (!m_holder || !m_plan)
        return;
    lay::clear(m_holder->layout());
    m_holder->layout()->addWidget(build(*m_plan));
}

// Opens the editor with fresh rows and without a reason or error. Money values become text because
// the rows hold what the user types. m_count is left alone, so the part count typed earlier on
// this screen reappears.
void InstallmentsScreen::startEdit(const InstallmentPlan &plan)
{
    m_rows.clear();
    for (const auto &[due, amount] : installments::startRows(plan, Services::today()))
        m_rows.push_back({due, MoneyInputFormatter::textOf(amount)});
    m_reason.clear();
    m_error.clear();
    // A new opening is a new write: the editor before it was cancelled or answered.
    if (!m_write->inputsLocked()) {
        // Replaced only while the inputs are unlocked; a write that still locks them keeps its
        // object and with it the request that has no definite answer yet. deleteLater postpones
        // the destruction to the event loop.
        m_write->deleteLater();
        m_write = new KeyedWrite(m_services, this);
        // The earlier connection belongs to the object being deleted, so the replacement needs its
        // own or its state changes would not redraw the editor.
        connect(m_write, &KeyedWrite::changed, this, [this] { redraw(); });
    }
    m_editing = true;
    redraw();
}

// Appends a row due one month after the last one, or after today when there are no rows. The day
// is capped at 28 and stays there: after 31 January come 28 February and 28 March. The amount
// starts at zero, which validateSave refuses until it is changed.
void InstallmentsScreen::addRow()
{
    const QDate base = m_rows.empty() ? Services::today() : m_rows.back().due;
    m_rows.push_back({installments::nextMonthDue(base), MoneyInputFormatter::textOf(Money::zero())});
    redraw();
}

// Replaces the rows with an even split of the debt. The text must be a whole number from 1 to 36;
// anything else, blank included, sets the error and leaves the rows as they were. A debt of 1000
// tiyin in 3 parts gives 333, 333 and 334.
void InstallmentsScreen::split(const QString &countText)
{
    m_count = countText;
    bool ok = false;
    const int n = countText.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > 36) {
        m_error = orv::tr("f2g.inst.countRange");
        redraw();
        return;
    }
    m_error.clear();
    // The first row's date has to be read before the rows are cleared. It lets a repeated split
    // keep the first month, with the day capped at 28: a first due date of 31 March becomes 28
    // March.
    const QDate start = m_rows.empty() ? Services::today().addDays(30) : m_rows.front().due;
    m_rows.clear();
    for (const auto &[due, amount] : installments::splitEvenly(m_debt.value_or(Money::zero()), n, start))
        m_rows.push_back({due, MoneyInputFormatter::textOf(amount)});
    redraw();
}

void InstallmentsScreen::setRow(int index, const Row &row)
{
    if (index < 0 || index >= int(m_rows.size()))
        return;
    m_rows[index] = row;
    redraw();
}

// Deletes one row but keeps at least one. The rows after it move up, and the redraw gives their
// widgets matching indexes.
void InstallmentsScreen::removeRow(int index)
{
    if (m_rows.size() < 2 || index < 0 || index >= int(m_rows.size()))
        return;
    m_rows.erase(m_rows.begin() + index);
    redraw();
}

// Validates the editor, sends the new version and acts on the answer. A failed check sends nothing
// and only shows its message. The request lambda captures copies of the items, reason and order
// id, so it does not depend on the screen.
QCoro::Task<> InstallmentsScreen::save()
{
    // Becomes null if the screen is destroyed during the wait, which is what the check after
    // co_await relies on before a member is touched.
    QPointer<InstallmentsScreen> self(this);
    std::vector<std::pair<QDate, QString>> rows;
    std::vector<QString> texts;
    for (const Row &r : m_rows) {
        rows.emplace_back(r.due, r.amountText);
        texts.push_back(r.amountText);
    }
    if (const std::optional<QString> message = installments::validateSave(rows, m_debt, m_reason)) {
        m_error = *message;
        redraw();
        co_return;
    }
    m_error.clear();
    std::vector<InstallmentDue> items;
    for (const Row &r : m_rows)
        items.push_back({r.due, MoneyInputFormatter::parse(r.amountText).value_or(Money::zero())});
    const Money sum = installments::sumOf(texts).value_or(Money::zero());
    // The payload is the whole request: after an unclear end only the same schedule and reason may go
    // again, and the plan of this order is held beyond the screen.
    Json dues = Json::array();
    for (const InstallmentDue &i : items)
        dues.push_back(Json{{"due_date", Fmt::iso(i.dueDate).toStdString()},
                            {"amount", i.amount.toDecimalString().toStdString()}});
    // The reason is trimmed here exactly as in the call below, so the payload describes what is
    // sent and spaces at its ends do not make it a different request.
    const QString payload = requestPayload(QStringLiteral("installments.save"),
                                           Json{{"order_id", m_orderId},
                                                {"items", std::move(dues)},
                                                {"reason", m_reason.trimmed().toStdString()}});
    // The order id makes the scope distinct per order: order 42 uses installments.save:42, so a
    // held write of one order is not taken for another's.
    m_write->setScope(QStringLiteral("installments.save:") + QString::number(m_orderId));
    PendingCommand command;
    command.op = QStringLiteral("installments.save");
    command.title = orv::tr("f2g.inst.pendingTitle", {{"order", m_number}});
    command.amount = sum;
    OrvApi *api = m_services.api;
    const qint64 orderId = m_orderId;
    const QString reason = m_reason.trimmed();
    auto sending = m_write->send(
        payload, [api, orderId, items, reason](WriteKey key) { return api->saveInstallments(orderId, std::move(key), items, reason); },
        command);
    const WriteAnswer<InstallmentPlan> answer = co_await std::move(sending);
    if (!self)
        co_return;
    switch (answer.end) {
    case WriteEnd::Done:
        // Editing ends before the reload, so that the builder draws the new current version
        // instead of the editor. The coroutine returns right after the reload without touching the
        // screen, which may have gone during that second wait.
        m_editing = false;
        Toast::show(this, orv::tr("f2g.inst.saved"));
        co_await m_view->reload();
        co_return;
    case WriteEnd::Approval:
        // A request that went to approval closes the editor too. m_pending then makes build leave
        // out the edit button, so no second version can be started from that panel meanwhile.
        m_pending = answer.approval;
        m_editing = false;
        if (m_top && m_pending) {
            lay::clear(m_top->layout());
            m_top->layout()->addWidget(new PendingApprovalBanner(*m_pending, ops::capsOf(m_services), m_shell));
            m_top->setVisible(true);
        }
        answer.showApproval(this);
        redraw();
        co_return;
    default:
        m_error = answer.text();
        redraw();
        co_return;
    }
}

// Builds the editing panel from the member state. The schedule and reason inputs are disabled
// while m_write locks them, since only the same request may then go again. The row handlers
// capture an index and check it again, because they run later.
QWidget *InstallmentsScreen::editor(const InstallmentPlan &plan)
{
    const bool locked = m_write->inputsLocked();
    auto *count = new QLineEdit(m_count);
    count->setObjectName(QStringLiteral("inst-count"));
    count->setPlaceholderText(QStringLiteral("N"));
    count->setAlignment(Qt::AlignCenter);
    count->setFixedWidth(56);
    connect(count, &QLineEdit::textEdited, this, [this](const QString &t) { m_count = t; });
    auto *splitButton = Btn::secondary(orv::tr("f2g.inst.split"), {.key = QStringLiteral("inst-split"),
                                                                  .onPressed = [this] { split(m_count); }});
    splitButton->setEnabled(!locked);
    auto *trailing = new QWidget;
    auto *trailingLine = lay::row(trailing);
    trailingLine->addWidget(count);
    trailingLine->addWidget(splitButton);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(Space::kXl, Space::kM, Space::kXl, Space::kXl);
    column->setSpacing(Space::kM);
    const QDate today = Services::today();
    // The picker normally reaches to 1 January five years on: in 2025 that is 1 January 2030. For
    // each row the range is stretched to include the row's own date.
    const QDate last(today.year() + 5, 1, 1);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Row row = m_rows[i];
        auto *line = new QWidget;
        auto *lineLayout = lay::row(line);
        lineLayout->addWidget(new PlainLabel(QString::number(i + 1) + u'.', Tx::bodyMuted()));
        // An overdue item keeps its date even when the picker would not offer it.
        auto *due = new DateField({.value = row.due,
                                   .onChanged = [this, i](const QDate &d) {
                                       // The amount is taken from m_rows at this moment, because
                                       // text typed since the editor was built is there and not in
                                       // the copied row.
                                       if (i < int(m_rows.size()))
                                           setRow(i, {d, m_rows[i].amountText});
                                   },
                                   .last = std::max(last, row.due),
                                   .first = std::min(today, row.due),
                                   .enabled = !locked});
        due->setObjectName(QStringLiteral("inst-due-") + QString::number(i));
        auto *amount = new MoneyField({.onChanged = [this, i](const QString &t) {
            if (i < int(m_rows.size()))
                m_rows[i].amountText = t;
        }});
        amount->setText(row.amountText);
        amount->setEnabled(!locked);
        amount->setObjectName(QStringLiteral("inst-amount-") + QString::number(i));
        auto *remove = new IconBtn(Glyph::Close, orv::tr("f2g.inst.removeRow"),
                                   {.key = QStringLiteral("inst-remove-") + QString::number(i),
                                    .onPressed = [this, i] { removeRow(i); }});
        remove->setEnabled(m_rows.size() >= 2 && !locked);
        lineLayout->addWidget(due, 1);
        lineLayout->addWidget(amount, 1);
        lineLayout->addWidget(remove);
        column->addWidget(line);
    }
    auto *add = Btn::ghost(orv::tr("f2g.inst.addRow"), {.icon = Glyph::Plus, .key = QStringLiteral("inst-add"),
                                                       .onPressed = [this] { addRow(); }});
    add->setEnabled(!locked);
    column->addWidget(add, 0, Qt::AlignLeft);

    std::vector<QString> texts;
    for (const Row &r : m_rows)
        texts.push_back(r.amountText);
    // One blank or unreadable amount leaves no sum, so the sum and the difference show a dash and
    // the rows count as not matching. The difference is sum minus debt: 900 against 1000 gives
    // -100, so a negative figure means the schedule falls short.
    const std::optional<Money> sum = installments::sumOf(texts);
    const Money debt = plan.debt.value_or(Money::zero());
    const bool matches = sum && *sum == debt;
    auto *sumLine = new InfoBanner(orv::tr("f2g.inst.sumLine",
                                           {{"sum", sum ? Fmt::som(*sum) : QStringLiteral("—")},
                                            {"debt", Fmt::som(debt)},
                                            {"diff", sum ? Fmt::som(*sum - debt, true) : QStringLiteral("—")}}),
                                   matches ? Tone::Success : Tone::Warning,
                                   matches ? Glyph::CheckCircle : Glyph::WarningTriangle);
    sumLine->setObjectName(QStringLiteral("inst-sum"));
    column->addWidget(sumLine);
    auto *reason = packText({.hint = orv::tr("f2g.inst.reasonHint"), .key = QStringLiteral("inst-reason"), .lines = 2});
    reason->setText(m_reason);
    reason->setEnabled(!locked);
    connect(reason, &PackTextField::edited, this, [this](const QString &t) { m_reason = t; });
    column->addWidget(new FieldBox(orv::tr("f2g.inst.reason"), reason, true));
    if (!m_error.isEmpty()) {
        auto *error = new InfoBanner(m_error, Tone::Danger, Glyph::ErrorCircle);
        error->setObjectName(QStringLiteral("inst-error"));
        column->addWidget(error);
    }
    auto *buttons = new QWidget;
    auto *buttonLine = lay::row(buttons);
    buttonLine->addStretch(1);
    // Cancel only leaves the editor; it does not withdraw a request, and it is disabled while one
    // is running. The rows stay in memory until startEdit replaces them.
    auto *cancel = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("inst-cancel"), .onPressed = [this] {
                                                             m_editing = false;
                                                             redraw();
                                                         }});
    cancel->setEnabled(!m_write->isBusy());
    auto *saveButton = Btn::primary(orv::tr("f2g.inst.saveVersion"),
                                    {.busy = m_write->isBusy(), .key = QStringLiteral("inst-save"), .onPressed = [this] {
                                         spawn(save());
                                     }});
    // Without the locked case, a mismatch would leave the button disabled for a request whose
    // inputs are frozen and which may have to be repeated.
    saveButton->setEnabled(matches || locked);
    buttonLine->addWidget(cancel);
    buttonLine->addWidget(saveButton);
    column->addWidget(buttons);
    return instPanel(orv::tr("f2g.inst.newVersion"), orv::tr("f2g.inst.newHint"), trailing, content,
                     QStringLiteral("inst-editor"));
}

// Draws the page body: the tiles, then either the editor or the current version, then the history.
// The view's builder calls it for a newly loaded plan and redraw for the stored one, so it works
// from the plan and the members alone and makes no request.
QWidget *InstallmentsScreen::build(const InstallmentPlan &plan)
{
    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kXl);
    const std::optional<InstallmentVersion> &current = plan.active;

    auto *tiles = new QWidget;
    auto *tileLine = lay::row(tiles, Space::kL);
    StatTileArgs remaining{.caption = orv::tr("f2g.inst.remainingHint")};
    if (plan.debt)
        remaining.amount = *plan.debt;
    else
        remaining.text = QStringLiteral("—");
    tileLine->addWidget(new StatTile(orv::tr("f2g.inst.remaining"), Tone::Info, remaining), 1);
    tileLine->addWidget(
        new StatTile(orv::tr("f2g.inst.current"), Tone::Neutral,
                     {.text = current ? orv::tr("f2g.inst.version", {{"v", QString::number(current->version)}})
                                      : orv::tr("f2g.inst.none"),
                      .caption = current ? orv::tr("f2g.inst.parts", {{"n", QString::number(current->items.size())}})
                                         : QString()}),
        1);
    StatTileArgs paid;
    if (current)
        paid.amount = current->paid();
    else
        paid.text = QStringLiteral("—");
    tileLine->addWidget(new StatTile(orv::tr("f2g.inst.paidByPlan"), Tone::Success, paid), 1);
    column->addWidget(tiles);

    if (m_editing) {
        column->addWidget(editor(plan));
    } else {
        // Editing is offered only for a known debt above zero, with no approval pending from this
        // screen and with the right to manage receivables. Otherwise edit stays null and the panel
        // has no button.
        QWidget *edit = nullptr;
        if (plan.debt && plan.debt->isPositive() && !m_pending && PackCaps::receivablesManage(ops::capsOf(m_services)))
            edit = Btn::primary(orv::tr(current ? "f2g.inst.change" : "f2g.inst.create"),
                                {.key = QStringLiteral("inst-edit"), .onPressed = [this] {
                                     // Reads m_plan at the time of the click, because the plan
                                     // reference of this call may no longer be valid by then.
                                     if (m_plan)
                                         startEdit(*m_plan);
                                 }});
        QString subtitle = orv::tr("f2g.inst.noneHint");
        QWidget *content = nullptr;
        if (current) {
            subtitle = ops::joinDot({current->createdAt ? Fmt::dateTime(*current->createdAt) : QString(),
                                     current->createdBy, current->reason});
            // Works on a copy so the stored plan stays as it was received. Items without a number,
            // seq 0, get their position: the third item in the list shows 3.
            std::vector<InstallmentItem> items = current->items;
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i].seq == 0)
                    items[i].seq = qint64(i) + 1;
            auto *itemsBox = new QWidget;
            auto *itemsColumn = lay::column(itemsBox);
            itemsColumn->addWidget(new OrvTable<InstallmentItem>(instItemColumns(), items, {.rowHeight = 40, .shrinkWrap = true}));
            if (current->scheduleGap && !current->scheduleGap->isZero()) {
                auto *gap = new InfoBanner(orv::tr("f2g.inst.gap", {{"sum", Fmt::som(*current->scheduleGap, true)}}),
                                           Tone::Warning, Glyph::WarningTriangle);
                gap->setObjectName(QStringLiteral("inst-gap"));
                itemsColumn->addWidget(gap);
            }
            content = itemsBox;
        }
        column->addWidget(instPanel(current ? orv::tr("f2g.inst.currentTitle", {{"v", QString::number(current->version)}})
                                            : orv::tr("f2g.inst.none"),
                                    subtitle, edit, content, QStringLiteral("inst-current")));
    }

    // The panel is left out when there are no versions to list. It stays visible during editing,
    // since it is drawn after that choice.
    const std::vector<InstallmentVersion> history = plan.history();
    if (!history.empty()) {
        std::vector<Col<InstallmentVersion>> cols;
        cols.push_back({.title = orv::tr("f2g.inst.versionCol"),
                        .cell = [](const InstallmentVersion &v) -> QWidget * {
                            return cellText(orv::tr("f2g.inst.version", {{"v", QString::number(v.version)}}), Tx::bodyStrong());
                        },
                        .width = 110});
        cols.push_back({.title = orv::tr("f2g.col.date"),
                        .cell = [](const InstallmentVersion &v) -> QWidget * {
                            return cellText(v.createdAt ? Fmt::dateTime(*v.createdAt) : QStringLiteral("—"));
                        },
                        .width = 140});
        cols.push_back({.title = orv::tr("f2g.inst.reason"),
                        .cell = [](const InstallmentVersion &v) -> QWidget * { return new TwoLine(v.reason, v.createdBy); },
                        .flex = 4});
        cols.push_back({.title = orv::tr("f2g.inst.partsCol"),
                        .cell = [](const InstallmentVersion &v) -> QWidget * { return cellText(QString::number(v.count())); },
                        .width = 90,
                        .align = kAlignNumeric});
        cols.push_back({.title = orv::tr("f2g.col.amount"),
                        .cell = [](const InstallmentVersion &v) -> QWidget * { return cellMoney(v.total()); },
                        .width = 150,
                        .align = kAlignNumeric});
        cols.push_back({.title = orv::tr("list.status"),
                        .cell = [](const InstallmentVersion &v) -> QWidget * {
                            // Only these two states are told apart; every other status, an unknown
                            // one included, is shown as superseded.
                            if (v.status == u"active")
                                return new StatusPill(orv::tr("f2g.inst.activeStatus"), Tone::Success, false, true);
                            if (v.status == u"pending_approval")
                                return new StatusPill(orv::tr("f2g.pending.short"), Tone::Info, false, true);
                            return new StatusPill(orv::tr("f2g.inst.superseded"), Tone::Neutral, false, true);
                        },
                        .width = 150});
        column->addWidget(instPanel(orv::tr("f2g.inst.history"), orv::tr("f2g.inst.historyHint"), nullptr,
                                    new OrvTable<InstallmentVersion>(
                                        std::move(cols), history,
                                        {.rowHeight = 44,
                                         .shrinkWrap = true,
                                         .rowKey = [](const InstallmentVersion &v) {
                                             return QStringLiteral("inst-v") + QString::number(v.version);
                                         }})));
    }
    // The stretch takes up spare height, so the panels stay at the top when they are shorter than
    // the view.
    column->addStretch(1);
    auto *scroll = lay::scrollArea(body);
    return scroll;
}

} // namespace orv
