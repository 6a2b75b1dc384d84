/*
 * Answers the demo's warehouse screens from one computed set of movements. whEvents derives the
 * year's movements from the ledger's stock rows by plain arithmetic, with no random draw, so the
 * same books on the same day give the same records. Helpers filter and sum these into flows per
 * material and uses per order, and the endpoints lay the figures out as JSON and pass it to the
 * model parsers. An endpoint first waits under its own name, then checks the right to view
 * warehouse stock, and only then reads data. Material requests are built from the demo's supplies
 * instead of the movements.
 */
#include "api/demo/demo_warehouse_api.h"

#include "api/api_error.h"
#include "api/demo/demo_feature_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_ledger.h"
#include "api/demo/demo_texts.h"
#include "api/json_rules.h"
#include "api/models/warehouse.h"
#include "api/models/expense_analysis.h"
#include "api/models/expenses.h"
#include "api/models/outflow.h"
#include "api/models/supplies.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"

#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace orv {

namespace {

// One warehouse movement of the demo. The stock rows' in and out are this month's flow, laid out
// on the days of the current month up to today. The earlier months of the year hold movements of
// their own, each material's receipts and usage equal within its month, so the stock at the start
// of every earlier month is this month's opening. Every period, ledger month and report sums these
// records, and the year's figures differ from the month's by what the earlier months hold.
struct WhEvent
{
    QDate day;
    int minute = 0; // after 09:00 local
    // Position in the ledger's stock list, not a material id; it is valid only against the books
    // the movement was built from.
    std::size_t material = 0;
    QString direction; // "in" or "out"
    // Above zero for both directions; the direction alone tells whether it adds or takes away.
    double qty = 0;
    Money value;
    // Set only on outgoing movements. An outgoing one without it counts as internal usage and
    // lands in the unlinked figures.
    std::optional<std::size_t> order; // index into the books' orders
    QString user;
    QString reason;
};

// A whole quantity goes out as an integer, 12.0 as 12, while 12.5 stays a real. The bound of 9e15
// lies just under 2^53, up to which a double holds each integer exactly, and well inside qint64.
Json whNumber(double v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15)
        return Json(qint64(v));
    return Json(v);
}

