/*
 * Turns held and booked writes into JSON and merges a kept copy back into memory. Entries and
 * top-level fields that cannot be interpreted are carried along raw and written out again by
 * toJson(), so loading and saving does not lose them.
 */
#include "session/held_writes.h"

#include "api/json_rules.h"

#include <Qt>

namespace orv {

namespace {

std::string utf8Of(const QString &text)
{
    return text.toStdString();
}

} // namespace

Json HeldWrite::toJson() const
{
    Json j = Json::object();
    j["scope"] = utf8Of(scope);
    j["payload"] = utf8Of(payload);
    j["key"] = utf8Of(key);
    j["title"] = utf8Of(title);
    // An absent amount, an invalid time and a false queued flag are left out, and fromJson() reads
    // their absence back as the same state.
    if (amount)
        j["amount"] = utf8Of(amount->toDecimalString());
    if (sentAt.isValid())
        j["sent_at"] = utf8Of(sentAt.toString(Qt::ISODateWithMs));
    if (queued)
        j["queued"] = true;
    return j;
}

std::optional<HeldWrite> HeldWrite::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    HeldWrite w;
    w.scope = jr::s(jr::at(json, "scope"));
    w.payload = jr::s(jr::at(json, "payload"));
    w.key = jr::s(jr::at(json, "key"));
    // An entry without a scope or a key is refused, and merge() then keeps its raw JSON.
    if (w.scope.isEmpty() || w.key.isEmpty())
        return std::nullopt;
    w.title = jr::s(jr::at(json, "title"));
    const Json &amount = jr::at(json, "amount");
    if (amount.is_string())
        w.amount = Money::tryParse(QString::fromStdString(amount.get<std::string>()));
    // Text that is not a valid time gives an invalid QDateTime, which toJson() omits.
    w.sentAt = QDateTime::fromString(jr::s(jr::at(json, "sent_at")), Qt::ISODateWithMs);
    w.queued = jr::at(json, "queued") == Json(true);
    return w;
}

Json HeldWrites::toJson() const
{
    Json held = Json::array();
    for (const HeldWrite &w : m_writes)
        held.push_back(w.toJson());
    // Writes in flight are saved under "held" with the rest, so after a reload nothing tells them
    // apart.
    for (const HeldWrite &w : m_flying)
        held.push_back(w.toJson());
    for (const Json &raw : m_foreignHeld)
        held.push_back(raw);
    Json booked = Json::array();
    for (const HeldWrite &w : m_booked)
        booked.push_back(w.toJson());
    for (const Json &raw : m_foreignBooked)
        booked.push_back(raw);
    // Starting from the unknown fields and then setting the two lists makes the lists win.
    Json j = m_foreignRest;
    j["held"] = std::move(held);
    j["booked"] = std::move(booked);
    return j;
}

bool HeldWrites::merge(const Json &kept)
{
    if (!kept.is_object())
        return false;
    // Both lists are checked before anything is changed, so a false result leaves this object as
    // it was. A null list passes.
    for (const char *name : {"held", "booked"})
        if (const Json &list = jr::at(kept, name); !list.is_null() && !list.is_array())
            return false;
    // A write already in memory wins over the kept one with its key. The lists are searched anew
    // for each entry, so a repeated key within "booked" is dropped too.
    const auto known = [this](const QString &key) {
        return holdsKey(key) ||
               std::ranges::any_of(m_booked, [&](const HeldWrite &w) { return w.key == key; });
    };
    const auto read = [&](const char *name, std::vector<HeldWrite> &into, std::vector<Json> &foreign) {
        const Json &list = jr::at(kept, name);
        if (!list.is_array())
            return;
        for (const Json &item : list) {
            std::optional<HeldWrite> w = HeldWrite::fromJson(item);
            if (!w) {
                // Merging the same kept data twice must not double the raw entries.
                if (std::ranges::find(foreign, item) == foreign.end())
                    foreign.push_back(item);
            } else if (!known(w->key)) {
                into.push_back(std::move(*w));
            }
        }
    };
    read("held", m_writes, m_foreignHeld);
    read("booked", m_booked, m_foreignBooked);
    // On a repeated field name the value merged last replaces the earlier one.
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it.key() != "held" && it.key() != "booked")
            m_foreignRest[it.key()] = it.value();
    return true;
}

} // namespace orv
