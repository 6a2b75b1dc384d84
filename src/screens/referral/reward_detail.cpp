/*
 * Shows one referral reward with its calculation, basis, policy and history, and runs the actions
 * the user may take on it. Loads go through m_view and are repeated by reloadReward(); decisions
 * go through m_decideWrite and end in run(), while payouts use m_settleWrite. A payout passes from
 * settle() to runSettle(), which opens SettleRewardDialog; its submit() checks the input, send()
 * sends it, and tellSettled() brings the outcome back to the page. A payout without a clear answer
 * is kept as SettleArgs in m_held, so the next dialog opens with the same contents. Coroutines
 * test a QPointer after their waits, because page or dialog may be gone by then.
 */
#include "screens/referral/reward_detail.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/pack/pack_page.h"
#include "screens/pack/pack_parts.h"
#include "theme/metrics.h"
#include "widgets/layout_kit.h"
#include "widgets/titled_card.h"
#include "screens/referral/referral_rules.h"
#include "session/pending_command.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/phone_confirm_screen.h"
#include "shell/shell_glyphs.h"
#include "shell/shell_scope.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/error_text.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/flow_layout.h"
#include "widgets/info_banner.h"
#include "widgets/key_value.h"
#include "widgets/list/cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/money_text.h"
#include "widgets/page_header.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QCoro/QCoroTimer>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

namespace {

// Without a session the gates are worked out from default capabilities. actions() asks anew at
// each build, so a reload of the reward also picks up changed rights.
ReferralGates detailGates(const Services &services)
{
    return ReferralGates::of(services.session ? services.session->caps() : Capabilities());
}

// A free coroutine that takes the API pointer and the id by value, so a running load does not
// reach into the page.
QCoro::Task<ReferralRewardRow> loadReward(OrvApi *api, qint64 id)
{
    auto task = api->referralReward(id);
    ReferralRewardRow row = co_await std::move(task);
    co_return row;
}

// The fixed width makes the pairs line up in columns when pairGroup() wraps them over several
// lines.
KeyValue *rewardPair(const QString &label, const QString &value)
{
    auto *kv = new KeyValue(label, value);
    kv->setFixedWidth(190);
    return kv;
}

QWidget *pairGroup(const std::vector<KeyValue *> &pairs)
{
    auto *box = new QWidget;
    auto *flow = new FlowLayout(box, 28, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (KeyValue *kv : pairs)
        flow->addWidget(kv);
    return box;
}

// A missing amount is drawn as a dash, so it cannot be mistaken for an amount of zero.
QString somOr(const std::optional<Money> &m)
{
    return m ? Fmt::som(*m) : QStringLiteral("—");
}

QString yesNo(bool v)
{
    return v ? orv::tr("ref.yes") : orv::tr("ref.no");
}

// One compact line of a list inside a card: its mark, the text, the amount at the right.
QWidget *cardLine(ShellGlyph mark, const QString &text, const Money &amount, bool isSigned)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, Space::kXxs, 0, Space::kXxs);
    line->setSpacing(Space::kM);
    line->addWidget(new ShellGlyphView(mark, Pal::muted(), 18));
    auto *label = new PlainLabel(oneLine(text), Tx::body());
    line->addWidget(label, 1);
    // One flag drives both the sign and the colour: a signed amount is coloured too, a plain one
    // is neither.
    line->addWidget(
        new MoneyText(amount, {.style = Tx::money(), .isSigned = isSigned, .colorize = isSigned}));
    return row;
}

// An amount that cannot be read becomes a default Money instead of an exception, so one bad entry
// does not keep the whole page from being built.
Money jsonAmount(const Json &object, const char *key)
{
    try {
        return moneyFromJson(jr::at(object, key));
    } catch (const std::exception &) {
        return Money();
    }
}

// Builds the request both for the payload a payout is held under and for the command's arguments.
// settleOfPayload() reads the same field names back, so a renamed field must change in both
// places, and payouts held under the old name would no longer be read in full.
Json settleRequest(qint64 id, const SettleArgs &a)
{
    return Json{{"id", id},
                {"account", a.accountKey.toStdString()},
                {"amount", a.amount.toStdString()},
                {"comment", a.comment.toStdString()}};
}

// The payload is the whole request: a held payout is named by everything the server receives.
QString settlePayload(qint64 id, const SettleArgs &a)
{
    return requestPayload(QStringLiteral("referral.settle"), settleRequest(id, a));
}

