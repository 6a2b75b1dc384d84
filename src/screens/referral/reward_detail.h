#pragma once

#include "api/models/accounts.h"
#include "api/models/referral.h"
#include "screens/keyed_write.h"
#include "widgets/async_view.h"
#include "widgets/guard/guarded_dialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace orv {

class AccountPicker;
class Btn;
class PackTextField;
class FieldBox;
class InfoBanner;
class MoneyField;
struct Services;

// One payout of a reward as it goes to the server.
struct SettleArgs
{
    QString amount;     // decimal text, two decimals
    QString accountKey; // "cashbox:3", "bank:7"
    QString comment;    // trimmed; not sent when empty

    friend bool operator==(const SettleArgs &, const SettleArgs &) = default;
};

// The payout dialog. It sends the payout itself through the reward page's keyed write, so a failure
// keeps the dialog and its typing; after an unclear end the inputs stay as they were sent and only the
// same payout may go again, under the same key. It closes on a success or a 202 only.
class SettleRewardDialog final : public GuardedDialog
{
    Q_OBJECT
public:
    SettleRewardDialog(QWidget *context, Services &services, KeyedWrite *write, ReferralRewardRow reward,
                       std::vector<Account> accounts, std::optional<SettleArgs> held);

    MoneyField *amountField() const { return m_amount; }
    FieldBox *amountBox() const { return m_amountBox; }
    AccountPicker *picker() const { return m_picker; }
    PackTextField *commentField() const { return m_comment; }
    Btn *submitButton() const { return m_submit; }
    QString errorText() const;
    void chooseAccount(const Account &account);
    void submit();

    // How the last send ended, once one did.
    const std::optional<WriteReport> &report() const { return m_report; }
    // The payout the dialog sent last.
    const std::optional<SettleArgs> &sent() const { return m_sent; }
    // The payout an unclear send holds the key for, when the last send ended so.
    const std::optional<SettleArgs> &held() const { return m_held; }

Q_SIGNALS:
    // A send ended and report() says how: emitted in the same turn as its answer, so a page that
    // outlives a dialog closed meanwhile tells the user before anything else can happen.
    void sendEnded();

private:
    QCoro::Task<> send(SettleArgs args);
    void sync();

    Services &m_services;
    QPointer<KeyedWrite> m_write;
    ReferralRewardRow m_reward;
    std::optional<AccountRef> m_account;
    std::optional<WriteReport> m_report;
    std::optional<SettleArgs> m_sent;
    std::optional<SettleArgs> m_held;
    // The status check found the payout booked: a press would pay it a second time.
    bool m_booked = false;
    MoneyField *m_amount;
    FieldBox *m_amountBox;
    AccountPicker *m_picker;
    PackTextField *m_comment;
    InfoBanner *m_error;
    Btn *m_submit;
};

// One referral reward in full with the decisions on it: recalculate, approve, reject, reverse and pay
// out. Every successful decision loads the reward again; the page never edits it locally.
class RewardDetailScreen final : public QWidget
{
    Q_OBJECT
public:
    RewardDetailScreen(Services &services, qint64 id, QWidget *parent = nullptr);
    ~RewardDetailScreen() override;

    AsyncView<ReferralRewardRow> *view() const { return m_view; }
    bool isBusy() const { return m_busy; }
    int reloadCounter() const { return m_reload; }
    KeyedWrite *settleWrite() const { return m_settleWrite; }
    const std::optional<SettleArgs> &heldSettle() const { return m_held; }

    void recalculate();
    void approve();
    void reject();
    void reverse();
    void settle();

private:
    QWidget *build(const ReferralRewardRow &reward);
    std::vector<QWidget *> actions(const ReferralRewardRow &reward);
    QWidget *cards(const ReferralRewardRow &reward);
    void setBusy(bool busy);
    void reloadReward();
    // Follows one decision sent on m_decideWrite: busy while it runs, the done toast and a fresh load
    // after a success.
    QCoro::Task<> run(QCoro::Task<WriteAnswer<ReferralRewardRow>> sending, QString doneText);
    QCoro::Task<> runApprove(ReferralRewardRow reward);
    QCoro::Task<> runReason(bool reverse);
    QCoro::Task<> runSettle(ReferralRewardRow reward);
    // Tells the user how the dialog's last payout ended (the dialog may be closed by now).
    void tellSettled(const SettleRewardDialog &dialog);
    QCoro::Task<> afterQueued(WriteReport report);

    Services &m_services;
    qint64 m_id;
    int m_reload = 0;
    bool m_busy = false;
    KeyedWrite *m_settleWrite;
    // The decisions (recalculate, approve, reject, reverse): keyless, one at a time.
    KeyedWrite *m_decideWrite;
    std::optional<SettleArgs> m_held;
    std::vector<QPointer<Btn>> m_buttons;
    AsyncView<ReferralRewardRow> *m_view;
};

} // namespace orv