// Whole soʻm go out as integers, as the warehouse answers; an amount with tiyin as its exact decimal
// text ("1234.56"), never through a real.
Json whNumber(const Money &m)
{
    // The remainder test makes the division by 100 exact: 123400 tiyin become 1234, while 123456
    // take the text path. The size bound keeps the conversion to qint64 from overflowing.
    if (m.minor() % 100 == 0 && m.wholeSomAbs() < BigInt(9'000'000'000'000'000LL))
        return Json(BigInt(m.minor() / 100).convert_to<qint64>());
    return moneyToJson(m);
}

// The value of a quantity at a unit price: the quantity as written times the price, exact, then
// rounded once to whole tiyin (halves away from zero).
Money whValue(double qty, const Money &price)
{
    // For example 2.5 at a price of 10.33 is 25.825 exactly and becomes 25.83. Rounding the price
    // or the quantity beforehand would shift the sums.
    return (DecimalNumber::of(qty) * DecimalNumber::of(price)).toMoney();
}

// A category's id is its place, from 1, in the order in which categories first appear in the stock
// rows: paper, ink, paper gives paper 1 and ink 2. warehouseCategories numbers them the same way,
// and the two must stay in step or the filter picks the wrong rows. A category that is not in the
// stock gives 0.
QString whCategoryId(const DemoFrame &d, const QString &category)
{
    QStringList seen;
    for (const StockValueRow &r : d.ledger.stock)
        if (!seen.contains(r.category))
            seen << r.category;
    return QString::number(seen.indexOf(category) + 1);
}

// No id and an empty id both mean no filter. An id that belongs to no category matches no row, so
// the caller gets empty figures rather than an error.
bool whInCategory(const DemoFrame &d, const StockValueRow &r, const std::optional<QString> &categoryId)
{
    return !categoryId || categoryId->isEmpty() || whCategoryId(d, r.category) == *categoryId;
}

// The closing quantity from the books wins when there is one; otherwise it is worked out as
// opening plus receipts less usage.
double whCloseQty(const StockValueRow &r)
{
    return r.closeQty.value_or(r.openQty + r.inQty - r.outQty);
}

// A material runs low at a quarter of what it held this month.
double whMinStock(const StockValueRow &r)
{
    // Opening 100 and receipts 61 give 161 / 4 = 40.25, so 40. Below 44 held in the month the
    // lower limit of 10 takes over.
    return std::max(10.0, std::floor((r.openQty + r.inQty) / 4));
}

// Returns the movements sorted by day and minute. Days, minutes, users and orders come from the
// row index and fixed multipliers, which only scatter the records; changing one moves figures in
// all the screens that read them. Callers rebuild the list per request, so it follows the current
// day and books.
std::vector<WhEvent> whEvents(const DemoFrame &d)
{
    const QDate today = d.today();
    // The day of the month is at least 1, so the remainders below never divide by zero, and no
    // movement of this month falls after today.
    const int days = today.day();
    const QDate first(today.year(), today.month(), 1);
    QStringList users;
    for (const EmployeeRef &e : d.ledger.employees) {
        users << e.name;
        if (users.size() == 3)
            break;
    }
    if (users.isEmpty())
        users << QStringLiteral("Omborchi");
    const std::size_t orderCount = d.ledger.orders.size();
    std::vector<WhEvent> out;
    for (std::size_t i = 0; i < d.ledger.stock.size(); ++i) {
        const StockValueRow &r = d.ledger.stock[i];
        if (r.inQty > 0) {
            WhEvent e;
            // On the 10th of a month, row 3 gives 21 % 10 = 1, which is the 2nd. The minute, 3 *
            // 13 = 39, means 09:39; the remainder of 480 keeps movements within eight hours of the
            // start.
            e.day = first.addDays(qint64((i * 7) % std::size_t(days)));
            e.minute = int(i * 13 % 480);
            e.material = i;
            e.direction = QStringLiteral("in");
            e.qty = r.inQty;
            // Taken from the books rather than from quantity times price, so this month's receipts
            // add up to the row's own sum.
            e.value = r.inSum;
            e.user = users.at(int(i % std::size_t(users.size())));
            e.reason = orv::tr("demo.wh.reason.in");
            out.push_back(e);
        }
        if (r.outQty > 0) {
            // Seven tenths go to an order, the rest leaves without one.
            const double toOrder = std::round(r.outQty * 0.7);
            const double rest = r.outQty - toOrder;
            const auto push = [&](double qty, std::size_t shift, std::optional<std::size_t> order) {
                // Rounding can leave one part empty: usage of 1 goes to the order whole. An empty
                // movement would still be counted, so it is not recorded.
                if (qty <= 0)
                    return;
                WhEvent e;
                e.day = first.addDays(qint64((i * 5 + shift) % std::size_t(days)));
                e.minute = int((i * 17 + shift * 29) % 480);
                e.material = i;
                e.direction = QStringLiteral("out");
                e.qty = qty;
                e.value = whValue(qty, r.price);
                e.order = order;
                e.user = users.at(int((i + shift) % std::size_t(users.size())));
                e.reason = orv::tr(order ? "demo.wh.reason.order" : "demo.wh.reason.internal");
                out.push_back(e);
            };
            // Usage is spread over the first twelve orders at most, so that several materials meet
            // in one order. With 5 orders, row 7 goes to index 2. The shifts 2 and 4 set the two
            // parts apart in day, minute and user.
            push(toOrder, 2, orderCount ? std::optional<std::size_t>(i % std::min<std::size_t>(orderCount, 12))
                                        : std::nullopt);
            push(rest, 4, std::nullopt);
        }
    }
    // The earlier months of this year: what came in went out again within the month, a share of
    // this month's turnover that changes with the month and the material.
    for (int month = 1; month < today.month(); ++month) {
        const QDate start(today.year(), month, 1);
        const int length = start.daysInMonth();
        for (std::size_t i = 0; i < d.ledger.stock.size(); ++i) {
            const StockValueRow &r = d.ledger.stock[i];
            // The larger of the two sides is used, so a material that was only received or only
            // used this month still has a past.
            const double turnover = std::max(r.inQty, r.outQty);
            // The share runs from 40 to 100 percent. For month 2 and row 3 it is 40 + (74 + 69) %
            // 61 = 61 percent, so a turnover of 200 gives 122 in that month.
            const double qty = std::round(turnover * double(40 + (std::size_t(month) * 37 + i * 23) % 61) / 100);
            if (qty <= 0)
                continue;
            // Both calls record the same captured quantity at the same price, which is what makes
            // receipts and usage of an earlier month cancel out in quantity and value. A change
            // that gives the two sides different amounts breaks the opening stock shown by the
            // ledger and the reports.
            const auto push = [&](const QString &direction, std::size_t shift, std::optional<std::size_t> order) {
                WhEvent e;
                e.day = start.addDays(qint64((i * 7 + std::size_t(month) * 3 + shift) % std::size_t(length)));
                e.minute = int((i * 13 + shift * 31 + std::size_t(month)) % 480);
                e.material = i;
                e.direction = direction;
                e.qty = qty;
                e.value = whValue(qty, r.price);
                e.order = order;
                e.user = users.at(int((i + shift + std::size_t(month)) % std::size_t(users.size())));
                // The demo's own words, in the language of the request that reads them.
                e.reason = orv::tr(direction == QLatin1String("in") ? "demo.wh.reason.in"
                                   : order                          ? "demo.wh.reason.order"
                                                                    : "demo.wh.reason.internal");
                out.push_back(e);
            };
            push(QStringLiteral("in"), 0, std::nullopt);
            // Usage follows receipts within the month: the later day of the two goes out.
            const std::optional<std::size_t> order =
                orderCount && (i + std::size_t(month)) % 3 != 0
                    ? std::optional<std::size_t>((i + std::size_t(month)) % std::min<std::size_t>(orderCount, 12))
                    : std::nullopt;
            // About a third of these usages have no order, namely where row plus month divides by
            // 3: row 1 in month 2 has none, while row 2 in month 2 gets index 4 if there are at
            // least five orders.
            push(QStringLiteral("out"), 0, order);
            // The references are taken after both calls, because push_back may move the vector's
            // storage. They rely on the receipt and its usage being the last two elements.
            WhEvent &in = out[out.size() - 2];
            WhEvent &use = out.back();
            // Both were built with shift 0 and so share day and minute; the usage moves 45 minutes
            // on to follow its receipt. The cap of 479 keeps it in the working day, and a tie at
            // the cap is settled by the stable sort, which leaves the receipt first.
            use.minute = std::min(479, in.minute + 45);
        }
    }
    // Stability matters: movements of the same minute keep the order in which they were built, so
    // the ids that warehouseMovements counts off do not change between calls.
    std::stable_sort(out.begin(), out.end(), [](const WhEvent &a, const WhEvent &b) {
        return a.day != b.day ? a.day < b.day : a.minute < b.minute;
    });
    return out;
}

bool whInRange(const WhEvent &e, const QDate &from, const QDate &to)
{
    // Both ends belong to the range, so a single day is asked for by passing it twice.
    return e.day >= from && e.day <= to;
}

// The moment of a warehouse event: its minute after 09:00 of its day, on the firm's clock.
QDateTime whEventTime(const WhEvent &e)
{
    // The largest minute, 479, is 16:59. QTime wraps at midnight, so a minute of 900 or more would
    // land early on the same day instead of on the next.
    return firmMoment(e.day, QTime(9, 0).addSecs(e.minute * 60));
}

// Takes a position in the orders list, not an order id. An index outside the list throws from at()
// instead of reading past the end.
QString whOrderLabel(const DemoFrame &d, std::size_t index)
{
    const FakeOrder &o = d.ledger.orders.at(index);
    return o.number;
}

// An order whose customer is not in the books gives an empty name, and the row is still shown.
QString whOrderCustomer(const DemoFrame &d, std::size_t index)
{
    const Counterparty *c = d.ledger.customer(d.ledger.orders.at(index).custId);
    return c ? c->name : QString();
}

Json whMeta(qint64 total, int page, int perPage)
{
    Json meta = Json::object();
    meta["total"] = total;
    meta["page"] = page;
    meta["per_page"] = perPage;
    // Rounds up: 101 rows at 50 a page give (101 + 49) / 50 = 3 pages. An empty list still has one
    // page, and the inner max prevents a division by zero.
    meta["total_pages"] = std::max<qint64>(1, (total + perPage - 1) / std::max(perPage, 1));
    return meta;
}

// Zero or a negative size becomes 1 and a larger one is cut to the limit, so callers should page
// and describe the page with this result, not with the raw request.
int whPerPage(int perPage, int max)
{
    return std::clamp(perPage, 1, max);
}

// The rows of one page out of all.
Json whPage(const std::vector<Json> &rows, int page, int perPage)
{
    Json out = Json::array();
    // Page 3 at 50 starts at row 100. A page below 1 is read as the first, and one past the end
    // gives an empty array. The product is formed in 64 bits so that a huge page number does not
    // overflow.
    const qint64 start = qint64(std::max(page, 1) - 1) * perPage;
    for (qint64 i = start; i < qint64(rows.size()) && i < start + perPage; ++i)
        out.push_back(rows[std::size_t(i)]);
    return out;
}

// Wraps the data in the envelope the model parsers are given. Without meta the key is left out
// altogether rather than sent as null.
Json whAnswer(Json data, std::optional<Json> meta = std::nullopt)
{
    Json answer = Json::object();
    answer["data"] = std::move(data);
    if (meta)
        answer["meta"] = std::move(*meta);
    return answer;
}

// yyyy-MM of a month text, else none.
std::optional<QDate> whMonth(const QString &text)
{
    // Adding a day lets the date parser do the checking: 2025-03 becomes the 1st of March, while
    // 2025-13 and an empty text give no date.
    const QDate day = QDate::fromString(text + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// The first and last day of a report period: yyyy or yyyy-MM.
std::pair<QDate, QDate> whPeriodRange(const WhReportQuery &q, const QDate &today)
{
    // The period wins over the month when both are sent. The text is then tried as a month, next
    // as a year, and failing both the current month is used, so a malformed period does not raise
    // an error here.
    const QString text = q.period.value_or(q.month.value_or(QString()));
    if (const std::optional<QDate> m = whMonth(text))
        return {*m, m->addMonths(1).addDays(-1)};
    bool ok = false;
    const int year = text.toInt(&ok);
    // The length test is needed because toInt also accepts shorter numbers: 2025 is the whole
    // year, but 25 falls through to the current month.
    if (ok && text.size() == 4)
        return {QDate(year, 1, 1), QDate(year, 12, 31)};
    const QDate first(today.year(), today.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

// A blank search matches everything; otherwise a hit in one of the texts is enough.
bool whMatches(const QString &search, const QStringList &texts)
{
    const QString q = search.trimmed();
    if (q.isEmpty())
        return true;
    for (const QString &t : texts)
        if (searchHas(t, q))
            return true;
    return false;
}

// Totals of one material over a range. moves counts both directions, orderMoves only the outgoing
// ones that belong to an order.
struct WhMaterialFlow
{
    double inQty = 0, outQty = 0;
    Money inValue, outValue;
    int moves = 0, orderMoves = 0;
};

// Sums movements per stock index. A material without movements in the range has no entry, so
// callers must look it up and fall back to an empty flow.
std::map<std::size_t, WhMaterialFlow> whFlows(const std::vector<WhEvent> &events, const QDate &from,
                                              const QDate &to)
{
    std::map<std::size_t, WhMaterialFlow> flows;
    for (const WhEvent &e : events) {
        if (!whInRange(e, from, to))
            continue;
        WhMaterialFlow &f = flows[e.material];
        ++f.moves;
        if (e.direction == QLatin1String("in")) {
            f.inQty += e.qty;
            f.inValue += e.value;
        } else {
            f.outQty += e.qty;
            f.outValue += e.value;
            if (e.order)
                ++f.orderMoves;
        }
    }
    return flows;
}

struct WhOrderUse
{
    std::size_t order = 0;
    double qty = 0;
    Money value;
    int moves = 0;
    // The material of the order's earliest movement in the range, as the movements arrive sorted
    // by time. Later materials add to the sums but do not change this name, which the order search
    // also looks at.
    QString material;
};

// Gives one entry per order with usage in the range, in the order of first use. Receipts carry no
// order and so drop out by themselves. An order without usage is absent, which makes the number of
// entries a count of orders.
std::vector<WhOrderUse> whOrderUses(const DemoFrame &d, const std::vector<WhEvent> &events, const QDate &from,
                                    const QDate &to)
{
    std::vector<WhOrderUse> uses;
    for (const WhEvent &e : events) {
        if (!e.order || !whInRange(e, from, to))
            continue;
        auto it = std::find_if(uses.begin(), uses.end(), [&](const WhOrderUse &u) { return u.order == *e.order; });
        if (it == uses.end()) {
            uses.push_back(WhOrderUse{*e.order, 0, Money(), 0, d.ledger.stock[e.material].name});
            // push_back may move the storage and invalidate the iterator, so it is set again
            // before the sums are added through it.
            it = uses.end() - 1;
        }
        it->qty += e.qty;
        it->value += e.value;
        ++it->moves;
    }
    return uses;
}

// The order's calculation: 95 % of what went out was needed, 5 % of that is planned waste.
Json whOrderRow(const DemoFrame &d, const WhOrderUse &u)
{
    // With 900 gone out, 855 were needed and 42.75 of waste rounds to 43. The plan is then 898
    // sheets, and diff_sheets shows the 2 used beyond it. The dashboard repeats this rounding for
    // its own totals, so both places have to change together.
    const double needed = std::round(u.qty * 0.95);
    const double waste = std::round(needed * 0.05);
    Json plan = Json::object();
    plan["material"] = utf8(u.material);
    plan["needed_sheets"] = whNumber(needed);
    plan["waste_sheets"] = whNumber(waste);
    plan["waste_percent"] = 5;
    plan["total_sheets"] = whNumber(needed + waste);
    plan["per_sheet"] = 4;
    // Prices the plan at the order's own average: 900 sheets worth 9000 make 898 planned sheets
    // worth 8980. The quantity is held at 1 or more, so the divisor is never zero.
    plan["cost"] = whNumber(roundSupplyCents(DecimalNumber::of(u.value) * DecimalNumber::of(needed + waste),
                                             DecimalNumber::of(std::max(u.qty, 1.0))));
    Json fact = Json::object();
    fact["movements"] = u.moves;
    fact["net_qty"] = whNumber(u.qty);
    fact["net_value"] = whNumber(u.value);
    fact["waste_records"] = 0;
    fact["waste_kg"] = 0;
    Json row = Json::object();
    row["order_id"] = d.ledger.orders.at(u.order).id;
    row["number"] = utf8(whOrderLabel(d, u.order));
    row["customer"] = utf8(whOrderCustomer(d, u.order));
    row["plan"] = std::move(plan);
    row["fact"] = std::move(fact);
    // Positive when more went out than planned, negative when less did.
    row["diff_sheets"] = whNumber(u.qty - (needed + waste));
    return row;
}

// The id comes from the caller, since a movement has none of its own; it is its place in the full
// sorted list.
Json whMovementJson(const DemoFrame &d, const WhEvent &e, qint64 id)
{
    const StockValueRow &r = d.ledger.stock[e.material];
    Json row = Json::object();
    row["id"] = id;
    row["created_at"] = utf8(whEventTime(e).toUTC().toString(Qt::ISODateWithMs));
    row["material_code"] = utf8(r.code);
    row["material_name"] = utf8(r.name);
    row["material_unit"] = utf8(r.unit);
    row["direction"] = utf8(e.direction);
    row["quantity"] = whNumber(e.qty);
    row["unit_price"] = whNumber(r.price);
    row["weight_kg"] = nullptr;
    // The order number is joined to the reason text, as the row has no field of its own for the
    // order.
    row["reason"] = utf8(e.order ? e.reason + QStringLiteral(" ") + whOrderLabel(d, *e.order) : e.reason);
    row["created_by_name"] = utf8(e.user);
    return row;
}

QString whSupplyRequestNumber(const Supply &s)
{
    return QStringLiteral("TN-") + QString::number(s.id);
}

QString whSupplyStatusLabel(const Supply &s)
{
    // Only a priced supply counts as closed; whatever other status it has, it reads as arrived.
    return s.status == QLatin1String("priced") ? orv::tr("demo.wh.closed") : orv::tr("demo.wh.arrived");
}

} // namespace

QCoro::Task<std::vector<WhCategory>> DemoWarehouseApi::warehouseCategories()
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("warehouseCategories"));
    const DemoFrame &d = demo();
    d.require(QStringLiteral("warehouse.stock.view"));
    QStringList seen;
    Json rows = Json::array();
    for (const StockValueRow &r : d.ledger.stock) {
        if (seen.contains(r.category))
            continue;
        seen << r.category;
        Json c = Json::object();
        // Read after the name was appended, so ids start at 1 and agree with whCategoryId.
        c["id"] = qint64(seen.size());
        c["name"] = utf8(r.category);
        rows.push_back(std::move(c));
    }
    co_return whCategories(whAnswer(std::move(rows)));
}

// Joins two views: the stock block shows the holdings as they stand now, while flow, days,
// rankings, categories and users cover the asked range. One pass over the movements fills all the
// flow groups at once, so they cannot disagree with each other.
QCoro::Task<WhDashboard> DemoWarehouseApi::warehouseDashboard(QDate from, QDate to, std::optional<QString> categoryId)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("warehouseDashboard"));
    const DemoFrame &d = demo();
    d.require(QStringLiteral("warehouse.stock.view"));
    const std::vector<WhEvent> events = whEvents(d);

    Money value;
    int materials = 0, inStock = 0, low = 0, zero = 0;
    for (const StockValueRow &r : d.ledger.stock) {
        if (!whInCategory(d, r, categoryId))
            continue;
        ++materials;
        value += r.closeSum();
        const double close = whCloseQty(r);
        // Each material is either in stock or zero, so those two add up to the material count. Low
        // is a part of the in-stock ones: a close of 5 against a minimum of 10 is counted in both,
        // a close of 0 only as zero.
        if (close > 0)
            ++inStock;
        else
            ++zero;
        if (close > 0 && close <= whMinStock(r))
            ++low;
    }
    Money in, out, toOrders;
    int inCount = 0, outCount = 0;
    // Each pair holds receipts first and usage second.
    std::map<QDate, std::pair<Money, Money>> daily;
    std::map<std::size_t, WhMaterialFlow> byMaterial;
    // Here usage comes first and receipts second, the reverse of the daily pairs. The loops that
    // fill and print this list depend on it. A vector is used so that categories keep the order in
    // which they first appear.
    std::vector<std::pair<QString, std::pair<Money, Money>>> byCategory;
    // The tuple holds the number of movements, then receipts, then usage.
    std::vector<std::pair<QString, std::tuple<int, Money, Money>>> byUser;
    const std::vector<WhOrderUse> uses = whOrderUses(d, events, from, to);
    int planOrders = 0;
    double planNeeded = 0, planWaste = 0;
    for (const WhOrderUse &u : uses) {
        ++planOrders;
        // Rounded per order before summing, as whOrderRow does, so the totals equal the sum of the
        // order rows instead of a rounding of the sum.
        const double needed = std::round(u.qty * 0.95);
        planNeeded += needed;
        planWaste += std::round(needed * 0.05);
    }
    for (const WhEvent &e : events) {
        const StockValueRow &r = d.ledger.stock[e.material];
        if (!whInRange(e, from, to) || !whInCategory(d, r, categoryId))
            continue;
        const bool isIn = e.direction == QLatin1String("in");
        auto &day = daily[e.day];
        WhMaterialFlow &m = byMaterial[e.material];
        auto cat = std::find_if(byCategory.begin(), byCategory.end(), [&](const auto &p) { return p.first == r.category; });
        if (cat == byCategory.end()) {
            byCategory.push_back({r.category, {Money(), Money()}});
            cat = byCategory.end() - 1;
        }
        auto user = std::find_if(byUser.begin(), byUser.end(), [&](const auto &p) { return p.first == e.user; });
        if (user == byUser.end()) {
            byUser.push_back({e.user, {0, Money(), Money()}});
            user = byUser.end() - 1;
        }
        ++std::get<0>(user->second);
        if (isIn) {
            in += e.value;
            ++inCount;
            day.first += e.value;
            m.inQty += e.qty;
            m.inValue += e.value;
            cat->second.second += e.value;
            std::get<1>(user->second) += e.value;
        } else {
            out += e.value;
            ++outCount;
            if (e.order)
                toOrders += e.value;
            day.second += e.value;
            m.outQty += e.qty;
            m.outValue += e.value;
            cat->second.first += e.value;
            std::get<2>(user->second) += e.value;
        }
    }

    Json stock = Json::object();
    stock["value"] = whNumber(value);
    stock["materials"] = materials;
    stock["in_stock"] = inStock;
    stock["low"] = low;
    stock["zero"] = zero;
    Json flow = Json::object();
    flow["in"] = whNumber(in);
    flow["in_count"] = inCount;
    flow["out"] = whNumber(out);
    flow["out_count"] = outCount;
    flow["to_orders"] = whNumber(toOrders);
    // Taken as the difference, so usage for orders and other usage always add up to the full
    // outgoing value.
    flow["other_out"] = whNumber(out - toOrders);
    flow["writeoff"] = 0;
    flow["writeoff_count"] = 0;
    flow["defect"] = 0;
    flow["returned"] = 0;
    flow["net_out"] = whNumber(out);
    Json waste = Json::object();
    waste["kg"] = 0;
    waste["plan_sheets"] = whNumber(planWaste);
    waste["plan_orders"] = planOrders;
    waste["plan_needed_sheets"] = whNumber(planNeeded);

    Json dailyRows = Json::array();
    // A range that reaches into the future stops at today, so the chart has no empty tail.
    const QDate last = std::min(to, d.today());
    // Walks the calendar rather than the map, so days without movements appear with zeros. An
    // invalid start gives no rows, and a long range ends after 400 days.
    for (QDate day = from; day.isValid() && day <= last && from.daysTo(day) < 400; day = day.addDays(1)) {
        const auto it = daily.find(day);
        Json row = Json::object();
        row["date"] = utf8(day.toString(QStringLiteral("yyyy-MM-dd")));
        row["in"] = whNumber(it == daily.end() ? Money() : it->second.first);
        row["out"] = whNumber(it == daily.end() ? Money() : it->second.second);
        dailyRows.push_back(std::move(row));
    }
    // Ranks materials by value in one direction. The map is copied into a vector because a map
    // cannot be sorted by value; with a stable sort, equal values stay in stock order.
    const auto top = [&](bool inbound) {
        std::vector<std::pair<std::size_t, WhMaterialFlow>> list(byMaterial.begin(), byMaterial.end());
        std::stable_sort(list.begin(), list.end(), [inbound](const auto &a, const auto &b) {
            return inbound ? a.second.inValue > b.second.inValue : a.second.outValue > b.second.outValue;
        });
        Json rows = Json::array();
        for (const auto &[index, f] : list) {
            const Money v = inbound ? f.inValue : f.outValue;
            // Materials that did not move in this direction are passed over, and the list stops
            // growing at eight rows.
            if (!v.isPositive() || rows.size() == 8)
                continue;
            const StockValueRow &r = d.ledger.stock[index];
            Json row = Json::object();
            row["name"] = utf8(r.name);
            row["value"] = whNumber(v);
            row["qty"] = whNumber(inbound ? f.inQty : f.outQty);
            row["unit"] = utf8(r.unit);
            rows.push_back(std::move(row));
        }
        return rows;
    };
    Json cats = Json::array();
    for (const auto &[name, flows] : byCategory) {
        Json row = Json::object();
        row["name"] = utf8(name);
        row["out"] = whNumber(flows.first);
        row["in"] = whNumber(flows.second);
        cats.push_back(std::move(row));
    }
    Json users = Json::array();
    for (const auto &[name, figures] : byUser) {
        Json row = Json::object();
        row["name"] = utf8(name);
        row["count"] = std::get<0>(figures);
        row["in"] = whNumber(std::get<1>(figures));
        row["out"] = whNumber(std::get<2>(figures));
        users.push_back(std::move(row));
    }
    Json data = Json::object();
    data["stock"] = std::move(stock);
    data["flow"] = std::move(flow);
    data["waste"] = std::move(waste);
    data["daily"] = std::move(dailyRows);
    data["top_out"] = top(false);
    data["top_in"] = top(true);
    data["by_category"] = std::move(cats);
    data["by_user"] = std::move(users);
    co_return WhDashboard::fromAnswer(whAnswer(std::move(data)));
}

// Filters and adds up all matching orders first and cuts the page last, so the totals and the row
// count describe the whole result, not the page shown.
QCoro::Task<WhOrdersUsage> DemoWarehouseApi::warehouseOrdersUsage(QDate from, QDate to, QString search, int page)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("warehouseOrdersUsage"));
    const DemoFrame &d = demo();
    d.require(QStringLiteral("warehouse.stock.view"));
    const std::vector<WhEvent> events = whEvents(d);
    std::vector<Json> rows;
    Json totals = Json::object();
    double needed = 0, waste = 0;
    Money outValue;
    for (const WhOrderUse &u : whOrderUses(d, events, from, to)) {
        if (!whMatches(search, {whOrderLabel(d, u.order), whOrderCustomer(d, u.order), u.material}))
            continue;
        Json row = whOrderRow(d, u);
        // Read back from the finished row, so the totals are sums of exactly the rounded figures
        // that the rows show.
        needed += jr::d(jr::at(jr::at(row, "plan"), "needed_sheets"));
        waste += jr::d(jr::at(jr::at(row, "plan"), "waste_sheets"));
        outValue += u.value;
        rows.push_back(std::move(row));
    }
    // Usage without an order has no number or customer to search by, so this sum depends on the
    // date range alone.
    Money unlinked;
    int unlinkedCount = 0;
    for (const WhEvent &e : events)
        if (!e.order && e.direction == QLatin1String("out") && whInRange(e, from, to)) {
            unlinked += e.value;
            ++unlinkedCount;
        }
    totals["plan_needed"] = whNumber(needed);
    totals["plan_waste"] = whNumber(waste);
    totals["out_value"] = whNumber(outValue);
    totals["returned_value"] = 0;
    totals["waste_kg"] = 0;
    Json unlinkedOut = Json::object();
    unlinkedOut["value"] = whNumber(unlinked);
    unlinkedOut["count"] = unlinkedCount;
    Json data = Json::object();
    // The page size is fixed at 50 and has to be the same here and in the meta below, or the page
    // count would not fit the rows.
    data["rows"] = whPage(rows, page, 50);
    data["totals"] = std::move(totals);
    data["unlinked_out"] = std::move(unlinkedOut);
    data["meta"] = whMeta(qint64(rows.size()), page, 50);
    co_return WhOrdersUsage::fromAnswer(whAnswer(std::move(data)));
}