// The payout a held payload of this reward carries, none for another reward's or an unreadable one.
std::optional<SettleArgs> settleOfPayload(qint64 id, const QString &payload)
{
    // Parsing runs with exceptions off: broken text gives a discarded value, which is not an
    // object and so ends in none.
    const Json whole = Json::parse(payload.toStdString(), nullptr, false);
    if (!whole.is_object() || !whole.contains("request"))
        return std::nullopt;
    const Json &request = whole.at("request");
    // A held payout for reward 12 gives none when asked for reward 15, so its amount and account
    // cannot slip into the wrong dialog. A request without an id is read as 0 and fails the same
    // test for a real reward.
    if (!request.is_object() || jr::i(jr::at(request, "id"), 0) != id)
        return std::nullopt;
    // The values are matched by position: amount, account key, comment. submit() fills SettleArgs
    // in the same order, which differs from the order of the fields in settleRequest().
    return SettleArgs{jr::s(jr::at(request, "amount")), jr::s(jr::at(request, "account")),
                      jr::s(jr::at(request, "comment"))};
}

} // namespace


// With a held payout the dialog opens on what was sent before; without one it proposes the whole
// remaining amount. The write belongs to the page and is shared by the dialogs it opens, so a lock
// left by an earlier payout still holds here. Without a session there are no drafts to pass on.
SettleRewardDialog::SettleRewardDialog(QWidget *context, Services &services, KeyedWrite *write,
                                       ReferralRewardRow reward, std::vector<Account> accounts,
                                       std::optional<SettleArgs> held)
    : GuardedDialog(context, orv::tr("ref.act.settle.title"),
                    services.session ? &services.session->drafts() : nullptr,
                    QStringLiteral("referral.settle"))
    , m_services(services)
    , m_write(write)
    , m_reward(std::move(reward))
{
    setObjectName(QStringLiteral("settle-dialog"));
    // The picker's height below is asked for at 560 - 48 = 512, so this width and that sum must
    // change together.
    setFixedWidth(560);
    const QString max = orv::tr("ref.act.settle.max", {{"amount", Fmt::som(m_reward.remainingAmount)}});
    m_amount = new MoneyField({.onChanged = [this](const QString &) { dirt().mark(); }, .autofocus = true});
    m_amount->setObjectName(QStringLiteral("settle-amount"));
    // The held amount goes before the remaining one: with 500 remaining and a held payout of 200,
    // the field opens with 200.
    m_amount->setText(held ? Fmt::amount(Money::parse(held->amount)) : Fmt::amount(m_reward.remainingAmount));
    m_amountBox = new FieldBox(orv::tr("ref.act.settle.amount"), m_amount, true, std::nullopt, max);
    content()->addWidget(m_amountBox);

    // Must come before the picker is made, since the picker takes m_account as its first
    // selection. The key is the one submit() wrote with key().
    if (held)
        m_account = AccountRef::parseKey(held->accountKey);
    m_picker =
        new AccountPicker(std::move(accounts), m_account, [this](const Account &a) { chooseAccount(a); });
    m_picker->setObjectName(QStringLiteral("settle-account"));
    // The dialog's layout does not ask a flowing picker for its height at the dialog's width: every
    // row of accounts must show.
    m_picker->setMinimumHeight(m_picker->heightForWidth(560 - 48));
    content()->addWidget(new FieldBox(orv::tr("ref.act.settle.account"), m_picker, true));

    m_comment = packText({.hint = orv::tr("b.optional"), .key = QStringLiteral("settle-comment")});
    m_comment->setObjectName(QStringLiteral("settle-comment-box"));
    if (held)
        m_comment->setText(held->comment);
    connect(m_comment, &PackTextField::edited, this, [this] { dirt().mark(); });
    content()->addWidget(new FieldBox(orv::tr("ref.act.settle.comment"), m_comment));

    m_error = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_error->setObjectName(QStringLiteral("settle-error"));
    m_error->hide();
    content()->addWidget(m_error);
    // Nothing has been sent from this dialog yet, so a report is made up just to borrow the text
    // for a held payout. The user sees from the start that an earlier payout is still open.
    if (held) {
        m_held = held;
        WriteReport waiting;
        waiting.end = WriteEnd::Held;
        m_error->setText(waiting.text());
        m_error->show();
    }

    addAction(Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("settle-cancel"),
                                                     .onPressed = [this] { closeGuarded(); }}));
    m_submit = Btn::primary(orv::tr("ref.act.settle"),
                            {.key = QStringLiteral("settle-submit"), .onPressed = [this] { submit(); }});
    addAction(m_submit);
    if (m_write) {
        // Busy and locked are states of the write, not of the dialog, so the controls are set
        // again each time it reports a change.
        connect(m_write, &KeyedWrite::changed, this, [this] { sync(); });
        // The check found the slow payout booked: it is done, and this dialog never sends it again.
        connect(m_write, &KeyedWrite::settled, this, [this](bool carriedOut) {
            // If the check found that the payout was not carried out, the dialog stays usable and
            // this handler changes nothing.
            if (!carriedOut)
                return;
            // Nothing sets this back to false: from here on submit() returns at once and sync()
            // keeps the button disabled for the life of the dialog.
            m_booked = true;
            m_held.reset();
            m_error->setText(orv::tr("pending.done"));
            m_error->show();
            sync();
        });
    }
    // The write may already be locked by a payout from an earlier dialog or page, so the controls
    // take its state before the user can type.
    sync();
}

