#include "api/http/http_warehouse_api.h"

#include "api/api_error.h"
#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/http/op_paths.h"
#include "api/json_rules.h"
#include "api/models/expenses.h"
#include "api/models/outflow.h"
#include "api/refs.h"

namespace orv {

namespace {

QString whIsoDay(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// yyyy-MM-ddTHH:mm:ss.zzzZ of the moment in UTC.
QString whUtcStamp(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

void whPutText(QueryMap &query, const QString &key, const QString &value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        query.insert(key, trimmed);
}

QCoro::Task<Json> whRead(HttpFrame &frame, QString path, std::optional<QueryMap> query)
{
    const Json answer = co_await frame.envelope(kGet, std::move(path), ApiCall().withQuery(std::move(query)));
    // The screens read "data" and "meta" of an object; anything else is no answer of these reads.
    if (!answer.is_object())
        throw ApiError(QStringLiteral("BAD_RESPONSE"), QString());
    co_return answer;
}

} // namespace

QCoro::Task<Json> HttpWarehouseApi::warehouseCategories()
{
    co_return co_await whRead(http(), QStringLiteral("/v1/warehouse/categories"), std::nullopt);
}

QCoro::Task<Json> HttpWarehouseApi::warehouseDashboard(QDate from, QDate to, std::optional<QString> categoryId)
{
    QueryMap q;
    q.insert(QStringLiteral("from"), whIsoDay(from));
    q.insert(QStringLiteral("to"), whIsoDay(to));
    if (categoryId)
        whPutText(q, QStringLiteral("category_id"), *categoryId);
    co_return co_await whRead(http(), QStringLiteral("/v1/warehouse/analytics/dashboard"), std::move(q));
}

QCoro::Task<Json> HttpWarehouseApi::warehouseOrdersUsage(QDate from, QDate to, QString search, int page)
{
    QueryMap q;
    q.insert(QStringLiteral("from"), whIsoDay(from));
    q.insert(QStringLiteral("to"), whIsoDay(to));
    whPutText(q, QStringLiteral("search"), search);
    q.insert(QStringLiteral("page"), QString::number(page));
    q.insert(QStringLiteral("per_page"), QStringLiteral("50"));
    co_return co_await whRead(http(), QStringLiteral("/v1/warehouse/analytics/orders"), std::move(q));
}

QCoro::Task<Json> HttpWarehouseApi::warehouseOrderUsage(qint64 orderId)
{
    co_return co_await whRead(http(), QStringLiteral("/v1/warehouse/analytics/orders/") + pathSegment(orderId),
                              std::nullopt);
}

QCoro::Task<Json> HttpWarehouseApi::warehouseStockLedger(WhLedgerQuery query)
{
    QueryMap q;
    q.insert(QStringLiteral("month"), query.month);
    whPutText(q, QStringLiteral("search"), query.search);
    if (query.categoryId)
        whPutText(q, QStringLiteral("category_id"), *query.categoryId);
    q.insert(QStringLiteral("page"), QString::number(query.page));
    q.insert(QStringLiteral("per_page"), QString::number(query.perPage));
    co_return co_await whRead(http(), QStringLiteral("/v1/warehouse/stock-ledger"), std::move(q));
}

QCoro::Task<Json> HttpWarehouseApi::warehouseMovements(WhMovementsQuery query)
{
    QueryMap q;
    q.insert(QStringLiteral("filter[created_at][gte]"), whUtcStamp(query.from));
    q.insert(QStringLiteral("filter[created_at][lte]"), whUtcStamp(query.to));
    if (query.direction == QLatin1String("in"))
        q.insert(QStringLiteral("filter[direction]"), QStringLiteral("in,return"));
    else if (query.direction == QLatin1String("out"))
        q.insert(QStringLiteral("filter[direction]"), QStringLiteral("out,writeoff"));
    whPutText(q, QStringLiteral("search"), query.search);
    q.insert(QStringLiteral("page"), QString::number(query.page));
    q.insert(QStringLiteral("per_page"), QString::number(query.perPage));
    co_return co_await whRead(http(), QStringLiteral("/v1/warehouse/movements"), std::move(q));
}

QCoro::Task<Json> HttpWarehouseApi::warehouseReport(QString report, WhReportQuery query)
{
    if (!isWarehouseReport(report))
        throw ApiError(QStringLiteral("INVALID_PATH"), QString());
    QueryMap q;
    if (query.period)
        q.insert(QStringLiteral("period"), *query.period);
    if (query.month)
        q.insert(QStringLiteral("month"), *query.month);
    if (query.groupBy)
        q.insert(QStringLiteral("group_by"), *query.groupBy);
    whPutText(q, QStringLiteral("q"), query.search);
    q.insert(QStringLiteral("page"), QString::number(query.page));
    q.insert(QStringLiteral("per_page"), QString::number(query.perPage));
    co_return co_await whRead(http(), QStringLiteral("/v1/warehouse/reports/") + pathSegment(report), std::move(q));
}

QCoro::Task<Json> HttpWarehouseApi::stockOverview(std::optional<QDate> from, std::optional<QDate> to)
{
    QueryMap q;
    if (from)
        q.insert(QStringLiteral("from"), whIsoDay(*from));
    if (to)
        q.insert(QStringLiteral("to"), whIsoDay(*to));
    co_return co_await whRead(http(), ops::acc(QStringLiteral("/stock-overview")),
                              q.size() ? std::optional<QueryMap>(std::move(q)) : std::nullopt);
}

QCoro::Task<Json> HttpWarehouseApi::materialRequests(int perPage)
{
    QueryMap q;
    q.insert(QStringLiteral("per_page"), QString::number(perPage));
    co_return co_await whRead(http(), QStringLiteral("/v1/material-requests"), std::move(q));
}

QCoro::Task<Json> HttpWarehouseApi::materialRequest(qint64 id)
{
    co_return co_await whRead(http(), QStringLiteral("/v1/material-requests/") + pathSegment(id), std::nullopt);
}

QCoro::Task<Counterparty> HttpWarehouseApi::createSupplierKeyed(SupplierDraft draft, QString idempotencyKey)
{
    ApiCall call;
    call.withBody(draft.toJson());
    if (!idempotencyKey.isEmpty())
        call.withKey(std::move(idempotencyKey));
    const Json o = co_await http().obj(kPost, ops::acc(QStringLiteral("/suppliers")), std::move(call));
    const Json &wrapped = jr::at(o, "supplier");
    const Json &record = wrapped.is_object() ? wrapped : o;
    Counterparty c;
    c.type = CounterpartyType::Supplier;
    c.id = jr::i(jr::at(record, "id"), 0);
    c.name = jr::s(jr::at(record, "name"), draft.name.trimmed());
    c.phone = jr::s(jr::at(record, "phone"));
    c.inn = jr::s(jr::at(record, "inn"));
    co_return c;
}

} // namespace orv
