// The security section (two-factor state, enrolment, new recovery codes) on the demo server, and the
// face settings card over a scripted face server.
#include "api/models/capabilities.h"
#include "face_fakes.h"
#include "fake_clock.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "money/format.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_parts.h"
#include "screens/period_demo_fixture.h"
#include "screens/security/face_settings_card.h"
#include "screens/security/face_verify_dialog.h"
#include "screens/security/security_section.h"
#include "screens/security/totp_enroll_flow.h"
#include "session/services.h"
#include "widgets/btn.h"
#include "widgets/info_banner.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"

#include <QCheckBox>
#include <QLineEdit>

#include <array>

#include <gtest/gtest.h>

namespace security_section_test {

using namespace orv;
using namespace orv::test;

namespace {

// Drops both arguments and returns an empty optional at once, so saving codes in these tests opens
// no file dialog and writes nothing.
QCoro::Task<std::optional<QString>> keepNowhere(QWidget *, QByteArray)
{
    co_return std::nullopt;
}

// Goes through the same fromJson() as real capabilities, so a case can leave a key out to test
// what its absence means.
Capabilities capsOf(const char *json)
{
    return Capabilities::fromJson(Json::parse(json));
}

// Signs in one user on the demo server and builds sections whose saver writes nothing. Two-factor
// starts switched off, so tests that need it on go through totpSetup() and totpConfirm() first.
class SecurityScreen : public PeriodDemoTest
{
protected:
    void SetUp() override
    {
        PeriodDemoTest::SetUp();
        signIn(QStringLiteral("zevardor"));
    }

    // The section comes back without a parent: the caller either holds it in a unique_ptr or hands
    // it to showRoot().
    SecuritySection *section()
    {
        auto *s = new SecuritySection(services);
        s->setSaver(keepNowhere);
        return s;
    }

    QString pill(QWidget *w)
    {
        auto *p = w->findChild<StatusPill *>(QStringLiteral("security-pill"));
        // A missing pill gives an empty string, so a comparison fails with a readable message
        // instead of crashing on null.
        return p ? p->label() : QString();
    }
    bool has(QWidget *w, const char *key) { return w->findChild<QWidget *>(QString::fromLatin1(key)) != nullptr; }

