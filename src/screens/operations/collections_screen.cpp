/*
 * Shows customers' overdue debts as a filtered list with summary tiles, and one customer's case on
 * a detail page, and lets a permitted user log a contact or assign a responsible employee. Both
 * dialogs are coroutines that give the updated item, or none when nothing was saved, and their
 * callers reload only on an item. The detail page notes a save in m_changed and hands it back when
 * it closes, which makes the list refresh. Dialogs and pages stay open for an unknown time, so the
 * screens hold QPointers to themselves across each wait.
 */
#include "screens/operations/collections_screen.h"

#include "api/models/capabilities.h"
#include "api/json_rules.h"
#include "api/models/collections.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/operations/collections_rules.h"
#include "screens/operations/operations_common.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_page.h"
#include "screens/pack/pack_parts.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "shell/page_stack.h"
#include "theme/metrics.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/empty_state.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/segment_tabs.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// The moment is turned into a day by firmDay, on the same clock that LogForm::draft uses to make
// midnight of a chosen day. Reading it in another time zone could show the neighbouring day.
QString collDate(const std::optional<QDateTime> &d)
{
    return d ? Fmt::date(firmDay(*d)) : QStringLiteral("—");
}

// A null page still gives the full row of tiles, filled with dashes. The summary is then a null
// Json, and the lookups below rely on jr::at answering for a missing key with a value that is
// neither a number nor a string.
QWidget *collTiles(const Paged<CollectionItem> *page)
{
    const Json summary = page ? jr::at(page->meta, "summary") : Json();
    // Numbers and strings are both accepted and given as text. Anything else gives none, which
    // leaves the choice of a substitute to the caller.
    const auto number = [&](const char *key) -> std::optional<QString> {
        const Json &v = jr::at(summary, key);
        return v.is_number() || v.is_string() ? std::optional<QString>(jr::textForm(v)) : std::nullopt;
    };
    StatTileArgs first;
    const Json &overdue = jr::at(summary, "overdue_amount");
    std::optional<Money> total;
    // The summary's figure is used only when it is a string. Without one, the grand total of the
    // page's own totals stands in. A string that does not parse leaves the total empty and does
    // not fall through to the page's totals.
    if (overdue.is_string())
        total = Money::tryParse(QString::fromStdString(overdue.get<std::string>()));
    else if (page)
        if (const Money *grand = page->totals.find(QStringLiteral("overdue_amount")))
            total = *grand;
    // This tests for presence, not for size: a total of zero is shown as an amount, and only a
    // missing one as a dash.
    if (total)
        first.amount = *total;
    else
        first.text = QStringLiteral("—");
    const std::optional<QString> open = number("open");
    // The summary's count wins over the page's: with "open" at 12 and a page total of 40 the
    // caption says 12. Without "open" it says 40, and without a page it has a dash.
    first.caption = orv::tr("f2g.coll.count",
                            {{"n", open ? *open : page ? QString::number(page->total) : QStringLiteral("—")}});
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("coll-tiles"));
    auto *line = lay::row(row, Space::kL);
    line->addWidget(new StatTile(orv::tr("f2g.coll.totalOverdue"), Tone::Danger, first), 1);
    line->addWidget(new StatTile(orv::tr("f2g.coll.mineTile"), Tone::Info, {.text = number("mine").value_or(QStringLiteral("—"))}),
                    1);
    line->addWidget(new StatTile(orv::tr("f2g.coll.promisesTile"), Tone::Warning,
                                 {.text = number("promises_due").value_or(QStringLiteral("—")),
                                  .caption = orv::tr("f2g.coll.promisesHint")}),
                    1);
    return row;
}

