/*
 * Runs a table of stage transitions against the session controller and compares the stage and
 * notice each one ends in. A row scripts the server's answers, takes the session through its
 * steps, and names the expected result. One test loops over the table with a new rig for each row,
 * so no row depends on another or on their order.
 */
#include "session_rig.h"

#include "l10n/tr.h"

#include <gtest/gtest.h>

namespace session_stages_test {

using namespace orv;

namespace {

using test::apiError;
using test::SessionRig;
using Stage = SessionStage;

// Capabilities for the mode in which the staff app looks after the PIN. With pinSet false a
// session goes to ZarviSetup, with true to Locked.
Capabilities zarviCaps(bool pinSet)
{
    Capabilities c = test::ScriptedOrvApi::defaultCaps();
    c.security.pinMode = QStringLiteral("zarvi");
    c.pinSet = pinSet;
    return c;
}

// One row of the table. The act does everything from the start of the program on, since the rig it
// gets has not been started.
struct Transition
{
    // Put into the trace, so a failure names its row.
    const char *name;
    // The stage is read right after the act, with no drain between. Tasks therefore have to go
    // through run(); calls such as logout() and expire() can stand last because they set the stage
    // before they return.
    std::function<void(SessionRig &)> act;
    Stage stage;
    // The notice key the next screen shows, or null for none.
    const char *notice;
};

// Every transition of the stage table, each from a fresh controller.
const Transition kTransitions[] = {
    {"probe fails", [](SessionRig &r) { r.store.probeAnswer = false; r.startSignedOut(); },
     Stage::StorageMissing, nullptr},
    {"store fails after the probe", [](SessionRig &r) { r.store.failReads = true; r.startSignedOut(); },
     Stage::StorageMissing, nullptr},
    {"device id cannot be written", [](SessionRig &r) { r.store.failWrites = true; r.startSignedOut(); },
     Stage::StorageMissing, nullptr},
    {"no stored token", [](SessionRig &r) { r.startSignedOut(); }, Stage::LoggedOut, nullptr},
    {"stored token", [](SessionRig &r) { r.storeSession(); r.run(r.session.start()); }, Stage::Locked, nullptr},
    {"restored session, staff-app security missing",
     [](SessionRig &r) {
         // Scripted before start(), which reads the capabilities in the background. run() drains
         // afterwards, so this answer is in before the stage is checked.
         r.api.onCapabilities = [] { return zarviCaps(false); };
         r.storeSession();
         r.run(r.session.start());
     },
     Stage::ZarviSetup, nullptr},
    {"restored session, token rejected",
     [](SessionRig &r) {
         // The session is restored first and rejected afterwards, so the user is told that it
         // expired instead of just seeing the sign-in screen.
         r.api.onCapabilities = []() -> Capabilities { throw apiError("UNAUTHENTICATED", 401); };
         r.storeSession();
         r.run(r.session.start());
     },
     Stage::LoggedOut, "c.session.expired"},
    {"restored session, desktop session required",
     [](SessionRig &r) {
         // A 403 that ends the session just as the 401 above does: the error code decides, not the
         // status.
         r.api.onCapabilities = []() -> Capabilities { throw apiError("DESKTOP_SESSION_REQUIRED", 403); };
         r.storeSession();
         r.run(r.session.start());
     },
     Stage::LoggedOut, "c.session.expired"},
    {"restored session, account blocked",
     [](SessionRig &r) {
         // The same status as the row above but a different code, and so a different stage.
         r.api.onCapabilities = []() -> Capabilities { throw apiError("ACCOUNT_BLOCKED", 403); };
         r.storeSession();
         r.run(r.session.start());
     },
     Stage::Blocked, "c.err.ACCOUNT_BLOCKED"},
    {"restored session, server refuses otherwise",
     [](SessionRig &r) {
         // A server failure says nothing about the token, so the restored session is kept and
         // waits for its PIN.
         r.api.onCapabilities = []() -> Capabilities { throw apiError("INTERNAL", 500); };
         r.storeSession();
         r.run(r.session.start());
     },
     Stage::Locked, nullptr},
    {"login asks for a second factor",
     [](SessionRig &r) {
         r.api.onLogin = [](const QString &, const QString &) {
             LoginResult res;
             // The answer carries no token, only the demand for a second step, so the sign-in
             // stops halfway.
             res.twoFactorRequired = true;
             res.challenge = QStringLiteral("ch-1");
             return res;
         };
         r.signIn();
     },
     Stage::TwoFactor, nullptr},
    {"login demands an authenticator",
     [](SessionRig &r) {
         r.api.onLogin = [](const QString &, const QString &) {
             LoginResult res;
             // Here the account first has to enrol an authenticator; the ticket takes the place of
             // a token in the answer.
             res.totpSetupRequired = true;
             res.setupTicket = QStringLiteral("setup-1");
             return res;
         };
         r.signIn();
     },
     Stage::TotpSetup, nullptr},
    {"login on a device with a PIN", [](SessionRig &r) { r.signIn(); }, Stage::Locked, nullptr},
    {"login on a device without a PIN",
     [](SessionRig &r) {
         // The rig's defaults describe a device with a PIN, so both the registration and the
         // capabilities have to say otherwise.
         r.api.onRegisterDevice = [] { return Device(); };
         r.api.onCapabilities = [] {
             Capabilities c = test::ScriptedOrvApi::defaultCaps();
             c.pinSet = false;
             return c;
         };
         r.signIn();
     },
     Stage::PinSetup, nullptr},
    {"login in staff-app mode, set up", [](SessionRig &r) {
         // The staff-app mode makes no difference once its PIN is set: the sign-in ends in Locked
         // as usual.
         r.api.onCapabilities = [] { return zarviCaps(true); };
         r.signIn();
     }, Stage::Locked, nullptr},
    {"login in staff-app mode, PIN missing", [](SessionRig &r) {
         // The same missing PIN that leads to PinSetup elsewhere leads to ZarviSetup in this mode,
         // as the PIN is not made in this program.
         r.api.onCapabilities = [] { return zarviCaps(false); };
         r.api.onRegisterDevice = [] { return Device(); };
         r.signIn();
     }, Stage::ZarviSetup, nullptr},
    {"second factor accepted",
     [](SessionRig &r) {
         r.api.onLogin = [](const QString &, const QString &) {
             LoginResult res;
             res.twoFactorRequired = true;
             res.challenge = QStringLiteral("ch-1");
             return res;
         };
         // Only the login is scripted. The rig's own answer to the code completes the sign-in, and
         // since its device has a PIN the session ends locked.
         r.signIn();
         r.run(r.session.verifyTwoFactor(QStringLiteral(" 918273 ")));
     },
     Stage::Locked, nullptr},
    {"second factor cancelled",
     [](SessionRig &r) {
         r.api.onLogin = [](const QString &, const QString &) {
             LoginResult res;
             res.twoFactorRequired = true;
             return res;
         };
         r.signIn();
         // Gives up the half-finished sign-in. The user did this on purpose, so no notice is left.
         r.session.cancelTwoFactor();
     },
     Stage::LoggedOut, nullptr},
    {"recovery code sign-in", [](SessionRig &r) {
         r.startSignedOut();
         LoginResult res;
         res.token = QStringLiteral("tok-rc");
         // The result comes from outside login(), but from here on it takes the same path: a
         // device with a PIN ends in Locked.
         r.run(r.session.completeWithLogin(res));
     }, Stage::Locked, nullptr},
    {"enrolment finished with a session",
     [](SessionRig &r) {
         r.startSignedOut();
         LoginResult res;
         // A token in the result makes a second sign-in unnecessary.
         res.token = QStringLiteral("tok-enrolled");
         r.run(r.session.completeTotpSetup(res));
     },
     Stage::Locked, nullptr},
    {"enrolment finished without a session",
     [](SessionRig &r) { r.startSignedOut(); r.run(r.session.completeTotpSetup(std::nullopt)); },
     Stage::LoggedOut, "c.session.totpDone"},
    {"enrolment cancelled", [](SessionRig &r) {
         r.startSignedOut();
         // Called from the signed-out stage, without an enrolment under way: it must leave the
         // stage there and add no notice.
         r.session.cancelTotpSetup();
     }, Stage::LoggedOut, nullptr},
    {"PIN set and unlocked",
     [](SessionRig &r) {
         r.api.onRegisterDevice = [] { return Device(); };
         r.api.onCapabilities = [] {
             Capabilities c = test::ScriptedOrvApi::defaultCaps();
             c.pinSet = false;
             return c;
         };
         // The login has to come first, because setPin needs the password typed there.
         r.signIn();
         r.run(r.session.setPin(QStringLiteral("258013"), QStringLiteral("258013")));
     },
     Stage::Unlocked, nullptr},
    {"PIN set, unlock refused",
     [](SessionRig &r) {
         r.api.onRegisterDevice = [] { return Device(); };
         r.api.onCapabilities = [] {
             Capabilities c = test::ScriptedOrvApi::defaultCaps();
             c.pinSet = false;
             return c;
         };
         // The PIN is accepted and only the unlock after it is refused. The session falls back to
         // Locked, not to PinSetup, because the PIN now exists.
         r.api.onUnlock = [](const QString &, const std::optional<QString> &) {
             return UnlockResult(UnlockOutcome::DeviceProblem);
         };
         r.signIn();
         r.run(r.session.setPin(QStringLiteral("258013"), QStringLiteral("258013")));
     },
     Stage::Locked, nullptr},
    {"PIN belongs to the staff app",
     [](SessionRig &r) {
         r.api.onRegisterDevice = [] { return Device(); };
         r.api.onCapabilities = [] {
             Capabilities c = test::ScriptedOrvApi::defaultCaps();
             c.pinSet = false;
             return c;
         };
         // The server refuses the PIN itself with this code, and the controller turns that into a
         // change of stage, sending the user to the staff app.
         r.api.onSetPin = [](const QString &, const QString &, const QString &) {
             throw apiError("PIN_SET_IN_ZARVI", 409);
         };
         r.signIn();
         r.run(r.session.setPin(QStringLiteral("258013"), QStringLiteral("258013")));
     },
     Stage::ZarviSetup, nullptr},
    {"unlocked", [](SessionRig &r) { r.unlockNow(); }, Stage::Unlocked, nullptr},
    {"wrong PIN", [](SessionRig &r) {
         // A wrong PIN leaves the stage as it was and sets no notice; the caller learns of it from
         // the unlock result.
         r.api.onUnlock = [](const QString &, const std::optional<QString> &) {
             return UnlockResult(UnlockOutcome::WrongPin);
         };
         r.unlockNow();
     }, Stage::Locked, nullptr},
    {"PIN gone on the server", [](SessionRig &r) {
         // The device was thought to have a PIN and the server knows of none, so a new one is
         // asked for, with a notice that explains why.
         r.api.onUnlock = [](const QString &, const std::optional<QString> &) {
             return UnlockResult(UnlockOutcome::NeedsPin);
         };
         r.unlockNow();
     }, Stage::PinSetup, "c.session.noPinHere"},
    {"PIN gone, staff-app mode", [](SessionRig &r) {
         // The same NeedsPin as in the row above; the mode alone changes where it leads.
         r.api.onCapabilities = [] { return zarviCaps(true); };
         r.api.onUnlock = [](const QString &, const std::optional<QString> &) {
             return UnlockResult(UnlockOutcome::NeedsPin);
         };
         r.unlockNow();
     }, Stage::ZarviSetup, nullptr},
    {"face demanded, none enrolled", [](SessionRig &r) {
         r.api.onUnlock = [](const QString &, const std::optional<QString> &) {
             UnlockResult res(UnlockOutcome::FaceRequired);
             // No face can be checked, so the session moves on to the set-up stage instead of
             // asking for one.
             res.faceEnrolled = false;
             return res;
         };
         r.unlockNow();
     }, Stage::ZarviSetup, nullptr},
    {"session expired at unlock", [](SessionRig &r) {
         // The expiry arrives as an unlock outcome, not as an error, and must end the session just
         // as a rejected token does.
         r.api.onUnlock = [](const QString &, const std::optional<QString> &) {
             return UnlockResult(UnlockOutcome::SessionExpired);
         };
         r.unlockNow();
     }, Stage::LoggedOut, "c.session.expired"},
    {"forgot PIN", [](SessionRig &r) { r.signIn(); r.session.forgotPin(); }, Stage::LoggedOut,
     "c.session.pinResetLogin"},
    {"forgot PIN, staff-app mode", [](SessionRig &r) {
         r.api.onCapabilities = [] { return zarviCaps(true); };
         r.signIn();
         // In this mode a new sign-in could not reset the PIN, so the session stays signed in and
         // shows the set-up stage.
         r.session.forgotPin();
     }, Stage::ZarviSetup, nullptr},
    {"PIN reset: signed in again", [](SessionRig &r) {
         r.signIn();
         // Signs out but remembers the reset. The next login therefore ends in PinSetup, although
         // the rig's device still has a PIN and would otherwise go to Locked.
         r.session.forgotPin();
         r.run(r.session.login(QStringLiteral("ana"), QStringLiteral("hunter2-pass")));
     }, Stage::PinSetup, "c.session.pinResetNew"},
    {"PIN reset cancelled", [](SessionRig &r) {
         r.signIn();
         r.session.forgotPin();
         r.run(r.session.login(QStringLiteral("ana"), QStringLiteral("hunter2-pass")));
         // The old PIN was not replaced, so after the cancel the session can wait for it in
         // Locked.
         r.session.cancelPinReset();
     }, Stage::Locked, nullptr},
    {"other user", [](SessionRig &r) { r.signIn(); r.session.switchAccount(); }, Stage::LoggedOut, nullptr},
    {"idle lock", [](SessionRig &r) {
         r.unlockNow();
         // The second argument is a text key; the notice is compared with its translation.
         r.session.lock(std::nullopt, QStringLiteral("lock.idle"));
     }, Stage::Locked, "lock.idle"},
    {"server demands the PIN", [](SessionRig &r) {
         r.unlockNow();
         r.session.lock(std::nullopt, QStringLiteral("lock.subtitle"));
     }, Stage::Locked, "lock.subtitle"},
    {"staff security complete", [](SessionRig &r) {
         // The sign-in ends in ZarviSetup because the PIN is missing. The script is then replaced,
         // as if the user had finished in the staff app, and the recheck must read it anew to
         // reach Locked.
         r.api.onCapabilities = [] { return zarviCaps(false); };
         r.api.onRegisterDevice = [] { return Device(); };
         r.signIn();
         r.api.onCapabilities = [] { return zarviCaps(true); };
         EXPECT_FALSE(r.run(r.session.recheckSecurity()));
     }, Stage::Locked, nullptr},
    {"staff-mode logout", [](SessionRig &r) {
         r.api.onCapabilities = [] { return zarviCaps(false); };
         r.signIn();
         // The set-up stage has to offer a way out: a logout works there as it does when unlocked.
         r.session.logout();
     }, Stage::LoggedOut, nullptr},
    {"expired while unlocked", [](SessionRig &r) { r.unlockNow(); r.session.expire(); }, Stage::LoggedOut,
     "c.session.expired"},
    {"blocked while unlocked", [](SessionRig &r) { r.unlockNow(); r.session.accountBlocked(); },
     Stage::Blocked, "c.err.ACCOUNT_BLOCKED"},
    {"block acknowledged", [](SessionRig &r) {
         r.unlockNow();
         r.session.accountBlocked();
         // Leaves the blocked screen but keeps the notice, so the sign-in screen still shows the
         // reason.
         r.session.acknowledgeBlocked();
     }, Stage::LoggedOut, "c.err.ACCOUNT_BLOCKED"},
    {"logout", [](SessionRig &r) { r.unlockNow(); r.session.logout(); }, Stage::LoggedOut, nullptr},
    {"expire while signed out does nothing", [](SessionRig &r) {
         r.startSignedOut();
         // There is no session to end, so no expiry notice may appear.
         r.session.expire();
     }, Stage::LoggedOut, nullptr},
};

TEST(SessionStages, EveryTransition)
{
    for (const Transition &t : kTransitions) {
        SCOPED_TRACE(t.name);
        // Built inside the loop, so the row before has been drained and destroyed before this one
        // starts.
        SessionRig rig;
        try {
            t.act(rig);
        } catch (const ApiError &e) {
            // A refusal that escapes an act is noted as a failure of its row, and the loop goes on
            // with the rest.
            ADD_FAILURE() << "refused: " << e.code.toStdString();
        }
        EXPECT_EQ(rig.stage(), stageCode(t.stage));
        // A row without a notice expects nullopt, so a notice left over by mistake fails it too.
        EXPECT_EQ(rig.session.notice(), t.notice ? std::optional<QString>(tr(t.notice)) : std::nullopt);
    }
}

} // namespace
} // namespace session_stages_test
