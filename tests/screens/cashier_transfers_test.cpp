/*
 * Tests the screen that sends cashier transfers: which account it chooses, what it posts, and when
 * it keeps or renews its idempotency key. The fixture answers the list request from `list` and
 * counts the loads; for a POST it records the key and the body, then gives the next entry of
 * `replies`. A test therefore fills `replies` before it sends, opens the screen with open(), and
 * uses sendAndWait only for a send that must reach the server. Keys and bodies share an index,
 * which lets a test tell what went under which key.
 */
#include "write_keys.h"
#include "cashbook_fixture.h"
#include "l10n/l10n.h"
#include "screens/cashier/cashier_transfers_screen.h"
#include "widgets/status_pill.h"

#include <QLineEdit>

namespace cashier_transfers_test {

using namespace orv;
using namespace orv::test;

class CashierTest : public CashbookTest
{
protected:
    void SetUp() override
    {
        CashbookTest::SetUp();
        s.server.on(QStringLiteral("GET /v1/accounting/cashier-transfers"), [this](const HttpRequest &) {
            ++loads;
            return ShellApi::data(list);
        });
        s.server.on(QStringLiteral("POST /v1/accounting/cashier-transfers"), [this](const HttpRequest &r) {
            // The key is stored first, so keys.size() - 1 is this request's index: the first POST
            // gets replies.at(0). A POST beyond the prepared replies makes at() throw.
            keys << FakeTransport::header(r, "Idempotency-Key");
            bodies.push_back(FakeTransport::jsonBody(r));
            return replies.at(keys.size() - 1);
        });
    }

    CashierTransfersScreen *open()
    {
        auto *screen = new CashierTransfersScreen(s.services);
        showRoot(screen);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a pointer.
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        settle();
        return screen;
    }

    void sendAndWait(CashierTransfersScreen *screen)
    {
        const qsizetype before = keys.size();
        screen->send();
        // Wants exactly one new POST, then an idle screen, including the reload that follows an
        // accepted send. A send that the screen refuses by itself posts nothing and would run into
        // the timeout here.
        EXPECT_TRUE(waitUntil([&] { return keys.size() == before + 1 && !screen->isSending() && !screen->isLoading(); }));
        settle();
    }

    // The text "x" is not a transfer and is dropped, which leaves two rows. `pending` is 3 while
    // one row is pending, so a pill that counted the rows would show the wrong number.
    Json list = Json::parse(R"({"items": [{"id": 1, "amount": 1500000.5, "status": "pending"},
                                         {"id": 2, "amount": "250000.00", "status": "rejected", "reject_reason": "karta"},
                                         "x"], "pending": 3})");
    std::vector<FakeReply> replies;
    QStringList keys;
    std::vector<Json> bodies;
    int loads = 0;
};

TEST_F(CashierTest, TheOneEligibleAccountIsChosenAndThePendingPillCounts)
{
    CashierTransfersScreen *screen = open();
    // The server also offers a cashbox, yet the bank account is the one source. Being alone, it is
    // chosen without the user, as type and id: "bank:2".
    ASSERT_EQ(screen->sources().size(), 1u);
    EXPECT_EQ(screen->source(), QStringLiteral("bank:2"));
    EXPECT_EQ(screen->transfers().size(), 2u);
    auto *pill = screen->findChild<StatusPill *>(QStringLiteral("ct-pending"));
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isVisibleTo(screen));
    EXPECT_EQ(pill->label(), orv::tr("ct.pendingN", {{"n", QStringLiteral("3")}}));
}

TEST_F(CashierTest, PhoneConfirmationKeepsFieldsAndKeyAnAcceptedSendRenewsIt)
{
    Json created = Json::object();
    created["data"] = Json::parse(R"({"id": 5})");
    // The three outcomes in the order the test sends: waiting for the phone, refused, accepted.
    // The first two must keep the key, so that a repeat is recognised as the same transfer.
    replies = {FakeReply::json(202, Json::parse(R"({"data": {"status": "waiting"}})")),
               FakeReply::json(422, Json::parse(R"({"error": {"code": "LIMIT", "message": "Limitdan oshdi"}})")),
               FakeReply::json(201, created)};
    CashierTransfersScreen *screen = open();
    const QString first = testReservedKey(*screen->write());
    EXPECT_EQ(first.size(), 36) << "made by the keyed-write piece";
    screen->amountField()->setText(QStringLiteral("1 500 000"));
    screen->commentField()->setText(QStringLiteral("  naqd uchun "));

    sendAndWait(screen);
    EXPECT_EQ(screen->notice(), orv::tr("ct.phone"));
    EXPECT_EQ(testReservedKey(*screen->write()), first);
    EXPECT_EQ(screen->amountField()->text(), QStringLiteral("1 500 000"));
    // The amount goes as text without its grouping spaces, "1 500 000" as "1500000", while the
    // field keeps what was typed. The comment loses its outer spaces.
    EXPECT_EQ(bodies[0]["amount"], "1500000");
    EXPECT_EQ(bodies[0]["from"], "bank:2");
    EXPECT_EQ(bodies[0]["comment"], "naqd uchun");

    sendAndWait(screen);
    EXPECT_EQ(screen->notice(), QStringLiteral("Limitdan oshdi"));
    EXPECT_EQ(testReservedKey(*screen->write()), first);

    // Taken just before the accepted send, so the check at the end counts that send's reload
    // alone.
    const int loadsBefore = loads;
    sendAndWait(screen);
    // The third request still went under the first key. The new one is made only after the answer,
    // for the next transfer.
    EXPECT_EQ(keys, (QStringList{first, first, first}));
    EXPECT_EQ(screen->notice(), orv::tr("ct.sent"));
    EXPECT_NE(testReservedKey(*screen->write()), first);
    EXPECT_TRUE(screen->amountField()->text().isEmpty());
    EXPECT_TRUE(screen->commentField()->text().isEmpty());
    EXPECT_EQ(loads, loadsBefore + 1);
}

