// The reward page on the demo server: the buttons each state and gate allow, an approve and a partial
// payout, a payout whose answer is lost (same key, paid once, kept as a stored command), a refused and
// a queued payout, and how failures of the other decisions are told.
#include "write_keys.h"
#include "api/api_error.h"
#include "api/demo/demo_feature_state.h"
#include "api/models/capabilities.h"
#include "api/models/referral.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money_input.h"
#include "referral_fixture.h"
#include "screens/keyed_write.h"
#include "screens/pack/pack_parts.h"
#include "screens/referral/reward_detail.h"
#include "session/pending_commands.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/reason_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace reward_detail_test {

using namespace orv;
using namespace orv::test;

class RewardPage : public ReferralDemoTest
{
protected:
    RewardDetailScreen *open(qint64 id)
    {
        showRoot(new QWidget);
        auto *page = new RewardDetailScreen(services, id);
        stack->push(page, QStringLiteral("reward"));
        EXPECT_TRUE(loaded(page));
        return page;
    }

    bool loaded(RewardDetailScreen *page)
    {
        const bool ok = waitUntil([&] { return page->view()->hasData() && !page->view()->isLoading(); });
        settle();
        return ok;
    }

    static QStringList buttons(QWidget *page)
    {
        QStringList out;
        for (Btn *b : page->findChildren<Btn *>())
            if (b->objectName().startsWith(QStringLiteral("reward-")) && b->isVisibleTo(page))
                out << b->objectName();
        out.sort();
        return out;
    }

    // Opens the payout dialog of the page.
    SettleRewardDialog *openSettle(RewardDetailScreen *page)
    {
        click(page, QStringLiteral("reward-settle"));
        return waitDialog<SettleRewardDialog>();
    }

    void pickFirstAccount(SettleRewardDialog *dialog)
    {
        ASSERT_FALSE(dialog->picker()->cards().empty());
        dialog->chooseAccount(dialog->picker()->cards().front()->account());
    }

    // Starts a payout of 20 000 that waits at `slow`, and closes its dialog while it runs (Escape, then
    // yes to the unsaved-input question).
    void startPayoutAndLeaveIt(RewardDetailScreen *page, Gate &slow)
    {
        api.settleGate = &slow;
        SettleRewardDialog *dialog = openSettle(page);
        ASSERT_TRUE(dialog);
        dialog->amountField()->setText(QStringLiteral("20000"));
        pickFirstAccount(dialog);
        dialog->submit();
        ASSERT_TRUE(waitUntil([&] { return slow.waiting() == 1; }));
        QPointer<SettleRewardDialog> shown(dialog);
        dialog->reject();
        settle();
        if (auto *discard = visibleDialog<ConfirmDialog>())
            discard->accept();
        ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));
    }

    std::vector<PendingCommand> stored() { return awaitTask(testStoredCommands(session).all()); }
};

TEST_F(RewardPage, TheButtonsFollowTheRewardsStateAndMode)
{
    // Seeded: 1 calculated, 2 approved and payable, 3 waiting for the final cost, 5 a payroll bonus.
    EXPECT_EQ(buttons(open(1)), (QStringList{"reward-approve", "reward-recalc", "reward-reject"}));
    EXPECT_EQ(buttons(open(2)), (QStringList{"reward-recalc", "reward-reverse", "reward-settle"}));
    EXPECT_EQ(buttons(open(3)), (QStringList{"reward-recalc", "reward-reject"}));
    RewardDetailScreen *bonus = open(5);
    EXPECT_FALSE(buttons(bonus).contains(QStringLiteral("reward-settle")));
    EXPECT_NE(bonus->findChild<QLabel *>(QStringLiteral("reward-via-payroll")), nullptr);
}

