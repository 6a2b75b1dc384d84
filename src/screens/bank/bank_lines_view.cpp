/*
 * Shows bank statement lines in a paged list, with the columns, filters and starting query that
 * the list needs. The free function describes how a line and the totals are drawn, the view hands
 * it to the list together with the API call, and the list asks for pages by query. A tap goes
 * through openLine(), which waits for the matching page and refreshes the list through the shared
 * controller only when something changed.
 */
#include "screens/bank/bank_lines_view.h"

#include "api/models/accounts.h"
#include "api/models/bank_lines.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/bank/bank_rules.h"
#include "theme/palette.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/status_pill.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace orv {

namespace {

// The totals cell of what is left to match: the money in ("+", green) over the money out ("−", red),
// never their sum, which would add an incoming payment to an outgoing one.
QWidget *unmatchedTotalCell(const std::shared_ptr<const Paged<BankLine>> &page, bool grand)
{
    // Returns no cell when there is no page yet or when the answer carries neither total. With
    // only one of them present, the cell has a single line.
    if (!page)
        return nullptr;
    // grand selects the totals of the whole result; otherwise those of the visible page are used,
    // in a lighter weight.
    const OrderedMap<Money> &totals = grand ? page->totals : page->pageTotals;
    const Money *in = totals.find(QStringLiteral("unmatched_in"));
    const Money *out = totals.find(QStringLiteral("unmatched_out"));
    if (!in && !out)
        return nullptr;
    auto *box = new QWidget;
    auto *column = lay::column(box);
    column->addStretch(1);
    TextStyle style = Tx::tnum(Tx::caption());
    style = style.withWeight(grand ? 700 : 600);
    if (in) {
        auto *text = new MoneyText(*in, {.style = style, .isSigned = true, .colorize = true});
        text->setObjectName(QStringLiteral("line-unmatched-in"));
        column->addWidget(text);
    }
    if (out) {
        // The outgoing total is negated so that the signed, coloured text shows it as money
        // leaving: a total of 500 appears as −500 in red.
        auto *text = new MoneyText(-*out, {.style = style, .isSigned = true, .colorize = true});
        text->setObjectName(QStringLiteral("line-unmatched-out"));
        column->addWidget(text);
    }
    column->addStretch(1);
    return box;
}

// The trailing stretch takes up the spare width, so the pill keeps its own size at the left
// instead of filling the column.
QWidget *linesPillCell(StatusPill *pill)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    row->addWidget(pill);
    row->addStretch(1);
    return box;
}

} // namespace

// The total callbacks run after this function has returned, so each captures its own copy of page
// rather than the reference passed in.
std::vector<Col<BankLine>> bankLineColumns(const DataListPage<BankLine>::PageRef &page)
{
    std::vector<Col<BankLine>> cols;
    cols.push_back({.title = orv::tr("imp.col.date"),
                    .cell = [](const BankLine &l) { return new TwoLine(Fmt::date(l.date), oneLine(l.docNumber)); },
                    .width = 100});
    cols.push_back({.title = orv::tr("line.col.counterparty"),
                    .cell =
                        [](const BankLine &l) {
                            // Trimmed before the test, so a counterparty made only of spaces also
                            // shows the dash. The payment purpose goes on the second line.
                            const QString name = oneLine(l.counterparty).trimmed();
                            return new TwoLine(name.isEmpty() ? QStringLiteral("—") : name, oneLine(readableText(l.purpose)),
                                               Tx::cell(), true);
                        },
                    .flex = 5,
                    .names = true});
    cols.push_back({.title = orv::tr("line.col.account"),
                    .cell = [](const BankLine &l) { return cellText(oneLine(l.account.name)); },
                    .flex = 2});
    cols.push_back({.title = orv::tr("money.col.in"),
                    .cell = [](const BankLine &l) -> QWidget * {
                        // A line's amount appears in just one of the two money columns. An
                        // incoming 500 shows here, and the outgoing column gets an empty widget
                        // for the same row.
                        if (l.direction != Direction::Inflow)
                            return new QWidget;
                        auto *w = new MoneyText(l.amount, {.style = Tx::money().withColor(Pal::positiveText())});
                        return w;
                    },
                    .width = 138,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("in"), grand); }});
    cols.push_back({.title = orv::tr("money.col.out"),
                    .cell = [](const BankLine &l) -> QWidget * {
                        if (l.direction != Direction::Outflow)
                            return new QWidget;
                        return new MoneyText(l.amount);
                    },
                    .width = 138,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("out"), grand); }});
    cols.push_back({.title = orv::tr("line.col.unmatched"),
                    .cell =
                        [](const BankLine &l) {
                            const Money rest = l.unmatched();
                            // A settled remainder is drawn faint and anything still to be matched
                            // in amber, so open lines stand out in the column.
                            const QColor color = unmatchedIsSettled(rest) ? Pal::faint() : Pal::amber();
                            auto *w = new MoneyText(rest, {.style = Tx::money().withColor(color)});
                            w->setObjectName(QStringLiteral("line-unmatched"));
                            return w;
                        },
                    .width = 200,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return unmatchedTotalCell(page, grand); }});
    cols.push_back({.title = orv::tr("money.col.status"),
                    .cell =
                        [](const BankLine &l) {
                            const LabelTone s = lineStatus(l.status);
                            return linesPillCell(new StatusPill(s.label, s.tone, false, true));
                        },
                    .width = 200});
    return cols;
}

