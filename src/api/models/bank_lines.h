#pragma once

#include "api/enum_codes.h"
#include "api/json.h"
#include "api/labels.h"
#include "api/models/money_record.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

// How far a bank line is explained by money records.
enum class BankLineStatus { Unmatched, Partial, Matched };
template<> struct EnumCodes<BankLineStatus>
{
    // "auto" and "manual" tell how a line was matched; both are matched.
    static constexpr std::array<std::pair<BankLineStatus, std::string_view>, 5> table{
        {{BankLineStatus::Unmatched, "unmatched"},
         {BankLineStatus::Partial, "partial"},
         {BankLineStatus::Matched, "matched"},
         {BankLineStatus::Matched, "auto"},
         {BankLineStatus::Matched, "manual"}}};
    static constexpr BankLineStatus fallback = BankLineStatus::Unmatched;
};
template<> struct LabelPrefix<BankLineStatus>
{
    static constexpr std::string_view value = "line.st.";
};

// One link between a bank line and a money record; undone links stay with their unmatch data.
struct BankLineMatch
{
    qint64 paymentId = 0;
    QString paymentNumber;
    Money amount;
    // "posted": the money record was created from the line; anything else links an existing one.
    QString kind = QStringLiteral("link");
    QString operationType;
    QString operationLabel;
    QString createdBy;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> unmatchedAt;
    std::optional<QString> unmatchReason;

    static BankLineMatch fromJson(const Json &json);
};

// One movement of a bank statement. The amount is never negative: the sign lives in `direction`,
// and the amounts of its links count in the line's own direction.
struct BankLine
{
    qint64 id = 0;
    AccountRef account{AccountType::Bank, 0, {}};
    QDateTime date;
    // The line's revision, sent back with writes so the server can refuse a stale one.
    std::optional<qint64> version;
    std::optional<QDateTime> valueDate;
    Direction direction = Direction::Inflow;
    Money amount;
    Money matchedAmount;
    BankLineStatus status = BankLineStatus::Unmatched;
    QString docNumber;
    std::optional<QString> externalId;
    QString counterparty;
    QString counterpartyAccount;
    QString inn;
    QString purpose;
    std::optional<qint64> importId;
    std::optional<qint64> rowNo;
    std::vector<BankLineMatch> matches;

    // amount − matchedAmount; negative when more is matched than the line holds.
    Money unmatched() const;

    // A missing or unreadable date stands in as the current time (Clock).
    static BankLine fromJson(const Json &json);
};

// A candidate the server proposes for explaining a line.
struct MatchSuggestion
{
    Json target = Json::object();
    QString kind;
    QString type;
    qint64 id = 0;
    QString label;
    std::optional<Money> amount;
    // Up to 1 a fraction, above it a percentage.
    double score = 0;
    QStringList why;

    // A settlement from money in transit.
    bool isSettle() const;
    // A link to the existing money record `id`.
    bool isPayment() const;

    static MatchSuggestion fromJson(const Json &json);
};

// One money record and the part of the line it explains (negative for the opposite direction).
struct MatchPart
{
    qint64 paymentId = 0;
    Money amount;

    Json toJson() const;
};

// The body of posting a line's rest as a new money record, or of reclassifying a posted one.
struct BankPostDraft
{
    QString operationType;
    std::optional<qint64> version;
    std::optional<qint64> customerId;
    std::optional<qint64> supplierId;
    std::optional<qint64> purchaseOrderId;
    std::optional<qint64> expenseCategoryId;
    std::vector<Allocation> allocations;
    std::optional<Money> grossAmount;
    std::optional<Money> feeAmount;
    std::optional<qint64> feeCategoryId;
    QString comment;

    // Members only under their conditions: null ids and amounts, no allocations and a blank
    // comment are left out.
    Json toJson() const;
};

struct UnmatchResult
{
    std::optional<BankLine> line;
    // Money records created from the line that the undone match left in the books.
    std::vector<qint64> reversalNeeded;

    static UnmatchResult fromJson(const Json &json);
};

struct AutoMatchResult
{
    qint64 matched = 0;
    qint64 suggested = 0;
    qint64 skipped = 0;

    static AutoMatchResult fromJson(const Json &json);
};

} // namespace orv