QString SettleRewardDialog::errorText() const
{
    // isHidden() tells whether the banner itself was hidden, while isVisible() would also be false
    // as long as the dialog is not on screen. The text of a held payout can therefore be read
    // before the dialog is shown.
    return m_error->isHidden() ? QString() : m_error->text();
}

// Brings the controls in line with m_write and m_booked. A lock closes the inputs but leaves the
// submit button enabled, because sending the same payout again is the way on; a booked payout
// disables the button. Without a write nothing counts as busy or locked.
void SettleRewardDialog::sync()
{
    const bool busy = m_write && m_write->isBusy();
    const bool locked = m_write && m_write->inputsLocked();
    m_submit->setBusy(busy);
    m_submit->setEnabled(!m_booked);
    // After a lost answer only the same payout may go again: the inputs stay as they were sent.
    m_amount->setEnabled(!locked);
    m_picker->setEnabled(!locked);
    m_comment->setEnabled(!locked);
}

void SettleRewardDialog::chooseAccount(const Account &account)
{
    // A choice that arrives while the inputs are locked is dropped, so m_account stays the account
    // the payout was sent with.
    if (m_write && m_write->inputsLocked())
        return;
    m_account = account.ref;
    m_picker->setSelected(account.ref);
    m_picker->setError(false);
    dirt().mark();
}

void SettleRewardDialog::submit()
{
    // A second press during a send, or one after the payout was found booked, ends here before the
    // input is looked at.
    if (!m_write || m_write->isBusy() || m_booked)
        return;
    // The typed text is measured against the remaining amount of the row the dialog was opened
    // with. None means the amount is not accepted; the field then names the maximum, and the
    // account is not checked until the amount passes.
    const std::optional<Money> amount = acceptedSettleAmount(m_amount->text(), m_reward.remainingAmount);
    if (!amount) {
        m_amountBox->setError(
            orv::tr("ref.act.settle.max", {{"amount", Fmt::som(m_reward.remainingAmount)}}));
        m_amount->setError(true);
        return;
    }
    m_amountBox->setError(std::nullopt);
    m_amount->setError(false);
    if (!m_account) {
        m_picker->setError(true);
        return;
    }
    // The amount goes on in its decimal form and not as typed, and the comment without outer
    // spaces. Entries that differ just in such spacing therefore give the same payload.
    SettleArgs args{amount->toDecimalString(), m_account->key(), m_comment->text().trimmed()};
    spawn(send(std::move(args)), "pay out a referral reward");
}

// Sends one payout and sorts its end into three paths: a skipped write changes nothing, an
// accepted one closes the dialog, and the rest leave it open with a text. The arguments come by
// value, because they are needed again after the wait.
QCoro::Task<> SettleRewardDialog::send(SettleArgs args)
{
    QPointer<SettleRewardDialog> self(this);
    OrvApi *api = m_services.api;
    const qint64 id = m_reward.id;
    PendingCommand command;
    command.op = QStringLiteral("referral.settle");
    command.title = orv::tr("ref.act.settle.title") + QStringLiteral(" · ") +
                    orv::tr("ref.card.title", {{"id", QString::number(id)}});
    command.amount = Money::parse(args.amount);
    // Made by the same function as the payload below, so the stored command and the held payout
    // describe the same request.
    command.args = settleRequest(id, args);
    // The call holds copies of what it needs and not the dialog; the write supplies the key when
    // it runs the call.
    auto call = [api, id, args](WriteKey key) {
        return api->settleReferralReward(id, args.accountKey, args.amount, args.comment, std::move(key));
    };
    auto sending = m_write->send(settlePayload(id, args), std::move(call), std::move(command));
    // Sets the controls again once the payout has been handed to the write, before the wait for
    // its answer begins.
    sync();
    const WriteAnswer<ReferralRewardRow> answer = co_await std::move(sending);
    // A skipped write leaves the report, the held payout and the banner as they were, and the page
    // hears no sendEnded().
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    // Keeps just the report part of the answer; the returned reward row is dropped, as the page
    // loads its own.
    m_report = static_cast<const WriteReport &>(answer);
    // tellSettled() needs both the report and these arguments: without m_sent it tells the user
    // nothing.
    if (answer.sent())
        m_sent = args;
    // In these three ends the dialog has done its part, even if an approval or a phone
    // confirmation is still to come. m_held is emptied before the signal because tellSettled()
    // copies it from there; in the other order the page would offer a finished payout again.
    if (answer.end == WriteEnd::Done || answer.end == WriteEnd::Approval ||
        answer.end == WriteEnd::PhoneConfirm) {
        m_held.reset();
        // The page's slot runs inside this emit. While the dialog is still visible the slot does
        // nothing, and runSettle() tells the outcome after closeSaved(). If the user closed the
        // dialog earlier, the slot tells it right here. self is tested again, as a slot may lead
        // to the dialog's end.
        Q_EMIT sendEnded();
        if (self)
            closeSaved(QDialog::Accepted);
        co_return;
    }
    // After an unclear end the payout may have been booked, so its arguments are kept for another
    // try with the same contents. A refusal settles the matter and frees the next try to differ.
    // Other ends leave m_held as it was.
    if (answer.end == WriteEnd::Unclear)
        m_held = args;
    else if (answer.end == WriteEnd::Refused)
        m_held.reset();
    Q_EMIT sendEnded();
    if (!self)
        co_return;
    // The server still works on the payout: no failure, and the page follows it.
    const QString text = answer.text();
    // An empty text hides the banner, so a message from an earlier try does not linger.
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    sync();
}

