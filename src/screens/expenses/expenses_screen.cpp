/*
 * Shows the expenses as a filtered, paged list with total tiles, and starts creating and paying
 * them. The list fetches each page from the API with its current query and hands it back to
 * columns() and tiles() for drawing. m_categories is loaded after construction and feeds both the
 * category filter and the new expense dialog. The actions run as coroutines that open a form, wait
 * for its outcome and refresh through m_controller when something changed. Capabilities from the
 * session decide which buttons appear.
 */
#include "screens/expenses/expenses_screen.h"

#include "api/models/capabilities.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/expenses/expense_dialog.h"
#include "screens/expenses/pay_dialog.h"
#include "screens/kit_env_of.h"
#include "session/pending_command.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "api/enum_codes.h"
#include "widgets/btn.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/page_header.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// Maps how far an expense is settled to the colour of its pill.
Tone settleTone(SettleStatus s)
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
    // Reached only by a value outside the listed ones. With no default label in the switch, a
    // compiler can warn when a new status is added and not handled.
    return Tone::Neutral;
}

// Wraps a pill so that it keeps its own width at the start of the cell; the stretch takes up the
// rest. The key, when given, becomes the pill's object name.
QWidget *expensePillCell(StatusPill *pill, const QString &key = {})
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    if (!key.isEmpty())
        pill->setObjectName(key);
    row->addWidget(pill);
    row->addStretch(1);
    return box;
}

// Without a session this gives default capabilities, so callers need no null check of their own.
Capabilities expenseCaps(const Services &services)
{
    return services.session ? services.session->caps() : Capabilities();
}

} // namespace

ExpensesScreen::ExpensesScreen(Services &services, ShellController *shell, ExpensesScreenHooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("expenses"));
    const Capabilities caps = expenseCaps(services);
    std::vector<QWidget *> actions;
    // The buttons supplied from outside come first, then the money form, then the new expense
    // button, in the order they are pushed here.
    if (m_hooks.opsButtons)
        for (QWidget *w : m_hooks.opsButtons(shell))
            actions.push_back(w);
    if (caps.offersMoneyKind(OperationType::ExpenseOut))
        actions.push_back(Btn::secondary(orv::tr("a.exp.outWithCategory"),
                                         {.key = QStringLiteral("exp-out-form"),
                                          .onPressed = [this] { spawn(runOutForm(), "open the money form"); }}));
    // The button and the section's key for a new record are set up under the same condition, so a
    // role without the right gets neither.
    if (caps.canCreateExpenses()) {
        actions.push_back(Btn::primary(orv::tr("exp.new"), {.icon = Glyph::Plus,
                                                            .key = QStringLiteral("exp-new"),
                                                            .onPressed = [this] { create(); },
                                                            .tooltip = QStringLiteral("Ctrl+N")}));
        // The scope is looked up from the parent and may be absent, in which case only the button
        // creates expenses.
        if (SectionActions *keys = SectionActionsScope::maybeOf(parent))
            keys->onNew.set(this, [this] { create(); });
    }
    auto *header = new PageHeader(orv::tr("nav.expenses"), orv::tr("exp.subtitle"), actions);

    OrvApi *api = services.api;
    // The API pointer is captured by value, while the column, tap and header functions capture
    // this and so rely on the list not outliving the screen. The list starts on page 1 with 25
    // rows and the month as its period.
    m_list = new DataListPage<Expense>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->expenses(std::move(q)); },
        [this](const DataListPage<Expense>::PageRef &page) { return columns(page); },
        {.exportReport = QStringLiteral("expenses"),
         .initial = ListQuery(1, 25),
         .period = PeriodPreset::Month,
         .filters = filters(),
         .onTap =
             [this](const Expense &e) {
                 // Tapping a row does nothing unless the hook was supplied.
                 if (m_hooks.openAttachments)
                     m_hooks.openAttachments(this, e);
             },
         .controller = &m_controller,
         .searchHint = orv::tr("a.exp.search"),
         .showTotals = true,
         .header = [this](const Paged<Expense> *page) { return tiles(page); },
         .sectionKeys = true,
         .key = QStringLiteral("expenses"),
         .rowKey = [](const Expense &e) { return QStringLiteral("exp-row-") + QString::number(e.id); },
         .books = Books(Book::Expenses) | Book::Suppliers});

    QVBoxLayout *column = lay::page(this);
    column->addWidget(header);
    column->addWidget(m_list, 1);
    // The zero timer puts the load off until control is back in the event loop, when the screen is
    // fully built. With this as its context, the timer does not fire if the screen is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { spawn(loadCategories(), "load the expense categories"); });
}

