// Sign-in with its lock-out, the two special logins and the second factor, devices, the PIN with
// its strength rule and re-authentication window, unlock outcomes, lock and sessions.
#include "api/models/session.h"
#include "demo_fixture.h"

namespace session_test {

using namespace orv;
using namespace orv::test;

namespace {

// The tests that unlock with uid follow one order: sign in, register the device, set a PIN,
// unlock. The fixture does none of these itself, so a test can stop at any step and check the
// answer there.
class DemoSession : public DemoTest
{
protected:
    const QString uid = QStringLiteral("pc-1");

    // Each call counts towards the lock-out, so the number and order of calls in a test matter.
    ApiError wrongPassword(const QString &login = QStringLiteral("zevardor"))
    {
        return refusal(api.login(login, QStringLiteral("wrong"), QStringLiteral("PC")));
    }

    void registerThisPc()
    {
        awaitTask(
            api.registerDevice(QStringLiteral("9.9"), uid, QStringLiteral("PC-1"), QStringLiteral("mac")));
    }
    // The PIN is passed as its own confirmation, so it cannot fail as a mismatch. The device must
    // be registered, and changing an existing PIN also needs a recent sign-in or an unlocked
    // session.
    void setPin(const QString &pin)
    {
        awaitTask(finished(api.setPin(QStringLiteral("lark"), uid, pin, pin)));
    }
    // Not a plain query: a wrong PIN uses up an attempt, and a right one leaves its ticket in the
    // api.
    UnlockResult unlock(const QString &pin) { return awaitTask(api.unlock(uid, pin, std::nullopt)); }
};

} // namespace

TEST_F(DemoSession, PasswordSignIn)
{
    // A ticket is planted first, so that the check below can see the sign-in remove it.
    api.setUnlockTicket(QStringLiteral("old"));
    // The spaces around the login are ignored. The token then lasts 43200 s, which is 12 hours on
    // the test clock.
    const LoginResult r = signIn(QStringLiteral(" direktor "));
    EXPECT_EQ(r.token, u"fake-pass1");
    EXPECT_EQ(r.expiresAt, clock.now().addSecs(43200));
    ASSERT_TRUE(r.user);
    EXPECT_EQ(r.user->id, 1);
    EXPECT_EQ(r.user->roles, QStringList{QStringLiteral("director")});
    EXPECT_FALSE(r.twoFactorRequired);
    EXPECT_FALSE(api.unlockTicket()) << "a new sign-in must unlock again";
    EXPECT_EQ(frame().lastAuthAt, clock.now());

    const ApiError e = wrongPassword();
    EXPECT_EQ(e.code, u"INVALID_CREDENTIALS");
    EXPECT_EQ(e.status, 401);
    EXPECT_EQ(e.message, u"Login yoki parol notoʻgʻri");
    EXPECT_EQ(refusal(api.login(QStringLiteral("direktor"), QStringLiteral("Lark"), {})).code,
              u"INVALID_CREDENTIALS")
        << "case counts";
}

TEST_F(DemoSession, FiveWrongPasswordsLockTheUserOut)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(wrongPassword().code, u"INVALID_CREDENTIALS");
    signIn(QStringLiteral("zevardor")); // the right one clears the count
    // With the four before, that makes eight misses and still no lock: only misses since the last
    // good sign-in count.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(wrongPassword().code, u"INVALID_CREDENTIALS");

    // The fifth miss in a row is itself answered with the lock, not with one more
    // INVALID_CREDENTIALS.
    const ApiError locked = wrongPassword();
    EXPECT_EQ(locked.code, u"ACCOUNT_LOCKED");
    EXPECT_EQ(locked.status, 423);
    EXPECT_EQ(locked.message, u"Parol 5 marta notoʻgʻri kiritildi — 10:45 gacha kuting");
    // The moment the lock ends, whichever clock the text is written on.
    EXPECT_EQ(QDateTime::fromString(QString::fromStdString(locked.details["blocked_until"].get<std::string>()),
                                    Qt::ISODateWithMs),
              demoMorning().addSecs(15 * 60));

