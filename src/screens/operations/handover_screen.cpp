/*
 * Shows the cash handovers as a filtered, paged list under a policy banner, and lets the user
 * record, accept or reject one. Each answer's meta may override the session's policy and
 * acceptance right. Those overrides are shared state: columns() takes them before it builds the
 * row actions, and the loaded callback takes them again to update the banner. The three actions
 * run as coroutines that wait for a dialog, check that the screen still exists, show a toast and
 * refresh the list through the shared controller.
 */
#include "screens/operations/handover_screen.h"

#include "screens/keyed_write.h"

#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "api/uuid.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/operations/handover_dialogs.h"
#include "screens/pack/pack_errors.h"
#include "screens/pack/pack_page.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_badge.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace orv {

namespace {

const Capabilities &handoverCaps(const Services &services)
{
    // Static because the function returns a reference: without a session it must still refer to an
    // object that outlives the call.
    static const Capabilities none;
    return services.session ? services.session->caps() : none;
}

// A widget that holds one item at the start of its cell, vertically centred.
QWidget *handoverLeft(QWidget *item)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    row->addWidget(item, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the item keeps its own size instead of filling the
    // cell.
    row->addStretch(1);
    return box;
}

} // namespace

CashHandoversScreen::CashHandoversScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("cash-handovers"));
    const Capabilities &caps = handoverCaps(services);

    // The create right is read once, here: unlike the acceptance right it has no override from an
    // answer, and a later change of capabilities does not add or remove the button.
    std::vector<QWidget *> actions;
    if (PackCaps::handoverCreate(caps))
        actions.push_back(Btn::primary(orv::tr("f2g.ho.record"), {.icon = Glyph::Plus,
                                                                  .key = QStringLiteral("ho-record"),
                                                                  .onPressed = [this] { record(); }}));

    // Made before the list because the loaded callback below writes to it. Until the first answer
    // it shows the policy from the session's capabilities.
    m_policy = new InfoBanner(handoverPolicyText(effectivePolicy()), Tone::Neutral, Glyph::InfoCircle);
    m_policy->setObjectName(QStringLiteral("ho-policy"));

    // The list opens on waiting handovers. The key must be the one of the status filter declared
    // below, so that the filter control and the query speak of the same field.
    ListQuery first(1, 25);
    first.filters.insert(QStringLiteral("status"), QStringLiteral("pending"));
    // A local pointer lets the loader capture the api by value, without holding the screen.
    OrvApi *api = services.api;
    m_list = new DataListPage<CashHandover>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->cashHandovers(std::move(q)); },
        [this](const DataListPage<CashHandover>::PageRef &page) { return columns(page); },
        {.exportReport = QStringLiteral("cash_handovers"),
         .initial = first,
         .filters = {{.key = QStringLiteral("status"),
                      .label = orv::tr("list.status"),
                      .options = {{QStringLiteral("pending"), orv::tr("f2g.ho.pending")},
                                  {QStringLiteral("accepted"), orv::tr("f2g.ho.accepted")},
                                  {QStringLiteral("rejected"), orv::tr("f2g.ho.rejected")}},
                      .allLabel = orv::tr("f2g.ho.pending"),
                      .width = 190}},
         .controller = &m_controller,
         .searchHint = orv::tr("f2g.ho.search"),
         .showTotals = true,
         .header = [this](const Paged<CashHandover> *page) { return summary(page); },
         .onLoaded =
             [this](const Paged<CashHandover> &page) {
                 // columns() has already taken the same meta, so taking it again changes nothing.
                 // The banner text has to follow it, as the policy may differ from the one shown
                 // so far.
                 takeMeta(page.meta);
                 m_policy->setText(handoverPolicyText(effectivePolicy()));
             },
         .key = QStringLiteral("cash-handovers"),
         .rowKey = [](const CashHandover &h) { return QStringLiteral("ho-row-") + QString::number(h.id); },
         .books = Book::Handovers});
    m_list->setObjectName(QStringLiteral("ho-list"));

    // The page receives the banner and the list ready made, so both must exist by now. The actions
    // vector is moved in and is empty of use afterwards.
    m_page = new PackPage({.title = orv::tr("f2g.ho.title"),
                          .subtitle = orv::tr("f2g.ho.subtitle"),
                          .actions = std::move(actions),
                          .top = m_policy,
                          .body = m_list});
    auto *column = lay::column(this);
    column->addWidget(m_page);
}

