/*
 * Tests three parts of locking a session: the check for weak PINs, the service that unlocks
 * through the API, and the watcher that reports idleness. The unlock tests swap the scripted API's
 * handlers, or hold a call at a gate, to bring about each outcome and overlap on demand. The idle
 * tests move a fake clock by hand and call check() themselves, so minutes of idleness take no real
 * waiting. GoogleTest builds a fresh fixture for each test, so counters and tickets do not carry
 * over.
 */
#include "session_rig.h"

#include "session/idle_watcher.h"

#include <QEvent>
#include <gtest/gtest.h>

namespace pin_idle_test {

using namespace orv;

namespace {

using test::apiError;
using test::Gate;

TEST(WeakPin, TheRules)
{
    struct Case
    {
        QString pin;
        bool weak;
    };
    // Weak covers anything but six ASCII digits, one digit repeated, and a run of single steps up
    // or down that may wrap between 9 and 0. 012346 passes because its last step is two.
    const Case cases[] = {
        {QStringLiteral("012345"), true},
        {QStringLiteral("456789"), true},
        {QStringLiteral("789012"), true}, // up across 9 → 0
        {QStringLiteral("901234"), true},
        {QStringLiteral("543210"), true},
        {QStringLiteral("210987"), true}, // down across 0 → 9
        {QStringLiteral("098765"), true},
        {QStringLiteral("777777"), true},
        {QStringLiteral("00000"), true},
        {QStringLiteral("2580131"), true},
        {QStringLiteral("25801a"), true},
        {QStringLiteral(""), true},
        {QStringLiteral(" 25801"), true},
        // Six digits of another script are not six digits.
        {QStringLiteral("٢٥٨٠١٣"), true},
        {QStringLiteral("２５８０１３"), true},
        {QStringLiteral("112233"), false},
        {QStringLiteral("135790"), false},
        {QStringLiteral("258013"), false},
        {QStringLiteral("012346"), false},
        {QStringLiteral("777778"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isWeakPin(c.pin), c.weak) << c.pin.toStdString();
}

struct PinFixture : ::testing::Test
{
    // Declared before pin, because members are built in order and the service is created on this
    // api.
    test::ScriptedOrvApi api;
    std::shared_ptr<ServerPinService> pin = ServerPinService::create(api, QStringLiteral("uid-1"), true);
};

TEST_F(PinFixture, NetworkAndSessionFailuresBecomeOutcomesOthersPropagate)
{
    api.onUnlock = [](const QString &, const std::optional<QString> &) -> UnlockResult { throw apiError("NETWORK", 0); };
    EXPECT_EQ(test::awaitTask(pin->unlock(QStringLiteral("258013"))).outcome, UnlockOutcome::Offline);
    api.onUnlock = [](const QString &, const std::optional<QString> &) -> UnlockResult {
        throw apiError("UNAUTHENTICATED", 401);
    };
    EXPECT_EQ(test::awaitTask(pin->unlock(QStringLiteral("258013"))).outcome, UnlockOutcome::SessionExpired);
    api.onUnlock = [](const QString &, const std::optional<QString> &) -> UnlockResult {
        throw apiError("UNAVAILABLE", 503);
    };
    // A 503 has no outcome of its own, so the error comes out of the task and is read with
    // errorOf.
    EXPECT_EQ(test::errorOf(pin->unlock(QStringLiteral("258013")))->status, 503);
    // A failed unlock must release the busy flag, or each later attempt would be answered with
    // Busy.
    EXPECT_FALSE(pin->busy());
    EXPECT_FALSE(api.unlockTicket());
}

TEST_F(PinFixture, OneUnlockAtATimeAndTheTicketGoesToTheApi)
{
    Gate gate;
    api.gates[QStringLiteral("unlock")] = &gate;
    auto first = pin->unlock(QStringLiteral("258013"));
    // Busy is already set before the first task is awaited, which is what lets the second call be
    // turned away.
    EXPECT_TRUE(pin->busy());
    const UnlockResult second = test::awaitTask(pin->unlock(QStringLiteral("258013")));
    EXPECT_EQ(second.outcome, UnlockOutcome::Busy);
    EXPECT_NE(second.outcome, UnlockOutcome::WrongPin);
    gate.open();
    EXPECT_EQ(test::awaitTask(std::move(first)).outcome, UnlockOutcome::Ok);
    // The refused call never reached the API; only the first one is recorded.
    EXPECT_EQ(api.calls.filter(QStringLiteral("unlock")).size(), 1);
    EXPECT_EQ(api.unlockTicket(), "ticket-1");

    // The ticket has to go even when the server cannot be told about the lock.
    api.onLock = [] { throw apiError("NETWORK", 0); };
    test::awaitTask(test::finished(pin->locked()));
    EXPECT_FALSE(api.unlockTicket());

    api.onUnlock = [](const QString &, const std::optional<QString> &) { return UnlockResult(UnlockOutcome::NeedsPin); };
    test::awaitTask(pin->unlock(QStringLiteral("258013")));
    EXPECT_FALSE(pin->hasPin());
}

TEST_F(PinFixture, AReplacedServiceFinishesItsUnlock)
{
    Gate gate;
    api.gates[QStringLiteral("unlock")] = &gate;
    auto running = pin->unlock(QStringLiteral("258013"));
    // Drops the fixture's reference while the unlock is still held at the gate, so the running
    // task cannot rely on pin to keep its service alive.
    pin = ServerPinService::create(api, QStringLiteral("uid-1"), false);
    gate.open();
    EXPECT_EQ(test::awaitTask(std::move(running)).outcome, UnlockOutcome::Ok);
}

struct IdleFixture : ::testing::Test
{
    IdleFixture()
    {
        watcher.setCheckInterval(std::chrono::hours(1)); // the test drives check() itself
    }
    // Runs the 5 s checks for `seconds`; the second (from now) at which it fired, or -1.
    int tickFor(int seconds)
    {
        for (int t = 5; t <= seconds; t += 5) {
            clock.advanceMs(5000);
            watcher.check();
            if (idle)
                return t;
        }
        return -1;
    }

    test::FakeClock clock{QDateTime(QDate(2025, 3, 10), QTime(9, 0))};
    bool meeting = false;
    int activity = 0;
    int idle = 0;
    // Declared last, since its callbacks read and change the members above.
    IdleWatcher watcher{[this] { return meeting; }, [this] { ++activity; }, [this] { ++idle; },
                        std::chrono::seconds(300)};
};

TEST_F(IdleFixture, LocksBetweenTheLimitAndOneCheckLater)
{
    for (int offset : {0, 1, 4}) {
        SCOPED_TRACE(offset);
        // tickFor stops at the first check that sees a nonzero idle, so a count left from the
        // previous offset would end the next run after 5 s.
        idle = 0;
        watcher.start();
        clock.advanceMs(offset * 1000);
        watcher.touch();
        const QDateTime last = clock.now();
        tickFor(400);
        ASSERT_EQ(idle, 1);
        const qint64 after = last.secsTo(clock.now());
        EXPECT_GE(after, 300);
        EXPECT_LT(after, 305);
        // Fired once; disarmed until started again.
        tickFor(600);
        EXPECT_EQ(idle, 1);
        EXPECT_FALSE(watcher.running());
    }
}

TEST_F(IdleFixture, AMeetingKeepsTheWindowOpenAndTheUnlockAlive)
{
    meeting = true;
    watcher.start();
    EXPECT_EQ(tickFor(1200), -1);
    // 1200 s at one check per 5 s makes 240 checks, each reporting activity while the meeting
    // lasts.
    EXPECT_EQ(activity, 240);
    meeting = false;
    // The last check in the meeting counted as activity, so the full 300 s run from there instead
    // of the watcher firing at once.
    EXPECT_EQ(tickFor(400), 300);
}

TEST_F(IdleFixture, KeysClicksAndPointerMovementCountAndStillArrive)
{
    struct Counter : QObject
    {
        int events = 0;
        bool event(QEvent *e) override
        {
            if (e->type() != QEvent::Timer)
                ++events;
            return QObject::event(e);
        }
    } target;
    watcher.start();
    const QEvent::Type inputs[] = {QEvent::KeyPress, QEvent::KeyRelease, QEvent::MouseButtonPress,
                                   QEvent::MouseMove, QEvent::Wheel};
    for (QEvent::Type type : inputs) {
        SCOPED_TRACE(type);
        // Each 200 s gap is under the 300 s limit but both together are 400 s, so the check below
        // stays quiet only if the input between them was recorded.
        clock.advanceMs(200'000);
        QEvent e(type);
        QCoreApplication::sendEvent(&target, &e);
        EXPECT_EQ(watcher.lastActivity(), clock.now());
        clock.advanceMs(200'000);
        watcher.check();
        EXPECT_EQ(idle, 0);
    }
    // The target got all five inputs: the watcher observes events without consuming them.
    EXPECT_EQ(target.events, 5);
    EXPECT_EQ(activity, 5);

    // Other events are not activity, and a stopped watcher listens to nothing.
    QEvent other(QEvent::User);
    QCoreApplication::sendEvent(&target, &other);
    EXPECT_EQ(activity, 5);
    watcher.stop();
    QEvent key(QEvent::KeyPress);
    QCoreApplication::sendEvent(&target, &key);
    EXPECT_EQ(activity, 5);
}

TEST(IdleWatcherLimit, ThePolicysSecondsOrFiveMinutes)
{
    Capabilities caps;
    caps.policy.idleLockSeconds = 120;
    EXPECT_EQ(IdleWatcher::limitFor(caps), std::chrono::seconds(120));
    // Zero does not mean lock at once; it selects the 300 s default.
    caps.policy.idleLockSeconds = 0;
    EXPECT_EQ(IdleWatcher::limitFor(caps), std::chrono::seconds(300));
    // Never started or checked, so the null callbacks are not needed; it exists only to read the
    // default interval.
    IdleWatcher watcher(nullptr, nullptr, nullptr, std::chrono::seconds(300));
    EXPECT_EQ(watcher.checkInterval(), std::chrono::seconds(5));
}

} // namespace
} // namespace pin_idle_test
