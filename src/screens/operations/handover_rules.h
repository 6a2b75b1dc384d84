#pragma once

#include "api/json.h"
#include "api/models/cash_handovers.h"
#include "api/models/accounts.h"
#include "api/models/debts.h"
#include "money/money.h"
#include "widgets/tone.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

// The pill of a handover's status: its text and tone.
struct HandoverStatusLook
{
    QString text;
    Tone tone = Tone::Warning;
};

// "accepted" and "rejected" by name; anything else (and a missing status) is still waiting.
HandoverStatusLook handoverStatus(const QString &status);

// The banner text of a debt policy: "on_record" by name, any other value reads as "on_accept".
QString handoverPolicyText(const QString &policy);

// The uncounted cash one employee holds: the pending handovers of one holder name.
struct PendingHolder
{
    QString name;
    Money total;
    int count = 0;

    friend bool operator==(const PendingHolder &, const PendingHolder &) = default;
};

// The pending handovers grouped by holder name ("—" without one), largest total first; holders of
// equal totals keep the order in which they first appear.
std::vector<PendingHolder> pendingByEmployee(const std::vector<CashHandover> &handovers);

// What a list answer's meta says beside the rows: the overrides of the capabilities and the server's
// total over every pending handover.
struct HandoverListMeta
{
    // "policy" when it is a non-empty text.
    std::optional<QString> policy;
    // "can_accept" when it is a bool (a text is ignored).
    std::optional<bool> canAccept;
    // "summary"."pending_amount" when it is a text that parses as an amount.
    std::optional<Money> pendingAmount;
    // "summary"."pending_count" as its text form, when present.
    std::optional<QString> pendingCount;
};

HandoverListMeta handoverListMeta(const Json &meta);

// One order a handover may be recorded against: the order id and its choice text
// ("ORD-12 · 300 000 soʻm").
using HandoverOrderChoice = std::pair<qint64, QString>;

// The orders of a customer's debt that still owe something, in the answer's order.
std::vector<HandoverOrderChoice> handoverOrderChoices(const CustomerDebtDetail &debt);

// The order choices of the record form. The answer of a lookup carries the customer it was asked for
// and counts only while that customer is still the chosen one: when the user changes the customer
// while a lookup runs, the late answer of the first customer must not offer his orders for the second.
class HandoverOrderLookup
{
public:
    // The customer is chosen (none: cleared). Another customer than before drops the order and the
    // choices; true when the orders of the new customer are to be asked for now.
    bool choose(std::optional<qint64> customerId);
    // The answer of the lookup asked for `customerId`; false (and nothing changes) when another
    // customer is chosen by now.
    bool answer(qint64 customerId, std::vector<HandoverOrderChoice> choices);
    // The lookup asked for `customerId` failed: no choices, no message.
    void fail(qint64 customerId);
    void chooseOrder(std::optional<qint64> orderId);

    const std::optional<qint64> &customer() const { return m_customer; }
    const std::optional<qint64> &order() const { return m_order; }
    const std::vector<HandoverOrderChoice> &choices() const { return m_choices; }

private:
    std::optional<qint64> m_customer;
    std::optional<qint64> m_order;
    std::vector<HandoverOrderChoice> m_choices;
};

// The longest comment or reason the server keeps (UTF-16 units); a longer one is refused.
inline constexpr qsizetype kOpsTextMax = 500;

// The message of a free text over kOpsTextMax, or none.
std::optional<QString> opsTextTooLong(const QString &text);

// The first problem of a handover to record, in the order the form checks them, as (server field key,
// message): no customer, an amount that does not parse or is not above zero, a comment over the limit.
std::optional<std::pair<QString, QString>> handoverRecordProblem(bool hasCustomer, const QString &amountText,
                                                                 const QString &comment);

// The time sent for a receipt on `day`: that day at the firm's current hour and minute, seconds zero, on the
// firm's clock whatever the computer's zone.
QDateTime handoverReceivedAt(const QDate &day, const QDateTime &now);

// The cashboxes the accept form offers: the active ones with an open shift, in their order. Cash goes
// only into a cashbox whose shift is open, so a closed one is not offered to be refused.
std::vector<Account> handoverAcceptCashboxes(std::vector<Account> cashboxes);

// The cashbox the accept form starts with: the first with an open shift, else none.
std::optional<Account> handoverCashboxChoice(const std::vector<Account> &activeCashboxes);

// The difference counted − recorded the accept form shows, none while the counted text does not parse.
std::optional<Money> handoverDifference(const QString &countedText, const Money &recorded);

// The first problem of an acceptance, as (server field key, message): no cashbox, a cashbox without an
// open shift, a counted amount that does not parse or is below zero, and any counted amount that
// differs from the recorded one. Only the recorded amount itself passes.
std::optional<std::pair<QString, QString>> handoverAcceptProblem(const std::optional<Account> &cashbox,
                                                                 const QString &countedText,
                                                                 const Money &recorded);

} // namespace orv
