/*
 * Turns JSON answers about stock, movements, orders, reports and material requests into typed
 * records, and checks report names against a fixed list. The fromAnswer functions unwrap the
 * answer's data and pass its fields to shared readers: whRecordText for text, whQuantity for
 * doubles, whCount for whole numbers and whAmount for Money. A null becomes empty text and an
 * unreadable number becomes zero, so one bad field does not lose the record.
 * WhReportPage::fromAnswer and StockOverview::fromAnswer are stricter and throw ApiError when the
 * outer shape is wrong. Paging details come from WhPageMeta::fromAnswer, where the caller names
 * the members it wants.
 */
#include "api/orv_warehouse_api.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/models/warehouse.h"
#include "money/format.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace orv {

// The match is exact and case-sensitive: "waste" is accepted, "Waste" and "waste/" are not. A new
// report has to be added to this list before its name passes.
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

// Null is handled before jr::textForm so that a missing text shows as empty rather than as some
// written form of null.
QString whRecordText(const Json &v)
{
    return v.is_null() ? QString() : jr::textForm(v);
}

// Gives back a reference into the caller's JSON, so that JSON must outlive the result. When the
// member is not an object, the reference points to a static empty object instead, and later field
// lookups find nothing there.
const Json &whRecordSection(const Json &o, std::string_view key)
{
    static const Json empty = Json::object();
    const Json &v = jr::at(o, key);
    return v.is_object() ? v : empty;
}

const Json &whRecordData(const Json &answer)
{
    return whRecordSection(answer, "data");
}

// Drops the fraction toward zero: 12.9 gives 12 and -3.7 gives -3. Magnitudes of 9e15 or more give
// 0, which keeps the conversion to qint64 in range and stays below 2^53, up to which a double
// holds whole numbers exactly.
qint64 whCount(const Json &value)
{
    const double v = whQuantity(value);
    return std::fabs(v) < 9e15 ? qint64(std::trunc(v)) : 0;
}

// Keeps "no value" apart from zero. Null gives nullopt, while a text that is not a number still
// gives 0.0 through whQuantity.
std::optional<double> whOptionalQuantity(const Json &value)
{
    return value.is_null() ? std::nullopt : std::optional<double>(whQuantity(value));
}

// A moment of the warehouse's records, read onto the firm's clock as every wire time is.
QDateTime whMoment(const QString &text)
{
    // A text that cannot be parsed gives an invalid QDateTime, so code that shows the moment has
    // to allow for that.
    return Fmt::parseDate(text).value_or(QDateTime());
}

} // namespace

