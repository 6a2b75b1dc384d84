/*
 * Drives a session controller through start, sign-in, unlock, lock, capability refreshes and firm
 * choice, and checks what it stores, sends and notifies. A test first scripts the server's answers
 * on the rig's API, then awaits the controller's tasks and reads the stage, the memory store and
 * the log of calls. Gates hold one answer back so that a test can act while a request is on its
 * way, and the fake clock moves only when a test advances it. Work that goes on in the background
 * is drained before its effects are read.
 */
#include "write_keys.h"
#include "session_rig.h"

#include "api/models/face.h"
#include "l10n/tr.h"
#include "platform/system_info.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace session_controller_test {

using namespace orv;

namespace {

using test::apiError;
using test::Gate;
using test::ScriptedOrvApi;
using test::SessionRig;

// Log entries are matched by their start, as arguments may follow the operation's name. "lock"
// therefore does not count "unlock", while "unlock" also counts "unlock face".
int count(const QStringList &calls, const QString &prefix)
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const QString &c) { return c.startsWith(prefix); }));
}

Capabilities capsWithPin(bool pinSet)
{
    Capabilities c = ScriptedOrvApi::defaultCaps();
    c.pinSet = pinSet;
    return c;
}

FirmInfo firmOf(qint64 id)
{
    FirmInfo f;
    f.id = id;
    f.name = QStringLiteral("Firm %1").arg(id);
    return f;
}

TEST(SessionStart, AFirstRunMakesADeviceIdAndTheNextKeepsIt)
{
    SessionRig first;
    first.startSignedOut();
    const std::optional<QString> uid = first.stored("orv.device_uid");
    ASSERT_TRUE(uid.has_value());
    EXPECT_EQ(uid->size(), 36);
    EXPECT_EQ(first.session.deviceUid(), uid);

    // A second controller over the same store acts as the next program start: it must read the
    // stored id, not make another.
    SessionController second(first.api, first.store);
    first.run(second.start());
    EXPECT_EQ(second.deviceUid(), uid);
}

TEST(SessionStart, LegacyLocalPinKeysAreRemovedAndOneFailureDoesNotStopTheOthers)
{
    SessionRig rig;
    // The store shows its map as const, so the cast puts the old keys in directly, before start()
    // looks for them.
    auto &values = const_cast<std::map<QString, QString> &>(rig.memory.values());
    for (const char *k : {"orv.pin_mode", "orv.local_pin", "orv.local_pin_fails", "orv.local_pin_blocked_until"})
        values[QString::fromLatin1(k)] = QStringLiteral("x");
    // Only the removal of this one key fails. The start must still remove the other three and
    // reach the signed-out stage.
    rig.store.failWhen = [](const QString &op, const QString &key) {
        return op == QLatin1String("remove") && key == QLatin1String("orv.local_pin");
    };
    rig.startSignedOut();
    EXPECT_EQ(rig.stage(), "loggedOut");
    EXPECT_FALSE(rig.stored("orv.pin_mode"));
    EXPECT_TRUE(rig.stored("orv.local_pin"));
    EXPECT_FALSE(rig.stored("orv.local_pin_fails"));
    EXPECT_FALSE(rig.stored("orv.local_pin_blocked_until"));
}

TEST(SessionStart, AStoredUserThatIsNotJsonIsFilledInByTheRefresh)
{
    SessionRig rig;
    rig.storeSession();
    const_cast<std::map<QString, QString> &>(rig.memory.values())[QStringLiteral("orv.user")] = QStringLiteral("{not json");
    Gate gate;
    // Holding the capabilities answer shows the state before the refresh: locked and with the
    // stored token in use, but with no user, since the stored text could not be parsed.
    rig.api.gates[QStringLiteral("capabilities")] = &gate;
    rig.run(rig.session.start());
    EXPECT_EQ(rig.stage(), "locked");
    EXPECT_FALSE(rig.session.user().has_value());
    EXPECT_EQ(rig.api.token(), "tok-stored");
    gate.open();
    rig.drain();
    // The assert comes first because the next line dereferences the optional.
    ASSERT_TRUE(rig.session.user().has_value());
    EXPECT_EQ(rig.session.user()->id, 7);
}

