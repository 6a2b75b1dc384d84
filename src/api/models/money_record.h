#pragma once

#include "api/json.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace orv {

// A share of a money entry allocated to one customer order.
struct Allocation
{
    qint64 orderId = 0;
    QString orderNumber;
    Money amount;

    static Allocation fromJson(const Json &json);
    // {"order_id", "amount"}: the order number is not sent.
    Json toJson() const;
};

// On a reversed entry: the entry that reverses it.
struct ReversalInfo
{
    QString number;
    QString reason;

    static ReversalInfo fromJson(const Json &json);
    // A value only when `value` is an object.
    static std::optional<ReversalInfo> maybe(const Json &value);
};

// One line of an entry's audit trail.
struct AuditEvent
{
    QDateTime at;
    QString action;
    QString actor;
    QString details;

    // A missing or unreadable "at" is the time of decoding.
    static AuditEvent fromJson(const Json &json);
};

// One entry of the money journal: a single inflow or outflow on one cashbox or bank account.
struct MoneyRecord
{
    qint64 id = 0;
    QString number;
    OperationType operationType = OperationType::LegacyIn;
    QString operationLabel;
    Direction direction = Direction::Inflow;
    Money amount;
    QString currency = QStringLiteral("UZS");
    PayMethod method = PayMethod::Cash;
    AccountRef account;
    QDateTime date;
    std::optional<QDateTime> paidAt;
    std::optional<CounterpartyRef> counterparty;
    std::optional<Ref> category;
    std::vector<Allocation> allocations;
    std::optional<Money> unallocated;
    Json links = Json::object();
    MoneyStatus status = MoneyStatus::Posted;
    std::optional<ReversalInfo> reversal;
    std::optional<qint64> reversalOfId;
    std::optional<qint64> cashShiftId;
    QString docNumber;
    QString comment;
    bool isLegacy = false;
    // A change already decided and a change still waiting, kept as the server sent them.
    std::optional<Json> change;
    std::optional<Json> changeRequest;
    QString createdBy;
    std::optional<QDateTime> createdAt;
    std::vector<AuditEvent> audit;
    QString source;
    // Why the server would refuse a storno of this entry as it stands now (the refusal's code: a posted
    // refund, a supplier's refund, a bank line matched to it ...), when the server says so; none when it
    // would take one or does not say. The page offers no storno the server refuses.
    std::optional<QString> stornoBlocked;
    // The same for voiding the salary advance this entry paid out (already withheld from a salary, partly
    // returned ...): the page shows the void disabled with the refusal's words.
    std::optional<QString> voidBlocked;

    // Throws BadAmountException when "amount", "unallocated" or an allocation's amount is unreadable.
    static MoneyRecord fromJson(const Json &json);

    // The amount with the sign of the direction (the design calls it `signed`, a C++ keyword).
    Money signedAmount() const;
    // The id of a linked document ("expense_id", "salary_id", ...), when it reads as an integer.
    std::optional<qint64> link(std::string_view key) const;
    // A copy with another method; a method change settles any pending or decided change.
    MoneyRecord withMethod(PayMethod newMethod) const;
};

// The cash order of an entry is made from what the entry did: money in when cash came into a cash
// desk, money out when it left one.
enum class CashOrderKind { MoneyIn, MoneyOut };

// The order an entry has: only an entry of a cash desk paid in cash has one (a bank account's money, a
// card or Click payment moves no cash), and its kind is the way the cash moved, so a reversal of money
// in (a negative inflow) has a money-out order for the amount that left. None for an entry that moved
// nothing.
std::optional<CashOrderKind> cashOrderKind(const MoneyRecord &record);

} // namespace orv
