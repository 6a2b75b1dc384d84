/*
 * Shows the expense templates as a list, one template with its schedule on a page of its own, and
 * the dialog that creates or edits one. The list opens the detail page with the categories it has
 * loaded, and both pass them on to the dialog. Dialog fields write into one shared TemplateForm,
 * from which the check, the request and the preview are made. After a dialog result or a stop that
 * was sent, the data is read again rather than patched on screen. Coroutines here can outlast
 * their page, so they test a QPointer after waiting before they touch it.
 */
#include "screens/operations/templates_screen.h"

#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "api/models/expense_templates.h"
#include "api/orv_api.h"
#include "api/uuid.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/kit_env_of.h"
#include "screens/operations/operations_common.h"
#include "screens/operations/templates_rules.h"
#include "screens/pack/pack_errors.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_page.h"
#include "screens/pack/pack_parts.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "theme/metrics.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/empty_state.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/flow_layout.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

namespace {

// The same words as the template's exported file.
QString tplPeriodText(const ExpenseTemplate &t)
{
    return t.periodText();
}

// Both values must be present and the months above zero, the same condition TemplateForm::of uses.
// Callers dereference prepaidTotal and prepaidMonths after this returns true, so loosening it
// would let them read an empty optional. A total with 0 months counts as not prepaid.
bool tplPrepaid(const ExpenseTemplate &t)
{
    return t.prepaidTotal && t.prepaidMonths && *t.prepaidMonths > 0;
}

QWidget *tplRow(std::initializer_list<QWidget *> items, int spacing = 12)
{
    auto *row = new QWidget;
    auto *line = lay::row(row, spacing);
    // Equal stretch gives the items equal shares of the row, whatever their contents.
    for (QWidget *item : items)
        line->addWidget(item, 1);
    return row;
}

// Builds the columns for the list page. The cells take all they show from the row they are given;
// the amount column's total alone needs the page, and so captures it.
std::vector<Col<ExpenseTemplate>> tplColumns(const DataListPage<ExpenseTemplate>::PageRef &page)
{
    std::vector<Col<ExpenseTemplate>> cols;
    cols.push_back({.title = orv::tr("f2g.tpl.name"),
                    .cell = [](const ExpenseTemplate &t) -> QWidget * {
                        // The second line normally names the category. A template without a name
                        // shows its description there instead.
                        return new TwoLine(readableText(t.title()),
                                           readableText(t.name.isEmpty() ? t.description : t.category.name));
                    },
                    .flex = 3,
                    .names = true});
    cols.push_back({.title = orv::tr("f2g.col.supplier"),
                    // A supplier's name wider than its cell takes a second line rather than being cut.
                    .cell = [](const ExpenseTemplate &t) -> QWidget * {
                        return new TwoLine(oneLine(t.supplier && !t.supplier->name.isEmpty() ? t.supplier->name
                                                                                             : QStringLiteral("—")),
                                           QString());
                    },
                    .flex = 3,
                    .names = true});
    cols.push_back({.title = orv::tr("f2g.tpl.amount"),
                    .cell = [](const ExpenseTemplate &t) -> QWidget * { return cellMoney(t.amount); },
                    .width = 130,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("amount"), grand); }});
    cols.push_back({.title = orv::tr("f2g.tpl.day"),
                    .cell = [](const ExpenseTemplate &t) -> QWidget * { return cellText(QString::number(t.dayOfMonth)); },
                    .width = 70,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("f2g.tpl.period"),
                    // The end under the start where one line is too short ("Сентябрь 2025 –" over
                    // "Декабрь 2026"): on one line the period left the supplier a few letters.
                    .cell = [](const ExpenseTemplate &t) -> QWidget * { return new TwoLine(tplPeriodText(t), QString()); },
                    .width = 150});
    cols.push_back({.title = orv::tr("f2g.tpl.prepaid"),
                    .cell = [](const ExpenseTemplate &t) -> QWidget * {
                        // This test has to come first: below it the total and the months are
                        // dereferenced without another check.
                        if (!tplPrepaid(t))
                            return cellText(QStringLiteral("—"));
                        // The remaining sum is optional. When it is absent the second line gives
                        // the number of months instead, so the cell never shows a made-up
                        // remainder.
                        const QString second =
                            t.prepaidRemaining
                                ? orv::tr("f2g.tpl.prepaidLeft", {{"sum", Fmt::som(*t.prepaidRemaining)}})
                                : orv::tr("f2g.tpl.prepaidShort", {{"n", QString::number(*t.prepaidMonths)}});
                        return new TwoLine(Fmt::som(*t.prepaidTotal), second);
                    },
                    .width = 180});
    cols.push_back({.title = orv::tr("f2g.tpl.posted"),
                    .cell = [](const ExpenseTemplate &t) -> QWidget * { return cellText(QString::number(t.postedCount)); },
                    .width = 100,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("list.status"),
                    .cell = [](const ExpenseTemplate &t) -> QWidget * {
                        const auto [label, tone] = templateStatus(t);
                        return new StatusPill(label, tone, false, true);
                    },
                    .width = 130});
    return cols;
}

