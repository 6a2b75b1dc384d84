/*
 * Turns receivables operations into HTTP requests: collections, installment plans, nettings,
 * reconciliation acts, finance approvals and the management report. Each method builds a path with
 * acc or idPath, adds a query or JSON body through ApiCall where needed, awaits one call on the
 * frame, and hands the answer to a model's fromJson. The frame call fits the answer expected: page
 * for lists, obj or data for single results, envelope where the result is dropped, bytes or
 * download for PDFs. Writes also attach the caller's WriteKey, while reads send none. No state is
 * kept between calls.
 */
#include "api/http/http_receivables_api.h"

#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/http/op_paths.h"
#include "api/json_rules.h"
#include "money/format.h"

#include <QTime>

namespace orv {

namespace {

using ops::acc;
using ops::idPath;
using ops::item;

// Builds a body with exactly one text field. The text is neither trimmed nor dropped, so an empty
// reason still goes out as {"reason": ""}; putNotBlank below is the one that leaves blanks out.
Json oneText(const char *key, const QString &text)
{
    Json body = Json::object();
    body[key] = utf8(text);
    return body;
}

// Adds the field only when something remains after trimming, and sends the trimmed form: " ok "
// goes out as "ok", while "   " leaves the key out of the body altogether.
void putNotBlank(Json &body, const char *key, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        body[key] = utf8(trimmed);
}

// {"type", "id", "from", "to"}: the counterparty and the period of an act, as query or body.
QueryMap actQuery(const QDate &from, qint64 counterpartyId, const QDate &to, const QString &type)
{
    // The id travels as text here because query values are strings. createReconAct sends the same
    // four keys as JSON, with the id as a number, so a change to a key must be made in both
    // places.
    return QueryMap{{QStringLiteral("type"), type},
                    {QStringLiteral("id"), QString::number(counterpartyId)},
                    {QStringLiteral("from"), Fmt::iso(from)},
                    {QStringLiteral("to"), Fmt::iso(to)}};
}

// Shared by the in-memory and save-to-file variants, so both request the same document.
QString reconActPdfPath(qint64 id)
{
    return idPath("/reconciliation-acts/", id, "/pdf");
}

} // namespace

QCoro::Task<Paged<CollectionItem>> HttpReceivablesApi::collections(ListQuery query)
{
    // The query is this coroutine's own copy, so it can be moved into the frame; the row parser is
    // passed along to turn the rows into CollectionItem.
    co_return co_await http().page(acc(QStringLiteral("/collections")), std::move(query),
                                   CollectionItem::fromJson);
}

QCoro::Task<CollectionItem> HttpReceivablesApi::collection(qint64 id)
{
    // The object is parsed directly here, whereas the two collection writes below first pass their
    // answer through item with "collection".
    const Json o = co_await http().obj(QStringLiteral("GET"), idPath("/collections/", id));
    co_return CollectionItem::fromJson(o);
}

QCoro::Task<CollectionItem> HttpReceivablesApi::assignCollection(qint64 id, WriteKey key, qint64 userId)
{
    Json body = Json::object();
    // Stored as a JSON number, not text. The id of the collection itself goes into the path only.
    body["user_id"] = userId;
    const Json o = co_await http().obj(QStringLiteral("POST"), idPath("/collections/", id, "/assign"),
                                       ApiCall().withBody(std::move(body)).withKey(key));
    co_return CollectionItem::fromJson(item(o, "collection"));
}

QCoro::Task<CollectionItem> HttpReceivablesApi::logCollection(qint64 id, CollectionLogDraft draft,
                                                              WriteKey key)
{
    // The draft decides the body's fields through its own toJson; the answer is read the same way
    // as after an assignment.
    const Json o = co_await http().obj(QStringLiteral("POST"), idPath("/collections/", id, "/log"),
                                       ApiCall().withBody(draft.toJson()).withKey(key));
    co_return CollectionItem::fromJson(item(o, "collection"));
}

QCoro::Task<InstallmentPlan> HttpReceivablesApi::installments(qint64 orderId)
{
    // Reads the answer through data rather than obj, as saveInstallments does, so both methods
    // feed the same parser the same way.
    const Json data =
        co_await http().data(QStringLiteral("GET"), idPath("/orders/", orderId, "/installments"));
    co_return InstallmentPlan::fromJson(data);
}

// Sends the complete list of parts with PUT, in the caller's order, together with the reason. Sums
// and dates are not checked here, so the caller must pass a plan that adds up. The plan returned
// is parsed from the server's answer, not built from the items sent.
QCoro::Task<InstallmentPlan> HttpReceivablesApi::saveInstallments(qint64 orderId, WriteKey key,
                                                                  std::vector<InstallmentDue> items,
                                                                  QString reason)
{
    // Starting from an explicit array matters for an empty vector: it goes out as [] instead of
    // null.
    Json list = Json::array();
    for (const InstallmentDue &due : items) {
        Json part = Json::object();
        part["due_date"] = utf8(Fmt::iso(due.dueDate));
        // The amount goes out as a decimal string rather than a JSON number, so it never passes
        // through floating point.
        part["amount"] = utf8(due.amount.toDecimalString());
        list.push_back(std::move(part));
    }
    Json body = Json::object();
    body["items"] = std::move(list);
    body["reason"] = utf8(reason);
    const Json data =
        co_await http().data(QStringLiteral("PUT"), idPath("/orders/", orderId, "/installments"),
                             ApiCall().withBody(std::move(body)).withKey(key));
    co_return InstallmentPlan::fromJson(data);
}

QCoro::Task<Paged<Netting>> HttpReceivablesApi::nettings(ListQuery query)
{
    co_return co_await http().page(acc(QStringLiteral("/nettings")), std::move(query), Netting::fromJson);
}

QCoro::Task<std::vector<NettingCandidate>> HttpReceivablesApi::nettingCandidates()
{
    // This list is not paged: the frame returns the rows as a vector, and no rows simply gives an
    // empty result.
    const std::vector<Json> rows = co_await http().arr(acc(QStringLiteral("/nettings/candidates")));
    std::vector<NettingCandidate> out;
    out.reserve(rows.size());
    for (const Json &row : rows)
        out.push_back(NettingCandidate::fromJson(row));
    co_return out;
}

QCoro::Task<Netting> HttpReceivablesApi::createNetting(NettingDraft draft, WriteKey key)
{
    // The answer goes through item with "netting" before parsing, as it does after a reversal.
    const Json o = co_await http().obj(QStringLiteral("POST"), acc(QStringLiteral("/nettings")),
                                       ApiCall().withBody(draft.toJson()).withKey(key));
    co_return Netting::fromJson(item(o, "netting"));
}

QCoro::Task<Netting> HttpReceivablesApi::reverseNetting(qint64 id, WriteKey key, QString reason)
{
    // The reason is sent even when empty, since oneText does not drop blanks; a caller that
    // requires one must check it beforehand.
    const Json o = co_await http().obj(QStringLiteral("POST"), idPath("/nettings/", id, "/reverse"),
                                       ApiCall().withBody(oneText("reason", reason)).withKey(key));
    co_return Netting::fromJson(item(o, "netting"));
}

// The trailing true sets this list apart from the other three in this class, which leave that
// argument out. Dropping it would lose the handling of 404 described below.
QCoro::Task<Paged<ReconAct>> HttpReceivablesApi::reconActs(ListQuery query)
{
    // Servers without reconciliation acts answer 404: the screen shows the feature as coming.
    co_return co_await http().page(acc(QStringLiteral("/reconciliation-acts")), std::move(query),
                                   ReconAct::fromJson, true);
}

QCoro::Task<ReconAct> HttpReceivablesApi::reconAct(qint64 id)
{
    const Json o = co_await http().obj(QStringLiteral("GET"), idPath("/reconciliation-acts/", id));
    co_return ReconAct::fromJson(o);
}

// Asks for the act of a period with a GET and no WriteKey, unlike createReconAct, which posts the
// same four values. The order of the two dates is not checked here.
QCoro::Task<ReconAct> HttpReceivablesApi::reconActPreview(QDate from, qint64 counterpartyId, QDate to,
                                                          QString counterpartyType)
{
    const Json o =
        co_await http().obj(QStringLiteral("GET"), acc(QStringLiteral("/reconciliation-acts/preview")),
                            ApiCall().withQuery(actQuery(from, counterpartyId, to, counterpartyType)));
    co_return ReconAct::fromJson(o);
}

// Both dates are QDate and stand apart in the parameter list, with the id and key between them, so
// swapping them still compiles. The answer is parsed directly, without the item step the netting
// writes use.
QCoro::Task<ReconAct> HttpReceivablesApi::createReconAct(QDate from, qint64 counterpartyId, WriteKey key,
                                                         QDate to, QString counterpartyType)
{
    Json body = Json::object();
    body["type"] = utf8(counterpartyType);
    body["id"] = counterpartyId;
    body["from"] = utf8(Fmt::iso(from));
    body["to"] = utf8(Fmt::iso(to));
    const Json o = co_await http().obj(QStringLiteral("POST"), acc(QStringLiteral("/reconciliation-acts")),
                                       ApiCall().withBody(std::move(body)).withKey(key));
    co_return ReconAct::fromJson(o);
}

// Builds a partial update. The status is always sent; the closing balance only when the optional
// holds a value, so a zero balance is still sent; the comment only when not blank. With no balance
// and a comment of "  ", the body holds just the status. An existing comment therefore cannot be
// cleared by passing an empty one.
QCoro::Task<ReconAct> HttpReceivablesApi::updateReconAct(qint64 id, QString comment,
                                                         std::optional<Money> counterpartyClosing,
                                                         WriteKey key, ReconStatus status)
{
    Json body = Json::object();
    body["status"] = std::string(codeView(status));
    if (counterpartyClosing)
        body["counterparty_closing"] = utf8(counterpartyClosing->toDecimalString());
    putNotBlank(body, "comment", comment);
    const Json o = co_await http().obj(QStringLiteral("PATCH"), idPath("/reconciliation-acts/", id),
                                       ApiCall().withBody(std::move(body)).withKey(key));
    co_return ReconAct::fromJson(o);
}

QCoro::Task<QByteArray> HttpReceivablesApi::reconActPdf(qint64 id)
{
    // Returns the whole document in memory; saveReconActPdf writes it to a path instead.
    co_return co_await http().bytes(reconActPdfPath(id));
}

QCoro::Task<qint64> HttpReceivablesApi::saveReconActPdf(qint64 id, QString filePath)
{
    // The path is moved because this coroutine owns it.
    co_return co_await http().download(reconActPdfPath(id), std::move(filePath), FileReaders::Usual);
}

QCoro::Task<Paged<FinanceApprovalRow>> HttpReceivablesApi::financeApprovals(ListQuery query)
{
    co_return co_await http().page(acc(QStringLiteral("/finance-approvals")), std::move(query),
                                   FinanceApprovalRow::fromJson);
}

// Posts a release with up to two optional exception fields. With neither given, the body is still
// sent, as an empty object. An exception reason of " VIP " goes out as "VIP", and one made of
// spaces counts as not given.
QCoro::Task<void> HttpReceivablesApi::releaseOrder(qint64 id, std::optional<QString> exceptionReason,
                                                   std::optional<QDate> exceptionUntil, WriteKey key)
{
    Json body = Json::object();
    if (exceptionReason)
        putNotBlank(body, "exception_reason", *exceptionReason);
    if (exceptionUntil)
        body["exception_until"] = utf8(Fmt::iso(*exceptionUntil));
    // The answer is awaited but not read, so no updated row comes back; a caller that shows the
    // approval has to load it again. An exception from the request passes through the await to the
    // caller.
    co_await http().envelope(QStringLiteral("POST"), idPath("/finance-approvals/", id, "/release"),
                             ApiCall().withBody(std::move(body)).withKey(key));
}

QCoro::Task<void> HttpReceivablesApi::blockOrder(qint64 id, WriteKey key, QString reason)
{
    // Unlike the release reason, this one is sent as typed, even if blank.
    co_await http().envelope(QStringLiteral("POST"), idPath("/finance-approvals/", id, "/block"),
                             ApiCall().withBody(oneText("reason", reason)).withKey(key));
}

QCoro::Task<void> HttpReceivablesApi::unblockOrder(qint64 id, WriteKey key)
{
    // The operation has no fields, yet an explicit empty object is sent as the body.
    co_await http().envelope(QStringLiteral("POST"), idPath("/finance-approvals/", id, "/unblock"),
                             ApiCall().withBody(Json::object()).withKey(key));
}

QCoro::Task<void> HttpReceivablesApi::askManager(qint64 id, WriteKey key, QString text)
{
    // The field is "text" here, not "reason" as in blockOrder.
    co_await http().envelope(QStringLiteral("POST"), idPath("/finance-approvals/", id, "/question"),
                             ApiCall().withBody(oneText("text", text)).withKey(key));
}

// Uses the period twice: as the query, and again as arguments to the parser, so the two cannot
// differ.
QCoro::Task<ManagementReport> HttpReceivablesApi::managementReport(QDate from, QDate to)
{
    const QueryMap query{{QStringLiteral("from"), Fmt::iso(from)}, {QStringLiteral("to"), Fmt::iso(to)}};
    const Json o = co_await http().obj(QStringLiteral("GET"), acc(QStringLiteral("/reports/management")),
                                       ApiCall().withQuery(query));
    // Both bounds become midnight local time at the start of their day. For 1 to 31 March the
    // parser receives 1 March 00:00 and 31 March 00:00, so the second value is the start of the
    // last day, not its end.
    co_return ManagementReport::fromJson(o, QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(0, 0)));
}

} // namespace orv
