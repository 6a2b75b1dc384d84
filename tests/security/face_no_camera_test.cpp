// The face check on a machine without a camera: what the dialog says and offers, the demo's sample
// camera that lets every administrator's write be tried, and the words a cancelled check ends in.
#include "api/demo/demo_frame.h"
#include "demo/demo_fixture.h"
#include "face_fakes.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/clock.h"
#include "screens/security/face_verify_dialog.h"
#include "screens/security/sample_face_camera.h"
#include "wait.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/info_banner.h"
#include "widgets/plain_label.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace face_no_camera_test {

using namespace orv;
using namespace orv::test;

namespace {

// Cuts the dialog's pauses to 1 ms and its camera timeout to 50 ms, so that a test's time goes
// into waitUntil, whose 10 and 20 second limits are upper bounds and not sleeps.
FaceDialogTimings quick()
{
    FaceDialogTimings t;
    t.firstPause = std::chrono::milliseconds(1);
    t.pause = std::chrono::milliseconds(1);
    t.cameraTimeout = std::chrono::milliseconds(50);
    t.successDelay = std::chrono::milliseconds(1);
    t.stepScale = 0.02;
    return t;
}

// Buttons of an earlier state go with the next deferred delete: the lookups see only the shown ones.
void flush()
{
    QCoreApplication::processEvents();
    // processEvents alone does not deliver deferred deletes outside a running event loop, so they
    // are sent by name; nullptr means for every receiver.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Finds the button by its object name and clicks it at its centre. The ASSERTs return from this
// helper alone: after a failure here the calling test goes on to its next line.
void click(QWidget *root, const QString &key)
{
    flush();
    auto *b = root->findChild<Btn *>(key);
    ASSERT_NE(b, nullptr) << key.toStdString();
    ASSERT_TRUE(b->isEnabled()) << key.toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Fixture for a dialog whose camera cannot start. open() hands back a dialog that has already
// recorded its camera failure, so a test can look at the failure state at once.
class NoCamera : public DemoTest
{
protected:
    // `demo`: the dialog's owner offers the sample camera, as the program does in demo mode only.
    std::unique_ptr<FaceVerifyDialog> open(std::optional<FaceDialogMode> mode = FaceDialogMode::Verify,
                                           bool demo = false)
    {
        auto camera = std::make_unique<FakeFaceCamera>();
        camera->failStart = FaceCameraFailure::NotFound;
        auto dialog = std::make_unique<FaceVerifyDialog>(nullptr, api, std::move(camera), mode, std::nullopt,
                                                         quick(), demo);
        dialog->open();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer cannot do.
        EXPECT_TRUE(waitUntil([&] { return dialog->cameraFailure().has_value(); }, 10000));
        flush();
        return dialog;
    }
};

} // namespace

TEST_F(NoCamera, TheDialogSaysSoInLightTextAndNamesNoMissingButton)
{
    auto dialog = open();
    auto *box = dialog->findChild<QWidget *>(QStringLiteral("face-camera-notFound"));
    ASSERT_NE(box, nullptr);
    const QList<PlainLabel *> labels = box->findChildren<PlainLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    for (PlainLabel *label : labels)
        EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("white"))) << label->text().toStdString();
    EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("face-intro")), nullptr)
        << "the intro tells to press Start, and there is no Start button";
    EXPECT_EQ(dialog->findChild<Btn *>(QStringLiteral("face-start")), nullptr);
    EXPECT_NE(dialog->findChild<Btn *>(QStringLiteral("face-camera-retry")), nullptr);
    EXPECT_EQ(dialog->findChild<Btn *>(QStringLiteral("face-camera-sample")), nullptr) << "live mode offers no sample";
}