ExpensesScreen::~ExpensesScreen() = default;

// Builds the filters from the current m_categories. The constructor calls it while that is still
// empty, so the category filter starts with no options but its all entry; loadCategories() calls
// it again with the real ones.
std::vector<ListFilter> ExpensesScreen::filters() const
{
    std::vector<std::pair<QString, QString>> categories;
    for (const Category &c : m_categories)
        categories.emplace_back(QString::number(c.id), readableText(c.name));
    // The joined value "unpaid,partial" is also set by showUnpaid() and compared in tiles(), so
    // the three spellings must stay the same.
    return {{.key = QStringLiteral("payment_status"),
             .label = orv::tr("list.status"),
             .options = {{QStringLiteral("unpaid,partial"), orv::tr("a.exp.unpaidPartial")},
                         {QStringLiteral("unpaid"), orv::tr("settle.unpaid")},
                         {QStringLiteral("partial"), orv::tr("settle.partial")},
                         {QStringLiteral("paid"), orv::tr("settle.paid")}},
             .allLabel = orv::tr("list.allStatuses"),
             .width = 170},
            {.key = QStringLiteral("expense_category_id"),
             .label = orv::tr("money.filter.category"),
             .options = std::move(categories),
             .allLabel = orv::tr("money.filter.allCategories"),
             .width = 170}};
}

QCoro::Task<> ExpensesScreen::loadCategories()
{
    QPointer<ExpensesScreen> self(this);
    OrvApi *api = m_services.api;
    std::vector<Category> categories;
    try {
        categories = co_await api->categories(Direction::Outflow, false);
    } catch (const std::exception &) {
        // A failed load ends quietly: the expenses can still be listed, and the category filter
        // stays as it was.
        co_return;
    }
    if (!self)
        co_return;
    // The member is replaced first because filters() reads it on the next line.
    m_categories = std::move(categories);
    m_list->setFilters(filters());
}

// Builds the row of tiles for a page. With no page the amounts stay unset, which keeps them
// distinct from a real total of zero. The sums come from the totals delivered with the page and
// are not added up from its rows.
QWidget *ExpensesScreen::tiles(const Paged<Expense> *page)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("exp-tiles"));
    auto *row = lay::row(box, Space::kXl);
    std::optional<Money> total, paid, remaining;
    QString caption;
    if (page) {
        total = page->totals.value(QStringLiteral("amount"));
        paid = page->totals.value(QStringLiteral("paid"));
        remaining = page->totals.value(QStringLiteral("remaining"));
        caption = orv::tr("a.exp.docs", {{"n", QString::number(page->total)}});
    }
    auto *totalTile = new StatTile(orv::tr("exp.total"), Tone::Info, {.amount = total, .caption = caption});
    totalTile->setObjectName(QStringLiteral("exp-total"));
    // Every tile carries a caption line, so the amounts of the row stand on one line.
    const QString noCaption(QChar(Fmt::kNbsp));
    if (caption.isEmpty())
        caption = noCaption;
    auto *paidTile = new StatTile(orv::tr("exp.col.paid"), Tone::Success, {.amount = paid, .caption = noCaption});
    paidTile->setObjectName(QStringLiteral("exp-paid"));
    // m_list is tested first because this function is handed over inside the list's own
    // constructor call, before m_list is assigned. The tile is marked only for the exact joined
    // value: filtering by "unpaid" alone leaves it unmarked.
    const bool selected = m_list && m_list->query().filters.valueOr(QStringLiteral("payment_status"), QString()) ==
                                        QLatin1String("unpaid,partial");
    auto *unpaidTile = new StatTile(orv::tr("exp.unpaid"), Tone::Warning,
                                    {.amount = remaining, .caption = noCaption, .onTap = [this] { showUnpaid(); }, .selected = selected});
    unpaidTile->setObjectName(QStringLiteral("exp-unpaid"));
    row->addWidget(totalTile, 1);
    row->addWidget(paidTile, 1);
    row->addWidget(unpaidTile, 1);
    return box;
}