TEST(SessionStart, ARejectedStoredTokenDeletesTheStoredSession)
{
    SessionRig rig;
    rig.storeSession();
    // start() restores the session from the store before the server has confirmed the token, so
    // the rejection has to undo it: token and user go from the store, and the token goes from the
    // client.
    rig.api.onCapabilities = []() -> Capabilities { throw apiError("UNAUTHENTICATED", 401); };
    rig.run(rig.session.start());
    EXPECT_EQ(rig.stage(), "loggedOut");
    EXPECT_FALSE(rig.stored("orv.token"));
    EXPECT_FALSE(rig.stored("orv.user"));
    // The id belongs to the device, not to the session, so it outlives the sign-out.
    EXPECT_EQ(rig.stored("orv.device_uid"), "uid-1");
    EXPECT_FALSE(rig.api.token().has_value());
}

TEST(SessionStart, AnUnregisteredDeviceIsRegisteredAndItsPinStateTaken)
{
    SessionRig rig;
    rig.storeSession();
    rig.api.onCapabilities = [] {
        Capabilities c = ScriptedOrvApi::defaultCaps();
        // The stored session is valid, but the server does not know the device; this flag alone
        // makes the controller register it.
        c.deviceRegistered = false;
        return c;
    };
    // A default Device reports no PIN, and the session must take that over from the registration's
    // answer.
    rig.api.onRegisterDevice = [] { return Device(); };
    rig.run(rig.session.start());
    EXPECT_EQ(count(rig.api.calls, "registerDevice " + SystemInfo::platformCode()), 1);
    ASSERT_NE(rig.session.pin(), nullptr);
    EXPECT_FALSE(rig.session.pin()->hasPin());
}

TEST(SessionSignIn, TheSecondFactorKeepsThePasswordForThePinSetUp)
{
    SessionRig rig;
    // The answer holds a challenge and no token, so the sign-in pauses in the twoFactor stage
    // until a code is verified.
    rig.api.onLogin = [](const QString &, const QString &) {
        LoginResult res;
        res.twoFactorRequired = true;
        res.challenge = QStringLiteral("ch-1");
        return res;
    };
    QString challengeSent;
    QString codeSent;
    rig.api.onVerifyTwoFactor = [&](const QString &challenge, const QString &code) {
        challengeSent = challenge;
        codeSent = code;
        LoginResult res;
        res.token = QStringLiteral("tok-2fa");
        return res;
    };
    rig.api.onRegisterDevice = [] { return Device(); };
    // With no PIN on the device the accepted code leads on to pinSetup; with one it would end in
    // locked.
    rig.api.onCapabilities = [] { return capsWithPin(false); };
    QString passwordSent;
    rig.api.onSetPin = [&](const QString &password, const QString &, const QString &) { passwordSent = password; };

    rig.signIn();
    EXPECT_EQ(rig.stage(), "twoFactor");
    // The spaces around the code are trimmed before it is sent: " 918273 " goes out as "918273".
    rig.run(rig.session.verifyTwoFactor(QStringLiteral(" 918273 ")));
    EXPECT_EQ(challengeSent, "ch-1");
    EXPECT_EQ(codeSent, "918273");
    EXPECT_EQ(rig.stage(), "pinSetup");
    EXPECT_EQ(rig.stored("orv.token"), "tok-2fa");
    // The call passes the PIN twice and no password. The password sent with it is the one typed at
    // login, which the controller has to keep across the second factor.
    rig.run(rig.session.setPin(QStringLiteral("258013"), QStringLiteral("258013")));
    EXPECT_EQ(passwordSent, "hunter2-pass");
    // setPin goes on to unlock with the new PIN, so no separate unlock call is needed.
    EXPECT_EQ(rig.stage(), "unlocked");
}

