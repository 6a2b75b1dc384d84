/*
 * Converts form values to and from the JSON kept for a form. The readers check the type before
 * converting and give an empty result on a mismatch, so a damaged or older map does not throw on a
 * missing key.
 */
#include "widgets/guard/kept_form.h"

#include "api/enum_codes.h"
#include "api/models/expenses.h"

namespace orv {

QString keptText(const Json &map, const char *key)
{
    if (!map.is_object())
        return {};
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

std::optional<qint64> keptInt(const Json &map, const char *key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto it = map.find(key);
    // A number held as text, such as "5", reads as none.
    return it != map.end() && it->is_number_integer() ? std::optional<qint64>(it->get<qint64>()) : std::nullopt;
}

QDate keptDate(const Json &map, const char *key)
{
    // A missing value becomes an empty string, which parses to an invalid date; keptDateJson()
    // writes such a date as null, so "no date" survives the round trip.
    return QDate::fromString(keptText(map, key), Qt::ISODate);
}

Json keptDateJson(const QDate &date)
{
    return date.isValid() ? Json(date.toString(Qt::ISODate).toStdString()) : Json();
}

Json keptCounterparty(const std::optional<Counterparty> &counterparty)
{
    if (!counterparty)
        return Json();
    Json j = Json::object();
    j["type"] = code(counterparty->type).toStdString();
    j["id"] = counterparty->id;
    j["name"] = counterparty->name.toStdString();
    j["phone"] = counterparty->phone.toStdString();
    j["inn"] = counterparty->inn.toStdString();
    return j;
}

std::optional<Counterparty> counterpartyFromKept(const Json &map, const char *key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || !it->is_object())
        return std::nullopt;
    const std::optional<qint64> id = keptInt(*it, "id");
    // The id is the one required field; absent texts just come back empty.
    if (!id)
        return std::nullopt;
    Counterparty c;
    c.type = parse<CounterpartyType>(keptText(*it, "type"));
    c.id = *id;
    c.name = keptText(*it, "name");
    c.phone = keptText(*it, "phone");
    c.inn = keptText(*it, "inn");
    return c;
}

} // namespace orv
