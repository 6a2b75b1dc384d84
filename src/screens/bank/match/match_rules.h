#pragma once

#include "api/json.h"
#include "api/refs.h"
#include "money/money.h"
#include "screens/bank/bank_rules.h"
#include "widgets/tone.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

struct Allocation;
struct BankPostDraft;
struct MatchPart;
struct MatchSuggestion;
enum class BankLineStatus;

// A suggestion's confidence in whole percent, 0..100: a score up to 1 is a fraction, above it a
// percentage; halves round away from zero.
int suggestionPercent(double score);
// The kind text of a suggestion row, by its target type.
QString suggestionKindLabel(const MatchSuggestion &suggestion);
// A whole number the target map holds under `key`: a number's integer part or an integer text.
std::optional<qint64> suggestionTargetInt(const Json &target, const char *key);

// One payment of the match being composed.
struct ComposedPart
{
    qint64 paymentId = 0;
    QString label;
    Direction direction = Direction::Inflow;
    QString amountText;

    // The typed amount; zero when empty or unreadable.
    Money value() const;
};

// The parts' sum as it explains the line: parts of the line's direction add, the others subtract.
Money composedSum(const std::vector<ComposedPart> &parts, Direction lineDirection);
// The amount a new part is proposed at, or none when the payment is already composed. A payment of the
// line's direction is capped at what is left of the rest, never below zero; one of the other direction
// keeps its amount.
std::optional<Money> proposedPartAmount(const std::vector<ComposedPart> &parts, const Money &lineRest,
                                        Direction lineDirection, qint64 paymentId, Direction direction,
                                        const Money &amount);
bool composeMatchAllowed(const std::vector<ComposedPart> &parts, const Money &lineRest,
                         Direction lineDirection);
// The match request: non-zero parts, signed by direction.
std::vector<MatchPart> composedMatchParts(const std::vector<ComposedPart> &parts, Direction lineDirection);

// The operation types offered for posting a line (or reclassifying a suspense link).
QStringList linePostTypes(Direction lineDirection, bool reclassify);
// The counterparty kind a posting type needs, if any.
std::optional<CounterpartyType> linePostCounterparty(const QString &type);
bool linePostNeedsCategory(const QString &type);
// The label of an operation type: its "line.op." text, else the code.
QString lineOpLabel(const QString &type);

// The sums of the posting panel.
struct LinePostSums
{
    Money fee;
    Money gross;
    Money net;
};
LinePostSums linePostSums(bool reclassify, const QString &amountText, const QString &feeText,
                          const Money &lineRest, Direction lineDirection, const Money &reclassAmount);

// What the posting panel holds besides its sums.
struct LinePostInput
{
    QString type;
    bool reclassify = false;
    std::optional<qint64> lineVersion;
    std::optional<qint64> counterpartyId;
    std::optional<qint64> categoryId;
    std::optional<qint64> purchaseOrderId;
    std::vector<Allocation> allocations;
    // The first loaded category whose name holds "bank", for the fee.
    std::optional<qint64> feeCategoryId;
    QString comment;
};
bool linePostAllowed(const LinePostInput &input, const LinePostSums &sums, const Money &lineRest);
BankPostDraft linePostDraft(const LinePostInput &input, const LinePostSums &sums);

} // namespace orv