TEST(SessionSignIn, ARefusedCodeKeepsTheChallengeForAnotherTry)
{
    SessionRig rig;
    rig.api.onLogin = [](const QString &, const QString &) {
        LoginResult res;
        res.twoFactorRequired = true;
        res.challenge = QStringLiteral("ch-1");
        return res;
    };
    rig.api.onVerifyTwoFactor = [](const QString &, const QString &) -> LoginResult {
        throw apiError("TOTP_INVALID", 422);
    };
    rig.signIn();
    // The error reaches the caller, but the challenge and the stage stay, so another code can be
    // tried without typing the password again.
    EXPECT_EQ(test::errorOf(test::finished(rig.session.verifyTwoFactor(QStringLiteral("000000"))))->code, "TOTP_INVALID");
    EXPECT_TRUE(rig.session.hasChallenge());
    EXPECT_EQ(rig.stage(), "twoFactor");
}

TEST(SessionSignIn, PinSetUpWithoutAPasswordFailsOnTheFieldAndSendsNothing)
{
    SessionRig rig;
    rig.storeSession();
    // A session restored from the store has seen no password. NeedsPin then leads to pinSetup with
    // none at hand, the one case in which setPin cannot fill it in.
    rig.api.onUnlock = [](const QString &, const std::optional<QString> &) { return UnlockResult(UnlockOutcome::NeedsPin); };
    rig.run(rig.session.start());
    rig.run(rig.session.unlock(QStringLiteral("258013")));
    ASSERT_EQ(rig.stage(), "pinSetup");
    const std::optional<ApiError> error =
        test::errorOf(test::finished(rig.session.setPin(QStringLiteral("258013"), QStringLiteral("258013"))));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, "VALIDATION_FAILED");
    // The error is made locally but has the form of a server validation error, tied to the field
    // current_password, so a form can show it in the same place.
    EXPECT_EQ(error->fieldError(QStringLiteral("current_password")), tr("c.auth.passwordRequired"));
    // An empty count proves the refusal came before any request.
    EXPECT_EQ(count(rig.api.calls, "setPin"), 0);
}

TEST(SessionSignIn, ServerFailuresAfterTheSignInBecomeTheirCodes)
{
    {
        SessionRig rig;
        // A default LoginResult has no token and asks for no further step, so there is nothing to
        // go on with: the login fails with NO_TOKEN and the stage does not move.
        rig.api.onLogin = [](const QString &, const QString &) { return LoginResult(); };
        rig.startSignedOut();
        EXPECT_EQ(test::errorOf(test::finished(rig.session.login(QStringLiteral("ana"), QStringLiteral("p"))))->code, "NO_TOKEN");
        EXPECT_EQ(rig.stage(), "loggedOut");
    }
    {
        SessionRig rig;
        // The login itself succeeds and the registration after it fails. Its NOT_FOUND is passed
        // on as PIN_SERVICE_UNAVAILABLE, with the status 404 kept.
        rig.api.onRegisterDevice = []() -> Device { throw apiError("NOT_FOUND", 404); };
        rig.startSignedOut();
        const auto error = test::errorOf(test::finished(rig.session.login(QStringLiteral("ana"), QStringLiteral("p"))));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, "PIN_SERVICE_UNAVAILABLE");
        EXPECT_EQ(error->status, 404);
        EXPECT_EQ(rig.stage(), "loggedOut");
        // The token was stored before the registration was tried, and this failure does not delete
        // it, although the stage is still loggedOut.
        EXPECT_EQ(rig.stored("orv.token"), "tok-1");
    }
}

