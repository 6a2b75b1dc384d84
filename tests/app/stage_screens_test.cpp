/*
 * Drives the screens shown before the main shell (login, PIN lock, two-factor code, PIN set-up,
 * staff-mode set-up, blocked account) with key presses, clicks and direct calls, while the
 * server's answers are scripted. A test brings the session to a stage, takes that stage's screen
 * from the rig and replaces a handler such as onUnlock to choose the outcome. The work is
 * asynchronous, so a test awaits the returned task or polls with waitUntil, and rig.key() tells
 * which stage is up. A Gate holds one kind of call in flight so that the busy state can be
 * examined.
 */
#include "app_rig.h"

#include "app/lock_screen.h"
#include "app/login_screen.h"
#include "app/pin_setup_screen.h"
#include "app/totp_screen.h"
#include "app/update_required_screen.h"
#include "app/zarvi_setup_screen.h"
#include "app/auth_frame.h"
#include "widgets/btn.h"
#include "widgets/fields/field_box.h"

#include <gtest/gtest.h>

namespace stage_screens_test {

using namespace orv;

namespace {

using test::AppRig;
using test::awaitTask;
using test::finished;
using test::Gate;
using test::ScriptedOrvApi;
using test::waitUntil;

// --- Login.

TEST(LoginScreen, LocalChecksSendNothingAndAPasswordOfSpacesIsSentAsTyped)
{
    AppRig rig;
    rig.start();
    auto *screen = qobject_cast<LoginScreen *>(rig.screen());
    ASSERT_NE(screen, nullptr);
    // A login of three spaces counts as missing, while the same three spaces as a password are a
    // real value and get sent further down.
    rig.type(QStringLiteral("login-login"), QStringLiteral("   "));
    awaitTask(finished(screen->submit()));
    EXPECT_EQ(screen->error(), orv::tr("c.auth.loginRequired"));
    // With the login filled in, the untouched password is the next complaint; the login is checked
    // first.
    screen->loginField()->setText(QStringLiteral("ana"));
    awaitTask(finished(screen->submit()));
    EXPECT_EQ(screen->error(), orv::tr("c.auth.passwordRequired"));
    // filter() matches substrings, so a recorded call with "login" anywhere in its text would fail
    // this.
    EXPECT_TRUE(rig.api->calls.filter(QStringLiteral("login")).isEmpty());

    QString sent;
    // The handler writes to sent by reference, so the submit is awaited while sent is still in
    // scope.
    rig.api->onLogin = [&sent](const QString &, const QString &password) {
        sent = password;
        throw ApiError(QStringLiteral("INVALID_CREDENTIALS"), QStringLiteral("Wrong login or password"), 401);
        // Never reached, but it gives the lambda its LoginResult return type; with the throw alone
        // the type would be deduced as void.
        return LoginResult();
    };
    screen->passwordField()->setText(QStringLiteral("   "));
    awaitTask(finished(screen->submit()));
    EXPECT_EQ(sent, QStringLiteral("   "));
    EXPECT_FALSE(screen->error()->isEmpty());
    // A refused sign-in keeps the typed login for another try and ends the busy state.
    EXPECT_EQ(screen->loginField()->text(), QStringLiteral("ana"));
    EXPECT_FALSE(screen->isBusy());
}

TEST(LoginScreen, EnterInTheLoginMovesOnAndEnterInThePasswordSubmits)
{
    AppRig rig;
    rig.start();
    auto *screen = qobject_cast<LoginScreen *>(rig.screen());
    rig.window->activateWindow();
    screen->loginField()->setFocus();
    QTest::keyClicks(screen->loginField(), QStringLiteral("ana"));
    QTest::keyClick(screen->loginField(), Qt::Key_Return);
    EXPECT_TRUE(rig.api->calls.filter(QStringLiteral("login")).isEmpty());
    // focusWidget() on the window names the child that setFocus was last called on, so the check
    // holds even where the platform did not activate the window.
    EXPECT_EQ(rig.window->focusWidget(), screen->passwordField());
    QTest::keyClicks(screen->passwordField(), QStringLiteral("hunter2-pass"));
    QTest::keyClick(screen->passwordField(), Qt::Key_Return);
    // A correct password leads to the PIN lock and not straight to the shell.
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-locked"; }));
}

TEST(LoginScreen, NarrowWindowShowsNoHeroAndAWideOneDoes)
{
    AppRig rig;
    rig.start();
    auto *screen = qobject_cast<LoginScreen *>(rig.screen());
    ASSERT_NE(screen->sidePanel(), nullptr);
    EXPECT_TRUE(screen->sidePanel()->isVisible());
    // At 900 pixels the side panel gives way to the small logo, and at 1280 they swap back. The
    // switch lies somewhere between; its exact width is not pinned here. drain() lets the resize
    // be handled before visibility is read.
    rig.window->resize(900, 700);
    test::drain();
    EXPECT_FALSE(screen->sidePanel()->isVisible());
    EXPECT_TRUE(rig.find(QStringLiteral("login-logo"))->isVisible());
    rig.window->resize(1280, 800);
    test::drain();
    EXPECT_TRUE(screen->sidePanel()->isVisible());
    EXPECT_FALSE(rig.find(QStringLiteral("login-logo"))->isVisible());
}

TEST(LoginScreen, ForgottenPinPrefillsTheLoginAndFocusesThePassword)
{
    AppRig rig;
    rig.unlock();
    // Locking a fully unlocked session gives the lock screen a known user, whose login must
    // survive the sign-out that a forgotten PIN causes.
    rig.session().lock();
    test::drain();
    rig.click(QStringLiteral("lock-forgot"));
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-loggedOut"; }));
    auto *screen = qobject_cast<LoginScreen *>(rig.screen());
    EXPECT_EQ(screen->loginField()->text(), QStringLiteral("ana"));
    // Focus is polled, unlike the text above, because it may arrive after the stage has already
    // changed.
    ASSERT_TRUE(waitUntil([&] { return rig.window->focusWidget() == screen->passwordField(); }));
    auto *notice = rig.find(QStringLiteral("login-notice"));
    ASSERT_NE(notice, nullptr);
}

TEST(LoginScreen, DemoHintOnlyInDemoMode)
{
    AppRig rig;
    rig.start();
    // find() returns hidden widgets too, as the login-logo check shows, so null means the hint was
    // not created at all.
    EXPECT_EQ(rig.find(QStringLiteral("login-demo-hint")), nullptr);
}

// --- Lock.

struct LockRig : AppRig
{
    // With the default answers signIn() stops at the PIN lock. If a changed script led to another
    // stage, the cast would give null, which is why the first test asserts view.
    LockRig()
    {
        signIn();
        view = qobject_cast<LockScreen *>(this->screen());
    }
    // The keyboard's way in: keys go to the hidden input, while tests of the pad click its buttons
    // by name.
    void typePin(const QString &pin) { QTest::keyClicks(view->hiddenInput(), pin); }
    // Not owned by the rig; tests stop using it once the key shows that another stage has taken
    // over.
    LockScreen *view = nullptr;
};

TEST(LockScreen, SixthDigitSubmitsFromThePadAndEnterWithFewerDoesNothing)
{
    LockRig rig;
    ASSERT_NE(rig.view, nullptr);
    for (const char *d : {"2", "5", "8", "0", "1"})
        rig.click(QStringLiteral("lock-key-") + QString::fromLatin1(d));
    EXPECT_EQ(rig.view->pin(), QStringLiteral("25801"));
    QTest::keyClick(rig.view->hiddenInput(), Qt::Key_Return);
    // Lets a submit that Enter might have started reach the call list, so that the empty list
    // below means something.
    test::drain();
    EXPECT_TRUE(rig.api->calls.filter(QStringLiteral("unlock")).isEmpty());
    // The sixth digit completes 258013 and sends it without Enter.
    rig.click(QStringLiteral("lock-key-3"));
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"shell"; }));
}