    // Spends recovery codes until `left` remain.
    void spendCodesTo(const QStringList &codes, int left)
    {
        // `spent` carries over between calls, so no code is used twice. With eight codes, left = 3
        // spends indexes 0 to 4, and a following call with left = 2 spends only index 5. `left`
        // must go down from call to call, as a higher value spends nothing.
        for (; spent < codes.size() - left; ++spent)
            awaitTask(api.verifyRecoveryCode(QStringLiteral("x"), codes.at(spent)));
    }
    // Index of the next unused code; it starts at 0 in each test, since gtest builds a new fixture
    // every time.
    int spent = 0;
};

} // namespace

TEST_F(SecurityScreen, BeforeAnyStatusTheCapabilitiesDecide)
{
    struct Case
    {
        const char *caps;
        const char *pill;
        Tone tone;
        bool requiredBanner;
        bool enableButton;
    };
    // Enabled wins outright. When it is off, totp_required makes the difference between a red pill
    // with a banner and a neutral pill without one.
    const std::vector<Case> cases{
        {R"({"features":{"security":{"enabled":true,"totp_enabled":true}}})", "f2g.sec.on", Tone::Success, false, false},
        {R"({"features":{"security":{"enabled":true,"totp_required":true}}})", "f2g.sec.off", Tone::Danger, true, true},
        {R"({"features":{"security":{"enabled":true}}})", "f2g.sec.off", Tone::Neutral, false, true},
    };
    for (const Case &c : cases) {
        // Set before the section is built, because the section is neither shown nor loaded here
        // and has only the capabilities to go by.
        session.setCaps(capsOf(c.caps));
        std::unique_ptr<SecuritySection> s(section());
        EXPECT_EQ(pill(s.get()), orv::tr(c.pill)) << c.caps;
        EXPECT_EQ(s->findChild<StatusPill *>(QStringLiteral("security-pill"))->tone(), c.tone);
        EXPECT_EQ(has(s.get(), "security-required"), c.requiredBanner);
        EXPECT_EQ(has(s.get(), "security-enable"), c.enableButton);
        // Replacing the device and making new codes only make sense once two-factor is on, so
        // these two appear exactly when the enable button does not.
        EXPECT_EQ(has(s.get(), "security-replace"), !c.enableButton);
        EXPECT_EQ(has(s.get(), "security-regen"), !c.enableButton);
        EXPECT_FALSE(has(s.get(), "security-codes-left")) << "no count that was never received";
    }
}

TEST_F(SecurityScreen, CodesLeftTurnRedAtTwoAndAPendingSetUpIsFlagged)
{
    // Setting up without confirming leaves the enrolment pending, the state the first block looks
    // at.
    awaitTask(api.totpSetup(std::nullopt, QStringLiteral("lark"), std::nullopt));
    {
        std::unique_ptr<SecuritySection> s(section());
        awaitTask(finished(s->load()));
        EXPECT_TRUE(has(s.get(), "security-pending")) << "a pending set-up shows while two-factor is off";
        EXPECT_EQ(pill(s.get()), orv::tr("f2g.sec.off"));
    }
    // Confirming ends the pending state and returns the codes in plain text, which spendCodesTo()
    // needs to use them up.
    const QStringList codes = awaitTask(api.totpConfirm(QStringLiteral("580317"))).recoveryCodes;
    // The two sides of the threshold: 3 is still normal, 2 is already an alert. The order matters,
    // since codes can be spent but not given back.
    for (const int left : {3, 2}) {
        spendCodesTo(codes, left);
        // A new section for each count, so the line shown comes from this load and not from the
        // previous round.
        std::unique_ptr<SecuritySection> s(section());
        awaitTask(finished(s->load()));
        auto *line = s->findChild<PlainLabel *>(QStringLiteral("security-codes-left"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), orv::tr("f2g.sec.codesLeft", {{QStringLiteral("n"), qint64(left)}}));
        EXPECT_EQ(line->property("alert").toBool(), left <= 2) << left;
        ASSERT_TRUE(s->status());
        EXPECT_EQ(has(s.get(), "security-enabled-at"), s->status()->enabledAt.has_value());
        EXPECT_FALSE(has(s.get(), "security-pending"));
    }
}

TEST_F(SecurityScreen, EnrolmentFromTheSectionTurnsItOnAndTellsTheUser)
{
    SecuritySection *s = section();
    showRoot(s);
    // The enable button is clicked only once the first status has arrived, so the section is no
    // longer drawn from capabilities alone.
    ASSERT_TRUE(waitUntil([&] { return s->status().has_value(); }));
    click(s, QStringLiteral("security-enable"));
    // The enrolment opens as a second page on the stack, above the section, and is looked up
    // there.
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2; }));
    settle();
    auto *flow = stack->top()->findChild<TotpEnrollFlow *>();
    ASSERT_NE(flow, nullptr);
    flow->findChild<QLineEdit *>(QStringLiteral("totp-password"))->setText(QStringLiteral("lark"));
    // The password step has to finish before the code is entered: it starts the set-up that
    // confirm() completes.
    awaitTask(finished(flow->submitReauth()));
    flow->findChild<QLineEdit *>(QStringLiteral("totp-new-code"))->setText(QStringLiteral("580317"));
    awaitTask(finished(flow->confirm()));
    settle();
    // The new codes are acknowledged as saved before Done is pressed.
    flow->findChild<QCheckBox *>(QStringLiteral("codes-saved"))->setChecked(true);
    click(flow, QStringLiteral("codes-done"));
    // Waits for the section's own status to say enabled, which shows that it was read again after
    // the flow ended; nothing here calls load().
    ASSERT_TRUE(waitUntil([&] { return s->status() && s->status()->enabled; }));
    EXPECT_EQ(stack->depth(), 1);
    settle();
    EXPECT_EQ(pill(s), orv::tr("f2g.sec.on"));
    EXPECT_TRUE(has(s, "security-regen"));
}

