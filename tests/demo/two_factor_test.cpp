// Time-based codes against the published test vectors, and the demo's two-factor enrolment with its
// single-use recovery codes.
#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_totp.h"
#include "api/models/security_records.h"
#include "demo_fixture.h"

#include <QRegularExpression>

namespace two_factor_test {

using namespace orv;
using namespace orv::test;

namespace {

// Exercises the code arithmetic directly with fixed keys and times, then drives enrolment,
// replacement and recovery-code sign-in through the demo api. Enrolment takes two calls in order:
// a set-up that leaves a pending secret, then a confirmation that consumes it and hands out the
// recovery codes. The fixture's helpers cover the calls expected to succeed, while expected
// refusals go to the api directly through refusal(). Results are checked in the replies, in a
// fresh status and in the frame's pack, and expiry times are exact because they come from the
// fixture's clock.
class DemoTwoFactor : public DemoTest
{
protected:
    const QString password = QStringLiteral("lark");
    // The demo takes this fixed code for a confirmation and as the current code, besides the one
    // computed from the secret.
    const QString code = QStringLiteral("580317");

    // The defaults fit a first enrolment. Once two-factor is on, the password alone is refused, so
    // a caller must also pass the current code or a recovery code.
    TotpSetup setup(std::optional<QString> current = std::nullopt,
                    std::optional<QString> pass = QStringLiteral("lark"),
                    std::optional<QString> recovery = std::nullopt)
    {
        return awaitTask(api.totpSetup(current, pass, recovery));
    }
    // Works only while two-factor is off, because setup() is called without a current code. The
    // reply is where the tests get the recovery codes from.
    TotpConfirmResult enrol()
    {
        setup();
        return awaitTask(api.totpConfirm(code));
    }
    TotpStatus status() { return awaitTask(api.totpStatus()); }
};

} // namespace

TEST(Totp, PublishedSha1Vectors)
{
    const QByteArray key("12345678901234567890");
    // The expected codes are text so that a leading zero survives, as in 07081804. The last time
    // does not fit in 32 bits, so it also checks that the time stays 64-bit.
    const std::vector<std::pair<qint64, const char *>> vectors{
        {59, "94287082"},         {1111111109, "07081804"}, {1111111111, "14050471"},
        {1234567890, "89005924"}, {2000000000, "69279037"}, {20000000000, "65353130"},
    };
    for (const auto &[time, expected] : vectors) {
        EXPECT_EQ(demoTotp(key, time, 8), QLatin1String(expected)) << time;
        // Both lengths are cut from the same number, so the six-digit code is the tail of the
        // eight-digit one: 94287082 gives 287082.
        EXPECT_EQ(demoTotp(key, time), QLatin1String(expected).right(6)) << time;
    }
}

TEST(Totp, AcceptsTheNeighbouringStepsOnly)
{
    const QByteArray key("12345678901234567890");
    const QString now = demoTotp(key, 1111111111);
    EXPECT_TRUE(demoTotpAccepts(key, 1111111111, now));
    // With 30-second steps, 1111111111 is one second into its step. Thirty seconds later the code
    // belongs to the previous step, thirty seconds earlier to the next one, and ninety seconds
    // later it is three steps old.
    EXPECT_TRUE(demoTotpAccepts(key, 1111111111 + 30, now));
    EXPECT_TRUE(demoTotpAccepts(key, 1111111111 - 30, now));
    EXPECT_FALSE(demoTotpAccepts(key, 1111111111 + 90, now));
    // This is the right eight-digit code for that very second, so only its length can get it
    // refused.
    EXPECT_FALSE(demoTotpAccepts(key, 1111111111, QStringLiteral("14050471")))
        << "only six digits are a code";
}

TEST(Totp, Base32)
{
    // RFC 4648 test vectors, and the example secret's length.
    EXPECT_EQ(demoBase32Decode(QStringLiteral("MZXW6YTBOI======")), QByteArray("foobar"));
    // Lower case and missing padding are accepted: 8 characters of 5 bits make 40 bits, which is 5
    // bytes.
    EXPECT_EQ(demoBase32Decode(QStringLiteral("mzxw6ytb")), QByteArray("fooba"));
    EXPECT_EQ(demoBase32Decode(QStringLiteral("QRSB0JZF8URAG7KS"))->size(), 10);
    // The digit 1 is not in the Base32 alphabet, and one bad character yields no value at all
    // instead of the bytes before it.
    EXPECT_FALSE(demoBase32Decode(QStringLiteral("AB1C")));
}

TEST_F(DemoTwoFactor, StatusBeforeAnySetUp)
{
    const TotpStatus s = status();
    EXPECT_FALSE(s.enabled);
    EXPECT_FALSE(s.required);
    EXPECT_FALSE(s.pendingSetup);
    EXPECT_FALSE(s.recoveryCodesLeft);
    // The code itself is the accepted one, so the refusal comes from the missing set-up.
    EXPECT_EQ(refusal(api.totpConfirm(code)).code, u"TOTP_SETUP_NOT_STARTED");
}

TEST_F(DemoTwoFactor, SetUpAndConfirm)
{
    signIn(QStringLiteral("zevardor"));
    const TotpSetup s = setup();
    EXPECT_EQ(s.secret, u"QRSB0JZF8URAG7KS");
    EXPECT_EQ(s.otpauthUri, u"otpauth://totp/Q-SOLMI:zevardor?secret=QRSB0JZF8URAG7KS&issuer=Q-SOLMI");
    EXPECT_EQ(s.expiresAt, clock.now().addSecs(900));
    EXPECT_TRUE(status().pendingSetup);

    // A wrong code must leave the set-up pending, since the confirmation below succeeds without a
    // new one.
    const ApiError wrong = refusal(api.totpConfirm(QStringLiteral("000000")));
    EXPECT_EQ(wrong.code, u"INVALID_2FA_CODE");
    EXPECT_EQ(wrong.message, u"Kod notoʻgʻri yoki eskirgan");
    EXPECT_FALSE(status().enabled);

    // Blanks around the code are ignored here, unlike those around the current code given to
    // totpSetup.
    const TotpConfirmResult r = awaitTask(api.totpConfirm(QStringLiteral(" 580317 ")));
    ASSERT_EQ(r.recoveryCodes.size(), 10);
    // The alphabet leaves out I, O, 0 and 1. Anchoring makes the whole code match, not just a part
    // of it.
    const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-HJ-NP-Z2-9]{5}-[A-HJ-NP-Z2-9]{5}")));
    for (const QString &c : r.recoveryCodes)
        EXPECT_TRUE(shape.match(c).hasMatch()) << c.toStdString();
    EXPECT_FALSE(r.token) << "an ordinary enrolment completes no sign-in";
    const TotpStatus after = status();
    EXPECT_TRUE(after.enabled);
    EXPECT_FALSE(after.pendingSetup);
    EXPECT_EQ(after.recoveryCodesLeft, 10);
    EXPECT_EQ(refusal(api.totpConfirm(code)).code, u"TOTP_SETUP_NOT_STARTED") << "also when on";
}