    // The lock lasts 900 s: at 899 s it still holds, and one second later it is over.
    clock.advanceMs(899 * 1000);
    EXPECT_EQ(refusal(api.login(QStringLiteral("zevardor"), QStringLiteral("lark"), {})).code,
              u"ACCOUNT_LOCKED")
        << "even the right password while locked";
    clock.advanceMs(1000);
    EXPECT_TRUE(signIn(QStringLiteral("zevardor")).token) << "the lock ends by time";
}

TEST_F(DemoSession, UnknownAndSpecialLoginsCountOnTheAccountant)
{
    // Four different logins add to one count, and the fifth miss locks. Kassir with a capital is
    // not the user kassir, so it counts here as an unknown login too.
    wrongPassword(QStringLiteral("nobody"));
    wrongPassword(QStringLiteral("totp"));
    wrongPassword(QStringLiteral("totpsetup"));
    wrongPassword(QStringLiteral("zevardor"));
    EXPECT_EQ(wrongPassword(QStringLiteral("Kassir")).code, u"ACCOUNT_LOCKED");
    EXPECT_EQ(wrongPassword(QStringLiteral("kassir")).code, u"INVALID_CREDENTIALS")
        << "other users are not locked";
}

TEST_F(DemoSession, SecondFactor)
{
    // Someone else signs in first, so that user 508 can be seen to stay current while the
    // challenge is open.
    signIn(QStringLiteral("kassir"));
    const LoginResult challenge = signIn(QStringLiteral("totp"));
    EXPECT_TRUE(challenge.twoFactorRequired);
    EXPECT_EQ(challenge.challenge, u"qz-vafo");
    EXPECT_FALSE(challenge.token);
    EXPECT_FALSE(challenge.user);
    EXPECT_EQ(frame().currentUserId, 508) << "the user stays until the second factor";

    // Seven wrong codes are more than the five misses that lock a password, yet the right code is
    // still accepted afterwards.
    for (int i = 0; i < 7; ++i) {
        const ApiError e = refusal(api.verifyTwoFactor(QStringLiteral("qz-vafo"), QStringLiteral("000000")));
        EXPECT_EQ(e.code, u"INVALID_2FA_CODE");
        EXPECT_EQ(e.status, 409);
        EXPECT_EQ(e.message, u"Kod notoʻgʻri");
    }
    // The challenge text is not compared, only the code decides. Unlike a password sign-in, the
    // result has no expiry time.
    const LoginResult r =
        awaitTask(api.verifyTwoFactor(QStringLiteral("any challenge"), QStringLiteral("580317")));
    EXPECT_EQ(r.token, u"fake-pass1-2fx");
    EXPECT_FALSE(r.expiresAt);
    EXPECT_EQ(r.user->id, 501);
    EXPECT_EQ(frame().currentUserId, 501);
}

TEST_F(DemoSession, ForcedAuthenticatorSetUp)
{
    // Set-up is not a finished sign-in: it gives a ticket for 900 s but no token, so the unlock
    // ticket planted here must survive and lastAuthAt must stay empty.
    api.setUnlockTicket(QStringLiteral("kept"));
    const LoginResult r = signIn(QStringLiteral("totpsetup"));
    EXPECT_TRUE(r.totpSetupRequired);
    EXPECT_EQ(r.setupTicket, u"prep-voucher-lamb");
    EXPECT_EQ(r.setupExpiresAt, clock.now().addSecs(900));
    EXPECT_FALSE(r.token);
    EXPECT_EQ(r.user->id, 501);
    EXPECT_TRUE(frame().pack.forcedSetup);
    EXPECT_EQ(api.unlockTicket(), u"kept");
    EXPECT_FALSE(frame().lastAuthAt);
}

TEST_F(DemoSession, LogoutClearsTheRequestState)
{
    signIn(QStringLiteral("kassir"));
    api.setUnlockTicket(QStringLiteral("t"));
    awaitTask(finished(api.logout()));
    EXPECT_FALSE(api.token());
    EXPECT_FALSE(api.unlockTicket());
    // Logout drops the token and the ticket, but the books still hold the last user as current.
    EXPECT_EQ(frame().currentUserId, 508);
}

