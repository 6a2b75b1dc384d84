#pragma once

#include "api/json.h"
#include "api/models/session.h"
#include "api/ordered_map.h"
#include "api/refs.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

// The API contract version this client speaks.
inline constexpr std::string_view kClientContractVersion = "0.12";

// A version text against the client's contract version, part by part ("0.11" < "0.12" < "1"): below
// 0 when the given version is older, above 0 when newer, 0 when equal. A missing part, or one that
// is not a whole number, counts as 0.
int compareVersions(const QString &version);

// One switchable feature of the server with its boolean switches and text settings.
struct Feature
{
    bool enabled = false;
    OrderedMap<bool> flags;
    OrderedMap<QString> options;

    bool flag(const QString &key, bool fallback = false) const;
    QString option(const QString &key, const QString &fallback = {}) const;
};

// The device lock rules; the ranged values are clamped so a bad server value cannot lock a user out
// every second or never.
struct LockPolicy
{
    qint64 pinLength = 6;
    qint64 idleLockSeconds = 300;
    qint64 maxPinAttempts = 5;
    qint64 pinBlockMinutes = 15;
    qint64 ticketTtlSeconds = 300;
    qint64 sessionHours = 12;

    static LockPolicy fromJson(const Json &json);
};

struct SecurityInfo
{
    bool bankOnly = false;
    std::optional<qint64> walletAccountId;
    QString pinMode = QStringLiteral("device");
    bool faceRequired = false;
    bool faceEnrolled = false;
    QStringList firms;
    QList<FirmInfo> firmList;
    bool outflowPhoneConfirm = false;

    static SecurityInfo fromJson(const Json &json);

    // PIN and face are set up in the staff phone app rather than on this client.
    bool zarvi() const;
};

// What the server allows the signed-in user on this device.
struct Capabilities
{
    SecurityInfo security;
    OrderedMap<Feature> features;
    QStringList permissions;
    qint64 minClientBuild = 0;
    qint64 schemaVersion = 1;
    QString contractVersion;
    QString permissionsVersion;
    QString serverVersion;
    std::optional<QDateTime> businessDate;
    std::optional<UserInfo> user;
    bool deviceRegistered = false;
    bool pinSet = false;
    QString deviceStatus = QStringLiteral("active");
    LockPolicy policy;
    std::optional<QDateTime> startDate;
    bool startDateLocked = false;
    QList<Ref> cashboxes;
    OrderedMap<QString> operationTypes;
    OrderedMap<QString> methods;

    static Capabilities fromJson(const Json &json);

    bool enabled(const QString &feature) const;
    // The feature's own enabled state is not consulted: a switched-off feature still answers.
    bool flag(const QString &feature, const QString &key, bool fallback = false) const;
    QString option(const QString &feature, const QString &key, const QString &fallback = {}) const;
    bool can(const QString &permission) const;

    bool restrictedCashier() const;

    // What the user may book, one rule per action: every screen that offers the action asks the same
    // rule, so a form the server would refuse for rights is never opened.
    // Money in and out of the firm's own kinds, with what rides on them: server drafts, change
    // requests, the method of an entry, the posting of a bank line.
    bool canPostMoney() const;
    // The owner's money in and out, a right of its own (the director holds it without posting).
    bool canOwnerMoney() const;
    // A transfer needs two accounts the user works with: a cashier with one cashbox has none to make.
    bool canTransfer() const;
    bool canReverse() const;
    bool canRefund() const;
    // The kinds the money form offers in one direction, in the form's order; empty: no form at all.
    std::vector<OperationType> moneyKinds(Direction direction) const;
    // One kind of either direction is offered (a customer's payment from the customers' screens).
    bool offersMoneyKind(OperationType type) const;
    // Whether the user reads counterparties of a kind: only those are searched, offered or named.
    bool readsCounterparties(CounterpartyType type) const;
    // Bank accounts and their records; a cashier keeps to the cash desk.
    bool readsBank() const;
    // The kinds and methods a filter of the money journal offers: those of records the user can be
    // shown (a cashier's cashboxes take cash only, and hold no supplier's or bank's kind).
    std::vector<OperationType> journalKinds() const;
    std::vector<PayMethod> journalMethods() const;

    bool canCreateExpenses() const;
    bool canPayExpenses() const;
    bool expensePayOwnCashboxOnly() const;
    bool canPayPayroll() const;
    bool canPaySuppliers() const;
    bool bankOut() const;
    bool bankReceive() const;
    bool zarviSetupMissing() const;

    // The referral programme's switches (feature "referrals") and the customer notifications'
    // (feature "customer_notifications"); a feature sent as a bare boolean has no flags.
    bool referralPolicy() const;
    bool referralApprove() const;
    bool referralSettle() const;
    bool referralReview() const;
    bool notifyManage() const;

    // The change-detection text the session compares after each refresh.
    QString signature() const;
    bool contractOlderThan() const;
};

} // namespace orv
