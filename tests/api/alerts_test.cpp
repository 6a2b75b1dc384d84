/*
 * Checks how alert calls and the inbox that carries them are decoded, first on fixed samples and
 * then in a robustness run. For that run readableNumber, readableCall and readableInbox restate
 * the refusal rules apart from the decoders, and decodeHonestly holds the two against each other:
 * BadAlertInbox must come exactly when the rules refuse the input. A change to what a decoder
 * accepts therefore has to be made in these helpers too.
 */
#include "api/json_rules.h"
#include "api/models/alerts.h"
#include "json_fuzz.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace alerts_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

TEST(AlertCall, DecodesEveryField)
{
    // Fractions are cut, not rounded: 9.7 gives 9 and 1500.9 gives 1500. Numbers in text members
    // become text, so 12 reads as "12", and a null product is none.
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
    // A call that does not state its severity is treated as critical.
    EXPECT_EQ(bare.severity, "critical");
    EXPECT_TRUE(bare.critical());
    EXPECT_EQ(bare.title, "");
    EXPECT_TRUE(bare.isTest);
    EXPECT_FALSE(bare.audioMs);
}

TEST(AlertCall, UnreadableCallsThrow)
{
    // Both ids must be JSON numbers; missing, null and the text "1" are all refused. The optional
    // audio_ms may be absent but not text, and an array is no call at all.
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
        // The ring period defaults to 45 and is held within 10 to 180; the poll period defaults to
        // 8 and is held within 3 to 60. So 5 becomes 10, 61 becomes 60, 180.9 becomes 180 and 2.9
        // becomes 3. Entries of calls that are not objects are skipped, which leaves one of three
        // in the third row.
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
    // Only null or a missing member selects the default; a value of the wrong type throws.
    EXPECT_THROW(AlertInbox::fromJson(parse(R"({"ring_seconds":"45"})")), BadAlertInbox);
    EXPECT_THROW(AlertInbox::fromJson(parse(R"({"poll_seconds":true})")), BadAlertInbox);
}

} // namespace

namespace {

// The inbox rules the decoders refuse by: numbers where numbers are due, readable as 64-bit integers
// where the key is required.
bool readableNumber(const Json &v, bool required)
{
    if (v.is_null())
        return !required;
    // An optional number passes whatever its size, while a required one must also be readable by
    // jr::in.
    return v.is_number() && (!required || orv::jr::in(v).has_value());
}

// Does not check that the call is an object; both users of this function test that first.
bool readableCall(const Json &call)
{
    return readableNumber(orv::jr::at(call, "delivery_id"), true) &&
           readableNumber(orv::jr::at(call, "event_id"), true) &&
           readableNumber(orv::jr::at(call, "audio_ms"), false);
}

bool readableInbox(const Json &inbox)
{
    if (!readableNumber(orv::jr::at(inbox, "ring_seconds"), false) ||
        !readableNumber(orv::jr::at(inbox, "poll_seconds"), false))
        return false;
    const Json &calls = orv::jr::at(inbox, "calls");
    // Junk around the calls does not spoil an inbox, as the decoder skips it, but a single object
    // with an unreadable id refuses the whole answer.
    if (calls.is_array())
        for (const Json &c : calls)
            if (c.is_object() && !readableCall(c))
                return false;
    return true;
}

// Runs a decoder; a refusal must be of the inbox's own kind and only for input its rules refuse.
template<class F>
void decodeHonestly(const Json &j, bool readable, F decode)
{
    try {
        decode();
    } catch (const BadAlertInbox &) {
        // A needless refusal is turned into a logic_error, which badInboxOnly does not accept, so
        // it cannot pass for an honest one.
        if (readable)
            throw std::logic_error("refused a readable answer");
        // Passed on so that the caller can judge the exception type itself.
        throw;
    }
    // Reached only when the decoder returned normally, so unreadable input was let through.
    if (!readable)
        throw std::logic_error("read an answer its rules refuse");
}

bool badInboxOnly(const std::exception &e)
{
    // The pointer form of the cast gives null for any other exception type instead of throwing.
    return dynamic_cast<const BadAlertInbox *>(&e) != nullptr;
}

} // namespace

TEST(AlertsFuzz, InboxAndCallDecodersRefuseOnlyWhatTheirRulesRefuse)
{
    using namespace orv::test;
    expectRobust(
        {
            {"AlertCall",
             R"({"delivery_id":9,"event_id":4,"severity":"warning","title":"Kassa","text":"Qoldiq kam",
                 "detail":"d","order_number":"501","product":"Un","is_test":false,
                 "audio_wav_url":"https://a/1.wav","audio_ms":1500})",
             [](const Json &j) {
                 // The object test is needed here because AlertCall refuses any other JSON value
                 // outright.
                 decodeHonestly(j, j.is_object() && readableCall(j), [&j] { (void)AlertCall::fromJson(j).critical(); });
             },
             badInboxOnly},
            {"AlertInbox",
             R"({"calls":[{"delivery_id":9,"event_id":4,"severity":"critical","title":"Kassa","text":"t",
                 "is_test":true,"audio_ms":900},{"delivery_id":10,"event_id":5}],
                 "ring_seconds":45,"poll_seconds":8})",
             [](const Json &j) {
                 // No object test here: an inbox that is not an object decodes to the defaults.
                 decodeHonestly(j, readableInbox(j), [&j] {
                     const AlertInbox inbox = AlertInbox::fromJson(j);
                     // The same bounds as in the table above, now checked for whatever input the
                     // run supplies.
                     if (inbox.ringSeconds < 10 || inbox.ringSeconds > 180 || inbox.pollSeconds < 3 ||
                         inbox.pollSeconds > 60)
                         throw std::logic_error("a period outside its range");
                 });
             },
             badInboxOnly},
        },
        500);
}

} // namespace alerts_test