// Accepts a JSON number or a number written as text, and gives 0.0 for all else. The result is
// always finite, which whCount and the clamp on the page count rely on.
double whQuantity(const Json &value)
{
    if (value.is_number()) {
        const double x = value.get<double>();
        return std::isfinite(x) ? x : 0.0;
    }
    const QString t = value.is_null() ? QString() : jr::textForm(value).trimmed();
    static const QRegularExpression grammar(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?")));
    if (!grammar.match(t).hasMatch())
        return 0.0;
    // A text can fit the grammar and still be too large for a double, such as "1e999"; the finite
    // check turns that into 0.0.
    const double x = t.toDouble();
    return std::isfinite(x) ? x : 0.0;
}

// Reads the paging block for several kinds of answer. Total, active count and valuation are read
// when the caller asks for them in members; the page count is read regardless.
WhPageMeta WhPageMeta::fromAnswer(const Json &answer, Members members)
{
    // A meta object inside data wins. The one beside data is consulted when the inner one is not
    // an object and the caller set outsideData.
    const Json &inData = jr::at(whRecordData(answer), "meta");
    const Json &meta =
        inData.is_object() || !members.outsideData ? inData : whRecordSection(answer, "meta");
    WhPageMeta m;
    // A null total leaves the member at its default instead of storing a zero that the server did
    // not send.
    if (members.total && !jr::at(meta, "total").is_null())
        m.total = whCount(jr::at(meta, "total"));
    // The clamp runs on the double before the cast, so int cannot overflow. A missing or zero
    // count becomes 1, 3.7 becomes 3 and 12000 becomes 9999.
    m.totalPages = int(std::clamp(std::trunc(whQuantity(jr::at(meta, "total_pages"))), 1.0, 9999.0));
    if (members.activeCount && !jr::at(meta, "active_count").is_null())
        m.activeCount = whCount(jr::at(meta, "active_count"));
    if (members.valuation) {
        const Json &valuation = jr::at(meta, "valuation");
        // Visibility needs a JSON true. A missing valuation, the text "true" or the number 1 all
        // leave it false, so values stay hidden unless the server plainly allows them.
        const Json &visible = valuation.is_object() ? jr::at(valuation, "visible") : jr::null();
        m.valuationVisible = visible.is_boolean() && visible.get<bool>();
    }
    return m;
}

// Reads data as an array and gives an empty list for any other shape. Entries that are not objects
// or have no id are skipped, since a category could not be selected without its id.
std::vector<WhCategory> whCategories(const Json &answer)
{
    std::vector<WhCategory> out;
    const Json &data = jr::at(answer, "data");
    if (!data.is_array())
        return out;
    for (const Json &e : data) {
        if (!e.is_object() || jr::at(e, "id").is_null())
            continue;
        // The name comes either as plain text or as an object of translations, from which the "uz"
        // entry is taken. Other kinds of value are shown in their text form, and null gives an
        // empty name.
        const Json &name = jr::at(e, "name");
        QString shown;
        if (name.is_string())
            shown = jr::s(name);
        else if (name.is_object())
            shown = whRecordText(jr::at(name, "uz"));
        else
            shown = whRecordText(name);
        out.push_back({whRecordText(jr::at(e, "id")), shown});
    }
    return out;
}

// A section that is absent reads as an empty object, so its figures become zero and the dashboard
// still fills. Money fields go through whAmount, while weights and sheets stay doubles.
WhDashboard WhDashboard::fromAnswer(const Json &answer)
{
    const Json &data = whRecordData(answer);
    WhDashboard d;
    const Json &stock = whRecordSection(data, "stock");
    d.stock.value = whAmount(jr::at(stock, "value"));
    d.stock.materials = whCount(jr::at(stock, "materials"));
    d.stock.inStock = whCount(jr::at(stock, "in_stock"));
    d.stock.low = whCount(jr::at(stock, "low"));
    d.stock.zero = whCount(jr::at(stock, "zero"));
    const Json &flow = whRecordSection(data, "flow");
    d.flow.in = whAmount(jr::at(flow, "in"));
    d.flow.out = whAmount(jr::at(flow, "out"));
    d.flow.toOrders = whAmount(jr::at(flow, "to_orders"));
    d.flow.otherOut = whAmount(jr::at(flow, "other_out"));
    d.flow.writeoff = whAmount(jr::at(flow, "writeoff"));
    d.flow.defect = whAmount(jr::at(flow, "defect"));
    d.flow.returned = whAmount(jr::at(flow, "returned"));
    // The net figure is taken from the server as sent, not worked out here from the out and
    // returned amounts.
    d.flow.netOut = whAmount(jr::at(flow, "net_out"));
    d.flow.inCount = whCount(jr::at(flow, "in_count"));
    d.flow.outCount = whCount(jr::at(flow, "out_count"));
    d.flow.writeoffCount = whCount(jr::at(flow, "writeoff_count"));
    const Json &waste = whRecordSection(data, "waste");
    d.waste.kg = whQuantity(jr::at(waste, "kg"));
    d.waste.planSheets = whQuantity(jr::at(waste, "plan_sheets"));
    d.waste.planOrders = whCount(jr::at(waste, "plan_orders"));
    d.waste.planNeededSheets = whQuantity(jr::at(waste, "plan_needed_sheets"));
    d.daily = jr::listOf(jr::at(data, "daily"), [](const Json &r) {
        return Day{whRecordText(jr::at(r, "date")), whAmount(jr::at(r, "in")), whAmount(jr::at(r, "out"))};
    });
    // The outgoing and incoming top lists have rows of the same shape, so one converter serves
    // both. The braces fill Material by position, so the order here must follow the order of its
    // fields.
    const auto material = [](const Json &r) {
        return Material{whRecordText(jr::at(r, "name")), whAmount(jr::at(r, "value")), whQuantity(jr::at(r, "qty")),
                        whRecordText(jr::at(r, "unit"))};
    };
    d.topOut = jr::listOf(jr::at(data, "top_out"), material);
    d.topIn = jr::listOf(jr::at(data, "top_in"), material);
    d.byCategory = jr::listOf(jr::at(data, "by_category"), [](const Json &r) {
        return Category{whRecordText(jr::at(r, "name")), whAmount(jr::at(r, "in")), whAmount(jr::at(r, "out"))};
    });
    d.byUser = jr::listOf(jr::at(data, "by_user"), [](const Json &r) {
        return User{whRecordText(jr::at(r, "name")), whCount(jr::at(r, "count")), whAmount(jr::at(r, "in")),
                    whAmount(jr::at(r, "out"))};
    });
    return d;
}

// Sets the planned use of material beside the recorded use for each order. Stock taken out without
// an order is held apart in the unlinked count and value, outside the rows.
WhOrdersUsage WhOrdersUsage::fromAnswer(const Json &answer)
{
    const Json &data = whRecordData(answer);
    WhOrdersUsage u;
    const Json &totals = whRecordSection(data, "totals");
    u.totals.planNeeded = whQuantity(jr::at(totals, "plan_needed"));
    u.totals.planWaste = whQuantity(jr::at(totals, "plan_waste"));
    u.totals.outValue = whAmount(jr::at(totals, "out_value"));
    u.totals.returnedValue = whAmount(jr::at(totals, "returned_value"));
    u.totals.wasteKg = whQuantity(jr::at(totals, "waste_kg"));
    const Json &unlinked = whRecordSection(data, "unlinked_out");
    u.unlinkedCount = whCount(jr::at(unlinked, "count"));
    u.unlinkedValue = whAmount(jr::at(unlinked, "value"));
    u.rows = jr::listOf(jr::at(data, "rows"), [](const Json &r) {
        WhOrderUsageRow row;
        // The id is kept twice: as a number, with 0 as the fallback, and as the text the server
        // sent.
        row.orderId = jr::i(jr::at(r, "order_id"), 0);
        row.orderIdText = whRecordText(jr::at(r, "order_id"));
        row.number = whRecordText(jr::at(r, "number"));
        row.customer = whRecordText(jr::at(r, "customer"));
        const Json &plan = whRecordSection(r, "plan");
        row.plan.material = whRecordText(jr::at(plan, "material"));
        row.plan.neededSheets = whQuantity(jr::at(plan, "needed_sheets"));
        row.plan.wasteSheets = whQuantity(jr::at(plan, "waste_sheets"));
        row.plan.wastePercent = whQuantity(jr::at(plan, "waste_percent"));
        row.plan.totalSheets = whQuantity(jr::at(plan, "total_sheets"));
        // The optional number tells a missing value from zero, and the text beside it keeps the
        // server's own form, which the number may not reproduce.
        row.plan.perSheet = whOptionalQuantity(jr::at(plan, "per_sheet"));
        row.plan.perSheetText = whRecordText(jr::at(plan, "per_sheet"));
        row.plan.cost = whAmount(jr::at(plan, "cost"));
        const Json &fact = whRecordSection(r, "fact");
        row.fact.movements = whCount(jr::at(fact, "movements"));
        row.fact.netQty = whQuantity(jr::at(fact, "net_qty"));
        row.fact.netValue = whAmount(jr::at(fact, "net_value"));
        row.fact.wasteRecords = whCount(jr::at(fact, "waste_records"));
        row.fact.wasteKg = whQuantity(jr::at(fact, "waste_kg"));
        // Null stays none, so a missing difference is not mistaken for plan and fact being equal.
        row.diffSheets = whOptionalQuantity(jr::at(r, "diff_sheets"));
        return row;
    });
    // No members are requested by name here; the page count is what this call is sure to read.
    u.meta = WhPageMeta::fromAnswer(answer, {});
    return u;
}

WhOrderDetail WhOrderDetail::fromAnswer(const Json &answer)
{
    WhOrderDetail d;
    d.movements = jr::listOf(jr::at(whRecordData(answer), "movements"), [](const Json &m) {
        Move move;
        move.name = whRecordText(jr::at(m, "name"));
        move.at = whMoment(whRecordText(jr::at(m, "at")));
        move.direction = whRecordText(jr::at(m, "direction"));
        // A null author leaves the field at its default, so it is not replaced with a text read
        // from null.
        if (!jr::at(m, "by").is_null())
            move.by = whRecordText(jr::at(m, "by"));
        move.qty = whQuantity(jr::at(m, "qty"));
        move.unit = whRecordText(jr::at(m, "unit"));
        move.value = whAmount(jr::at(m, "value"));
        return move;
    });
    return d;
}

namespace {

// Field names ending in _q are quantities in the material's unit and those ending in _s are sums
// of money, for opening, incoming, outgoing and closing stock. The closing figures are copied from
// the answer, not derived from the other three.
WhLedgerRow whLedgerRow(const Json &r)
{
    WhLedgerRow row;
    row.code = whRecordText(jr::at(r, "code"));
    row.name = whRecordText(jr::at(r, "name"));
    row.unit = whRecordText(jr::at(r, "unit"));
    row.price = whAmount(jr::at(r, "price"));
    row.minStock = whQuantity(jr::at(r, "min_stock"));
    row.openQty = whQuantity(jr::at(r, "open_q"));
    row.openSum = whAmount(jr::at(r, "open_s"));
    row.inQty = whQuantity(jr::at(r, "in_q"));
    row.inSum = whAmount(jr::at(r, "in_s"));
    row.outQty = whQuantity(jr::at(r, "out_q"));
    row.outSum = whAmount(jr::at(r, "out_s"));
    row.closeQty = whQuantity(jr::at(r, "close_q"));
    row.closeSum = whAmount(jr::at(r, "close_s"));
    return row;
}

} // namespace

// Totals are set when the answer holds an object for them, so a page without totals differs from
// one whose totals are zero.
WhLedgerPage WhLedgerPage::fromAnswer(const Json &answer)
{
    const Json &data = whRecordData(answer);
    WhLedgerPage p;
    p.rows = jr::listOf(jr::at(data, "rows"), whLedgerRow);
    // The totals carry the four sums alone: quantities of different units do not add up.
    if (const Json &t = jr::at(data, "totals"); t.is_object()) {
        WhLedgerRow totals;
        totals.openSum = whAmount(jr::at(t, "open_s"));
        totals.inSum = whAmount(jr::at(t, "in_s"));
        totals.outSum = whAmount(jr::at(t, "out_s"));
        totals.closeSum = whAmount(jr::at(t, "close_s"));
        p.totals = totals;
    }
    p.meta = WhPageMeta::fromAnswer(answer, {.total = true, .activeCount = true});
    return p;
}

// Multiplies in decimal and rounds once at the end. With a quantity of 3 and a price of 1.005 the
// product is 3.015 before rounding; rounding the price first would carry its error into each unit.
Money WhMovement::amount() const
{
    return roundSupplyCents(DecimalNumber::of(quantity) * unitPrice);
}

// Here data is the array of rows itself, so whRecordData yields the empty object and the meta
// block has to come from beside data. That is why outsideData is requested.
WhMovementsPage WhMovementsPage::fromAnswer(const Json &answer)
{
    WhMovementsPage p;
    p.rows = jr::listOf(jr::at(answer, "data"), [](const Json &e) {
        WhMovement m;
        m.createdAt = whRecordText(jr::at(e, "created_at"));
        m.materialCode = whRecordText(jr::at(e, "material_code"));
        m.materialName = whRecordText(jr::at(e, "material_name"));
        m.materialUnit = whRecordText(jr::at(e, "material_unit"));
        m.direction = whRecordText(jr::at(e, "direction"));
        m.quantity = whQuantity(jr::at(e, "quantity"));
        // A number as written or a decimal text, exactly: 1.005 stays 1.005.
        m.unitPrice = jr::decimalOrNull(jr::at(e, "unit_price")).value_or(DecimalNumber());
        m.weightKg = whOptionalQuantity(jr::at(e, "weight_kg"));
        m.reason = whRecordText(jr::at(e, "reason"));
        m.createdByName = whRecordText(jr::at(e, "created_by_name"));
        return m;
    });
    // The reports screen shows the valuation notice of whichever list it loaded last.
    p.meta = WhPageMeta::fromAnswer(answer, {.total = true, .valuation = true, .outsideData = true});
    return p;
}

// The rows stay raw JSON because the reports differ in their columns. Unlike the tolerant readers
// above, this one refuses a malformed answer instead of showing an empty report.
WhReportPage WhReportPage::fromAnswer(const Json &answer)
{
    const Json &data = jr::at(answer, "data");
    const Json &rows = jr::at(data, "rows");
    const Json &totals = jr::at(data, "totals");
    // Rows and totals may be null, which means none were sent. Present but of the wrong kind, such
    // as rows sent as an object, they raise BAD_RESPONSE.
    if (!data.is_object() || !(rows.is_null() || rows.is_array()) || !(totals.is_null() || totals.is_object()))
        throw ApiError(QStringLiteral("BAD_RESPONSE"), QString());
    WhReportPage page;
    page.rows = jr::list(rows);
    if (totals.is_object())
        page.totals = totals;
    page.meta = WhPageMeta::fromAnswer(answer, {.total = true, .valuation = true, .outsideData = true});
    return page;
}

// Tries an exact parse first, and falls back to the whole part when Money refuses the text. If
// "-12.3456" is refused, the whole part "-12" gives 12 * 100 = 1200 minor units, then the sign is
// put back. The fraction is dropped, not rounded.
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
    // BigInt is given plain ASCII digits, at most 59 of them. An empty text, a letter or an
    // exponent such as "1e5" fails the check and gives zero money.
    bool digits = !whole.isEmpty() && whole.size() < 60;
    for (const QChar c : std::as_const(whole))
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        return Money();
    // Money counts in hundredths here, hence the factor of 100.
    const Money som = Money::fromMinor(BigInt(whole.toStdString()) * 100);
    return negative ? -som : som;
}

