/*
 * Checks how the HTTP client's callbacks drive a session, and how the container of services makes
 * and hands out its parts. The binding tests build a rig whose client is bound to its session,
 * fire the callbacks by hand and read the stage, notice and counters that result. The container
 * tests cover creation on first read and the lookup through QObject parents.
 */
#include "session_rig.h"

#include "api/models/face.h"
#include "session/callback_binding.h"
#include "session/services.h"

#include <gtest/gtest.h>

// The services hold a hub the core only declares; this program gives it a body of its own.
namespace orv {

class MeetingsHub
{
public:
    // Takes the number of the factory call that made the hub.
    int id = 0;
};

} // namespace orv

namespace services_test {

using namespace orv;

namespace {

using test::SessionRig;

struct BoundRig : SessionRig
{
    // The base rig is complete before this body runs, so api and session exist when they are
    // bound. The lambdas hold this, so the rig must stay where it was built.
    BoundRig()
    {
        bindHttpCallbacks(api, session, [this] { ++updateChecks; });
        bindFaceCallbacks(api, session, [this](FaceRequirement) -> QCoro::Task<std::optional<FaceTicket>> {
            ++prompts;
            FaceTicket t;
            t.ticket = QStringLiteral("face-ok");
            co_return t;
        });
    }
    std::optional<FaceTicket> askFace()
    {
        return test::awaitTask(api.faceHandler(FaceRequirement()));
    }
    int prompts = 0;
    int updateChecks = 0;
};

TEST(CallbackBinding, AFaceCheckRunsOnlyWhileUnlocked)
{
    BoundRig rig;
    rig.signIn();
    // signIn ends in the locked stage, so the handler answers nullopt without reaching the prompt.
    EXPECT_FALSE(rig.askFace().has_value());
    EXPECT_EQ(rig.prompts, 0);
    rig.run(rig.session.unlock(QStringLiteral("258013")));
    const std::optional<FaceTicket> ticket = rig.askFace();
    ASSERT_TRUE(ticket.has_value());
    EXPECT_EQ(ticket->ticket, "face-ok");
    EXPECT_EQ(rig.prompts, 1);
}

TEST(CallbackBinding, LeavingTheUnlockedStageForgetsTheFaceTicket)
{
    BoundRig rig;
    rig.unlockNow();
    // Tickets may already have been cleared on the way here, so the lock is measured against this
    // count.
    const int before = rig.api.faceTicketsCleared;
    rig.session.lock(std::nullopt, QStringLiteral("lock.idle"));
    EXPECT_GT(rig.api.faceTicketsCleared, before);
}

TEST(CallbackBinding, TheClientsCallbacksReachTheSession)
{
    BoundRig rig;
    rig.unlockNow();
    rig.api.onOnline(false);
    EXPECT_FALSE(rig.session.online());
    rig.api.onOnline(true);
    EXPECT_TRUE(rig.session.online());
    rig.api.onUpdateRequired();
    EXPECT_EQ(rig.updateChecks, 1);
    const int caps = rig.api.calls.filter(QStringLiteral("capabilities")).size();
    rig.api.onForbidden();
    // The fake clock stands still between the two calls, so they share one capabilities read: caps
    // + 1, not caps + 2.
    rig.api.onForbidden();
    rig.drain();
    EXPECT_EQ(rig.api.calls.filter(QStringLiteral("capabilities")).size(), caps + 1);
    rig.api.onUnlockRequired();
    EXPECT_EQ(rig.stage(), "locked");
    EXPECT_EQ(rig.session.notice(), tr("lock.subtitle"));
    rig.api.onAccountBlocked();
    EXPECT_EQ(rig.stage(), "blocked");
}

TEST(CallbackBinding, A401FromTheLiveFrameSignsOutAndDeletesTheToken)
{
    BoundRig rig;
    rig.unlockNow();
    // Without a stored token the later checks would pass on an empty store.
    ASSERT_EQ(rig.stored("orv.token"), "tok-1");
    // An operation the script leaves to the real request frame, answered 401 by the server.
    rig.api.transport->handler = [](const HttpRequest &) {
        return test::FakeReply::json(401, test::errorBody("UNAUTHENTICATED"));
    };
    EXPECT_EQ(test::errorOf(rig.api.cashboxes())->status, 401);
    rig.drain();
    EXPECT_EQ(rig.stage(), "loggedOut");
    EXPECT_EQ(rig.session.notice(), tr("c.session.expired"));
    EXPECT_FALSE(rig.stored("orv.token"));
    EXPECT_FALSE(rig.stored("orv.user"));
}

TEST(Services, LazyServicesAreMadeOnceOnFirstRead)
{
    Services services;
    int made = 0;
    services.meetings.setFactory([&made] {
        auto hub = std::make_shared<MeetingsHub>();
        hub->id = ++made;
        return hub;
    });
    EXPECT_FALSE(services.meetings.made());
    MeetingsHub &first = services.meetings.get();
    MeetingsHub &second = services.meetings.get();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(made, 1);
    // alerts has no factory, so its first read throws.
    EXPECT_THROW(services.alerts.get(), std::logic_error);
}

TEST(Services, TheScopeIsFoundThroughTheParents)
{
    Services services;
    services.demo = true;
    QObject root;
    QObject child(&root);
    QObject grandChild(&child);
    QObject outside;
    ServicesScope::attach(&root, &services);
    // The search climbs from grandChild over child to root, where the container is attached.
    // outside has no parent: find answers null, of throws.
    EXPECT_EQ(&svc(&grandChild), &services);
    EXPECT_EQ(ServicesScope::find(&outside), nullptr);
    EXPECT_THROW(ServicesScope::of(&outside), std::logic_error);
    // One minute before midnight the date must still be the 10th.
    test::FakeClock clock{QDateTime(QDate(2025, 3, 10), QTime(23, 59))};
    EXPECT_EQ(Services::today(), QDate(2025, 3, 10));
}

} // namespace
} // namespace services_test
