/*
 * Decodes the staff list and the list of transfers to cashiers, and builds the body of a new
 * transfer. Both readers skip bad elements instead of failing, so a damaged answer gives a shorter
 * or empty list.
 */
#include "api/models/cashier.h"

#include "api/json_rules.h"

#include <algorithm>
#include <cmath>

namespace orv {

std::vector<StaffOption> StaffOption::listFromJson(const Json &data)
{
    std::vector<StaffOption> out;
    const Json &employees = jr::at(data, "employees");
    if (!employees.is_array())
        return out;
    for (const Json &e : employees) {
        if (!e.is_object())
            continue;
        const Json &id = jr::at(e, "id");
        if (id.is_null())
            continue;
        StaffOption o;
        o.id = jr::textForm(id);
        // A null "name" passes on to "full_name"; the first value that is not null wins.
        for (const char *key : {"name", "full_name"}) {
            const Json &v = jr::at(e, key);
            if (!v.is_null()) {
                o.name = jr::textForm(v);
                break;
            }
        }
        if (o.name.isNull())
            o.name = o.id;
        out.push_back(std::move(o));
    }
    return out;
}

CashierTransferList CashierTransferList::fromJson(const Json &data)
{
    CashierTransferList out;
    const Json &items = jr::at(data, "items");
    if (items.is_array())
        for (const Json &e : items)
            if (e.is_object())
                out.items.push_back(e);
    const Json &pending = jr::at(data, "pending");
    // The clamp keeps llround inside the qint64 range. A float 2.5 becomes 3; an integer is taken
    // without clamping.
    if (pending.is_number())
        out.pending = pending.is_number_float() ? qint64(std::llround(std::clamp(pending.get<double>(), -1e15, 1e15)))
                                                : pending.get<qint64>();
    return out;
}

Json CashierTransferDraft::toJson() const
{
    Json j = Json::object();
    j["from"] = from.toStdString();
    // The amount travels as decimal text, not as a JSON number: 150000 is sent as "150000".
    j["amount"] = QString::number(amount).toStdString();
    // A comment of blanks only leaves the key out of the body.
    const QString c = comment.trimmed();
    if (!c.isEmpty())
        j["comment"] = c.toStdString();
    return j;
}

} // namespace orv
