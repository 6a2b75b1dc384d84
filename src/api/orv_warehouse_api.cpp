#include "api/orv_warehouse_api.h"

#include "api/json_rules.h"
#include "api/models/warehouse.h"

#include <QStringList>

namespace orv {

bool OrvWarehouseApi::isWarehouseReport(const QString &name)
{
    static const QStringList names = {
        QStringLiteral("stock-balance"), QStringLiteral("consumption"), QStringLiteral("orders"),
        QStringLiteral("waste"),         QStringLiteral("allocations"), QStringLiteral("customers"),
        QStringLiteral("review-queue")};
    return names.contains(name);
}

// ---- The records of the warehouse reads (api/models/warehouse.h)

namespace {

QString whRecordText(const Json &v)
{
    return v.is_null() ? QString() : jr::textForm(v);
}

const Json &whRecordSection(const Json &o, std::string_view key)
{
    static const Json empty = Json::object();
    const Json &v = jr::at(o, key);
    return v.is_object() ? v : empty;
}

} // namespace

Money whAmount(const Json &value)
{
    const QString text = value.is_null() ? QString() : jr::textForm(value).trimmed();
    if (const std::optional<Money> exact = Money::tryParse(text))
        return *exact;
    QString whole = text.section(u'.', 0, 0).trimmed();
    bool negative = false;
    if (whole.startsWith(u'-')) {
        negative = true;
        whole.remove(0, 1);
    }
    bool digits = !whole.isEmpty() && whole.size() < 60;
    for (const QChar c : std::as_const(whole))
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        return Money();
    const Money som = Money::fromMinor(BigInt(whole.toStdString()) * 100);
    return negative ? -som : som;
}

StockOverview StockOverview::fromJson(const Json &data)
{
    StockOverview o;
    const Json &now = whRecordSection(data, "stock_now");
    o.hasStockNow = jr::at(data, "stock_now").is_object();
    o.stockValue = whAmount(jr::at(now, "value"));
    o.materials = whRecordText(jr::at(now, "materials"));
    o.materialsInStock = whRecordText(jr::at(now, "materials_in_stock"));
    o.todayNetOut = whAmount(jr::at(whRecordSection(data, "today"), "net_out"));
    o.monthNetOut = whAmount(jr::at(whRecordSection(data, "month"), "net_out"));
    const Json &year = whRecordSection(data, "year");
    o.yearNetOut = whAmount(jr::at(year, "net_out"));
    o.yearIn = whAmount(jr::at(year, "in"));
    const Json &range = whRecordSection(data, "range");
    o.range.in = whAmount(jr::at(range, "in"));
    o.range.out = whAmount(jr::at(range, "out"));
    o.range.toOrders = whAmount(jr::at(range, "to_orders"));
    o.range.defect = whAmount(jr::at(range, "defect"));
    o.range.unfit = whAmount(jr::at(range, "unfit"));
    o.range.netOut = whAmount(jr::at(range, "net_out"));
    o.from = whRecordText(jr::at(data, "from"));
    o.to = whRecordText(jr::at(data, "to"));
    const Json &orders = jr::at(data, "orders");
    if (orders.is_array())
        for (const Json &u : orders)
            if (u.is_object())
                o.orders.push_back({whRecordText(jr::at(u, "order")), whAmount(jr::at(u, "value"))});
    return o;
}

MaterialRequestRow MaterialRequestRow::fromJson(const Json &row)
{
    MaterialRequestRow r;
    r.id = jr::i(jr::at(row, "id"), 0);
    r.idText = whRecordText(jr::at(row, "id"));
    r.number = whRecordText(jr::at(row, "number"));
    r.day = whRecordText(jr::at(row, "doc_date")).section(u'T', 0, 0);
    const Json &order = jr::at(row, "order_number");
    if (!order.is_null())
        r.orderNumber = whRecordText(order);
    r.statusLabel = whRecordText(jr::at(row, "status_label"));
    r.itemsCount = jr::i(jr::at(row, "items_count"));
    r.itemsCountText = whRecordText(jr::at(row, "items_count"));
    return r;
}

std::vector<MaterialRequestRow> materialRequestRows(const Json &data)
{
    std::vector<MaterialRequestRow> rows;
    if (data.is_array())
        for (const Json &r : data)
            if (r.is_object())
                rows.push_back(MaterialRequestRow::fromJson(r));
    return rows;
}

} // namespace orv