// Payouts and decisions have a write of their own, and just the payout's gets a scope, named after
// the reward: "referral.settle:42" for reward 42. Two rewards thus do not share a held payout.
RewardDetailScreen::RewardDetailScreen(Services &services, qint64 id, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_id(id)
    , m_settleWrite(new KeyedWrite(services, this))
    , m_decideWrite(new KeyedWrite(services, this))
{
    // The payout of this reward is held beyond the page: a page opened after a lost answer sends the
    // same payout under the key it first went with.
    m_settleWrite->setScope(QStringLiteral("referral.settle:") + QString::number(id));
    // The flag is ignored on purpose: whether the payout was booked or not, its fate is now known,
    // so there is nothing left to hold and the reward is loaded again.
    connect(m_settleWrite, &KeyedWrite::settled, this, [this](bool) {
        // The status check ended a payout the server had been slow with: show what it did.
        m_held.reset();
        reloadReward();
    });
    setObjectName(QStringLiteral("reward-detail"));
    auto *column = lay::column(this);
    OrvApi *api = services.api;
    m_view = new AsyncView<ReferralRewardRow>(
        [api, id] { return loadReward(api, id); },
        [this](const ReferralRewardRow &r, std::function<void()>) { return build(r); }, {.reloadKey = 0});
    m_view->setObjectName(QStringLiteral("reward-view"));
    column->addWidget(m_view, 1);
}

RewardDetailScreen::~RewardDetailScreen() = default;

// m_busy is kept beside the buttons because a reload may replace them while a write runs;
// actions() gives new ones the same state. The entries are QPointers, so a button deleted with an
// older build is passed over.
void RewardDetailScreen::setBusy(bool busy)
{
    m_busy = busy;
    for (const QPointer<Btn> &b : m_buttons)
        if (b)
            b->setBusy(busy);
}

// Raising the number gives the view a key it has not had before, so two reloads in a row do not
// look like one.
void RewardDetailScreen::reloadReward()
{
    ++m_reload;
    m_view->setReloadKey(m_reload);
}

// Makes the header buttons from two things, the user's rights and the state of the row.
// Recalculation needs only the approve right; rejecting, approving and reversing also need the row
// to allow it. m_buttons is emptied first, as its entries belong to the build being replaced.
std::vector<QWidget *> RewardDetailScreen::actions(const ReferralRewardRow &r)
{
    const ReferralGates gates = detailGates(m_services);
    std::vector<QWidget *> actions;
    m_buttons.clear();
    const auto add = [&](Btn *b) {
        b->setBusy(m_busy);
        actions.push_back(b);
        m_buttons.emplace_back(b);
    };
    if (gates.approve) {
        add(Btn::secondary(orv::tr("ref.act.recalc"), {.icon = Glyph::Refresh,
                                                       .key = QStringLiteral("reward-recalc"),
                                                       .onPressed = [this] { recalculate(); }}));
        if (r.canReject())
            add(Btn::danger(orv::tr("ref.act.reject"), {.icon = Glyph::Close,
                                                        .key = QStringLiteral("reward-reject"),
                                                        .onPressed = [this] { reject(); }}));
        if (r.canApprove())
            add(Btn::primary(orv::tr("ref.act.approve"), {.icon = Glyph::Check,
                                                          .key = QStringLiteral("reward-approve"),
                                                          .onPressed = [this] { approve(); }}));
        if (r.canReverse())
            add(Btn::secondary(orv::tr("ref.act.reverse"), {.icon = Glyph::History,
                                                            .key = QStringLiteral("reward-reverse"),
                                                            .onPressed = [this] { reverse(); }}));
    }
    // Paying out has a right of its own, apart from approving. A payroll bonus gets no button here
    // even if the row could be settled; cards() shows a note that it goes through payroll instead.
    if (gates.settle && r.canSettle() && r.mode != ReferralMode::PayrollBonus)
        add(Btn::primary(orv::tr("ref.act.settle"), {.icon = Glyph::Wallet,
                                                     .key = QStringLiteral("reward-settle"),
                                                     .onPressed = [this] { settle(); }}));
    return actions;
}

QWidget *RewardDetailScreen::build(const ReferralRewardRow &r)
{
    auto *pill = new StatusPill(oneLine(rewardStatusText(r)), rewardTone(r.status), true);
    pill->setObjectName(QStringLiteral("reward-status"));
    // Stays null for a reward that needs no reconciliation, and the page is then built without a
    // banner.
    InfoBanner *banner = nullptr;
    if (r.reconciliationRequired) {
        banner = new InfoBanner(orv::tr("ref.card.reconciliation"), Tone::Danger, Glyph::WarningTriangle);
        banner->setObjectName(QStringLiteral("reward-reconciliation"));
    }
    const QStringList subtitle{oneLine(r.referrerName), oneLine(readableText(r.customerName)), modeText(r.mode)};
    return new PackPage({.title = orv::tr("ref.card.title", {{"id", QString::number(r.id)}}),
                        .subtitle = subtitle.join(QStringLiteral(" · ")),
                        .actions = actions(r),
                        .pill = pill,
                        .top = banner,
                        .body = cards(r)});
}

// Builds the body from top to bottom: calculation, basis beside policy, history, then allocations
// and payroll components if the row has them. Optional values of the basis are left out when
// missing, while a missing approved amount keeps its place as a dash.
QWidget *RewardDetailScreen::cards(const ReferralRewardRow &r)
{
    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kL);

    // The calculation.
    auto *formulaBox = new QWidget;
    auto *formulaColumn = lay::column(formulaBox, Space::kL);
    // A formula that is missing and one that is empty both show as a dash.
    auto *formula = new PlainLabel(r.formula && !r.formula->isEmpty() ? readableText(*r.formula) : QStringLiteral("—"),
                                   Tx::tnum(Tx::bodyStrong()));
    formula->setObjectName(QStringLiteral("reward-formula"));
    formula->setWordWrap(true);
    formulaColumn->addWidget(formula);
    std::vector<KeyValue *> amounts{
        rewardPair(orv::tr("ref.card.target"), Fmt::som(r.targetAmount)),
        rewardPair(orv::tr("ref.card.entitlement"), Fmt::som(r.entitlementAmount)),
        rewardPair(orv::tr("ref.card.approved"), somOr(r.approvedAmount)),
        rewardPair(orv::tr("ref.card.paid"), Fmt::som(r.paidAmount)),
        rewardPair(orv::tr("ref.card.reversed"), Fmt::som(r.reversedAmount)),
        rewardPair(orv::tr("ref.card.remaining"), Fmt::som(r.remainingAmount)),
        rewardPair(orv::tr("ref.card.revision"), QString::number(r.calcRevision)),
        rewardPair(orv::tr("ref.col.settlement"), settlementText(r.settlementStatus))};
    if (r.payrollMonth)
        amounts.push_back(rewardPair(orv::tr("ref.card.payrollMonth"), *r.payrollMonth));
    formulaColumn->addWidget(pairGroup(amounts));
    if (r.mode == ReferralMode::PayrollBonus) {
        auto *note = new PlainLabel(orv::tr("ref.act.settle.viaPayroll"), Tx::bodyMuted());
        note->setObjectName(QStringLiteral("reward-via-payroll"));
        formulaColumn->addWidget(note);
    }
    column->addWidget(new TitledCard(orv::tr("ref.card.formula"), formulaBox));

    // The basis and the policy, side by side.
    std::vector<KeyValue *> basis;
    if (r.orderNumber)
        basis.push_back(rewardPair(orv::tr("ref.col.order"), *r.orderNumber));
    if (r.orderTotal)
        basis.push_back(rewardPair(orv::tr("ref.card.orderTotal"), Fmt::som(*r.orderTotal)));
    if (r.collected)
        basis.push_back(rewardPair(orv::tr("ref.card.collected"), Fmt::som(*r.collected)));
    if (r.delivered)
        basis.push_back(rewardPair(orv::tr("ref.card.delivered"), yesNo(*r.delivered)));
    // The type is tested before get<bool>(), which throws on a value of another type. A missing or
    // odd value just leaves the pair out.
    if (const Json &costFinal = jr::at(r.basis, "cost_final"); costFinal.is_boolean())
        basis.push_back(rewardPair(orv::tr("ref.card.costFinal"), yesNo(costFinal.get<bool>())));
    if (r.basisAmount)
        basis.push_back(rewardPair(orv::tr("ref.card.basis"), Fmt::som(*r.basisAmount)));
    // The rate is text already, so "5" becomes "5%" without any rounding.
    if (r.rate)
        basis.push_back(rewardPair(orv::tr("ref.card.rate"), *r.rate + u'%'));
    auto *basisCard = new TitledCard(orv::tr("ref.card.basis"), pairGroup(basis));
    basisCard->setObjectName(QStringLiteral("reward-basis"));

    // Eligibility, pro rata and cap are read from the snapshot the reward carries, while name,
    // version and mode come from the row itself.
    const Json &snap = r.policySnapshot;
    // Pro rata reads yes for a JSON true alone: false, a missing field or the text "true" all show
    // as no.
    std::vector<KeyValue *> policy{
        rewardPair(orv::tr("ref.p.col.name"),
                   orv::tr("ref.card.policy.v", {{"name", r.policyName.value_or(QStringLiteral("—"))},
                                                 {"v", QString::number(r.policyVersion)}})),
        rewardPair(orv::tr("ref.mode"), modeText(r.mode)),
        rewardPair(orv::tr("ref.p.f.eligibility"), eligibilityText(jr::s(jr::at(snap, "eligibility")))),
        rewardPair(orv::tr("ref.p.f.prorata"), yesNo(jr::at(snap, "pro_rata") == Json(true)))};
    // No cap means no line. A cap that cannot be read is left out as well, rather than shown as
    // some default amount, which would read as a real limit.
    if (const Json &cap = jr::at(snap, "cap_amount"); !cap.is_null()) {
        try {
            policy.push_back(rewardPair(orv::tr("ref.p.f.cap"), Fmt::som(moneyFromJson(cap))));
        } catch (const std::exception &) {
        }
    }
    auto *policyCard = new TitledCard(orv::tr("ref.card.policy"), pairGroup(policy));
    auto *pairRow = new QHBoxLayout;
    pairRow->setSpacing(Space::kL);
    // Equal stretch gives both cards the same share of the width, however many pairs each holds.
    pairRow->addWidget(basisCard, 1);
    pairRow->addWidget(policyCard, 1);
    column->addLayout(pairRow);

    // The history.
    std::vector<Col<ReferralRewardEvent>> cols;
    cols.push_back({.title = orv::tr("ref.n.j.col.date"),
                    .cell =
                        [](const ReferralRewardEvent &e) {
                            return cellText(e.createdAt ? Fmt::dateTime(*e.createdAt) : QStringLiteral("—"),
                                            Tx::tnum(Tx::cell()));
                        },
                    // A date with its time needs the room in every language's figures.
                    .width = 150});
    cols.push_back(
        {.title = orv::tr("ref.col.status"),
         .cell = [](const ReferralRewardEvent &e) { return cellText(oneLine(rewardEventText(e.kind))); },
         .width = 170});
    cols.push_back(
        {.title = orv::tr("ref.card.entitlement"),
         .cell = [](const ReferralRewardEvent &e) { return cellMoney(e.newAmount, {.muted = true}); },
         .width = 130,
         .align = kAlignNumeric});
    // The change is signed and coloured, while the new amount beside it is muted, so the eye goes
    // to what the event did.
    cols.push_back({.title = QStringLiteral("Δ"),
                    .cell =
                        [](const ReferralRewardEvent &e) {
                            return cellMoney(e.delta, {.isSigned = true, .colorize = true});
                        },
                    .width = 120,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("ref.r.note"),
                    .cell =
                        [](const ReferralRewardEvent &e) {
                            // The note is the written reason, else the id of the event behind the
                            // entry, else blank. As above, a reason that is present but empty
                            // still counts as one.
                            return cellMuted(oneLine(e.reason.value_or(e.sourceEventId.value_or(QString()))));
                        },
                    .flex = 3});
    auto *events =
        new OrvTable<ReferralRewardEvent>(std::move(cols), r.events, {.rowHeight = 40, .shrinkWrap = true});
    events->setObjectName(QStringLiteral("reward-events"));
    column->addWidget(new TitledCard(orv::tr("ref.card.events"), events));

    if (!r.allocations.empty()) {
        auto *list = new QWidget;
        auto *lines = lay::column(list, Space::kXs);
        for (const Json &a : r.allocations) {
            // An allocation without a number keeps its line with a dash, so its amount is still
            // listed.
            const Json &number = jr::at(a, "number");
            lines->addWidget(cardLine(ShellGlyph::ReceiptLong,
                                      number.is_null() ? QStringLiteral("—") : jr::textForm(number),
                                      jsonAmount(a, "amount"), false));
        }
        auto *card = new TitledCard(orv::tr("ref.card.allocations"), list);
        card->setObjectName(QStringLiteral("reward-allocations"));
        column->addWidget(card);
    }
    if (!r.payrollComponents.empty()) {
        auto *list = new QWidget;
        auto *lines = lay::column(list, Space::kXs);
        for (const Json &c : r.payrollComponents) {
            const QString text = QStringList{jr::s(jr::at(c, "period_month")), jr::s(jr::at(c, "kind")),
                                             jr::s(jr::at(c, "status"))}
                                     .join(QStringLiteral(" · "));
            // Drawn with sign and colour, unlike the allocations above, so a component that takes
            // money back stands out from one that pays.
            lines->addWidget(cardLine(ShellGlyph::Badge, text, jsonAmount(c, "amount"), true));
        }
        auto *card = new TitledCard(orv::tr("ref.card.components"), list);
        card->setObjectName(QStringLiteral("reward-components"));
        column->addWidget(card);
    }
    column->addStretch(1);

    auto *scroll = lay::scrollArea(body);
    return scroll;
}