// A transfer that waits for the owner's phone keeps its fields under its key: the owner's phone shows
// what went, and no other amount can go under that key. The user leaves it waiting and starts a new
// transfer, which takes a new key.
TEST_F(CashierTest, AChangedTransferNeverGoesUnderTheKeyOfOneAwaitingThePhone)
{
    Json created = Json::object();
    created["data"] = Json::parse(R"({"id": 6})");
    // The send made while the transfer waits may or may not post. If it does, it uses the second
    // reply and the new transfer the third, so the spare keeps at() from throwing.
    replies = {FakeReply::json(202, Json::parse(R"({"data": {"status": "waiting"}})")),
               FakeReply::json(201, created), FakeReply::json(201, created)};
    CashierTransfersScreen *screen = open();
    screen->amountField()->setText(QStringLiteral("500 000"));
    sendAndWait(screen);
    ASSERT_EQ(screen->notice(), orv::tr("ct.phone"));
    const QString waiting = keys.at(0);
    EXPECT_FALSE(screen->amountField()->isEnabled()) << "the fields of a transfer awaiting the phone can change";
    EXPECT_FALSE(screen->commentField()->isEnabled());
    auto *startNew = screen->findChild<QWidget *>(QStringLiteral("ct-new"));
    ASSERT_TRUE(startNew);
    EXPECT_TRUE(startNew->isVisibleTo(screen));

    // Whatever reaches the fields meanwhile, nothing but the waiting request goes under its key.
    screen->amountField()->setText(QStringLiteral("5 000 000"));
    screen->send();
    settle();
    // Not sendAndWait, which demands a new POST. Here either result is fine, as long as the
    // waiting key carries only the first amount.
    EXPECT_TRUE(waitUntil([&] { return !screen->isSending(); }));
    settle();
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (keys[i] == waiting)
            EXPECT_EQ(bodies[std::size_t(i)]["amount"], "500000") << "5 000 000 went under the key of 500 000";

    // A new transfer: the fields open empty and its send takes a key of its own.
    QTest::mouseClick(startNew, Qt::LeftButton, {}, startNew->rect().center());
    settle();
    EXPECT_TRUE(screen->amountField()->isEnabled());
    EXPECT_TRUE(screen->amountField()->text().isEmpty());
    EXPECT_FALSE(startNew->isVisibleTo(screen));
    screen->amountField()->setText(QStringLiteral("5 000 000"));
    sendAndWait(screen);
    EXPECT_EQ(screen->notice(), orv::tr("ct.sent"));
    // The last request is the new transfer, whether or not the waiting one was repeated in
    // between.
    EXPECT_NE(keys.back(), waiting);
    EXPECT_EQ(bodies.back()["amount"], "5000000");
}

TEST_F(CashierTest, NoAccountOrNoAmountSendsNothing)
{
    // Replaces the fixture's single account before the screen loads. With two to choose from, none
    // is chosen for the user.
    s.server.on(QStringLiteral("GET /v1/accounting/bank-accounts"), [](const HttpRequest &) {
        return ShellApi::data(listOf({bankJson(2, "A"), bankJson(3, "B")}));
    });
    CashierTransfersScreen *screen = open();
    EXPECT_FALSE(screen->source());
    screen->amountField()->setText(QStringLiteral("100"));
    // The amount is valid here, so the notice can only come from the missing account. The next
    // send has an account and a lone space as its amount, which counts as empty.
    screen->send();
    EXPECT_EQ(screen->notice(), orv::tr("ct.needAccount"));
    screen->chooseSource(QStringLiteral("bank:3"));
    screen->amountField()->setText(QStringLiteral(" "));
    screen->send();
    EXPECT_EQ(screen->notice(), orv::tr("ct.needAmount"));
    settle();
    // Checked after settle, so a POST that was merely queued would have been recorded by now.
    EXPECT_TRUE(keys.isEmpty());
    // Only digits and spaces can be typed.
    QTest::keyClicks(screen->amountField(), QStringLiteral("12,5.0"));
    // The space set earlier stays in front. The comma and the dot are dropped one by one as they
    // are typed, and the digits around them join.
    EXPECT_EQ(screen->amountField()->text(), QStringLiteral(" 1250"));
}

TEST(CashierFormats, AmountsRoundHalvesAwayAndGroupWithSpaces)
{
    // 1500000.5 goes up to 1500001, and an amount sent as text is read as a number too. Null and
    // text that is no number both give "0" instead of an error.
    EXPECT_EQ(CashierTransfersScreen::amountText(Json(1500000.5)), QStringLiteral("1 500 001"));
    EXPECT_EQ(CashierTransfersScreen::amountText(Json("250000.00")), QStringLiteral("250 000"));
    EXPECT_EQ(CashierTransfersScreen::amountText(Json()), QStringLiteral("0"));
    EXPECT_EQ(CashierTransfersScreen::amountText(Json("abc")), QStringLiteral("0"));
    EXPECT_EQ(CashierTransfersScreen::timeText(Json()), QStringLiteral("—"));
    // The server's time is in UTC; 04:30 is shown as 09:30, five hours ahead. A missing time gives
    // a dash.
    EXPECT_EQ(CashierTransfersScreen::timeText(Json("2025-03-14T04:30:00Z")), QStringLiteral("14.03.2025 09:30"));
}

} // namespace cashier_transfers_test
