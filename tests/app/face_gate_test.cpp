// The window's modal place and the face gate on it: a page or dialog shown over whatever screen the
// stage shows, a face check from the lock screen, one check shared by requests refused together, and
// no check (a refusal) when there is no window to show it in.
#include "api/api_error.h"
#include "api/models/settings_admin.h"
#include "app_rig.h"
#include "platform/spawn.h"
#include "app/lock_screen.h"
#include "../security/face_fakes.h"
#include "screens/security/face_gate.h"
#include "widgets/btn.h"
#include "widgets/modal_place.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace face_gate_test {

using namespace orv;
using namespace orv::test;

namespace {

// Collects the face dialogs now on screen by walking the application's top-level widgets. Hidden
// dialogs are skipped, so a size of 1 means one check the user can see, and an empty result means
// nothing is being asked.
std::vector<FaceVerifyDialog *> openFaceDialogs()
{
    std::vector<FaceVerifyDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<FaceVerifyDialog *>(w); d && d->isVisible())
            out.push_back(d);
    return out;
}

// Fake camera (in this window's services), short waits, and the face server's two operations answered
// on the scripted transport; the refused write answers 428 FACE_REQUIRED until it carries a face ticket.
struct FaceRig : AppRig
{
    // Swaps the camera, the dialog timings and the transport handler before a test signs in, so
    // face checks in the test run against these fakes.
    FaceRig()
    {
        // A factory, not a shared instance: each call hands its caller a new fake camera to own.
        entry->services().faceCamera = [] { return std::make_unique<FakeFaceCamera>(); };
        FaceDialogTimings t;
        t.firstPause = t.pause = t.successDelay = std::chrono::milliseconds(1);
        t.stepScale = 0.002;
        // The default timings are static and outlive the rig, which is why the destructor puts
        // them back.
        FaceVerifyDialog::setDefaultTimings(t);
        // Keep the earlier handler before replacing it: paths that match none of the three below
        // fall through to it, so sign-in and the rest still get their usual replies.
        FakeTransport::Handler unscripted = api->transport->handler;
        api->transport->handler = [this, unscripted](const HttpRequest &request) {
            const QString path = request.url.path();
            if (path.endsWith(QLatin1String("/auth/face/challenge")))
                return FakeReply::json(200, Json{{"data", {{"challenge_id", "c1"}, {"steps", {"center"}}, {"step_seconds", 2.5},
                                                           {"fps", 5}, {"max_frames_per_step", 12}}}});
            if (path.endsWith(QLatin1String("/auth/face/verify"))) {
                // Counted per request, so a test can tell one shared check from several that each
                // succeeded.
                ++verifies;
                return FakeReply::json(200, Json{{"data", {{"ticket", "face-t"}, {"expires_in", 300}}}});
            }
            if (path.endsWith(QLatin1String("/settings"))) {
                // A missing header reads as an empty array, which differs from "face-t", so the
                // first attempt falls to the 428 below and a repeat carrying the ticket gets 200.
                if (request.headers.value("X-Face-Ticket").value_or(QByteArray()) == "face-t")
                    return FakeReply::json(200, Json{{"data", Json::object()}});
                return FakeReply::json(428, Json{{"error", {{"code", "FACE_REQUIRED"}, {"message", "face"},
                                                           {"details", {{"enrolled", true}}}}}});
            }
            return unscripted(request);
        };
    }
    ~FaceRig() { FaceVerifyDialog::setDefaultTimings(FaceDialogTimings()); }
    int verifies = 0;
};

} // namespace