// Sets the filter and does not toggle it, so a second tap on the tile leaves the unpaid expenses
// selected.
void ExpensesScreen::showUnpaid()
{
    m_controller.setFilter(QStringLiteral("payment_status"), QStringLiteral("unpaid,partial"));
}

std::vector<Col<Expense>> ExpensesScreen::columns(const DataListPage<Expense>::PageRef &page)
{
    // The day and the right to pay are read once per call and copied into the cell functions, so
    // all rows built from these columns are judged alike.
    const QDate today = kitEnvOf(m_services).todayDate();
    const Capabilities caps = expenseCaps(m_services);
    const bool canPay = caps.canPayExpenses();
    std::vector<Col<Expense>> cols;
    cols.push_back({.title = orv::tr("money.col.date"),
                    .cell = [](const Expense &e) { return cellText(Fmt::date(e.date)); },
                    .width = 100});
    cols.push_back({.title = orv::tr("exp.col.number"),
                    .cell = [](const Expense &e) { return cellMuted(e.number()); },
                    .width = 104});
    cols.push_back({.title = orv::tr("exp.col.category"),
                    .cell = [](const Expense &e) { return cellText(readableText(e.category.name), Tx::cell().withWeight(600)); },
                    .flex = 3,
                    .names = true});
    cols.push_back({.title = orv::tr("exp.col.supplier"),
                    .cell =
                        [](const Expense &e) {
                            // A missing supplier and one with an empty name both show a dash.
                            // Names and descriptions are cut to one line to fit the two-line cell.
                            return new TwoLine(e.supplier && !e.supplier->name.isEmpty() ? oneLine(e.supplier->name)
                                                                                         : QStringLiteral("—"),
                                               oneLine(readableText(e.description)));
                        },
                    .flex = 5,
                    .names = true});
    cols.push_back({.title = orv::tr("exp.col.amount"),
                    .cell = [](const Expense &e) { return cellMoney(e.amount); },
                    .width = 130,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("amount"), grand); }});
    cols.push_back({.title = orv::tr("exp.col.remaining"),
                    .cell = [](const Expense &e) {
                        // A remainder of exactly zero is passed on as no amount; a negative one is
                        // passed on as it is.
                        return e.remaining.isZero() ? cellMoney(std::nullopt) : cellMoney(e.remaining);
                    },
                    .width = 130,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("remaining"), grand); }});
    cols.push_back({.title = orv::tr("exp.col.due"),
                    .cell = [today](const Expense &e) -> QWidget * {
                        if (!e.dueDate)
                            return cellText(QStringLiteral("—"));
                        // An expense is late only when something is still owed and the due day has
                        // passed. Due on 9 March, it is not late on the 9th and is late from the
                        // 10th; once paid in full it is never marked late.
                        const bool late = e.remaining.isPositive() && e.dueDate->date() < today;
                        QWidget *w = cellText(Fmt::date(*e.dueDate), late ? Tx::cell().withColor(Pal::danger())
                                                                          : Tx::cell());
                        w->setObjectName(late ? QStringLiteral("exp-due-late") : QStringLiteral("exp-due"));
                        return w;
                    },
                    .width = 104});
    cols.push_back({.title = orv::tr("list.status"),
                    .cell =
                        [](const Expense &e) {
                            // The label's key is "settle." followed by the status code, so each
                            // status needs a text under that name.
                            return expensePillCell(new StatusPill(orv::tr(std::string("settle.") +
                                                                          std::string(codeView(e.paymentStatus))),
                                                                  settleTone(e.paymentStatus), false, true));
                        },
                    .width = 130});
    // This untitled column holds one of three things: a pay button, a pill for a draft that still
    // has something owed, or an empty widget.
    cols.push_back({.title = QString(),
                    .cell = [this, canPay](const Expense &e) -> QWidget * {
                        const QString id = QString::number(e.id);
                        // Both must hold: the expense itself can be paid and the role may pay
                        // expenses.
                        if (e.payable && canPay) {
                            // The button is pressed long after this function has returned, so its
                            // handler needs its own copy and not the reference e.
                            const Expense copy = e;
                            auto *box = new QWidget;
                            auto *row = lay::row(box);
                            row->addStretch(1);
                            row->addWidget(Btn::ghost(orv::tr("btn.pay"), {.dense = true,
                                                                           .key = QStringLiteral("exp-pay-") + id,
                                                                           .onPressed = [this, copy] { pay(copy); }}));
                            return box;
                        }
                        if (e.status == QLatin1String("draft") && e.remaining.isPositive()) {
                            auto *pill = new StatusPill(orv::tr("a.exp.draft"), Tone::Neutral, false, true);
                            pill->setToolTip(orv::tr("a.exp.notApproved"));
                            return expensePillCell(pill, QStringLiteral("exp-draft-") + id);
                        }
                        return new QWidget;
                    },
                    .width = 96,
                    .align = kAlignNumeric});
    return cols;
}