QWidget *tplTiles(const Paged<ExpenseTemplate> *page)
{
    // The page can be null, and a page can lack the "amount" total, so both cases end in a null
    // pointer here. The tile then shows a dash, which keeps an unknown sum apart from a real zero.
    const Money *monthly = page ? page->totals.find(QStringLiteral("amount")) : nullptr;
    StatTileArgs first{.caption = orv::tr("f2g.tpl.monthlyHint")};
    if (monthly)
        first.amount = *monthly;
    else
        first.text = QStringLiteral("—");
    auto *tiles = tplRow({new StatTile(orv::tr("f2g.tpl.monthly"), Tone::Info, first),
                          new StatTile(orv::tr("f2g.tpl.count"), Tone::Neutral,
                                       {.text = page ? QString::number(page->total) : QStringLiteral("—")})});
    tiles->setObjectName(QStringLiteral("tpl-tiles"));
    return tiles;
}

// The schedule preview of a prepaid template.
QWidget *tplScheduleBox(const std::vector<std::pair<QString, Money>> &periods)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("tpl-schedule"));
    auto *column = lay::column(box, Space::kM);
    // The total is summed from the shares instead of being passed in, so the title agrees with the
    // chips below it: 34, 33 and 33 tiyin give back 100.
    Money total;
    for (const auto &p : periods)
        total += p.second;
    // The periods must not be empty, because front() is read for the monthly figure. The caller
    // tests this before building the box. The first share is the largest one when the total does
    // not divide evenly.
    auto *title = new PlainLabel(orv::tr("f2g.tpl.scheduleTitle", {{"total", Fmt::som(total)},
                                                                    {"n", QString::number(periods.size())},
                                                                    {"per", Fmt::som(periods.front().second)}}),
                                 Tx::bodyStrong());
    title->setObjectName(QStringLiteral("tpl-schedule-title"));
    column->addWidget(title);
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 6, 6);
    for (const auto &[month, amount] : periods) {
        auto *chip = new StatusPill(monthLabel(month) + QStringLiteral(": ") + Fmt::amount(amount), Tone::Neutral,
                                    false, true);
        chip->setObjectName(QStringLiteral("tpl-chip-") + month);
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    auto *note = new PlainLabel(orv::tr("f2g.tpl.scheduleNote"), Tx::caption());
    note->setWordWrap(true);
    column->addWidget(note);
    return box;
}

} // namespace

// Sets up the list page and starts the category load without waiting for it, so the list does not
// depend on the categories. The list page is tied to m_controller, through which createNew and
// open later ask for a refresh.
ExpenseTemplatesScreen::ExpenseTemplatesScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("tpl-screen"));
    OrvApi *api = services.api;
    ListQuery first(1, 25);
    m_list = new DataListPage<ExpenseTemplate>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->expenseTemplates(std::move(q)); }, tplColumns,
        {.exportReport = QStringLiteral("expense_templates"),
         .initial = first,
         .filters = {ListFilter{.key = QStringLiteral("active"),
                                .label = orv::tr("list.status"),
                                .options = {{QStringLiteral("1"), orv::tr("f2g.tpl.active")},
                                            {QStringLiteral("0"), orv::tr("f2g.tpl.stoppedPill")}},
                                .allLabel = orv::tr("list.allStatuses"),
                                .width = 150}},
         .onTap = [this](const ExpenseTemplate &row) { spawn(open(row)); },
         .controller = &m_controller,
         .searchHint = orv::tr("f2g.tpl.search"),
         .showTotals = true,
         .header = tplTiles,
         .rowKey = [](const ExpenseTemplate &t) { return QStringLiteral("tpl-row-") + QString::number(t.id); }});

    std::vector<QWidget *> actions;
    // The right to manage templates is read once, while the page is being built. Without it the
    // page has no button for a new template, but rows can still be opened.
    if (PackCaps::expenseTemplatesManage(ops::capsOf(services)))
        actions.push_back(Btn::primary(orv::tr("f2g.tpl.new"), {.icon = Glyph::Plus,
                                                               .key = QStringLiteral("tpl-new"),
                                                               .onPressed = [this] { spawn(createNew()); }}));
    auto *column = lay::column(this);
    column->addWidget(new PackPage({.title = orv::tr("f2g.tpl.title"),
                                   .subtitle = orv::tr("f2g.tpl.subtitle"),
                                   .actions = std::move(actions),
                                   .body = m_list}));
    // A dialog or detail page opened before this load ends works with the list as it stands then,
    // possibly empty, because both take a copy of the categories.
    spawn(loadCategories());
}

