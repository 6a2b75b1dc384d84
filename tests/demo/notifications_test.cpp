// Customer notifications: the journal, retries, the policy's partial update and the preview.
#include "api/demo/demo_feature_state.h"
#include "api/models/notifications.h"
#include "demo_fixture.h"

namespace notifications_test {

using namespace orv;
using namespace orv::test;

namespace {

// Exercises the demo API's customer notifications through the DemoTest fixture. journal() and
// patch() await calls that should succeed, while a call that must fail goes straight to refusal(),
// which yields its error. stored() looks behind the API at the JSON the demo keeps, for checks on
// what a patch left in place. The expected ids, attempts and versions are exact numbers, so they
// depend on the seeded data and on the order of calls inside a test.
class DemoNotifications : public DemoTest
{
protected:
    Paged<CustomerNotificationRow> journal(OrderedMap<QString> filters, QString search = {})
    {
        ListQuery q;
        q.filters = std::move(filters);
        q.search = std::move(search);
        return awaitTask(api.customerNotifications(q));
    }
    CustomerNotificationPolicyModel patch(const Json &changes)
    {
        return awaitTask(api.updateCustomerNotificationPolicy(changes));
    }
    // Hands out a reference, not a copy, so a before-and-after comparison has to copy the value
    // first.
    const Json &stored() { return frame().features->referral.notificationPolicy; }
};

TEST_F(DemoNotifications, TheJournalFiltersByStatusEventAndSearch)
{
    // A comma in the status filter separates alternatives: a row matches with either status.
    const Paged<CustomerNotificationRow> two =
        journal({{QStringLiteral("status"), QStringLiteral("skipped,suppressed")}});
    EXPECT_EQ(two.total, 2);
    ASSERT_EQ(two.rows.size(), 2u);
    EXPECT_EQ(two.rows[0].id, 1002);
    EXPECT_EQ(two.rows[1].id, 1003);
    EXPECT_EQ(journal({{QStringLiteral("event"), QStringLiteral("customer.debt_overdue")}}).rows.at(0).id,
              1004);
    // The term is padded with blanks and must still find exactly one row.
    const Paged<CustomerNotificationRow> found = journal({}, QStringLiteral(" qsm-2610-012 "));
    ASSERT_EQ(found.total, 1);
    EXPECT_EQ(found.rows[0].id, 1002);
    EXPECT_EQ(journal({}).total, 5);
}

TEST_F(DemoNotifications, RetryingNeedsARetryableRow)
{
    const CustomerNotificationRow first = awaitTask(api.retryCustomerNotification(1000));
    EXPECT_EQ(first.attempts, 2);
    // The journal lists these two as skipped or suppressed. A retry moves them to
    // provider_accepted with the delivery still unknown, so they stay retryable.
    for (const qint64 id : {1002, 1003}) {
        const CustomerNotificationRow r = awaitTask(api.retryCustomerNotification(id));
        EXPECT_EQ(r.status, u"provider_accepted");
        EXPECT_EQ(r.statusReason, u"delivery_unknown");
        EXPECT_TRUE(r.retryable);
    }
    for (const qint64 id : {1001, 1004}) {
        const ApiError e = refusal(api.retryCustomerNotification(id));
        EXPECT_EQ(e.code, u"RETRY_NOT_ALLOWED");
        EXPECT_EQ(e.status, 409);
    }
    const ApiError unknown = refusal(api.retryCustomerNotification(999));
    EXPECT_EQ(unknown.code, u"NOT_FOUND");
    EXPECT_EQ(unknown.status, 404);
    // The first delivered row still shows one attempt, so none of the retries above, accepted or
    // refused, has touched its count.
    EXPECT_EQ(journal({{QStringLiteral("status"), QStringLiteral("delivered")}}).rows.at(0).attempts, 1);
}

TEST_F(DemoNotifications, APatchMergesTwoLevelsDeepAndRaisesTheVersion)
{
    const CustomerNotificationPolicyModel seeded = awaitTask(api.customerNotificationPolicy());
    EXPECT_EQ(seeded.version, 3);

    // An empty object is a valid patch: it changes no event but still raises the version, from 3
    // to 4.
    const CustomerNotificationPolicyModel empty = patch(Json::object());
    EXPECT_EQ(empty.version, 4);
    EXPECT_EQ(empty.events, seeded.events);

    const CustomerNotificationPolicyModel flag =
        patch({{"events", {{"customer.debt_overdue", {{"sms", false}}}}}});
    const OrderedMap<bool> overdue = flag.events.value(QStringLiteral("customer.debt_overdue")).value();
    // The lookup gives an optional, so a key lost in the merge fails here too instead of passing
    // as off.
    EXPECT_EQ(overdue.value(QStringLiteral("sms")), false);
    EXPECT_EQ(overdue.value(QStringLiteral("enabled")), true);
    EXPECT_EQ(overdue.value(QStringLiteral("inapp")), true);
    EXPECT_EQ(flag.events.value(QStringLiteral("customer.order_ready")),
              seeded.events.value(QStringLiteral("customer.order_ready")));

    // The two languages go in as separate patches; the second must keep the text that the first
    // one stored.
    patch({{"templates", {{"customer.payment_received", {{"uz", "Salom {company}"}}}}}});
    const CustomerNotificationPolicyModel both =
        patch({{"templates", {{"customer.payment_received", {{"ru", "Привет {company}"}}}}}});
    const OrderedMap<QString> texts =
        both.templates.value(QStringLiteral("customer.payment_received")).value();
    EXPECT_EQ(texts.value(QStringLiteral("uz")), u"Salom {company}");
    EXPECT_EQ(texts.value(QStringLiteral("ru")), u"Привет {company}");
    EXPECT_EQ(texts.size(), 2);

    const CustomerNotificationPolicyModel top =
        patch({{"daily_limit_per_customer", 3}, {"pause", {{"active", true}}}});
    EXPECT_EQ(top.dailyLimitPerCustomer, 3);
    EXPECT_TRUE(top.paused);
    EXPECT_TRUE(stored().at("pause").contains("until")) << "the other pause keys stay";
    // Five patches have run since version 3: the empty one, the flag, two templates and this one,
    // so 3 + 5 = 8.
    EXPECT_EQ(top.version, 8) << "one step per update";
}

TEST_F(DemoNotifications, APatchThatBreaksThePolicyIsRefused)
{
    // The policy is read once before the copy is taken, so whatever a first read does to the
    // stored JSON is already in the copy.
    awaitTask(api.customerNotificationPolicy());
    const Json before = stored();
    for (const Json &bad : {Json({{"event_codes", 5}}), Json::array({1, 2}), Json("enabled")}) {
        EXPECT_EQ(refusal(api.updateCustomerNotificationPolicy(bad)).code, u"VALIDATION_FAILED")
            << bad.dump();
        EXPECT_EQ(stored(), before) << bad.dump();
    }
    // After the refused patches the policy must still load.
    EXPECT_NO_THROW(awaitTask(api.customerNotificationPolicy()));
}

TEST_F(DemoNotifications, PreviewCountsSeventyCharactersAPart)
{
    struct Case
    {
        QString text;
        QString shown;
        qint64 chars;
        qint64 parts;
    };
    // Length is counted after the placeholders are filled in: "{company}" has 9 characters, its
    // value 7. The 70 and 71 letter texts sit on either side of the limit for one part. An unknown
    // placeholder such as {other} stays as written and counts towards the 42.
    const Case cases[] = {
        {QStringLiteral("{company}"), QStringLiteral("Q-SOLMI"), 7, 1},
        {QString(70, u'a'), QString(70, u'a'), 70, 1},
        {QString(71, u'a'), QString(71, u'a'), 71, 2},
        {QStringLiteral("{number}: {amount}/{debt} {other}"),
         QStringLiteral("SH-2026-00124: 2 000 000/3 000 000 {other}"), 42, 1},
    };
    for (const Case &k : cases) {
        const std::vector<NotificationPreview> p =
            awaitTask(api.previewCustomerNotification(QStringLiteral("customer.order_ready"), k.text));
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[0].lang, u"uz");
        EXPECT_EQ(p[2].lang, u"en");
        EXPECT_EQ(p[1].text, k.shown);
        EXPECT_EQ(p[1].chars, k.chars) << k.text.toStdString();
        EXPECT_EQ(p[1].segments, k.parts) << k.text.toStdString();
        // Plain Latin letters are reported as UCS-2 as well, so the limit of 70 holds for them
        // too.
        EXPECT_EQ(p[1].encoding, u"UCS-2");
    }
    // With no text given, the preview falls back on a sample for the event.
    const std::vector<NotificationPreview> fixed =
        awaitTask(api.previewCustomerNotification(QStringLiteral("customer.order_ready"), QString()));
    EXPECT_TRUE(fixed[0].text.startsWith(u"Q-SOLMI: T-0042"));
    // Each sample is written in the language of its preview, as the customer gets it.
    EXPECT_TRUE(fixed[1].text.contains(u"сум")) << fixed[1].text.toStdString();
    EXPECT_TRUE(fixed[2].text.contains(u"UZS")) << fixed[2].text.toStdString();
    EXPECT_FALSE(fixed[2].text.contains(u"soʻm")) << fixed[2].text.toStdString();
    // Integer division rounded up: 70 characters give 139 / 70 = 1 part, 71 give 140 / 70 = 2.
    EXPECT_EQ(fixed[0].segments, (fixed[0].chars + 69) / 70);
}

} // namespace

} // namespace notifications_test
