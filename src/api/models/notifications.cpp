/*
 * Decodes the customer notification policy, the journal rows and the template previews from the
 * server's JSON. The helpers at the top turn objects into ordered maps of texts or flags, one or
 * two levels deep, and the policy decoder is put together from them. Malformed input mostly
 * degrades to an empty map, an empty text, false or 0. The exception raised here is for
 * "event_codes" of the wrong type, which fails the whole policy.
 */
#include "api/models/notifications.h"

#include "api/json_rules.h"
#include "l10n/text_rules.h"

namespace orv {

namespace {

// Only a JSON true counts: 1, "true" and null all give false. Flags read this way stay off unless
// the server is explicit.
bool strictNotificationFlag(const Json &v)
{
    return v.is_boolean() && v.get<bool>();
}

QString keyOf(const std::string &key)
{
    return QString::fromStdString(key);
}

// Null gives the empty text, anything else its text form.
QString textOrEmpty(const Json &v)
{
    return v.is_null() ? QString() : jr::textForm(v);
}

// The text form parsed as a whole number; anything else (null, a real such as 12.5) is 0.
qint64 wholeNumber(const Json &v)
{
    return parseInteger(jr::textForm(v)).value_or(0);
}

const char *typeName(const Json &v)
{
    return v.type_name();
}

// A value that is not an object gives an empty map. A null member keeps its key with an empty
// text, so the key remains visible to callers.
OrderedMap<QString> textMap(const Json &obj)
{
    OrderedMap<QString> out;
    if (obj.is_object())
        for (auto it = obj.begin(); it != obj.end(); ++it)
            out.insert(keyOf(it.key()), textOrEmpty(it.value()));
    return out;
}

// An outer member that is not an object still gets its key, with an empty map behind it.
OrderedMap<OrderedMap<QString>> templateMap(const Json &obj)
{
    OrderedMap<OrderedMap<QString>> out;
    if (obj.is_object())
        for (auto it = obj.begin(); it != obj.end(); ++it)
            out.insert(keyOf(it.key()), textMap(it.value()));
    return out;
}

// {"sms": true, "email": 1} gives sms on and email off; both keys are kept.
OrderedMap<bool> flagMap(const Json &obj)
{
    OrderedMap<bool> out;
    if (obj.is_object())
        for (auto it = obj.begin(); it != obj.end(); ++it)
            out.insert(keyOf(it.key()), strictNotificationFlag(it.value()));
    return out;
}

} // namespace

// The message names the type of the value and not its content, which stays available through
// value(). Key and value are copied, so the error can outlive the JSON it came from.
NotificationPolicyTypeError::NotificationPolicyTypeError(const QString &key, const Json &value)
    : std::runtime_error("notification policy: \"" + key.toStdString() + "\" must be a list or null, not " +
                         typeName(value))
    , m_key(key)
    , m_value(value)
{}

CustomerNotificationPolicyModel CustomerNotificationPolicyModel::fromJson(const Json &json)
{
    const Json pause = jr::map(jr::at(json, "pause"));
    CustomerNotificationPolicyModel p;
    p.version = jr::i(jr::at(json, "version"), 1);
    // Only an explicit false turns sending off.
    const Json &enabled = jr::at(json, "enabled");
    // The mirror image of the strict flag: missing, null or the text "false" all leave sending on.
    // The pause below works the other way and needs an explicit true.
    p.enabled = !(enabled.is_boolean() && !enabled.get<bool>());
    p.sendTime = jr::s(jr::at(json, "send_time"), QStringLiteral("09:00"));
    p.dailyLimitPerCustomer = jr::i(jr::at(json, "daily_limit_per_customer"), 5);
    p.paused = strictNotificationFlag(jr::at(pause, "active"));
    p.pauseReason = jr::sn(jr::at(pause, "reason"));
    p.pauseUntil = jr::sn(jr::at(pause, "until"));
    p.channels = flagMap(jr::at(json, "channels"));
    // An event whose value is not an object is kept with no channel flags, so it can still be
    // listed.
    const Json &events = jr::at(json, "events");
    if (events.is_object())
        for (auto it = events.begin(); it != events.end(); ++it)
            p.events.insert(keyOf(it.key()), flagMap(it.value()));
    p.templates = templateMap(jr::at(json, "templates"));
    p.defaultTemplates = templateMap(jr::at(json, "default_templates"));
    const Json &codes = jr::at(json, "event_codes");
    // A missing or null list leaves eventCodes empty. Items are taken in their text form, so a
    // number in the list does not fail it, but any other type in place of the list discards the
    // policy decoded so far.
    if (codes.is_array()) {
        for (const Json &c : codes)
            p.eventCodes.append(jr::textForm(c));
    } else if (!codes.is_null()) {
        throw NotificationPolicyTypeError(QStringLiteral("event_codes"), codes);
    }
    p.channelStatus = textMap(jr::at(json, "channel_status"));
    return p;
}

CustomerNotificationRow CustomerNotificationRow::fromJson(const Json &json)
{
    CustomerNotificationRow r;
    r.id = jr::i(jr::at(json, "id"));
    r.event = jr::s(jr::at(json, "event"));
    r.channel = jr::s(jr::at(json, "channel"), QStringLiteral("sms"));
    r.status = jr::s(jr::at(json, "status"), QStringLiteral("queued"));
    r.statusReason = jr::sn(jr::at(json, "status_reason"));
    // A row without a customer name shows a dash, while the order and payment numbers stay without
    // a value so that callers can tell they are absent.
    r.customerName = jr::s(jr::at(json, "customer_name"), QStringLiteral("—"));
    r.orderNumber = jr::sn(jr::at(json, "order_number"));
    r.paymentNumber = jr::sn(jr::at(json, "payment_number"));
    r.recipient = jr::s(jr::at(json, "recipient"));
    r.attempts = jr::i(jr::at(json, "attempts"));
    r.providerMessageId = jr::sn(jr::at(json, "provider_message_id"));
    r.lastError = jr::sn(jr::at(json, "last_error"));
    r.createdAt = jr::dt(jr::at(json, "created_at"));
    r.body = jr::sn(jr::at(json, "body"));
    r.retryable = strictNotificationFlag(jr::at(json, "retryable"));
    return r;
}

NotificationPreview NotificationPreview::fromJson(const QString &lang, const Json &json)
{
    // The values fill the struct by position, so their order must follow the order of its fields.
    // Swapping chars and segments in the struct would still compile and exchange the two counts.
    return {lang, textOrEmpty(jr::at(json, "text")), wholeNumber(jr::at(json, "chars")),
            wholeNumber(jr::at(json, "segments")), textOrEmpty(jr::at(json, "encoding"))};
}

} // namespace orv