TEST_F(SecurityScreen, NewCodesAskForThePasswordAndTheCurrentCodeFirst)
{
    // Two-factor is switched on through the API, because the section offers new codes only then.
    awaitTask(api.totpSetup(std::nullopt, QStringLiteral("lark"), std::nullopt));
    awaitTask(api.totpConfirm(QStringLiteral("580317")));
    SecuritySection *s = section();
    showRoot(s);
    ASSERT_TRUE(waitUntil([&] { return s->status() && s->status()->enabled; }));
    settle();
    click(s, QStringLiteral("security-regen"));
    // A timeout gives null, which the ASSERT below turns into a failure instead of a crash.
    PackForm *form = waitUntil([] { return visibleDialog<PackForm>() != nullptr; }) ? visibleDialog<PackForm>() : nullptr;
    ASSERT_NE(form, nullptr);
    // Both fields are empty, and the missing password is the one reported first.
    form->submit();
    settle();
    EXPECT_EQ(form->errorText(), orv::tr("f2g.totp.passwordRequired"));
    form->findChild<QLineEdit *>(QStringLiteral("regen-password"))->setText(QStringLiteral("lark"));
    // Five digits, one short of a full code, so the form must stop at the format.
    form->findChild<QLineEdit *>(QStringLiteral("regen-code"))->setText(QStringLiteral("58031"));
    form->submit();
    settle();
    EXPECT_EQ(form->errorText(), orv::tr("f2g.totp.codeFormat"));
    form->findChild<QLineEdit *>(QStringLiteral("regen-password"))->setText(QStringLiteral("wrong"));
    // The space is accepted, so this attempt passes the format check and reaches the server, which
    // then refuses the wrong password.
    form->findChild<QLineEdit *>(QStringLiteral("regen-code"))->setText(QStringLiteral("580 317"));
    form->submit();
    ASSERT_TRUE(waitUntil([&] { return !form->isBusy(); }));
    EXPECT_FALSE(form->fieldErrors().value(QStringLiteral("password")).isEmpty()) << "the server's message under the field";
    // Only the password is corrected; the code typed before is still in its field and is sent
    // again.
    form->findChild<QLineEdit *>(QStringLiteral("regen-password"))->setText(QStringLiteral("lark"));
    form->submit();
    // The name is checked as well, since the form may itself be the visible QDialog until it
    // closes.
    ASSERT_TRUE(waitUntil([] { return visibleDialog<QDialog>() && visibleDialog<QDialog>()->objectName() == u"new-codes-dialog"; }));
    QDialog *codes = visibleDialog<QDialog>();
    // Escape ends a QDialog through reject(), so this stands for the user dismissing the codes
    // before having saved them.
    codes->reject();
    EXPECT_TRUE(codes->isVisible()) << "only Done closes the new codes";
    codes->findChild<QCheckBox *>(QStringLiteral("codes-saved"))->setChecked(true);
    click(codes, QStringLiteral("codes-done"));
    EXPECT_FALSE(codes->isVisible());
}

namespace {

// Tests the card without the demo server: ScriptedFaceApi answers through onStatus, which each
// test sets before the card loads, and the cameras are fakes.
class FaceCard : public ::testing::Test
{
protected:
    FaceCard()
        : api(DemoOptions())
    {
        FaceDialogTimings t;
        // The dialogs are opened by the card, out of the test's reach, so their pauses are cut to
        // 1 ms through the shared defaults. The destructor puts the defaults back, because they
        // outlive this test.
        t.firstPause = t.pause = t.successDelay = std::chrono::milliseconds(1);
        FaceVerifyDialog::setDefaultTimings(t);
    }
    ~FaceCard() override { FaceVerifyDialog::setDefaultTimings(FaceDialogTimings()); }