TEST_F(NoCamera, ARetryThatStillFindsNoCameraSaysSo)
{
    auto dialog = open();
    // The first failure sets cameraFailure() but no message; this is what lets the wait below tell
    // the retry's outcome from the state before the click.
    EXPECT_FALSE(dialog->message().has_value());
    click(dialog.get(), QStringLiteral("face-camera-retry"));
    ASSERT_TRUE(waitUntil([&] { return dialog->message().has_value(); }, 10000));
    QCoreApplication::processEvents();
    auto *banner = dialog->findChild<InfoBanner *>(QStringLiteral("face-error"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), orv::tr("face.camera.retried", {{"time", Fmt::time(Clock::current().now())}}));
    EXPECT_EQ(*dialog->cameraFailure(), FaceCameraFailure::NotFound);
}

TEST_F(NoCamera, InTheDemoTheSampleCameraEnrolsAndVerifiesAgainstTheDemoServer)
{
    unlockAs(QStringLiteral("direktor"));
    // Enroll goes first and both rounds share the fixture's api, so Verify meets the state that
    // the enrolment left there.
    for (const FaceDialogMode mode : {FaceDialogMode::Enroll, FaceDialogMode::Verify}) {
        auto dialog = open(mode, true);
        click(dialog.get(), QStringLiteral("face-camera-sample"));
        ASSERT_TRUE(waitUntil([&] { return dialog->canStart(); }, 10000));
        // open() put a FakeFaceCamera in; a cast that succeeds shows that the click swapped it for
        // another object.
        EXPECT_NE(qobject_cast<SampleFaceCamera *>(dialog->camera()), nullptr);
        EXPECT_FALSE(dialog->cameraFailure().has_value());
        if (mode == FaceDialogMode::Enroll)
            dialog->passwordField()->setText(QStringLiteral("lark"));
        click(dialog.get(), QStringLiteral("face-start"));
        // A closed dialog alone does not mean success, so the result is checked next, with the
        // dialog's message printed if there is none.
        ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }, 20000)) << "phase " << int(dialog->phase());
        ASSERT_TRUE(dialog->result().has_value()) << (dialog->message() ? dialog->message()->toStdString() : "");
        EXPECT_TRUE(dialog->result()->isValid(clock.now()));
    }
}

TEST(SampleFaceCamera, FramesAreJpegsThatDifferAndAreNotBlank)
{
    SampleFaceCamera camera;
    QCoro::waitFor(camera.start());
    EXPECT_TRUE(camera.isReady());
    const QByteArray first = QCoro::waitFor(camera.grab(480));
    const QByteArray second = QCoro::waitFor(camera.grab(480));
    // at() needs a valid index, so the size is settled before the two bytes of the JPEG start
    // marker, FF D8, are read.
    ASSERT_GE(first.size(), 2);
    EXPECT_EQ(uchar(first.at(0)), 0xFF);
    EXPECT_EQ(uchar(first.at(1)), 0xD8);
    EXPECT_NE(first, second);
    camera.stop();
    EXPECT_TRUE(QCoro::waitFor(camera.grab(480)).isEmpty()) << "a stopped camera films nothing";
}

TEST_F(NoCamera, ACancelledCheckSaysInWordsThatTheActionNeedsIt)
{
    unlockAs(QStringLiteral("direktor"));
    // Plays the person who cancels: the handler yields no ticket, and the write is refused with
    // FACE_CANCELLED.
    api.setOnFaceRequired([](FaceRequirement) -> QCoro::Task<std::optional<FaceTicket>> { co_return std::nullopt; });
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        L10n::setLang(lang);
        const ApiError e = refusal(api.createCashbox(QStringLiteral("Yangi kassa")));
        EXPECT_EQ(e.code, u"FACE_CANCELLED");
        const QString shown = errorDisplayText(e);
        EXPECT_EQ(shown, orv::tr("c.err.FACE_CANCELLED")) << code(lang).toStdString();
        // If both lookups above fell back on the key, they would still be equal; the key contains
        // the code, so this line catches that.
        EXPECT_FALSE(shown.contains(QStringLiteral("FACE_CANCELLED"))) << shown.toStdString();
    }
    // The language outlives the test and the loop ends in En, which the tests that follow would
    // otherwise inherit.
    L10n::setLang(AppLang::Uz);
}

} // namespace face_no_camera_test
