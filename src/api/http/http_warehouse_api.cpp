/*
 * Reads warehouse analytics, stock, movements, reports and material requests. Each operation
 * builds its query, sends it through whRead and gives the checked answer to a decoder. whRead is
 * the common gate: it throws on error bodies and on data of the wrong kind, and fills in absent
 * data, so decoders receive an object whose "data" is of the kind the operation asked for. The
 * frame is reached through http(), and nothing is cached between calls.
 */
#include "api/http/http_warehouse_api.h"

#include "api/api_error.h"
#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/http/op_paths.h"
#include "api/json_rules.h"
#include "api/models/warehouse.h"
#include "api/models/expenses.h"
#include "api/models/outflow.h"
#include "api/refs.h"

namespace orv {

namespace {

// An invalid date gives an empty string in Qt, so callers should pass valid dates.
QString whIsoDay(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// yyyy-MM-ddTHH:mm:ss.zzzZ of the moment in UTC.
QString whUtcStamp(const QDateTime &time)
{
    // The conversion must come before formatting, because the Z is appended by hand and does not
    // convert anything. A local 02:30 at +05:00 becomes 21:30Z of the previous day.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

// Adds a filter just when text remains after trimming: "  bolt " is sent as "bolt", and a field of
// spaces sends no parameter.
void whPutText(QueryMap &query, const QString &key, const QString &value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        query.insert(key, trimmed);
}

// The kind of "data" a read expects, which also decides the empty value that stands in for missing
// data.
enum class WhShape { Object, List };

// The whole answer, its "data" of the read's kind. An error body is an error whatever its status, and
// data of another kind (a proxy's page, a text) is no answer: a screen never shows either as an
// empty list or a month of zeros. Absent or null data is the empty value of the kind.
QCoro::Task<Json> whRead(HttpFrame &frame, QString path, std::optional<QueryMap> query, WhShape shape)
{
    // The frame is held by reference across the await, so it must live until the read ends. The
    // status comes back beside the body, because the error built below needs both.
    auto task = frame.statusEnvelope(kGet, std::move(path), ApiCall().withQuery(std::move(query)));
    std::pair<int, Json> answer = co_await std::move(task);
    Json &body = answer.second;
    if (!body.is_object())
        throw ApiError(QStringLiteral("BAD_RESPONSE"), QString());
    const auto data = body.find("data");
    // The end test comes first, since the iterator may not be dereferenced when the key is
    // missing.
    const bool noData = data == body.end() || data->is_null();
    // An error object counts when there is no data: {"data": null, "error": {...}} throws even
    // with status 200.
    if (noData && jr::at(body, "error").is_object())
        throw ApiError::fromEnvelope(body, answer.first);
    // With no data and no error, a list read gets [] and an object read gets {}. The kind check
    // sits in the else branch, so it looks at the iterator just when data was found and the body
    // has not been changed.
    if (noData)
        body["data"] = shape == WhShape::List ? Json::array() : Json::object();
    else if (shape == WhShape::List ? !data->is_array() : !data->is_object())
        throw ApiError(QStringLiteral("BAD_RESPONSE"), QString());
    // The body is a reference into the pair, so without the move the whole JSON would be copied.
    // Fields beside "data" are kept for the decoders.
    co_return std::move(body);
}

} // namespace

QCoro::Task<std::vector<WhCategory>> HttpWarehouseApi::warehouseCategories()
{
    auto task = whRead(http(), QStringLiteral("/v1/warehouse/categories"), std::nullopt, WhShape::List);
    const Json answer = co_await std::move(task);
    co_return whCategories(answer);
}

QCoro::Task<WhDashboard> HttpWarehouseApi::warehouseDashboard(QDate from, QDate to, std::optional<QString> categoryId)
{
    QueryMap q;
    q.insert(QStringLiteral("from"), whIsoDay(from));
    q.insert(QStringLiteral("to"), whIsoDay(to));
    // A category that is absent or blank adds no filter; the two dates are sent in either case.
    if (categoryId)
        whPutText(q, QStringLiteral("category_id"), *categoryId);
    auto task = whRead(http(), QStringLiteral("/v1/warehouse/analytics/dashboard"), std::move(q), WhShape::Object);
    const Json answer = co_await std::move(task);
    co_return WhDashboard::fromAnswer(answer);
}

QCoro::Task<WhOrdersUsage> HttpWarehouseApi::warehouseOrdersUsage(QDate from, QDate to, QString search, int page)
{
    QueryMap q;
    q.insert(QStringLiteral("from"), whIsoDay(from));
    q.insert(QStringLiteral("to"), whIsoDay(to));
    whPutText(q, QStringLiteral("search"), search);
    q.insert(QStringLiteral("page"), QString::number(page));
    // The page size is fixed at 50 here; the caller chooses just the page.
    q.insert(QStringLiteral("per_page"), QStringLiteral("50"));
    auto task = whRead(http(), QStringLiteral("/v1/warehouse/analytics/orders"), std::move(q), WhShape::Object);
    const Json answer = co_await std::move(task);
    co_return WhOrdersUsage::fromAnswer(answer);
}

QCoro::Task<WhOrderDetail> HttpWarehouseApi::warehouseOrderUsage(qint64 orderId)
{
    auto task = whRead(http(), QStringLiteral("/v1/warehouse/analytics/orders/") + pathSegment(orderId),
                              std::nullopt, WhShape::Object);
    const Json answer = co_await std::move(task);
    co_return WhOrderDetail::fromAnswer(answer);
}

// The month is sent exactly as the query holds it, while the search text and category are trimmed
// and dropped when blank.
QCoro::Task<WhLedgerPage> HttpWarehouseApi::warehouseStockLedger(WhLedgerQuery query)
{
    QueryMap q;
    q.insert(QStringLiteral("month"), query.month);
    whPutText(q, QStringLiteral("search"), query.search);
    if (query.categoryId)
        whPutText(q, QStringLiteral("category_id"), *query.categoryId);
    q.insert(QStringLiteral("page"), QString::number(query.page));
    q.insert(QStringLiteral("per_page"), QString::number(query.perPage));
    auto task = whRead(http(), QStringLiteral("/v1/warehouse/stock-ledger"), std::move(q), WhShape::Object);
    const Json answer = co_await std::move(task);
    co_return WhLedgerPage::fromAnswer(answer);
}

QCoro::Task<WhMovementsPage> HttpWarehouseApi::warehouseMovements(WhMovementsQuery query)
{
    QueryMap q;
    // Both ends are moments in UTC, unlike the plain days of the dashboard and orders reads.
    q.insert(QStringLiteral("filter[created_at][gte]"), whUtcStamp(query.from));
    q.insert(QStringLiteral("filter[created_at][lte]"), whUtcStamp(query.to));
    // One direction of the screen covers two kinds of movement: "in" also asks for returns and
    // "out" also for write-offs. Another value adds no direction filter.
    if (query.direction == QLatin1String("in"))
        q.insert(QStringLiteral("filter[direction]"), QStringLiteral("in,return"));
    else if (query.direction == QLatin1String("out"))
        q.insert(QStringLiteral("filter[direction]"), QStringLiteral("out,writeoff"));
    whPutText(q, QStringLiteral("search"), query.search);
    q.insert(QStringLiteral("page"), QString::number(query.page));
    q.insert(QStringLiteral("per_page"), QString::number(query.perPage));
    auto task = whRead(http(), QStringLiteral("/v1/warehouse/movements"), std::move(q), WhShape::List);
    const Json answer = co_await std::move(task);
    co_return WhMovementsPage::fromAnswer(answer);
}

QCoro::Task<WhReportPage> HttpWarehouseApi::warehouseReport(QString report, WhReportQuery query)
{
    // The name becomes part of the path, so an unknown report is refused before a request is made.
    // The error surfaces when the task is awaited.
    if (!isWarehouseReport(report))
        throw ApiError(QStringLiteral("INVALID_PATH"), QString());
    QueryMap q;
    // Period, month and grouping are sent whenever they are set, even if empty; just the search
    // text is dropped when blank.
    if (query.period)
        q.insert(QStringLiteral("period"), *query.period);
    if (query.month)
        q.insert(QStringLiteral("month"), *query.month);
    if (query.groupBy)
        q.insert(QStringLiteral("group_by"), *query.groupBy);
    // This endpoint takes the search text as "q", where the ledger, orders and movements use
    // "search".
    whPutText(q, QStringLiteral("q"), query.search);
    q.insert(QStringLiteral("page"), QString::number(query.page));
    q.insert(QStringLiteral("per_page"), QString::number(query.perPage));
    auto task = whRead(http(), QStringLiteral("/v1/warehouse/reports/") + pathSegment(report), std::move(q), WhShape::Object);
    const Json answer = co_await std::move(task);
    co_return WhReportPage::fromAnswer(answer);
}

QCoro::Task<StockOverview> HttpWarehouseApi::stockOverview(std::optional<QDate> from, std::optional<QDate> to)
{
    QueryMap q;
    // The bounds are independent, so a range may be open at either end.
    if (from)
        q.insert(QStringLiteral("from"), whIsoDay(*from));
    if (to)
        q.insert(QStringLiteral("to"), whIsoDay(*to));
    // Built before the await: GCC 12 mishandles temporaries of a conditional inside co_await.
    std::optional<QueryMap> query;
    // With neither date the query stays unset instead of becoming an empty map.
    if (q.size())
        query = std::move(q);
    auto task = whRead(http(), ops::acc(QStringLiteral("/stock-overview")), std::move(query), WhShape::Object);
    const Json answer = co_await std::move(task);
    co_return StockOverview::fromAnswer(answer);
}

QCoro::Task<std::vector<MaterialRequestRow>> HttpWarehouseApi::materialRequests(int perPage)
{
    QueryMap q;
    q.insert(QStringLiteral("per_page"), QString::number(perPage));
    auto task = whRead(http(), QStringLiteral("/v1/material-requests"), std::move(q), WhShape::List);
    const Json answer = co_await std::move(task);
    // This decoder takes the rows alone, so "data" is picked out here; whRead has already made
    // sure that it is an array.
    co_return materialRequestRows(jr::at(answer, "data"));
}

// An answer without data reaches the decoder as an empty object, not as an error.
QCoro::Task<MaterialRequestDetail> HttpWarehouseApi::materialRequest(qint64 id)
{
    auto task = whRead(http(), QStringLiteral("/v1/material-requests/") + pathSegment(id), std::nullopt, WhShape::Object);
    const Json answer = co_await std::move(task);
    co_return MaterialRequestDetail::fromAnswer(answer);
}

} // namespace orv