// Lists the movements of one order from the start of the year to today, with no date filter. An
// unknown id is a 404, while a known order that used nothing returns an empty list.
QCoro::Task<WhOrderDetail> DemoWarehouseApi::warehouseOrderUsage(qint64 orderId)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("warehouseOrderUsage"));
    const DemoFrame &d = demo();
    d.require(QStringLiteral("warehouse.stock.view"));
    const auto order = std::find_if(d.ledger.orders.begin(), d.ledger.orders.end(),
                                    [orderId](const FakeOrder &o) { return o.id == orderId; });
    if (order == d.ledger.orders.end())
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Zakaz topilmadi"), 404);
    const std::size_t index = std::size_t(order - d.ledger.orders.begin());
    Json moves = Json::array();
    for (const WhEvent &e : whEvents(d)) {
        // Comparing an optional with a plain index is unequal when the optional is empty, so
        // receipts and unlinked usage are skipped here too.
        if (e.order != index)
            continue;
        const StockValueRow &r = d.ledger.stock[e.material];
        Json m = Json::object();
        m["name"] = utf8(r.name);
        m["at"] = utf8(whEventTime(e).toUTC().toString(Qt::ISODate));
        m["direction"] = utf8(e.direction);
        m["by"] = utf8(e.user);
        m["qty"] = whNumber(e.qty);
        m["unit"] = utf8(r.unit);
        m["value"] = whNumber(e.value);
        moves.push_back(std::move(m));
    }
    Json data = Json::object();
    data["movements"] = std::move(moves);
    data["waste"] = Json::array();
    co_return WhOrderDetail::fromAnswer(whAnswer(std::move(data)));
}

