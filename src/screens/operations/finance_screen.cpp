/*
 * Shows the orders waiting for a financial release and lets the user release, block or unblock
 * them or question their manager. The list loads through the API, and each row's buttons call back
 * into the screen, which runs the matching coroutine. Release and ask collect input in a pack
 * form, while block and unblock ask first and then send through the shared KeyedWrite. Loading a
 * page also stores the server's policy, which the header note and the release form read later.
 * Every action checks that the screen still exists after waiting, and ends by refreshing the list
 * unless it was abandoned or failed.
 */
#include "screens/operations/finance_screen.h"

#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "api/models/finance_release.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/kit_env_of.h"
#include "screens/operations/operations_common.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_page.h"
#include "screens/pack/pack_parts.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace orv {

namespace finance {

// Returns the message to show, or nothing when the form may be sent. Only an exception needs a
// reason, and blanks around it do not count: "  ok  " trims to 2 characters and is refused,
// "urgent" has 6 and passes.
std::optional<QString> validateRelease(bool exception, const QString &reason)
{
    if (exception && reason.trimmed().size() < 5)
        return orv::tr("f2g.fin.exceptionRequired");
    return std::nullopt;
}

// Either source is enough: a policy that says false does not take away the capability, and a
// policy that says true works without it. A can_exception that is not a boolean, such as the text
// "true", counts as no.
bool mayReleaseNow(const Json &policy, bool capability)
{
    const Json &canException = jr::at(policy, "can_exception");
    return (canException.is_boolean() && canException.get<bool>()) || capability;
}

} // namespace finance

namespace {

// Returns an empty string when the count is absent or of another type, which lets the header tell
// "unknown" from a real 0.
QString finCount(const Json &meta, const char *key)
{
    const Json &v = jr::at(jr::at(meta, "counts"), key);
    return v.is_number() || v.is_string() ? jr::textForm(v) : QString();
}

QWidget *finFacts(const FinanceApprovalRow &row)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("fin-facts"));
    auto *grid = lay::grid(box);
    grid->setVerticalSpacing(Space::kS);
    // Counts only the rows really added, so a fact left out below leaves no gap in the grid.
    int r = 0;
    const auto add = [&](const char *label, const QString &value, std::optional<Tone> tone = std::nullopt) {
        grid->addWidget(new PlainLabel(orv::tr(label), Tx::bodyMuted()), r, 0);
        auto *v = new PlainLabel(value, tone ? Tx::bodyStrong().withColor(toneStrong(*tone)) : Tx::bodyStrong());
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(v, r, 1);
        ++r;
    };
    // An unknown order total drops its row, while a missing advance or limit keeps the row and
    // says so in words.
    if (row.orderTotal)
        add("f2g.fin.total", Fmt::som(*row.orderTotal));
    add("f2g.fin.agreed", row.agreedAdvance ? Fmt::som(*row.agreedAdvance) : orv::tr("f2g.fin.noAgreed"));
    add("f2g.fin.paid", Fmt::som(row.paid));
    // Only a shortfall above zero is shown as danger; exactly zero counts as covered.
    add("f2g.fin.diff", Fmt::som(row.shortfall), row.shortfall.isPositive() ? Tone::Danger : Tone::Success);
    add("f2g.fin.debt", Fmt::som(row.customerDebt));
    // hasLimit() guards the dereference of the optional limit, as hasOverdue() does for the
    // overdue sum below.
    add("f2g.fin.limit", row.hasLimit() ? Fmt::som(*row.creditLimit) : orv::tr("f2g.fin.noLimit"));
    if (row.hasOverdue())
        add("f2g.fin.overdue", Fmt::som(*row.overdue) + QStringLiteral(" · ") + Fmt::daysWord(row.daysOverdue), Tone::Danger);
    return box;
}