CashHandoversScreen::~CashHandoversScreen() = default;

// What the last answer said wins over the capability of the session.
QString CashHandoversScreen::effectivePolicy() const
{
    return m_policyOverride.value_or(PackCaps::handoverDebtPolicy(handoverCaps(m_services)));
}

// Follows the same order as the policy: an answer's "can_accept" of false hides the row buttons
// even when the session's capability would allow them.
bool CashHandoversScreen::effectiveCanAccept() const
{
    return m_canAcceptOverride.value_or(PackCaps::handoverAccept(handoverCaps(m_services)));
}

// Only sets, never clears: an answer without one of the fields leaves the value of an earlier
// answer in force. With "can_accept" false in one answer and absent in the next, acceptance stays
// off.
void CashHandoversScreen::takeMeta(const Json &meta)
{
    const HandoverListMeta m = handoverListMeta(meta);
    if (m.policy)
        m_policyOverride = m.policy;
    if (m.canAccept)
        m_canAcceptOverride = m.canAccept;
}

// Builds the columns for one answer, or for none while the page is null. The page is also captured
// by the amount column, whose total is read from it later.
std::vector<Col<CashHandover>> CashHandoversScreen::columns(const DataListPage<CashHandover>::PageRef &page)
{
    // The columns are built before the answer is reported as loaded: the row actions follow this
    // answer's own acceptance right.
    if (page)
        takeMeta(page->meta);
    std::vector<Col<CashHandover>> cols;
    cols.push_back({.title = orv::tr("f2g.ho.receivedAt"),
                    .cell = [](const CashHandover &h) {
                        const QString when = h.receivedAt ? Fmt::dateTime(*h.receivedAt) : QStringLiteral("—");
                        // The age line appears from the first full day on; with ageDays 0 the
                        // second line stays empty.
                        const QString age = h.ageDays >= 1
                                                ? orv::tr("f2g.ho.age", {{"n", QString::number(h.ageDays)}})
                                                : QString();
                        return new TwoLine(when, age, Tx::tnum(Tx::cell()));
                    },
                    // As wide as a whole date and time: the kit keeps a date whole.
                    .flex = 0});
    cols.push_back({.title = orv::tr("f2g.col.doc"),
                    .cell = [](const CashHandover &h) { return cellText(oneLine(h.number), Tx::tnum(Tx::cellMuted())); },
                    .flex = 0});
    cols.push_back({.title = orv::tr("f2g.ho.who"),
                    .cell = [](const CashHandover &h) {
                        const QString name = h.holder && !h.holder->name.isEmpty() ? oneLine(h.holder->name)
                                                                                   : QStringLiteral("—");
                        return new TwoLine(name, QString(), Tx::cell(), true);
                    },
                    .flex = 2,
                    .names = true});
    cols.push_back({.title = orv::tr("f2g.col.customer"),
                    .cell = [](const CashHandover &h) {
                        const QString name = h.customer && !h.customer->name.isEmpty() ? oneLine(h.customer->name)
                                                                                       : QStringLiteral("—");
                        return new TwoLine(name, h.order ? oneLine(h.order->name) : QString());
                    },
                    .flex = 3});
    cols.push_back({.title = orv::tr("f2g.col.amount"),
                    .cell = [](const CashHandover &h) { return cellMoney(h.amount); },
                    .width = 130,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("amount"), grand); }});
    cols.push_back({.title = orv::tr("f2g.ho.debtCol"),
                    .cell = [](const CashHandover &h) {
                        auto *pill = new StatusPill(orv::tr(h.debtReduced ? "f2g.ho.debtReduced" : "f2g.ho.debtNotReduced"),
                                                    h.debtReduced ? Tone::Success : Tone::Neutral, false, true);
                        // The label sent with the row is preferred; without one the text is
                        // derived from the row's own policy, not from the policy in the banner,
                        // which may differ.
                        pill->setToolTip(h.debtPolicyLabel.isEmpty() ? handoverPolicyText(h.debtPolicy)
                                                                     : h.debtPolicyLabel);
                        pill->setObjectName(QStringLiteral("ho-debt-") + QString::number(h.id));
                        return handoverLeft(pill);
                    },
                    // As wide as the page's widest pill: the rest goes to the names.
                    .flex = 0});
    cols.push_back({.title = orv::tr("list.status"),
                    .cell = [](const CashHandover &h) {
                        const HandoverStatusLook look = handoverStatus(h.status);
                        auto *pill = new StatusPill(look.text, look.tone, false, true);
                        // Collects what is known of the decision: the cashbox name, the reject
                        // reason, or both joined by a dot. With neither, the tooltip is empty.
                        QStringList tip;
                        if (h.cashbox && !h.cashbox->name.isEmpty())
                            tip << h.cashbox->name;
                        if (!h.rejectReason.isEmpty())
                            tip << h.rejectReason;
                        pill->setToolTip(tip.join(QStringLiteral(" · ")));
                        pill->setObjectName(QStringLiteral("ho-status-") + QString::number(h.id));
                        return handoverLeft(pill);
                    },
                    .flex = 0});
    // The accept button whole in every language ("Qabul qilish") beside the reject icon: as wide as the
    // page's widest row of actions (none on a page of decided handovers).
    int actionsWidth = 0;
    if (page)
        for (const CashHandover &h : page->rows) {
            // These widgets are built just to be measured. They have no parent, so the unique_ptr
            // must delete them; the cells get their own from a second call of rowActions().
            const std::unique_ptr<QWidget> actions(rowActions(h));
            // The padding counts on both sides of the cell. Taking the maximum lets a row with two
            // buttons set the width for rows that hold only the pill or nothing.
            actionsWidth = std::max(actionsWidth, actions->sizeHint().width() + 2 * OrvTableBase::kCellPad + 2);
        }
    // The cell must build the same widgets that were measured above, or the width no longer fits.
    // That is why both go through rowActions() under the same acceptance right.
    cols.push_back({.title = QString(),
                    .cell = [this](const CashHandover &h) { return rowActions(h); },
                    .width = actionsWidth,
                    .align = kAlignNumeric});
    return cols;
}

