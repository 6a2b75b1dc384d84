#pragma once

#include "api/enum_codes.h"
#include "api/json.h"
#include "api/labels.h"
#include "api/models/collections.h"
#include "api/ordered_map.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

// A netting closes a customer's debt and the firm's debt to a supplier by the same amount; a posted
// one is undone by a reversing document, never deleted.
struct Netting
{
    qint64 id = 0;
    QString number;
    QString kind = QStringLiteral("netting");
    PackParty customer;
    PackParty supplier;
    Money amount;
    std::optional<QDateTime> date;
    QString reason;
    QString status = QStringLiteral("posted");
    QString createdBy;
    std::optional<QDateTime> createdAt;
    std::optional<Ref> reversalOf;
    std::optional<Ref> reversedBy;
    // None when the server did not say; a null it sent reads false.
    std::optional<bool> serverCanReverse;

    static Netting fromJson(const Json &json);

    bool canReverse() const;
    bool isReversal() const { return kind == u"reversal"; }
};

// A customer that is also a supplier, with the largest amount that can be netted.
struct NettingCandidate
{
    PackParty customer;
    PackParty supplier;
    Money customerDebt;
    Money supplierDebt;
    Money maxAmount;

    static NettingCandidate fromJson(const Json &json);
};

// The body that creates a netting.
struct NettingDraft
{
    qint64 customerId = 0;
    qint64 supplierId = 0;
    Money amount;
    QDateTime date;
    QString reason;

    Json toJson() const;
};

enum class ReconStatus { Preview, Draft, Sent, Confirmed, Disputed };
template<> struct EnumCodes<ReconStatus>
{
    static constexpr std::array<std::pair<ReconStatus, std::string_view>, 5> table{
        {{ReconStatus::Preview, "preview"},
         {ReconStatus::Draft, "draft"},
         {ReconStatus::Sent, "sent"},
         {ReconStatus::Confirmed, "confirmed"},
         {ReconStatus::Disputed, "disputed"}}};
    static constexpr ReconStatus fallback = ReconStatus::Draft;
};
template<> struct LabelPrefix<ReconStatus>
{
    static constexpr std::string_view value = "f2g.act.status.";
};

// One document or payment line of a reconciliation act.
struct ReconLine
{
    std::optional<QDateTime> date;
    QString doc;
    QString description;
    Money debit;
    Money credit;
    Money balance;

    static ReconLine fromJson(const Json &json);
};

// One status change of a saved act.
struct ReconEvent
{
    std::optional<QDateTime> at;

    static ReconEvent fromJson(const Json &json);
};

// The settlement with one customer or supplier over a period, as the firm's books show it. A saved
// act carries the figures frozen at saving under "snapshot"; what the server sends at the top level
// overrides them.
struct ReconAct
{
    std::optional<qint64> id;
    QString number;
    QString type = QStringLiteral("customer");
    PackParty counterparty;
    OrderedMap<QString> company;
    QDateTime from;
    QDateTime to;
    Money opening;
    std::vector<ReconLine> lines;
    Money debit;
    Money credit;
    Money closing;
    QString closingSide;
    QString currency = QStringLiteral("UZS");
    ReconStatus status = ReconStatus::Preview;
    std::optional<Money> counterpartyClosing;
    std::optional<Money> difference;
    QString comment;
    QString createdBy;
    std::optional<QDateTime> createdAt;
    bool checkOk = true;
    std::optional<Money> checkDifference;
    QString signNote;
    bool stale = false;
    std::optional<Money> currentClosing;
    bool snapshotOk = true;
    std::vector<ReconEvent> events;

    static ReconAct fromJson(const Json &json);
};

} // namespace orv
