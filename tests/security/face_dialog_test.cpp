// The face verification dialog against a fake camera and a scripted face server: what it films per
// step, when it refuses to send, how each refusal changes it, and that a closed dialog stays closed.
#include "demo/demo_fixture.h"
#include "face_fakes.h"
#include "l10n/tr.h"
#include "screens/security/face_verify_dialog.h"
#include "wait.h"
#include "widgets/btn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace face_dialog_test {

using namespace orv;
using namespace orv::test;

namespace {

// Timings short enough for tests. The 50 ms camera timeout still leaves the fake time to get
// ready, and it is the wait that the never-ready camera test runs into.
FaceDialogTimings quick()
{
    FaceDialogTimings t;
    t.firstPause = std::chrono::milliseconds(1);
    t.pause = std::chrono::milliseconds(1);
    t.cameraTimeout = std::chrono::milliseconds(50);
    t.successDelay = std::chrono::milliseconds(1);
    return t;
}

// Holds what must outlive the dialogs: the scripted server, which they use by reference, and the
// camera log. Both are shared by every dialog a test makes, so calls and counts add up across loop
// passes unless a test clears them.
class FaceDialog : public ::testing::Test
{
protected:
    FaceDialog()
        : api(instantOptions(&Clock::current()))
    {
    }

    // Opens a dialog on a fresh fake camera and returns it once it can start. The fixture's frame
    // and readyOnStart are copied into the camera here, so a test has to set them before calling
    // make().
    std::unique_ptr<FaceVerifyDialog> make(std::optional<FaceDialogMode> mode,
                                           std::optional<FaceRequirement> requirement = std::nullopt,
                                           FaceDialogTimings timings = quick())
    {
        auto camera = std::make_unique<FakeFaceCamera>(log);
        // Taken before the camera moves into the dialog. The dialog owns it from then on, so cam
        // is valid only while the newest dialog lives.
        cam = camera.get();
        cam->frame = frame;
        cam->readyOnStart = readyOnStart;
        auto dialog = std::make_unique<FaceVerifyDialog>(nullptr, api, std::move(camera), mode, requirement, timings);
        dialog->open();
        // Two kinds of dialog never become startable by themselves, the HR-only note and one whose
        // camera stays unready, so the wait lets both through at once.
        EXPECT_TRUE(waitUntil([&] {
            return dialog->mode() == FaceVerifyDialog::Mode::HrOnly || !readyOnStart || dialog->canStart();
        }));
        return dialog;
    }

    // Starts a run and turns the event loop until it has ended or the dialog has closed itself. A
    // timeout fails the test, but the assertion returns only from this helper, so the caller's
    // next checks still run.
    void runToEnd(FaceVerifyDialog &dialog)
    {
        bool ended = false;
        QCoro::connect(dialog.run(), &dialog, [&ended] { ended = true; });
        ASSERT_TRUE(waitUntil([&] { return ended || !dialog.isVisible(); }));
        // Parts built by the last change show on the next turn of the event loop.
        QCoreApplication::processEvents();
    }

    ScriptedFaceApi api;
    std::shared_ptr<FakeCameraLog> log = std::make_shared<FakeCameraLog>();
    FakeFaceCamera *cam = nullptr;
    // Left empty, the fake camera answers every grab with the same non-empty bytes, so every frame
    // counts as good.
    std::function<QByteArray(int)> frame;
    bool readyOnStart = true;
};

} // namespace

TEST(FaceStepLabel, KnownStepsHaveTheirOwnTextOthersTheGenericOne)
{
    EXPECT_EQ(faceStepLabel(QStringLiteral("turn_left")), orv::tr("face.step.turn_left"));
    EXPECT_EQ(faceStepLabel(QStringLiteral("eyes_closed")), orv::tr("face.step.eyes_closed"));
    EXPECT_EQ(faceStepLabel(QStringLiteral("smile")), orv::tr("face.step.other"));
    EXPECT_EQ(faceStepLabel(QString()), orv::tr("face.step.other"));
}