TEST_F(DemoSession, UnlockOutcomes)
{
    signIn(QStringLiteral("zevardor"));
    EXPECT_EQ(unlock(QStringLiteral("123456")).outcome, UnlockOutcome::DeviceProblem);
    // The device is looked at before the PIN, so a one-digit PIN gets the same answer as a full
    // one.
    EXPECT_EQ(*unlock(QStringLiteral("1")).message, u"Bu kompyuter roʻyxatdan oʻtmagan. Qaytadan kiring.");
    registerThisPc();
    EXPECT_EQ(unlock(QStringLiteral("123456")).outcome, UnlockOutcome::NeedsPin);
    setPin(QStringLiteral("284719"));

    // Attempts left go 4, 3, 2, 1. The fifth miss reports a block of 900 s instead of a zero.
    for (qint64 left = 4; left >= 1; --left) {
        const UnlockResult r = unlock(QStringLiteral("000000"));
        EXPECT_EQ(r.outcome, UnlockOutcome::WrongPin);
        EXPECT_EQ(r.attemptsLeft, left);
        EXPECT_TRUE(r.faceEnrolled);
    }
    const UnlockResult blocked = unlock(QStringLiteral("000000"));
    EXPECT_EQ(blocked.outcome, UnlockOutcome::Blocked);
    EXPECT_EQ(blocked.blockedUntil, clock.now().addSecs(900));
    EXPECT_EQ(unlock(QStringLiteral("284719")).outcome, UnlockOutcome::Blocked) << "even the right PIN";

    clock.advanceMs(901 * 1000);
    EXPECT_EQ(unlock(QStringLiteral("000000")).attemptsLeft, 4) << "after the block the count starts again";
    const UnlockResult ok = unlock(QStringLiteral("284719"));
    EXPECT_EQ(ok.outcome, UnlockOutcome::Ok);
    EXPECT_EQ(ok.ttlSeconds, 300);
    EXPECT_EQ(ok.expiresAt, clock.now().addSecs(300));
    ASSERT_TRUE(ok.unlockTicket);
    EXPECT_TRUE(ok.unlockTicket->startsWith(u"ticket-"));
    // The call stores the ticket in the api itself, so the caller need not pass it on.
    EXPECT_EQ(api.unlockTicket(), ok.unlockTicket);

    awaitTask(finished(api.lock()));
    EXPECT_FALSE(api.unlockTicket());
    EXPECT_EQ(awaitTask(api.extendUnlock()), clock.now().addSecs(300)) << "also without a ticket";
}

TEST_F(DemoSession, SeededDevices)
{
    signIn(QStringLiteral("zevardor"));
    awaitTask(api.devices()); // seeds the table
    const UnlockResult laptop =
        awaitTask(api.unlock(QStringLiteral("seed-orv-2"), QStringLiteral("357914"), std::nullopt));
    EXPECT_EQ(laptop.outcome, UnlockOutcome::Blocked) << "blocked for nine minutes after seeding";
    // The same device and PIN unlock below for the cashier, so it is the owner that is refused
    // here, not the PIN.
    EXPECT_EQ(
        awaitTask(api.unlock(QStringLiteral("seed-kassa-1"), QStringLiteral("264815"), std::nullopt)).outcome,
        UnlockOutcome::DeviceProblem)
        << "another user's device counts as none";

    signIn(QStringLiteral("kassir"));
    const UnlockResult revoked =
        awaitTask(api.unlock(QStringLiteral("seed-old-1"), QStringLiteral("641508"), std::nullopt));
    EXPECT_EQ(revoked.outcome, UnlockOutcome::DeviceProblem);
    EXPECT_EQ(revoked.message, u"Bu kompyuterga kirish bekor qilingan. Administratorga murojaat qiling.");
    EXPECT_EQ(
        awaitTask(api.unlock(QStringLiteral("seed-kassa-1"), QStringLiteral("264815"), std::nullopt)).outcome,
        UnlockOutcome::Ok);
    // A revoked device cannot come back by registering its uid again.
    const ApiError e = refusal(api.registerDevice(QStringLiteral("1"), QStringLiteral("seed-old-1"),
                                                  QStringLiteral("x"), QStringLiteral("x")));
    EXPECT_EQ(e.code, u"DEVICE_REVOKED");
    EXPECT_EQ(e.status, 403);
}

