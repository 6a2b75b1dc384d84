#include "api/models/alerts.h"

#include <gtest/gtest.h>

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

TEST(AlertCall, DecodesEveryField)
{
    const AlertCall c = AlertCall::fromJson(parse(R"({"delivery_id":9.7,"event_id":4,"severity":"info",
        "title":"Kassa","text":12,"detail":"","order_number":501,"product":null,"is_test":"true",
        "audio_wav_url":"https://a/1.wav","audio_ms":1500.9})"));
    EXPECT_EQ(c.deliveryId, 9);
    EXPECT_EQ(c.eventId, 4);
    EXPECT_EQ(c.severity, "info");
    EXPECT_TRUE(c.critical()) << "only \"warning\" is not critical";
    EXPECT_EQ(c.title, "Kassa");
    EXPECT_EQ(c.text, "12");
    EXPECT_FALSE(c.detail) << "an empty text is none";
    EXPECT_EQ(c.orderNumber, "501");
    EXPECT_FALSE(c.product);
    EXPECT_FALSE(c.isTest) << "only the literal true";
    EXPECT_EQ(c.audioWavUrl, "https://a/1.wav");
    EXPECT_EQ(c.audioMs, 1500);

    const AlertCall bare = AlertCall::fromJson(parse(R"({"delivery_id":1,"event_id":2,"is_test":true})"));
    EXPECT_EQ(bare.severity, "critical");
    EXPECT_TRUE(bare.critical());
    EXPECT_EQ(bare.title, "");
    EXPECT_TRUE(bare.isTest);
    EXPECT_FALSE(bare.audioMs);
}

TEST(AlertCall, UnreadableCallsThrow)
{
    for (const char *text :
         {R"({"event_id":2})", R"({"delivery_id":"1","event_id":2})", R"({"delivery_id":1,"event_id":null})",
          R"({"delivery_id":1,"event_id":2,"audio_ms":"9"})", R"([1])"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(AlertCall::fromJson(parse(text)), BadAlertInbox);
    }
}

TEST(AlertInbox, BoundsThePeriodsAndSkipsJunk)
{
    const struct
    {
        const char *text;
        qsizetype calls;
        qint64 ring;
        qint64 poll;
    } cases[] = {
        {R"({})", 0, 45, 8},
        {R"({"calls":{"delivery_id":1},"ring_seconds":null,"poll_seconds":null})", 0, 45, 8},
        {R"({"calls":[1,{"delivery_id":1,"event_id":1},[]],"ring_seconds":5,"poll_seconds":61})", 1, 10, 60},
        {R"({"ring_seconds":180.9,"poll_seconds":2.9})", 0, 180, 3},
        {R"("not an object")", 0, 45, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const AlertInbox inbox = AlertInbox::fromJson(parse(c.text));
        EXPECT_EQ(inbox.calls.size(), c.calls);
        EXPECT_EQ(inbox.ringSeconds, c.ring);
        EXPECT_EQ(inbox.pollSeconds, c.poll);
    }
    EXPECT_THROW(AlertInbox::fromJson(parse(R"({"ring_seconds":"45"})")), BadAlertInbox);
    EXPECT_THROW(AlertInbox::fromJson(parse(R"({"poll_seconds":true})")), BadAlertInbox);
}

} // namespace