TEST_F(FaceDialog, ModeFollowsTheGivenModeElseTheRequirement)
{
    struct Case
    {
        std::optional<FaceDialogMode> mode;
        std::optional<FaceRequirement> requirement;
        FaceVerifyDialog::Mode expected;
    };
    const FaceRequirement enrolled{true, false, {}};
    const FaceRequirement selfEnrol{false, true, {}};
    const FaceRequirement hrOnly{false, false, {}};
    // A given mode wins over the requirement, as the HR-only requirement with Verify shows.
    // Without a mode, the first flag leads to Verify, the second to Enroll and neither to the HR
    // note, while no requirement at all means Verify.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, FaceVerifyDialog::Mode::Verify},
        {std::nullopt, enrolled, FaceVerifyDialog::Mode::Verify},
        {std::nullopt, selfEnrol, FaceVerifyDialog::Mode::Enroll},
        {std::nullopt, hrOnly, FaceVerifyDialog::Mode::HrOnly},
        {FaceDialogMode::Verify, hrOnly, FaceVerifyDialog::Mode::Verify},
        {FaceDialogMode::Enroll, std::nullopt, FaceVerifyDialog::Mode::Enroll},
    };
    for (const Case &c : cases) {
        auto dialog = make(c.mode, c.requirement);
        EXPECT_EQ(dialog->mode(), c.expected);
        const bool hr = c.expected == FaceVerifyDialog::Mode::HrOnly;
        EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("face-hr-only")) != nullptr, hr);
        EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("face-done")) != nullptr, hr);
        EXPECT_EQ(dialog->passwordField()->isVisibleTo(dialog.get()), c.expected == FaceVerifyDialog::Mode::Enroll);
        EXPECT_FALSE(dialog->canStart() && hr);
    }
    // Six dialogs share one log and a single case is HR-only, which leaves five starts.
    EXPECT_EQ(log->starts, 5) << "the HR-only note never starts the camera";
}

TEST_F(FaceDialog, FilmsTheChallengesFrameCountAtItsWidthAndSendsEveryStep)
{
    struct Case
    {
        qint64 fps;
        double seconds;
        qint64 maxFrames;
        qint64 frameWidth;
        size_t framesPerStep;
        int width;
    };
    // fps × seconds rounded, held between 3 and max(maxFrames, 3); width at most 480, 480 for 0 or less.
    const std::vector<Case> cases{
        {5, 2.5, 12, 640, 12, 480}, {5, 2.5, 20, 320, 13, 320}, {5, 2.5, 2, 0, 3, 480}, {5, 0.2, 12, -5, 3, 480}};
    for (const Case &c : cases) {
        // The log and the call list outlive each dialog. Without clearing them, the second case
        // would also count the first one's grabs.
        log->grabWidths.clear();
        api.calls.clear();
        api.onChallenge = [&c](FacePurpose) {
            FaceChallenge ch = ScriptedFaceApi::quickChallenge({QStringLiteral("center"), QStringLiteral("turn_left")});
            ch.fps = c.fps;
            ch.stepSeconds = c.seconds;
            ch.maxFramesPerStep = c.maxFrames;
            ch.frameWidth = c.frameWidth;
            return ch;
        };
        FaceDialogTimings t = quick();
        // Shortens the filming only. The expected counts still follow from the challenge's
        // unscaled seconds.
        t.stepScale = 0.002;
        auto dialog = make(FaceDialogMode::Verify, std::nullopt, t);
        runToEnd(*dialog);
        // Two steps with exactly the planned number of grabs each, so a grab that is repeated or
        // left out shows up here.
        ASSERT_EQ(log->grabWidths.size(), 2 * c.framesPerStep) << c.maxFrames;
        for (int w : log->grabWidths)
            EXPECT_EQ(w, c.width);
        EXPECT_EQ(api.calls, QStringList({QStringLiteral("challenge settings"), QStringLiteral("verify")}));
        ASSERT_TRUE(api.lastFrames.find(QStringLiteral("turn_left")));
        EXPECT_EQ(size_t(api.lastFrames.find(QStringLiteral("turn_left"))->size()), c.framesPerStep);
        ASSERT_TRUE(dialog->result());
        EXPECT_EQ(dialog->result()->ticket, u"face-ticket");
    }
}

TEST_F(FaceDialog, FewerThanThreeGoodFramesEndTheRunBeforeAnythingIsSent)
{
    // Every frame but two comes back empty.
    frame = [](int index) { return index < 2 ? QByteArray("jpeg") : QByteArray(); };
    auto dialog = make(FaceDialogMode::Verify);
    runToEnd(*dialog);
    EXPECT_EQ(dialog->phase(), FaceVerifyDialog::Phase::Error);
    EXPECT_EQ(dialog->message(), orv::tr("face.err.noFrames"));
    EXPECT_EQ(api.calls, QStringList{QStringLiteral("challenge settings")}) << "no verification was sent";
    EXPECT_TRUE(dialog->canStart()) << "the user may try again";
}