// One row per material with opening, receipts, usage and closing for a month. With opening 100,
// receipts 50 and usage 30, this month runs from 100 to 120, an earlier month opens and closes at
// 100, and a later one stays at 120 without movement.
QCoro::Task<WhLedgerPage> DemoWarehouseApi::warehouseStockLedger(WhLedgerQuery query)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("warehouseStockLedger"));
    const DemoFrame &d = demo();
    d.require(QStringLiteral("warehouse.stock.view"));
    const QDate today = d.today();
    // The first of the month, the same form whMonth returns, so the two dates can be compared
    // directly.
    const QDate current(today.year(), today.month(), 1);
    const std::optional<QDate> month = whMonth(query.month);
    // Unlike the reports, which fall back to the current month, the ledger rejects a month it
    // cannot read.
    if (!month)
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Oy notoʻgʻri"), 422);
    // The books hold this month's flow: an earlier month ends where this one starts, a later one
    // starts where this one ends.
    const int when = *month < current ? -1 : (*month > current ? 1 : 0);
    // An earlier month of this year shows its own movements; its receipts and usage balance.
    const std::map<std::size_t, WhMaterialFlow> past =
        when < 0 ? whFlows(whEvents(d), *month, month->addMonths(1).addDays(-1))
                 : std::map<std::size_t, WhMaterialFlow>();
    std::vector<Json> rows;
    Money openS, inS, outS, closeS;
    int active = 0;
    for (const StockValueRow &r : d.ledger.stock) {
        if (!whInCategory(d, r, query.categoryId) || !whMatches(query.search, {r.code, r.name}))
            continue;
        const double open = when > 0 ? whCloseQty(r) : r.openQty;
        // The index is worked out from the row's address, which holds only while r is a reference
        // into the stock vector; a loop over copies would break the lookup.
        const auto earlier = past.find(std::size_t(&r - d.ledger.stock.data()));
        const WhMaterialFlow pastFlow = earlier == past.end() ? WhMaterialFlow() : earlier->second;
        // This month's figures come straight from the books. For a later month the map of past
        // flows is empty, so receipts and usage are zero.
        const double in = when == 0 ? r.inQty : pastFlow.inQty;
        const double out = when == 0 ? r.outQty : pastFlow.outQty;
        // An earlier month is closed at the opening figure itself rather than by adding and
        // subtracting, so no rounding of real numbers can make the next month start elsewhere.
        const double close = when < 0 ? r.openQty : open + in - out;
        const Money os = when > 0 ? r.closeSum() : r.openSum;
        const Money is = when == 0 ? r.inSum : pastFlow.inValue;
        const Money ous = when == 0 ? r.outSum : pastFlow.outValue;
        // The sums follow the same three cases as the quantities and must be changed together with
        // them.
        const Money cs = when < 0 ? r.openSum : os + is - ous;
        // Counts the materials that moved at all in the month, over all filtered rows and not only
        // the page; it goes out in the meta.
        if (in > 0 || out > 0)
            ++active;
        openS += os;
        inS += is;
        outS += ous;
        closeS += cs;
        Json row = Json::object();
        row["material_id"] = r.materialId;
        row["code"] = utf8(r.code);
        row["name"] = utf8(r.name);
        row["unit"] = utf8(r.unit);
        row["price"] = whNumber(r.price);
        row["open_q"] = whNumber(open);
        row["open_s"] = whNumber(os);
        row["in_q"] = whNumber(in);
        row["in_s"] = whNumber(is);
        row["out_q"] = whNumber(out);
        row["out_s"] = whNumber(ous);
        row["close_q"] = whNumber(close);
        row["close_s"] = whNumber(cs);
        row["min_stock"] = whNumber(whMinStock(r));
        rows.push_back(std::move(row));
    }
    const int perPage = whPerPage(query.perPage, 100);
    Json totals = Json::object();
    totals["open_s"] = whNumber(openS);
    totals["in_s"] = whNumber(inS);
    totals["out_s"] = whNumber(outS);
    totals["close_s"] = whNumber(closeS);
    Json meta = whMeta(qint64(rows.size()), query.page, perPage);
    meta["active_count"] = active;
    Json data = Json::object();
    data["rows"] = whPage(rows, query.page, perPage);
    data["totals"] = std::move(totals);
    data["meta"] = std::move(meta);
    co_return WhLedgerPage::fromAnswer(whAnswer(std::move(data)));
}