// The row buttons take what their labels need in the UI language: a fixed 336 (372 in Russian) left the
// order column too narrow for its number at 1366 pixels. The question and the block are icons with
// their text as a tooltip, so the order, the client and the amounts keep the room.
int finActionsWidth()
{
    struct Shown
    {
        const char *key;
        bool ghost;
        Glyph icon;
    };
    // Builds real buttons just to read their size hints. They have no parent, so the unique_ptr
    // deletes each one after measuring. Every button adds 6 pixels for the gap beside it.
    const auto widthOf = [](std::initializer_list<Shown> buttons) {
        int total = 0;
        for (const Shown &s : buttons) {
            const BtnArgs args{.dense = true, .icon = s.icon};
            // The ghost buttons show their icon alone (their text is their tooltip).
            std::unique_ptr<Btn> b(s.ghost ? Btn::ghost(QString(), args)
                                           : Btn::secondary(orv::tr(s.key), args));
            total += b->sizeHint().width() + 6;
        }
        return total;
    };
    // The two lists must mirror the buttons of the last column: question, block and release for an
    // open order, question and unblock for a blocked one. The wider set wins, so the column fits
    // both. If the buttons measured 30, 30 and 110 against 30 and 120, the sums would be 188 and
    // 162, and the width 188 + 16 = 204.
    return std::max(widthOf({{"f2g.fin.askShort", true, Glyph::Help},
                             {"f2g.fin.block", true, Glyph::Block},
                             {"f2g.fin.release", false, Glyph::Factory}}),
                    widthOf({{"f2g.fin.askShort", true, Glyph::Help},
                             {"f2g.fin.unblock", false, Glyph::LockOpen}})) +
           16;
}

// The cells call these without testing them, so all four must be set; calling an empty
// std::function throws.
struct FinRowActions
{
    std::function<void(const FinanceApprovalRow &)> ask, unblock, block, release;
};