TEST(SessionSignIn, ATokenThatCannotBeStoredEndsInStorageMissing)
{
    SessionRig rig;
    rig.startSignedOut();
    // Writes fail only from here on. Set before the start, the failure would hit the device id and
    // the login would not be reached.
    rig.store.failWrites = true;
    rig.run(rig.session.login(QStringLiteral("ana"), QStringLiteral("p")));
    EXPECT_EQ(rig.stage(), "storageMissing");
    // A token that cannot be stored is not used either: the client loses it, and the sign-in stops
    // before the device is registered.
    EXPECT_FALSE(rig.api.token().has_value());
    EXPECT_EQ(count(rig.api.calls, "registerDevice"), 0);
}

TEST(SessionEnd, SignOutPurgesTheSessionAndKeepsDeviceAndCommands)
{
    SessionRig rig;
    rig.unlockNow();
    const std::optional<QString> uid = rig.stored("orv.device_uid");
    // The purge has to tell two kinds of local data apart: a pending command survives the
    // sign-out, while drafts and their dirty marks do not. Both are put in first so that the
    // checks below have something to find.
    PendingCommand command;
    command.key = QStringLiteral("k-1");
    command.op = QStringLiteral("money.create");
    command.userId = 7;
    rig.run(testStoredCommands(rig.session).add(command));
    rig.session.drafts().put(QStringLiteral("money.in"), Json::object());
    rig.session.drafts().markDirty(QStringLiteral("dlg"), true);

    // logout() is not awaited. The drain lets the request to the server and the removals from the
    // store finish before they are checked.
    rig.session.logout();
    rig.drain();
    EXPECT_EQ(rig.stage(), "loggedOut");
    EXPECT_FALSE(rig.stored("orv.token"));
    EXPECT_FALSE(rig.stored("orv.user"));
    EXPECT_EQ(rig.stored("orv.device_uid"), uid);
    EXPECT_TRUE(rig.stored("orv.pending_commands"));
    EXPECT_FALSE(rig.session.user().has_value());
    EXPECT_FALSE(rig.session.drafts().peek(QStringLiteral("money.in")));
    EXPECT_FALSE(rig.session.drafts().hasDirty());
    EXPECT_FALSE(rig.api.token());
    EXPECT_FALSE(rig.api.unlockTicket());
    // The server was told, with the token of the session that ended.
    EXPECT_EQ(rig.api.tokensSeen[QStringLiteral("logout")], QStringList{"tok-1"});
}

TEST(SessionEnd, ExpiryAndBlockRunOnceAndTellTheServerNothing)
{
    SessionRig rig;
    rig.unlockNow();
    // Drops the stages noted during sign-in and unlock, so that the list holds only what the calls
    // below notify.
    rig.stages.clear();
    rig.session.accountBlocked();
    // The first call ends the session. The repeat and the expiry find it ended and notify nothing,
    // so the stage remains blocked and is not replaced by loggedOut.
    rig.session.accountBlocked();
    rig.session.expire();
    rig.drain();
    EXPECT_EQ(rig.stages, QStringList{"blocked"});
    EXPECT_EQ(count(rig.api.calls, "logout"), 0);
}

TEST(SessionUnlock, ASecondUnlockWhileOneRunsIsBusyAndSendsNothing)
{
    SessionRig rig;
    rig.signIn();
    Gate gate;
    // Set after the sign-in, the gate holds the unlock request open, so that the second call meets
    // the first one still running.
    rig.api.gates[QStringLiteral("unlock")] = &gate;
    // A QCoro task starts when it is called, so the first unlock is already under way here, before
    // anything awaits it.
    auto first = rig.session.unlock(QStringLiteral("258013"));
    const UnlockResult second = rig.run(rig.session.unlock(QStringLiteral("258013")));
    // Busy is a result, not an error, and the stage stays as it was until the first unlock is
    // answered.
    EXPECT_EQ(second.outcome, UnlockOutcome::Busy);
    EXPECT_EQ(rig.stage(), "locked");
    gate.open();
    EXPECT_EQ(test::awaitTask(std::move(first)).outcome, UnlockOutcome::Ok);
    rig.drain();
    EXPECT_EQ(count(rig.api.calls, "unlock"), 1);
    EXPECT_EQ(rig.stage(), "unlocked");
    EXPECT_EQ(rig.api.unlockTicket(), "ticket-1");
}