// Returns a new widget in every case, empty when there is nothing to do, so that the cell and the
// measuring loop need no null check. The caller owns it.
QWidget *CashHandoversScreen::rowActions(const CashHandover &handover)
{
    auto *box = new QWidget;
    // Compares the exact text, so a status unknown to handoverStatus() shows the waiting pill but
    // gets no buttons.
    if (handover.status != u"pending" || !effectiveCanAccept())
        return box;
    auto *row = lay::row(box, Space::kS);
    row->addStretch(1);
    const QString id = QString::number(handover.id);
    // One branch makes a temporary, so the whole expression is one; binding it to the const
    // reference keeps it alive until the function returns.
    const std::optional<UserInfo> &me =
        m_services.session ? m_services.session->user() : std::optional<UserInfo>();
    // The employee who holds the cash gets a note in place of both buttons, so the handover cannot
    // be accepted or rejected from here by its own holder.
    if (me && handover.holder && handover.holder->id == me->id) {
        auto *self = new StatusPill(orv::tr("f2g.ho.self"), Tone::Neutral, false, true);
        self->setToolTip(orv::tr("f2g.ho.selfHint"));
        self->setObjectName(QStringLiteral("ho-self-") + id);
        row->addWidget(self, 0, Qt::AlignVCenter);
        return box;
    }
    // The buttons may be pressed long after this call, when the referenced row could be gone, so
    // their callbacks carry a copy.
    const CashHandover copy = handover;
    // Reject as an icon with its name in the tooltip: with the wide rail the row has room for the
    // accept button whole only beside a narrow reject.
    row->addWidget(new IconBtn(Glyph::Block, orv::tr("f2g.ho.reject"),
                               {.outlined = true,
                                .key = QStringLiteral("ho-reject-") + id,
                                .onPressed = [this, copy] { reject(copy); }}),
                   0, Qt::AlignVCenter);
    row->addWidget(Btn::secondary(orv::tr("f2g.ho.accept"), {.dense = true,
                                                             .icon = Glyph::PointOfSale,
                                                             .key = QStringLiteral("ho-accept-") + id,
                                                             .onPressed = [this, copy] { accept(copy); }}));
    return box;
}