// The common end of recalculation, approval, rejection and reversal: it holds the buttons busy
// during the send, then sorts the answer. The caller has already made the task, so this method
// decides nothing about what is sent.
QCoro::Task<> RewardDetailScreen::run(QCoro::Task<WriteAnswer<ReferralRewardRow>> sending, QString doneText)
{
    QPointer<RewardDetailScreen> self(this);
    setBusy(true);
    const WriteAnswer<ReferralRewardRow> answer = co_await std::move(sending);
    if (!self)
        co_return;
    // Released before the ends are sorted, so a long wait for a phone confirmation below does not
    // keep the buttons busy.
    setBusy(false);
    if (answer.end == WriteEnd::Skipped)
        co_return;
    // A phone confirmation without its details has nothing to follow; it falls through to the
    // report below.
    if (answer.end == WriteEnd::PhoneConfirm && answer.phone) {
        // The decision went through and waits for the owner's phone: follow it, then show what it did.
        auto waiting = awaitPhoneConfirm(this, *answer.phone);
        co_await std::move(waiting);
        if (self)
            reloadReward();
        co_return;
    }
    if (answer.end != WriteEnd::Done) {
        // On a reward the self-approval refusal means the user's own referral or payout, whatever the
        // server wrote of it.
        answer.report(this, {{QStringLiteral("SELF_APPROVAL_FORBIDDEN"), orv::tr("ref.err.self")}});
        // A decision that now waits for an approval may have changed what the page should show, so
        // it is loaded again. After the other ends reported here the page stays as it is.
        if (answer.end == WriteEnd::Approval)
            reloadReward();
        co_return;
    }
    Toast::show(this, doneText);
    reloadReward();
}

