/*
 * Checks how three notification models are built from JSON: a policy, a row about one customer
 * message and a text preview. Each test passes literal JSON through parse to a static fromJson and
 * compares the decoded fields, so the expected values are the decoding rules themselves. A member
 * of the wrong type usually falls back to a default or to its text form; event_codes is the
 * exception and makes decoding throw. The tests share no state and need no order.
 */
#include "api/models/notifications.h"

#include <gtest/gtest.h>

namespace notifications_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(CustomerNotificationPolicy, EmptyAnswerGivesTheDefaults)
{
    // An empty object must decode without throwing. pauseReason is an absent optional here, not an
    // empty string.
    const CustomerNotificationPolicyModel p = CustomerNotificationPolicyModel::fromJson(parse(R"({})"));
    EXPECT_EQ(p.version, 1);
    EXPECT_TRUE(p.enabled);
    EXPECT_EQ(p.sendTime, QStringLiteral("09:00"));
    EXPECT_EQ(p.dailyLimitPerCustomer, 5);
    EXPECT_FALSE(p.paused);
    EXPECT_EQ(p.pauseReason, std::nullopt);
    EXPECT_TRUE(p.channels.isEmpty());
    EXPECT_TRUE(p.events.isEmpty());
    EXPECT_TRUE(p.templates.isEmpty());
    EXPECT_TRUE(p.defaultTemplates.isEmpty());
    EXPECT_TRUE(p.eventCodes.isEmpty());
    EXPECT_TRUE(p.channelStatus.isEmpty());
}

// The two defaults point in opposite directions. enabled stays true unless the JSON holds the
// boolean false, while pause.active and a channel stay false unless it holds the boolean true. In
// the second case the number 0 therefore leaves the policy enabled and the number 1 leaves sms
// off. A truthiness conversion in the decoder would break both halves.
TEST(CustomerNotificationPolicy, OnlyTheJsonFalseDisablesAndOnlyTrueFlags)
{
    const struct
    {
        const char *json;
        bool enabled;
        bool paused;
        bool sms;
    } cases[] = {
        {R"({"enabled": false})", false, false, false},
        {R"({"enabled": 0, "pause": {"active": "true"}, "channels": {"sms": 1}})", true, false, false},
        {R"({"enabled": "false", "pause": {"active": true}, "channels": {"sms": true}})", true, true, true},
        {R"({"enabled": null, "pause": true, "channels": {"sms": "true"}})", true, false, false},
    };
    for (const auto &c : cases) {
        const CustomerNotificationPolicyModel p = CustomerNotificationPolicyModel::fromJson(parse(c.json));
        EXPECT_EQ(p.enabled, c.enabled) << c.json;
        EXPECT_EQ(p.paused, c.paused) << c.json;
        // valueOr answers false for a channel that is absent as well as for one stored as false,
        // so this check does not tell them apart. The first case relies on that, having no
        // channels member.
        EXPECT_EQ(p.channels.valueOr(QStringLiteral("sms"), false), c.sms) << c.json;
    }
}

TEST(CustomerNotificationPolicy, DecodesMapsInAnswerOrder)
{
    const CustomerNotificationPolicyModel p = CustomerNotificationPolicyModel::fromJson(parse(R"({
        "version": 4, "send_time": "10:30", "daily_limit_per_customer": "2",
        "quiet_hours": {"from": "22:00", "to": "08:00"},
        "pause": {"active": true, "reason": "audit", "until": "2025-05-01T00:00"},
        "channels": {"telegram": false, "sms": true},
        "events": {"customer.payment_received": {"enabled": true, "sms": 1, "inapp": true},
                   "customer.debt_overdue": "on"},
        "templates": {"customer.payment_received": {"uz": "{company}: {amount} qabul qilindi", "ru": null, "en": 5},
                      "customer.order_ready": []},
        "default_templates": {"customer.order_ready": {"uz": "Tayyor"}},
        "event_codes": ["customer.payment_received", null, 7],
        "channel_status": {"sms": "configured", "email": null, "telegram": false}
    })"));
    EXPECT_EQ(p.version, 4);
    EXPECT_EQ(p.sendTime, QStringLiteral("10:30"));
    // The limit arrives as the text "2" and must still decode as a number.
    EXPECT_EQ(p.dailyLimitPerCustomer, 2);
    EXPECT_EQ(p.pauseReason, QStringLiteral("audit"));
    EXPECT_EQ(p.pauseUntil, QStringLiteral("2025-05-01T00:00"));
    EXPECT_EQ(p.channels,
              (OrderedMap<bool>{{QStringLiteral("telegram"), false}, {QStringLiteral("sms"), true}}));
    // Inner flags follow the strict boolean rule, so sms with the number 1 is kept as false. An
    // event whose value is not an object, such as "on", keeps its key with an empty map instead of
    // being dropped.
    const OrderedMap<OrderedMap<bool>> events{{QStringLiteral("customer.payment_received"),
                                               {{QStringLiteral("enabled"), true},
                                                {QStringLiteral("sms"), false},
                                                {QStringLiteral("inapp"), true}}},
                                              {QStringLiteral("customer.debt_overdue"), {}}};
    EXPECT_EQ(p.events, events);
    // A null text becomes an empty string and the number 5 becomes "5". The array given for
    // customer.order_ready is not a map of languages, so that key stays with no texts.
    const OrderedMap<OrderedMap<QString>> templates{
        {QStringLiteral("customer.payment_received"),
         {{QStringLiteral("uz"), QStringLiteral("{company}: {amount} qabul qilindi")},
          {QStringLiteral("ru"), QString()},
          {QStringLiteral("en"), QStringLiteral("5")}}},
        {QStringLiteral("customer.order_ready"), {}}};
    EXPECT_EQ(p.templates, templates);
    EXPECT_EQ(p.defaultTemplates.value(QStringLiteral("customer.order_ready")),
              (OrderedMap<QString>{{QStringLiteral("uz"), QStringLiteral("Tayyor")}}));
    // List elements are converted to text and none is skipped: null turns into the word "null"
    // here, whereas a null map value turns into an empty string.
    EXPECT_EQ(p.eventCodes, (QStringList{QStringLiteral("customer.payment_received"), QStringLiteral("null"),
                                         QStringLiteral("7")}));
    EXPECT_EQ(p.channelStatus, (OrderedMap<QString>{{QStringLiteral("sms"), QStringLiteral("configured")},
                                                    {QStringLiteral("email"), QString()},
                                                    {QStringLiteral("telegram"), QStringLiteral("false")}}));
}

