/*
 * Shows the money journal: a filtered, paged list of entries with period totals above it and the
 * ways to open, add, transfer or resume an entry. The list fetches its own rows, while start loads
 * accounts, categories and staff one after another and rebuilds the filter row as they arrive.
 * Links from the shell come in through onShell and applyShellFilter, and resumeFilter writes the
 * same keys back out. Pages, forms and dialogs are awaited as coroutines that refresh the list
 * when told something changed; the screen may be destroyed during such a wait, so a QPointer is
 * tested before members are used again.
 */
#include "screens/money/journal.h"
#include "api/labels.h"
#include "api/models/accounts.h"
#include "api/models/cashier.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "api/models/session.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/money/change_requests.h"
#include "screens/money/entry_detail.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/empty_state.h"
#include "widgets/icon_btn.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/money_record_cells.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/orv_dialog.h"
#include "widgets/page_header.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <algorithm>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QCoroSignal>
#include <QVBoxLayout>

namespace orv {

namespace {

// The type filter's choices: a kind by its name, and two kinds of one name (a transfer's two legs, an
// old record in and out) told apart by their direction, so no choice reads twice.
std::vector<std::pair<QString, QString>> journalKindOptions(const std::vector<OperationType> &kinds)
{
    std::vector<std::pair<QString, QString>> out;
    for (OperationType t : kinds) {
        const QString name = label(t);
        // A kind is shared when a different kind in the same list has the same label. The list
        // passed in decides this: if a user is offered one leg of a transfer but not the other,
        // that leg keeps its plain name.
        const bool shared = std::any_of(kinds.begin(), kinds.end(),
                                        [t, &name](OperationType other) { return other != t && label(other) == name; });
        if (!shared) {
            out.emplace_back(code(t), name);
            continue;
        }
        // The direction is read from the end of the code. Among kinds that share a name, one
        // ending in "_in" gets the incoming wording and one with any other ending gets the
        // outgoing wording.
        const bool in = code(t).endsWith(QStringLiteral("_in"));
        out.emplace_back(code(t), orv::tr(in ? "a.money.kindIn" : "a.money.kindOut", {{"kind", name}}));
    }
    return out;
}

QWidget *journalChevron()
{
    auto *w = new TextLine(QStringLiteral("›"), Tx::bodyMuted());
    w->setAlignment(Qt::AlignCenter);
    return w;
}

// One line of the drafts dialog: a tap opens the draft, the icon deletes it.
class DraftLine final : public QWidget
{
public:
    DraftLine(const DraftInfo &draft, std::function<void()> onOpen, std::function<void()> onDelete)
        : m_onOpen(std::move(onOpen))
    {
        setObjectName(QStringLiteral("draft-") + draft.id);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Space::kL, Space::kM, Space::kM, Space::kM);
        // The second line joins whatever the draft has: amount and time with a dot between them,
        // just one of them without the dot, or an empty line when it has neither.
        QStringList second;
        if (draft.amount)
            second << Fmt::amount(draft.amount->abs()) + QChar(Fmt::kNbsp) + Fmt::currency();
        if (draft.updatedAt)
            second << Fmt::dateTime(*draft.updatedAt);
        row->addWidget(new TwoLine(draft.title.isEmpty() ? orv::tr("a.money.drafts.untitled") : draft.title,
                                   second.join(QStringLiteral(" · ")), Tx::body(), true),
                       1);
        row->addWidget(new IconBtn(Glyph::Close, orv::tr("f2g.att.delete"),
                                   {.key = QStringLiteral("draft-delete-") + draft.id, .onPressed = std::move(onDelete)}));
    }

protected:
    // Opens on release and only if the pointer is still inside the row, so pressing and then
    // dragging away cancels the tap.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onOpen) {
            // Called through a copy, because opening a draft can lead to this line being
            // destroyed, and the running function must not go with it.
            const auto open = m_onOpen;
            open();
        }
    }

private:
    std::function<void()> m_onOpen;
};

// The server drafts of the money form; closes with the chosen draft.
class DraftsDialog final : public OrvDialog
{
public:
    DraftsDialog(QWidget *context, OrvApi *api) : OrvDialog(context, orv::tr("a.money.drafts")), m_api(api)
    {
        setObjectName(QStringLiteral("money-drafts"));
        resize(560, 380);
        // The loader captures the api pointer alone, and the builder turns each loaded page into
        // widgets. The reload after a deletion goes through the same pair, so the rows are made
        // anew from the server's answer.
        m_view = new AsyncView<Paged<DraftInfo>>(
            [api] { return api->drafts(QStringLiteral("money"), 50); },
            [this](const Paged<DraftInfo> &page, std::function<void()>) { return build(page); });
        m_view->setMinimumHeight(280);
        content()->addWidget(m_view, 1);
        addAction(Btn::secondary(orv::tr("btn.close"), {.key = QStringLiteral("drafts-close"),
                                                        .onPressed = [this] { reject(); }}));
    }