// The callbacks are copied into the last column's cell builder and from there into each button, so
// the argument need not outlive the call.
std::vector<Col<FinanceApprovalRow>> finColumns(const FinRowActions &acts)
{
    std::vector<Col<FinanceApprovalRow>> cols;
    cols.push_back({.title = orv::tr("f2g.col.order"),
                    .cell = [](const FinanceApprovalRow &r) -> QWidget * {
                        return new TwoLine(r.order.name, r.manager, Tx::cell(), true);
                    },
                    .flex = 2,
                    .names = true});
    cols.push_back(
        {.title = orv::tr("f2g.col.customer"),
         // A name wider than its cell takes a second line rather than being cut.
         .cell = [](const FinanceApprovalRow &r) -> QWidget * { return new TwoLine(oneLine(r.customer.name), QString()); },
         .flex = 3,
         .names = true});
    cols.push_back({.title = orv::tr("f2g.fin.agreed"),
                    .cell = [](const FinanceApprovalRow &r) -> QWidget * { return cellMoney(r.agreedAdvance); },
                    .width = 125,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("f2g.fin.paid"),
                    .cell = [](const FinanceApprovalRow &r) -> QWidget * { return cellMoney(r.paid); },
                    .width = 125,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("f2g.fin.diff"),
                    .cell = [](const FinanceApprovalRow &r) -> QWidget * {
                        // A covered advance shows a pill instead of a zero amount, which leaves
                        // the red figures to rows that really lack money.
                        if (r.advanceCovered())
                            return new StatusPill(orv::tr("f2g.fin.coveredShort"), Tone::Success, false, true);
                        return new MoneyText(r.shortfall, {.style = Tx::money().withColor(toneStrong(Tone::Danger))});
                    },
                    .width = 125,
                    .align = kAlignNumeric});
    // The customer's credit limit stands under the debt it bounds: one column fewer leaves the order
    // and the customer their names.
    cols.push_back(
        {.title = orv::tr("f2g.fin.debt") + QStringLiteral(" · ") + orv::tr("f2g.fin.limitShort"),
         .cell = [](const FinanceApprovalRow &r) -> QWidget * {
             auto *box = new QWidget;
             auto *column = lay::column(box, 0);
             // The debt turns red only when the row reports itself over its limit; a debt within
             // the limit keeps the plain money style.
             auto *debt = new MoneyText(
                 r.customerDebt,
                 {.style = r.overLimit() ? Tx::money().withColor(toneStrong(Tone::Danger)) : Tx::money()});
             column->addWidget(debt, 0, Qt::AlignRight);
             auto *limit = new TextLine(r.hasLimit() ? orv::tr("f2g.fin.limitShort") + QStringLiteral(" ") +
                                                           Fmt::amount(*r.creditLimit)
                                                     : orv::tr("f2g.fin.noLimit"),
                                        Tx::caption().withColor(Pal::muted()));
             limit->setAlignment(kAlignNumeric);
             column->addWidget(limit);
             return box;
         },
         .width = 125,
         .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("f2g.fin.checks"),
                    .cell = [](const FinanceApprovalRow &r) -> QWidget * {
                        // A block comes before the checks: a blocked order with three failed
                        // checks shows only the blocked pill, with the block reason as its
                        // tooltip.
                        if (r.blocked()) {
                            auto *p = new StatusPill(orv::tr("f2g.fin.blockedPill"), Tone::Warning, false, true);
                            p->setToolTip(r.blockReason);
                            return p;
                        }
                        if (!r.checks.empty()) {
                            // The pill gives only the number of checks; their messages go into the
                            // tooltip, one to a line.
                            QStringList lines;
                            for (const ReleaseCheck &c : r.checks)
                                lines << readableText(c.message);
                            auto *p = new StatusPill(orv::tr("f2g.fin.checksCount", {{"n", QString::number(r.checks.size())}}),
                                                     Tone::Danger, false, true);
                            p->setToolTip(lines.join(u'\n'));
                            return p;
                        }
                        return new StatusPill(orv::tr("f2g.fin.noChecks"), Tone::Success, false, true);
                    },
                    .width = 150});
    cols.push_back({.title = QString(),
                    .cell = [acts](const FinanceApprovalRow &r) -> QWidget * {
                        auto *box = new QWidget;
                        auto *line = lay::row(box, Space::kS);
                        line->addStretch(1);
                        // The order id makes the button keys unique within the list: order 42 gets
                        // "fin-ask-42".
                        const QString id = QString::number(r.order.id);
                        // The handlers capture the row by value, because the reference passed to
                        // the cell need not last until the press.
                        line->addWidget(Btn::ghost(QString(), {.dense = true,
                                                               .icon = Glyph::Help,
                                                               .key = QStringLiteral("fin-ask-") + id,
                                                               .onPressed = [acts, r] { acts.ask(r); },
                                                               .tooltip = orv::tr("f2g.fin.askShort")}));
                        // Blocked and open rows offer different actions, so a blocked order has to
                        // be unblocked before its row offers a release.
                        if (r.blocked()) {
                            line->addWidget(Btn::secondary(orv::tr("f2g.fin.unblock"),
                                                           {.dense = true,
                                                            .icon = Glyph::LockOpen,
                                                            .key = QStringLiteral("fin-unblock-") + id,
                                                            .onPressed = [acts, r] { acts.unblock(r); }}));
                        } else {
                            line->addWidget(Btn::ghost(QString(), {.dense = true,
                                                                   .icon = Glyph::Block,
                                                                   .key = QStringLiteral("fin-block-") + id,
                                                                   .onPressed = [acts, r] { acts.block(r); },
                                                                   .tooltip = orv::tr("f2g.fin.block")}));
                            line->addWidget(Btn::secondary(orv::tr("f2g.fin.release"),
                                                           {.dense = true,
                                                            .icon = Glyph::Factory,
                                                            .key = QStringLiteral("fin-release-") + id,
                                                            .onPressed = [acts, r] { acts.release(r); }}));
                        }
                        return box;
                    },
                    .width = finActionsWidth(),
                    .align = kAlignNumeric});
    return cols;
}

} // namespace