ExpenseTemplatesScreen::~ExpenseTemplatesScreen() = default;

QCoro::Task<> ExpenseTemplatesScreen::loadCategories()
{
    // The screen can be destroyed while the request is running. The pointer then becomes null, and
    // the answer is dropped instead of being written into a dead member.
    QPointer<ExpenseTemplatesScreen> self(this);
    OrvApi *api = m_services.api;
    try {
        auto loading = api->categories(Direction::Outflow);
        std::vector<Category> loaded = co_await std::move(loading);
        if (self)
            m_categories = std::move(loaded);
    } catch (...) {
        // Without categories the form refuses to save by its category rule.
    }
}

QCoro::Task<> ExpenseTemplatesScreen::createNew()
{
    // Covers the time the dialog is open: the screen may be gone when the coroutine resumes, and
    // everything after the wait uses its members.
    QPointer<ExpenseTemplatesScreen> self(this);
    auto showing = showExpenseTemplateDialog(this, m_services, m_categories, std::nullopt);
    const std::optional<PackResult<ExpenseTemplate>> result = co_await std::move(showing);
    // No result means there is nothing to announce or reload, so the list stays as it is.
    if (!self || !result)
        co_return;
    // A pending result gets no "created" message, since the creation is not confirmed. The list is
    // refreshed in both cases.
    if (!result->isPending())
        Toast::show(this, orv::tr("f2g.tpl.created"));
    co_await m_controller.refresh();
}

// The row is taken by value because the coroutine outlives the tap callback, whose reference may
// be gone after the first wait.
QCoro::Task<> ExpenseTemplatesScreen::open(ExpenseTemplate row)
{
    QPointer<ExpenseTemplatesScreen> self(this);
    auto *detail = new ExpenseTemplateDetailScreen(m_services, row.id, m_categories);
    auto pushing = pushPageRaw(this, readableText(row.title()), detail);
    co_await std::move(pushing);
    // The list is read again after the wait on the pushed page, as the detail page can edit or
    // stop the template. If the list screen died meanwhile, its controller must not be touched.
    if (self)
        co_await m_controller.refresh();
}