TEST_F(DemoTwoFactor, TheAuthenticatorsRealCodeIsAccepted)
{
    setup();
    const QByteArray key = *demoBase32Decode(QStringLiteral("QRSB0JZF8URAG7KS"));
    // Uses the fixture's clock, which the demo also reads, so the code belongs to the current
    // step.
    const QString real = demoTotp(key, clock.now().toSecsSinceEpoch());
    EXPECT_EQ(awaitTask(api.totpConfirm(real)).recoveryCodes.size(), 10);
}

TEST_F(DemoTwoFactor, UriEncodesTheLoginAsAComponent)
{
    frame().usersForChange()[1].username = QStringLiteral("ali vali+é/(x)");
    // The login must be changed and made current before setup(), which builds the address from it.
    frame().currentUserId = frame().usersForChange()[1].id;
    // Everything reserved in the login is escaped: é becomes its two UTF-8 bytes, and + becomes
    // %2B so that it cannot be read as a space. The parentheses stay as they are.
    EXPECT_EQ(setup().otpauthUri,
              u"otpauth://totp/Q-SOLMI:ali%20vali%2B%C3%A9%2F(x)?secret=QRSB0JZF8URAG7KS&issuer=Q-SOLMI");
}

TEST_F(DemoTwoFactor, SetUpChecksPasswordThenCurrentCode)
{
    // Absent, empty and differing only in case: all three get the same refusal, tied to the
    // password field.
    for (const std::optional<QString> &pass : {std::optional<QString>(), std::optional<QString>(QString()),
                                               std::optional<QString>(QStringLiteral("Lark"))}) {
        const ApiError e = refusal(api.totpSetup(std::nullopt, pass, std::nullopt));
        EXPECT_EQ(e.code, u"CURRENT_PASSWORD_WRONG");
        EXPECT_EQ(e.status, 422);
        EXPECT_EQ(fieldErrors(e, QStringLiteral("password")),
                  QStringList{QStringLiteral("Joriy parol notoʻgʻri")});
    }
    EXPECT_FALSE(status().pendingSetup) << "a refused set-up stores nothing";

    const QStringList codes = enrol().recoveryCodes;
    // The password is right this time, so the refusal shows the second check.
    const ApiError noCode = refusal(api.totpSetup(std::nullopt, password, std::nullopt));
    EXPECT_EQ(noCode.code, u"INVALID_2FA_CODE");
    EXPECT_EQ(noCode.message, u"Joriy kod yoki zaxira kod notoʻgʻri");
    EXPECT_EQ(refusal(api.totpSetup(QStringLiteral(" 580317"), password, std::nullopt)).code,
              u"INVALID_2FA_CODE")
        << "the current code is compared as given";

    // Replacing the authenticator with a recovery code leaves that code unspent.
    setup(std::nullopt, password, QStringLiteral("  ") + codes[3].toLower());
    EXPECT_TRUE(status().pendingSetup);
    EXPECT_EQ(status().recoveryCodesLeft, 10);
    setup(code);
}