TEST_F(RewardPage, TheGatesDecideWhichDecisionsShow)
{
    const Capabilities signedIn = session.caps();
    const struct
    {
        const char *features;
        qint64 reward;
        QStringList expected;
    } cases[] = {
        // Only the right to pay: the approved, payable reward shows the payout alone.
        {R"({"referrals": {"approve": false, "settle": true}})", 2, {"reward-settle"}},
        {R"({"referrals": {"approve": true}})", 2, {"reward-recalc", "reward-reverse"}},
        // A bare feature has no flags: nothing opens.
        {R"({"referrals": true})", 1, {}},
        // No feature at all opens every gate.
        {"{}", 1, {"reward-approve", "reward-recalc", "reward-reject"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.features);
        Capabilities caps = signedIn;
        Json j = Json::object();
        j["features"] = Json::parse(c.features);
        caps.features = Capabilities::fromJson(j).features;
        session.setCaps(caps);
        EXPECT_EQ(buttons(open(c.reward)), c.expected);
    }
}

TEST_F(RewardPage, ApproveThenAPartialPayoutReloadsTheReward)
{
    RewardDetailScreen *page = open(1);
    click(page, QStringLiteral("reward-approve"));
    auto *confirm = waitDialog<ConfirmDialog>();
    ASSERT_TRUE(confirm);
    confirm->accept();
    ASSERT_TRUE(
        waitUntil([&] { return page->view()->data() && page->view()->data()->status == u"approved"; }));
    settle();
    EXPECT_EQ(toastText(), orv::tr("ref.act.approve.done"));
    EXPECT_EQ(buttons(page), (QStringList{"reward-recalc", "reward-reverse", "reward-settle"}));
    const Money remaining = page->view()->data()->remainingAmount;

    SettleRewardDialog *dialog = openSettle(page);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->amountField()->text(), Fmt::amount(remaining));
    // One tiyin too many is refused inside the dialog; nothing is sent.
    dialog->amountField()->setText(Fmt::amount(remaining + Money::parse(QStringLiteral("0.01"))));
    dialog->submit();
    EXPECT_TRUE(dialog->amountBox()->showsError());
    for (const char *bad : {"0", ""}) {
        dialog->amountField()->setText(QString::fromLatin1(bad));
        dialog->submit();
        EXPECT_TRUE(dialog->amountBox()->showsError()) << bad;
    }
    // An accepted amount without an account sends nothing either.
    dialog->amountField()->setText(QStringLiteral("50000"));
    dialog->submit();
    EXPECT_FALSE(dialog->amountBox()->showsError());
    settle();
    EXPECT_TRUE(api.settles.empty());
    EXPECT_TRUE(dialog->isVisible());

    pickFirstAccount(dialog);
    dialog->commentField()->setText(QStringLiteral("  first half  "));
    dialog->submit();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    ASSERT_EQ(api.settles.size(), 1u);
    EXPECT_EQ(api.settles[0].amount, QStringLiteral("50000.00"));
    EXPECT_EQ(api.settles[0].comment, QStringLiteral("first half"));
    EXPECT_FALSE(api.settles[0].key.isEmpty());
    ASSERT_TRUE(waitUntil([&] {
        return page->view()->data() && page->view()->data()->settlementStatus == u"partially_paid" &&
               !page->view()->isLoading();
    }));
    EXPECT_EQ(toastText(), orv::tr("ref.act.settle.done", {{"n", QStringLiteral("50000.00")}}));
    EXPECT_EQ(page->view()->data()->remainingAmount, remaining - Money::som(50000));
    EXPECT_TRUE(stored().empty()) << "a definite answer leaves no stored command";
    settle();
    EXPECT_TRUE(buttons(page).contains(QStringLiteral("reward-settle"))) << "partly paid can be paid again";
}