TEST(SessionUnlock, TheFaceCheckRetriesWithItsTicketOrReportsTheCancel)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "passed");
        SessionRig rig;
        // One script answers both tries. Without a ticket it demands a face; with face-1 it
        // unlocks and hands out an unlock ticket.
        rig.api.onUnlock = [](const QString &, const std::optional<QString> &ticket) {
            if (ticket == QStringLiteral("face-1")) {
                UnlockResult ok(UnlockOutcome::Ok);
                ok.unlockTicket = QStringLiteral("ticket-face");
                return ok;
            }
            UnlockResult face(UnlockOutcome::FaceRequired);
            face.message = QStringLiteral("look at the camera");
            return face;
        };
        QString asked;
        // The hook plays the camera prompt. It notes the message, which must be the server's own,
        // then answers with a ticket, or with nullopt for a cancel.
        rig.session.setFaceHook([&asked, cancel](FaceRequirement requirement) -> QCoro::Task<std::optional<FaceTicket>> {
            asked = requirement.message;
            if (cancel)
                co_return std::nullopt;
            FaceTicket t;
            t.ticket = QStringLiteral("face-1");
            co_return t;
        });
        rig.signIn();
        // One call covers the whole exchange: the PIN is sent, the hook is asked, and the PIN is
        // sent again with the ticket. The caller sees only the last outcome.
        const UnlockResult result = rig.run(rig.session.unlock(QStringLiteral("258013")));
        EXPECT_EQ(asked, "look at the camera");
        if (cancel) {
            // A cancel leaves the server's demand standing, so the outcome is still FaceRequired,
            // but the message now names the cancel.
            EXPECT_EQ(result.outcome, UnlockOutcome::FaceRequired);
            EXPECT_EQ(result.message, tr("face.err.cancelled"));
            EXPECT_EQ(rig.stage(), "locked");
        } else {
            EXPECT_EQ(result.outcome, UnlockOutcome::Ok);
            EXPECT_EQ(rig.stage(), "unlocked");
            // Exactly one try carried the face ticket.
            EXPECT_EQ(count(rig.api.calls, "unlock face"), 1);
        }
    }
}

TEST(SessionUnlock, AMissingFaceHoldsUntilTheNextRecheck)
{
    SessionRig rig;
    rig.api.onUnlock = [](const QString &, const std::optional<QString> &) {
        UnlockResult face(UnlockOutcome::FaceRequired);
        // With no face enrolled a prompt could not succeed, so the controller moves to zarviSetup
        // and remembers why.
        face.faceEnrolled = false;
        return face;
    };
    rig.unlockNow();
    EXPECT_EQ(rig.stage(), "zarviSetup");
    EXPECT_TRUE(rig.session.zarviFaceMissing());
    // The recheck drops the remembered missing face. The default capabilities ask for no further
    // set-up, so the stage goes back to locked, and the PIN is still needed to get in.
    EXPECT_FALSE(rig.run(rig.session.recheckSecurity()));
    EXPECT_FALSE(rig.session.zarviFaceMissing());
    EXPECT_EQ(rig.stage(), "locked");
}

TEST(SessionUnlock, ASessionThatEndsWhileTheUnlockFinishesStaysEnded)
{
    SessionRig rig;
    rig.signIn();
    Gate gate;
    // Set only now, the gate leaves the sign-in alone and holds the capabilities read while the
    // unlock is finishing.
    rig.api.gates[QStringLiteral("capabilities")] = &gate;
    auto unlock = rig.session.unlock(QStringLiteral("258013"));
    rig.drain();
    // The session ends while the unlock is suspended. Once the gate opens the unlock resumes, and
    // it must notice the end instead of setting the stage to unlocked.
    rig.session.expire();
    gate.open();
    test::awaitTask(std::move(unlock));
    rig.drain();
    EXPECT_EQ(rig.stage(), "loggedOut");
}