    const std::optional<DraftInfo> &chosen() const { return m_chosen; }
    AsyncView<Paged<DraftInfo>> *view() const { return m_view; }

private:
    QWidget *build(const Paged<DraftInfo> &page)
    {
        if (page.rows.empty())
            return new EmptyState(false, orv::tr("a.money.drafts.empty"), {}, true);
        auto *scroll = lay::scrollArea();
        auto *list = new QWidget;
        auto *column = lay::column(list, Space::kXxs);
        for (const DraftInfo &d : page.rows) {
            // Id and version are copied into the handlers, which run long after this loop and must
            // not depend on the page's rows. The version goes with the delete request, so the
            // server is told which state of the draft the user was looking at.
            const QString id = d.id;
            const qint64 version = d.version;
            column->addWidget(new DraftLine(
                d, [this, id] { spawn(openDraft(id), "open a money draft"); },
                [this, id, version] { spawn(remove(id, version), "delete a money draft"); }));
        }
        column->addStretch(1);
        scroll->setWidget(list);
        return scroll;
    }

    QCoro::Task<> openDraft(QString id)
    {
        QPointer<DraftsDialog> self(this);
        OrvApi *api = m_api;
        DraftInfo draft;
        try {
            draft = co_await api->draft(id);
        } catch (const std::exception &) {
            co_return; // the dialog stays as it was
        }
        // The user may have closed the dialog while the draft was loading. A hidden dialog is left
        // alone, so a late answer does not accept what was already dismissed.
        if (!self || !isVisible())
            co_return;
        // Stored before accept, because accept emits finished, and runDrafts then takes the draft
        // from chosen().
        m_chosen = std::move(draft);
        accept();
    }

    // The row disappears through a reload after the server has confirmed the deletion. On failure
    // nothing is touched and the draft stays in the list.
    QCoro::Task<> remove(QString id, qint64 version)
    {
        QPointer<DraftsDialog> self(this);
        OrvApi *api = m_api;
        try {
            co_await api->deleteDraft(id, version);
        } catch (const std::exception &) {
            co_return;
        }
        if (self)
            co_await m_view->reload();
    }

    OrvApi *m_api;
    AsyncView<Paged<DraftInfo>> *m_view;
    std::optional<DraftInfo> m_chosen;
};

// The names of the period presets in a shell filter ("period": "today", "month", ...).
constexpr std::pair<PeriodPreset, const char *> kPresetNames[] = {
    {PeriodPreset::Today, "today"},         {PeriodPreset::Yesterday, "yesterday"}, {PeriodPreset::Week, "week"},
    {PeriodPreset::Month, "month"},         {PeriodPreset::PrevMonth, "prev_month"}, {PeriodPreset::Quarter, "quarter"},
    {PeriodPreset::Year, "year"},           {PeriodPreset::All, "all"}};

// Gives none for a name outside the table, and applyShellFilter then goes on as if no period had
// been named.
std::optional<PeriodPreset> presetNamed(const QString &name)
{
    for (const auto &[preset, text] : kPresetNames)
        if (name == QLatin1String(text))
            return preset;
    return std::nullopt;
}

QString presetName(PeriodPreset preset)
{
    for (const auto &[p, text] : kPresetNames)
        if (p == preset)
            return QString::fromLatin1(text);
    // Reached by a preset the table does not hold. A custom period lacking one of its dates comes
    // here from resumeFilter and is written as "all".
    return QStringLiteral("all");
}

bool roleSeesReversals(const std::optional<UserInfo> &user)
{
    if (!user)
        return false;
    return user->roles.contains(QStringLiteral("super_admin")) || user->roles.contains(QStringLiteral("director"));
}

} // namespace