TEST_F(DemoTwoFactor, RecoveryCodesAreSpentOnceAndNeverComeBack)
{
    const QStringList first = enrol().recoveryCodes;
    const LoginResult in = awaitTask(
        api.verifyRecoveryCode(QStringLiteral("x"), QStringLiteral(" ") + first[0].toLower() + u' '));
    // The recovery code was typed in lower case with blanks around it and still completes the
    // sign-in.
    EXPECT_EQ(in.token, u"fake-pass1-wuxlimab");
    EXPECT_TRUE(in.user);
    EXPECT_EQ(frame().lastAuthAt, clock.now());
    const ApiError again = refusal(api.verifyRecoveryCode(QStringLiteral("x"), first[0]));
    EXPECT_EQ(again.code, u"INVALID_2FA_CODE");
    EXPECT_EQ(again.message, u"Zaxira kod notoʻgʻri yoki ishlatilgan");
    EXPECT_EQ(status().recoveryCodesLeft, 9);

    // A new set voids the old one, spent or not, and never holds a spent code again.
    const QStringList second = awaitTask(api.totpRecoveryCodes(code, password));
    const QStringList third = awaitTask(api.totpRecoveryCodes(code, password));
    ASSERT_EQ(second.size(), 10);
    ASSERT_EQ(third.size(), 10);
    // The first set holds one spent code and nine unspent ones, and none of them may return.
    for (const QString &c : first) {
        EXPECT_FALSE(second.contains(c));
        EXPECT_FALSE(third.contains(c));
    }
    EXPECT_EQ(refusal(api.verifyRecoveryCode({}, first[0])).code, u"INVALID_2FA_CODE");
    EXPECT_EQ(refusal(api.verifyRecoveryCode({}, first[1])).code, u"INVALID_2FA_CODE") << "old set is void";
    // The second set was never used, yet drawing the third voided it.
    EXPECT_EQ(refusal(api.verifyRecoveryCode({}, second[0])).code, u"INVALID_2FA_CODE");
    awaitTask(api.verifyRecoveryCode({}, third[0]));
    EXPECT_EQ(status().recoveryCodesLeft, 9);
    EXPECT_EQ(refusal(api.verifyRecoveryCode({}, QString())).code, u"INVALID_2FA_CODE");
}

