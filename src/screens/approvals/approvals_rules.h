#pragma once

#include "api/json.h"
#include "widgets/tone.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace orv {

struct Approval;
enum class ApprovalStatus;

struct ApprovalLook
{
    QString label;
    Tone tone = Tone::Neutral;
};
// The label and tone of an approval status.
ApprovalLook approvalStatus(ApprovalStatus status);
// The time left of a request at `now`: "—" without an expiry, the short expired text once past,
// whole hours from one hour, else whole minutes held to 1..59.
QString approvalExpiry(const Approval &approval, const QDateTime &now);
// A payload hash of more than 16 characters shows its first 16 and "…".
QString shortHash(const QString &hash);
// The payment ids of a result map: integers, and texts that read as integers; anything else dropped.
std::vector<qint64> resultPaymentIds(const Json &result);
// The months a result reopened, named as the period screen names them.
QStringList resultReopenedMonths(const Json &result);
// A PIN as typed: exactly `length` characters, each an ASCII digit (other scripts' digits do not count).
bool isPinText(const QString &text, int length);

} // namespace orv
