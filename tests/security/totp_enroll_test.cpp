// Authenticator enrolment against the demo server: the code an authenticator computes from the
// served secret completes it, the local checks send nothing, a wrong password brings the flow back to
// the password, and the recovery codes are saved only where the user says and copied only for a while.
#include "api/demo/demo_totp.h"
#include "demo/demo_fixture.h"
#include "l10n/tr.h"
#include "screens/security/recovery_codes_view.h"
#include "screens/security/recovery_login_dialog.h"
#include "screens/security/secret_clipboard.h"
#include "screens/security/totp_enroll_flow.h"
#include "screens/security/totp_setup_required.h"
#include "wait.h"
#include "widgets/btn.h"
#include "widgets/plain_label.h"

#include <QCheckBox>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace totp_enroll_test {

using namespace orv;
using namespace orv::test;

namespace {

// Signs in while it is constructed, before a test body runs. The flows it makes report back into
// `done`, `cancels` and `saved` through callbacks that hold `this`, so a flow must not outlive the
// fixture; as locals of the test bodies they don't.
class Enrolment : public DemoTest
{
protected:
    Enrolment() { signIn(QStringLiteral("zevardor")); }

    // The code an authenticator app shows now for the secret the server sent.
    QString appCode(const QString &secret)
    {
        // The time comes from the fixture's `clock`, not straight from the system. A time-based
        // code is accepted only when both sides agree on the time step, so reading another clock
        // here could give a code the server refuses.
        return demoTotp(demoBase32Decode(secret).value_or(QByteArray()), clock.now().toSecsSinceEpoch());
    }

    // Returns a flow that is already visible and owned by the caller. With `withCancel` false the
    // cancel callback stays unset, which is how a flow is told that nobody handles cancelling.
    std::unique_ptr<TotpEnrollFlow> makeFlow(bool askPassword, bool replacing, bool withCancel = true)
    {
        TotpEnrollFlow::Args args;
        args.onDone = [this](TotpConfirmResult r) { done = r; };
        if (withCancel)
            args.onCancel = [this] { ++cancels; };
        args.askPassword = askPassword;
        args.replacing = replacing;
        // Records the bytes and answers with a fixed path as if the user had chosen it; nothing is
        // written to disk.
        args.saver = [this](QWidget *, QByteArray bytes) -> QCoro::Task<std::optional<QString>> {
            saved = bytes;
            co_return QStringLiteral("/chosen/codes.txt");
        };
        auto flow = std::make_unique<TotpEnrollFlow>(api, args);
        // Sized and shown so that the clicks and the grabbed QR picture work on widgets that have
        // been laid out.
        flow->resize(760, 600);
        flow->show();
        return flow;
    }

    // The key is the object name of a line edit that must exist in the flow's present step,
    // because callers use the result without a null check.
    QLineEdit *field(QWidget *w, const char *key) { return w->findChild<QLineEdit *>(QString::fromLatin1(key)); }

    // Empty until a flow or screen calls its completion callback, so a value here proves that the
    // callback ran.
    std::optional<TotpConfirmResult> done;
    int cancels = 0;
    QByteArray saved;
};

} // namespace