// The columns are built for one page reference, which the total cells of the two amount columns
// capture, so each total is looked up when its cell is made and not when the columns are.
std::vector<Col<MoneyRecord>> moneyJournalColumns(const DataListPage<MoneyRecord>::PageRef &page)
{
    std::vector<Col<MoneyRecord>> cols;
    cols.push_back({.title = orv::tr("money.col.date"), .cell = &recordDateCell, .width = 108});
    cols.push_back({.title = orv::tr("money.col.doc"), .cell = &recordDocCell, .flex = 5, .names = true});
    cols.push_back({.title = orv::tr("a.col.typeCategory"),
                    .cell =
                        [](const MoneyRecord &r) {
                            // The second line is the category's name, or the entry's comment when
                            // there is no category or its name is empty.
                            const QString second = readableText(
                                r.category && !r.category->name.isEmpty() ? r.category->name : r.comment);
                            return new TwoLine(oneLine(opLabel(r)), oneLine(second));
                        },
                    .flex = 4,
                    // The kind of an entry and its account are read whole ("Payment from customer",
                    // "Kapitalbank · asosiy"): the amounts give back what they hold over their widest
                    // figure before either is cut.
                    .names = true});
    cols.push_back({.title = orv::tr("money.col.account"), .cell = &recordAccountCell, .flex = 3, .names = true});
    cols.push_back({.title = orv::tr("money.col.in"),
                    .cell = [](const MoneyRecord &r) -> QWidget * {
                        // The cell has to return a widget, so an entry of the other direction gets
                        // a blank one here and its amount in the next column.
                        if (r.direction != Direction::Inflow)
                            return new QWidget;
                        // The amount is passed without its sign and the flag carries the sign: an
                        // inflow of 500 passes 500 and true, one of -500 passes 500 and false. The
                        // outflow column turns the test round, so there 500 passes false and -500
                        // passes true.
                        return signedFlow(r.amount.abs(), !r.amount.isNegative());
                    },
                    .width = 138,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("in"), grand); }});
    cols.push_back({.title = orv::tr("money.col.out"),
                    .cell = [](const MoneyRecord &r) -> QWidget * {
                        if (r.direction != Direction::Outflow)
                            return new QWidget;
                        return signedFlow(r.amount.abs(), r.amount.isNegative());
                    },
                    .width = 138,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("out"), grand); }});
    cols.push_back({.title = orv::tr("money.col.status"), .cell = &recordStatusCell, .width = 166});
    // Room for the chevron itself inside the cell's padding.
    cols.push_back({.title = QString(), .cell = [](const MoneyRecord &) { return journalChevron(); }, .width = 32});
    return cols;
}