// Builds the columns for one loaded page. The page reference, the right to manage and the log
// callback are captured by value in the cell functions, because the table calls those after this
// function has returned. The right to manage affects the last column alone.
std::vector<Col<CollectionItem>> collColumns(const DataListPage<CollectionItem>::PageRef &page, bool manage,
                                             std::function<void(const CollectionItem &)> onLog)
{
    std::vector<Col<CollectionItem>> cols;
    cols.push_back({.title = orv::tr("f2g.col.customer"),
                    .cell = [](const CollectionItem &c) -> QWidget * {
                        return new TwoLine(c.customer.name,
                                           ops::joinDot({c.customer.phone,
                                                         orv::tr("f2g.coll.orders",
                                                                 {{"n", QString::number(c.orders.size())}})}),
                                           Tx::cell(), true);
                    },
                    .flex = 4,
                    .names = true});
    // The footer total reads the same key that collTiles falls back to, so a rename of
    // "overdue_amount" has to be made in both places.
    cols.push_back({.title = orv::tr("f2g.coll.overdue"),
                    .cell = [](const CollectionItem &c) -> QWidget * {
                        return new MoneyText(c.overdueAmount, {.style = Tx::moneyStrong().withColor(toneStrong(Tone::Danger))});
                    },
                    .width = 140,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("overdue_amount"), grand); }});
    cols.push_back({.title = orv::tr("f2g.coll.days"),
                    .cell = [](const CollectionItem &c) -> QWidget * { return cellText(Fmt::daysWord(c.daysOverdue)); },
                    .width = 84,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("f2g.coll.stage"),
                    .cell = [](const CollectionItem &c) -> QWidget * { return cellMuted(collections::stageLabel(c.stage)); },
                    .width = 96});
    cols.push_back({.title = orv::tr("f2g.coll.responsible"),
                    // A person's name wider than its cell takes a second line rather than being cut.
                    .cell = [](const CollectionItem &c) -> QWidget * {
                        return new TwoLine(oneLine(c.responsible ? c.responsible->name : orv::tr("f2g.coll.noResponsible")),
                                           QString(), Tx::cellMuted());
                    },
                    .flex = 2,
                    .names = true});
    cols.push_back({.title = orv::tr("f2g.coll.lastContact"),
                    .cell = [](const CollectionItem &c) -> QWidget * {
                        // collDate could handle the missing date itself, but the early return
                        // keeps such a row to one plain dash without a second line under it.
                        if (!c.lastContactAt)
                            return cellText(QStringLiteral("—"));
                        // An empty channel code is kept away from channelLabel, which would
                        // otherwise look up the bare prefix as a key.
                        return new TwoLine(collDate(c.lastContactAt),
                                           ops::joinDot({c.lastChannel.isEmpty() ? QString()
                                                                                 : collections::channelLabel(c.lastChannel),
                                                         readableText(c.lastResult)}));
                    },
                    .flex = 2});
    cols.push_back({.title = orv::tr("f2g.coll.promise"),
                    .cell = [](const CollectionItem &c) -> QWidget * {
                        if (!c.promisedDate)
                            return cellText(QStringLiteral("—"));
                        // A broken promise replaces the date and amount with one red pill, so the
                        // promised amount is not shown in that case. The object name carries the
                        // item's id, which lets one row's pill be found among many.
                        if (c.promiseBroken) {
                            auto *pill = new StatusPill(
                                orv::tr("f2g.coll.promiseBroken", {{"date", collDate(c.promisedDate)}}), Tone::Danger,
                                false, true);
                            pill->setObjectName(QStringLiteral("coll-broken-") + QString::number(c.id));
                            return pill;
                        }
                        return new TwoLine(collDate(c.promisedDate),
                                           c.promisedAmount ? Fmt::som(*c.promisedAmount) : QString());
                    },
                    .width = 150});
    cols.push_back({.title = orv::tr("f2g.coll.next"),
                    .cell = [](const CollectionItem &c) -> QWidget * {
                        if (!c.nextActionAt)
                            return cellText(QStringLiteral("—"));
                        return new TwoLine(collDate(c.nextActionAt), readableText(c.nextAction));
                    },
                    .width = 130});
    cols.push_back({.title = QString(),
                    .cell = [manage, onLog](const CollectionItem &c) -> QWidget * {
                        // Done is tested before the right to manage, so a user who may not log
                        // contacts still sees which cases are finished. For an open case that user
                        // gets an empty widget, so the cell function returns a widget on each
                        // path.
                        if (c.done())
                            return new StatusPill(orv::tr("f2g.coll.done"), Tone::Success, false, true);
                        if (!manage)
                            return new QWidget;
                        // The handler keeps its own copy of the item. The reference passed to the
                        // cell function need not be valid by the time the button is pressed.
                        return Btn::ghost(orv::tr("f2g.coll.logShort"),
                                          {.dense = true,
                                           .key = QStringLiteral("coll-log-") + QString::number(c.id),
                                           .onPressed = [onLog, c] { onLog(c); }});
                    },
                    .width = 130,
                    .align = kAlignNumeric});
    return cols;
}

// Takes over the table it is given: adding it to the layout makes it a child of the box, which in
// turn goes into the panel. The caller must not delete it or put it elsewhere.
template<class T> QWidget *collTablePanel(const QString &title, const QString &subtitle, OrvTable<T> *table)
{
    auto *box = new QWidget;
    auto *column = lay::column(box, 0);
    column->addWidget(new PanelHeader(title, subtitle));
    column->addWidget(table);
    return new Panel(box);
}

} // namespace