QCoro::Task<WhMovementsPage> DemoWarehouseApi::warehouseMovements(WhMovementsQuery query)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("warehouseMovements"));
    const DemoFrame &d = demo();
    d.require(QStringLiteral("warehouse.stock.view"));
    const int perPage = whPerPage(query.perPage, 100);
    std::vector<Json> rows;
    qint64 id = 0;
    for (const WhEvent &e : whEvents(d)) {
        // Counted before the filters, so a movement keeps its id whatever period, direction or
        // search is asked for.
        ++id;
        const QDateTime at = whEventTime(e);
        // Compares moments, not days, so the hour in the query matters; both ends are included.
        if (at < query.from || at > query.to)
            continue;
        if (!query.direction.isEmpty() && query.direction != e.direction)
            continue;
        const StockValueRow &r = d.ledger.stock[e.material];
        if (!whMatches(query.search, {r.code, r.name, e.user}))
            continue;
        rows.push_back(whMovementJson(d, e, id));
    }
    // Newest first, as a journal reads.
    std::reverse(rows.begin(), rows.end());
    // The page is cut after the reversal, so page one holds the newest movements. Here the rows
    // are the data itself and meta stands beside it, while the other paged answers keep both
    // inside data.
    co_return WhMovementsPage::fromAnswer(
        whAnswer(whPage(rows, query.page, perPage), whMeta(qint64(rows.size()), query.page, perPage)));
}