// Asks no question and uses m_id, so unlike approve() it does not need a loaded row.
void RewardDetailScreen::recalculate()
{
    if (m_busy)
        return;
    OrvApi *api = m_services.api;
    const qint64 id = m_id;
    auto sending = m_decideWrite->sendOnce([api, id] { return api->recalculateReferralReward(id); });
    spawn(run(std::move(sending), orv::tr("ref.act.recalc.done")), "recalculate a referral reward");
}

void RewardDetailScreen::approve()
{
    if (m_busy || !m_view->hasData())
        return;
    // Passes a copy of the row. If the page reloads while the question is open, the coroutine
    // still works with the figures the user was shown.
    spawn(runApprove(*m_view->data()), "approve a referral reward");
}

QCoro::Task<> RewardDetailScreen::runApprove(ReferralRewardRow reward)
{
    QPointer<RewardDetailScreen> self(this);
    // The question names amount and revision, and the same revision goes out with the request. If
    // the user was asked about revision 3 and the page has since loaded revision 4, the approval
    // still says 3.
    const QString text = orv::tr("ref.act.approve.ask", {{"amount", Fmt::som(reward.entitlementAmount)},
                                                         {"rev", QString::number(reward.calcRevision)}});
    auto asking = confirmDialog(this, orv::tr("ref.act.approve"), text, orv::tr("ref.act.approve"), false);
    const bool yes = co_await std::move(asking);
    // m_busy was tested before the question opened, but another action may have started since, so
    // it is tested once more before sending.
    if (!self || !yes || m_busy)
        co_return;
    OrvApi *api = m_services.api;
    const qint64 id = reward.id;
    const qint64 revision = reward.calcRevision;
    auto sending =
        m_decideWrite->sendOnce([api, id, revision] { return api->approveReferralReward(id, revision); });
    auto running = run(std::move(sending), orv::tr("ref.act.approve.done"));
    co_await std::move(running);
}