// Fills the overview from the data object itself, with zero or empty text for what is absent. It
// does not throw for a missing section; that check belongs to fromAnswer.
StockOverview StockOverview::fromJson(const Json &data)
{
    StockOverview o;
    const Json &now = whRecordSection(data, "stock_now");
    // Records whether the section was sent at all, because the zeros read from an absent section
    // look the same as a truly empty stock.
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
    // Entries that are not objects are skipped, so a stray value in the array does not become an
    // order with no name.
    if (orders.is_array())
        for (const Json &u : orders)
            if (u.is_object())
                o.orders.push_back({whRecordText(jr::at(u, "order")), whAmount(jr::at(u, "value"))});
    return o;
}

// Checks the envelope before fromJson, which would otherwise turn an answer without data into an
// overview full of zeros.
StockOverview StockOverview::fromAnswer(const Json &answer)
{
    const Json &data = jr::at(answer, "data");
    if (!data.is_object())
        throw ApiError(QStringLiteral("BAD_RESPONSE"), QString());
    return fromJson(data);
}

MaterialRequestRow MaterialRequestRow::fromJson(const Json &row)
{
    MaterialRequestRow r;
    r.id = jr::i(jr::at(row, "id"), 0);
    r.idText = whRecordText(jr::at(row, "id"));
    r.number = whRecordText(jr::at(row, "number"));
    // Keeps the date part: "2024-05-01T08:30:00" becomes "2024-05-01". A text without a T is kept
    // whole.
    r.day = whRecordText(jr::at(row, "doc_date")).section(u'T', 0, 0);
    const Json &order = jr::at(row, "order_number");
    // A request that belongs to no order keeps the default order number.
    if (!order.is_null())
        r.orderNumber = whRecordText(order);
    r.statusLabel = whRecordText(jr::at(row, "status_label"));
    r.itemsCount = jr::i(jr::at(row, "items_count"));
    r.itemsCountText = whRecordText(jr::at(row, "items_count"));
    return r;
}