TEST(LockScreen, WrongPinShowsTheAttemptsLeftOrTheTextWithoutACount)
{
    LockRig rig;
    // Captured by reference, so resetting it later turns the same handler into a server that gives
    // no count.
    std::optional<qint64> left = 2;
    rig.api->onUnlock = [&left](const QString &, const std::optional<QString> &) {
        UnlockResult r(UnlockOutcome::WrongPin);
        r.attemptsLeft = left;
        return r;
    };
    rig.typePin(QStringLiteral("111222"));
    ASSERT_TRUE(waitUntil([&] { return rig.view->error().has_value(); }));
    EXPECT_EQ(rig.view->statusText(), orv::tr("lock.wrong", {{QStringLiteral("left"), QStringLiteral("2")}}));
    // A wrong PIN empties both the pin and the hidden input. If either kept its digits, the next
    // attempt would not start from zero.
    EXPECT_TRUE(rig.view->pin().isEmpty());
    EXPECT_TRUE(rig.view->hiddenInput()->text().isEmpty());
    left.reset();
    rig.typePin(QStringLiteral("111223"));
    // The first attempt already showed an error, so this waits for the exact new text with the
    // check finished and not just for some error.
    ASSERT_TRUE(waitUntil([&] { return !rig.view->isChecking() && rig.view->statusText() == orv::tr("lock.wrongNoCount"); }));
}