CollectionsScreen::CollectionsScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("coll-screen"));
    OrvApi *api = services.api;
    // Read once, when the screen is made, and then fixed in the column builder. The detail page
    // asks again on each build, so the two can differ if the capabilities change while the list is
    // open.
    const bool manage = PackCaps::receivablesManage(ops::capsOf(services));
    ListQuery first(1, 25);
    first.filters.insert(QStringLiteral("status"), QStringLiteral("open"));
    // The callbacks below are stored in the list and start coroutines. The guarded pointer turns
    // null when the screen is destroyed, so a late call does nothing.
    QPointer<CollectionsScreen> self(this);
    auto onLog = [self](const CollectionItem &c) {
        if (self)
            spawn(self->logFromRow(c));
    };
    // The list is given functions rather than data: one fetches a page for a query, one makes the
    // columns for it, and collTiles makes the header. The fetch function holds a plain pointer to
    // the API, which therefore has to outlive the list. The list also gets m_controller, through
    // which open and logFromRow refresh it after a change.
    m_list = new DataListPage<CollectionItem>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->collections(std::move(q)); },
        [manage, onLog](const DataListPage<CollectionItem>::PageRef &page) { return collColumns(page, manage, onLog); },
        {.exportReport = QStringLiteral("collections"),
         .initial = first,
         .filters = {ListFilter{.key = QStringLiteral("status"),
                                .label = orv::tr("list.status"),
                                .options = {{QStringLiteral("open"), orv::tr("f2g.coll.open")},
                                            {QStringLiteral("done"), orv::tr("f2g.coll.done")},
                                            {QStringLiteral("all"), orv::tr("f2g.coll.all")}},
                                .allLabel = orv::tr("f2g.coll.open"),
                                .width = 150},
                     ListFilter{.key = QStringLiteral("responsible"),
                                .label = orv::tr("f2g.coll.responsible"),
                                .options = {{QStringLiteral("me"), orv::tr("f2g.coll.mine")},
                                            {QStringLiteral("none"), orv::tr("f2g.coll.noResponsible")}},
                                .allLabel = orv::tr("f2g.coll.allResponsible"),
                                .width = 170}},
         .onTap = [self](const CollectionItem &c) {
             // A tap opens the detail page for any row, whether or not the user may manage
             // receivables; the page itself decides which actions to offer.
             if (self)
                 spawn(self->open(c));
         },
         .controller = &m_controller,
         .searchHint = orv::tr("f2g.coll.search"),
         .showTotals = true,
         .header = collTiles,
         .rowKey = [](const CollectionItem &c) { return QStringLiteral("coll-row-") + QString::number(c.id); },
         .books = Book::CustomerDebts});
    // Days late and promised dates are reckoned as of the firm's day.
    ops::readAgainOnNewFirmDay(m_list);
    auto *column = lay::column(this);
    column->addWidget(new PackPage({.title = orv::tr("f2g.coll.title"), .subtitle = orv::tr("f2g.coll.subtitle"), .body = m_list}));
}

CollectionsScreen::~CollectionsScreen() = default;

// The row is taken by value because the coroutine goes on after the tap handler has returned, when
// a reference could dangle. Only the id goes to the detail page, which loads its own copy, so a
// stale list row affects just the title given to pushPage.
QCoro::Task<> CollectionsScreen::open(CollectionItem row)
{
    QPointer<CollectionsScreen> self(this);
    auto pushing = pushPage<bool>(this, row.customer.name, new CollectionDetailScreen(m_services, row.id));
    const std::optional<bool> changed = co_await std::move(pushing);
    // No result counts as unchanged, which is what an ordinary pop gives. The pointer is tested
    // again because the screen may have gone while the page was open, and m_controller would have
    // gone with it.
    if (self && changed.value_or(false))
        co_await m_controller.refresh();
}

// The shortcut from the list's own button: the same dialog as on the detail page, but with the
// list refreshed directly, since there is no page in between to report the change.
QCoro::Task<> CollectionsScreen::logFromRow(CollectionItem row)
{
    QPointer<CollectionsScreen> self(this);
    auto showing = showCollectionLogDialog(this, m_services, row);
    const std::optional<CollectionItem> updated = co_await std::move(showing);
    if (self && updated)
        co_await m_controller.refresh();
}

CollectionDetailScreen::CollectionDetailScreen(Services &services, qint64 id, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_id(id)
{
    setObjectName(QStringLiteral("coll-detail"));
    OrvApi *api = services.api;
    // The first function loads the item and the second turns it into widgets. Each reload comes
    // back through build, which makes the page's content anew from the fresh item. Capturing this
    // is bounded by ownership: the view becomes a child of this page through the layout below.
    m_view = new AsyncView<CollectionItem>([api, id] { return api->collection(id); },
                                           [this](const CollectionItem &c, std::function<void()>) { return build(c); });
    auto *column = lay::column(this);
    column->addWidget(m_view);
}

// Called to ask whether the page may be popped. With nothing saved it agrees, and the list gets no
// result and stays as it is. After a save it refuses this pop and closes the page itself a moment
// later, so that the result reaches CollectionsScreen::open.
bool CollectionDetailScreen::mayPop()
{
    if (!m_changed)
        return true;
    // The stack pops without a result; this page leaves with its own, after the back press returned.
    QPointer<CollectionDetailScreen> self(this);
    // A zero timer runs once control is back in the event loop, that is, after this function has
    // returned its refusal. With the page as its context object, the call is dropped if the page
    // is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->leave();
    });
    return false;
}

