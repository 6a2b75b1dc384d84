// Pictures of the security screens in the three languages at 1366 × 800, written only when
// ORV_SNAP_DIR is set (security/<lang>/<name>.png), for a person to look at. The checks run either way:
// every screen builds in every language and its buttons keep their whole label.
#include "api/demo/demo_pack_state.h"
#include "face_fakes.h"
#include "l10n/l10n.h"
#include "screens/period_demo_fixture.h"
#include "screens/security/audit_log_section.h"
#include "screens/security/face_settings_card.h"
#include "screens/security/face_verify_dialog.h"
#include "screens/security/recovery_codes_view.h"
#include "screens/security/salary_approval_screen.h"
#include "screens/security/security_section.h"
#include "screens/security/totp_enroll_flow.h"
#include "screens/security/totp_setup_required.h"
#include "wait.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"

#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace security_snapshots_test {

using namespace orv;
using namespace orv::test;

namespace {

// Takes the place of the step that saves the recovery codes: it ignores the bytes and completes
// with no value, so the enrolment pictures leave no file of codes behind.
QCoro::Task<std::optional<QString>> saveNowhere(QWidget *, QByteArray)
{
    co_return std::nullopt;
}

// Without ORV_SNAP_DIR it returns before grabbing anything, so a plain run does only the checks.
// The language code is part of the folder because each test runs once per language under the same
// picture names, and the runs would otherwise overwrite one another.
void snapWidget(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
    if (dir.isEmpty())
        return;
    const QString folder = QDir(dir).filePath(QStringLiteral("security/") + code(L10n::lang()));
    QDir().mkpath(folder);
    w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Buttons whose label does not fit their width.
QStringList cutButtons(QWidget *root)
{
    // Hidden buttons are skipped, since their width need not reflect any layout. A button 80 wide
    // with a hint of 96 is reported, while one exactly as wide as its hint passes. The object
    // names go into the failure text, so a button without one shows up there as an empty entry.
    QStringList out;
    for (Btn *b : root->findChildren<Btn *>())
        if (b->isVisible() && b->width() < b->sizeHint().width())
            out << b->objectName();
    return out;
}

class SecuritySnapshots : public PeriodDemoTest, public ::testing::WithParamInterface<AppLang>
{
protected:
    // The language is switched before the test body builds a screen, so the texts are created in
    // the language under test.
    void SetUp() override
    {
        PeriodDemoTest::SetUp();
        L10n::setLang(GetParam());
        window.resize(1366, 800);
    }

    void shoot(QWidget *root, const QString &name, QWidget *picture = nullptr)
    {
        // A new step cross-fades in: the picture is taken once it stands.
        orv::test::waitForAnimations();
        settle();
        // Without `picture` the whole window is grabbed and checked. A dialog passes itself, so
        // that the picture and the button check cover the dialog alone.
        QWidget *w = picture ? picture : &window;
        snapWidget(w, name);
        const QStringList cut = cutButtons(w);
        // EXPECT rather than ASSERT: a cut label on one screen is reported, and the later screens
        // of the test are still checked.
        EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << ": " << cut.join(u' ').toStdString();
    }
};

} // namespace

TEST_P(SecuritySnapshots, SalaryApprovalSecurityAndAudit)
{
    signIn(QStringLiteral("direktor"));
    auto *salary = new SalaryApprovalScreen(services, 2026, 3);
    showRoot(salary);
    // The data arrives asynchronously. Without this wait the picture could show the loading state,
    // and the button check could miss buttons that come with the data.
    ASSERT_TRUE(waitUntil([&] { return salary->view()->hasData(); }));
    shoot(salary, QStringLiteral("salary-approval"));

    auto *audit = makeAuditLogSection(services);
    showRoot(audit);
    orv::test::waitForAnimations();
    settle();
    shoot(audit, QStringLiteral("audit"));

    auto *security = new SecuritySection(services);
    showRoot(security);
    // The section learns its status after it is shown, so the picture has to wait until a status
    // is there.
    ASSERT_TRUE(waitUntil([&] { return security->status().has_value(); }));
    shoot(security, QStringLiteral("security-off"));
}

TEST_P(SecuritySnapshots, EnrolmentSteps)
{
    signIn(QStringLiteral("zevardor"));
    auto out = std::make_shared<std::optional<TotpConfirmResult>>();
    auto *page = new TotpEnrollPage(api, true, saveNowhere, out);
    showRoot(page);
    TotpEnrollFlow *flow = page->flow();
    shoot(page, QStringLiteral("enrol-reauth"));
    flow->findChild<QLineEdit *>(QStringLiteral("totp-password"))->setText(QStringLiteral("lark"));
    // Awaiting the flow's own task, instead of clicking, means the next picture is taken only
    // after the demo server has answered.
    awaitTask(finished(flow->start(QStringLiteral("lark"))));
    shoot(page, QStringLiteral("enrol-scan"));
    // confirm() takes no argument, so the code has to stand in the field before it is called.
    flow->findChild<QLineEdit *>(QStringLiteral("totp-new-code"))->setText(QStringLiteral("580317"));
    awaitTask(finished(flow->confirm()));
    shoot(page, QStringLiteral("enrol-codes"));

    auto *forced = new QWidget;
    auto *fcol = new QVBoxLayout(forced);
    // The side margins stand in for a centred layout: of a window 1366 wide at most 766 pixels are
    // left for the screen. The stretch below keeps it at the top.
    fcol->setContentsMargins(300, 40, 300, 40);
    fcol->addWidget(new TotpSetupRequiredScreen(api, [](TotpConfirmResult) {}, [] {}, QStringLiteral("Zevar Dor"), saveNowhere));
    fcol->addStretch(1);
    showRoot(forced);
    orv::test::waitForAnimations();
    shoot(forced, QStringLiteral("enrol-forced"));
}

TEST_P(SecuritySnapshots, FaceDialogAndCard)
{
    ScriptedFaceApi faceApi{DemoOptions()};
    struct Shot
    {
        const char *name;
        std::optional<FaceDialogMode> mode;
        std::optional<FaceRequirement> requirement;
    };
    // Each shot sets either a mode or a requirement and leaves the other empty, so the last one
    // shows what the dialog makes of a requirement alone.
    const std::vector<Shot> shots{{"face-verify", FaceDialogMode::Verify, std::nullopt},
                                  {"face-enroll", FaceDialogMode::Enroll, std::nullopt},
                                  {"face-hr-only", std::nullopt, FaceRequirement{false, false, {}}}};
    for (const Shot &s : shots) {
        // Each round owns its dialog and camera, so one dialog is gone before the next opens.
        auto dialog = std::make_unique<FaceVerifyDialog>(&window, faceApi, std::make_unique<FakeFaceCamera>(), s.mode,
                                                         s.requirement);
        dialog->open();
        orv::test::waitForAnimations();
        shoot(dialog.get(), QString::fromLatin1(s.name), dialog.get());
    }
    // Scripted before the card is built, so the card gets the enrolled status however early it
    // asks.
    faceApi.onStatus = [] {
        FaceStatus st;
        st.enrolled = true;
        return st;
    };
    auto *frame = new QWidget;
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(40, 30, 600, 30);
    auto *card = new FaceSettingsCard(faceApi, FaceCameraSource{});
    col->addWidget(card);
    col->addStretch(1);
    showRoot(frame);
    ASSERT_TRUE(waitUntil([&] { return card->status().has_value(); }));
    shoot(frame, QStringLiteral("face-card"));
}

// The face dialog on a machine without a camera, as the demo shows it: the failure in light text, the
// sample camera offered, the note of a retry, then the sample camera's picture.
TEST_P(SecuritySnapshots, FaceDialogWithoutACamera)
{
    ScriptedFaceApi faceApi{DemoOptions()};
    auto camera = std::make_unique<FakeFaceCamera>();
    // The failure is set while the test still owns the camera; the move into the dialog below
    // gives that up.
    camera->failStart = FaceCameraFailure::NotFound;
    auto dialog = std::make_unique<FaceVerifyDialog>(&window, faceApi, std::move(camera), FaceDialogMode::Verify,
                                                     std::nullopt, FaceVerifyDialog::defaultTimings(), true);
    dialog->open();
    // Each wait in this test names the state that the next picture shows: first the failure, then
    // the message after the retry, then a camera good enough to start. Taking a picture straight
    // after a click could catch the state before it.
    ASSERT_TRUE(waitUntil([&] { return dialog->cameraFailure().has_value(); }));
    shoot(dialog.get(), QStringLiteral("face-no-camera"), dialog.get());
    auto *retry = dialog->findChild<Btn *>(QStringLiteral("face-camera-retry"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    ASSERT_TRUE(waitUntil([&] { return dialog->message().has_value(); }));
    shoot(dialog.get(), QStringLiteral("face-no-camera-retried"), dialog.get());
    auto *sample = dialog->findChild<Btn *>(QStringLiteral("face-camera-sample"));
    ASSERT_NE(sample, nullptr);
    QTest::mouseClick(sample, Qt::LeftButton, {}, sample->rect().center());
    ASSERT_TRUE(waitUntil([&] { return dialog->canStart(); }));
    shoot(dialog.get(), QStringLiteral("face-sample-camera"), dialog.get());
    dialog.reset();
}

// Four tests in three languages make twelve runs, each with a fixture of its own.
INSTANTIATE_TEST_SUITE_P(Langs, SecuritySnapshots, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En));

} // namespace security_snapshots_test
