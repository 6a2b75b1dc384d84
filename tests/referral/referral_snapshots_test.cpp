// Writes pictures of the referral screens to the folder named by ORV_SNAP_DIR, for a person to look
// at, in Uzbek, Russian and English at 1366 × 800. Without the variable the tests do nothing.
#include "api/demo/demo_feature_state.h"
#include "l10n/l10n.h"
#include "referral_fixture.h"
#include "screens/notifications/notify_tab.h"
#include "screens/referral/policy_tab.h"
#include "screens/referral/referral_screen.h"
#include "screens/referral/reward_detail.h"
#include "screens/referral/rewards_tab.h"
#include "theme/orv_theme.h"
#include "wait.h"
#include "widgets/fields/money_field.h"

#include <QDir>

namespace referral_snapshots_test {

using namespace orv;
using namespace orv::test;

// Empty when the variable is unset, which SetUp uses as the sign to skip.
QString referralSnapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

// The grab copies what is painted at that moment, so running animations are waited out first, and
// several rounds of events let layouts and repaints that trigger one another finish. The name
// "en-rewards" ends up as referral-en-rewards.png.
void saveReferralSnap(QWidget *w, const QString &name)
{
    orv::test::waitForAnimations();
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
    w->grab().save(
        QDir(referralSnapDir()).filePath(QStringLiteral("referral-") + name + QStringLiteral(".png")));
}

class ReferralSnapshots : public ReferralDemoTest
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so without a folder neither the demo server's set-up nor
        // the test body runs.
        if (referralSnapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        QDir().mkpath(referralSnapDir());
        // The theme goes on before the base builds anything, so the screens are styled from the
        // start.
        OrvTheme::light().apply(*qApp);
        ReferralDemoTest::SetUp();
        window.resize(1366, 800);
    }

    // Both halves are needed: a view can hold data while it loads again, and a picture taken then
    // could show the loading state.
    bool waitLoaded(AsyncViewBase *view)
    {
        return waitUntil([&] { return view->hasData() && !view->isLoading(); });
    }

    // Walks one ReferralScreen through its tabs, closing each dialog and pushed page before the
    // next picture. An ASSERT in here leaves shoot early, so the pictures after it are not
    // written.
    void shoot(AppLang lang)
    {
        // Set before the first screen is built, so its texts are made in this language.
        L10n::setLang(lang);
        const QString tag = orv::code(lang);
        // One referral waits for review, so its decision buttons show.
        awaitTask(api.referrals(ListQuery(1, 25)));
        // Written straight into the demo table, which gives the row a state the pictures need:
        // still under review, matched to an existing customer and in conflict with referral 2.
        frame().features->referral.referrals.push_back(Json{
            {"id", 6},
            {"status", "under_review"},
            {"referrer", Json{{"id", 100}, {"full_name", "Qosimov Ilhom"}}},
            {"candidate_name", "Karimov Anvar"},
            {"candidate_company", "Anvar Savdo MCHJ"},
            {"candidate_phone", "+998902223000"},
            {"customer_id", 501},
            {"customer_name", "Mijoz 2"},
            {"customer_match", "existing"},
            {"conflict_with_id", 2},
            {"submitted_at", "2026-03-17"},
        });
        auto *screen = new ReferralScreen(services);
        showRoot(screen);
        auto *rewards = qobject_cast<RewardsTabView *>(screen->tabView());
        ASSERT_TRUE(rewards);
        ASSERT_TRUE(waitUntil([&] { return rewards->list()->hasPage() && !rewards->list()->isLoading(); }));
        saveReferralSnap(&window, tag + QStringLiteral("-rewards"));

        auto *page = new RewardDetailScreen(services, 2);
        stack->push(page, QStringLiteral("reward"));
        ASSERT_TRUE(waitLoaded(page->view()));
        settle();
        saveReferralSnap(&window, tag + QStringLiteral("-reward"));
        // This is the page's own settle, which opens the dialog; the bare settle() calls around it
        // are the fixture's helper.
        page->settle();
        auto *dialog = waitDialog<SettleRewardDialog>();
        ASSERT_TRUE(dialog);
        saveReferralSnap(dialog, tag + QStringLiteral("-settle"));
        // An amount meant to lie above what remains, so that submit is refused and the picture
        // shows the error in the open dialog.
        dialog->amountField()->setText(QStringLiteral("999999999"));
        dialog->submit();
        saveReferralSnap(dialog, tag + QStringLiteral("-settle-refused"));
        dialog->reject();
        settle();
        // Takes the reward page off the stack, otherwise the next pictures of the window would
        // show it instead of the tabs.
        stack->popToRoot();
        settle();

        // The branch is picked by the type of the view that came up, not by the tab number.
        // Policies and notifications end in continue, so the lines at the bottom are reached by
        // the remaining tab, the referrals.
        for (int tab : {1, 2, 3}) {
            screen->chooseTab(tab);
            orv::test::waitForAnimations();
            settle();
            if (auto *policies = qobject_cast<PolicyTabView *>(screen->tabView())) {
                ASSERT_TRUE(waitLoaded(policies->view()));
                saveReferralSnap(&window, tag + QStringLiteral("-policies"));
                policies->create();
                auto *form = waitDialog<PolicyDialog>();
                ASSERT_TRUE(form);
                // Saving the untouched form sends nothing and marks the missing fields, which is
                // the state to be pictured.
                form->save();
                saveReferralSnap(form, tag + QStringLiteral("-policy-dialog"));
                form->reject();
                settle();
                continue;
            }
            if (auto *notify = qobject_cast<NotifyTabView *>(screen->tabView())) {
                auto *policy = qobject_cast<NotifyPolicyView *>(notify->subView());
                ASSERT_TRUE(policy);
                ASSERT_TRUE(waitLoaded(policy->view()));
                saveReferralSnap(&window, tag + QStringLiteral("-notify-policy"));
                // front() on an empty list is not allowed, so without event codes the template
                // picture is left out. The journal's rows are guarded in the same way below.
                if (!policy->view()->data()->eventCodes.isEmpty()) {
                    policy->editTemplate(policy->view()->data()->eventCodes.front());
                    auto *editor = waitDialog<TemplateEditorDialog>();
                    ASSERT_TRUE(editor);
                    editor->preview();
                    orv::test::waitForAnimations();
                    saveReferralSnap(editor, tag + QStringLiteral("-template"));
                    editor->reject();
                    settle();
                }
                notify->chooseSubTab(1);
                auto *journal = qobject_cast<NotifyJournalView *>(notify->subView());
                ASSERT_TRUE(journal);
                ASSERT_TRUE(
                    waitUntil([&] { return journal->list()->hasPage() && !journal->list()->isLoading(); }));
                saveReferralSnap(&window, tag + QStringLiteral("-journal"));
                if (!journal->list()->page()->rows.empty()) {
                    journal->openDetail(journal->list()->page()->rows.front());
                    auto *detail = waitDialog<NotificationDetailDialog>();
                    ASSERT_TRUE(detail);
                    saveReferralSnap(detail, tag + QStringLiteral("-message"));
                    detail->reject();
                    settle();
                }
                continue;
            }
            orv::test::waitForAnimations();
            saveReferralSnap(&window, tag + QStringLiteral("-referrals"));
        }
    }
};

TEST_F(ReferralSnapshots, Uzbek)
{
    shoot(AppLang::Uz);
}

TEST_F(ReferralSnapshots, Russian)
{
    shoot(AppLang::Ru);
}

TEST_F(ReferralSnapshots, English)
{
    shoot(AppLang::En);
}

} // namespace referral_snapshots_test