MoneyScreen::MoneyScreen(Services &services, ShellController *shell, MoneyScreenHooks hooks,
                         std::optional<QString> readOnlyAccount, std::optional<QString> title, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
    , m_hooks(std::move(hooks))
    , m_readOnlyAccount(std::move(readOnlyAccount))
{
    // The name is set first because the list built below takes objectName() as its key, which
    // keeps the read-only view and the full journal apart.
    setObjectName(isReadOnly() ? QStringLiteral("cash-view") : QStringLiteral("money-journal"));
    // The director's view and the pending staff flag are both read by filters(), which runs while
    // the list's options are put together below. They have to be settled before that, or the first
    // filter row would be drawn from their defaults.
    if (services.session)
        m_directorView = roleSeesReversals(services.session->user());
    // The staff filters stand in the row from the first paint while the staff list loads; they go only
    // when the list comes back empty or fails.
    m_staffPending = services.api && services.api->token() && !services.api->token()->isEmpty();

    // Each way to write the journal is offered by the rule of the write behind it: a director, who
    // posts nothing but the owner's money, gets money in and out with those kinds only and no drafts
    // or transfer; a cashier with one cashbox has nothing to transfer between.
    const Capabilities caps = services.session ? services.session->caps() : Capabilities();
    // These two decide more than the buttons: canIn also controls whether the section's new-entry
    // action is set further down, so the shortcut is not offered to a user who has no kind of
    // incoming entry to post.
    const bool canIn = !isReadOnly() && !caps.moneyKinds(Direction::Inflow).empty();
    const bool canOut = !isReadOnly() && !caps.moneyKinds(Direction::Outflow).empty();
    std::vector<QWidget *> actions;
    if (!isReadOnly() && caps.canPostMoney())
        actions.push_back(new IconBtn(Glyph::History, orv::tr("a.money.drafts"),
                                      {.key = QStringLiteral("money-drafts"), .onPressed = [this] { openDrafts(); }}));
    actions.push_back(Btn::secondary(orv::tr("nav.entryChanges"), {.key = QStringLiteral("money-entry-changes"),
                                                                   .onPressed = [this] { openEntryChanges(); }}));
    if (!isReadOnly() && caps.canTransfer())
        actions.push_back(Btn::secondary(orv::tr("btn.transfer"),
                                         {.key = QStringLiteral("money-transfer"), .onPressed = [this] { openTransfer(); }}));
    if (canOut)
        actions.push_back(Btn::secondary(orv::tr("btn.out"), {.key = QStringLiteral("money-new-out"),
                                                              .onPressed = [this] { newEntry(Direction::Outflow); }}));
    if (canIn)
        actions.push_back(Btn::primary(orv::tr("btn.in"), {.key = QStringLiteral("money-new-in"),
                                                           .onPressed = [this] { newEntry(Direction::Inflow); },
                                                           .tooltip = QStringLiteral("Ctrl+N")}));
    // A cashier's journal holds their cashboxes only: the subtitle does not promise the bank.
    const bool cashDeskOnly = caps.restrictedCashier();
    auto *header = new PageHeader(title.value_or(orv::tr("nav.money")),
                                  orv::tr(cashDeskOnly ? "a.money.subtitleCash" : "a.money.subtitle"), actions);

    OrvApi *api = services.api;
    // The filter is part of the initial query, so the first request of the read-only view is
    // already narrowed to cashboxes. loadAccounts later narrows it to the one named account, if it
    // finds it.
    ListQuery initial(1, 25);
    // The cash desk holds cash: its view starts on the cashboxes, never the bank's rows.
    if (isReadOnly())
        initial.filters.insert(QStringLiteral("account"), QStringLiteral("cashbox"));
    // The list owns paging, search, period and totals; the screen steers it through m_controller.
    // The period starts at the current month in the read-only view and at today in the journal.
    // The header callback also runs with a null page, when there are no figures to show yet.
    m_list = new DataListPage<MoneyRecord>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->money(std::move(q)); }, &moneyJournalColumns,
        {.exportReport = QStringLiteral("money"),
         // The cash desk's view exports under its own title.
         .exportExtra = isReadOnly() ? Json{{"view", "cash"}} : Json::object(),
         .initial = initial,
         .period = isReadOnly() ? PeriodPreset::Month : PeriodPreset::Today,
         .filters = filters(),
         .onTap = [this](const MoneyRecord &r) { openDetail(r.id); },
         .controller = &m_controller,
         .searchHint = orv::tr("a.money.search"),
         .showTotals = true,
         .header = [this](const Paged<MoneyRecord> *page) { return summary(page); },
         .sectionKeys = true,
         .key = objectName(),
         .rowKey = [](const MoneyRecord &r) { return QStringLiteral("money-row-") + QString::number(r.id); },
         .books = Books(Book::Cash) | Book::Bank});

    QVBoxLayout *column = lay::page(this);
    column->addWidget(header);
    column->addWidget(m_list, 1);

    if (canIn) {
        // The scope is looked up from the parent passed in; where there is none, the screen works
        // without the section's action.
        if (SectionActions *keys = SectionActionsScope::maybeOf(parent))
            keys->onNew.set(this, [this] { newEntry(Direction::Inflow); });
    }
    if (m_shell)
        connect(m_shell, &ShellController::changed, this, &MoneyScreen::onShell);
    // After the first frame, as the screen's other loads.
    QTimer::singleShot(0, this, [this] {
        // The shell may have received a filter before this screen was connected to its changed
        // signal, so the screen asks once by itself. The timer has the screen as its context and
        // does not fire if the screen is destroyed first.
        onShell();
        spawn(start(), "load the journal's accounts, categories and staff");
    });
}

MoneyScreen::~MoneyScreen() = default;

