/*
 * Turns the customer register's JSON into rows and counts, and writes a row back in the same
 * nested shape. A row is spread over the top level, a "customer" object and a "manager" object;
 * reading flattens the three into ClientRow and writing splits them again. The counts come
 * separately, from the page's meta object, and are looked up by the same type codes the rows use.
 * Amounts go through the money helpers in both directions, while dates lose their time of day when
 * written.
 */
#include "api/models/clients.h"

#include "api/json_rules.h"

namespace orv {

namespace {

// clientText has no fallback: null gives the empty text. clientInteger falls back to 0.
QString clientText(const Json &v)
{
    return jr::s(v);
}

qint64 clientInteger(const Json &v)
{
    return jr::i(v);
}



// An object of counts: numbers truncate, texts must read as whole numbers, anything else is skipped.
OrderedMap<qint64> ints(const Json &v)
{
    OrderedMap<qint64> out;
    if (!v.is_object())
        return out;
    // An entry that cannot be read leaves no key at all, so a later lookup gives none instead of a
    // false 0.
    for (auto it = v.begin(); it != v.end(); ++it)
        if (const auto n = jr::in(it.value()))
            out.insert(QString::fromStdString(it.key()), *n);
    return out;
}

} // namespace

QString segmentTip(ClientSegment segment)
{
    // The prefix already ends with a dot, so DueSoon gives "cl.seg.due_soon.tip".
    std::string key(LabelPrefix<ClientSegment>::value);
    key += codeView(segment);
    key += ".tip";
    return tr(key);
}

ClientRow ClientRow::fromJson(const Json &json)
{
    const Json customer = jr::map(jr::at(json, "customer"));
    ClientRow r;
    const Json &ownId = jr::at(customer, "id");
    // The customer's own id wins, and the row's id stands in only when that one is null: {"id": 7,
    // "customer": {"id": 3}} gives 3, and without the inner id it gives 7.
    r.id = clientInteger(ownId.is_null() ? jr::at(json, "id") : ownId);
    r.code = clientText(jr::at(customer, "code"));
    r.type = parse<ClientType>(jr::at(customer, "type"));
    r.name = clientText(jr::at(customer, "name"));
    r.contact = clientText(jr::at(customer, "contact"));
    r.phone = clientText(jr::at(customer, "phone"));
    r.inn = clientText(jr::at(customer, "inn"));
    // managerId is set for every manager object, even one without an id, which then reads as 0.
    // Only a manager that is no object leaves it unset.
    if (const Json &manager = jr::at(json, "manager"); manager.is_object()) {
        r.managerId = clientInteger(jr::at(manager, "id"));
        r.managerName = clientText(jr::firstOf(manager, {"full_name", "name"}));
    }
    r.segment = clientText(jr::at(json, "segment"));
    r.isBlocked = jr::b(jr::at(json, "is_blocked"));
    r.ordersCount = clientInteger(jr::at(json, "orders_count"));
    r.openOrders = clientInteger(jr::at(json, "open_orders"));
    r.ordersTotal = jr::m(jr::at(json, "orders_total"));
    r.paid = jr::m(jr::at(json, "paid"));
    r.debt = jr::m(jr::at(json, "debt"));
    r.openingDebt = jr::m(jr::at(json, "opening_debt"));
    r.advance = jr::m(jr::at(json, "advance"));
    const Json &balance = jr::at(json, "balance");
    // Needs advance and debt, so both must be read before this line. With no balance sent, an
    // advance of 0 and a debt of 500 give -500, which keeps the sign rule of the field.
    r.balance = balance.is_null() ? r.advance - r.debt : jr::m(balance);
    r.overdue = jr::m(jr::at(json, "overdue"));
    r.dueSoon = jr::m(jr::at(json, "due_soon"));
    r.daysOverdueMax = clientInteger(jr::at(json, "days_overdue_max"));
    r.nextDueDate = jr::dt(jr::at(json, "next_due_date"));
    r.lastOrderAt = jr::dt(jr::at(json, "last_order_at"));
    r.firstOrderAt = jr::dt(jr::at(json, "first_order_at"));
    r.creditLimit = jr::m(jr::at(json, "credit_limit"));
    r.createdAt = jr::dt(jr::at(json, "created_at"));
    return r;
}

Json ClientRow::toJson() const
{
    Json c = Json::object();
    c["id"] = id;
    c["code"] = jr::textOrNull(code);
    c["type"] = std::string(codeView(type));
    // The name is written as text even when empty; the optional texts around it go through
    // textOrNull.
    c["name"] = name.toStdString();
    c["contact"] = jr::textOrNull(contact);
    c["phone"] = jr::textOrNull(phone);
    c["inn"] = jr::textOrNull(inn);

    Json j = Json::object();
    j["customer"] = std::move(c);
    // managerId alone decides: a managerName without an id is not written, and the explicit null
    // reads back as no manager.
    if (managerId) {
        Json m = Json::object();
        m["id"] = *managerId;
        m["full_name"] = managerName.toStdString();
        j["manager"] = std::move(m);
    } else {
        j["manager"] = nullptr;
    }
    j["segment"] = jr::textOrNull(segment);
    j["is_blocked"] = isBlocked;
    j["orders_count"] = ordersCount;
    j["open_orders"] = openOrders;
    j["orders_total"] = moneyToJson(ordersTotal);
    j["paid"] = moneyToJson(paid);
    j["debt"] = moneyToJson(debt);
    j["opening_debt"] = moneyToJson(openingDebt);
    j["advance"] = moneyToJson(advance);
    j["balance"] = moneyToJson(balance);
    j["overdue"] = moneyToJson(overdue);
    j["due_soon"] = moneyToJson(dueSoon);
    j["days_overdue_max"] = daysOverdueMax;
    j["next_due_date"] = jr::isoDateOrNull(nextDueDate);
    j["last_order_at"] = jr::isoDateOrNull(lastOrderAt);
    j["first_order_at"] = jr::isoDateOrNull(firstOrderAt);
    j["credit_limit"] = moneyToJson(creditLimit);
    j["created_at"] = jr::isoDateOrNull(createdAt);
    return j;
}

ClientCounts ClientCounts::fromMeta(const Json &meta)
{
    const Json counts = jr::map(jr::at(meta, "counts"));
    ClientCounts c;
    c.types = ints(jr::at(counts, "types"));
    c.segments = ints(jr::at(counts, "segments"));
    // Stays unset when the server sent nothing, so a real 0 can be told from a missing value.
    if (const Json &due = jr::at(meta, "due_within"); !due.is_null())
        c.dueWithin = clientInteger(due);
    return c;
}

ClientCounts ClientCounts::of(const Paged<ClientRow> &page)
{
    // The rows of the page are not counted; the numbers are the ones the server put in the meta
    // object.
    return fromMeta(page.meta);
}

std::optional<qint64> ClientCounts::type(std::optional<ClientType> clientType) const
{
    // The total sits in the same map as the types, under the key "all". Company looks up
    // "company".
    return types.value(clientType ? code(*clientType) : QStringLiteral("all"));
}

} // namespace orv