TEST(SessionUnlock, ConfirmPinBlockedLocksWithTheServersMessage)
{
    SessionRig rig;
    rig.unlockNow();
    // Replaced after unlockNow, so the first unlock succeeds and only the confirmation meets the
    // block. confirmPin uses the same server operation as unlock.
    rig.api.onUnlock = [](const QString &, const std::optional<QString> &) {
        UnlockResult blocked(UnlockOutcome::Blocked);
        blocked.message = QStringLiteral("Too many wrong PINs");
        return blocked;
    };
    rig.run(rig.session.confirmPin(QStringLiteral("111111")));
    EXPECT_EQ(rig.stage(), "locked");
    EXPECT_EQ(rig.session.notice(), "Too many wrong PINs");
    // The block locks the session here and tells the server too. The prefix "lock" does not match
    // the two kinds of unlock entries.
    EXPECT_EQ(count(rig.api.calls, "lock"), 1);
}

TEST(SessionLock, LockingTwiceTellsTheServerOnce)
{
    SessionRig rig;
    rig.unlockNow();
    rig.session.lock();
    // The second call finds the session locked and sends nothing. The unlock ticket is dropped
    // from the client as well, so later requests cannot carry it.
    rig.session.lock();
    rig.drain();
    EXPECT_EQ(count(rig.api.calls, "lock"), 1);
    EXPECT_FALSE(rig.api.unlockTicket());
    // Called without arguments, lock() leaves no notice.
    EXPECT_EQ(rig.session.notice(), std::nullopt);
}

