#pragma once

#include "api/enum_codes.h"
#include "api/json.h"
#include "api/labels.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace orv {

// The state of a request under the two-person rule.
enum class ApprovalStatus { Pending, Approved, Rejected, Cancelled, Expired };
template<> struct EnumCodes<ApprovalStatus>
{
    static constexpr std::array<std::pair<ApprovalStatus, std::string_view>, 5> table{
        {{ApprovalStatus::Pending, "pending"},
         {ApprovalStatus::Approved, "approved"},
         {ApprovalStatus::Rejected, "rejected"},
         {ApprovalStatus::Cancelled, "cancelled"},
         {ApprovalStatus::Expired, "expired"}}};
    static constexpr ApprovalStatus fallback = ApprovalStatus::Pending;
};
template<> struct LabelPrefix<ApprovalStatus>
{
    static constexpr std::string_view value = "appr.st.";
};

// The account a request concerns.
struct ApprovalAccount
{
    // An account key such as "cashbox:2"; built from "type" and "id" when no "ref" is sent.
    QString key;
    std::optional<QString> name;

    static ApprovalAccount fromJson(const Json &json);
};

// One request waiting for (or past) a second person's decision.
struct Approval
{
    qint64 id = 0;
    QString kind;
    QString kindLabel;
    ApprovalStatus status = ApprovalStatus::Pending;
    qint64 revision = 1;
    std::optional<qint64> supersedesId;
    QString subject;
    std::optional<Money> amount;
    // The server withheld the amount from this user.
    bool amountHidden = false;
    std::optional<ApprovalAccount> account;
    std::optional<CounterpartyRef> counterparty;
    QString reason;
    QStringList details;
    std::optional<Ref> requestedBy;
    std::optional<QDateTime> requestedAt;
    std::optional<QDateTime> expiresAt;
    std::optional<Ref> decidedBy;
    std::optional<QDateTime> decidedAt;
    std::optional<QString> decisionComment;
    // What running the operation produced ("payment_ids", "reopened_months", ...); an object or null.
    std::optional<Json> result;
    QString payloadHash;
    bool canDecide = false;
    bool canCancel = false;

    // The server's text for the kind, else the kind code.
    QString label() const;

    static Approval fromJson(const Json &json);
};

// The words that name an approval's kind in a banner: the program's own text of a kind it knows, else
// the server's label (made words when the server keeps it coded), else a general word; never the wire
// code ("order.finance_exception").
QString approvalKindWords(const QString &kind, const QString &serverLabel);

// The counters behind the approvals badge and tabs.
struct ApprovalsSummary
{
    qint64 pendingToMe = 0;
    qint64 minePending = 0;
    bool canDecide = false;

    static ApprovalsSummary fromJson(const Json &json);
};

// The answer of approving or rejecting a request.
struct ApprovalDecision
{
    std::optional<Json> result;

    // The decided request (under "approval", else the answer itself) is decoded too, so an
    // unreadable amount in it fails the answer; only the result is kept.
    static ApprovalDecision fromJson(const Json &json);
};

} // namespace orv
