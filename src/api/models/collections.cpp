/*
 * Decodes the dunning cases of customers with overdue debt, together with their orders, reminders
 * and contact logs, and builds the body for logging a new contact. CollectionItem::fromJson drives
 * the rest: it hands each nested list to the decoder of its element type and the customer to
 * PackParty. Amounts and dates that may be unknown stay optional, so a missing value is not
 * mistaken for zero. The state of a reminder is not stored but worked out on demand from its
 * status text and its delivered flag.
 */
#include "api/models/collections.h"

#include "api/json_rules.h"
#include "l10n/text_rules.h"
#include "money/format.h"

namespace orv {

namespace {


// Adds the plain members of an object to the requisites: identity keys, nulls, objects and lists are
// skipped, the rest is kept as trimmed text when something is left.
void addRequisites(OrderedMap<QString> &out, const Json &obj)
{
    if (!obj.is_object())
        return;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string &key = it.key();
        // "id" and the name have fields of their own in PackParty, and "type" is dropped. "phone"
        // is not in this list, so it lands both in its field and in the requisites.
        if (key == "id" || key == "type" || key == "name" || key == "full_name")
            continue;
        const Json &v = it.value();
        if (v.is_null() || v.is_object() || v.is_array())
            continue;
        // The trimmed view points into this text, so the text has to stay a named variable until
        // the insert below has copied it.
        const QString text = jr::textForm(v);
        const QStringView trimmed = ecmaTrimmed(text);
        if (!trimmed.isEmpty())
            out.insert(QString::fromStdString(key), trimmed.toString());
    }
}

} // namespace

PackParty PackParty::fromJson(const Json &value)
{
    const Json obj = jr::map(value);
    PackParty p;
    // The order of these two calls makes the nested object win: {"inn": "1", "requisites": {"inn":
    // "2"}} ends with "2".
    addRequisites(p.requisites, obj);
    addRequisites(p.requisites, jr::at(obj, "requisites"));
    p.id = jr::i(jr::at(obj, "id"));
    p.name = jr::name(obj);
    // Reads the top-level phone only; one inside "requisites" shows up in the map but not in this
    // field.
    p.phone = jr::s(jr::at(obj, "phone"));
    return p;
}

std::optional<Ref> documentRef(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    // An object always gives a reference, even when its id or number is missing; callers get none
    // only for a value that is no object.
    return Ref{jr::i(jr::at(value, "id")), jr::s(jr::at(value, "number"))};
}

CollectionOrder CollectionOrder::fromJson(const Json &json)
{
    CollectionOrder o;
    o.id = jr::i(jr::at(json, "id"));
    o.number = jr::s(jr::at(json, "number"));
    o.debt = jr::mn(jr::at(json, "debt"));
    o.paymentDueDate = jr::dt(jr::at(json, "payment_due_date"));
    o.daysOverdue = jr::i(jr::at(json, "days_overdue"));
    return o;
}

CollectionReminder CollectionReminder::fromJson(const Json &json)
{
    CollectionReminder r;
    r.order = documentRef(jr::at(json, "order"));
    r.stage = jr::s(jr::at(json, "stage"));
    r.channel = jr::s(jr::at(json, "channel"), QStringLiteral("sms"));
    r.status = jr::s(jr::at(json, "status"));
    // Three states matter here: true, false and unset. Reading a null as false would make failed()
    // report a reminder whose delivery is simply not known yet.
    const Json &delivered = jr::at(json, "delivered");
    if (!delivered.is_null())
        r.delivered = jr::b(delivered);
    r.attempts = jr::i(jr::at(json, "attempts"));
    // "at" wins, and the scheduled time is used only when "at" is missing or null.
    r.at = jr::dt(jr::firstOf(json, {"at", "scheduled_at"}));
    r.error = jr::s(jr::firstOf(json, {"error", "reason"}));
    return r;
}

bool CollectionReminder::ok() const
{
    // An unset flag compares unequal to true, so the status text then decides alone.
    return delivered == true || status == u"delivered";
}