TEST_F(DemoTwoFactor, GenerationsDrawTheSameCodesInEveryRun)
{
    EXPECT_EQ(demoRecoveryCodes(1), demoRecoveryCodes(1));
    EXPECT_NE(demoRecoveryCodes(1), demoRecoveryCodes(2));
    // Avoiding a code from the same generation guarantees a clash, so ten codes are left only if a
    // replacement is drawn.
    const QStringList avoid{demoRecoveryCodes(1)[4]};
    const QStringList without = demoRecoveryCodes(1, avoid);
    EXPECT_EQ(without.size(), 10);
    EXPECT_FALSE(without.contains(avoid[0]));
}

TEST_F(DemoTwoFactor, NewRecoveryCodesCheckEnabledThenPasswordThenCode)
{
    EXPECT_EQ(refusal(api.totpRecoveryCodes(QStringLiteral("1"), QStringLiteral("x"))).code,
              u"TOTP_NOT_ENABLED");
    const QStringList before = enrol().recoveryCodes;
    // Both arguments are wrong, so the error names whichever check runs first.
    EXPECT_EQ(refusal(api.totpRecoveryCodes(QStringLiteral("1"), QStringLiteral("x"))).code,
              u"CURRENT_PASSWORD_WRONG");
    const ApiError badCode = refusal(api.totpRecoveryCodes(QStringLiteral("1"), password));
    EXPECT_EQ(badCode.code, u"INVALID_2FA_CODE");
    EXPECT_EQ(badCode.message, u"Kod notoʻgʻri");
    EXPECT_EQ(frame().pack.recoveryCodes, before) << "a refusal keeps the codes";
}

TEST_F(DemoTwoFactor, ForcedEnrolmentSignsIn)
{
    const LoginResult forced = signIn(QStringLiteral("totpsetup"));
    EXPECT_TRUE(forced.totpSetupRequired);
    // A forced enrolment needs no password, unlike an ordinary one.
    awaitTask(api.totpSetup(std::nullopt, std::nullopt, std::nullopt));
    const TotpConfirmResult r = awaitTask(api.totpConfirm(code));
    EXPECT_EQ(r.token, u"fake-pass1-qvrz");
    EXPECT_EQ(r.expiresAt, clock.now().addSecs(43200));
    ASSERT_TRUE(r.user);
    EXPECT_EQ(r.user->id, frame().currentUserId);
    EXPECT_FALSE(frame().pack.forcedSetup);

    // Confirming cleared the forced state, so this set-up needs the password and current code, and
    // its confirmation returns no token.
    setup(code);
    EXPECT_FALSE(awaitTask(api.totpConfirm(code)).token) << "a later enrolment is an ordinary one";
}

TEST_F(DemoTwoFactor, NoSecretReachesTheEventLog)
{
    const QStringList codes = enrol().recoveryCodes;
    awaitTask(api.verifyRecoveryCode({}, codes[0]));
    for (const QString &entry : frame().pack.events) {
        EXPECT_FALSE(entry.contains(u"QRSB0JZF8URAG7KS"));
        // Checks the nine unused codes as well as the one just spent.
        for (const QString &c : codes)
            EXPECT_FALSE(entry.contains(c));
    }
}

} // namespace two_factor_test