// Builds the whole filter row from the current state each time. The constructor calls it while
// accounts, categories and staff are still empty, and refreshFilters calls it again after each
// load. The keys are the ones the query, the shell's links and resumeFilter use, so renaming one
// here breaks those as well.
std::vector<ListFilter> MoneyScreen::filters() const
{
    std::vector<ListFilter> out;
    out.push_back({.key = QStringLiteral("direction"),
                   .label = orv::tr("money.filter.direction"),
                   .options = {{QStringLiteral("in"), orv::tr("dir.in")}, {QStringLiteral("out"), orv::tr("dir.out")}},
                   .allLabel = orv::tr("money.filter.allDirections"),
                   .width = 150});
    // A cashier's journal holds their own cashboxes only: the filters offer no bank, not even its name,
    // and no kind or method a cashbox's entry cannot have.
    const Capabilities caps = m_services.session ? m_services.session->caps() : Capabilities();
    const bool bank = caps.readsBank();
    std::vector<std::pair<QString, QString>> accounts{{QStringLiteral("cashbox"), orv::tr("dash.cash.cap")}};
    if (bank)
        accounts.emplace_back(QStringLiteral("bank"), orv::tr("dash.bank.cap"));
    // Single accounts follow the group choices "cashbox" and "bank". A user who does not read the
    // bank gets the cashbox group and the cashboxes alone, even if bank accounts were loaded.
    for (const Account &a : m_accounts)
        if (bank || a.ref.type == AccountType::Cashbox)
            accounts.emplace_back(a.ref.key(), a.ref.name);
    out.push_back({.key = QStringLiteral("account"),
                   .label = orv::tr("money.filter.account"),
                   .options = std::move(accounts),
                   .allLabel = orv::tr("money.filter.allAccounts"),
                   .width = 190});
    std::vector<std::pair<QString, QString>> categories;
    // An inactive category stays among the choices, marked as archived, so the entries filed under
    // it can still be found.
    for (const Category &c : m_categories)
        categories.emplace_back(QString::number(c.id), c.isActive ? readableText(c.name)
                                                              : orv::tr("a.money.archived", {{"name", readableText(c.name)}}));
    out.push_back({.key = QStringLiteral("category_id"),
                   .label = orv::tr("money.filter.category"),
                   .options = std::move(categories),
                   .allLabel = orv::tr("money.filter.allCategories"),
                   .width = 170});
    std::vector<std::pair<QString, QString>> types = journalKindOptions(caps.journalKinds());
    out.push_back({.key = QStringLiteral("operation_type"),
                   .label = orv::tr("money.filter.type"),
                   .options = std::move(types),
                   .allLabel = orv::tr("money.filter.allTypes"),
                   .width = 160});
    // One option is enough: choosing it sends "exclude", and the "all" choice, worded as including
    // transfers, sends no such filter.
    out.push_back({.key = QStringLiteral("internal"),
                   .label = orv::tr("money.filter.internal"),
                   .options = {{QStringLiteral("exclude"), orv::tr("money.filter.internal")}},
                   .allLabel = orv::tr("a.money.withTransfers"),
                   .width = 150});
    std::vector<std::pair<QString, QString>> methods;
    for (PayMethod m : caps.journalMethods())
        methods.emplace_back(code(m), label(m));
    out.push_back({.key = QStringLiteral("method"),
                   .label = orv::tr("money.detail.method"),
                   .options = std::move(methods),
                   .allLabel = orv::tr("a.money.allMethods"),
                   .width = 130});
    std::vector<std::pair<QString, QString>> statuses{{QStringLiteral("posted"), orv::tr("status.posted")}};
    if (m_directorView) {
        statuses.emplace_back(QStringLiteral("reversed"), orv::tr("status.reversed"));
        statuses.emplace_back(QStringLiteral("reversal"), orv::tr("status.reversal"));
    }
    out.push_back({.key = QStringLiteral("status"),
                   .label = orv::tr("list.status"),
                   .options = std::move(statuses),
                   .allLabel = orv::tr("list.allStatuses"),
                   .width = 150});
    // The staff arrive last: their filters go at the end of the row, so the ones already drawn stay
    // where they are.
    if (!m_staff.empty() || m_staffPending) {
        // Both staff filters use one list: the first copies it and the second moves it, so their
        // order here matters. While the load is pending both stand in the row without options; if
        // it ends with no staff, the condition above fails and both go.
        std::vector<std::pair<QString, QString>> staff;
        for (const StaffOption &s : m_staff)
            staff.emplace_back(s.id, s.name);
        out.push_back({.key = QStringLiteral("employee_id"),
                       .label = orv::tr("a.money.employee"),
                       .options = staff,
                       .allLabel = orv::tr("a.money.allEmployees"),
                       .width = 170});
        out.push_back({.key = QStringLiteral("created_by"),
                       .label = orv::tr("a.money.createdBy"),
                       .options = std::move(staff),
                       .allLabel = orv::tr("a.money.allCreators"),
                       .width = 170});
    }
    return out;
}

void MoneyScreen::refreshFilters()
{
    if (m_list)
        m_list->setFilters(filters());
}