TEST(SessionActivity, PointerMovementExtendsTheUnlockOncePerMinute)
{
    SessionRig rig;
    rig.unlockNow();
    // One movement a second for two minutes: 120 calls must come to 2 requests, one for each
    // minute.
    for (int second = 1; second <= 120; ++second) {
        rig.clock.advanceMs(1000);
        rig.session.onUserActivity();
    }
    rig.drain();
    EXPECT_EQ(count(rig.api.calls, "extendUnlock"), 2);

    rig.session.lock();
    // Two more minutes would make an extension due if the session were unlocked. The count staying
    // at 2 shows that movement on a locked session sends none.
    rig.clock.advanceMs(120'000);
    rig.session.onUserActivity();
    rig.drain();
    EXPECT_EQ(count(rig.api.calls, "extendUnlock"), 2);
}

TEST(SessionActivity, ARefusedExtensionLocksOnlyForUnlockRequired)
{
    SessionRig rig;
    rig.unlockNow();
    // A lost connection says nothing about the unlock on the server, so the session stays open.
    rig.api.onExtendUnlock = []() -> std::optional<QDateTime> { throw apiError("NETWORK", 0); };
    // 61 seconds is just past the one-minute limit. With less, the movement might send nothing and
    // the scripted failure would not be reached.
    rig.clock.advanceMs(61'000);
    rig.session.onUserActivity();
    rig.drain();
    EXPECT_EQ(rig.stage(), "unlocked");

    // This code is the server's word that the unlock is over, so the session locks and the notice
    // says that the server did it.
    rig.api.onExtendUnlock = []() -> std::optional<QDateTime> { throw apiError("UNLOCK_REQUIRED", 423); };
    rig.clock.advanceMs(61'000);
    rig.session.onUserActivity();
    rig.drain();
    EXPECT_EQ(rig.stage(), "locked");
    EXPECT_EQ(rig.session.notice(), tr("c.session.serverLock"));
}

TEST(SessionCapabilities, ThreeForbiddenAnswersWithinFiveSecondsRefreshOnce)
{
    SessionRig rig;
    rig.unlockNow();
    // Signing in and unlocking leave entries in the log too, so reads are counted from here.
    const int before = count(rig.api.calls, "capabilities");
    // The calls come at 0, 1.5 and 3 seconds, and the clock ends at 4.5. All three fall within
    // five seconds of the first and share its refresh.
    for (int i = 0; i < 3; ++i) {
        rig.session.onForbidden();
        rig.clock.advanceMs(1500);
    }
    rig.drain();
    EXPECT_EQ(count(rig.api.calls, "capabilities"), before + 1);
    // Now 5.5 seconds have passed since the first call, so the next forbidden answer starts a new
    // refresh.
    rig.clock.advanceMs(1000);
    rig.session.onForbidden();
    rig.drain();
    EXPECT_EQ(count(rig.api.calls, "capabilities"), before + 2);
}

TEST(SessionCapabilities, OneRefreshAtATimeAndAnAnswerAfterTheLockIsDropped)
{
    SessionRig rig;
    rig.unlockNow();
    Gate gate;
    // The gate keeps the first read open while the second refresh is asked for and the session is
    // locked.
    rig.api.gates[QStringLiteral("capabilities")] = &gate;
    const int before = count(rig.api.calls, "capabilities");
    auto first = rig.session.refreshCapabilities();
    // Asked while the first is on its way: it waits for it, reading nothing meanwhile.
    auto second = rig.session.refreshCapabilities();
    rig.drain();
    EXPECT_EQ(count(rig.api.calls, "capabilities"), before + 1);
    rig.session.lock();
    rig.api.onCapabilities = [] {
        Capabilities c = ScriptedOrvApi::defaultCaps();
        // The permission marks this answer: can("late") would be true if it had been taken in
        // after the lock.
        c.permissions = QStringList{QStringLiteral("late")};
        return c;
    };
    gate.open();
    // Both tasks must end, the one whose answer is dropped and the one that was waiting. A waiter
    // left suspended would hang the test here.
    test::awaitTask(test::finished(std::move(first)));
    test::awaitTask(test::finished(std::move(second)));
    rig.drain();
    // The window locked meanwhile: the read it waited for is not made.
    EXPECT_EQ(count(rig.api.calls, "capabilities"), before + 1);
    EXPECT_FALSE(rig.session.caps().can(QStringLiteral("late")));
    // The flag has to be down again even though the answer was dropped.
    EXPECT_FALSE(rig.session.refreshingCaps());
}

// A refresh asked after a change, while an earlier one is on its way, is not lost: once the earlier
// answer (from before the change) is in, the capabilities are read once more, for all who asked
// meanwhile, and those callers resume with the later answer.
TEST(SessionCapabilities, ARefreshAskedDuringOneReadsOnceMoreAfterIt)
{
    SessionRig rig;
    rig.unlockNow();
    Gate gate;
    rig.api.gates[QStringLiteral("capabilities")] = &gate;
    int answers = 0;
    rig.api.onCapabilities = [&answers] {
        Capabilities c = ScriptedOrvApi::defaultCaps();
        // The first answer was made before the change; every later one holds it.
        if (++answers > 1)
            c.permissions = QStringList{QStringLiteral("late")};
        return c;
    };
    const int before = count(rig.api.calls, "capabilities");
    auto first = rig.session.refreshCapabilities();
    // Lets the first read get on its way, so that the next two are asked while it is open.
    rig.drain();
    auto second = rig.session.refreshCapabilities();
    auto third = rig.session.refreshCapabilities();
    rig.drain();
    EXPECT_EQ(count(rig.api.calls, "capabilities"), before + 1) << "two reads at once";
    gate.open();
    // The second task may end only after the extra read. The new permission is checked right
    // behind it, with no drain between, to prove that the caller resumes with the later answer.
    test::awaitTask(test::finished(std::move(second)));
    EXPECT_TRUE(rig.session.caps().can(QStringLiteral("late")))
        << "the refresh asked after the change was lost";
    test::awaitTask(test::finished(std::move(third)));
    test::awaitTask(test::finished(std::move(first)));
    rig.drain();
    // Three refreshes make two reads: one for the first, one shared by the second and the third.
    EXPECT_EQ(count(rig.api.calls, "capabilities"), before + 2) << "the asks made meanwhile share one read";
    EXPECT_FALSE(rig.session.refreshingCaps());
}

TEST(SessionCapabilities, ARefreshNotifiesOnlyWhenScreensWouldChange)
{
    SessionRig rig;
    rig.unlockNow();
    QSignalSpy spy(&rig.session, &SessionController::changed);

    Capabilities same = ScriptedOrvApi::defaultCaps();
    same.features.insert(QStringLiteral("expenses"), Feature{true, {}, {}});
    // The lambda copies same at each call, so the edits below change the next answer without a new
    // script.
    rig.api.onCapabilities = [&] { return same; };
    rig.run(rig.session.refreshCapabilities());
    // The first refresh may notify, as it brings in a feature. The later steps are measured
    // against this count.
    const int afterFirst = spy.count();
    Feature optioned = *same.features.value(QStringLiteral("expenses"));
    // Only an option inside a feature differs now. It is stored without a notification, so screens
    // are not rebuilt for it.
    optioned.options.insert(QStringLiteral("pay_accounts"), QStringLiteral("own"));
    same.features.insert(QStringLiteral("expenses"), optioned);
    rig.run(rig.session.refreshCapabilities());
    EXPECT_EQ(spy.count(), afterFirst);

    // A new permission changes what screens may show, and brings exactly one notification.
    same.permissions << QStringLiteral("money.create");
    rig.run(rig.session.refreshCapabilities());
    EXPECT_EQ(spy.count(), afterFirst + 1);

    // A revoked device is found through an ordinary refresh, with no error from the server: the
    // session locks, and the notice gives the reason.
    same.deviceStatus = QStringLiteral("revoked");
    rig.run(rig.session.refreshCapabilities());
    EXPECT_EQ(rig.stage(), "locked");
    EXPECT_EQ(rig.session.notice(), tr("c.err.DEVICE_REVOKED"));
}

TEST(SessionFirms, TheFirmRules)
{
    SessionRig rig;
    QSignalSpy firmSpy(&rig.session, &SessionController::firmIdChanged);
    Capabilities one = ScriptedOrvApi::defaultCaps();
    // A single firm leaves nothing to choose, so it is selected at once and passed on to the
    // client.
    one.security.firmList = {firmOf(4)};
    // setCaps is called directly, so the rules are tested without a sign-in or a request.
    rig.session.setCaps(one);
    EXPECT_EQ(rig.session.firmId(), 4);
    EXPECT_EQ(rig.api.firmId(), 4);
    EXPECT_EQ(rig.session.firm()->id, 4);

    Capabilities several = ScriptedOrvApi::defaultCaps();
    several.security.firmList = {firmOf(4), firmOf(5)};
    rig.session.setCaps(several);
    // A longer list keeps the earlier choice as long as it still contains that firm.
    EXPECT_EQ(rig.session.firmId(), 4);
    rig.session.selectFirm(5);
    // Made after the first selection of 5, so it sees only the repeat, which must notify nothing.
    QSignalSpy changedSpy(&rig.session, &SessionController::changed);
    rig.session.selectFirm(5);
    EXPECT_EQ(changedSpy.count(), 0);

    // Firm 5 is gone and two others remain. None is picked in its place: the selection becomes
    // empty, on the client as well.
    several.security.firmList = {firmOf(4), firmOf(6)};
    rig.session.setCaps(several);
    EXPECT_EQ(rig.session.firmId(), std::nullopt);
    EXPECT_EQ(rig.api.firmId(), std::nullopt);
    EXPECT_FALSE(rig.session.firm().has_value());
    // Three changes in all: none to 4, 4 to 5, and 5 to none. The list that kept 4 and the
    // repeated choice of 5 add nothing.
    EXPECT_EQ(firmSpy.count(), 3);
}

} // namespace
} // namespace session_controller_test
