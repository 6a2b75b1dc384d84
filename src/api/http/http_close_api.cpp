/*
 * Turns the period-close, bank reconciliation, handover and approval calls into requests on the
 * frame from http(). The small helpers build the paths and leave blank texts out of bodies; each
 * method then makes its query or body, awaits the frame and decodes the answer. Writes carry the
 * caller's idempotency key, reads do not. No method keeps state between calls, and failures are
 * not caught here, so they reach whoever awaits the task.
 */
#include "api/http/http_close_api.h"

#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/models/approvals.h"
#include "api/models/bank_recon.h"
#include "api/models/dashboard.h"
#include "api/models/period_close.h"
#include "api/paged.h"
#include "api/refs.h"
#include "l10n/text_rules.h"
#include "money/format.h"

namespace orv {

namespace {

// Used alone for the year view; the month and day paths are built under it.
const QString kPeriod = QStringLiteral("/v1/accounting/period");
const QString kApprovals = QStringLiteral("/v1/accounting/approvals");

// Sets the member to the trimmed text only when something is left of it.
void putWhenNotBlank(Json &body, const char *key, const QString &value)
{
    // The trimmed text is a view, so toString() makes a string of it before encoding. A value of "
    // ok " sends "ok", while "   " leaves the body without the member.
    const QStringView trimmed = ecmaTrimmed(value);
    if (!trimmed.isEmpty())
        body[key] = utf8(trimmed.toString());
}

QString monthPath(int year, int month, const char *tail = nullptr)
{
    // The tail is added as it stands, after the encoded segment, so it must bring its own slash,
    // as "/lock" does. Without a tail the path names the month itself.
    QString path = kPeriod + QStringLiteral("/months/") + pathSegment(Fmt::isoMonth(year, month));
    if (tail)
        path += QLatin1String(tail);
    return path;
}

QString dayPath(const QDate &day, const char *tail = nullptr)
{
    // Same scheme as monthPath(), with the whole date as the segment: the bare path reads the day
    // and "/close" closes it.
    QString path = kPeriod + QStringLiteral("/days/") + pathSegment(Fmt::iso(day));
    if (tail)
        path += QLatin1String(tail);
    return path;
}

QString approvalPath(qint64 id, const char *tail = nullptr)
{
    // Id 7 with the tail "/decide" gives /v1/accounting/approvals/7/decide.
    QString path = kApprovals + u'/' + pathSegment(id);
    if (tail)
        path += QLatin1String(tail);
    return path;
}

} // namespace

QCoro::Task<BankReconciliation> HttpCloseApi::bankReconciliation(AccountRef account, QDate from, QDate to)
{
    // The parameters are taken by value throughout, because a coroutine keeps its own copies
    // across a suspension, while a reference could outlive what it points to.
    QueryMap query;
    query.insert(QStringLiteral("account"), account.key());
    query.insert(QStringLiteral("from"), Fmt::iso(from));
    query.insert(QStringLiteral("to"), Fmt::iso(to));
    co_return BankReconciliation::fromJson(
        co_await http().obj(QStringLiteral("GET"), QStringLiteral("/v1/accounting/bank-reconciliation"),
                            ApiCall().withQuery(query)));
}

QCoro::Task<void> HttpCloseApi::approveBankReconciliation(AccountRef account, QString comment, QDate from,
                                                          WriteKey idempotencyKey, QDate to)
{
    Json body = Json::object();
    body["account"] = utf8(account.key());
    body["from"] = utf8(Fmt::iso(from));
    body["to"] = utf8(Fmt::iso(to));
    putWhenNotBlank(body, "comment", comment);
    // The answer is awaited but dropped, so a caller learns of a failure only through an
    // exception.
    co_await http().envelope(QStringLiteral("POST"), QStringLiteral("/v1/accounting/bank-reconciliations"),
                             ApiCall().withBody(std::move(body)).withKey(idempotencyKey));
}

QCoro::Task<DashHandovers> HttpCloseApi::dashboardHandovers()
{
    co_return DashHandovers::fromJson(
        co_await http().obj(QStringLiteral("GET"), QStringLiteral("/v1/accounting/cash-handovers/summary")));
}

QCoro::Task<PeriodYear> HttpCloseApi::periodYear(int year)
{
    QueryMap query;
    query.insert(QStringLiteral("year"), QString::number(year));
    // The year travels as a query parameter on the bare period path, unlike months and days, which
    // are path segments.
    co_return PeriodYear::fromJson(
        co_await http().obj(QStringLiteral("GET"), kPeriod, ApiCall().withQuery(query)));
}

QCoro::Task<MonthChecklist> HttpCloseApi::monthChecklist(int year, int month)
{
    co_return MonthChecklist::fromJson(co_await http().obj(QStringLiteral("GET"), monthPath(year, month)));
}

QCoro::Task<PeriodLockResult> HttpCloseApi::lockMonth(int year, int month, bool acknowledgeWarnings,
                                                      WriteKey idempotencyKey, QString reason)
{
    Json body = Json::object();
    // A blank reason is left out of the body, but acknowledge_warnings is always sent, also when
    // it is false.
    putWhenNotBlank(body, "reason", reason);
    body["acknowledge_warnings"] = acknowledgeWarnings;
    co_return PeriodLockResult::fromJson(
        co_await http().obj(QStringLiteral("POST"), monthPath(year, month, "/lock"),
                            ApiCall().withBody(std::move(body)).withKey(idempotencyKey)));
}

QCoro::Task<void> HttpCloseApi::requestUnlock(int year, int month, WriteKey idempotencyKey, QString reason)
{
    // The reason always goes, even when nothing is left of it: the server decides whether it is needed.
    Json body = Json::object();
    // Assigned directly and not through putWhenNotBlank(), which would drop the member: a reason
    // of three spaces goes out as an empty string.
    body["reason"] = utf8(ecmaTrimmed(reason).toString());
    co_await http().envelope(QStringLiteral("POST"), monthPath(year, month, "/unlock"),
                             ApiCall().withBody(std::move(body)).withKey(idempotencyKey));
}

QCoro::Task<DayClose> HttpCloseApi::periodDay(QDate day)
{
    co_return DayClose::fromJson(co_await http().obj(QStringLiteral("GET"), dayPath(day)));
}

QCoro::Task<DayClose> HttpCloseApi::closeDay(QDate day, bool acknowledgeWarnings,
                                             std::vector<BankObserved> observed, QString comment,
                                             WriteKey idempotencyKey)
{
    // Starting from an explicit array makes an empty list of balances go out as [] and not as null
    // or a missing member.
    Json balances = Json::array();
    for (const BankObserved &o : observed)
        balances.push_back(o.toJson());
    Json body = Json::object();
    body["bank_observed"] = std::move(balances);
    putWhenNotBlank(body, "comment", comment);
    body["acknowledge_warnings"] = acknowledgeWarnings;
    co_return DayClose::fromJson(
        co_await http().obj(QStringLiteral("POST"), dayPath(day, "/close"),
                            ApiCall().withBody(std::move(body)).withKey(idempotencyKey)));
}

QCoro::Task<Paged<Approval>> HttpCloseApi::approvals(ListQuery query)
{
    // The frame gets the row decoder along with the query, so the page comes back already decoded.
    co_return co_await http().page(kApprovals, std::move(query), &Approval::fromJson);
}

QCoro::Task<Approval> HttpCloseApi::approval(qint64 id)
{
    co_return Approval::fromJson(co_await http().obj(QStringLiteral("GET"), approvalPath(id)));
}

QCoro::Task<ApprovalsSummary> HttpCloseApi::approvalsSummary()
{
    co_return ApprovalsSummary::fromJson(
        co_await http().obj(QStringLiteral("GET"), kApprovals + QStringLiteral("/summary")));
}

QCoro::Task<ApprovalDecision> HttpCloseApi::decideApproval(qint64 id, bool approve, WriteKey idempotencyKey,
                                                           std::optional<QString> comment)
{
    Json body = Json::object();
    // The decision is always one of these two words; there is no third state.
    body["decision"] = approve ? "approve" : "reject";
    // No comment and a comment of only spaces give the same body, without the member. The test
    // must stay, since an empty optional may not be dereferenced.
    if (comment)
        putWhenNotBlank(body, "comment", *comment);
    co_return ApprovalDecision::fromJson(
        co_await http().obj(QStringLiteral("POST"), approvalPath(id, "/decide"),
                            ApiCall().withBody(std::move(body)).withKey(idempotencyKey)));
}

QCoro::Task<Approval> HttpCloseApi::cancelApproval(qint64 id, WriteKey idempotencyKey)
{
    // The body is an empty object, not an absent one, and the answer is decoded as the approval
    // itself, so the caller can show its new state.
    co_return Approval::fromJson(
        co_await http().obj(QStringLiteral("POST"), approvalPath(id, "/cancel"),
                            ApiCall().withBody(Json::object()).withKey(idempotencyKey)));
}

} // namespace orv