// Builds the three tiles above the list. Without a page the tiles have no amounts and a blank
// caption, which keeps their height the same before and after the figures arrive.
QWidget *MoneyScreen::summary(const Paged<MoneyRecord> *page) const
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("money-summary"));
    auto *row = lay::row(box, Space::kXl);
    std::optional<Money> in, out;
    QString caption;
    if (page) {
        in = page->totals.value(QStringLiteral("in"));
        out = page->totals.value(QStringLiteral("out"));
        // The count reported by the server is preferred, and the page's total stands in when there
        // is none.
        const qint64 n = page->counts.valueOr(QStringLiteral("count"), page->total);
        caption = orv::tr("a.money.records", {{"n", QString::number(n)}});
    } else {
        caption = QString(QChar(Fmt::kNbsp));
    }
    // The count stands under the heading its records belong to: money in, money out, or the net
    // when the records go both ways (a drill into money out shows no count under "money in").
    const QString noCaption(QChar(Fmt::kNbsp));
    // With 0 in and 300 out the count goes under money out; with 500 in and 0 out, under money in.
    // With 500 in and 200 out, or with both at zero, neither test holds and the count goes under
    // the net.
    const bool onlyOut = in && out && in->isZero() && !out->isZero();
    const bool onlyIn = in && out && out->isZero() && !in->isZero();
    const bool both = !onlyIn && !onlyOut && page;
    auto *inTile = new StatTile(orv::tr("a.money.periodIn"), Tone::Success,
                                {.amount = in, .caption = onlyIn || !page ? caption : noCaption});
    inTile->setObjectName(QStringLiteral("money-period-in"));
    // Every tile carries a caption line, so the amounts of the row stand on one line.
    auto *outTile = new StatTile(orv::tr("a.money.periodOut"), Tone::Warning,
                                 {.amount = out, .caption = onlyOut ? caption : noCaption});
    outTile->setObjectName(QStringLiteral("money-period-out"));
    std::optional<Money> net;
    // The net needs both sums: 500 in and 200 out give 300 in the info tone, 200 in and 500 out
    // give -300 in the danger tone. If either sum is missing the tile shows no amount.
    if (in && out)
        net = *in - *out;
    auto *netTile = new StatTile(orv::tr("rep.net"), net && net->isNegative() ? Tone::Danger : Tone::Info,
                                 {.amount = net, .caption = both ? caption : noCaption});
    netTile->setObjectName(QStringLiteral("money-net"));
    row->addWidget(inTile, 1);
    row->addWidget(outTile, 1);
    row->addWidget(netTile, 1);
    return box;
}

// Writes the journal's state as a shell filter that applyShellFilter can read back: filters and
// parameters under their own keys, then search, period and the open entry. The read-only view
// gives none, as it does not take shell filters either.
std::optional<ShellFilter> MoneyScreen::resumeFilter() const
{
    if (isReadOnly() || !m_list)
        return std::nullopt;
    ShellFilter f;
    const ListQuery &q = m_list->query();
    for (const auto &[key, value] : q.filters)
        f.insert(key, value);
    for (const auto &[key, value] : q.params)
        f.insert(key, value);
    if (!q.search.isEmpty())
        f.insert(QStringLiteral("q"), q.search);
    if (const std::optional<Period> &period = m_list->period()) {
        // A custom period is written as its two dates, a preset by its name. A journal resumed
        // with "today" on the next day therefore shows that day and not the one it was left on.
        if (period->preset == PeriodPreset::Custom && period->from && period->to) {
            f.insert(QStringLiteral("from"), Fmt::iso(*period->from));
            f.insert(QStringLiteral("to"), Fmt::iso(*period->to));
        } else {
            f.insert(QStringLiteral("period"), presetName(period->preset));
        }
    }
    if (m_openDetail)
        f.insert(QStringLiteral("open"), QString::number(*m_openDetail));
    return f;
}

void MoneyScreen::onShell()
{
    if (isReadOnly() || !m_shell)
        return;
    // The filter is taken only when the shell is in the money section and holds one for it.
    // Otherwise it stays with the shell, and a later change signal brings the screen back here.
    if (m_shell->section() != QLatin1String("money") || !m_shell->hasFilter(QStringLiteral("money")))
        return;
    std::optional<ShellFilter> taken = m_shell->takeFilter(QStringLiteral("money"));
    if (!taken)
        return;
    QPointer<MoneyScreen> self(this);
    // Applied on the next turn of the event loop, after the shell has finished sending its change
    // signal. The filter is moved into the lambda because the local one is gone by then.
    QTimer::singleShot(0, this, [self, filter = std::move(*taken)] {
        if (self)
            self->applyShellFilter(filter);
    });
}