void RewardDetailScreen::reject()
{
    if (!m_busy)
        spawn(runReason(false), "reject a referral reward");
}

void RewardDetailScreen::reverse()
{
    if (!m_busy)
        spawn(runReason(true), "reverse a referral reward");
}

// Rejection and reversal share this flow; the flag picks the texts and the API call. A reason is
// required: without one the coroutine ends and nothing is sent.
QCoro::Task<> RewardDetailScreen::runReason(bool reverse)
{
    QPointer<RewardDetailScreen> self(this);
    const QString title = orv::tr(reverse ? "ref.act.reverse" : "ref.act.reject");
    auto asking = reasonDialog(this, title, orv::tr(reverse ? "ref.act.reverse.ask" : "ref.act.reject.ask"),
                               title, true);
    const std::optional<QString> reason = co_await std::move(asking);
    if (!self || !reason || m_busy)
        co_return;
    OrvApi *api = m_services.api;
    const qint64 id = m_id;
    const QString why = *reason;
    // The two lambdas have different types, so a std::function is needed to hold whichever one was
    // picked.
    std::function<QCoro::Task<ReferralRewardRow>()> op;
    if (reverse)
        op = [api, id, why] { return api->reverseReferralReward(id, why); };
    else
        op = [api, id, why] { return api->rejectReferralReward(id, why); };
    auto sending = m_decideWrite->sendOnce(std::move(op));
    auto running = run(std::move(sending), orv::tr(reverse ? "ref.act.reverse.done" : "ref.act.reject.done"));
    co_await std::move(running);
}