TEST_F(FaceDialog, EnrolmentWithoutPasswordAsksNoChallenge)
{
    auto dialog = make(FaceDialogMode::Enroll);
    runToEnd(*dialog);
    // The password is checked before the server is asked, so a forgotten one uses up no challenge.
    EXPECT_TRUE(api.calls.isEmpty());
    EXPECT_EQ(dialog->passwordError(), orv::tr("face.password.required"));
    dialog->passwordField()->setText(QStringLiteral("s3cret pass"));
    runToEnd(*dialog);
    // The first run logged nothing, so the list holds the second run alone. The password arrives
    // with its inner space intact.
    EXPECT_EQ(api.calls, QStringList({QStringLiteral("challenge enroll"), QStringLiteral("enroll s3cret pass")}));
}

TEST_F(FaceDialog, EachRefusalGivesItsMessageToneAndPhase)
{
    struct Case
    {
        const char *code;
        Json details;
        std::optional<QString> message;
        Tone tone;
        FaceVerifyDialog::Phase phase;
    };
    // A step named in the details puts its label into the message, while a missing or empty step
    // selects the ".any" text. Codes the dialog does not know, and NETWORK, fall back to the
    // error's own user message.
    const std::vector<Case> cases{
        {"FACE_NOT_DETECTED", Json{{"step", "turn_left"}},
         orv::tr("face.err.notDetected", {{QStringLiteral("step"), orv::tr("face.step.turn_left")}}), Tone::Danger,
         FaceVerifyDialog::Phase::Error},
        {"FACE_NOT_DETECTED", Json::object(), orv::tr("face.err.notDetected.any"), Tone::Danger, FaceVerifyDialog::Phase::Error},
        {"FACE_LIVENESS_FAILED", Json{{"step", ""}}, orv::tr("face.err.liveness.any"), Tone::Danger,
         FaceVerifyDialog::Phase::Error},
        {"FACE_MISMATCH", Json::object(), orv::tr("face.err.mismatch"), Tone::Danger, FaceVerifyDialog::Phase::Error},
        {"FACE_CHALLENGE_EXPIRED", Json::object(), orv::tr("face.err.expired"), Tone::Warning, FaceVerifyDialog::Phase::Error},
        {"COMING_SOON", Json::object(), orv::tr("face.err.unavailable"), Tone::Warning, FaceVerifyDialog::Phase::Error},
        {"FACE_ENGINE_UNAVAILABLE", Json::object(), orv::tr("face.err.engine"), Tone::Warning, FaceVerifyDialog::Phase::Error},
        {"FACE_BELONGS_TO_OTHER", Json::object(), orv::tr("face.err.belongsToOther"), Tone::Danger,
         FaceVerifyDialog::Phase::Error},
        {"VALIDATION_FAILED", Json::object(), orv::tr("face.err.badFrames"), Tone::Warning, FaceVerifyDialog::Phase::Error},
        {"FACE_ALREADY_ENROLLED", Json::object(), orv::tr("face.err.alreadyEnrolled"), Tone::Info,
         FaceVerifyDialog::Phase::Error},
        {"SOMETHING_ELSE", Json::object(), ApiError(QStringLiteral("SOMETHING_ELSE"), QStringLiteral("refused")).userMessage(),
         Tone::Danger, FaceVerifyDialog::Phase::Error},
        {"NETWORK", Json::object(), ApiError(QStringLiteral("NETWORK"), QString(), 0).userMessage(), Tone::Warning,
         FaceVerifyDialog::Phase::Error},
        {"INVALID_PASSWORD", Json::object(), std::nullopt, Tone::Danger, FaceVerifyDialog::Phase::Ready},
    };
    for (const Case &c : cases) {
        // The return type has to be written out: a lambda that only throws would be deduced as
        // returning void and would not fit onSend.
        api.onSend = [&c]() -> FaceTicket {
            throw ApiError(QString::fromLatin1(c.code), QStringLiteral("refused"),
                           QLatin1String(c.code) == QLatin1String("NETWORK") ? 0 : 422, c.details);
        };
        auto dialog = make(FaceDialogMode::Verify);
        runToEnd(*dialog);
        SCOPED_TRACE(c.code);
        EXPECT_EQ(dialog->phase(), c.phase);
        EXPECT_EQ(dialog->message(), c.message);
        // INVALID_PASSWORD has no general message and puts the dialog back to Ready, so there is
        // no error box to look for and its tone in the table is not compared.
        if (c.message) {
            EXPECT_EQ(dialog->tone(), c.tone);
            EXPECT_NE(dialog->findChild<QWidget *>(QStringLiteral("face-error")), nullptr);
            EXPECT_NE(dialog->findChild<QWidget *>(QStringLiteral("face-retry")), nullptr);
        }
        EXPECT_FALSE(dialog->result());
    }
}