bool CollectionReminder::failed() const
{
    // These statuses mean failure whatever the flag says. A reminder with delivered false and
    // status "queued" passes both tests and is neither ok nor failed: it is still waiting.
    if (status == u"failed" || status == u"skipped" || status == u"undelivered")
        return true;
    // An explicit "not delivered" counts only once the reminder has left the queue.
    return delivered == false && status != u"pending" && status != u"queued";
}

CollectionLog CollectionLog::fromJson(const Json &json)
{
    CollectionLog l;
    l.at = jr::dt(jr::firstOf(json, {"at", "created_at"}));
    l.channel = jr::s(jr::at(json, "channel"));
    l.result = jr::s(jr::at(json, "result"));
    l.comment = jr::s(jr::at(json, "comment"));
    l.by = jr::name(jr::firstOf(json, {"by", "created_by"}));
    l.promisedDate = jr::dt(jr::at(json, "promised_date"));
    l.promisedAmount = jr::mn(jr::at(json, "promised_amount"));
    l.nextAction = jr::s(jr::at(json, "next_action"));
    return l;
}

CollectionItem CollectionItem::fromJson(const Json &json)
{
    CollectionItem c;
    c.id = jr::i(jr::at(json, "id"));
    c.customer = PackParty::fromJson(jr::at(json, "customer"));
    c.orders = jr::listOf(jr::at(json, "orders"), CollectionOrder::fromJson);
    // The overdue amount is a plain Money, while the total debt below is optional and can stay
    // unknown.
    c.overdueAmount = jr::m(jr::at(json, "overdue_amount"));
    c.debt = jr::mn(jr::at(json, "debt"));
    c.daysOverdue = jr::i(jr::at(json, "days_overdue"));
    c.responsible = jr::ref(jr::at(json, "responsible"));
    c.stage = jr::s(jr::at(json, "stage"));
    c.lastContactAt = jr::dt(jr::at(json, "last_contact_at"));
    c.lastChannel = jr::s(jr::at(json, "last_channel"));
    c.lastResult = jr::s(jr::at(json, "last_result"));
    c.promisedDate = jr::dt(jr::at(json, "promised_date"));
    c.promisedAmount = jr::mn(jr::at(json, "promised_amount"));
    c.promiseBroken = jr::b(jr::at(json, "promise_broken"));
    c.nextActionAt = jr::dt(jr::at(json, "next_action_at"));
    c.nextAction = jr::s(jr::at(json, "next_action"));
    // A case without a status counts as open, so done() is false for it.
    c.status = jr::s(jr::at(json, "status"), QStringLiteral("open"));
    c.reminders = jr::listOf(jr::at(json, "reminders"), CollectionReminder::fromJson);
    // A "logs" that is present but no list gives no logs; only a missing or null one falls back.
    c.logs = jr::listOf(jr::firstOf(json, {"logs", "history"}), CollectionLog::fromJson);
    return c;
}

Json CollectionLogDraft::toJson() const
{
    Json j = Json::object();
    j["channel"] = channel.toStdString();
    j["result"] = result.toStdString();
    // A promise is a date and an amount together; half a promise is not sent.
    if (promisedDate && promisedAmount) {
        j["promised_date"] = Fmt::iso(*promisedDate).toStdString();
        j["promised_amount"] = moneyToJson(*promisedAmount);
    }
    // Written without a check, unlike the promise above, so the draft needs its next action date
    // set before this call.
    j["next_action_at"] = Fmt::iso(nextActionAt).toStdString();
    // Blanks alone count as no text: the key is left out instead of being sent empty. The comment
    // below follows the same rule.
    const QStringView action = ecmaTrimmed(nextAction);
    if (!action.isEmpty())
        j["next_action"] = action.toString().toStdString();
    const QStringView note = ecmaTrimmed(comment);
    if (!note.isEmpty())
        j["comment"] = note.toString().toStdString();
    return j;
}

} // namespace orv