// The variant holds a bool because open waits with pushPage<bool>; the two types have to be
// changed together.
void CollectionDetailScreen::leave()
{
    closePage(this, QVariant(m_changed));
}

// Makes the whole page for one loaded item: tiles, orders, reminder schedule and contact history
// in one scrolled column. It runs again after each reload, so anything that must survive a save
// belongs in a member such as m_changed and not in these widgets.
QWidget *CollectionDetailScreen::build(const CollectionItem &c)
{
    std::vector<QWidget *> actions;
    // A finished case offers no actions, even to a user who may manage receivables.
    if (!c.done() && PackCaps::receivablesManage(ops::capsOf(m_services))) {
        // The handlers copy the item, since the reference given to build need not last until the
        // press. After a reload the new buttons carry the new item.
        actions.push_back(Btn::secondary(orv::tr("f2g.coll.assign"), {.icon = Glyph::Person,
                                                                     .key = QStringLiteral("coll-assign"),
                                                                     .onPressed = [this, c] { spawn(assign(c)); }}));
        actions.push_back(Btn::primary(orv::tr("f2g.coll.log"),
                                       {.key = QStringLiteral("coll-log"), .onPressed = [this, c] { spawn(logContact(c)); }}));
    }
    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kXl);

    auto *tiles = new QWidget;
    auto *tileLine = lay::row(tiles, Space::kL);
    tileLine->addWidget(new StatTile(orv::tr("f2g.coll.overdue"), Tone::Danger,
                                     {.amount = c.overdueAmount,
                                      .caption = Fmt::daysWord(c.daysOverdue) + QStringLiteral(" · ") +
                                                 collections::stageLabel(c.stage)}),
                        1);
    tileLine->addWidget(new StatTile(orv::tr("f2g.coll.responsible"), Tone::Neutral,
                                     {.text = c.responsible ? c.responsible->name : orv::tr("f2g.coll.noResponsible")}),
                        1);
    // Broken is tested before the amount, as in the list: a broken promise of 500 000 shows the
    // warning caption and no amount. A promise that is not broken shows its amount, or no caption
    // if none was given.
    tileLine->addWidget(
        new StatTile(orv::tr("f2g.coll.promise"), c.promiseBroken ? Tone::Danger : Tone::Info,
                     {.text = collDate(c.promisedDate),
                      .caption = c.promiseBroken     ? orv::tr("f2g.coll.promiseBrokenShort")
                                 : c.promisedAmount ? Fmt::som(*c.promisedAmount)
                                                    : QString()}),
        1);
    // The caption prefers the planned action. Without one it names the last contact instead, so
    // the tile says something about the case even when nothing is planned.
    tileLine->addWidget(new StatTile(orv::tr("f2g.coll.next"), Tone::Neutral,
                                     {.text = packDate(c.nextActionAt),
                                      .caption = !c.nextAction.isEmpty()
                                                     ? readableText(c.nextAction)
                                                     : orv::tr("f2g.coll.lastContact") + QStringLiteral(": ") +
                                                           packDate(c.lastContactAt)}),
                        1);
    column->addWidget(tiles);

    // Without orders the panel is left out altogether, unlike the schedule and the history below,
    // which stay and show a placeholder.
    if (!c.orders.empty()) {
        std::vector<Col<CollectionOrder>> cols;
        cols.push_back({.title = orv::tr("f2g.col.order"),
                        .cell = [](const CollectionOrder &o) -> QWidget * { return cellText(o.number, Tx::bodyStrong()); },
                        .flex = 2});
        cols.push_back({.title = orv::tr("f2g.inst.due"),
                        .cell = [](const CollectionOrder &o) -> QWidget * { return cellText(packDate(o.paymentDueDate)); },
                        .width = 120});
        cols.push_back({.title = orv::tr("f2g.coll.days"),
                        .cell = [](const CollectionOrder &o) -> QWidget * {
                            // Zero days late shows as a dash, so an order that is not late stands
                            // apart from the late ones; 5 goes through the day wording.
                            return cellText(o.daysOverdue == 0 ? QStringLiteral("—") : Fmt::daysWord(o.daysOverdue));
                        },
                        .width = 100,
                        .align = kAlignNumeric});
        cols.push_back({.title = orv::tr("f2g.coll.debt"),
                        .cell = [](const CollectionOrder &o) -> QWidget * { return cellMoney(o.debt); },
                        .width = 150,
                        .align = kAlignNumeric});
        column->addWidget(collTablePanel(orv::tr("f2g.coll.ordersTitle"), QString(),
                                         new OrvTable<CollectionOrder>(std::move(cols), c.orders,
                                                                       {.rowHeight = 40, .shrinkWrap = true})));
    }

    std::vector<Col<CollectionReminder>> rcols;
    rcols.push_back({.title = orv::tr("f2g.col.order"),
                     .cell = [](const CollectionReminder &r) -> QWidget * {
                         return cellText(r.order ? r.order->name : QStringLiteral("—"));
                     },
                     // An order number whole (QSM-2602-00131).
                     .width = 150});
    rcols.push_back({.title = orv::tr("f2g.coll.stage"),
                     .cell = [](const CollectionReminder &r) -> QWidget * {
                         return cellText(collections::reminderStageLabel(r.stage));
                     },
                     .width = 90});
    rcols.push_back({.title = orv::tr("f2g.coll.channel"),
                     .cell = [](const CollectionReminder &r) -> QWidget * {
                         return cellText(collections::channelLabel(r.channel));
                     },
                     .width = 100});
    rcols.push_back({.title = orv::tr("f2g.col.date"),
                     .cell = [](const CollectionReminder &r) -> QWidget * { return cellText(packDate(r.at)); },
                     .width = 120});
    rcols.push_back({.title = orv::tr("list.status"),
                     .cell = [](const CollectionReminder &r) -> QWidget * {
                         // The label and tone come from one function, so the wording and the
                         // colour of a status cannot drift apart.
                         const auto [label, tone] = collections::reminderStatus(r);
                         auto *pill = new StatusPill(label, tone, false, true);
                         // failed() alone is not enough: reminderStatus lets ok() win, and the
                         // same precedence is needed here so that a pill reading as delivered is
                         // not named as a failed one.
                         if (r.failed() && !r.ok())
                             pill->setObjectName(QStringLiteral("coll-rem-failed"));
                         return pill;
                     },
                     .width = 190});
    rcols.push_back({.title = orv::tr("f2g.coll.attempts"),
                     .cell = [](const CollectionReminder &r) -> QWidget * { return cellText(QString::number(r.attempts)); },
                     .width = 90,
                     .align = kAlignNumeric});
    rcols.push_back({.title = orv::tr("f2g.coll.error"),
                     .cell = [](const CollectionReminder &r) -> QWidget * {
                         // The same test as for the status pill, so the red text here and the red
                         // pill there appear on the same rows.
                         const bool failed = r.failed() && !r.ok();
                         // The reminder's own error text comes first, even if it did not fail in
                         // the end; it is then muted instead of red. A failure without a text gets
                         // a general hint, and a reminder with neither gets a dash.
                         const QString text = !r.error.isEmpty() ? readableText(r.error)
                                              : failed          ? orv::tr("f2g.rem.failedHint")
                                                                : QStringLiteral("—");
                         return failed ? cellText(text, Tx::cell().withColor(toneStrong(Tone::Danger))) : cellMuted(text);
                     },
                     .flex = 3});
    // The placeholder widget is made only for an empty schedule. Otherwise null is passed, so that
    // no unused widget is created.
    column->addWidget(collTablePanel(
        orv::tr("f2g.coll.schedule"), orv::tr("f2g.coll.scheduleHint"),
        new OrvTable<CollectionReminder>(
            std::move(rcols), c.reminders,
            {.rowHeight = 40,
             .placeholder = c.reminders.empty() ? new EmptyState(false, orv::tr("f2g.coll.noReminders")) : nullptr,
             .shrinkWrap = true})));

    std::vector<Col<CollectionLog>> hcols;
    hcols.push_back({.title = orv::tr("f2g.col.date"),
                     .cell = [](const CollectionLog &l) -> QWidget * {
                         // The history shows the time of day as well as the date, which tells
                         // apart several contacts made on one day. The other date columns show the
                         // day alone.
                         return cellText(l.at ? Fmt::dateTime(*l.at) : QStringLiteral("—"));
                     },
                     .width = 140});
    hcols.push_back({.title = orv::tr("f2g.coll.channel"),
                     .cell = [](const CollectionLog &l) -> QWidget * {
                         return cellText(collections::channelLabel(l.channel));
                     },
                     .width = 110});
    hcols.push_back({.title = orv::tr("f2g.coll.result"),
                     .cell = [](const CollectionLog &l) -> QWidget * { return cellText(readableText(l.result)); },
                     .flex = 3});
    hcols.push_back({.title = orv::tr("f2g.coll.promise"),
                     .cell = [](const CollectionLog &l) -> QWidget * {
                         // Only contacts that ended in a promise have a date here, because
                         // LogForm::draft leaves the promise out for other results.
                         if (!l.promisedDate)
                             return cellText(QStringLiteral("—"));
                         return new TwoLine(collDate(l.promisedDate), l.promisedAmount ? Fmt::som(*l.promisedAmount) : QString());
                     },
                     .width = 150});
    hcols.push_back({.title = orv::tr("f2g.comment"),
                     .cell = [](const CollectionLog &l) -> QWidget * {
                         // Two texts share one column: what was noted and what was planned next.
                         // The dash depends on joinDot giving an empty text when both are empty.
                         const QString text = ops::joinDot({readableText(l.comment), readableText(l.nextAction)});
                         return cellMuted(text.isEmpty() ? QStringLiteral("—") : text);
                     },
                     .flex = 3});
    hcols.push_back({.title = orv::tr("f2g.col.by"),
                     .cell = [](const CollectionLog &l) -> QWidget * { return cellMuted(l.by); },
                     .flex = 2});
    column->addWidget(collTablePanel(
        orv::tr("f2g.coll.history"), QString(),
        new OrvTable<CollectionLog>(std::move(hcols), c.logs,
                                    {.rowHeight = 48,
                                     .placeholder = c.logs.empty() ? new EmptyState(false, orv::tr("f2g.coll.noHistory"))
                                                                   : nullptr,
                                     .shrinkWrap = true})));
    // Takes up the spare height, so that on a tall window the panels stay together at the top
    // instead of spreading out.
    column->addStretch(1);
    auto *scroll = lay::scrollArea(body);

    // The whole debt is added only if the item carries it. It is separate from the overdue amount
    // in the first tile.
    QStringList subtitle{c.customer.phone, orv::tr("f2g.coll.orders", {{"n", QString::number(c.orders.size())}})};
    if (c.debt)
        subtitle << orv::tr("f2g.coll.debt") + QStringLiteral(": ") + Fmt::som(*c.debt);
    auto *page = new PackPage({.title = c.customer.name,
                              .subtitle = ops::joinDot(subtitle),
                              .actions = std::move(actions),
                              .pill = c.done() ? new StatusPill(orv::tr("f2g.coll.done"), Tone::Success)
                                               : new StatusPill(orv::tr("f2g.coll.open"), Tone::Warning),
                              .body = scroll});
    return page;
}

