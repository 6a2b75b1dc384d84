#pragma once

#include "api/json.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

struct Capabilities;

// The open cash shift a cashbox answer carries.
struct OpenShift
{
    QString openedBy;
    // The shift's id, which closing it names.
    qint64 id = 0;
    // When it opened and the cash it holds: the opening count, what came in and went out since and
    // the balance they leave (opening + in − out).
    std::optional<QDateTime> openedAt;
    Money openingBalance;
    Money cashIn;
    Money cashOut;
    Money expected;

    // An unreadable amount fails the decoding (BadAmountException).
    static OpenShift fromJson(const Json &json);
};

// A place where money is kept: a cashbox or a bank account, so that forms pick from one list.
struct Account
{
    AccountRef ref;
    QString kind = QStringLiteral("bank");
    Money balance;
    QString currency = QStringLiteral("UZS");
    bool isActive = true;
    bool canUse = true;
    std::optional<OpenShift> openShift;
    QStringList cashiers;
    std::vector<Ref> cashierRefs;
    QString bankName;
    QString accountMasked;
    QString mfo;
    bool balanceHidden = false;
    bool canReceive = true;
    bool canPay = true;
    // A cashbox's differences counted at shift closings that still wait for approval ("pending_diff"):
    // the box holds them, the books do not yet. Zero when the server sends none.
    Money pendingDiff;
    // Whether the server keeps cash shifts at all. They are this client's own operations: a server
    // that answers 404 for them keeps none, and its cash is booked without one. Not on the wire: the
    // client learns it (api/shift_offer.h).
    bool shiftsKept = true;

    static Account fromCashbox(const Json &json);
    static Account fromBank(const Json &json);

    bool isCash() const { return ref.type == AccountType::Cashbox; }
    // A cashbox that needs a shift opened before cash is booked on it.
    bool shiftClosed() const { return isCash() && shiftsKept && !openShift; }
    // An empty (or blank) currency counts as soʻm.
    bool isUzs() const;
    // Shown but not offered for payments: another currency, or a bank account that can neither
    // receive nor pay.
    bool viewOnly() const;
    bool isTransit() const { return kind == u"transit"; }
    // The cash in a cashbox: its balance with the differences still waiting for approval. A shift opens
    // on it and an open shift's expected balance is it.
    Money cashInBox() const { return balance + pendingDiff; }
};

// How a till's difference that still waits for approval reads beside the till's balance, on every
// screen and in every file that shows that balance: "Shortage awaiting approval: 15 000 soʻm" (or a
// surplus); empty when nothing waits.
QString tillPendingText(const Money &pending);
// The same line where several tills' figures stand together, named by the till ("Kassa · …").
QString tillPendingText(const QString &till, const Money &pending);

// A cash shift of one cashbox, as the daily report and the shift-difference approval return it.
struct Shift
{
    qint64 id = 0;
    bool isOpen = true;
    QDateTime openedAt;
    QString openedBy;
    Money openingBalance;
    Money cashIn;
    Money cashOut;
    Money expectedBalance;
    std::optional<Money> diff;
    qint64 cashboxId = 0;
    // A closed shift: when and by whom, the cash counted, and the reason and review state of a
    // difference ("pending", "approved"; empty without one).
    std::optional<QDateTime> closedAt;
    QString closedBy;
    // Who closed it, when the server names them by id: the one person who may not approve its difference.
    std::optional<qint64> closedById;
    std::optional<Money> actualBalance;
    QString diffReason;
    QString diffStatus;

    // A missing or unreadable "opened_at" is the time of decoding.
    static Shift fromJson(const Json &json);
};

// The accounts a form that moves money offers, cashboxes first, then bank accounts, each in the
// order loaded: only active soʻm accounts the user may use; bank accounts only when the capabilities
// allow money in (`incoming`) or out of them and the account allows it too; no cashboxes in
// bank-only mode (which also leaves out the wallet account), no bank accounts with `cashOnly`. A move
// with a right of its own (the owner's money, an accountable advance) passes that right as
// `ownRight`: bank accounts then go with it rather than with the right to post.
std::vector<Account> selectableAccounts(const Capabilities &caps, const std::vector<Account> &cashboxes,
                                        const std::vector<Account> &banks, bool incoming,
                                        bool cashOnly = false, std::optional<bool> ownRight = std::nullopt);

} // namespace orv
