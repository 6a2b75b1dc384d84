// The two-factor stage screens with the security screens bound by the program: a recovery-code
// sign-in from the code screen, and the enrolment the server demands right after sign-in, which
// finishes the sign-in with the token its confirmation issues.
#include "api/json_reader.h"
#include "app/totp_screen.h"
#include "app_rig.h"
#include "screens/security/recovery_login_dialog.h"
#include "screens/security/totp_enroll_flow.h"
#include "screens/security/totp_setup_required.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace totp_stage_test {

using namespace orv;
using namespace orv::test;

namespace {

// The two-factor endpoints answered on the scripted transport; the bodies sent are kept.
struct StageRig : AppRig
{
    // Puts a second handler in front of the scripted one: the three two-factor paths are answered
    // here and other requests are passed on.
    StageRig()
    {
        // Copied before the field is overwritten and captured by value. If the new handler read
        // the field instead, it would call itself without end.
        FakeTransport::Handler unscripted = api->transport->handler;
        api->transport->handler = [this, unscripted](const HttpRequest &request) {
            const QString path = request.url.path();
            const Json user = Json{{"id", 7}, {"full_name", "Ana"}, {"username", "ana"}};
            if (path.endsWith(QLatin1String("/auth/2fa/verify"))) {
                bodies << QString::fromUtf8(request.body);
                return FakeReply::json(200, Json{{"data", {{"token", "tok-recovery"}, {"user", user}}}});
            }
            if (path.endsWith(QLatin1String("/auth/2fa/setup")))
                return FakeReply::json(200, Json{{"data", {{"secret", "JBFHX9CSUMMI2IFV"},
                                                           {"otpauth_url", "otpauth://totp/Orvanta:ana?secret=JBFHX9CSUMMI2IFV"}}}});
            if (path.endsWith(QLatin1String("/auth/2fa/confirm"))) {
                // Kept for the test to read back; the set-up request is answered without recording
                // its body.
                bodies << QString::fromUtf8(request.body);
                // The confirmation returns a token and user along with the recovery codes, because
                // here it also completes a sign-in.
                return FakeReply::json(200, Json{{"data", {{"recovery_codes", {"AAAAA-BBBBB", "CCCCC-DDDDD"}},
                                                           {"token", "tok-enrolled"}, {"user", user}}}});
            }
            return unscripted(request);
        };
        // Called last, so requests made during the start already pass through the new handler.
        start();
    }
    QStringList bodies;
};

// The dialog is a window of its own, so it is looked for among the application's top-level
// widgets. Hidden ones are skipped, and null means none is open yet, which lets a test poll for
// it.
RecoveryLoginDialog *openRecoveryDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<RecoveryLoginDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

TEST(TwoFactorStage, ARecoveryCodeSignsInFromTheCodeScreen)
{
    StageRig rig;
    rig.api->onLogin = [](const QString &, const QString &) {
        LoginResult r;
        r.twoFactorRequired = true;
        r.challenge = QStringLiteral("ch-1");
        return r;
    };
    awaitTask(finished(rig.session().login(QStringLiteral("ana"), QStringLiteral("hunter2-pass"))));
    drain();
    ASSERT_EQ(rig.key(), u"auth-twoFactor");
    ASSERT_NE(rig.find(QStringLiteral("totp-recovery")), nullptr) << "the program binds the recovery sign-in";
    rig.click(QStringLiteral("totp-recovery"));
    ASSERT_TRUE(waitUntil([] { return openRecoveryDialog() != nullptr; }));
    RecoveryLoginDialog *dialog = openRecoveryDialog();
    // The leading space must not reach the server; the body checked below holds just the ten
    // letters.
    dialog->codeField()->setText(QStringLiteral(" ABCDEFGHIJ"));
    awaitTask(finished(dialog->submit()));
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-locked"; }));
    // One body means that the code was sent once; the login itself is answered by onLogin and
    // leaves nothing here.
    ASSERT_EQ(rig.bodies.size(), 1);
    Json sent = parseJson(rig.bodies.first().toStdString());
    EXPECT_EQ(sent["challenge"], "ch-1");
    EXPECT_EQ(sent["recovery_code"], "ABCDEFGHIJ");
    EXPECT_EQ(sent["client"], "desktop");
}

TEST(TwoFactorStage, TheDemandedEnrolmentFinishesTheSignIn)
{
    StageRig rig;
    rig.api->onLogin = [](const QString &, const QString &) {
        LoginResult r;
        // A correct password, but the answer carries a set-up ticket in place of a token, so the
        // session cannot go on until enrolment is done.
        r.totpSetupRequired = true;
        r.setupTicket = QStringLiteral("setup-ticket");
        r.user = ScriptedOrvApi::defaultUser();
        return r;
    };
    awaitTask(finished(rig.session().login(QStringLiteral("ana"), QStringLiteral("hunter2-pass"))));
    drain();
    ASSERT_EQ(rig.key(), u"auth-totpSetup");
    auto *screen = rig.find<TotpSetupRequiredScreen>(QStringLiteral("totp-setup-required"));
    ASSERT_NE(screen, nullptr);
    TotpEnrollFlow *flow = screen->flow();
    ASSERT_TRUE(waitUntil([&] { return flow->step() == TotpEnrollFlow::Step::Scan; })) << "the set-up starts at once";
    // The enrolment is compulsory here, so the flow offers no way to cancel it.
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("totp-cancel")), nullptr);
    // The code is typed in two groups of three; the body checked at the end holds 123456 without
    // the space.
    flow->findChild<QLineEdit *>(QStringLiteral("totp-new-code"))->setText(QStringLiteral("123 456"));
    awaitTask(finished(flow->confirm()));
    // Confirming does not leave the screen yet: the recovery codes are shown first, and the
    // sign-in moves on after they are marked as saved and done is clicked.
    ASSERT_EQ(flow->step(), TotpEnrollFlow::Step::Codes);
    flow->findChild<QCheckBox *>(QStringLiteral("codes-saved"))->setChecked(true);
    rig.click(QStringLiteral("codes-done"));
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-locked"; }));
    // The login answer had no token, so this one can only come from the confirmation.
    EXPECT_EQ(rig.api->token(), std::optional<QString>(QStringLiteral("tok-enrolled"))) << "the confirmation's token signs in";
    ASSERT_FALSE(rig.bodies.isEmpty());
    Json confirmed = parseJson(rig.bodies.last().toStdString());
    EXPECT_EQ(confirmed["code"], "123456");
}

} // namespace totp_stage_test