TEST_F(DemoSession, RegisterDeviceKeepsTheClientsOwnVersion)
{
    signIn(QStringLiteral("kassir"));
    awaitTask(api.devices());
    const Device first = awaitTask(
        api.registerDevice(QStringLiteral("0.1"), uid, QStringLiteral("A"), QStringLiteral("linux")));
    EXPECT_EQ(first.id, 15);
    EXPECT_EQ(first.platform, u"linux") << "the platform the client reported";
    EXPECT_EQ(first.appVersion, u"1.4.32+45");
    EXPECT_FALSE(first.pinSet);
    // The uid identifies the device: registering it again keeps id 15 and replaces the name,
    // adding no second row.
    const Device again =
        awaitTask(api.registerDevice(QStringLiteral("0.1"), uid, QStringLiteral("B"), QStringLiteral("x")));
    EXPECT_EQ(again.id, 15);
    EXPECT_EQ(again.name, u"B");

    const std::vector<Device> mine = awaitTask(api.devices());
    ASSERT_EQ(mine.size(), 3u); // two seeded cashier computers and this one
    for (const Device &d : mine)
        EXPECT_FALSE(d.user) << "the user view has no owner";
}

TEST_F(DemoSession, PinChecksInOrder)
{
    signIn(QStringLiteral("zevardor"));
    EXPECT_EQ(
        refusalOf(api.setPin(QStringLiteral("lark"), uid, QStringLiteral("284719"), QStringLiteral("284719")))
            .code,
        u"DEVICE_NOT_REGISTERED");
    registerThisPc();

    // The two PINs are too short and also differ, yet the wrong password is reported: it is
    // checked before either of them.
    const ApiError wrong =
        refusalOf(api.setPin(QStringLiteral("nope"), uid, QStringLiteral("1"), QStringLiteral("2")));
    EXPECT_EQ(wrong.code, u"CURRENT_PASSWORD_WRONG");
    EXPECT_EQ(wrong.status, 422);
    EXPECT_EQ(fieldErrors(wrong, QStringLiteral("current_password")),
              QStringList{QStringLiteral("Joriy parol notoʻgʻri")});

    const ApiError mismatch = refusalOf(
        api.setPin(QStringLiteral("lark"), uid, QStringLiteral("284719"), QStringLiteral("284718")));
    EXPECT_EQ(mismatch.code, u"PIN_MISMATCH");
    EXPECT_EQ(fieldErrors(mismatch, QStringLiteral("pin_confirmation")),
              QStringList{QStringLiteral("PINlar bir xil emas")});

    // One digit repeated, runs up and down, five and seven digits, a letter, and 123456 in
    // Arabic-Indic digits, which is why the text is read as UTF-8.
    for (const char *weak :
         {"111111", "012345", "456789", "987654", "543210", "12345", "1234567", "12a456", "١٢٣٤٥٦"}) {
        const QString pin = QString::fromUtf8(weak);
        const ApiError e = refusalOf(api.setPin(QStringLiteral("lark"), uid, pin, pin));
        EXPECT_EQ(e.code, u"PIN_TOO_WEAK") << weak;
        EXPECT_EQ(e.message, u"Juda oddiy PIN — boshqasini tanlang");
        EXPECT_EQ(fieldErrors(e, QStringLiteral("pin")), QStringList{QStringLiteral("Juda oddiy PIN")});
    }
    // A run does not wrap past the end: 890123 steps from 9 to 0 and 210987 from 0 to 9, so both
    // pass, as do repeated pairs.
    for (const char *fine : {"890123", "210987", "112233"})
        setPin(QString::fromLatin1(fine));
}