// Serves all report names through one path: the period is resolved, a branch fills rows and
// totals, and the shared end adds paging. A name that is accepted but has no branch leaves the
// rows empty and still gives a valid, empty page.
QCoro::Task<WhReportPage> DemoWarehouseApi::warehouseReport(QString report, WhReportQuery query)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("warehouseReport"));
    const DemoFrame &d = demo();
    d.require(QStringLiteral("warehouse.stock.view"));
    if (!isWarehouseReport(report))
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Hisobot topilmadi"), 404);
    const auto [from, to] = whPeriodRange(query, d.today());
    const std::vector<WhEvent> events = whEvents(d);
    const std::map<std::size_t, WhMaterialFlow> flows = whFlows(events, from, to);
    std::vector<Json> rows;
    Json totals = Json::object();
    Json meta;
    if (report == QLatin1String("stock-balance") || report == QLatin1String("consumption")) {
        Money amount;
        for (std::size_t i = 0; i < d.ledger.stock.size(); ++i) {
            const StockValueRow &r = d.ledger.stock[i];
            const auto it = flows.find(i);
            const WhMaterialFlow f = it == flows.end() ? WhMaterialFlow() : it->second;
            if (!whMatches(query.search, {r.code, r.name}))
                continue;
            Json row = Json::object();
            row["material_id"] = r.materialId;
            row["material_code"] = utf8(r.code);
            row["material_name"] = utf8(r.name);
            row["unit"] = utf8(r.unit);
            if (report == QLatin1String("stock-balance")) {
                row["open_qty"] = whNumber(r.openQty);
                row["in_qty"] = whNumber(f.inQty);
                row["consumption_qty"] = whNumber(f.outQty);
                // This also works for a whole year: the earlier months balance, so the stock at
                // the start of January equals this month's opening, and only this month's flow
                // changes the result.
                row["close_qty"] = whNumber(r.openQty + f.inQty - f.outQty);
                const Money estimated = whValue(r.openQty + f.inQty - f.outQty, r.price);
                row["value_estimated"] = whNumber(estimated);
                amount += estimated;
            } else {
                // The consumption report lists only materials that were used in the period,
                // whereas the stock balance also shows those that did not move.
                if (f.outQty <= 0)
                    continue;
                // Paper allocations are reconciled; a share of the inks is still provisional.
                const bool ink = r.unit == QLatin1String("kg");
                row["consumption_qty"] = whNumber(f.outQty);
                row["amount"] = whNumber(f.outValue);
                // Materials measured in kg are treated as ink, and the row index decides which
                // example they show. Even rows have a tenth assumed, so 12 kg give 1200 g; odd
                // rows have 250 g unresolved and one open item. Other units show zeros.
                row["assumed_use_g"] = whNumber(ink && i % 2 == 0 ? f.outQty * 100 : 0.0);
                row["unresolved_g"] = whNumber(ink && i % 2 == 1 ? 250.0 : 0.0);
                row["open_count"] = ink && i % 2 == 1 ? 1 : 0;
                row["allocations"] = f.orderMoves;
                row["rows_count"] = f.moves;
                amount += f.outValue;
            }
            rows.push_back(std::move(row));
        }
        // The two reports name their total differently, so the key is chosen along with the
        // report.
        totals[report == QLatin1String("stock-balance") ? "value_estimated" : "amount"] = whNumber(amount);
    } else if (report == QLatin1String("orders") || report == QLatin1String("customers")) {
        std::vector<std::pair<QString, std::pair<int, Money>>> byCustomer;
        Money amount;
        for (const WhOrderUse &u : whOrderUses(d, events, from, to)) {
            amount += u.value;
            if (report == QLatin1String("orders")) {
                if (!whMatches(query.search, {whOrderLabel(d, u.order), whOrderCustomer(d, u.order)}))
                    continue;
                Json row = Json::object();
                row["order_id"] = d.ledger.orders.at(u.order).id;
                row["order_number"] = utf8(whOrderLabel(d, u.order));
                row["customer"] = utf8(whOrderCustomer(d, u.order));
                row["paper_pcs"] = whNumber(u.qty);
                row["amount"] = whNumber(u.value);
                rows.push_back(std::move(row));
                continue;
            }
            // Orders are grouped by customer name, so customers of the same name, and orders whose
            // customer is not found, share one row.
            const QString name = whOrderCustomer(d, u.order);
            auto it = std::find_if(byCustomer.begin(), byCustomer.end(), [&](const auto &p) { return p.first == name; });
            if (it == byCustomer.end()) {
                byCustomer.push_back({name, {0, Money()}});
                it = byCustomer.end() - 1;
            }
            // Counts orders, not movements, because whOrderUses gives each order a single entry.
            ++it->second.first;
            it->second.second += u.value;
        }
        for (const auto &[name, figures] : byCustomer) {
            if (!whMatches(query.search, {name}))
                continue;
            Json row = Json::object();
            row["customer"] = utf8(name);
            row["orders_n"] = figures.first;
            row["amount"] = whNumber(figures.second);
            rows.push_back(std::move(row));
        }
        totals["amount"] = whNumber(amount);
    }
    // The waste scale, ink allocations and the review queue hold nothing in the demo's books.
    const int perPage = whPerPage(query.perPage, 500);
    meta = whMeta(qint64(rows.size()), query.page, perPage);
    if (report == QLatin1String("stock-balance")) {
        Json valuation = Json::object();
        valuation["visible"] = true;
        meta["valuation"] = std::move(valuation);
    }
    Json data = Json::object();
    data["rows"] = whPage(rows, query.page, perPage);
    // With no rows the totals are an empty object rather than zeros. The rows are still intact
    // here, since whPage copies them.
    data["totals"] = rows.empty() ? Json::object() : std::move(totals);
    data["meta"] = std::move(meta);
    co_return WhReportPage::fromAnswer(whAnswer(std::move(data)));
}

