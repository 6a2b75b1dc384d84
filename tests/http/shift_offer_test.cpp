// Whether the server keeps cash shifts (our own operations) is learnt by the live client from the
// answer to its shift list: only the 404 of a missing route says "none"; a 404 that names a record,
// a refusal or a lost connection leaves it unknown, and unknown counts as keeping them. It is asked
// once per API object, and only when a cashbox has no open shift.
#include "api/api_error.h"
#include "api/models/accounts.h"
#include "api/orv_api.h"
#include "api/shift_offer.h"
#include "fake_transport.h"
#include "frame_harness.h"

#include <gtest/gtest.h>

namespace shift_offer_test {

using namespace orv;
using namespace orv::test;

namespace {

Account cashbox(qint64 id, bool open)
{
    Account a;
    a.ref = AccountRef{AccountType::Cashbox, id, QStringLiteral("Kassa")};
    a.kind = QStringLiteral("cashbox");
    if (open)
        a.openShift = OpenShift{};
    return a;
}

int shiftQuestions(const FakeTransport &fake)
{
    int n = 0;
    for (std::size_t i = 0; i < fake.count(); ++i)
        n += fake.request(i).url.path().contains(QStringLiteral("/cash-shifts")) ? 1 : 0;
    return n;
}

} // namespace

TEST(ShiftOffer, OnlyTheMissingRoutesAnswerSaysTheServerKeepsNoShifts)
{
    struct Case
    {
        const char *name;
        FakeReply answer;
        std::optional<bool> learnt;
    };
    const Case cases[] = {
        {"a 404 with no body", FakeReply::text(404, QByteArray()), false},
        {"a 404 naming no record", FakeReply::json(404, Json::parse(R"({"error":{"code":"NOT_FOUND"}})")), false},
        {"a 404 naming the cashbox", FakeReply::json(404, Json::parse(R"({"error":{"code":"ACCOUNT_NOT_FOUND"}})")),
         std::nullopt},
        // The server's own "not found" for a record, in its words: the route is there.
        {"a 404 saying the cashbox is not found",
         FakeReply::json(404, Json::parse(R"({"error":{"code":"NOT_FOUND","message":"Kassa topilmadi"}})")),
         std::nullopt},
        {"a 404 with a message and no code", FakeReply::json(404, Json::parse(R"({"message":"Hisob topilmadi"})")),
         std::nullopt},
        {"a 404 whose details name the cashbox",
         FakeReply::json(404, Json::parse(R"({"error":{"code":"NOT_FOUND","details":{"cashbox_id":2}}})")),
         std::nullopt},
        {"a refusal", FakeReply::json(403, Json::parse(R"({"error":{"code":"FORBIDDEN"}})")), std::nullopt},
        {"a server failure", FakeReply::json(500, Json::object()), std::nullopt},
        {"the list", FakeReply::json(200, Json::parse(R"({"data":[],"meta":{"page":1,"per_page":1,"total":0}})")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_shared<FakeTransport>();
        fake->handler = [&c](const HttpRequest &) { return c.answer; };
        FrameHarness api(fake, QUrl(QStringLiteral("https://api.test")), fastTimings());
        const std::vector<Account> boxes =
            awaitTask(withShiftsKnown(&api, {cashbox(1, true), cashbox(2, false), cashbox(3, false)}));
        EXPECT_EQ(api.keepsShifts(), c.learnt);
        ASSERT_EQ(boxes.size(), 3u);
        for (const Account &a : boxes)
            EXPECT_EQ(a.shiftsKept, c.learnt.value_or(true)) << a.ref.id;
        // Cashbox 2 (the first without an open shift) was asked about, once.
        ASSERT_EQ(shiftQuestions(*fake), 1);
        EXPECT_TRUE(fake->request(0).url.query().contains(QStringLiteral("cashbox_id=2")))
            << fake->request(0).url.toString().toStdString();
        EXPECT_EQ(boxes[1].shiftClosed(), c.learnt.value_or(true));
        EXPECT_FALSE(boxes[0].shiftClosed());
    }
}

TEST(ShiftOffer, IsAskedOnceAndOnlyWhenACashboxHasNoOpenShift)
{
    auto fake = std::make_shared<FakeTransport>();
    fake->handler = [](const HttpRequest &) { return FakeReply::text(404, QByteArray()); };
    FrameHarness api(fake, QUrl(QStringLiteral("https://api.test")), fastTimings());
    // Every shift open: nothing to decide, nothing asked.
    awaitTask(withShiftsKnown(&api, {cashbox(1, true)}));
    EXPECT_EQ(shiftQuestions(*fake), 0);
    EXPECT_FALSE(api.keepsShifts());
    awaitTask(withShiftsKnown(&api, {cashbox(1, false)}));
    awaitTask(withShiftsKnown(&api, {cashbox(1, false)}));
    EXPECT_EQ(shiftQuestions(*fake), 1) << "the answer is kept for the API object";
    EXPECT_EQ(api.keepsShifts(), std::optional<bool>(false));
}

} // namespace shift_offer_test
