/*
 * Reads the inbox of alert calls, strict about numbers and tolerant about the rest. A bad number
 * throws BadAlertInbox, and nothing here catches it, so one unreadable call fails the whole inbox.
 */
#include "api/models/alerts.h"

#include "api/json_rules.h"

#include <algorithm>

namespace orv {

namespace {

// A JSON number truncated to an integer; absent or null gives none; anything else cannot be read.
std::optional<qint64> number(const Json &obj, const char *key)
{
    const Json &v = jr::at(obj, key);
    if (v.is_null())
        return std::nullopt;
    // Checked before the conversion so that a numeric text such as "12" is refused rather than
    // converted.
    if (!v.is_number())
        throw BadAlertInbox(std::string("alert inbox: \"") + key + "\" is not a number");
    return jr::in(v);
}

qint64 required(const Json &obj, const char *key)
{
    if (auto n = number(obj, key))
        return *n;
    throw BadAlertInbox(std::string("alert inbox: \"") + key + "\" is missing");
}

QString textOr(const Json &v, const QString &fallback)
{
    return v.is_null() ? fallback : jr::textForm(v);
}

} // namespace

AlertCall AlertCall::fromJson(const Json &json)
{
    AlertCall c;
    c.deliveryId = required(json, "delivery_id");
    c.eventId = required(json, "event_id");
    c.severity = textOr(jr::at(json, "severity"), QStringLiteral("critical"));
    c.title = textOr(jr::at(json, "title"), QString());
    c.text = textOr(jr::at(json, "text"), QString());
    c.detail = jr::sn(jr::at(json, "detail"));
    c.orderNumber = jr::sn(jr::at(json, "order_number"));
    c.product = jr::sn(jr::at(json, "product"));
    const Json &test = jr::at(json, "is_test");
    // Only a JSON true marks a test; the type is checked first because get<bool> throws on any
    // other type.
    c.isTest = test.is_boolean() && test.get<bool>();
    c.audioWavUrl = jr::sn(jr::at(json, "audio_wav_url"));
    c.audioMs = number(json, "audio_ms");
    return c;
}

bool AlertCall::critical() const
{
    return severity != QLatin1String("warning");
}

AlertInbox AlertInbox::fromJson(const Json &json)
{
    AlertInbox inbox;
    const Json &calls = jr::at(json, "calls");
    if (calls.is_array()) {
        // Entries that are not objects are skipped, but an object without its ids throws.
        for (const Json &call : calls)
            if (call.is_object())
                inbox.calls.push_back(AlertCall::fromJson(call));
    }
    // An absent period takes the default and a sent one is held to its bounds: 500 becomes 180,
    // and 0 becomes 10.
    inbox.ringSeconds = std::clamp<qint64>(number(json, "ring_seconds").value_or(45), 10, 180);
    inbox.pollSeconds = std::clamp<qint64>(number(json, "poll_seconds").value_or(8), 3, 60);
    return inbox;
}

} // namespace orv
