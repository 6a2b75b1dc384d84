/*
 * Turns what the user types or picks for a bank line into sums, checks and request bodies, without
 * touching widgets or the server. Amounts are counted relative to the line's direction: what runs
 * the same way adds, what runs against it subtracts. Composed parts go through composedSum, which
 * the proposal and the permission check share, and leave as signed match parts. A posting goes
 * from linePostSums to linePostAllowed and linePostDraft, so both must be given the same sums.
 */
#include "screens/bank/match/match_rules.h"

#include "api/json_rules.h"
#include "api/models/bank_lines.h"
#include "api/models/money_record.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/money_input.h"

#include <algorithm>
#include <cmath>

namespace orv {

// 0.875 and 87.5 both give 88, and a score of exactly 1 counts as a fraction and gives 100.
int suggestionPercent(double score)
{
    // NaN must leave before the clamp and the int conversion, neither of which is defined for it;
    // infinity gives 0 as well instead of 100.
    if (!std::isfinite(score))
        return 0;
    const double p = score <= 1 ? score * 100 : score;
    return int(std::clamp(std::round(p), 0.0, 100.0));
}

QString suggestionKindLabel(const MatchSuggestion &s)
{
    const QString &t = s.type;
    if (t == u"payment")
        return tr("line.kind.payment");
    if (t == u"order")
        return tr("line.kind.order");
    if (t == u"customer")
        return tr("line.kind.customer");
    if (t == u"supplier")
        return tr("line.kind.supplier");
    if (t == u"purchase_order" || t == u"po")
        return tr("line.kind.po");
    if (t == u"expense_category" || t == u"category")
        return tr("line.kind.category");
    if (t == u"transit")
        return tr("line.kind.transit");
    return s.kind;
}

// Text has to be a whole number once trimmed: " 42 " gives 42, while "42.5" gives none, unlike the
// number 42.5, which is cut to 42.
std::optional<qint64> suggestionTargetInt(const Json &target, const char *key)
{
    const Json &v = jr::at(target, key);
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Below this bound a double still holds whole numbers exactly, and the cast to qint64
        // cannot overflow.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return qint64(std::trunc(d));
    }
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

Money ComposedPart::value() const
{
    return MoneyInputFormatter::parse(amountText).value_or(Money());
}

// On an inflow line, an inflow part of 100 and an outflow part of 30 explain 70.
Money composedSum(const std::vector<ComposedPart> &parts, Direction lineDirection)
{
    Money sum;
    for (const ComposedPart &p : parts)
        sum += p.direction == lineDirection ? p.value() : -p.value();
    return sum;
}

// With a rest of 100 and 70 already composed, a payment of 50 in the line's direction is proposed
// at 30.
std::optional<Money> proposedPartAmount(const std::vector<ComposedPart> &parts, const Money &lineRest,
                                        Direction lineDirection, qint64 paymentId, Direction direction,
                                        const Money &amount)
{
    for (const ComposedPart &p : parts)
        if (p.paymentId == paymentId)
            return std::nullopt;
    // A part against the line lowers the sum, so the rest sets no cap for it.
    if (direction != lineDirection)
        return amount.abs();
    Money rest = lineRest - composedSum(parts, lineDirection);
    // Parts beyond the rest leave nothing to propose; its magnitude would be a wrong amount.
    if (rest.isNegative())
        rest = Money();
    return amount > rest ? rest : amount.abs();
}

// A sum below the rest is allowed and leaves the line partly matched; one equal to the rest is the
// upper limit.
bool composeMatchAllowed(const std::vector<ComposedPart> &parts, const Money &lineRest,
                         Direction lineDirection)
{
    const Money sum = composedSum(parts, lineDirection);
    return !parts.empty() && sum.isPositive() && !(sum > lineRest);
}

std::vector<MatchPart> composedMatchParts(const std::vector<ComposedPart> &parts, Direction lineDirection)
{
    std::vector<MatchPart> out;
    for (const ComposedPart &p : parts) {
        const Money v = p.value();
        // Empty or unreadable amounts read as zero, so such parts drop out of the request here
        // without an error.
        if (v.isZero())
            continue;
        MatchPart m;
        m.paymentId = p.paymentId;
        m.amount = p.direction == lineDirection ? v : -v;
        out.push_back(m);
    }
    return out;
}

QStringList linePostTypes(Direction lineDirection, bool reclassify)
{
    QStringList out = lineDirection == Direction::Inflow
                          ? QStringList{QStringLiteral("customer_in"), QStringLiteral("supplier_refund_in"),
                                        QStringLiteral("other_in")}
                          : QStringList{QStringLiteral("supplier_out"), QStringLiteral("expense_out"),
                                        QStringLiteral("bank_fee_out"), QStringLiteral("other_out")};
    // A reclassification moves money out of suspense, so suspense is no target for it.
    if (!reclassify)
        out << QStringLiteral("suspense");
    return out;
}

std::optional<CounterpartyType> linePostCounterparty(const QString &type)
{
    if (type == u"customer_in")
        return CounterpartyType::Customer;
    if (type == u"supplier_out" || type == u"supplier_refund_in")
        return CounterpartyType::Supplier;
    return std::nullopt;
}

// A bank fee is missing here because its category is optional: linePostDraft sends one if chosen,
// but linePostAllowed does not ask for it.
bool linePostNeedsCategory(const QString &type)
{
    return type == u"expense_out" || type == u"other_in" || type == u"other_out";
}

QString lineOpLabel(const QString &type)
{
    const std::string key = "line.op." + type.toStdString();
    return L10n::has(key) ? tr(key) : type;
}

// The fee sits between gross and net: gross 100 with fee 2 moves 98 on an inflow line and 102 on
// an outflow line. An empty or unreadable amount stands for the whole rest, and a reclassification
// takes its link's amount with no fee.
LinePostSums linePostSums(bool reclassify, const QString &amountText, const QString &feeText,
                          const Money &lineRest, Direction lineDirection, const Money &reclassAmount)
{
    LinePostSums s;
    if (!reclassify)
        s.fee = MoneyInputFormatter::parse(feeText).value_or(Money());
    s.gross = reclassify ? reclassAmount.abs() : MoneyInputFormatter::parse(amountText).value_or(lineRest);
    s.net = lineDirection == Direction::Inflow ? s.gross - s.fee : s.gross + s.fee;
    return s;
}

bool linePostAllowed(const LinePostInput &in, const LinePostSums &sums, const Money &lineRest)
{
    if (in.type.isEmpty() || !sums.gross.isPositive())
        return false;
    // The net is what the bank moved, so it is the net, not the gross, that must fit in the rest.
    if (!in.reclassify && sums.net > lineRest)
        return false;
    if (linePostCounterparty(in.type) && !in.counterpartyId)
        return false;
    return !(linePostNeedsCategory(in.type) && !in.categoryId);
}

// Sends just the fields its type uses, so a counterparty, order or allocation left over from a
// type chosen earlier does not reach the request.
BankPostDraft linePostDraft(const LinePostInput &in, const LinePostSums &sums)
{
    BankPostDraft d;
    d.operationType = in.type;
    if (!in.reclassify)
        d.version = in.lineVersion;
    const std::optional<CounterpartyType> cp = linePostCounterparty(in.type);
    if (cp == CounterpartyType::Customer)
        d.customerId = in.counterpartyId;
    if (cp == CounterpartyType::Supplier)
        d.supplierId = in.counterpartyId;
    if (in.type == u"supplier_out")
        d.purchaseOrderId = in.purchaseOrderId;
    if (linePostNeedsCategory(in.type) || in.type == u"bank_fee_out")
        d.expenseCategoryId = in.categoryId;
    if (in.type == u"customer_in")
        d.allocations = in.allocations;
    if (!in.reclassify)
        d.grossAmount = sums.gross;
    // The fee category goes along only with a fee; without one both fields stay unset.
    if (!sums.fee.isZero()) {
        d.feeAmount = sums.fee;
        d.feeCategoryId = in.feeCategoryId;
    }
    d.comment = in.comment.trimmed();
    return d;
}

} // namespace orv