// Builds the panel above the rows: the holders at the left come from the rows of this page, the
// total at the right from the answer's meta. The two can differ, for instance with 40 handovers
// waiting and 25 rows on the page.
QWidget *CashHandoversScreen::summary(const Paged<CashHandover> *page) const
{
    auto *inner = new QWidget;
    auto *row = lay::row(inner, 14);
    row->addWidget(new IconBadge(Glyph::Person, Tone::Warning, 34), 0, Qt::AlignTop);

    auto *middle = new QWidget;
    auto *middleColumn = lay::column(middle, Space::kM);
    const HandoverListMeta meta = page ? handoverListMeta(page->meta) : HandoverListMeta();
    const std::vector<PendingHolder> holders = page ? pendingByEmployee(page->rows) : std::vector<PendingHolder>();
    // "Nothing waiting" only when the total at the right does not count waiting cash: a page of decided
    // handovers holds none of the waiting ones, and must not say none wait.
    const bool pendingElsewhere = meta.pendingAmount && meta.pendingAmount->isPositive();
    // Three outcomes: no holders and no positive total gives the "none" text, holders give chips,
    // and no holders with a positive total leaves the middle empty.
    if (holders.empty() && !pendingElsewhere) {
        auto *none = new PlainLabel(orv::tr("f2g.ho.nonePending"), Tx::bodyMuted());
        none->setObjectName(QStringLiteral("ho-none-pending"));
        middleColumn->addWidget(none);
    } else if (!holders.empty()) {
        middleColumn->addWidget(new PlainLabel(orv::tr("f2g.ho.byEmployee"), Tx::bodyStrong()));
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 10, 6);
        int n = 0;
        for (const PendingHolder &h : holders) {
            // Reads like "Ann: 300 000 soʻm (2)", the number in brackets being her handovers on
            // this page.
            auto *chip = new StatusPill(oneLine(h.name) + QStringLiteral(": ") + Fmt::amount(h.total) + u' ' +
                                            Fmt::currency() + QStringLiteral(" (") + QString::number(h.count) +
                                            u')',
                                        Tone::Warning);
            // Numbered in the sorted order, so ho-chip-0 is the holder with the largest total and
            // not a fixed person.
            chip->setObjectName(QStringLiteral("ho-chip-") + QString::number(n++));
            flow->addWidget(chip);
        }
        middleColumn->addWidget(chips);
    }
    row->addWidget(middle, 1);

    // Without a parsed amount the right side is left out altogether. A missing count alone only
    // puts a dash in the label.
    if (meta.pendingAmount) {
        auto *right = new QWidget;
        auto *rightColumn = lay::column(right, Space::kXs);
        auto *label = new PlainLabel(orv::tr("f2g.ho.pendingTotal", {{"n", meta.pendingCount.value_or(QStringLiteral("—"))}}),
                                     Tx::caption());
        label->setAlignment(Qt::AlignRight);
        label->setWordWrap(false);
        rightColumn->addWidget(label);
        auto *total = new MoneyText(*meta.pendingAmount, {.style = Tx::moneyStrong(), .currency = true});
        total->setObjectName(QStringLiteral("ho-pending-total"));
        rightColumn->addWidget(total, 0, Qt::AlignRight);
        row->addWidget(right, 0, Qt::AlignTop);
    }
    auto *panel = new Panel(inner, QMargins(16, 14, 16, 14));
    panel->setObjectName(QStringLiteral("ho-by-employee"));
    return panel;
}

// A button callback cannot wait for a coroutine, so it is handed to spawn() and this returns at
// once. The accept and reject handlers do the same.
void CashHandoversScreen::record()
{
    spawn(runRecord(), "record a cash handover");
}

void CashHandoversScreen::accept(const CashHandover &handover)
{
    spawn(runAccept(handover), "accept a cash handover");
}

void CashHandoversScreen::reject(const CashHandover &handover)
{
    spawn(runReject(handover), "reject a cash handover");
}

