/*
 * Shows one accountable advance as a page and runs the actions on it. An AsyncView loads the
 * advance and hands it to build, which makes tiles, receipts, money moves and attachments anew
 * from that one value. The buttons made there start coroutines through spawn, and the dialogs work
 * on a copy of the advance the view holds at that moment. An advance given back by a dialog only
 * triggers a toast and a reload, so the figures shown come from the view's own load. Voiding a
 * receipt bypasses the dialogs and goes through one KeyedWrite that lives as long as the screen.
 */
#include "screens/operations/accountable_detail.h"

#include "screens/keyed_write.h"

#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "api/uuid.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/operations/accountable_dialogs.h"
#include "screens/operations/accountable_rules.h"
#include "screens/operations/attachments_panel.h"
#include "screens/operations/handover_rules.h"
#include "screens/pack/pack_errors.h"
#include "screens/pack/pack_page.h"
#include "screens/pack/pack_parts.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/book_watch.h"
#include "widgets/btn.h"
#include "widgets/empty_state.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace orv {

namespace {

// The caption stays empty for the three plain sums; the balance tile uses it for the due date and
// the days overdue.
StatTile *accountableDetailTile(const QString &key, const QString &label, Tone tone, const Money &amount,
                                const QString &caption = {})
{
    StatTileArgs args;
    args.amount = amount;
    args.caption = caption;
    auto *tile = new StatTile(label, tone, args);
    tile->setObjectName(key);
    return tile;
}

// The stretch takes the spare width of the cell, so the pill keeps its own size at the left edge
// instead of being drawn as wide as the column.
QWidget *accountableLeftPill(StatusPill *pill)
{
    auto *box = new QWidget;
    auto *line = lay::row(box);
    line->addWidget(pill, 0, Qt::AlignVCenter);
    line->addStretch(1);
    return box;
}

// A panel with its header over a table that is as tall as its rows.
QWidget *accountablePanel(const QString &key, const QString &title, QWidget *table)
{
    auto *inner = new QWidget;
    auto *column = lay::column(inner, 0);
    column->addWidget(new PanelHeader(title));
    column->addWidget(table);
    auto *panel = new Panel(inner);
    panel->setObjectName(key);
    return panel;
}

QString accountableMoveKind(const QString &kind)
{
    // Held in a named string because tr takes a C string and the same text is compared with the
    // answer. A kind "x" asks for "f2g.acc.move.x"; if exactly that comes back, the cell shows
    // "x".
    const std::string key = "f2g.acc.move." + kind.toStdString();
    const QString text = orv::tr(key.c_str());
    // The text tables give the key back for a kind they do not know: show the kind as sent.
    return text == QString::fromStdString(key) ? kind : text;
}

} // namespace

AccountableDetailScreen::AccountableDetailScreen(Services &services, qint64 id, QWidget *parent)
    : QWidget(parent), m_services(services), m_id(id)
{
    setObjectName(QStringLiteral("accountable-detail"));
    // The loader copies the pointer and the id, so a request under way does not reach through the
    // screen. The builder does use the screen, which holds the view in its layout.
    OrvApi *api = services.api;
    m_view = new AsyncView<AccountableAdvance>([api, id] { return api->accountableAdvance(id); },
                                               [this](const AccountableAdvance &a, std::function<void()>) {
                                                   return build(a);
                                               });
    m_view->setObjectName(QStringLiteral("acc-detail-view"));
    auto *column = lay::column(this);
    column->addWidget(m_view);
    // A report, a return or a reimbursement booked elsewhere moves the advance's balance.
    followBooks(m_view, kitEnvOf(services), Book::Accountables);
}

AccountableDetailScreen::~AccountableDetailScreen() = default;

// Not a coroutine itself: it hands on the view's task, so whoever awaits it waits for the view.
QCoro::Task<> AccountableDetailScreen::reload()
{
    return m_view->reload();
}