// Takes the item by value, since the coroutine outlives the button handler's call. A cancelled
// dialog ends it with no reload and with m_changed as it was.
QCoro::Task<> CollectionDetailScreen::logContact(CollectionItem item)
{
    QPointer<CollectionDetailScreen> self(this);
    auto showing = showCollectionLogDialog(this, m_services, item);
    const std::optional<CollectionItem> updated = co_await std::move(showing);
    if (!self || !updated)
        co_return;
    // Set before the reload and not after it: the contact is already saved, so the list must hear
    // of it even if the reload fails or the user leaves while it runs. A later cancelled dialog
    // does not clear it.
    m_changed = true;
    co_await m_view->reload();
}

// Follows the same steps as logContact: wait for the dialog, test that the page still exists, note
// the change, then reload.
QCoro::Task<> CollectionDetailScreen::assign(CollectionItem item)
{
    QPointer<CollectionDetailScreen> self(this);
    auto showing = showCollectionAssignDialog(this, m_services, item);
    const std::optional<CollectionItem> updated = co_await std::move(showing);
    if (!self || !updated)
        co_return;
    m_changed = true;
    co_await m_view->reload();
}

// Asks for the details of one contact and saves them. The widgets write into a shared LogForm, its
// validate decides whether the input will do, and its draft makes the request. Gives the item the
// server returned, or none if the dialog ended without one.
QCoro::Task<std::optional<CollectionItem>> showCollectionLogDialog(QWidget *context, Services &services,
                                                                  CollectionItem item)
{
    // The calling page can be closed while the dialog waits, so the toast at the end needs a
    // pointer that turns null with it.
    QPointer<QWidget> ctx(context);
    // One form object is shared by the check, the submission and the field handlers. Copies would
    // leave validate and draft looking at the values from before the user's edits.
    auto form = std::make_shared<collections::LogForm>(collections::LogForm::fresh(item, Services::today()));
    OrvApi *api = services.api;
    const qint64 id = item.id;
    PackFormArgs<CollectionItem> args;
    args.title = orv::tr("f2g.coll.logTitle");
    args.hint = item.customer.name + QStringLiteral(" · ") + orv::tr("f2g.coll.overdue") + QStringLiteral(": ") +
                Fmt::som(item.overdueAmount);
    args.submitLabel = orv::tr("btn.save");
    args.money = false;
    args.validate = [form] { return form->validate(); };
    // The draft is made at the moment of submission, so it holds the last edits. Only the id of
    // the item is sent along, not the item as it was when the dialog opened.
    args.submit = [api, id, form](WriteKey key) { return api->logCollection(id, form->draft(), std::move(key)); };
    // Creates the fields with their starting values from the form. Each handler then writes back
    // to the same form, so the form and not the widgets is what gets checked and sent.
    args.body = [form](PackForm &f) {
        ops::refitWhenShown(f);
        QPointer<PackForm> fp(&f);
        SegmentTabs<QString>::Items channelItems;
        for (const QString &code : collections::channels())
            channelItems.push_back({code, collections::channelLabel(code)});
        auto *channel = new SegmentTabs<QString>(channelItems, form->channel, [fp, form](const QString &v) {
            // Channel and result are changed inside update because the callback at the end derives
            // visibility from these two. The text, date and amount fields write to the form
            // directly, as nothing else on screen depends on them. The inner function refers to v,
            // so it is valid only during this call.
            if (fp)
                fp->update([&] { form->channel = v; });
        });
        channel->setObjectName(QStringLiteral("coll-channel"));
        f.field(orv::tr("f2g.coll.channel"), channel, QString(), true);
        auto *delivery = new InfoBanner(orv::tr("f2g.coll.deliveryNote"), Tone::Info, Glyph::InfoCircle);
        f.fields()->addWidget(delivery);

        SelectField<QString>::Options results;
        // The code is the stored value and the label only its text. validate and draft compare
        // codes such as "promised", so they work alike in each UI language.
        for (const QString &code : collections::results())
            results.emplace_back(code, collections::resultLabel(code));
        auto *result = new SelectField<QString>(form->result, results, [fp, form](const QString &v) {
            if (fp)
                fp->update([&] { form->result = v; });
        });
        result->setObjectName(QStringLiteral("coll-result"));
        f.field(orv::tr("f2g.coll.result"), result, QStringLiteral("result"), true);
        auto *other = new QLineEdit;
        other->setObjectName(QStringLiteral("coll-result-other"));
        other->setPlaceholderText(orv::tr("f2g.coll.resultHint"));
        // textEdited reports typing and not changes made by the program. The text stays in the
        // form if another result is picked, but resultText then ignores it, and it is there again
        // on a return to "other".
        QObject::connect(other, &QLineEdit::textEdited, &f, [form](const QString &t) { form->otherText = t; });
        f.fields()->addWidget(other);

        const QDate today = Services::today();
        // The last day that can be picked is the end of next year: on any day of 2030 it is 31
        // December 2031. Both dates start from today, so a promise or a next action cannot be
        // picked in the past.
        const QDate last(today.year() + 1, 12, 31);
        auto *promisedDate = new DateField(
            {.value = form->promisedDate, .onChanged = [form](const QDate &d) { form->promisedDate = d; }, .last = last, .first = today});
        promisedDate->setObjectName(QStringLiteral("coll-promised-date"));
        auto *promisedAmount = new MoneyField({.onChanged = [form](const QString &t) { form->promisedAmountText = t; }});
        promisedAmount->setObjectName(QStringLiteral("coll-promised-amount"));
        // Shows the overdue amount that fresh put into the form. The form already holds this text,
        // so a user who leaves the field alone still promises the whole amount.
        promisedAmount->setText(form->promisedAmountText);
        // Created in a statement of its own, ahead of the amount. C++ does not fix the order in
        // which the arguments of one call are evaluated, so creating both inside the pairRow call
        // would leave their order open.
        FieldBox *dateBox = f.field(orv::tr("f2g.coll.promisedDate"), promisedDate, QStringLiteral("promised_date"), true);
        // The returned row holds both promise fields, which lets the callback below show or hide
        // them as one.
        QWidget *promiseRow = ops::pairRow(
            f, dateBox, f.field(orv::tr("f2g.coll.promisedAmount"), promisedAmount, QStringLiteral("promised_amount"), true));

        // Unlike the promise, the next action stays visible for each result, and draft sends its
        // date whatever the result is.
        auto *nextDate = new DateField(
            {.value = form->nextActionDate, .onChanged = [form](const QDate &d) { form->nextActionDate = d; }, .last = last, .first = today});
        nextDate->setObjectName(QStringLiteral("coll-next-date"));
        auto *nextWhat = new QLineEdit;
        nextWhat->setObjectName(QStringLiteral("coll-next-what"));
        nextWhat->setPlaceholderText(orv::tr("f2g.coll.nextWhatHint"));
        QObject::connect(nextWhat, &QLineEdit::textEdited, &f, [form](const QString &t) { form->nextAction = t; });
        FieldBox *nextBox = f.field(orv::tr("f2g.coll.nextAction"), nextDate, QStringLiteral("next_action_at"));
        ops::pairRow(f, nextBox, f.field(orv::tr("f2g.coll.nextWhat"), nextWhat, QStringLiteral("next_action")));
        auto *comment = packText({.hint = orv::tr("f2g.coll.commentHint"), .key = QStringLiteral("coll-comment"), .lines = 2});
        QObject::connect(comment, &PackTextField::edited, &f, [form](const QString &t) { form->comment = t; });
        f.field(orv::tr("f2g.comment"), comment, QStringLiteral("comment"));

        // The callback is kept by the form and may run when a field is already gone; a guarded
        // pointer then skips that field.
        QPointer<QWidget> deliveryPtr(delivery), otherPtr(other), promisePtr(promiseRow);
        // Visibility follows from the form's state alone, so running this repeatedly does no harm.
        // Hiding a field does not clear its value: with "refused" the promise row disappears while
        // its date and amount stay in the form, and draft is what keeps them out of the request.
        f.onRebuild([form, deliveryPtr, otherPtr, promisePtr](const PackFieldErrors &) {
            if (deliveryPtr)
                deliveryPtr->setVisible(form->channel == u"sms" || form->channel == u"email");
            if (otherPtr)
                otherPtr->setVisible(form->result == u"other");
            if (promisePtr)
                promisePtr->setVisible(form->result == u"promised");
        });
    };
    auto showing = showPackForm<CollectionItem>(context, std::move(args), services.session);
    const std::optional<PackResult<CollectionItem>> result = co_await std::move(showing);
    // There are two ways to have nothing: no result at all, or a result without a value. Both
    // become none, so the callers neither reload nor mark a change.
    if (!result || !result->value)
        co_return std::nullopt;
    // Only the message depends on the page still being there; the updated item is returned either
    // way.
    if (ctx)
        Toast::show(ctx, orv::tr("f2g.coll.logged"));
    co_return *result->value;
}