void RewardDetailScreen::settle()
{
    // A payout does not set m_busy, which run() uses for decisions, so its own write has to be
    // asked as well. It can still be at work after its dialog was closed.
    if (m_busy || !m_view->hasData() || m_settleWrite->isBusy())
        return;
    spawn(runSettle(*m_view->data()), "pay out a referral reward");
}

// Loads the accounts, opens the dialog and stays with it until the payout's answer is in. The
// dialog belongs to this coroutine's frame, so it must not end while a payout is running.
QCoro::Task<> RewardDetailScreen::runSettle(ReferralRewardRow reward)
{
    QPointer<RewardDetailScreen> self(this);
    OrvApi *api = m_services.api;
    std::vector<Account> cashboxes;
    std::vector<Account> banks;
    std::exception_ptr failure;
    // Cashboxes and banks are loaded one after the other, and if either fails no dialog opens. The
    // exception is carried out of the catch so the test for a deleted page comes before the toast
    // that needs it.
    try {
        auto cash = api->cashboxes();
        cashboxes = co_await std::move(cash);
        if (!self)
            co_return;
        auto bankTask = api->bankAccounts();
        banks = co_await std::move(bankTask);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Without the accounts there is nothing to pay from: say why no dialog opens.
        Toast::error(this, failure);
        co_return;
    }
    // A payout is money out of the account chosen: only an account money can go out of is offered (an
    // archived cashbox, a bank that does not pay are refused by the server); the referral gates already
    // decided that this user pays rewards.
    const Capabilities caps = m_services.session ? m_services.session->caps() : Capabilities();
    std::vector<Account> accounts = selectableAccounts(caps, cashboxes, banks, false, false, true);
    // What this page remembers goes first; the write is asked only if there is nothing. A payload
    // that does not fit this reward gives none, and the dialog then opens as for a new payout.
    if (!m_held) {
        // A payout of this reward whose answer was lost on an earlier page: offer it as it went.
        if (const std::optional<QString> held = m_settleWrite->heldPayload())
            m_held = settleOfPayload(reward.id, *held);
    }
    auto dialog = std::make_unique<SettleRewardDialog>(this, m_services, m_settleWrite, reward,
                                                       std::move(accounts), m_held);
    SettleRewardDialog *shown = dialog.get();
    // Told at the payout's answer itself: a page that waited for the next turn to tell it could go
    // first (the user leaves, a lock closes it), and a payout nobody heard of would be paid again.
    bool told = false;
    // Acts only for a dialog that was closed before its answer came. While it is visible it either
    // stays open for another try or is about to close, and the end of this coroutine tells the
    // outcome.
    connect(shown, &SettleRewardDialog::sendEnded, this, [this, shown, &told] {
        if (shown->isVisible())
            return;
        told = true;
        tellSettled(*shown);
    });
    auto showing = showGuardedDialog(shown);
    co_await std::move(showing);
    // Closed while its payout ran (Escape, a close from outside): the dialog lives until the payout's
    // answer, which it reports above.
    while (self && m_settleWrite->isBusy())
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    // told keeps the outcome from being shown twice, once by the slot and once here.
    if (!self || told)
        co_return;
    tellSettled(*shown);
}

// Takes the held payout over before anything else, even when there is no report. A payout left
// unclear in this dialog is thus what the next settle() offers. After a dialog that was closed
// without sending, the method then returns quietly.
void RewardDetailScreen::tellSettled(const SettleRewardDialog &dialog)
{
    m_held = dialog.held();
    const std::optional<WriteReport> report = dialog.report();
    const std::optional<SettleArgs> sent = dialog.sent();
    if (!report || !sent)
        return;
    // Only a finished or queued payout is followed up here; a refused or unclear one gets no toast
    // from the page.
    if (report->end == WriteEnd::Done) {
        Toast::show(this, orv::tr("ref.act.settle.done", {{"n", sent->amount}}));
        reloadReward();
    } else if (report->end == WriteEnd::Approval || report->end == WriteEnd::PhoneConfirm) {
        // Started on its own because the wait for a phone can be long. The report is passed by
        // value, since the dialog it came from is deleted when runSettle() ends.
        spawn(afterQueued(*report), "follow a queued payout");
    }
}

QCoro::Task<> RewardDetailScreen::afterQueued(WriteReport report)
{
    QPointer<RewardDetailScreen> self(this);
    if (report.end == WriteEnd::PhoneConfirm && report.phone) {
        auto waiting = awaitPhoneConfirm(this, *report.phone);
        co_await std::move(waiting);
    } else {
        report.showApproval(this);
    }
    // Loads the reward again whatever came of the confirmation, so the page shows the state on the
    // server and not an assumed one.
    if (self)
        reloadReward();
}

} // namespace orv