FinanceReleaseScreen::FinanceReleaseScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("fin-screen"));
    OrvApi *api = services.api;
    // The first load already carries the pending filter, so the screen opens on the orders that
    // await a decision.
    ListQuery first(1, 25);
    first.filters.insert(QStringLiteral("status"), QStringLiteral("pending"));
    // The list's callbacks hold the screen through this guarded pointer and not through this, so a
    // late call finds null instead of a destroyed screen.
    QPointer<FinanceReleaseScreen> self(this);
    // Each handler passes the row on by reference, and the coroutine takes its own copy before its
    // first wait. The tasks are detached, since a button press has nothing to wait for them.
    FinRowActions acts{
        .ask = [self](const FinanceApprovalRow &r) { if (self) spawn(self->ask(r)); },
        .unblock = [self](const FinanceApprovalRow &r) { if (self) spawn(self->unblock(r)); },
        .block = [self](const FinanceApprovalRow &r) { if (self) spawn(self->block(r)); },
        .release = [self](const FinanceApprovalRow &r) { if (self) spawn(self->release(r)); }};
    m_list = new DataListPage<FinanceApprovalRow>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->financeApprovals(std::move(q)); },
        [acts](const DataListPage<FinanceApprovalRow>::PageRef &) { return finColumns(acts); },
        {.exportReport = QStringLiteral("finance_approvals"),
         .initial = first,
         .filters = {ListFilter{.key = QStringLiteral("status"),
                                .label = orv::tr("list.status"),
                                .options = {{QStringLiteral("pending"), orv::tr("f2g.fin.pending")},
                                            {QStringLiteral("blocked"), orv::tr("f2g.fin.blockedFilter")},
                                            {QStringLiteral("all"), orv::tr("f2g.fin.allFilter")}},
                                .allLabel = orv::tr("f2g.fin.pending"),
                                .width = 170}},
         .controller = &m_controller,
         .searchHint = orv::tr("f2g.fin.search"),
         .header = [self](const Paged<FinanceApprovalRow> *page) -> QWidget * {
             auto *box = new QWidget;
             auto *column = lay::column(box, Space::kL);
             auto *tiles = new QWidget;
             auto *line = lay::row(tiles, Space::kL);
             // The waiting count comes from the page's meta, and when that has none, the page's
             // total stands in: no count and a total of 12 shows 12. Before any page has loaded
             // the text stays empty and the tile shows a dash.
             QString waiting = page ? finCount(page->meta, "pending") : QString();
             if (waiting.isEmpty() && page)
                 waiting = QString::number(page->total);
             // There is no fallback here, because the total says nothing about blocked orders; an
             // unknown count shows a dash.
             const QString blocked = page ? finCount(page->meta, "blocked") : QString();
             line->addWidget(new StatTile(orv::tr("f2g.fin.waiting"), Tone::Info,
                                          {.text = waiting.isEmpty() ? QStringLiteral("—") : waiting}),
                             1);
             line->addWidget(new StatTile(orv::tr("f2g.fin.blockedFilter"), Tone::Warning,
                                          {.text = blocked.isEmpty() ? QStringLiteral("—") : blocked}),
                             1);
             column->addWidget(tiles);
             // Read from the stored policy and not from the page handed to this builder, so the
             // note shown is that of the last policy onLoaded kept.
             const Json policy = self ? self->m_policy : Json::object();
             const QString note = jr::s(jr::at(policy, "note"));
             // A note that is empty or only blanks gets no banner.
             if (!note.trimmed().isEmpty()) {
                 auto *banner = new InfoBanner(note, Tone::Neutral, Glyph::InfoCircle);
                 banner->setObjectName(QStringLiteral("fin-policy"));
                 column->addWidget(banner);
             }
             return box;
         },
         .onLoaded = [self](const Paged<FinanceApprovalRow> &page) {
             const Json &policy = jr::at(page.meta, "policy");
             // Replaced only by an object, so a page that comes without a policy leaves the
             // earlier one in force for the release form.
             if (self && policy.is_object())
                 self->m_policy = policy;
         },
         .rowKey = [](const FinanceApprovalRow &r) { return QStringLiteral("fin-row-") + QString::number(r.order.id); }});
    auto *column = lay::column(this);
    column->addWidget(new PackPage({.title = orv::tr("f2g.fin.title"), .subtitle = orv::tr("f2g.fin.subtitle"), .body = m_list}));
}