void MoneyScreen::applyShellFilter(ShellFilter filter)
{
    const QString kOpen = QStringLiteral("open"), kQ = QStringLiteral("q"), kPeriod = QStringLiteral("period"),
                  kFrom = QStringLiteral("from"), kTo = QStringLiteral("to");
    const std::optional<QString> open = filter.value(kOpen);
    const std::optional<QString> q = filter.value(kQ);
    const std::optional<QString> period = filter.value(kPeriod);
    std::optional<QDate> from, to;
    if (auto f = filter.value(kFrom))
        if (auto d = Fmt::parseDate(*f))
            from = d->date();
    if (auto t = filter.value(kTo))
        if (auto d = Fmt::parseDate(*t))
            to = d->date();
    // The five keys with a meaning of their own are taken out, and whatever remains is passed on
    // as a list filter under its own key.
    OrderedMap<QString> rest;
    for (const auto &[key, value] : filter)
        if (key != kOpen && key != kQ && key != kPeriod && key != kFrom && key != kTo)
            rest.insert(key, value);

    // A link from another section is a drill: it replaces the journal's filters, it does not add to them.
    ListApply change;
    change.replace = true;
    if (!rest.isEmpty())
        change.filters = rest;
    if (q)
        change.search = *q;
    // Dates come before a named period. One date alone means a single day: with only "from" set to
    // 2024-05-03, both ends become 3 May. A date that cannot be parsed counts as absent, so the
    // named period gets its turn.
    if (from || to) {
        change.from = from ? from : to;
        change.to = to ? to : from;
    } else if (const std::optional<PeriodPreset> preset = period ? presetNamed(*period) : std::nullopt) {
        change.period = preset;
    } else if (q) {
        // A search without a period looks through all time; under the journal's starting period it
        // would find today's entries only.
        change.period = PeriodPreset::All;
    }
    m_controller.apply(change);
    // The filters are applied first, so the list behind the opened entry already matches the link.
    // An "open" value that is not a whole number is ignored and the list is shown by itself.
    if (open) {
        bool ok = false;
        const qint64 id = open->toLongLong(&ok);
        if (ok)
            openDetail(id);
    }
}

// The loads run in turn, and each handles its own failure, so a failed one does not stop the next.
// The check between them is needed because each call uses the screen's members.
QCoro::Task<> MoneyScreen::start()
{
    QPointer<MoneyScreen> self(this);
    co_await loadAccounts();
    if (!self)
        co_return;
    co_await loadCategories();
    if (!self)
        co_return;
    co_await loadStaff();
}

QCoro::Task<> MoneyScreen::loadAccounts()
{
    QPointer<MoneyScreen> self(this);
    OrvApi *api = m_services.api;
    // Both start before either is awaited, so the two loads run at the same time; both are awaited
    // whatever the first one gives.
    auto cashTask = api->cashboxes();
    auto bankTask = api->bankAccounts();
    std::vector<Account> joined, banks;
    bool failed = false;
    try {
        joined = co_await std::move(cashTask);
    } catch (const std::exception &) {
        failed = true;
    }
    try {
        banks = co_await std::move(bankTask);
    } catch (const std::exception &) {
        failed = true;
    }
    // One failed load drops both results: the filter then keeps its group choices instead of
    // offering a partial list of accounts that looks complete.
    if (!self || failed)
        co_return;
    joined.insert(joined.end(), banks.begin(), banks.end());
    m_accounts = std::move(joined);
    refreshFilters();
    // Runs after refreshFilters, so the account is already among the choices when it is selected.
    // If no cashbox has the name, the view stays on all cashboxes, as it started.
    if (m_readOnlyAccount) {
        // Only a cashbox of that name: a bank account never enters the cash desk's view.
        for (const Account &a : m_accounts)
            if (a.isCash() && a.ref.name == *m_readOnlyAccount)
                m_controller.setFilter(QStringLiteral("account"), a.ref.key());
    }
}

QCoro::Task<> MoneyScreen::loadCategories()
{
    QPointer<MoneyScreen> self(this);
    OrvApi *api = m_services.api;
    std::vector<Category> categories;
    try {
        categories = co_await api->categories(std::nullopt, true);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self)
        co_return;
    m_categories = std::move(categories);
    refreshFilters();
}