TEST(LockScreen, BlockCountsDownSecondBySecondAndThenThePadWorksAgain)
{
    LockRig rig;
    rig.api->onUnlock = [&rig](const QString &, const std::optional<QString> &) {
        UnlockResult r(UnlockOutcome::Blocked);
        // The end is taken from the rig's clock, the one the test moves by hand: 75 seconds ahead
        // reads as 01:15.
        r.blockedUntil = rig.clock.now().addSecs(75);
        return r;
    };
    rig.typePin(QStringLiteral("999888"));
    ASSERT_TRUE(waitUntil([&] { return rig.view->isBlocked() && !rig.view->isChecking(); }));
    EXPECT_EQ(rig.view->statusText(), orv::tr("lock.blocked", {{QStringLiteral("time"), QStringLiteral("01:15")}}));
    rig.clock.advanceMs(1000);
    // No real second passes. The clock is moved and tick() called directly, which leaves 75 - 1 =
    // 74 seconds, or 01:14.
    rig.view->tick();
    EXPECT_EQ(rig.view->statusText(), orv::tr("lock.blocked", {{QStringLiteral("time"), QStringLiteral("01:14")}}));
    EXPECT_FALSE(rig.find(QStringLiteral("lock-key-5"))->isEnabled());
    // While blocked, neither the pad nor the keyboard may leave a digit behind; otherwise it would
    // count towards the next PIN.
    rig.click(QStringLiteral("lock-key-5"));
    rig.typePin(QStringLiteral("5"));
    EXPECT_TRUE(rig.view->pin().isEmpty());
    EXPECT_TRUE(rig.view->hiddenInput()->text().isEmpty());
    // 1 + 74 seconds is exactly blockedUntil, so the block must end at that instant and not one
    // tick later.
    rig.clock.advanceMs(74 * 1000);
    rig.view->tick();
    EXPECT_FALSE(rig.view->isBlocked());
    EXPECT_TRUE(rig.view->statusText().isEmpty());
    EXPECT_TRUE(rig.find(QStringLiteral("lock-key-5"))->isEnabled());
    // The timer is not tied to the block: it still runs after the block is over.
    EXPECT_TRUE(rig.view->tickTimer()->isActive());
}

TEST(LockScreen, CountdownTextPadsMinutesAndKeepsLongBlocks)
{
    EXPECT_EQ(LockScreen::countdownText(75), QStringLiteral("01:15"));
    EXPECT_EQ(LockScreen::countdownText(5), QStringLiteral("00:05"));
    // Minutes are not folded into hours: 6001 seconds are 100 minutes and 1 second.
    EXPECT_EQ(LockScreen::countdownText(100 * 60 + 1), QStringLiteral("100:01"));
    // A time already past is shown as zero, never as a negative count.
    EXPECT_EQ(LockScreen::countdownText(-3), QStringLiteral("00:00"));
}

