/*
 * Drives alert calls through the application rig: sign-in, unlock, lock, a second unlock, then a
 * click on the dismiss button. The transport answers the inbox with one fixed call, and the
 * requests it recorded are counted by path to show when the inbox is asked and when an
 * acknowledgement leaves. The inbox answer is put in place before the sign-in, so it is ready for
 * the first poll.
 */
#include "app/app_rig.h"
#include "screens/alerts/alert_call_dialog.h"
#include "services/alerts/alert_call_watcher.h"
#include "widgets/modal_place.h"

#include <gtest/gtest.h>

namespace alert_app_test {

using namespace orv;
using namespace orv::test;

namespace {

// The server lists one alert call for the signed-in user; every other request as scripted before.
void serveOneCall(AppRig &rig)
{
    // The earlier handler is copied before it is replaced, so the sign-in and the unlock still get
    // their scripted answers through it.
    auto previous = rig.api->transport->handler;
    rig.api->transport->handler = [previous](const HttpRequest &r) {
        if (r.url.path() != u"/v1/alerts/inbox")
            return previous(r);
        Json call = Json::object();
        call["delivery_id"] = 41;
        call["event_id"] = 9;
        call["title"] = "Kassa";
        call["text"] = "Kamomad";
        Json body = Json::object();
        body["data"] = Json::object();
        body["data"]["calls"] = Json::array({call});
        return FakeReply::json(200, body);
    };
}

// Matches a part of the path, so "/ack" counts the acknowledgement of any delivery.
int sentTo(const AppRig &rig, const QString &part)
{
    int n = 0;
    for (const auto &sent : rig.api->transport->sent())
        if (sent.request.url.path().contains(part))
            ++n;
    return n;
}

} // namespace

TEST(AlertCallsInTheWindow, RingOnlyWhileUnlockedAndTheLockSilencesThem)
{
    AppRig rig;
    serveOneCall(rig);
    rig.signIn();
    EXPECT_EQ(sentTo(rig, QStringLiteral("/v1/alerts/inbox")), 0) << "nothing is asked before the unlock";

    awaitTask(rig.session().unlock(QStringLiteral("258013")));
    ModalPlace *place = rig.root().modalPlace();
    // The card comes only once the inbox request has been answered, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return place->pageCount() == 1; }));
    auto *card = qobject_cast<AlertCallDialog *>(place->topPage());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->call().deliveryId, 41);
    AlertCallWatcher &watcher = rig.root().services().alerts.get();
    EXPECT_TRUE(watcher.running());

    // Becomes null once the locked card is deleted, so the later calls on it run only while it
    // still exists.
    QPointer<AlertCallDialog> first = card;
    rig.session().lock();
    drain();
    EXPECT_EQ(place->pageCount(), 0) << "the lock closes the ringing card";
    EXPECT_FALSE(watcher.running());
    EXPECT_FALSE(watcher.showing());
    EXPECT_EQ(sentTo(rig, QStringLiteral("/ack")), 0) << "a card the lock closed acknowledges nothing";

    // The call still waits on the server: after the unlock it rings again.
    awaitTask(rig.session().unlock(QStringLiteral("258013")));
    ASSERT_TRUE(waitUntil([&] { return place->pageCount() == 1; }));
    EXPECT_TRUE(watcher.running());
    // A card the lock took away does nothing any more, even while it waits to be deleted.
    if (first) {
        first->dismiss();
        first->answer();
    }
    EXPECT_EQ(place->pageCount(), 1);
    auto *again = qobject_cast<AlertCallDialog *>(place->topPage());
    ASSERT_NE(again, nullptr);
    auto *dismiss = again->findChild<QAbstractButton *>(QStringLiteral("alert_dismiss"));
    ASSERT_NE(dismiss, nullptr);
    // The click lands on the middle of the button, so its place must be settled first; one layout
    // pass can ask for another.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sentTo(rig, QStringLiteral("/ack")) == 1; }));
    EXPECT_EQ(place->pageCount(), 0);
    EXPECT_EQ(sentTo(rig, QStringLiteral("/v1/alerts/deliveries/41/ack")), 1);
}

} // namespace alert_app_test