QCoro::Task<StockOverview> DemoWarehouseApi::stockOverview(std::optional<QDate> from, std::optional<QDate> to)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("stockOverview"));
    const DemoFrame &d = demo();
    d.require(QStringLiteral("warehouse.stock.view"));
    const QDate today = d.today();
    // Without dates the range runs from the first of this month to today; each end can also be
    // given alone.
    const QDate rangeFrom = from.value_or(QDate(today.year(), today.month(), 1));
    const QDate rangeTo = to.value_or(today);
    const std::vector<WhEvent> events = whEvents(d);
    // Returns receipts, usage and usage for orders, in that order. The movements are built once
    // and summed for four ranges, so today, month, year and the chosen range rest on the same
    // records.
    const auto sums = [&](const QDate &a, const QDate &b) {
        Money in, out, toOrders;
        for (const WhEvent &e : events) {
            if (!whInRange(e, a, b))
                continue;
            if (e.direction == QLatin1String("in")) {
                in += e.value;
            } else {
                out += e.value;
                if (e.order)
                    toOrders += e.value;
            }
        }
        return std::make_tuple(in, out, toOrders);
    };
    Money value;
    int inStock = 0;
    for (const StockValueRow &r : d.ledger.stock) {
        value += r.closeSum();
        if (whCloseQty(r) > 0)
            ++inStock;
    }
    const auto section = [](const Money &netOut) {
        Json o = Json::object();
        o["net_out"] = whNumber(netOut);
        return o;
    };
    Json stockNow = Json::object();
    stockNow["value"] = whNumber(value);
    stockNow["materials_in_stock"] = inStock;
    stockNow["materials"] = qint64(d.ledger.stock.size());
    const auto [dayIn, dayOut, dayOrders] = sums(today, today);
    const auto [monthIn, monthOut, monthOrders] = sums(QDate(today.year(), today.month(), 1), today);
    const auto [yearIn, yearOut, yearOrders] = sums(QDate(today.year(), 1, 1), today);
    const auto [rIn, rOut, rOrders] = sums(rangeFrom, rangeTo);
    // A structured binding has to name each part of the tuple, so the parts that are not shown are
    // marked as unused to keep the compiler quiet.
    Q_UNUSED(dayIn);
    Q_UNUSED(dayOrders);
    Q_UNUSED(monthIn);
    Q_UNUSED(monthOrders);
    Q_UNUSED(yearOrders);
    Json year = section(yearOut);
    year["in"] = whNumber(yearIn);
    Json range = Json::object();
    range["in"] = whNumber(rIn);
    range["out"] = whNumber(rOut);
    range["to_orders"] = whNumber(rOrders);
    range["defect"] = 0;
    range["unfit"] = 0;
    range["net_out"] = whNumber(rOut);
    Json orders = Json::array();
    // Follows the chosen range, like the range block, and not the fixed month or year.
    for (const WhOrderUse &u : whOrderUses(d, events, rangeFrom, rangeTo)) {
        Json o = Json::object();
        o["order"] = utf8(whOrderLabel(d, u.order) + QStringLiteral(" — ") + whOrderCustomer(d, u.order));
        o["value"] = whNumber(u.value);
        orders.push_back(std::move(o));
    }
    Json data = Json::object();
    data["stock_now"] = std::move(stockNow);
    data["today"] = section(dayOut);
    data["month"] = section(monthOut);
    data["year"] = std::move(year);
    data["range"] = std::move(range);
    data["from"] = utf8(rangeFrom.toString(QStringLiteral("yyyy-MM-dd")));
    data["to"] = utf8(rangeTo.toString(QStringLiteral("yyyy-MM-dd")));
    data["orders"] = std::move(orders);
    co_return StockOverview::fromAnswer(whAnswer(std::move(data)));
}