// Hands the view a loader and a builder: the first fetches the template by id, the second turns
// the answer into widgets through build. Later edits and stops call reload on the view, so this is
// the one path by which the page gets its data. The categories are the copy the list screen held
// when it opened this page.
ExpenseTemplateDetailScreen::ExpenseTemplateDetailScreen(Services &services, qint64 id,
                                                         std::vector<Category> categories, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_id(id)
    , m_categories(std::move(categories))
{
    setObjectName(QStringLiteral("tpl-detail"));
    OrvApi *api = services.api;
    m_view = new AsyncView<ExpenseTemplate>([api, id] { return api->expenseTemplate(id); },
                                            [this](const ExpenseTemplate &t, std::function<void()>) { return build(t); });
    auto *column = lay::column(this);
    column->addWidget(m_view);
}

// Makes the whole page content from one loaded template and keeps none of it in members. Buttons,
// tiles and table therefore belong to the same answer, and a reload yields a new set.
QWidget *ExpenseTemplateDetailScreen::build(const ExpenseTemplate &t)
{
    std::vector<QWidget *> actions;
    // A cancelled template offers neither stop nor edit, even to a user with the right to manage
    // templates. One whose status is finished still does, as long as cancelled() is false.
    if (PackCaps::expenseTemplatesManage(ops::capsOf(m_services)) && !t.cancelled()) {
        // The callbacks copy the template: the reference passed to build need not live until the
        // button is pressed.
        actions.push_back(Btn::secondary(orv::tr("f2g.tpl.stop"),
                                         {.key = QStringLiteral("tpl-cancel"), .onPressed = [this, t] { spawn(stop(t)); }}));
        actions.push_back(Btn::primary(orv::tr("f2g.tpl.edit"),
                                       {.key = QStringLiteral("tpl-edit"), .onPressed = [this, t] { spawn(edit(t)); }}));
    }
    const auto [statusLabel, statusTone] = templateStatus(t);

    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kXl);
    std::vector<QWidget *> tiles;
    tiles.push_back(new StatTile(orv::tr("f2g.tpl.amount"), Tone::Info,
                                 {.amount = t.amount,
                                  .caption = orv::tr("f2g.tpl.everyMonth", {{"day", QString::number(t.dayOfMonth)}})}));
    StatTileArgs recognised{.caption = orv::tr("f2g.tpl.postedN", {{"n", QString::number(t.postedCount)}})};
    // The recognised sum is optional, and a dash stands for an absent one, so it is not mistaken
    // for zero. The caption with the number of postings is shown either way.
    if (t.recognizedTotal)
        recognised.amount = *t.recognizedTotal;
    else
        recognised.text = QStringLiteral("—");
    tiles.push_back(new StatTile(orv::tr("f2g.tpl.recognized"), Tone::Success, recognised));
    // The third tile exists for prepaid templates alone. The test also makes the two dereferences
    // in its caption valid.
    if (tplPrepaid(t)) {
        StatTileArgs left{.caption = orv::tr("f2g.tpl.prepaidOf", {{"total", Fmt::som(*t.prepaidTotal)},
                                                                   {"n", QString::number(*t.prepaidMonths)}})};
        if (t.prepaidRemaining)
            left.amount = *t.prepaidRemaining;
        else
            left.text = QStringLiteral("—");
        auto *tile = new StatTile(orv::tr("f2g.tpl.prepaidAsset"), Tone::Warning, left);
        tile->setObjectName(QStringLiteral("tpl-prepaid-left"));
        tiles.push_back(tile);
    }
    auto *tileRow = new QWidget;
    auto *tileLine = lay::row(tileRow, Space::kL);
    for (QWidget *tile : tiles)
        tileLine->addWidget(tile, 1);
    column->addWidget(tileRow);
    // A reason made of spaces counts as none, so no banner with an empty explanation appears.
    if (t.cancelled() && !t.cancelReason.trimmed().isEmpty())
        column->addWidget(new InfoBanner(orv::tr("f2g.tpl.cancelledWhy", {{"reason", t.cancelReason}}), Tone::Neutral,
                                         Glyph::InfoCircle));

    std::vector<Col<TemplatePeriod>> cols;
    cols.push_back({.title = orv::tr("f2g.tpl.periodCol"),
                    .cell = [](const TemplatePeriod &p) -> QWidget * { return cellText(monthLabel(p.period)); },
                    .flex = 2});
    cols.push_back({.title = orv::tr("f2g.col.date"),
                    .cell = [](const TemplatePeriod &p) -> QWidget * { return cellText(packDate(p.dueDate)); },
                    .width = 120});
    cols.push_back({.title = orv::tr("f2g.col.amount"),
                    .cell = [](const TemplatePeriod &p) -> QWidget * { return cellMoney(p.amount); },
                    .width = 150,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("list.status"),
                    .cell = [](const TemplatePeriod &p) -> QWidget * {
                        const auto [label, tone] = periodStatus(p.status);
                        return new StatusPill(label, tone, false, true);
                    },
                    .width = 170});
    cols.push_back({.title = orv::tr("f2g.tpl.doc"),
                    .cell = [](const TemplatePeriod &p) -> QWidget * {
                        // The document number is composed here from the prefix and the expense id:
                        // id 42 is shown as XAR-42. A period without an expense shows a dash.
                        return cellText(p.expenseId ? QStringLiteral("XAR-") + QString::number(*p.expenseId)
                                                    : QStringLiteral("—"));
                    },
                    .width = 110});
    auto *panelColumn = new QWidget;
    auto *panelLines = lay::column(panelColumn);
    panelLines->addWidget(new PanelHeader(orv::tr("f2g.tpl.schedule"), orv::tr("f2g.tpl.scheduleHint")));
    // The table takes the schedule as loaded, and the periods are neither sorted nor filtered on
    // the way. The placeholder is created for an empty schedule only, so no unused widget is left
    // without an owner.
    auto *table = new OrvTable<TemplatePeriod>(std::move(cols), t.schedule,
                                               {.rowHeight = 40,
                                                .placeholder = t.schedule.empty() ? new EmptyState() : nullptr,
                                                .shrinkWrap = true});
    table->setObjectName(QStringLiteral("tpl-schedule-table"));
    panelLines->addWidget(table);
    column->addWidget(new Panel(panelColumn));
    column->addStretch(1);

    auto *scroll = lay::scrollArea(body);
    auto *pill = new StatusPill(statusLabel, statusTone);
    QStringList subtitle{readableText(t.category.name), t.supplier ? t.supplier->name : QString(),
                         readableText(t.description)};
    return new PackPage({.title = readableText(t.title()),
                        .subtitle = ops::joinDot(subtitle),
                        .actions = std::move(actions),
                        .pill = pill,
                        .body = scroll});
}