TEST(ModalPlace, APageCoversTheWindowAboveScreensMadeAfterIt)
{
    QWidget root;
    root.resize(800, 600);
    // Declared after root so that it is destroyed first and leaves its parent's child list;
    // otherwise root would try to delete an object on the stack.
    ModalPlace place(&root);
    root.show();
    EXPECT_EQ(ModalPlace::current(), &place);
    EXPECT_FALSE(place.isVisible()) << "an empty place takes no input";

    // The optional tells "not resumed yet" from "resumed with an invalid QVariant", which are
    // different outcomes here.
    std::optional<QVariant> result;
    auto *page = new QWidget;
    auto *inner = new QWidget(page);
    QCoro::connect(place.runPage(page), &root, [&result](QVariant v) { result = v; });
    EXPECT_TRUE(place.isVisible());
    EXPECT_EQ(page->geometry(), root.rect());
    // A new screen put into the root later stays under the page.
    auto *screen = new QWidget(&root);
    screen->show();
    drain();
    EXPECT_NE(root.childAt(400, 300), screen);
    // The call is given a widget inside the page, not the page itself: the place has to find the
    // enclosing page and end it with 42.
    EXPECT_TRUE(ModalPlace::finishPage(inner, 42));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->toInt(), 42);
    EXPECT_FALSE(place.isVisible());
}

TEST(ModalPlace, WaitersResumeWithNothingWhenPagesAreClosedOrTheWindowGoes)
{
    auto root = std::make_unique<QWidget>();
    // On the heap because root owns it: resetting root further down deletes the place as a child.
    auto *place = new ModalPlace(root.get());
    std::vector<std::optional<QVariant>> results(2);
    // The callbacks hang on a context apart from root, so they can still be delivered after root
    // is destroyed.
    QObject context;
    for (int i = 0; i < 2; ++i)
        QCoro::connect(place->runPage(new QWidget), &context, [&results, i](QVariant v) { results[size_t(i)] = v; });
    EXPECT_EQ(place->pageCount(), 2);
    place->closeAll();
    // This tests that both optionals are filled, not what they hold; the invalid QVariants are
    // checked next.
    ASSERT_TRUE(waitUntil([&] { return results[0] && results[1]; }));
    EXPECT_FALSE(results[0]->isValid());
    EXPECT_FALSE(results[1]->isValid());

    std::optional<QVariant> late;
    QCoro::connect(place->runPage(new QWidget), &context, [&late](QVariant v) { late = v; });
    root.reset();
    ASSERT_TRUE(waitUntil([&] { return late.has_value(); }));
    EXPECT_FALSE(late->isValid());
    EXPECT_EQ(ModalPlace::current(), nullptr);
}

TEST(FaceGate, WithoutAWindowThePromptAnswersNoneAndShowsNothing)
{
    // Precondition: no modal place from an earlier test may still be alive, or the prompt would
    // have somewhere to show.
    ASSERT_EQ(ModalPlace::current(), nullptr);
    FakeOrvApi api;
    const std::optional<FaceTicket> ticket =
        awaitTask(FaceGate::prompt(api, FaceCameraSource(), FaceRequirement()));
    EXPECT_FALSE(ticket);
    EXPECT_TRUE(openFaceDialogs().empty());
}

TEST(FaceGate, AnUnlockFromTheLockScreenRunsTheFaceCheckOverIt)
{
    FaceRig rig;
    rig.signIn();
    ASSERT_NE(qobject_cast<LockScreen *>(rig.screen()), nullptr);
    QStringList ticketsSeen;
    rig.api->onUnlock = [&ticketsSeen](const QString &, const std::optional<QString> &face) {
        ticketsSeen << face.value_or(QStringLiteral("-"));
        if (!face) {
            UnlockResult r(UnlockOutcome::FaceRequired);
            r.faceEnrolled = true;
            return r;
        }
        UnlockResult r(UnlockOutcome::Ok);
        r.unlockTicket = QStringLiteral("ticket-1");
        return r;
    };
    bool done = false;
    // Started but not awaited: the unlock stays suspended on the dialog, and the test has to drive
    // that dialog itself.
    QCoro::connect(rig.session().unlock(QStringLiteral("258013")), &rig.root(), [&done](UnlockResult) { done = true; });
    ASSERT_TRUE(waitUntil([] { return openFaceDialogs().size() == 1; }));
    FaceVerifyDialog *dialog = openFaceDialogs().front();
    EXPECT_EQ(dialog->mode(), FaceVerifyDialog::Mode::Verify);
    EXPECT_EQ(dialog->host(), rig.window.get()) << "it stands over the application window";
    EXPECT_NE(qobject_cast<LockScreen *>(rig.screen()), nullptr) << "the lock screen is still the screen";
    ASSERT_TRUE(waitUntil([&] { return dialog->canStart(); }));
    spawn(dialog->run(), "face check");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Two attempts in order: the PIN alone, refused, then the same unlock repeated with the ticket
    // from the verify reply.
    EXPECT_EQ(ticketsSeen, QStringList({QStringLiteral("-"), QStringLiteral("face-t")}));
    EXPECT_TRUE(waitUntil([&] { return rig.key() == u"shell"; }));
}