FinanceReleaseScreen::~FinanceReleaseScreen() = default;

// Opens the release form for one order and refreshes the list after an answer. The row is a copy,
// so the form keeps showing the figures it was opened with even if the list reloads meanwhile.
QCoro::Task<> FinanceReleaseScreen::release(FinanceApprovalRow row)
{
    QPointer<FinanceReleaseScreen> self(this);
    // The row's own canRelease flag decides which form appears; the checks are only shown as
    // explanation.
    const bool exception = !row.canRelease;
    // Worked out once, before the form opens, and used only to choose the banner text; the request
    // is the same either way.
    const bool releaseNow = finance::mayReleaseNow(m_policy, PackCaps::releaseException(ops::capsOf(m_services)));
    // Who may not release by exception at once still fills in the form: the banner says a second person
    // approves it, and the server answers with the pending approval.
    const Json &daysJson = jr::at(m_policy, "exception_days");
    // Turned into text here, before the first wait, because daysJson refers into m_policy, which a
    // later page load may replace. The number, 7 if the policy gives none, appears only in the
    // hint and is not sent.
    const QString days = daysJson.is_number() || daysJson.is_string() ? jr::textForm(daysJson) : QStringLiteral("7");
    struct State
    {
        QString reason;
        std::optional<QDate> until;
    };
    // Shared by the form's fields, which write it, and by the validate and submit callbacks, which
    // read it. Shared ownership keeps it alive as long as one of them exists.
    auto state = std::make_shared<State>();
    OrvApi *api = m_services.api;
    const qint64 id = row.order.id;

    PackFormArgs<bool> args;
    args.title = orv::tr("f2g.fin.releaseTitle", {{"order", row.order.name}});
    args.hint = row.customer.name;
    args.submitLabel = orv::tr(exception ? "f2g.fin.releaseException" : "f2g.fin.release");
    args.submitKey = QStringLiteral("fin-release-submit");
    args.validate = [state, exception] { return finance::validateRelease(exception, state->reason); };
    // Builds the request from the state as it stands at submit. An ordinary release sends neither
    // a reason nor a date, and an exception with no chosen date sends the date as absent.
    args.submit = [api, id, state, exception](WriteKey key) -> QCoro::Task<bool> {
        std::optional<QString> reason;
        std::optional<QDate> until;
        if (exception) {
            reason = state->reason.trimmed();
            until = state->until;
        }
        // The inner coroutine takes everything as parameters, which are copied into its frame.
        // Captures would stay in the lambda object, which can be gone before the request finishes.
        return [](OrvApi *api, qint64 id, std::optional<QString> reason, std::optional<QDate> until,
                  WriteKey key) -> QCoro::Task<bool> {
            auto releasing = api->releaseOrder(id, reason, until, std::move(key));
            co_await std::move(releasing);
            co_return true;
        }(api, id, reason, until, std::move(key));
    };
    args.body = [row, exception, releaseNow, days, state](PackForm &f) {
        ops::refitWhenShown(f);
        f.fields()->addWidget(finFacts(row));
        // An order that may be released needs no input, so the form ends with the facts and one
        // banner, and the shared state stays empty.
        if (!exception) {
            f.fields()->addWidget(new InfoBanner(orv::tr("f2g.fin.covered"), Tone::Success, Glyph::CheckCircle));
            return;
        }
        // Each failed check gets its own banner, so the user sees what the exception would
        // override before giving a reason.
        for (const ReleaseCheck &c : row.checks)
            f.fields()->addWidget(new InfoBanner(readableText(c.message), Tone::Danger, Glyph::ErrorCircle));
        f.fields()->addWidget(new InfoBanner(orv::tr(releaseNow ? "f2g.fin.exceptionNow" : "f2g.fin.exceptionApproval"),
                                             Tone::Info, Glyph::InfoCircle));
        auto *reason = packText({.hint = orv::tr("f2g.fin.exceptionHint"), .key = QStringLiteral("fin-exception"), .lines = 2});
        // Kept untrimmed while typing; both the validation and the submit step trim it themselves.
        QObject::connect(reason, &PackTextField::edited, &f, [state](const QString &t) { state->reason = t; });
        f.field(orv::tr("f2g.fin.exceptionReason"), reason, QStringLiteral("exception_reason"), true);
        const QDate today = Services::today();
        // The choice runs from today to 90 days ahead: opened on 1 March, the last day offered is
        // 30 May. The state changes only when a date is picked, so an untouched field stays
        // absent.
        auto *until = new DateField({.onChanged = [state](const QDate &d) { state->until = d; },
                                     .last = today.addDays(90),
                                     .first = today,
                                     .placeholder = orv::tr("f2g.fin.exceptionUntilDefault")});
        until->setObjectName(QStringLiteral("fin-until"));
        f.field(orv::tr("f2g.fin.exceptionUntil"), until, QStringLiteral("exception_until"), false,
                orv::tr("f2g.fin.exceptionUntilHint", {{"days", days}}));
    };
    auto showing = showPackForm<bool>(this, std::move(args), m_services.session);
    const std::optional<PackResult<bool>> result = co_await std::move(showing);
    // The screen may have been destroyed while the form was open, so nothing of it may be touched
    // before this test. A form closed without a result changes nothing and needs no refresh.
    if (!self || !result)
        co_return;
    // A pending result means the order is not released yet, so the success message is left out,
    // but the list is refreshed all the same.
    if (!result->isPending())
        Toast::show(this, orv::tr("f2g.fin.released", {{"order", row.order.name}}));
    co_await m_controller.refresh();
}