// Takes its own copy of the template, which must survive the wait for the dialog. The dialog is
// filled from that copy, and whatever was saved reaches the page through the reload, not through
// the dialog's result.
QCoro::Task<> ExpenseTemplateDetailScreen::edit(ExpenseTemplate current)
{
    QPointer<ExpenseTemplateDetailScreen> self(this);
    auto showing = showExpenseTemplateDialog(this, m_services, m_categories, current);
    const std::optional<PackResult<ExpenseTemplate>> result = co_await std::move(showing);
    if (!self || !result)
        co_return;
    // A pending edit is not announced as saved, yet the page is still reloaded, so it shows what
    // the server has at that moment.
    if (!result->isPending())
        Toast::show(this, orv::tr("f2g.tpl.saved"));
    co_await m_view->reload();
}

// Asks for a reason, sends the cancellation under a key, then reports and reloads. The order
// matters: nothing is sent before a reason is returned, and the page is tested again after each
// wait that precedes the use of its members.
QCoro::Task<> ExpenseTemplateDetailScreen::stop(ExpenseTemplate current)
{
    QPointer<ExpenseTemplateDetailScreen> self(this);
    auto asking = reasonDialog(this, orv::tr("f2g.tpl.stopTitle"), orv::tr("f2g.tpl.stopText"),
                               orv::tr("f2g.tpl.stop"), true);
    const std::optional<QString> reason = co_await std::move(asking);
    if (!self || !reason)
        co_return;
    OrvApi *api = m_services.api;
    // The id and the reason are copied into locals so that the send callback owns its values and
    // needs neither the page nor the coroutine's parameters.
    const qint64 id = current.id;
    const QString why = *reason;
    // The write lives for this one stop: a stop is asked anew each time, with its own key.
    auto *write = new KeyedWrite(m_services, this);
    // The payload joins the template id and the reason, so stops of two templates, or of one with
    // different reasons, do not look like the same request. For id 7 the first part is
    // "tpl-stop:7".
    auto sending = write->send(reasonPayload(QStringLiteral("tpl-stop:") + QString::number(id), why),
                               [api, id, why](WriteKey key) { return api->cancelExpenseTemplate(id, std::move(key), why); });
    const WriteAnswer<ExpenseTemplate> answer = co_await std::move(sending);
    // The write is a child of the page, so if the page is gone the write went with it. Calling
    // deleteLater before this test would use a dangling pointer.
    if (!self)
        co_return;
    write->deleteLater();
    // reportFailure tells by its result whether it has dealt with a failure; the success message
    // is shown when it has not.
    if (!ops::reportFailure(this, answer))
        Toast::show(this, orv::tr("f2g.tpl.stopped"));
    // The reload hangs on sent() and not on the success message, so the two decisions stay
    // independent.
    if (answer.sent())
        co_await m_view->reload();
}