TEST(FaceGate, CancellingTheCheckOnTheLockScreenEndsTheUnlockWithTheCancelText)
{
    FaceRig rig;
    rig.signIn();
    // Refuses every attempt, so only the cancel can end this unlock.
    rig.api->onUnlock = [](const QString &, const std::optional<QString> &) {
        UnlockResult r(UnlockOutcome::FaceRequired);
        r.faceEnrolled = true;
        return r;
    };
    std::optional<UnlockResult> result;
    QCoro::connect(rig.session().unlock(QStringLiteral("258013")), &rig.root(), [&result](UnlockResult r) { result = r; });
    ASSERT_TRUE(waitUntil([] { return openFaceDialogs().size() == 1; }));
    QTest::mouseClick(openFaceDialogs().front()->findChild<QWidget *>(QStringLiteral("face-cancel")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // The outcome stays the server's refusal; the cancel shows only in the message.
    EXPECT_EQ(result->outcome, UnlockOutcome::FaceRequired);
    EXPECT_EQ(result->message, orv::tr("face.err.cancelled"));
    EXPECT_NE(qobject_cast<LockScreen *>(rig.screen()), nullptr);
}

TEST(FaceGate, WritesRefusedTogetherShareOneCheckAndAllGoAgainWithItsTicket)
{
    FaceRig rig;
    rig.unlock();
    ASSERT_EQ(rig.key(), u"shell");
    int answered = 0;
    // All three requests start before any is awaited, so each goes out without a ticket and is
    // answered 428.
    for (int i = 0; i < 3; ++i)
        QCoro::connect(rig.api->settings(), &rig.root(), [&answered](AccountingSettings) { ++answered; });
    ASSERT_TRUE(waitUntil([] { return !openFaceDialogs().empty(); }));
    // Give a second dialog the chance to appear before counting; without this the count could be
    // taken too early.
    drain();
    ASSERT_EQ(openFaceDialogs().size(), 1u) << "one prompt for every request refused at the same time";
    FaceVerifyDialog *dialog = openFaceDialogs().front();
    ASSERT_TRUE(waitUntil([&] { return dialog->canStart(); }));
    spawn(dialog->run(), "face check");
    ASSERT_TRUE(waitUntil([&] { return answered == 3; }));
    // Three answers from one verification: each request was repeated with the same "face-t".
    EXPECT_EQ(rig.verifies, 1);
}

TEST(FaceGate, WithoutAWindowARefusedWriteFailsClosed)
{
    FaceRig rig;
    rig.unlock();
    // The window is closing: its root view (and with it the modal place) is gone.
    rig.window.reset();
    drain();
    ASSERT_EQ(ModalPlace::current(), nullptr);
    const std::optional<ApiError> error = errorOf(rig.api->settings());
    ASSERT_TRUE(error);
    // The caller gets the gate's own code, not the server's FACE_REQUIRED, so a check that could
    // not be shown ends like a cancelled one.
    EXPECT_EQ(error->code, u"FACE_CANCELLED");
    EXPECT_TRUE(openFaceDialogs().empty());
}

} // namespace face_gate_test
