#pragma once

#include "api/json.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orv {

// Customer cash that an employee received for an order and hands over at a cashbox.
struct CashHandover
{
    qint64 id = 0;
    QString number;
    std::optional<Ref> holder;
    std::optional<Ref> customer;
    std::optional<Ref> order;
    Money amount;
    std::optional<QDateTime> receivedAt;
    qint64 ageDays = 0;
    QString comment;
    QString status = QStringLiteral("pending");
    QString debtPolicy;
    QString debtPolicyLabel;
    bool debtReduced = false;
    std::optional<Ref> cashbox;
    std::optional<Money> counted;
    QString rejectReason;

    static CashHandover fromJson(const Json &json);

    bool pending() const { return status == u"pending"; }
};

// The body that records a handover.
struct HandoverDraft
{
    qint64 customerId = 0;
    std::optional<qint64> orderId;
    Money amount;
    QDateTime receivedAt;
    QString comment;

    Json toJson() const;
};

} // namespace orv