// Asks for a reason, sends the block and refreshes the list. Unlike a release there is no form, so
// the outcome is reported here from the write's answer.
QCoro::Task<> FinanceReleaseScreen::block(FinanceApprovalRow row)
{
    QPointer<FinanceReleaseScreen> self(this);
    QPointer<KeyedWrite> write(m_write);
    // The same subject goes to the reason dialog and into the payload below, and the order id
    // keeps it distinct for each order: order 42 gives "fin-block:42".
    const QString subject = QStringLiteral("fin-block:") + QString::number(row.order.id);
    auto asking = reasonFor(write, this, subject, orv::tr("f2g.fin.blockTitle", {{"order", row.order.name}}),
                            orv::tr("f2g.fin.blockText"), orv::tr("f2g.fin.block"), true);
    const std::optional<QString> reason = co_await std::move(asking);
    // Tested before m_services and m_write are used, since both belong to the screen. No reason
    // means the user backed out.
    if (!self || !reason)
        co_return;
    OrvApi *api = m_services.api;
    const qint64 id = row.order.id;
    const QString why = *reason;
    // The reason is part of the payload, so the same order with a different reason makes a
    // different one. The sender captures only copies and the API pointer, not the screen.
    auto sending = m_write->send(reasonPayload(subject, why), [api, id, why](WriteKey key) { return api->blockOrder(id, std::move(key), why); });
    const WriteAnswer<void> answer = co_await std::move(sending);
    if (!self)
        co_return;
    // Every end other than Done goes to reportFailure, including Approval, where the block has
    // been queued and not carried out.
    if (answer.end == WriteEnd::Done)
        Toast::show(this, orv::tr("f2g.fin.blocked", {{"order", row.order.name}}));
    else
        ops::reportFailure(this, answer);
    // Done and Approval both mean the server took the request, so the list is loaded again; after
    // any other end the rows stay as they are.
    if (answer.end == WriteEnd::Done || answer.end == WriteEnd::Approval)
        co_await m_controller.refresh();
}