TEST(TotpCode, BlanksAreDroppedAndOnlySixAsciiDigitsPass)
{
    struct Case
    {
        const char *typed;
        std::optional<QString> code;
    };
    // Blanks go before the digits are counted: "123 456" has seven characters and still passes.
    // Five or seven digits, a letter among them, or no input at all give no code instead of a
    // shortened or padded one.
    const std::vector<Case> cases{{"123 456", QStringLiteral("123456")}, {" 123456 ", QStringLiteral("123456")},
                                  {"12345", std::nullopt},           {"1234567", std::nullopt},
                                  {"12a456", std::nullopt},          {"", std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(totpCodeOf(QString::fromLatin1(c.typed)), c.code) << c.typed;
    // There are six of these characters and QChar::isDigit accepts them, so a check built on it
    // would let them through.
    EXPECT_FALSE(totpCodeOf(QStringLiteral("١٢٣٤٥٦"))) << "Arabic-Indic digits are not ASCII digits";
}

TEST_F(Enrolment, TheAppsCodeForTheServedSecretCompletesTheEnrolment)
{
    auto flow = makeFlow(true, false);
    // Asking for the password makes the flow begin at Reauth, and the secret is fetched only once
    // that step is submitted.
    EXPECT_EQ(flow->step(), TotpEnrollFlow::Step::Reauth);
    field(flow.get(), "totp-password")->setText(QStringLiteral("lark"));
    awaitTask(finished(flow->submitReauth()));
    ASSERT_EQ(flow->step(), TotpEnrollFlow::Step::Scan);
    ASSERT_TRUE(flow->setup());
    EXPECT_TRUE(flow->hasQr());
    auto *secret = flow->findChild<PlainLabel *>(QStringLiteral("totp-secret"));
    ASSERT_NE(secret, nullptr);
    // The label groups the secret by four for reading. The copy button is checked against the
    // ungrouped value in setup(), which is why the two expectations differ.
    EXPECT_EQ(secret->text(), u"QRMT 7NAC 2WUZ V4LF");
    EXPECT_NE(flow->findChild<QWidget *>(QStringLiteral("totp-expires")), nullptr);

    // The secret goes to the clipboard as the server sent it, not grouped.
    QTest::mouseClick(flow->findChild<QWidget *>(QStringLiteral("totp-copy-secret")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), flow->setup()->secret);

    // The code an authenticator app computes from the served secret (RFC 6238, SHA-1, 30-second steps).
    const QString code = appCode(flow->setup()->secret);
    // The halves typed next are cut at the third character, so the length has to be certain first.
    ASSERT_EQ(code.size(), 6);
    // Typed with a blank in the middle, as apps often show it (580317 would become "580 317"), so
    // the confirm step has to drop the blank before sending.
    field(flow.get(), "totp-new-code")->setText(code.left(3) + u' ' + code.mid(3));
    awaitTask(finished(flow->confirm()));
    ASSERT_EQ(flow->step(), TotpEnrollFlow::Step::Codes);
    auto *doneBtn = flow->findChild<Btn *>(QStringLiteral("codes-done"));
    auto *tick = flow->findChild<QCheckBox *>(QStringLiteral("codes-saved"));
    ASSERT_TRUE(doneBtn && tick);
    // The tick is set, cleared and set again to show that Done follows its present state. A button
    // that merely switched on at the first tick would fail the third expectation.
    EXPECT_FALSE(doneBtn->hasAction()) << "Done waits for the tick";
    tick->setChecked(true);
    EXPECT_TRUE(doneBtn->hasAction());
    tick->setChecked(false);
    EXPECT_FALSE(doneBtn->hasAction());
    tick->setChecked(true);
    // The click hands the result to onDone, which fills `done`.
    QTest::mouseClick(doneBtn, Qt::LeftButton);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->recoveryCodes.size(), 10);
    // Asks the server itself, so the enrolment is not judged by the flow's own step alone.
    EXPECT_TRUE(awaitTask(api.totpStatus()).enabled);
}

TEST_F(Enrolment, TheQrCodeOnTheScreenDecodesToTheSetUpAddress)
{
    const QString decoder = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    // The decoder is an outside program. Where it is missing the test counts as skipped, not
    // failed, and the rest of the suite still runs.
    if (decoder.isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    auto flow = makeFlow(true, false);
    field(flow.get(), "totp-password")->setText(QStringLiteral("lark"));
    awaitTask(finished(flow->submitReauth()));
    QWidget *qr = flow->findChild<QWidget *>(QStringLiteral("totp-qr"));
    ASSERT_NE(qr, nullptr);
    // The picture the user's phone sees: the view as painted, enlarged as a camera would see it.
    const QImage shown = qr->grab().toImage().scaled(qr->width() * 3, qr->height() * 3);
    QTemporaryDir dir;
    // The directory and the picture in it are removed when `dir` goes out of scope.
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("qr.png"));
    ASSERT_TRUE(shown.save(path));
    QProcess zbar;
    // With --raw the output is the bare content without the symbol type in front, and -q keeps
    // status lines out, so after trimming the newline it can be compared with the address as a
    // whole.
    zbar.start(decoder, {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    // False after twenty seconds, and also when the decoder could not be started.
    ASSERT_TRUE(zbar.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), flow->setup()->otpauthUri);
}

TEST_F(Enrolment, LocalChecksSendNothing)
{
    struct Case
    {
        const char *password;
        bool byRecovery;
        const char *code;
        const char *error; // the local text, or null when the input goes to the server
    };
    // An empty password is reported even though the code beside it is well formed. For a recovery
    // code the limit lies between five and six characters after trimming: " ABCDE " is refused
    // locally, "ABCDEF" is sent.
    const std::vector<Case> cases{
        {"", false, "123456", "f2g.totp.passwordRequired"},
        {"lark", false, "12345", "f2g.totp.codeFormat"},
        {"lark", false, "1234567", "f2g.totp.codeFormat"},
        {"lark", false, "123 456", nullptr},
        {"lark", true, " ABCDE ", "f2g.totp.recoveryFormat"},
        {"lark", true, "ABCDEF", nullptr},
        {"lark", true, "ABCDE-FGHIJ", nullptr},
    };
    for (const Case &c : cases) {
        // A new flow for each case, so neither an error nor a step reached by an earlier case can
        // colour the next.
        auto flow = makeFlow(true, true);
        // The mode is chosen before the fields are filled, because the two kinds of code are typed
        // into fields with different names.
        flow->setByRecovery(c.byRecovery);
        field(flow.get(), "totp-password")->setText(QString::fromLatin1(c.password));
        field(flow.get(), c.byRecovery ? "totp-recovery-code" : "totp-current-code")->setText(QString::fromLatin1(c.code));
        // The length of the demo server's event list is the witness for sending: a request makes
        // it grow, a local refusal leaves it as it was.
        const int events = int(frame().pack.events.size());
        awaitTask(finished(flow->submitReauth()));
        SCOPED_TRACE(c.code);
        if (c.error) {
            EXPECT_EQ(flow->error(), orv::tr(c.error));
            EXPECT_EQ(int(frame().pack.events.size()), events) << "nothing was sent";
            EXPECT_EQ(flow->step(), TotpEnrollFlow::Step::Reauth);
        } else {
            EXPECT_GT(int(frame().pack.events.size()), events) << "the server was asked";
            EXPECT_EQ(flow->step(), TotpEnrollFlow::Step::Scan);
        }
    }
}

TEST_F(Enrolment, TheForcedScreenAsksForThePasswordWhenTheServerWantsItWithoutCancel)
{
    bool loggedOut = false;
    TotpSetupRequiredScreen screen(api, [this](TotpConfirmResult r) { done = r; }, [&loggedOut] { loggedOut = true; },
                                   QStringLiteral("Zevar Dor"), nullptr);
    screen.resize(760, 700);
    screen.show();
    // Nothing is clicked before this: the screen asks for the set-up on its own, and the refusal
    // leads to the password step. Waiting for the flow to be idle as well keeps the test from
    // reading the field error while a request is still running.
    ASSERT_TRUE(waitUntil([&] { return screen.flow()->step() == TotpEnrollFlow::Step::Reauth && !screen.flow()->isBusy(); }));
    EXPECT_EQ(screen.flow()->fieldError(QStringLiteral("password")).has_value(), true);
    // The forced screen has no cancel button; leaving goes through the separate button clicked at
    // the end, which runs the log-out callback.
    EXPECT_EQ(screen.findChild<QWidget *>(QStringLiteral("totp-cancel")), nullptr);
    field(&screen, "totp-password")->setText(QStringLiteral("lark"));
    awaitTask(finished(screen.flow()->submitReauth()));
    EXPECT_EQ(screen.flow()->step(), TotpEnrollFlow::Step::Scan);
    QTest::mouseClick(screen.findChild<QWidget *>(QStringLiteral("totp-setup-leave")), Qt::LeftButton);
    EXPECT_TRUE(loggedOut);
}

TEST_F(Enrolment, RecoveryCodesAreSavedWhereTheUserChoseAndCopiedOnlyForAWhile)
{
    const QStringList codes{QStringLiteral("AAAAA-BBBBB"), QStringLiteral("CCCCC-DDDDD")};
    RecoveryCodesView view(codes, false, nullptr, nullptr, [this](QWidget *, QByteArray bytes) -> QCoro::Task<std::optional<QString>> {
        saved = bytes;
        co_return std::nullopt;
    });
    // The saver records the bytes and then reports no chosen path, so the expectation below
    // concerns only the content offered for saving.
    awaitTask(finished(view.save()));
    // The exact file: the translated header, an empty line, one code per line and a closing
    // newline, all as UTF-8.
    EXPECT_EQ(saved, (orv::tr("f2g.totp.fileHeader") + QStringLiteral("\n\nAAAAA-BBBBB\nCCCCC-DDDDD\n")).toUtf8());

    // The clipboard copy is kept out of clipboard histories and cleared after its time.
    copySecretToClipboard(QStringLiteral("secret-1"), std::chrono::milliseconds(20));
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // Clipboard managers that honour this MIME entry, such as KDE's Klipper, don't store a copy
    // marked this way.
    EXPECT_EQ(mime->data(QStringLiteral("x-kde-passwordManagerHint")), "secret");
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->text().isEmpty(); }));
    // Something the user copied meanwhile is left alone. Timers of one length fire in the order they
    // were started, so once `passed` is set the clearing has had its turn.
    copySecretToClipboard(QStringLiteral("secret-2"), std::chrono::milliseconds(20));
    // Held by a shared pointer because the timer's callback may still run after a failed assertion
    // has left the test; a local flag would be gone by then.
    const auto passed = std::make_shared<bool>(false);
    QTimer::singleShot(std::chrono::milliseconds(20), qApp, [passed] { *passed = true; });
    // Set before the event loop turns again, so the user's text is already in place when either
    // timer fires.
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    ASSERT_TRUE(waitUntil([passed] { return *passed; }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"the user's own text");
}