// Asks for the employee who is to be responsible and saves the choice. It works like the contact
// dialog, with a single shared value in place of a form, and shows no message of its own after
// saving.
QCoro::Task<std::optional<CollectionItem>> showCollectionAssignDialog(QWidget *context, Services &services,
                                                                     CollectionItem item)
{
    // The outer pointer is always set; the optional inside it is empty until an employee is
    // picked. It starts empty even when someone is already responsible, and the hint names that
    // person instead.
    auto chosen = std::make_shared<std::optional<Counterparty>>();
    OrvApi *api = services.api;
    const qint64 id = item.id;
    PackFormArgs<CollectionItem> args;
    args.title = orv::tr("f2g.coll.assignTitle");
    args.hint = item.customer.name + QStringLiteral(" · ") + orv::tr("f2g.coll.responsible") + QStringLiteral(": ") +
                (item.responsible ? item.responsible->name : QStringLiteral("—"));
    args.submitLabel = orv::tr("btn.save");
    args.money = false;
    // This check also protects the submission: submit reads the id straight from the optional,
    // which must hold an employee by then.
    args.validate = [chosen]() -> std::optional<QString> {
        if (!*chosen)
            return orv::tr("f2g.coll.assign.required");
        return std::nullopt;
    };
    args.submit = [api, id, chosen](WriteKey key) { return api->assignCollection(id, std::move(key), (*chosen)->id); };
    args.body = [chosen, api](PackForm &f) {
        ops::refitWhenShown(f);
        QPointer<PackForm> fp(&f);
        // Clearing the field passes none, which empties the shared choice again, so validate
        // refuses the form until someone is picked.
        auto *employee = new CounterpartyField(CounterpartyType::Employee, CounterpartyField::searchWith(*api),
                                               {.onChanged = [chosen, fp](const std::optional<Counterparty> &c) {
                                                    *chosen = c;
                                                    // The choice is stored first and the form rebuilt
                                                    // after it, so that the rebuild sees the new value.
                                                    // The test covers a form that has already been
                                                    // closed.
                                                    if (fp)
                                                        fp->rebuild();
                                                }});
        employee->setObjectName(QStringLiteral("coll-assignee"));
        f.field(orv::tr("f2g.coll.responsible"), employee, QStringLiteral("user_id"), true);
    };
    auto showing = showPackForm<CollectionItem>(context, std::move(args), services.session);
    const std::optional<PackResult<CollectionItem>> result = co_await std::move(showing);
    if (!result || !result->value)
        co_return std::nullopt;
    co_return *result->value;
}

} // namespace orv