// Needs only a yes and no reason, so the payload is the order id alone. The rest follows block,
// with the same handling of the answer.
QCoro::Task<> FinanceReleaseScreen::unblock(FinanceApprovalRow row)
{
    QPointer<FinanceReleaseScreen> self(this);
    auto asking = confirmDialog(this, orv::tr("f2g.fin.unblockTitle", {{"order", row.order.name}}),
                                orv::tr("f2g.fin.unblockText"), orv::tr("f2g.fin.unblock"), false);
    const bool confirmed = co_await std::move(asking);
    // A refusal, or a screen that closed during the question, ends here before anything is sent.
    if (!self || !confirmed)
        co_return;
    OrvApi *api = m_services.api;
    const qint64 id = row.order.id;
    auto sending = m_write->send(QStringLiteral("fin-unblock:") + QString::number(id),
                                 [api, id](WriteKey key) { return api->unblockOrder(id, std::move(key)); });
    const WriteAnswer<void> answer = co_await std::move(sending);
    if (!self)
        co_return;
    if (answer.end == WriteEnd::Done)
        Toast::show(this, orv::tr("f2g.fin.unblocked", {{"order", row.order.name}}));
    else
        ops::reportFailure(this, answer);
    // As with a block, a queued approval also reloads the list.
    if (answer.end == WriteEnd::Done || answer.end == WriteEnd::Approval)
        co_await m_controller.refresh();
}

// Sends a question about the order to its manager through a small form. It uses no KeyedWrite call
// of its own; the form hands the submit callback its key.
QCoro::Task<> FinanceReleaseScreen::ask(FinanceApprovalRow row)
{
    QPointer<FinanceReleaseScreen> self(this);
    // Holds the typed question for the edit, validate and submit callbacks, which outlive any
    // single call.
    auto text = std::make_shared<QString>();
    OrvApi *api = m_services.api;
    const qint64 id = row.order.id;
    PackFormArgs<bool> args;
    args.title = orv::tr("f2g.fin.askTitle", {{"order", row.order.name}});
    // An order without a manager gets no hint line, and the question can still be sent.
    if (!row.manager.isEmpty())
        args.hint = orv::tr("f2g.fin.manager", {{"name", row.manager}});
    args.submitLabel = orv::tr("f2g.fin.send");
    args.money = false;
    args.validate = [text]() -> std::optional<QString> {
        // At least 3 characters must remain after trimming: " ok " leaves 2 and is refused, "why"
        // passes.
        if (text->trimmed().size() < 3)
            return orv::tr("f2g.fin.askRequired");
        return std::nullopt;
    };
    args.submit = [api, id, text](WriteKey key) -> QCoro::Task<bool> {
        // As in release, the values go in as parameters of a captureless coroutine, so they last
        // until the request ends. The question is trimmed on the way in, matching what was
        // validated.
        return [](OrvApi *api, qint64 id, WriteKey key, QString text) -> QCoro::Task<bool> {
            auto asking = api->askManager(id, std::move(key), text);
            co_await std::move(asking);
            co_return true;
        }(api, id, std::move(key), text->trimmed());
    };
    args.body = [text](PackForm &f) {
        ops::refitWhenShown(f);
        auto *question = packText({.autofocus = true, .hint = orv::tr("f2g.fin.questionHint"),
                                  .key = QStringLiteral("fin-question"), .lines = 3});
        QObject::connect(question, &PackTextField::edited, &f, [text](const QString &t) { *text = t; });
        f.field(orv::tr("f2g.fin.question"), question, QStringLiteral("text"), true);
    };
    auto showing = showPackForm<bool>(this, std::move(args), m_services.session);
    const std::optional<PackResult<bool>> result = co_await std::move(showing);
    if (!self || !result)
        co_return;
    // A question that still awaits approval has not been sent on, so the confirmation is shown
    // only for a final result.
    if (!result->isPending())
        Toast::show(this, orv::tr("f2g.fin.asked"));
    co_await m_controller.refresh();
}

} // namespace orv