// Called by the view with the advance to show. It returns a whole new page, and no widget made
// here is kept in a member, so nothing has to be cleared when the next page takes its place.
QWidget *AccountableDetailScreen::build(const AccountableAdvance &a)
{
    // Only the parts that are present go in, so join leaves no stray separator: without a purpose
    // the line is just the date and the account name.
    QStringList subtitle;
    if (!a.purpose.isEmpty())
        subtitle << readableText(a.purpose);
    if (a.date)
        subtitle << Fmt::date(*a.date);
    if (a.account && !a.account->name.isEmpty())
        subtitle << a.account->name;

    std::vector<QWidget *> actions;
    // The buttons follow the two sides of the balance. When neither sum is positive the list stays
    // empty, so a settled advance shows no actions even though it is not cancelled.
    if (!a.cancelled()) {
        if (a.owedToEmployee().isPositive())
            actions.push_back(Btn::secondary(orv::tr("f2g.acc.reimburseTitle"),
                                             {.key = QStringLiteral("acc-reimburse"), .onPressed = [this] { reimburse(); }}));
        if (a.debt().isPositive()) {
            actions.push_back(Btn::secondary(orv::tr("f2g.acc.returnTitle"),
                                             {.key = QStringLiteral("acc-return"), .onPressed = [this] { returnMoney(); }}));
            actions.push_back(Btn::primary(orv::tr("f2g.acc.reportTitle"),
                                           {.key = QStringLiteral("acc-report"), .onPressed = [this] { report(); }}));
        }
    }
    // The look depends on today's date as well as on the advance. It is worked out once per build,
    // so it changes with the day only when the page is built again.
    const AccountableLook look = accountableState(a, Services::today());
    auto *pill = new StatusPill(look.text, look.tone);
    pill->setObjectName(QStringLiteral("acc-state"));

    auto *content = new QWidget;
    auto *column = lay::column(content, Space::kXl);
    column->addWidget(tiles(a));
    // The balance goes in with its sign here, while the balance tile shows the absolute value and
    // lets its label tell the direction: -200 in the formula is 200 under the "owes employee"
    // label.
    auto *formula = new PlainLabel(orv::tr("f2g.acc.formula", {{"amount", Fmt::som(a.amount)},
                                                              {"reported", Fmt::som(a.reported)},
                                                              {"returned", Fmt::som(a.returned)},
                                                              {"balance", Fmt::som(a.balance, true)}}),
                                   Tx::tnum(Tx::bodyMuted()));
    formula->setObjectName(QStringLiteral("acc-formula"));
    formula->setWordWrap(true);
    column->addWidget(formula);
    // The receipts panel is shown even when empty, with a placeholder inside; the moves panel is
    // left out when there are no moves.
    column->addWidget(receipts(a));
    if (!a.moves.empty())
        column->addWidget(moves(a));
    // Without a session, default-constructed capabilities decide whether the panel appears, so the
    // page can be built before or without a login.
    if (PackCaps::attachmentsOn(m_services.session ? m_services.session->caps() : Capabilities())) {
        // A cancelled advance keeps its files for reading only.
        auto *files = new AttachmentsPanel(m_services, {QStringLiteral("accountable"), a.id}, a.cancelled());
        files->setObjectName(QStringLiteral("acc-attachments"));
        column->addWidget(files);
    }
    // Takes the height left over on a tall window, so the panels stay at the top at their own
    // height.
    column->addStretch(1);
    // The page scrolls as one piece: both tables shrink to their rows and need no scroll bars of
    // their own.
    auto *scroll = lay::scrollArea(content);
    scroll->setObjectName(QStringLiteral("acc-detail-scroll"));

    return new PackPage({.title = a.employee.name + QStringLiteral(" · ") + a.number,
                        .subtitle = subtitle.join(QStringLiteral(" · ")),
                        .actions = std::move(actions),
                        .pill = pill,
                        .body = scroll});
}