// Builds the arguments of the form dialog and waits for its result. With `current` it edits that
// template, without it a new one is made. The callbacks share one TemplateForm through a
// shared_ptr: fields write to it, while check, request and submit read it when called. Categories
// and template are taken by value, so a later change in the calling screen does not reach an open
// dialog.
QCoro::Task<std::optional<PackResult<ExpenseTemplate>>>
showExpenseTemplateDialog(QWidget *context, Services &services, std::vector<Category> categories,
                          std::optional<ExpenseTemplate> current)
{
    const bool editing = current.has_value();
    // Records whether the edited template was prepaid when the dialog opened. It fixes the start
    // month and brings up the banner that says so, in place of the prepaid fields.
    const bool lockedPrepaid = editing && tplPrepaid(*current);
    auto form = std::make_shared<TemplateForm>(editing ? TemplateForm::of(*current)
                                                       : TemplateForm::fresh(Services::today()));
    auto months = std::make_shared<std::vector<std::pair<QString, QString>>>(monthOptions(Services::today()));
    const auto has = [months](const QString &m) {
        return std::any_of(months->begin(), months->end(), [&](const auto &o) { return o.first == m; });
    };
    // A saved month outside the 37 offered would have no option to select. With June 2025 as today
    // the window is 2024-06 to 2027-06, so a start of 2023-09 is put in front.
    if (!form->startMonth.isEmpty() && !has(form->startMonth))
        months->insert(months->begin(), {form->startMonth, monthLabel(form->startMonth)});
    // An end outside the window goes to the back, for instance 2028-01 after 2027-06. The lookup
    // reads the shared list, so an end equal to a start just added is not added twice.
    if (form->endMonth && !form->endMonth->isEmpty() && !has(*form->endMonth))
        months->push_back({*form->endMonth, monthLabel(*form->endMonth)});

    OrvApi *api = services.api;
    const qint64 id = editing ? current->id : 0;
    // The template carries the supplier's id and name, which is enough to show the present choice
    // in the field without a search.
    std::optional<Counterparty> supplier;
    if (editing && current->supplier) {
        Counterparty c;
        c.type = CounterpartyType::Supplier;
        c.id = current->supplier->id;
        c.name = current->supplier->name;
        supplier = c;
    }

    PackFormArgs<ExpenseTemplate> args;
    args.title = orv::tr(editing ? "f2g.tpl.edit" : "f2g.tpl.new");
    args.hint = orv::tr("f2g.tpl.formHint");
    args.submitLabel = orv::tr("btn.save");
    args.submitKey = QStringLiteral("tpl-submit");
    args.width = 660;
    args.money = false;
    args.validate = [form] { return form->validate(); };
    // The draft is made at the moment of sending, after validate has had its say, so it holds the
    // latest input. The key is passed through to the api call and not created here.
    args.submit = [api, form, editing, id](WriteKey key) {
        const ExpenseTemplateDraft draft = form->draft();
        return editing ? api->updateExpenseTemplate(id, draft, std::move(key)) : api->createExpenseTemplate(draft, std::move(key));
    };
    // Held beyond the form: an edit of this template, or a new one, whose answer was lost goes again
    // under its key when the same is saved.
    args.scope = [editing, id] {
        return editing ? QStringLiteral("template.update:") + QString::number(id)
                       : QStringLiteral("template.create");
    };
    // Made from the same draft() as the submit, so the content held with the key describes what is
    // really sent.
    args.request = [form, editing] { return form->draft().toJson(!editing); };
    // A new template is held under the one scope of every new template: its name and amount tell it from
    // another if it is found booked.
    args.pendingOf = [form, editing] {
        const ExpenseTemplateDraft draft = form->draft();
        PendingCommand about;
        about.op = editing ? QStringLiteral("template.update") : QStringLiteral("template.create");
        about.title = orv::tr(editing ? "f2g.tpl.edit" : "f2g.tpl.new") + QStringLiteral(" · ") + draft.name;
        about.amount = draft.amount;
        return about;
    };
    // Lays out the fields and ties them to the form. Fields that the preview depends on go through
    // f.update, while the others write to the form directly, which spares a rebuild on each
    // keystroke in the name or the description.
    args.body = [form, months, categories, supplier, editing, lockedPrepaid, api](PackForm &f) {
        ops::refitWhenShown(f);
        auto *name = new QLineEdit(form->name);
        name->setObjectName(QStringLiteral("tpl-name"));
        name->setPlaceholderText(orv::tr("f2g.tpl.nameHint"));
        // textEdited fires for typing and not for setText, so filling a field from code does not
        // write back into the form.
        QObject::connect(name, &QLineEdit::textEdited, &f, [form](const QString &t) { form->name = t; });
        f.field(orv::tr("f2g.tpl.name"), name, QStringLiteral("name"));

        SelectField<qint64>::Options categoryOptions;
        for (const Category &c : categories)
            categoryOptions.emplace_back(c.id, readableText(c.name));
        auto *category = new SelectField<qint64>(form->categoryId, categoryOptions,
                                                 [form](const qint64 &v) { form->categoryId = v; },
                                                 orv::tr("f2g.tpl.catHint"));
        category->setObjectName(QStringLiteral("tpl-category"));
        auto *supplierField = new CounterpartyField(
            CounterpartyType::Supplier, CounterpartyField::searchWith(*api),
            {.value = supplier, .onChanged = [form](const std::optional<Counterparty> &c) {
                 form->supplierId = c ? std::optional<qint64>(c->id) : std::nullopt;
             }});
        supplierField->setObjectName(QStringLiteral("tpl-supplier"));
        FieldBox *categoryBox = f.field(orv::tr("form.category"), category, QStringLiteral("category_id"), true);
        ops::pairRow(f, categoryBox, f.field(orv::tr("f2g.col.supplier"), supplierField, QStringLiteral("supplier_id")));

        auto *amount = new MoneyField({.onChanged = [form](const QString &t) { form->amountText = t; }});
        amount->setObjectName(QStringLiteral("tpl-amount"));
        amount->setText(form->amountText);
        SelectField<qint64>::Options days;
        // Days stop at 28, the last one that exists in every month, February included.
        for (qint64 d = 1; d <= 28; ++d)
            days.emplace_back(d, QString::number(d));
        auto *day = new SelectField<qint64>(form->dayOfMonth, days, [form](const qint64 &v) { form->dayOfMonth = v; });
        day->setObjectName(QStringLiteral("tpl-day"));
        FieldBox *amountBox = f.field(orv::tr("f2g.tpl.amount"), amount, QStringLiteral("amount"), true);
        ops::pairRow(f, amountBox, f.field(orv::tr("f2g.tpl.dayLong"), day, QStringLiteral("day_of_month"), true));

        // The start month goes through f.update because the schedule's months are counted from it;
        // without that the chips would keep the old months.
        auto *start = new SelectField<QString>(form->startMonth, *months, [&f, form](const QString &v) {
            f.update([form, v] { form->startMonth = v; });
        });
        start->setObjectName(QStringLiteral("tpl-start"));
        start->setEnabled(!lockedPrepaid);
        // The empty string is the option for "no end". The form keeps an empty optional for it, so
        // the value is translated both here on the way in and in the callback on the way out.
        SelectField<QString>::Options ends{{QString(), orv::tr("f2g.tpl.noEnd")}};
        ends.insert(ends.end(), months->begin(), months->end());
        auto *end = new SelectField<QString>(form->endMonth.value_or(QString()), ends, [form](const QString &v) {
            form->endMonth = v.isEmpty() ? std::nullopt : std::optional<QString>(v);
        });
        end->setObjectName(QStringLiteral("tpl-end"));
        FieldBox *startBox = f.field(orv::tr("f2g.tpl.start"), start, QStringLiteral("start_month"), true);
        ops::pairRow(f, startBox, f.field(orv::tr("f2g.tpl.end"), end, QStringLiteral("end_month")));

        QWidget *prepaidRow = nullptr;
        // An empty holder keeps the preview's place among the fields. The rebuild below fills and
        // empties it, so the layout order does not change when a preview appears.
        QWidget *scheduleSlot = new QWidget;
        lay::column(scheduleSlot);
        // The prepaid switch, total and months exist for a new template alone. When editing,
        // prepaidRow stays null, and the rebuild has to allow for that.
        if (!editing) {
            auto *toggle = new QCheckBox(orv::tr("f2g.tpl.prepaidToggle"));
            toggle->setObjectName(QStringLiteral("tpl-prepaid"));
            toggle->setChecked(form->prepaid);
            QObject::connect(toggle, &QCheckBox::toggled, &f,
                             [&f, form](bool on) { f.update([form, on] { form->prepaid = on; }); });
            auto *hint = new PlainLabel(orv::tr("f2g.tpl.prepaidHint"), Tx::caption());
            hint->setWordWrap(true);
            f.fields()->addWidget(toggle);
            f.fields()->addWidget(hint);

            auto *total = new MoneyField(
                {.onChanged = [&f, form](const QString &t) { f.update([form, t] { form->prepaidTotalText = t; }); }});
            total->setObjectName(QStringLiteral("tpl-prepaid-total"));
            total->setText(form->prepaidTotalText);
            auto *monthsField = new QLineEdit(form->monthsText);
            monthsField->setObjectName(QStringLiteral("tpl-months"));
            monthsField->setPlaceholderText(QStringLiteral("12"));
            // Four characters still admit numbers above the limit. The range of 1 to 120 is
            // enforced by the form's schedule(), so "500" can be typed but yields no preview and
            // does not pass the check.
            monthsField->setMaxLength(4);
            QObject::connect(monthsField, &QLineEdit::textEdited, &f,
                             [&f, form](const QString &t) { f.update([form, t] { form->monthsText = t; }); });
            FieldBox *totalBox = f.field(orv::tr("f2g.tpl.prepaidTotal"), total, QStringLiteral("prepaid.total"), true);
            prepaidRow = ops::pairRow(
                f, totalBox, f.field(orv::tr("f2g.tpl.prepaidMonths"), monthsField, QStringLiteral("prepaid.months"), true));
        } else if (lockedPrepaid) {
            f.fields()->addWidget(new InfoBanner(orv::tr("f2g.tpl.prepaidLocked"), Tone::Neutral, Glyph::InfoCircle));
        }
        f.fields()->addWidget(scheduleSlot);

        auto *description = packText({.hint = orv::tr("f2g.tpl.descHint"), .key = QStringLiteral("tpl-desc"), .lines = 2});
        description->setText(form->description);
        QObject::connect(description, &PackTextField::edited, &f, [form](const QString &t) { form->description = t; });
        f.field(orv::tr("f2g.col.description"), description, QStringLiteral("description"));
        if (editing)
            f.fields()->addWidget(new InfoBanner(orv::tr("f2g.tpl.editNote"), Tone::Info, Glyph::InfoCircle));

        // The rebuild callback is kept by the form and may run when a field is already destroyed.
        // Guarded pointers turn that into a skipped step.
        QPointer<QWidget> prepaidPtr(prepaidRow);
        QPointer<MoneyField> amountPtr(amount);
        QPointer<FieldBox> amountBoxPtr(amountBox);
        QPointer<QWidget> slotPtr(scheduleSlot);
        // Brings the dependent widgets in line with the form: visibility of the prepaid row, state
        // and hint of the amount, and the preview. It derives everything from the form's current
        // values, so running it again without a change gives the same picture.
        f.onRebuild([form, prepaidPtr, amountPtr, amountBoxPtr, slotPtr, editing](const PackFieldErrors &) {
            const bool prepaidOn = form->prepaid && !editing;
            if (prepaidPtr)
                prepaidPtr->setVisible(prepaidOn);
            const auto periods = form->schedule();
            if (amountPtr) {
                // The monthly amount of a prepaid template is its first share, never typed.
                amountPtr->setEnabled(!prepaidOn);
                // With 1000 tiyin over 3 months the shares are 334, 333 and 333, and the field
                // shows 334. When the input becomes unusable the last share stays in the field,
                // but validate refuses the form because the schedule is empty. After prepaid is
                // switched off the share remains as an ordinary amount that can be edited.
                if (prepaidOn && !periods.empty()) {
                    form->amountText = MoneyInputFormatter::textOf(periods.front().second);
                    amountPtr->setText(form->amountText);
                }
            }
            if (amountBoxPtr)
                amountBoxPtr->setHint(prepaidOn ? std::optional<QString>(orv::tr("f2g.tpl.amountFromPrepaid"))
                                                : std::nullopt);
            if (slotPtr) {
                auto *layout = slotPtr->layout();
                // The old preview is removed first, otherwise each change of total, months or
                // start would add another box below the last. The slot is hidden when there is
                // nothing to show, so it takes no room between the fields.
                lay::clear(layout);
                if (prepaidOn && !periods.empty())
                    layout->addWidget(tplScheduleBox(periods));
                slotPtr->setVisible(prepaidOn && !periods.empty());
            }
        });
    };
    auto showing = showPackForm<ExpenseTemplate>(context, std::move(args), services.session);
    co_return co_await std::move(showing);
}

} // namespace orv