// Each option pairs the value sent in the query with the text shown. Account values come from
// ref.key(), under the same "account" filter that initialQuery() can fill.
std::vector<ListFilter> BankLinesView::filters(const std::vector<Account> &accounts)
{
    std::vector<std::pair<QString, QString>> accountOptions;
    for (const Account &a : accounts)
        accountOptions.emplace_back(a.ref.key(), a.ref.name);
    std::vector<ListFilter> out;
    out.push_back({.key = QStringLiteral("account"),
                   .label = orv::tr("line.f.account"),
                   .options = std::move(accountOptions),
                   .allLabel = orv::tr("line.f.allAccounts"),
                   .width = 200});
    out.push_back({.key = QStringLiteral("status"),
                   .label = orv::tr("line.f.status"),
                   .options = {{QStringLiteral("unmatched,partial"), orv::tr("line.f.open")},
                               {QStringLiteral("unmatched"), orv::tr("line.st.unmatched")},
                               {QStringLiteral("partial"), orv::tr("line.st.partial")},
                               {QStringLiteral("matched"), orv::tr("line.st.matched")}},
                   .allLabel = orv::tr("line.f.allStatuses"),
                   .width = 410});
    out.push_back({.key = QStringLiteral("direction"),
                   .label = orv::tr("money.filter.direction"),
                   .options = {{QStringLiteral("in"), orv::tr("dir.in")}, {QStringLiteral("out"), orv::tr("dir.out")}},
                   .allLabel = orv::tr("money.filter.allDirections"),
                   .width = 230});
    return out;
}

// Starts on the lines that still need work, unmatched or partly matched. A missing account and an
// empty one mean the same: no account filter is set.
ListQuery BankLinesView::initialQuery(const std::optional<QString> &account)
{
    ListQuery q(1, 25);
    q.filters.insert(QStringLiteral("status"), QStringLiteral("unmatched,partial"));
    if (account && !account->isEmpty())
        q.filters.insert(QStringLiteral("account"), *account);
    return q;
}

BankLinesView::BankLinesView(OrvApi *api, const KitEnv &env, DataListController *controller,
                             const std::vector<Account> &accounts, std::optional<QString> account, BankHooks hooks,
                             QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_hooks(std::move(hooks))
{
    // Gives each account's list its own name: account "7" yields "bank-lines-7", and no account
    // leaves just the prefix. The list receives the same key.
    const QString key = QStringLiteral("bank-lines-") + account.value_or(QString());
    setObjectName(key);
    // The list becomes a child of this view through the column below, so it cannot outlive the
    // this pointer held by onTap.
    m_list = new DataListPage<BankLine>(
        env, [api](ListQuery q) { return api->bankLines(std::move(q)); }, &bankLineColumns,
        {.title = orv::tr("line.title"),
         .initial = initialQuery(account),
         .period = PeriodPreset::All,
         .filters = filters(accounts),
         .onTap = [this](const BankLine &l) { spawn(openLine(l), "open a bank line"); },
         .controller = controller,
         .searchHint = orv::tr("line.search"),
         .showTotals = true,
         .emptyText = orv::tr("line.empty"),
         .sectionKeys = true,
         .key = key,
         .rowKey = [](const BankLine &l) { return QStringLiteral("line-row-") + QString::number(l.id); },
         // A line matched, a payment or a transfer booked elsewhere moves the lines and their totals.
         .books = Book::Bank});
    auto *column = lay::column(this);
    column->addWidget(m_list);
}

BankLinesView::~BankLinesView() = default;

// Takes the line by value because the coroutine stays suspended while the matching page is open,
// and the list may replace its rows in that time.
QCoro::Task<> BankLinesView::openLine(BankLine line)
{
    if (!m_hooks.openLine)
        co_return;
    QPointer<BankLinesView> self(this);
    DataListController *controller = m_controller;
    // Kept in the coroutine's frame until the page has answered. If the hook is itself a coroutine
    // lambda, its captures live in this function object and must last as long as its task, even
    // when the view and m_hooks are gone.
    const auto open = m_hooks.openLine;
    QCoro::Task<bool> page = open(this, std::move(line));
    const bool changed = co_await std::move(page);
    // An answer of false leaves the list as it is. The view is checked first because it can be
    // closed while the page is open, and the controller may be null.
    if (self && changed && controller)
        co_await controller->refresh();
}

} // namespace orv