TEST_F(FaceDialog, NotEnrolledSwitchesToEnrolmentOrToTheHrNote)
{
    // The server's can_self_enroll decides the switch. With true the dialog becomes an enrolment
    // with a password field and a running camera, with false it becomes the HR note. Either way
    // the old steps and message are gone, so nothing of the refused run remains.
    for (const bool self : {true, false}) {
        api.onSend = [self]() -> FaceTicket { throw faceRefusal("FACE_NOT_ENROLLED", Json{{"can_self_enroll", self}}); };
        auto dialog = make(FaceDialogMode::Verify);
        runToEnd(*dialog);
        EXPECT_EQ(dialog->mode(), self ? FaceVerifyDialog::Mode::Enroll : FaceVerifyDialog::Mode::HrOnly);
        EXPECT_EQ(dialog->phase(), FaceVerifyDialog::Phase::Ready);
        EXPECT_FALSE(dialog->message());
        EXPECT_TRUE(dialog->steps().isEmpty());
        EXPECT_EQ(dialog->passwordField()->isVisibleTo(dialog.get()), self);
        EXPECT_EQ(dialog->camera()->isReady(), self) << "the HR note stops the camera";
    }
    // The next run of the switched dialog enrols.
    api.onSend = nullptr;
    api.calls.clear();
    api.onSend = []() -> FaceTicket { throw faceRefusal("FACE_NOT_ENROLLED", Json{{"can_self_enroll", true}}); };
    auto dialog = make(FaceDialogMode::Verify);
    runToEnd(*dialog);
    // Without a script the fake issues a ticket. Left in place, the refusal would also answer the
    // enrolment that follows on this same dialog.
    api.onSend = nullptr;
    dialog->passwordField()->setText(QStringLiteral("pw"));
    runToEnd(*dialog);
    EXPECT_EQ(api.calls.last(), u"enroll pw");
}

TEST_F(FaceDialog, PasswordRefusalsGoBackToThePasswordField)
{
    struct Case
    {
        const char *code;
        const char *error;
    };
    for (const Case &c : {Case{"INVALID_PASSWORD", "face.err.password"}, Case{"REAUTH_REQUIRED", "face.password.required"}}) {
        api.onSend = [&c]() -> FaceTicket { throw faceRefusal(c.code); };
        auto dialog = make(FaceDialogMode::Enroll);
        // The field must not be empty, or the run would stop before sending and the scripted
        // refusal would never be reached.
        dialog->passwordField()->setText(QStringLiteral("wrong"));
        runToEnd(*dialog);
        EXPECT_EQ(dialog->phase(), FaceVerifyDialog::Phase::Ready);
        EXPECT_EQ(dialog->passwordError(), orv::tr(c.error));
        // No step is current any more, so the next run begins again from the first one.
        EXPECT_EQ(dialog->stepIndex(), -1);
        // Typing clears the error.
        QTest::keyClick(dialog->passwordField(), Qt::Key_X);
        EXPECT_FALSE(dialog->passwordError());
    }
}

TEST_F(FaceDialog, LockWithoutTimeHoldsTheStartForTenMinutes)
{
    api.onSend = []() -> FaceTicket { throw faceRefusal("FACE_LOCKED", Json::object(), 423); };
    auto dialog = make(FaceDialogMode::Verify);
    // Taken before the run, so the measured span is the ten minutes plus the time the run took.
    // The tolerance of two seconds covers that and the rounding to whole seconds.
    const QDateTime before = QDateTime::currentDateTime();
    runToEnd(*dialog);
    EXPECT_EQ(dialog->message(), orv::tr("face.err.locked.any"));
    ASSERT_TRUE(dialog->lockedUntil());
    EXPECT_NEAR(double(before.secsTo(*dialog->lockedUntil())), 600.0, 2.0);
    EXPECT_FALSE(dialog->canStart());
}