std::vector<MaterialRequestRow> materialRequestRows(const Json &data)
{
    // Expects the array of rows itself, already taken out of the answer's envelope.
    return jr::listOf(data, MaterialRequestRow::fromJson);
}

// Quantities stay as text, so they appear as the server wrote them and are not meant for sums
// without parsing.
MaterialRequestDetail MaterialRequestDetail::fromAnswer(const Json &answer)
{
    const Json &data = whRecordData(answer);
    MaterialRequestDetail d;
    d.number = whRecordText(jr::at(data, "number"));
    d.statusLabel = whRecordText(jr::at(data, "status_label"));
    d.items = jr::listOf(jr::at(data, "items"), [](const Json &item) {
        Item i;
        i.no = whRecordText(jr::at(item, "no"));
        i.category = whRecordText(jr::at(item, "category"));
        i.name = whRecordText(jr::at(item, "name"));
        i.requestedAt = whMoment(whRecordText(jr::at(item, "requested_at")));
        // Null leaves the moment of receipt unset, which keeps an item not yet received apart from
        // one whose date could not be read.
        if (!jr::at(item, "received_at").is_null())
            i.receivedAt = whMoment(whRecordText(jr::at(item, "received_at")));
        i.quantity = whRecordText(jr::at(item, "quantity"));
        i.unit = whRecordText(jr::at(item, "unit"));
        i.receivedQty = whRecordText(jr::at(item, "received_qty"));
        return i;
    });
    return d;
}

} // namespace orv
