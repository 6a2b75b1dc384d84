#pragma once

#include "api/json.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

// A statement line that explains part of the reconciliation difference.
struct ReconUnmatched
{
    qint64 lineId = 0;
    QDateTime date;
    Money amount;
    Direction direction = Direction::Inflow;
    std::optional<Money> unmatched;
    qint64 ageDays = 0;
    QString docNumber;
    QString counterparty;
    // "unmatched", "partial" or "fee_unposted".
    QString category = QStringLiteral("unmatched");
    QString reason;
    QString owner;

    // A missing or unreadable date stands in as the current time (Clock).
    static ReconUnmatched fromJson(const Json &json);
};

// A money record of the books that the bank has not shown yet.
struct ReconOutstanding
{
    QString number;
    std::optional<QDateTime> date;
    Direction direction = Direction::Inflow;
    Money amount;
    std::optional<Money> unmatched;
    QString reason;
    QString owner;
    qint64 ageDays = 0;

    static ReconOutstanding fromJson(const Json &json);
};

// The statement against the books for one bank account and period, with what explains the gap.
struct BankReconciliation
{
    std::optional<Money> statementOpening;
    std::optional<Money> statementClosing;
    std::optional<Money> statementIn;
    std::optional<Money> statementOut;
    std::optional<Money> bookOpening;
    std::optional<Money> bookClosing;
    std::vector<ReconUnmatched> unmatched;
    std::optional<Money> inTransit;
    std::optional<Money> feesUnposted;
    std::optional<Money> difference;
    QString status = QStringLiteral("unreconciled");
    std::optional<QString> statementCheck;
    std::optional<qint64> statementLines;
    std::optional<Money> unmatchedTotal;
    std::vector<ReconOutstanding> outstanding;
    std::optional<Money> outstandingTotal;
    QString formula;
    std::optional<QString> approvedBy;
    std::optional<QDateTime> approvedAt;
    std::optional<Money> observedVsBook;

    bool reconciled() const;
    bool unconfirmed() const;
    // Approved once either approval member is known; approving is offered only otherwise.
    bool approved() const;
    // The server's verdict when it gives one; else opening + in − out = closing in tiyin, or null
    // while a balance is missing.
    std::optional<bool> statementBalances() const;

    static BankReconciliation fromJson(const Json &json);
};

} // namespace orv