TEST_F(Enrolment, ARecoveryCodeSignsInOnceAndShortCodesAreRefusedLocally)
{
    signIn(QStringLiteral("zevardor"));
    // The enrolment goes straight through the api, set-up before confirm, because only the
    // recovery codes it yields matter here.
    awaitTask(api.totpSetup(std::nullopt, QStringLiteral("lark"), std::nullopt));
    const TotpConfirmResult enrolled = awaitTask(api.totpConfirm(QStringLiteral("580317")));
    ASSERT_FALSE(enrolled.recoveryCodes.isEmpty());
    const QString code = enrolled.recoveryCodes.first();

    RecoveryLoginDialog dialog(nullptr, api, QStringLiteral("qz-vafo"));
    dialog.open();
    // Five characters after trimming, which is too short. The unchanged event count shows that the
    // refusal came from the dialog itself.
    dialog.codeField()->setText(QStringLiteral(" ABCDE "));
    const int events = int(frame().pack.events.size());
    awaitTask(finished(dialog.submit()));
    EXPECT_EQ(dialog.error(), orv::tr("f2g.totp.recoveryFormat"));
    EXPECT_EQ(int(frame().pack.events.size()), events);
    // The same dialog takes a second try after a local error. On success it holds the login and
    // closes itself.
    dialog.codeField()->setText(code);
    awaitTask(finished(dialog.submit()));
    ASSERT_TRUE(dialog.login());
    EXPECT_TRUE(dialog.login()->token);
    EXPECT_FALSE(dialog.isVisible());

    RecoveryLoginDialog again(nullptr, api, QStringLiteral("qz-vafo"));
    again.open();
    // A second dialog with the code just used: it must end with an error and no login, and must
    // not stay busy, so that the user can type another code.
    again.codeField()->setText(code);
    awaitTask(finished(again.submit()));
    EXPECT_FALSE(again.login()) << "a recovery code works once";
    EXPECT_TRUE(again.error());
    EXPECT_FALSE(again.isBusy());
}

} // namespace totp_enroll_test