TEST(LockScreen, BlockWithoutAnEndLastsFifteenMinutes)
{
    LockRig rig;
    // blockedUntil stays unset, so an end fifteen minutes ahead is filled in. The text reads
    // exactly 15:00 because the test does not move the clock.
    rig.api->onUnlock = [](const QString &, const std::optional<QString> &) { return UnlockResult(UnlockOutcome::Blocked); };
    rig.typePin(QStringLiteral("999888"));
    ASSERT_TRUE(waitUntil([&] { return rig.view->isBlocked() && !rig.view->isChecking(); }));
    EXPECT_EQ(rig.view->statusText(), orv::tr("lock.blocked", {{QStringLiteral("time"), QStringLiteral("15:00")}}));
}

TEST(LockScreen, DigitsTypedWhileCheckingAreUndone)
{
    LockRig rig;
    Gate gate;
    // The api keeps a pointer to the gate, so the gate has to stay alive until the held call has
    // gone through.
    rig.api->gates[QStringLiteral("unlock")] = &gate;
    rig.typePin(QStringLiteral("258013"));
    ASSERT_TRUE(waitUntil([&] { return rig.view->isChecking(); }));
    EXPECT_EQ(rig.view->statusText(), orv::tr("lock.checking"));
    // Changes the field behind the screen's back during the check. The next key must bring back
    // the six digits that were sent, not leave a lone 7.
    rig.view->hiddenInput()->clear();
    rig.typePin(QStringLiteral("7"));
    EXPECT_EQ(rig.view->hiddenInput()->text(), QStringLiteral("258013"));
    // The pad's back key is ignored as well, so the pin shown stays the pin being checked.
    rig.click(QStringLiteral("lock-key-back"));
    EXPECT_EQ(rig.view->pin(), QStringLiteral("258013"));
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"shell"; }));
}

TEST(LockScreen, OfflineStaysUntilTheNextDigitAndRevokedDeviceShowsItsText)
{
    LockRig rig;
    rig.api->onUnlock = [](const QString &, const std::optional<QString> &) { return UnlockResult(UnlockOutcome::Offline); };
    rig.typePin(QStringLiteral("258013"));
    ASSERT_TRUE(waitUntil([&] { return rig.view->error().has_value(); }));
    EXPECT_EQ(rig.view->statusText(), orv::tr("lock.offline"));
    // The first digit of a new attempt removes the offline text and already counts as part of the
    // new PIN.
    rig.click(QStringLiteral("lock-key-1"));
    EXPECT_FALSE(rig.view->error().has_value());

    rig.api->onUnlock = [](const QString &, const std::optional<QString> &) { return UnlockResult(UnlockOutcome::DeviceProblem); };
    // Five digits are enough here: with the 1 from the pad they make 123456, and the sixth one
    // submits.
    rig.typePin(QStringLiteral("23456"));
    ASSERT_TRUE(waitUntil([&] { return rig.view->error().has_value(); }));
    EXPECT_EQ(rig.view->statusText(), orv::tr("c.err.DEVICE_REVOKED"));
}

TEST(LockScreen, OtherUserSignsOut)
{
    LockRig rig;
    // Leaving for another user needs no PIN; the session goes back to signed out.
    rig.click(QStringLiteral("lock-other"));
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-loggedOut"; }));
}

// --- Two-factor.

struct TotpRig : AppRig
{
    TotpRig()
    {
        start();
        // Set before the login below, so that the answer demands a second factor and the session
        // stops at the code stage with a challenge.
        api->onLogin = [](const QString &, const QString &) {
            LoginResult r;
            r.twoFactorRequired = true;
            r.challenge = QStringLiteral("ch-1");
            return r;
        };
        awaitTask(finished(session().login(QStringLiteral("ana"), QStringLiteral("hunter2-pass"))));
        // Lets the window switch to the new stage before screen() is read.
        test::drain();
        view = qobject_cast<TotpScreen *>(this->screen());
    }
    TotpScreen *view = nullptr;
};