QWidget *AccountableDetailScreen::tiles(const AccountableAdvance &a) const
{
    auto *row = new QWidget;
    auto *line = lay::row(row, Space::kL);
    // The equal stretch of 1 on each tile gives the four the same share of the row.
    line->addWidget(accountableDetailTile(QStringLiteral("acc-issued"), orv::tr("f2g.acc.amount"), Tone::Info, a.amount), 1);
    line->addWidget(accountableDetailTile(QStringLiteral("acc-reported"), orv::tr("f2g.acc.reported"), Tone::Success, a.reported), 1);
    line->addWidget(accountableDetailTile(QStringLiteral("acc-returned"), orv::tr("f2g.acc.returned"), Tone::Neutral, a.returned), 1);
    // A negative balance means the firm owes the employee; zero or more counts as money still with
    // the employee.
    const bool owes = a.balance.isNegative();
    // Closed is tested first, so a closed advance is Success whatever the balance. Otherwise -300
    // gives Violet and 300 gives Warning.
    const Tone tone = a.closed() ? Tone::Success : owes ? Tone::Violet : Tone::Warning;
    QString caption;
    // Without a due date the caption stays empty. The overdue part is added only from one day on,
    // so an advance due today or later shows the date alone.
    if (a.dueDate) {
        caption = orv::tr("f2g.acc.due") + QStringLiteral(": ") + Fmt::date(*a.dueDate);
        if (a.daysOverdue > 0)
            caption += QStringLiteral(" · ") + Fmt::daysWord(a.daysOverdue);
    }
    // The same flag picks label and tone, and abs drops the sign that the label already expresses.
    line->addWidget(accountableDetailTile(QStringLiteral("acc-balance"),
                                          orv::tr(owes ? "f2g.acc.owesEmployee" : "f2g.acc.debt"), tone,
                                          a.balance.abs(), caption),
                    1);
    return row;
}

// Not const, unlike tiles and moves, because the button in the last column calls voidItem on this
// screen.
QWidget *AccountableDetailScreen::receipts(const AccountableAdvance &a)
{
    // Copied into the cell function below. The columns are moved into the table and may run after
    // this call has returned, so they must not refer to the advance passed in.
    const bool open = !a.cancelled();
    std::vector<Col<AccountableItem>> cols;
    cols.push_back({.title = orv::tr("f2g.col.date"),
                    .cell = [](const AccountableItem &i) { return cellText(packDate(i.date), Tx::tnum(Tx::cell())); },
                    .width = 110});
    cols.push_back({.title = orv::tr("form.category"),
                    .cell = [](const AccountableItem &i) {
                        // The category stands on the first line and the kind of the receipt under
                        // it. A missing category and one with an empty name both become a dash, so
                        // the first line is not blank.
                        const std::string kind = "f2g.acc.kind." + i.kind.toStdString();
                        return new TwoLine(i.category && !i.category->name.isEmpty() ? oneLine(readableText(i.category->name))
                                                                                     : QStringLiteral("—"),
                                           orv::tr(kind.c_str()));
                    },
                    .flex = 3});
    cols.push_back({.title = orv::tr("f2g.col.description"),
                    .cell = [](const AccountableItem &i) {
                        QString text = oneLine(readableText(i.description));
                        // The reason is joined to the description only for a voided receipt that
                        // has one, as in "Taxi — wrong sum".
                        if (i.voided() && !i.voidReason.isEmpty())
                            text += QStringLiteral(" — ") + oneLine(i.voidReason);
                        return cellMuted(text);
                    },
                    .flex = 4});
    cols.push_back({.title = orv::tr("f2g.col.amount"),
                    .cell = [](const AccountableItem &i) { return cellMoney(i.amount, {.muted = i.voided()}); },
                    .width = 140,
                    .align = kAlignNumeric});
    // Voided receipts stay in the table: the amount is muted and the pill turns neutral, so they
    // are still seen but stand apart from the active ones.
    cols.push_back({.title = orv::tr("list.status"),
                    .cell = [](const AccountableItem &i) {
                        auto *pill = new StatusPill(orv::tr(i.voided() ? "f2g.acc.item.voided" : "f2g.acc.item.active"),
                                                    i.voided() ? Tone::Neutral : Tone::Success, false, true);
                        return accountableLeftPill(pill);
                    },
                    .width = 130});
    cols.push_back({.title = QString(),
                    .cell = [this, open](const AccountableItem &i) -> QWidget * {
                        // A cell without a button still returns an empty widget rather than null.
                        auto *box = new QWidget;
                        // The id is needed below for both the button's key and the request, so
                        // this test must come before it is dereferenced.
                        if (!open || i.voided() || !i.id)
                            return box;
                        auto *line = lay::row(box);
                        line->addStretch(1);
                        // The handler runs long after this cell is built, so it takes its own copy
                        // of the receipt instead of the table's reference.
                        const AccountableItem copy = i;
                        line->addWidget(Btn::ghost(orv::tr("f2g.acc.void"),
                                                   {.dense = true,
                                                    .key = QStringLiteral("acc-void-") + QString::number(*i.id),
                                                    .onPressed = [this, copy] { voidItem(copy); }}));
                        return box;
                    },
                    // Wide enough for the longest label of the button ("Аннулировать").
                    .width = 140,
                    .align = kAlignNumeric});
    // Made only for an empty list; with receipts present the table gets null.
    QWidget *placeholder = nullptr;
    if (a.items.empty()) {
        placeholder = new EmptyState(false, orv::tr("f2g.acc.noReceipts"), {}, true);
        placeholder->setObjectName(QStringLiteral("acc-no-receipts"));
    }
    auto *table = new OrvTable<AccountableItem>(
        std::move(cols), a.items,
        {.rowHeight = 40,
         .placeholder = placeholder,
         .shrinkWrap = true,
         .rowKey = [](const AccountableItem &i) {
             // Receipts without an id all share the key "acc-item-none", so that key does not
             // single out a row.
             return QStringLiteral("acc-item-") + (i.id ? QString::number(*i.id) : QStringLiteral("none"));
         }});
    table->setObjectName(QStringLiteral("acc-receipts-table"));
    return accountablePanel(QStringLiteral("acc-receipts"), orv::tr("f2g.acc.receipts"), table);
}