TEST_F(FaceDialog, ALockAlreadyPastReleasesTheStartAtOnce)
{
    // The server's clock may be behind ours: a lock that ended already must not hold the button.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-30);
    // The refusal carries an end time 30 seconds back. The dialog still records it in lockedUntil,
    // but the start must come free without waiting for the ten-minute default.
    api.onSend = [past]() -> FaceTicket {
        throw faceRefusal("FACE_LOCKED", Json{{"locked_until", past.toString(Qt::ISODate).toStdString()}}, 423);
    };
    auto dialog = make(FaceDialogMode::Verify);
    runToEnd(*dialog);
    ASSERT_TRUE(dialog->lockedUntil());
    EXPECT_TRUE(waitUntil([&] { return dialog->canStart(); }, 1000));
    auto *retry = dialog->findChild<Btn *>(QStringLiteral("face-retry"));
    ASSERT_NE(retry, nullptr);
    // The button is looked up again on each check because the dialog may rebuild its parts, which
    // would leave the earlier pointer dangling.
    EXPECT_TRUE(waitUntil([&] {
        auto *b = dialog->findChild<Btn *>(QStringLiteral("face-retry"));
        return b && b->hasAction();
    }, 1000)) << "the retry button comes back without any other event";
}

TEST_F(FaceDialog, ClosingWhileTheVerificationRunsReturnsNothingAndDropsTheReply)
{
    // While this flag is true the fake server polls it every 2 ms and gives no answer, which keeps
    // the dialog in Sending. runToEnd() can't be used here, as it would wait for an end that does
    // not come.
    api.holdSend = std::make_shared<bool>(true);
    auto dialog = make(FaceDialogMode::Verify);
    bool ended = false;
    QCoro::connect(dialog->run(), dialog.get(), [&ended] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return dialog->phase() == FaceVerifyDialog::Phase::Sending; }));
    auto *cancel = dialog->findChild<Btn *>(QStringLiteral("face-cancel"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    *api.holdSend = false;
    // The fake sets issued only after the hold is lifted. Waiting for it proves that a reply was
    // really made, since otherwise the checks below could pass just because nothing had arrived
    // yet.
    ASSERT_TRUE(waitUntil([&] { return api.issued.has_value(); })) << "the server answered";
    settle();
    EXPECT_FALSE(dialog->result());
    EXPECT_EQ(dialog->phase(), FaceVerifyDialog::Phase::Sending) << "the late reply changed nothing";
    EXPECT_GE(log->stops, 1) << "the camera was released";
}

TEST_F(FaceDialog, ACameraThatNeverGetsReadyReportsBusyWithARetry)
{
    // start() then succeeds without the camera ever reporting ready, so the 50 ms timeout decides,
    // and the dialog shows that as Busy.
    readyOnStart = false;
    auto dialog = make(FaceDialogMode::Verify);
    ASSERT_TRUE(waitUntil([&] { return dialog->cameraFailure().has_value(); }, 2000));
    EXPECT_EQ(*dialog->cameraFailure(), FaceCameraFailure::Busy);
    EXPECT_NE(dialog->findChild<QWidget *>(QStringLiteral("face-camera-busy")), nullptr);
    auto *retry = dialog->findChild<Btn *>(QStringLiteral("face-camera-retry"));
    ASSERT_NE(retry, nullptr);
    const int starts = log->starts;
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return log->starts == starts + 1; }));
    // The retry starts the same camera object again, so cam is still valid. Its readyOnStart is
    // still false, which is why readiness has to be given by hand.
    cam->makeReady(true);
    EXPECT_TRUE(waitUntil([&] { return dialog->canStart(); }));
}

TEST_F(FaceDialog, CameraStartFailuresShowTheirBox)
{
    for (const FaceCameraFailure failure :
         {FaceCameraFailure::Denied, FaceCameraFailure::NotFound, FaceCameraFailure::Busy, FaceCameraFailure::Failed}) {
        // Built without make(), which would wait for a start that a failing camera never allows.
        // The failure is set before the camera moves into the dialog.
        auto camera = std::make_unique<FakeFaceCamera>(log);
        camera->failStart = failure;
        FaceVerifyDialog dialog(nullptr, api, std::move(camera), FaceDialogMode::Verify, std::nullopt, quick());
        dialog.open();
        ASSERT_TRUE(waitUntil([&] { return dialog.cameraFailure().has_value(); }));
        EXPECT_EQ(*dialog.cameraFailure(), failure);
        // The box's object name ends in the failure's name, for example "face-camera-notFound", so
        // each failure must show its own box.
        EXPECT_NE(dialog.findChild<QWidget *>(QStringLiteral("face-camera-") + faceCameraFailureName(failure)), nullptr);
        EXPECT_FALSE(dialog.canStart());
    }
}

} // namespace face_dialog_test