// Null counts as an absent list, but any other value that is not an array must throw. The cases
// include 0, false and an empty object, so a decoder that only tested for emptiness would fail
// here.
TEST(CustomerNotificationPolicy, EventCodesMustBeAListOrNull)
{
    EXPECT_TRUE(
        CustomerNotificationPolicyModel::fromJson(parse(R"({"event_codes": null})")).eventCodes.isEmpty());
    for (const char *json : {R"({"event_codes": "customer.payment_received"})", R"({"event_codes": {}})",
                             R"({"event_codes": 0})", R"({"event_codes": false})"}) {
        // A hand-written try block is used because the contents of the exception are checked too,
        // which EXPECT_THROW cannot do. ADD_FAILURE is not fatal, so the remaining inputs still
        // run.
        try {
            CustomerNotificationPolicyModel::fromJson(parse(json));
            ADD_FAILURE() << "no failure for " << json;
        } catch (const NotificationPolicyTypeError &e) {
            EXPECT_EQ(e.key(), QStringLiteral("event_codes"));
            // The exception carries the offending JSON value itself, so the expectation parses the
            // same text again and picks out the member.
            EXPECT_EQ(e.value(), parse(json)["event_codes"]);
            EXPECT_NE(std::string(e.what()).find("event_codes"), std::string::npos);
        }
    }
}

TEST(CustomerNotificationRow, DefaultsAndOptionalTexts)
{
    const CustomerNotificationRow empty = CustomerNotificationRow::fromJson(parse(R"({"order_number": ""})"));
    EXPECT_EQ(empty.channel, QStringLiteral("sms"));
    EXPECT_EQ(empty.status, QStringLiteral("queued"));
    EXPECT_EQ(empty.customerName, QStringLiteral("—"));
    // An empty order number decodes as absent, the same as a missing one.
    EXPECT_EQ(empty.orderNumber, std::nullopt);
    EXPECT_FALSE(empty.retryable);

    const CustomerNotificationRow r = CustomerNotificationRow::fromJson(parse(R"({
        "id": 11, "event": "customer.debt_overdue", "channel": "telegram", "status": "failed",
        "status_reason": "provider_error", "customer_name": "Orzu", "payment_number": 42, "recipient": "+998901234567",
        "attempts": "3", "last_error": "timeout", "created_at": "2025-04-01", "body": "Qarz", "retryable": "true",
        "lang": "ru"
    })"));
    EXPECT_EQ(r.statusReason, QStringLiteral("provider_error"));
    // Numbers are accepted where text is expected and the reverse: 42 becomes "42" here, and the
    // attempts text "3" becomes 3 below.
    EXPECT_EQ(r.paymentNumber, QStringLiteral("42"));
    EXPECT_EQ(r.attempts, 3);
    EXPECT_EQ(r.providerMessageId, std::nullopt);
    EXPECT_EQ(r.body, QStringLiteral("Qarz"));
    // The text "true" is not the boolean, so the row is not retryable; the last check shows the
    // value that does count.
    EXPECT_FALSE(r.retryable);
    EXPECT_TRUE(CustomerNotificationRow::fromJson(parse(R"({"retryable": true})")).retryable);
}

// A count is read by way of its text, which must be a whole number after trimming. " 70 " gives
// 70, but 12.5 gives 0 and is not cut to 12. Even 2.0 gives 0, because its text has a decimal
// point.
TEST(NotificationPreview, CountsAreWholeNumbersOfTheTextForm)
{
    const struct
    {
        const char *json;
        qint64 chars;
        qint64 segments;
    } cases[] = {
        {R"({"chars": "57", "segments": 1})", 57, 1},   {R"({})", 0, 0},
        {R"({"chars": 12.5, "segments": 2.0})", 0, 0},  {R"({"chars": " 70 ", "segments": "x"})", 70, 0},
        {R"({"chars": null, "segments": true})", 0, 0},
    };
    for (const auto &c : cases) {
        // The language comes from the caller's argument; none of these JSON texts contains it.
        const NotificationPreview p = NotificationPreview::fromJson(QStringLiteral("uz"), parse(c.json));
        EXPECT_EQ(p.chars, c.chars) << c.json;
        EXPECT_EQ(p.segments, c.segments) << c.json;
    }
    const NotificationPreview p = NotificationPreview::fromJson(
        QStringLiteral("ru"), parse(R"({"text": "Оплата 100", "encoding": "UCS-2", "chars": 10})"));
    EXPECT_EQ(p.lang, QStringLiteral("ru"));
    EXPECT_EQ(p.text, QStringLiteral("Оплата 100"));
    EXPECT_EQ(p.encoding, QStringLiteral("UCS-2"));
    const NotificationPreview none =
        NotificationPreview::fromJson(QStringLiteral("en"), parse(R"({"text": null})"));
    EXPECT_EQ(none.text, QString());
    EXPECT_EQ(none.encoding, QString());
}

} // namespace notifications_test