// A payout is money out of the account chosen: the dialog offers only an account the money can go out of,
// never an archived cashbox, which the server refuses to pay from.
TEST_F(RewardPage, APayoutOffersOnlyAccountsMoneyCanGoOutOf)
{
    const std::vector<Account> boxes = awaitTask(api.cashboxes());
    ASSERT_FALSE(boxes.empty());
    const AccountRef archived = boxes.front().ref;
    frame().ledger.archivedCashboxes.insert(archived.id);
    frame().ledger.refreshAccounts();
    SettleRewardDialog *dialog = openSettle(open(2));
    ASSERT_TRUE(dialog);
    ASSERT_FALSE(dialog->picker()->cards().empty());
    for (const auto *card : dialog->picker()->cards()) {
        EXPECT_FALSE(card->account().ref == archived) << "an archived cashbox is offered";
        EXPECT_TRUE(card->account().isActive) << card->account().ref.key().toStdString();
    }
}

TEST_F(RewardPage, APayoutWhoseAnswerIsLostGoesAgainUnderItsKeyAndPaysOnce)
{
    RewardDetailScreen *page = open(2);
    const Money remaining = page->view()->data()->remainingAmount;
    SettleRewardDialog *dialog = openSettle(page);
    ASSERT_TRUE(dialog);
    api.settleLostAnswer = std::make_exception_ptr(ApiError(QStringLiteral("NETWORK"), QString()));
    dialog->amountField()->setText(QStringLiteral("20000"));
    pickFirstAccount(dialog);
    dialog->submit();
    ASSERT_TRUE(waitUntil([&] { return !page->settleWrite()->isBusy() && !dialog->errorText().isEmpty(); }));
    settle();
    // The dialog stays with what was sent, locked, and says why; the payout is kept as a stored command.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->amountField()->isEnabled());
    EXPECT_FALSE(dialog->commentField()->isEnabled());
    const std::vector<PendingCommand> kept = stored();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].op, QStringLiteral("referral.settle"));
    EXPECT_EQ(kept[0].key, api.settles[0].key);
    EXPECT_TRUE(kept[0].resendable());

    // Closing and opening again keeps the payout that holds the key.
    dialog->reject();
    settle();
    // The typed payout was changed: closing asks first.
    if (auto *discard = visibleDialog<ConfirmDialog>())
        discard->accept();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    settle();
    ASSERT_TRUE(page->heldSettle());
    dialog = openSettle(page);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(MoneyInputFormatter::parse(dialog->amountField()->text()), Money::som(20000));
    EXPECT_FALSE(dialog->amountField()->isEnabled());
    dialog->submit();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    ASSERT_EQ(api.settles.size(), 2u);
    EXPECT_EQ(api.settles[1].key, api.settles[0].key) << "the same payout under the same key";
    EXPECT_EQ(api.settles[1].amount, api.settles[0].amount);
    ASSERT_TRUE(waitUntil(
        [&] { return page->view()->data() && !page->view()->isLoading() && page->reloadCounter() > 0; }));
    EXPECT_EQ(page->view()->data()->remainingAmount, remaining - Money::som(20000)) << "paid once";
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(page->heldSettle());
}

// A payout whose dialog was closed while it ran (Escape, then yes to the unsaved-input question) still
// reaches the page when it ends: the page says it was paid and reloads, so nobody pays it again.
TEST_F(RewardPage, APayoutWhoseDialogClosedWhileItRanIsStillReported)
{
    RewardDetailScreen *page = open(2);
    const Money remaining = page->view()->data()->remainingAmount;
    Gate slow;
    ASSERT_NO_FATAL_FAILURE(startPayoutAndLeaveIt(page, slow));
    const int reloads = page->reloadCounter();
    slow.open();
    ASSERT_TRUE(waitUntil([&] { return page->reloadCounter() > reloads && !page->view()->isLoading(); }));
    EXPECT_EQ(toastText(), orv::tr("ref.act.settle.done", {{"n", QStringLiteral("20000.00")}}));
    EXPECT_EQ(page->view()->data()->remainingAmount, remaining - Money::som(20000));
    EXPECT_EQ(api.settles.size(), 1u);
}