TEST(TotpScreen, SixthDigitSubmitsAndFewerDoNothing)
{
    TotpRig rig;
    ASSERT_EQ(rig.key(), QStringLiteral("auth-twoFactor"));
    ASSERT_NE(rig.view, nullptr);
    QString code;
    rig.api->onVerifyTwoFactor = [&code](const QString &, const QString &c) {
        code = c;
        LoginResult r;
        r.token = QStringLiteral("tok-2fa");
        r.user = ScriptedOrvApi::defaultUser();
        return r;
    };
    // Five digits are not sent even when the button is clicked; the drain gives a wrongly started
    // call time to be recorded.
    QTest::keyClicks(rig.view->codeField(), QStringLiteral("12345"));
    rig.click(QStringLiteral("totp-submit"));
    test::drain();
    EXPECT_TRUE(rig.api->calls.filter(QStringLiteral("verifyTwoFactor")).isEmpty());
    QTest::keyClicks(rig.view->codeField(), QStringLiteral("6"));
    // A verified code ends where a plain password does, at the PIN lock.
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-locked"; }));
    EXPECT_EQ(code, QStringLiteral("123456"));
}

TEST(TotpScreen, WrongCodeShowsTheServersMessageAndBackWorksWhileVerifying)
{
    TotpRig rig;
    rig.api->onVerifyTwoFactor = [](const QString &, const QString &) -> LoginResult {
        throw ApiError(QStringLiteral("TOTP_INVALID"), QStringLiteral("Wrong code"), 401);
    };
    // Setting six digits as text submits too, so a whole code placed at once needs neither key
    // presses nor the button.
    rig.view->codeField()->setText(QStringLiteral("000000"));
    ASSERT_TRUE(waitUntil([&] { return rig.view->error().has_value(); }));
    // Unlike the PIN on the lock screen, a wrong code stays in the field.
    EXPECT_EQ(rig.view->codeField()->text(), QStringLiteral("000000"));

    Gate gate;
    rig.api->gates[QStringLiteral("verifyTwoFactor")] = &gate;
    rig.view->codeField()->setText(QStringLiteral("111111"));
    ASSERT_TRUE(waitUntil([&] { return rig.view->isBusy(); }));
    rig.click(QStringLiteral("totp-back"));
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-loggedOut"; }));
    // The answer is released after its screen has been left, so it arrives late; draining lets it
    // run while the gate and the rig still exist.
    gate.open();
    test::drain();
}

// --- PIN set-up.

struct PinRig : AppRig
{
    // Builds the two ways into PIN set-up. A fresh sign-in has just taken the password, so the
    // form does not ask for it; a session restored from storage has none, so the form shows a
    // password field.
    explicit PinRig(bool afterStoredSession = false)
    {
        // Registration and capabilities both say that no PIN is set, so the two answers agree.
        api->onRegisterDevice = [] {
            Device d;
            d.pinSet = false;
            return d;
        };
        api->onCapabilities = [] {
            Capabilities c = ScriptedOrvApi::defaultCaps();
            c.pinSet = false;
            return c;
        };
        if (afterStoredSession) {
            // values() hands out a const map, so the cast is what allows seeding it. This happens
            // before start() so that the program begins with the session already stored.
            auto &values = const_cast<std::map<QString, QString> &>(memory->values());
            values[QStringLiteral("orv.device_uid")] = QStringLiteral("uid-1");
            values[QStringLiteral("orv.token")] = QStringLiteral("tok-stored");
            values[QStringLiteral("orv.user")] = QString::fromStdString(ScriptedOrvApi::defaultUser().toJson().dump());
            // A stored session on a device without a PIN: the unlock finds none.
            api->onUnlock = [](const QString &, const std::optional<QString> &) { return UnlockResult(UnlockOutcome::NeedsPin); };
            start();
            // The PIN's value does not matter, as the handler answers NeedsPin to whatever it is
            // given.
            awaitTask(session().unlock(QStringLiteral("258013")));
            test::drain();
        } else {
            signIn();
        }
        view = qobject_cast<PinSetupScreen *>(this->screen());
    }
    QString under(const char *field) const
    {
        // fieldErrors() has to return a reference for this to work: an iterator from one copy
        // could not be compared with the end() of another.
        const auto it = view->fieldErrors().find(QString::fromLatin1(field));
        return it == view->fieldErrors().end() ? QStringLiteral("<none>") : it->second;
    }
    PinSetupScreen *view = nullptr;
};