QCoro::Task<std::vector<MaterialRequestRow>> DemoWarehouseApi::materialRequests(int perPage)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("materialRequests"));
    DemoFrame &d = demo();
    d.require(QStringLiteral("warehouse.stock.view"));
    // Has to run before the supplies are read through features, and it takes a frame it can
    // change, which is why the reference is not const here.
    ensureDemoSupplies(d);
    Json rows = Json::array();
    int n = 0;
    for (const Supply &s : d.features->supplies) {
        // The limit is tested before a row is built, so at most 100 requests go out however many
        // are asked for, and at least one if there is any.
        if (n++ >= whPerPage(perPage, 100))
            break;
        Json row = Json::object();
        row["id"] = s.id;
        row["number"] = utf8(whSupplyRequestNumber(s));
        // A missing date or order number goes out as null, not as an empty text.
        row["doc_date"] = s.docDate ? Json(utf8(s.docDate->toUTC().toString(Qt::ISODate))) : Json();
        row["order_number"] = s.specNumber.isEmpty() ? Json() : Json(utf8(s.specNumber));
        row["status_label"] = utf8(whSupplyStatusLabel(s));
        row["items_count"] = qint64(s.items.size());
        rows.push_back(std::move(row));
    }
    co_return materialRequestRows(rows);
}

// Finds one supply by id and answers from inside the loop, so reaching the end of the loop means
// that the id is unknown.
QCoro::Task<MaterialRequestDetail> DemoWarehouseApi::materialRequest(qint64 id)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("materialRequest"));
    DemoFrame &d = demo();
    d.require(QStringLiteral("warehouse.stock.view"));
    ensureDemoSupplies(d);
    for (const Supply &s : d.features->supplies) {
        if (s.id != id)
            continue;
        Json items = Json::array();
        int no = 0;
        for (const SupplyItem &i : s.items) {
            Json item = Json::object();
            item["no"] = ++no;
            // The category comes from the department of the whole supply, not from the item, so
            // all lines of one request carry the same one.
            item["category"] = utf8(s.department == QLatin1String("fleksa") ? QStringLiteral("Boʻyoq")
                                                                             : QStringLiteral("Qogʻoz"));
            item["name"] = utf8(i.name);
            // The demo sets the request two days before the document date: a supply dated the 10th
            // was asked for on the 8th. Without a document date both moments are null.
            item["requested_at"] =
                s.docDate ? Json(utf8(s.docDate->addDays(-2).toUTC().toString(Qt::ISODate))) : Json();
            item["received_at"] = s.docDate ? Json(utf8(s.docDate->toUTC().toString(Qt::ISODate))) : Json();
            item["quantity"] = whNumber(i.quantity);
            item["unit"] = utf8(i.unit);
            // The supply holds one quantity per item, so the received amount equals the requested
            // one and no line appears partly delivered.
            item["received_qty"] = whNumber(i.quantity);
            items.push_back(std::move(item));
        }
        Json data = Json::object();
        data["number"] = utf8(whSupplyRequestNumber(s));
        data["status_label"] = utf8(whSupplyStatusLabel(s));
        data["items"] = std::move(items);
        co_return MaterialRequestDetail::fromAnswer(whAnswer(std::move(data)));
    }
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Talabnoma topilmadi"), 404);
}

} // namespace orv