// Both the button and the section key lead here. The right is checked again at this moment, since
// the constructor looked at it only once.
void ExpensesScreen::create()
{
    if (!expenseCaps(m_services).canCreateExpenses())
        return;
    spawn(runCreate(), "create an expense");
}

QCoro::Task<> ExpensesScreen::runCreate()
{
    QPointer<ExpensesScreen> self(this);
    // The dialog receives its own copy of the categories, so a load that finishes meanwhile does
    // not change an open form.
    const std::optional<bool> done = co_await showExpenseDialog(this, m_services, m_categories);
    // Only true goes on. A cancelled or dismissed dialog and an expense waiting for approval all
    // leave the list as it is, with no message.
    if (!self || !done.value_or(false))
        co_return;
    Toast::show(this, orv::tr("exp.created"));
    co_await m_controller.refresh();
}

void ExpensesScreen::pay(const Expense &expense)
{
    spawn(runPay(expense), "pay an expense");
}

// The expense is taken by value so that it lives in the coroutine across the wait; a reference
// could outlast the row it came from.
QCoro::Task<> ExpensesScreen::runPay(Expense expense)
{
    QPointer<ExpensesScreen> self(this);
    OrvApi *api = m_services.api;
    const qint64 id = expense.id;
    // The number and category joined by a dot name the expense both in the dialog's title and in
    // the title of the pending command.
    const QString doc = expense.number() + QStringLiteral(" · ") + readableText(expense.category.name);
    PayDialogArgs args;
    args.op = QStringLiteral("expense.pay");
    args.recordId = id;
    args.commandTitle = orv::tr("a.exp.payPending", {{"doc", doc}});
    // The upper limit is what was owed when the row was drawn, not the full amount: 300 paid of an
    // expense of 1000 leaves 700.
    args.maximum = expense.remaining;
    args.submit = payOperation(api, &OrvApi::payExpense);
    args.title = orv::tr("pay.title", {{"what", doc}});
    args.cashOnly = expenseCaps(m_services).expensePayOwnCashboxOnly();
    const std::optional<bool> done = co_await showPayDialog(this, m_services, std::move(args));
    // The screen may have been closed while the dialog was open, so self is tested before the
    // message and the refresh.
    if (!self || !done.value_or(false))
        co_return;
    Toast::show(this, orv::tr("exp.paid"));
    co_await m_controller.refresh();
}

QCoro::Task<> ExpensesScreen::runOutForm()
{
    if (!m_hooks.openExpenseOutForm)
        co_return;
    QPointer<ExpensesScreen> self(this);
    // The hook is copied into the coroutine, so the function stays alive while its form is open
    // even if the screen and m_hooks are destroyed.
    const auto open = m_hooks.openExpenseOutForm;
    const bool reload = co_await open(this);
    // The form itself says whether the list needs reloading, and no message is shown here.
    if (self && reload)
        co_await m_controller.refresh();
}

} // namespace orv