TEST(PinSetupScreen, LocalChecksPutTheirMessagesUnderTheFields)
{
    PinRig rig;
    ASSERT_EQ(rig.key(), QStringLiteral("auth-pinSetup"));
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(rig.view->passwordField(), nullptr);
    struct Case
    {
        const char *pin;
        const char *repeat;
        // Translation keys of the expected messages; null means that no message may appear under
        // that field.
        const char *pinError;
        const char *repeatError;
    };
    // The two fields are judged separately. 123456 is well formed but weak and also differs from
    // its repeat, so both messages show; 582014 against 582041 is a good PIN with only the repeat
    // wrong.
    const Case cases[] = {
        {"12345", "12345", "pin.setup.format", nullptr},
        {"111111", "111111", "pin.setup.weak", nullptr},
        {"123456", "654321", "pin.setup.weak", "pin.setup.mismatch"},
        {"12a45", "582014", "pin.setup.format", "pin.setup.mismatch"},
        {"582014", "582041", nullptr, "pin.setup.mismatch"},
    };
    // The cases share one screen, so a submit must also drop old messages: the last case expects
    // nothing under the PIN, where the case before it had a format error.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pin);
        rig.view->pinField()->setText(QString::fromLatin1(c.pin));
        rig.view->repeatField()->setText(QString::fromLatin1(c.repeat));
        awaitTask(finished(rig.view->submit()));
        EXPECT_EQ(rig.under("pin"), c.pinError ? orv::tr(c.pinError) : QStringLiteral("<none>"));
        EXPECT_EQ(rig.under("pin_confirmation"), c.repeatError ? orv::tr(c.repeatError) : QStringLiteral("<none>"));
    }
    EXPECT_TRUE(rig.api->calls.filter(QStringLiteral("setPin")).isEmpty());
}

TEST(PinSetupScreen, WithoutAKeptPasswordAllThreeMessagesCanShow)
{
    PinRig rig(true);
    ASSERT_EQ(rig.key(), QStringLiteral("auth-pinSetup"));
    ASSERT_NE(rig.view->passwordField(), nullptr);
    rig.view->pinField()->setText(QStringLiteral("12345"));
    // The repeat is too short as well, but it is only compared with the PIN, so it reports a
    // mismatch and not a format error.
    rig.view->repeatField()->setText(QStringLiteral("1234"));
    awaitTask(finished(rig.view->submit()));
    EXPECT_EQ(rig.under("pin"), orv::tr("pin.setup.format"));
    EXPECT_EQ(rig.under("pin_confirmation"), orv::tr("pin.setup.mismatch"));
    EXPECT_EQ(rig.under("current_password"), orv::tr("c.auth.currentPasswordRequired"));
}

TEST(PinSetupScreen, ServerFieldErrorsGoUnderTheirFieldsAndUnknownFieldsOnlyToTheLine)
{
    PinRig rig;
    rig.api->onSetPin = [](const QString &, const QString &, const QString &) {
        FieldErrors fields;
        // Two messages for one field, of which the form shows the first.
        fields.insert(QStringLiteral("pin"), QStringList{QStringLiteral("Used before"), QStringLiteral("second")});
        fields.insert(QStringLiteral("device_uid"), QStringList{QStringLiteral("Unknown device")});
        throw ApiError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Check the fields"), 422, Json(), fields);
    };
    rig.view->pinField()->setText(QStringLiteral("582014"));
    rig.view->repeatField()->setText(QStringLiteral("582014"));
    QTest::keyClick(rig.view->repeatField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return rig.view->error().has_value() && !rig.view->isBusy(); }));
    EXPECT_EQ(rig.under("pin"), QStringLiteral("Used before"));
    // The form has no device_uid field, so that error gets no entry and the PIN's is the only one.
    EXPECT_EQ(rig.view->fieldErrors().size(), 1u);
    EXPECT_EQ(rig.key(), QStringLiteral("auth-pinSetup"));
}