    // Takes the card, shows it and waits until its first load has ended, successful or not, then
    // hands it back. Tests can then look up its widgets at once.
    template<class Card = FaceSettingsCard>
    std::unique_ptr<Card> shown(std::unique_ptr<Card> card)
    {
        card->resize(600, 300);
        card->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !card->isLoading(); }, 5000));
        return card;
    }
    std::unique_ptr<FaceSettingsCard> shown()
    {
        return shown(std::make_unique<FaceSettingsCard>(api, FaceCameraSource{fakeCamera}));
    }
    Btn *button(QWidget *card, const char *key) { return card->findChild<Btn *>(QString::fromLatin1(key)); }
    // The dialog is searched for among the top-level windows, as the card gives no pointer to it.
    // The first visible one wins, so a test must close one dialog before looking for the next.
    static FaceVerifyDialog *shownDialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<FaceVerifyDialog *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    // Belongs to the fixture, so it outlives the cards, which are local to the tests and use it by
    // reference.
    ScriptedFaceApi api;
    FaceCameraFactory fakeCamera = [] { return std::make_unique<FakeFaceCamera>(); };
};

// Without lockedUntil the status counts as not locked.
FaceStatus statusOf(bool enrolled, bool canSelf, std::optional<QDateTime> lockedUntil = std::nullopt)
{
    FaceStatus s;
    s.enrolled = enrolled;
    s.canSelfEnroll = canSelf;
    s.lockedUntil = lockedUntil;
    return s;
}

} // namespace

TEST_F(FaceCard, TheButtonFollowsTheStatus)
{
    struct Case
    {
        FaceStatus status;
        // Null when neither button may show; the user is then pointed to HR by the banner.
        const char *button;
        bool hrBanner;
        const char *pill;
    };
    const std::vector<Case> cases{{statusOf(true, false), "face-test", false, "face.card.enrolled"},
                                  {statusOf(false, true), "face-enroll", false, "face.card.notEnrolled"},
                                  {statusOf(false, false), nullptr, true, "face.card.notEnrolled"}};
    for (const Case &c : cases) {
        api.onStatus = [&c] { return c.status; };
        auto card = shown();
        // Each button is checked both ways, present and absent. The null test comes first, so a
        // case without a button expects false for both.
        EXPECT_EQ(button(card.get(), "face-test") != nullptr, c.button && QLatin1String(c.button) == u"face-test");
        EXPECT_EQ(button(card.get(), "face-enroll") != nullptr, c.button && QLatin1String(c.button) == u"face-enroll");
        EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("face-card-hr")) != nullptr, c.hrBanner);
        EXPECT_EQ(card->findChild<StatusPill *>(QStringLiteral("face-card-status"))->label(), orv::tr(c.pill));
    }
}

TEST_F(FaceCard, ALockDisablesTheButtonUntilItHasPassed)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 18), QTime(10, 30)));
    // 90 seconds after 10:30:00, so the lock ends at 10:31:30 and the clock is later set to
    // 10:31:31.
    const QDateTime until = clock.now().addSecs(90);
    api.onStatus = [until] { return statusOf(true, false, until); };
    auto card = shown();
    ASSERT_NE(card->findChild<QWidget *>(QStringLiteral("face-card-locked")), nullptr);
    // While locked the button stays in place but has no action, unlike the cases above where it is
    // missing.
    EXPECT_FALSE(button(card.get(), "face-test")->hasAction());
    clock.set(until.addSecs(1));
    // The status held still carries the same lockedUntil. Only the clock has moved, so the card
    // must compare the two anew each time it draws.
    card->rebuild();
    EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("face-card-locked")), nullptr);
    EXPECT_TRUE(button(card.get(), "face-test")->hasAction());
}

TEST_F(FaceCard, ASuccessfulTestShowsTheHeldTicket)
{
    api.onStatus = [] { return statusOf(true, false); };
    auto card = shown();
    EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("face-card-ticket")), nullptr);
    QTest::mouseClick(button(card.get(), "face-test"), Qt::LeftButton);
    FaceVerifyDialog *dialog = nullptr;
    // Being visible is not enough: run() is started only when the dialog says it can start.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = shownDialog();
        return dialog && dialog->canStart();
    }, 5000));
    EXPECT_EQ(dialog->mode(), FaceVerifyDialog::Mode::Verify);
    // Started without waiting for it, so the event loop in the next wait can carry the check
    // through and the card can react to its result.
    spawn(dialog->run(), "face check");
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->findChild<QWidget *>(QStringLiteral("face-card-ticket")) != nullptr; }, 5000));
    auto *banner = card->findChild<InfoBanner *>(QStringLiteral("face-card-ticket"));
    EXPECT_EQ(banner->text(), orv::tr("face.card.valid", {{QStringLiteral("time"), Fmt::time(api.issued->expiresAt)}}));
    // One read from the first load and one after the dialog closed.
    EXPECT_EQ(api.calls.count(QStringLiteral("status")), 2) << "read again after the dialog";
}