// The page can go in the very turn the payout's answer comes (a lock, a section change closes it): the
// user is told there and then, not on a later turn the page no longer sees, where a payout nobody heard
// of would be paid again.
TEST_F(RewardPage, APayoutWhosePageGoesAtItsAnswerIsStillTold)
{
    RewardDetailScreen *page = open(2);
    Gate slow;
    ASSERT_NO_FATAL_FAILURE(startPayoutAndLeaveIt(page, slow));
    QPointer<RewardDetailScreen> alive(page);
    KeyedWrite *write = page->settleWrite();
    QObject::connect(write, &KeyedWrite::changed, page, [this, page, write] {
        if (!write->isBusy())
            stack->popPage(page, QVariant());
    });
    slow.open();
    ASSERT_TRUE(waitUntil([&] { return !alive; }));
    EXPECT_EQ(toastText(), orv::tr("ref.act.settle.done", {{"n", QStringLiteral("20000.00")}}));
    EXPECT_EQ(api.settles.size(), 1u);
}

TEST_F(RewardPage, ARefusedPayoutKeepsTheTypingAndTheNextOneGetsANewKey)
{
    RewardDetailScreen *page = open(2);
    SettleRewardDialog *dialog = openSettle(page);
    ASSERT_TRUE(dialog);
    api.settleFailure =
        std::make_exception_ptr(ApiError(QStringLiteral("REWARD_OVERPAID"), QStringLiteral("Too much"), 409));
    dialog->amountField()->setText(QStringLiteral("1000"));
    pickFirstAccount(dialog);
    dialog->commentField()->setText(QStringLiteral("note"));
    dialog->submit();
    ASSERT_TRUE(waitUntil([&] { return !page->settleWrite()->isBusy() && !dialog->errorText().isEmpty(); }));
    settle();
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Too much"));
    EXPECT_TRUE(dialog->amountField()->isEnabled());
    EXPECT_EQ(dialog->commentField()->text(), QStringLiteral("note"));
    EXPECT_TRUE(stored().empty());
    dialog->submit();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    ASSERT_EQ(api.settles.size(), 2u);
    EXPECT_NE(api.settles[1].key, api.settles[0].key);
}

TEST_F(RewardPage, AQueuedPayoutIsReportedAsQueuedNotAsAnError)
{
    RewardDetailScreen *page = open(2);
    SettleRewardDialog *dialog = openSettle(page);
    ASSERT_TRUE(dialog);
    api.settleFailure =
        std::make_exception_ptr(PendingApproval(Json::object(), 77, QStringLiteral("referral.settle")));
    pickFirstAccount(dialog);
    dialog->submit();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
    EXPECT_EQ(toastText(), orv::tr("appr.sent.toast"));
    EXPECT_TRUE(stored().empty()) << "a 202 is a definite answer";
}

TEST_F(RewardPage, DecisionFailuresSayWhatHappened)
{
    // The demo has no recalculation: its own answer is shown, not an empty toast.
    RewardDetailScreen *page = open(1);
    click(page, QStringLiteral("reward-recalc"));
    ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty() && !page->isBusy(); }));
    EXPECT_EQ(toastText(), orv::tr("c.err.NOT_IN_DEMO"));

    const struct
    {
        std::exception_ptr failure;
        QString expected;
    } cases[] = {
        {std::make_exception_ptr(
             ApiError(QStringLiteral("SELF_APPROVAL_FORBIDDEN"), QStringLiteral("no"), 403)),
         orv::tr("ref.err.self")},
        {std::make_exception_ptr(
             ApiError(QStringLiteral("REWARD_REVISION_CHANGED"), QStringLiteral("Changed"), 409)),
         QStringLiteral("Changed")},
        {std::make_exception_ptr(PendingApproval(Json::object(), 5, QStringLiteral("referral.approve"))),
         orv::tr("appr.sent.toast")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        Toast::hide();
        api.approveFailure = c.failure;
        click(page, QStringLiteral("reward-approve"));
        auto *confirm = waitDialog<ConfirmDialog>();
        ASSERT_TRUE(confirm);
        confirm->accept();
        ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty() && !page->isBusy(); }));
        EXPECT_EQ(toastText(), c.expected);
        ASSERT_TRUE(waitUntil([&] { return page->view()->hasData() && !page->view()->isLoading(); }));
        settle();
        EXPECT_EQ(page->view()->data()->status, u"calculated");
        auto *approve = page->findChild<Btn *>(QStringLiteral("reward-approve"));
        ASSERT_TRUE(approve);
        EXPECT_FALSE(approve->isBusy());
    }
}