QCoro::Task<> CashHandoversScreen::runRecord()
{
    // The screen may be destroyed while the dialog is open. The guarded pointer turns null then,
    // and both the callback and the code after the wait test it before touching a member.
    QPointer<CashHandoversScreen> self(this);
    auto recording = showHandoverRecordDialog(this, m_services, [self] {
        if (self)
            spawn(self->m_controller.refresh(), "reload the handovers after a held write");
    });
    const std::optional<CashHandover> created = co_await std::move(recording);
    // Nothing created covers both a cancelled form and a write queued for approval. No toast is
    // due here, and a list change after a held write is handled by the callback above.
    if (!self || !created)
        co_return;
    Toast::show(this, orv::tr("f2g.ho.recorded", {{"sum", Fmt::som(created->amount)}}));
    co_await m_controller.refresh();
}

// Takes the handover by value because the coroutine outlives the call that started it; a reference
// could dangle after the first wait.
QCoro::Task<> CashHandoversScreen::runAccept(CashHandover handover)
{
    QPointer<CashHandoversScreen> self(this);
    auto accepting = showHandoverAcceptDialog(this, m_services, std::move(handover), [self] {
        if (self)
            spawn(self->m_controller.refresh(), "reload the handovers after a held write");
    });
    const std::optional<CashHandover> accepted = co_await std::move(accepting);
    if (!self || !accepted)
        co_return;
    // Names the counted sum when the answer carries one, else the recorded amount.
    Toast::show(this, orv::tr("f2g.ho.acceptedToast", {{"sum", Fmt::som(accepted->counted.value_or(accepted->amount))}}));
    co_await m_controller.refresh();
}

QCoro::Task<> CashHandoversScreen::runReject(CashHandover handover)
{
    QPointer<CashHandoversScreen> self(this);
    // Created at the first rejection and then kept for the screen's life, because a repeated
    // attempt after an unclear end depends on what this object remembers. A fresh one for each
    // call would lose that.
    if (!m_rejects)
        m_rejects = new KeyedWrite(m_services, this);
    // After an unclear end the rejection goes again with the reason that went, without asking.
    QPointer<KeyedWrite> write(m_rejects);
    // The id makes the subject distinct per handover, so a reason remembered for handover 7 is not
    // reused for handover 8.
    const QString subject = QStringLiteral("ho-reject:") + QString::number(handover.id);
    auto asking = reasonFor(write, this, subject, orv::tr("f2g.ho.rejectTitle", {{"number", handover.number}}),
                            orv::tr("f2g.ho.rejectText"), orv::tr("f2g.ho.reject"), true);
    const std::optional<QString> reason = co_await std::move(asking);
    // The writer is tested besides the screen, since m_rejects is used again below and must not be
    // reached after its deletion.
    if (!self || !reason || !write)
        co_return;
    // The server keeps no longer reason: say so here instead of sending what it must refuse.
    if (const std::optional<QString> tooLong = opsTextTooLong(*reason)) {
        Toast::show(this, *tooLong, Tone::Danger);
        // Leaves before anything is sent, so nothing has changed on the server and no refresh is
        // needed.
        co_return;
    }
    OrvApi *api = m_services.api;
    const qint64 id = handover.id;
    const QString why = *reason;
    // The payload combines subject and reason, and the request callback receives its key from the
    // writer. The callback holds copies of the api pointer, id and reason, not references to this
    // coroutine's locals.
    auto rejecting = m_rejects->send(reasonPayload(subject, why),
                                     [api, id, why](WriteKey key) { return api->rejectHandover(id, std::move(key), why); });
    const WriteAnswer<CashHandover> answer = co_await std::move(rejecting);
    if (!self)
        co_return;
    // Only a finished write gets the success toast; the answer itself reports any other end.
    if (answer.end == WriteEnd::Done)
        Toast::show(this, orv::tr("f2g.ho.rejectedToast"));
    else
        answer.report(this);
    // Runs after a failed or unclear end too: the handover may have been decided meanwhile, and
    // the row should show its present state.
    co_await m_controller.refresh();
}

QWidget *makeCashHandoversScreen(Services &services, ShellController *)
{
    // Created without a parent, so the caller has to place it in a widget tree or delete it.
    return new CashHandoversScreen(services);
}

} // namespace orv
