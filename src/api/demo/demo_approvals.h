#pragma once

#include <source_location>

#include "api/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

class DemoFrame;
class DemoVisit;
struct MoneyDraft;
struct MoneyRecord;
struct OwnerMoneyDraft;
class PendingApproval;
struct DemoApproval;
struct Feature;
template<class T> class OrderedMap;

// The approval requests of the demo server as the client sees them, and what the core, the period
// close and the receivables gate read of them. The gate itself (demoGated) and the lazy seed are
// declared with the shared state in demo_close_state.h.

// The server's JSON of one request as `viewerId` sees it (amounts of salary requests hidden from
// viewers without the salary finance permission).
Json demoApprovalJson(const DemoFrame &d, const DemoApproval &approval, qint64 viewerId);
// The PendingApproval a held write answers with, built for the current user.
PendingApproval demoPending(const DemoFrame &d, const DemoApproval &approval);
// What the command-status check reports for an idempotency key that a gated write held: none when
// no request was made under the key. A pending request answers 202 "pending_approval"; a decided one
// answers with its real status and, once approved, the result its command produced.
struct DemoApprovalOutcome
{
    bool succeeded = false;
    qint64 responseStatus = 202;
    Json data;
};
std::optional<DemoApprovalOutcome> demoApprovalCommand(const DemoFrame &d, const QString &idempotencyKey);
// A key a held write made a request under answers with that request, before the write makes any check:
// once approved, the checks its own booking now fails (the entry it reversed, the bill it paid) would
// refuse a write that is done. Returns when the key made no request.
void demoHeldReplay(const DemoFrame &d, const QString &idempotencyKey);
// Whether the user (default: the current user) may decide other people's requests.
bool demoCanDecide(const DemoFrame &d, std::optional<qint64> userId = std::nullopt);
// Pending requests whose expiry has passed become "expired".
void demoExpireApprovals(DemoFrame &d);
// 404 NOT_FOUND unless the request exists and the current user made it or may decide it.
DemoApproval &demoFindApproval(DemoFrame &d, qint64 id);
// The capabilities' entries "approvals" and "period_close", in that order.
void demoAddApprovalFeatures(const DemoFrame &d, OrderedMap<Feature> &features, const QStringList &permissions);
// Every operation of these feature sets starts here: notes the key in the call log, then waits the
// demo latency and throws an error injected under the key.
QCoro::Task<DemoVisit> demoCloseCall(DemoFrame &d, QString key,
                                std::source_location where = std::source_location::current());
// Money writes as they book once the approval gate let them through: every check of the write, then
// the booking, by the signed-in user. The direct write runs them at once; an approval runs the same call
// as its requester, so a request booked either way is the same record.
MoneyRecord demoBookMoney(DemoFrame &d, const MoneyDraft &draft, const QString &key);
MoneyRecord demoBookOwnerMoney(DemoFrame &d, const OwnerMoneyDraft &draft, const QString &key);
// A storno asked on `day`: reversed with that date, or refused when that day takes no more writes.
MoneyRecord demoBookStorno(DemoFrame &d, qint64 id, const QString &reason, const QDate &day);

// The approval kinds with their labels, in the order the approvals list sends them.
std::vector<std::pair<QString, QString>> demoApprovalKinds();
// A time in the server's JSON: ISO 8601 on the firm's wall clock with its offset (+05:00), so a reader
// in any zone takes the same instant.
QString demoIsoTime(const QDateTime &time);

} // namespace orv