TEST_F(RewardPage, ServerTextIsShownAsItIsWritten)
{
    awaitTask(api.referralReward(1));
    Json &reward = frame().features->referral.rewards[0];
    reward["referrer"]["full_name"] = "<b>Bold</b> <img src=x>";
    reward["formula"] = "<i>a</i> × 2";
    RewardDetailScreen *page = open(1);
    int seen = 0;
    for (QLabel *l : page->findChildren<QLabel *>()) {
        if (!l->text().contains(u'<'))
            continue;
        ++seen;
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
    }
    EXPECT_GT(seen, 0);
}

TEST_F(RewardPage, AStoredPayoutIsResentFromItsArgumentsUnderItsKey)
{
    const ReferralRewardRow before = awaitTask(api.referralReward(2));
    PendingCommand command;
    command.key = QStringLiteral("k-settle-1");
    command.op = QStringLiteral("referral.settle");
    command.title = QStringLiteral("payout");
    command.amount = Money::som(30000);
    command.args = Json{{"id", 2}, {"account", "cashbox:1"}, {"amount", "30000.00"}, {"comment", "late"}};
    command.userId = session.user()->id;
    ASSERT_TRUE(command.resendable());
    awaitTask(finished(testStoredCommands(session).add(command)));
    // The check after an unlock offers it; the resend names it by the number it was offered under.
    const auto offered = [this](const QString &key) -> std::optional<OfferedCommand> {
        for (const PendingOutcome &o : awaitTask(session.checkPending()))
            if (KeyedWriteTestAccess::offeredKey(session, o.command.id) == key)
                return o.command;
        return std::nullopt;
    };
    const auto resend = [this](const OfferedCommand &c) {
        KeyedWrite write(session, nullptr);
        return awaitTask(write.resend(c));
    };
    const std::optional<OfferedCommand> first = offered(QStringLiteral("k-settle-1"));
    ASSERT_TRUE(first);
    EXPECT_EQ(resend(*first).end, WriteEnd::Done);
    ASSERT_EQ(api.settles.size(), 1u);
    EXPECT_EQ(api.settles[0].key, QStringLiteral("k-settle-1"));
    EXPECT_EQ(api.settles[0].account, QStringLiteral("cashbox:1"));
    EXPECT_EQ(api.settles[0].amount, QStringLiteral("30000.00"));
    EXPECT_EQ(api.settles[0].comment, QStringLiteral("late"));
    // Paid: the command is no longer kept, so it cannot go a second time.
    EXPECT_THROW(resend(*first), PendingCommandError);
    EXPECT_EQ(api.settles.size(), 1u);
    EXPECT_EQ(awaitTask(api.referralReward(2)).remainingAmount, before.remainingAmount - Money::som(30000))
        << "paid once";

    // Arguments that do not read are refused before anything is sent.
    command.key = QStringLiteral("k-settle-2");
    command.args["account"] = "drawer:1";
    awaitTask(finished(testStoredCommands(session).add(command)));
    const std::optional<OfferedCommand> second = offered(QStringLiteral("k-settle-2"));
    ASSERT_TRUE(second);
    EXPECT_THROW(resend(*second), PendingCommandError);
    EXPECT_EQ(api.settles.size(), 1u);
}

} // namespace reward_detail_test