QWidget *AccountableDetailScreen::moves(const AccountableAdvance &a) const
{
    std::vector<Col<AccountableMove>> cols;
    cols.push_back({.title = orv::tr("f2g.col.date"),
                    .cell = [](const AccountableMove &m) { return cellText(packDate(m.date), Tx::tnum(Tx::cell())); },
                    .width = 110});
    cols.push_back({.title = orv::tr("f2g.col.doc"),
                    .cell = [](const AccountableMove &m) { return cellMuted(oneLine(m.number)); },
                    .width = 130});
    cols.push_back({.title = orv::tr("f2g.acc.moveKind"),
                    .cell = [](const AccountableMove &m) { return cellText(accountableMoveKind(m.kind)); },
                    .flex = 2});
    cols.push_back({.title = orv::tr("f2g.acc.account"),
                    .cell = [](const AccountableMove &m) {
                        return cellMuted(m.account && !m.account->name.isEmpty() ? oneLine(m.account->name)
                                                                                 : QStringLiteral("—"));
                    },
                    .flex = 2});
    cols.push_back({.title = orv::tr("f2g.col.amount"),
                    .cell = [](const AccountableMove &m) { return cellMoney(m.amount); },
                    .width = 140,
                    .align = kAlignNumeric});
    // Has no placeholder, since build calls this only when there are moves.
    auto *table = new OrvTable<AccountableMove>(std::move(cols), a.moves, {.rowHeight = 40, .shrinkWrap = true});
    table->setObjectName(QStringLiteral("acc-moves-table"));
    return accountablePanel(QStringLiteral("acc-moves"), orv::tr("f2g.acc.moves"), table);
}

void AccountableDetailScreen::report()
{
    // A button press cannot await, so the coroutine is handed to spawn along with a short
    // description of the work. The other three actions do the same.
    spawn(runReport(), "report receipts of an advance");
}

void AccountableDetailScreen::returnMoney()
{
    // False means the employee gives money back, true in reimburse means the firm pays the
    // employee.
    spawn(runMoney(false), "take an advance's balance back");
}

void AccountableDetailScreen::reimburse()
{
    spawn(runMoney(true), "reimburse an employee");
}

void AccountableDetailScreen::voidItem(const AccountableItem &item)
{
    // runVoid takes the receipt by value, so the coroutine owns its copy and the caller's
    // reference may end as soon as this returns.
    spawn(runVoid(item), "void a receipt of an advance");
}