TEST(PinSetupScreen, AcceptedPinUnlocks)
{
    PinRig rig;
    rig.view->pinField()->setText(QStringLiteral("582014"));
    rig.view->repeatField()->setText(QStringLiteral("582014"));
    rig.click(QStringLiteral("pin-submit"));
    // The new PIN opens the shell directly, without being typed again on the lock screen.
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"shell"; }));
}

// --- Staff-mode set-up, blocked account, update required.

TEST(ZarviSetupScreen, ChecklistFollowsTheModeAndRecheckRunsOnce)
{
    AppRig rig;
    rig.api->onCapabilities = [] {
        Capabilities c = ScriptedOrvApi::defaultCaps();
        c.security.pinMode = QStringLiteral("zarvi");
        c.pinSet = false;
        return c;
    };
    rig.api->onUnlock = [](const QString &, const std::optional<QString> &) { return UnlockResult(UnlockOutcome::NeedsPin); };
    rig.signIn();
    // signIn() may stop at the lock or already be in set-up. From the lock, an unlock answered
    // with NeedsPin leads on to set-up.
    if (rig.stage() == SessionStage::Locked) {
        awaitTask(rig.session().unlock(QStringLiteral("258013")));
        test::drain();
    }
    ASSERT_EQ(rig.key(), QStringLiteral("auth-zarviSetup"));
    EXPECT_TRUE(rig.find(QStringLiteral("zarvi-item-pin"))->isVisible());
    // Only what the mode asks for is shown; the face item exists but stays hidden.
    EXPECT_FALSE(rig.find(QStringLiteral("zarvi-item-face"))->isVisible());
    auto *screen = qobject_cast<ZarviSetupScreen *>(rig.screen());
    Gate gate;
    rig.api->gates[QStringLiteral("capabilities")] = &gate;
    // Signing in has already fetched the capabilities, so the recheck is counted from here.
    const int before = int(rig.api->calls.filter(QStringLiteral("capabilities")).size());
    rig.click(QStringLiteral("zarvi-recheck"));
    // The first recheck is still held by the gate, so this second click must not send another
    // request.
    rig.click(QStringLiteral("zarvi-recheck"));
    EXPECT_TRUE(screen->isChecking());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !screen->isChecking(); }));
    EXPECT_EQ(int(rig.api->calls.filter(QStringLiteral("capabilities")).size()), before + 1);
    // The recheck got the same answer, without a PIN, so the screen says the set-up is still
    // incomplete.
    EXPECT_TRUE(screen->stillMissing());
    EXPECT_EQ(rig.find<ErrorLine>(QStringLiteral("auth-error"))->text(), orv::tr("acc.zarvi.still"));
}

TEST(AccountBlockedScreen, ToLoginCarriesTheBlockedNotice)
{
    AppRig rig;
    rig.unlock();
    rig.session().accountBlocked();
    test::drain();
    ASSERT_EQ(rig.key(), QStringLiteral("auth-blocked"));
    rig.click(QStringLiteral("blocked-to-login"));
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-loggedOut"; }));
    // The reason outlives the change of stage: the session carries it to the login screen, which
    // shows it as a notice.
    EXPECT_EQ(rig.session().notice(), orv::tr("c.err.ACCOUNT_BLOCKED"));
    EXPECT_NE(rig.find(QStringLiteral("login-notice")), nullptr);
}

} // namespace
} // namespace stage_screens_test