TEST_F(FaceCard, ANetworkFailureOffersARetryAndComingSoonHidesTheCard)
{
    int reads = 0;
    api.onStatus = [&reads]() -> FaceStatus {
        // Only the first read fails; the counter is captured by reference, so the retry gets a
        // normal status.
        if (reads++ == 0)
            throw ApiError(QStringLiteral("NETWORK"), QString(), 0);
        return statusOf(true, false);
    };
    auto card = shown();
    auto *banner = card->findChild<InfoBanner *>(QStringLiteral("face-card-error"));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->tone(), Tone::Warning);
    QTest::mouseClick(card->findChild<Btn *>(QStringLiteral("face-card-retry")), Qt::LeftButton);
    // Both conditions are needed: a status has arrived and the load has ended, so the card has
    // been through the whole retry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->status().has_value() && !card->isLoading(); }, 5000));
    EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("face-card-error")), nullptr);
    EXPECT_NE(button(card.get(), "face-test"), nullptr);

    // Replaces the script for the next card. Unlike a network failure, this code offers no retry
    // and hides the card for good.
    api.onStatus = []() -> FaceStatus { throw ApiError(QStringLiteral("COMING_SOON"), QString(), 404); };
    auto gone = shown();
    EXPECT_TRUE(gone->isHiddenForGood());
    EXPECT_FALSE(gone->isVisible());
}

// Two windows' services in one process, one of them the demo: the card each places opens dialogs that
// film with that window's camera and offer the drawn camera only where that window runs the demo.
TEST_F(FaceCard, EachWindowsServicesGiveItsDialogsTheirCameraAndDemoOffer)
{
    api.onStatus = [] { return statusOf(true, false); };
    struct Window
    {
        bool demo = false;
        int camerasMade = 0;
        Services services;
    };
    std::array<Window, 2> windows;
    windows[0].demo = true;
    for (Window &w : windows) {
        w.services.api = &api;
        w.services.demo = w.demo;
        // The reference into `windows` stays valid because the array never moves its elements.
        // Each factory counts its own calls, which shows whose camera a dialog used.
        w.services.faceCamera = [&w]() -> std::unique_ptr<FaceCamera> {
            ++w.camerasMade;
            auto camera = std::make_unique<FakeFaceCamera>();
            // The camera fails on purpose: the offer of the drawn camera is looked for once the
            // dialog has reported a failure.
            camera->failStart = FaceCameraFailure::NotFound;
            return camera;
        };
    }
    for (Window &w : windows) {
        SCOPED_TRACE(w.demo ? "demo" : "live");
        // The factory function returns a more general pointer, so it is cast back before the
        // unique_ptr takes the card over.
        auto card = shown(std::unique_ptr<FaceSettingsCard>(
            qobject_cast<FaceSettingsCard *>(makeFaceSettingsCard(w.services))));
        QTest::mouseClick(button(card.get(), "face-test"), Qt::LeftButton);
        FaceVerifyDialog *dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            dialog = shownDialog();
            return dialog && dialog->cameraFailure().has_value();
        }, 5000));
        EXPECT_EQ(*dialog->cameraFailure(), FaceCameraFailure::NotFound);
        EXPECT_EQ(w.camerasMade, 1);
        // Lets the dialog draw its failure state before the button is looked up.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->findChild<Btn *>(QStringLiteral("face-camera-sample")) != nullptr, w.demo);
        // The dialog must be gone before the next round, or shownDialog() could return this
        // window's dialog for the other one.
        dialog->reject();
        ASSERT_TRUE(QTest::qWaitFor([] { return shownDialog() == nullptr; }, 5000));
    }
    // Checked again after both rounds: the second window's dialog must not have asked the first
    // window for a camera.
    EXPECT_EQ(windows[0].camerasMade, 1);
    EXPECT_EQ(windows[1].camerasMade, 1);
}

} // namespace security_section_test