QCoro::Task<> AccountableDetailScreen::runReport()
{
    // The dialog may stay open longer than the page lives. The pointer turns null when the screen
    // is destroyed and is tested after the await, before any member is used.
    QPointer<AccountableDetailScreen> self(this);
    // This can be called from outside before a load has delivered an advance, and then there is
    // nothing to open a dialog on.
    if (!m_view->data())
        co_return;
    // The dialog takes the advance by value, so a reload caused by the books while it is open does
    // not change it underneath.
    auto reporting = showAccountableReportDialog(this, m_services, *m_view->data());
    std::optional<AccountableAdvance> updated = co_await std::move(reporting);
    if (!self)
        co_return;
    co_await after(std::move(updated), orv::tr("f2g.acc.reportedToast"));
}

QCoro::Task<> AccountableDetailScreen::runMoney(bool reimburse)
{
    QPointer<AccountableDetailScreen> self(this);
    if (!m_view->data())
        co_return;
    // One dialog serves both directions; the flag chooses its texts, accounts and request here and
    // the toast below.
    auto paying = showAccountableMoneyDialog(this, m_services, *m_view->data(), reimburse);
    std::optional<AccountableAdvance> updated = co_await std::move(paying);
    if (!self)
        co_return;
    co_await after(std::move(updated), orv::tr(reimburse ? "f2g.acc.reimbursedToast" : "f2g.acc.returnedToast"));
}

// The advance passed in only tells that the write went through; its figures are not put on the
// page.
QCoro::Task<> AccountableDetailScreen::after(std::optional<AccountableAdvance> updated, QString toast)
{
    // A cancelled dialog, or one whose write waits for approval, changes nothing on the page.
    if (!updated)
        co_return;
    // Shown before the reload, so the user has the answer without waiting for the load.
    Toast::show(this, toast);
    co_await reload();
}

QCoro::Task<> AccountableDetailScreen::runVoid(AccountableItem item)
{
    QPointer<AccountableDetailScreen> self(this);
    if (!item.id)
        co_return;
    // Made at the first void and then reused. A new one for each press would lose the key of a
    // void whose answer was unclear, and the repeat would go out as a separate write.
    if (!m_voids)
        m_voids = new KeyedWrite(m_services, this);
    // After an unclear end the void goes again with the reason that went, without asking.
    QPointer<KeyedWrite> write(m_voids);
    // Ties the question and the write to one receipt: item 42 gives "acc-void:42", so an
    // unfinished void of another receipt is not mixed up with it.
    const QString subject = QStringLiteral("acc-void:") + QString::number(*item.id);
    auto asking = reasonFor(write, this, subject, orv::tr("f2g.acc.voidTitle"),
                            orv::tr("f2g.acc.voidText", {{"sum", Fmt::som(item.amount)}}), orv::tr("f2g.acc.void"),
                            true);
    const std::optional<QString> reason = co_await std::move(asking);
    // Ends quietly if the page has gone, no reason came back, or the writer was destroyed during
    // the question.
    if (!self || !reason || !write)
        co_return;
    // Checked before sending, so a reason that is too long costs only a toast and the page needs
    // no reload.
    if (const std::optional<QString> tooLong = opsTextTooLong(*reason)) {
        Toast::show(this, *tooLong, Tone::Danger);
        co_return;
    }
    // The request function captures plain copies and not the screen, so it stays valid if the page
    // closes while the write is running.
    OrvApi *api = m_services.api;
    const qint64 id = m_id;
    const qint64 itemId = *item.id;
    const QString why = *reason;
    // The payload is made of receipt and reason, so the same pair is recognised as the same write
    // and a changed reason as another one.
    auto voiding = m_voids->send(reasonPayload(subject, why), [api, id, itemId, why](WriteKey key) {
        return api->voidAccountableItem(id, itemId, std::move(key), why);
    });
    const WriteAnswer<AccountableAdvance> answer = co_await std::move(voiding);
    if (!self)
        co_return;
    if (answer.end == WriteEnd::Done)
        Toast::show(this, orv::tr("f2g.acc.voided"));
    else
        answer.report(this);
    // Reloads after a failure too: an unclear end may still have voided the receipt, and a refusal
    // may mean the page was out of date.
    co_await reload();
}

} // namespace orv