TEST_F(DemoSession, ChangingAPinNeedsARecentSignInWhileLocked)
{
    signIn(QStringLiteral("zevardor"));
    registerThisPc();
    setPin(QStringLiteral("284719")); // a first PIN needs no recent sign-in
    clock.advanceMs(900 * 1000);
    // This change does not renew the window: one second later, 901 s after the sign-in, the next
    // change is refused.
    setPin(QStringLiteral("385720")); // exactly 900 s is still inside
    clock.advanceMs(1000);
    const ApiError e = refusalOf(
        api.setPin(QStringLiteral("lark"), uid, QStringLiteral("496831"), QStringLiteral("496831")));
    EXPECT_EQ(e.code, u"REAUTH_REQUIRED");
    EXPECT_EQ(e.status, 409);

    // The old PIN still works, so the refused change left it in place. The ticket from this unlock
    // now stands in for a recent sign-in.
    ASSERT_EQ(unlock(QStringLiteral("385720")).outcome, UnlockOutcome::Ok);
    setPin(QStringLiteral("496831")); // an unlocked session may
    EXPECT_FALSE(api.unlockTicket()) << "a new PIN locks";
    EXPECT_EQ(unlock(QStringLiteral("496831")).outcome, UnlockOutcome::Ok);
}

TEST_F(DemoSession, SetPinLiftsABlockAndCountsWrongPasswords)
{
    signIn(QStringLiteral("zevardor"));
    registerThisPc();
    setPin(QStringLiteral("284719"));
    // Five misses block the device. The clock does not move before the unlock below, so it is the
    // new PIN that ends the block, not time.
    for (int i = 0; i < 5; ++i)
        unlock(QStringLiteral("000000"));
    setPin(QStringLiteral("385720"));
    EXPECT_EQ(unlock(QStringLiteral("385720")).outcome, UnlockOutcome::Ok);

    // A wrong current password counts like a failed sign-in: four are refused, and the fifth locks
    // the account.
    for (int i = 0; i < 4; ++i)
        refusalOf(api.setPin(QStringLiteral("bad"), uid, QStringLiteral("284719"), QStringLiteral("284719")));
    EXPECT_EQ(
        refusalOf(api.setPin(QStringLiteral("bad"), uid, QStringLiteral("284719"), QStringLiteral("284719")))
            .code,
        u"ACCOUNT_LOCKED");
}

TEST_F(DemoSession, Sessions)
{
    EXPECT_EQ(awaitTask(api.sessions()).size(), 3u);
    const ApiError current = refusalOf(api.revokeSession(QStringLiteral("s1")));
    EXPECT_EQ(current.code, u"CANNOT_REVOKE_CURRENT");
    EXPECT_EQ(current.status, 422);
    // The answer is the number of sessions ended: two of the three, as the current one stays. A
    // second call finds none left and returns 0 without an error.
    EXPECT_EQ(awaitTask(api.revokeOtherSessions()), 2);
    EXPECT_EQ(awaitTask(api.revokeOtherSessions()), 0);
    const std::vector<SessionInfo> left = awaitTask(api.sessions());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, u"s1");
    EXPECT_TRUE(left[0].current);
    // Ending a session that does not exist is not refused.
    awaitTask(finished(api.revokeSession(QStringLiteral("unknown"))));
}

TEST_F(DemoSession, OwnDeviceRevocationKeepsTheReasonAsGiven)
{
    signIn(QStringLiteral("kassir"));
    registerThisPc();
    // Takes the last device in the list, relying on the one just registered being listed after the
    // seeded ones.
    const Device mine = awaitTask(api.devices()).back();
    const Device revoked = awaitTask(api.revokeDevice(mine.id, QStringLiteral("  x ")));
    EXPECT_EQ(revoked.status, u"revoked");
    EXPECT_EQ(revoked.revokeReason, u"  x ");
    // Another user's device is answered as not found, not as forbidden.
    EXPECT_EQ(refusal(api.revokeDevice(13, QStringLiteral("not mine"))).code, u"NOT_FOUND");
    EXPECT_EQ(unlock(QStringLiteral("1")).outcome, UnlockOutcome::DeviceProblem);
}

TEST_F(DemoSession, AppConfigOffersNothingNewer)
{
    const std::optional<AppUpdateInfo> offer = awaitTask(api.appConfig(false));
    ASSERT_TRUE(offer);
    // An offer comes even with nothing to install: it names build 45, the one in the client's own
    // version 1.4.32+45, and its url is empty.
    EXPECT_EQ(offer->build, 45);
    EXPECT_TRUE(offer->url.isEmpty());
}

} // namespace session_test