QCoro::Task<> MoneyScreen::loadStaff()
{
    OrvApi *api = m_services.api;
    if (!api->token() || api->token()->isEmpty())
        co_return;
    QPointer<MoneyScreen> self(this);
    std::vector<StaffOption> staff;
    // A failure is swallowed and handled like an empty list: the code below still clears
    // m_staffPending, and the staff filters leave the row. Returning early here would leave them
    // standing without options.
    try {
        staff = co_await api->kassaStaff();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    m_staffPending = false;
    m_staff = std::move(staff);
    refreshFilters();
}

void MoneyScreen::openDetail(qint64 id)
{
    spawn(runDetail(id), "open a money entry");
}

QCoro::Task<> MoneyScreen::runDetail(qint64 id)
{
    QPointer<MoneyScreen> self(this);
    auto *page = new MoneyDetailScreen(m_services, id);
    // Remembered while the page is open, so resumeFilter can include the entry under "open".
    m_openDetail = id;
    const std::optional<bool> changed = co_await pushPage<bool>(this, orv::tr("btn.details"), page);
    if (!self)
        co_return;
    // Another entry may have been opened meanwhile, for example by a link from the shell. If 7 was
    // opened and then 9, closing 7 must not clear the 9 that is still remembered.
    if (m_openDetail == id)
        m_openDetail.reset();
    // A page that closes without a result counts as unchanged, and the list is not fetched again.
    if (changed.value_or(false))
        co_await m_controller.refresh();
}

void MoneyScreen::newEntry(Direction direction)
{
    if (isReadOnly())
        return;
    spawn(runNew(direction, std::nullopt), "open the money form");
}

// Serves both a blank form and a resumed draft. The hook's answer says whether the list has to be
// refreshed; without a hook nothing happens.
QCoro::Task<> MoneyScreen::runNew(Direction direction, std::optional<DraftInfo> draft)
{
    if (!m_hooks.openForm)
        co_return;
    QPointer<MoneyScreen> self(this);
    // The hook is copied into this coroutine and called from the copy. If it is a lambda
    // coroutine, its captures live in the function object, which has to outlast the wait even when
    // the screen and its m_hooks are destroyed.
    const auto open = m_hooks.openForm;
    QCoro::Task<bool> form = open(this, direction, std::move(draft));
    const bool reload = co_await std::move(form);
    if (self && reload)
        co_await m_controller.refresh();
}

void MoneyScreen::openTransfer()
{
    if (!isReadOnly())
        spawn(runTransfer(), "open the transfer dialog");
}

QCoro::Task<> MoneyScreen::runTransfer()
{
    if (!m_hooks.openTransfer)
        co_return;
    QPointer<MoneyScreen> self(this);
    // Copied for the same reason as the form's hook in runNew: the function object has to live
    // until the transfer dialog has finished.
    const auto open = m_hooks.openTransfer;
    QCoro::Task<bool> transfer = open(this);
    const bool reload = co_await std::move(transfer);
    if (self && reload)
        co_await m_controller.refresh();
}

void MoneyScreen::openDrafts()
{
    if (!isReadOnly())
        spawn(runDrafts(), "open the money drafts");
}

QCoro::Task<> MoneyScreen::runDrafts()
{
    QPointer<MoneyScreen> self(this);
    auto dialog = std::make_unique<DraftsDialog>(this, m_services.api);
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    // Goes on only with an accepted dialog that has a draft; closing it by the button or
    // dismissing it ends here.
    if (!self || result != QDialog::Accepted || !dialog->chosen())
        co_return;
    DraftInfo draft = *dialog->chosen();
    // Incoming is the default, and only the string "out" under "direction" in the payload changes
    // it. A missing payload, a missing key or a value of another type all open the incoming form.
    // The is_string test has to precede get_ref, which throws on a value of a different type.
    Direction direction = Direction::Inflow;
    if (draft.payload && draft.payload->is_object()) {
        const auto it = draft.payload->find("direction");
        if (it != draft.payload->end() && it->is_string() && it->get_ref<const std::string &>() == "out")
            direction = Direction::Outflow;
    }
    co_await runNew(direction, std::move(draft));
}

// Unlike the form, the transfer and the drafts, this page also opens from the read-only view, so
// there is no test for it here or around its button.
void MoneyScreen::openEntryChanges()
{
    spawn(runEntryChanges(), "open the entry change requests");
}

QCoro::Task<> MoneyScreen::runEntryChanges()
{
    co_await pushPageRaw(this, orv::tr("nav.entryChanges"), new EntryChangesScreen(m_services));
}

} // namespace orv
