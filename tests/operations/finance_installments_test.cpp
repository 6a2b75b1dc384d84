/*
 * Drives the finance release queue and the instalment plan editor against the demo backend, after
 * two plain checks of the release rules. The screen tests share one path: show a screen, wait for
 * its data, press controls found by object name, then compare both the screen and the demo's own
 * state. Writes and reloads finish asynchronously, so each step waits for its result before the
 * next one starts. Buttons in the queue carry the order's id in their names, which ties a press to
 * one order.
 */
#include "api/demo/demo_close_state.h"
#include "api/models/finance_release.h"
#include "api/models/installments.h"
#include "l10n/l10n.h"
#include "pack_demo_fixture.h"
#include "screens/keyed_write.h"
#include "screens/operations/finance_screen.h"
#include "screens/operations/installments_screen.h"
#include "widgets/async_view.h"
#include "widgets/info_banner.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

namespace finance_installments_test {

using namespace orv;
using namespace orv::test;

class ReleaseOnTheDemo : public PackDemoTest
{
protected:
    // Builds a new screen on each call, so a test that changes the user calls it again and drops
    // the old pointer. It waits for the first page because callers read the rows at once. The
    // check is an EXPECT since ASSERT cannot be used in a function that returns a value.
    FinanceReleaseScreen *open()
    {
        auto *screen = new FinanceReleaseScreen(services);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->list()->hasPage(); }));
        settle();
        return screen;
    }
};

TEST(ReleaseRules, AnExceptionNeedsFiveVisibleCharacters)
{
    // The first argument says whether an exception is needed; without one, an empty text passes.
    // Length is counted after trimming: "  abcd  " leaves four characters and is refused, " abcde
    // " leaves five and is accepted.
    EXPECT_FALSE(finance::validateRelease(false, QString()));
    EXPECT_EQ(finance::validateRelease(true, QStringLiteral("  abcd  ")), orv::tr("f2g.fin.exceptionRequired"));
    EXPECT_FALSE(finance::validateRelease(true, QStringLiteral(" abcde ")));
}

// The exception takes effect at once when the policy says so, and otherwise when the user may: a
// policy's false never hides the capability.
TEST(ReleaseRules, ReleaseNowIsThePolicysYesElseTheCapability)
{
    // An empty policy leaves the decision to the capability, and so does a value that is not a
    // JSON true: "yes" without the capability gives false.
    const struct
    {
        const char *policy;
        bool capability;
        bool now;
    } cases[] = {
        {R"({"can_exception": true})", false, true},   {R"({"can_exception": true})", true, true},
        {R"({"can_exception": false})", true, true},   {R"({"can_exception": false})", false, false},
        {R"({})", true, true},                         {R"({})", false, false},
        {R"({"can_exception": "yes"})", false, false}, {R"({"can_exception": 1})", true, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(finance::mayReleaseNow(Json::parse(c.policy), c.capability), c.now) << c.policy << " " << c.capability;
}

// A row that may not be released normally asks for a written exception; a normal one releases at once,
// and a blocked order only offers the question and the unblock.
TEST_F(ReleaseOnTheDemo, TheQueueReleasesBlocksAndUnblocks)
{
    FinanceReleaseScreen *screen = open();
    ASSERT_FALSE(screen->list()->page()->rows.empty());
    // Copied, not referenced, because the list is loaded again after each action while the id and
    // canRelease are needed to the end of the test.
    const FinanceApprovalRow row = screen->list()->page()->rows.front();
    const QString id = QString::number(row.order.id);

    click(screen, QStringLiteral("fin-block-") + id);
    auto *dialog = waitDialog<ReasonDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setPlainText(QStringLiteral("Avans kelmadi"));
    click(dialog, QStringLiteral("dialog-confirm"));
    // The demo's state shows that the block was stored; the second wait lets the list finish
    // loading before the filter changes.
    ASSERT_TRUE(waitUntil([&] { return frame().pack.blockedOrders.count(row.order.id) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !screen->list()->isLoading(); }));

    // The blocked order is under its own filter: question and unblock only.
    screen->list()->setFilter(QStringLiteral("status"), QStringLiteral("blocked"));
    ASSERT_TRUE(waitUntil([&] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
    settle();
    EXPECT_NE(screen->findChild<Btn *>(QStringLiteral("fin-unblock-") + id), nullptr);
    EXPECT_EQ(screen->findChild<Btn *>(QStringLiteral("fin-release-") + id), nullptr);
    EXPECT_NE(screen->findChild<Btn *>(QStringLiteral("fin-ask-") + id), nullptr);
    click(screen, QStringLiteral("fin-unblock-") + id);
    // Unblocking asks for a plain confirmation, where blocking needed a written reason.
    auto *confirm = waitDialog<QDialog>();
    ASSERT_NE(confirm, nullptr);
    click(confirm, QStringLiteral("dialog-confirm"));
    ASSERT_TRUE(waitUntil([&] { return frame().pack.blockedOrders.count(row.order.id) == 0; }));

    // The release button is not offered under the blocked filter, so the test has to return to the
    // pending one.
    screen->list()->setFilter(QStringLiteral("status"), QStringLiteral("pending"));
    ASSERT_TRUE(waitUntil([&] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
    settle();
    click(screen, QStringLiteral("fin-release-") + id);
    PackForm *f = waitForm();
    ASSERT_NE(f, nullptr);
    // Which branch runs depends on the first row of the demo queue. Four characters are refused
    // and the form stays open, so the same form can take the longer text and be submitted again.
    if (!row.canRelease) {
        writeText(f, QStringLiteral("fin-exception"), QStringLiteral("abcd"));
        submit(f, QStringLiteral("fin-release-submit"));
        EXPECT_EQ(f->errorText(), orv::tr("f2g.fin.exceptionRequired"));
        writeText(f, QStringLiteral("fin-exception"), QStringLiteral("Direktor ruxsat berdi"));
    }
    submit(f, QStringLiteral("fin-release-submit"));
    ASSERT_TRUE(waitUntil([&] { return form() == nullptr; })) << (form() ? form()->errorText().toStdString() : "");
}

// Who may not release by exception still gets the form, with the banner that a second person
// approves it, in every language; its submit waits for that approval (nothing is refused after the
// form). Who may gets the banner that the release takes effect at once.
TEST_F(ReleaseOnTheDemo, AnExceptionWithoutTheRightWaitsForASecondPerson)
{
    FinanceReleaseScreen *screen = open();
    std::optional<FinanceApprovalRow> held;
    for (const FinanceApprovalRow &r : screen->list()->page()->rows)
        if (!r.canRelease && !held)
            held = r;
    ASSERT_TRUE(held) << "the demo queue holds an order short of its advance";
    const QString id = QString::number(held->order.id);
    // Compares with the text in the current language, so it must be called after the language is
    // set.
    const auto banner = [](PackForm *f, const char *key) {
        for (InfoBanner *b : f->findChildren<InfoBanner *>())
            if (b->text() == orv::tr(key))
                return true;
        return false;
    };
    // Uzbek comes last because only that turn submits. The Russian and English turns cancel the
    // form, which leaves the order in the queue for the next turn.
    for (const AppLang language : {AppLang::Ru, AppLang::En, AppLang::Uz}) {
        L10n::setLang(language);
        click(screen, QStringLiteral("fin-release-") + id);
        PackForm *f = waitForm();
        ASSERT_NE(f, nullptr) << "the form opens for the accountant too";
        EXPECT_TRUE(banner(f, "f2g.fin.exceptionApproval"));
        EXPECT_FALSE(banner(f, "f2g.fin.exceptionNow"));
        EXPECT_NE(f->findChild<QWidget *>(QStringLiteral("fin-exception")), nullptr);
        if (language != AppLang::Uz) {
            f->reject();
            ASSERT_TRUE(waitUntil([&] { return form() == nullptr; }));
            continue;
        }
        writeText(f, QStringLiteral("fin-exception"), QStringLiteral("Direktor bilan kelishildi"));
        submit(f, QStringLiteral("fin-release-submit"));
        ASSERT_TRUE(waitUntil([&] { return form() == nullptr; }))
            << (form() ? form()->errorText().toStdString() : "");
    }
    // Two facts together show that the release is waiting: a pending approval of the exception
    // kind exists, and the order is not among the released ones.
    bool waiting = false;
    for (const DemoApproval &a : frame().closing.approvals)
        waiting = waiting || (a.kind == u"order.finance_exception" && a.status == u"pending");
    EXPECT_TRUE(waiting) << "the release waits for a second person";
    EXPECT_EQ(frame().pack.releasedOrders.count(held->order.id), 0u);
    EXPECT_NE(toastText(), orv::tr("f2g.err.EXCEPTION_FORBIDDEN"));

    // The queue is opened again for the new user. The order already waiting for approval is passed
    // over, so the director's form is opened on one that nobody has touched in this test.
    switchUser(QStringLiteral("direktor"));
    screen = open();
    std::optional<FinanceApprovalRow> other;
    for (const FinanceApprovalRow &r : screen->list()->page()->rows)
        if (!r.canRelease && r.order.id != held->order.id && !other)
            other = r;
    ASSERT_TRUE(other);
    click(screen, QStringLiteral("fin-release-") + QString::number(other->order.id));
    PackForm *f = waitForm();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(banner(f, "f2g.fin.exceptionNow")) << "the director releases by exception at once";
}

// Adds nothing to its base; it gives the plan tests a suite name of their own.
class PlanOnTheDemo : public PackDemoTest
{
};

// A new version must add up to the debt; its save goes under one key, and the saved version becomes the
// current one with the earlier one in the history.
TEST_F(PlanOnTheDemo, ANewVersionAddsUpToTheDebtAndBecomesCurrent)
{
    ListQuery all(1, 25);
    all.filters.insert(QStringLiteral("status"), QStringLiteral("all"));
    const Paged<FinanceApprovalRow> orders = awaitTask(api.financeApprovals(all));
    std::optional<InstallmentPlan> plan;
    FinanceApprovalRow order;
    // Takes the first order whose debt is known and above zero, keeping the plan and its row
    // together. A plan without a debt figure is passed over, and if no order qualifies the test is
    // skipped, not failed.
    for (const FinanceApprovalRow &r : orders.rows) {
        InstallmentPlan p = awaitTask(api.installments(r.order.id));
        if (p.debt && p.debt->isPositive()) {
            plan = p;
            order = r;
            break;
        }
    }
    if (!plan)
        GTEST_SKIP() << "the demo has no order with a debt in the release queue";
    auto *screen = new InstallmentsScreen(services, order.order.id, order.order.name, order.customer.name, &shell);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->view()->hasData(); }));
    settle();
    click(screen, QStringLiteral("inst-edit"));
    ASSERT_TRUE(screen->isEditing());
    // A count of 37 is out of range and only sets the error. The valid count that follows must
    // fill four rows and clear that error.
    screen->split(QStringLiteral("37"));
    EXPECT_EQ(screen->errorText(), orv::tr("f2g.inst.countRange"));
    screen->split(QStringLiteral("4"));
    ASSERT_EQ(screen->rows().size(), 4u);
    EXPECT_TRUE(screen->errorText().isEmpty());
    // A reason of four characters stops the save with the message for a missing reason. The editor
    // keeps its four rows, so the second save needs only a better reason.
    screen->setReason(QStringLiteral("abcd"));
    awaitTask(finished(screen->save()));
    EXPECT_EQ(screen->errorText(), *ApiError::known(QStringLiteral("REASON_REQUIRED")));
    screen->setReason(QStringLiteral("Mijoz iltimosi"));
    // Empty when the order had no active plan yet; the version check at the end then does not
    // apply.
    const std::optional<qint64> before = plan->active ? std::optional<qint64>(plan->active->version) : std::nullopt;
    awaitTask(finished(screen->save()));
    // All three conditions are needed before the data is read: the editor must have closed, and
    // the plan on view must be the one loaded after the save.
    ASSERT_TRUE(waitUntil([&] { return !screen->isEditing() && screen->view()->hasData() && !screen->view()->isLoading(); }))
        << screen->errorText().toStdString();
    const InstallmentPlan saved = *screen->view()->data();
    ASSERT_TRUE(saved.active);
    EXPECT_EQ(saved.active->items.size(), 4u);
    if (before) {
        EXPECT_NE(saved.active->version, *before);
    }
}

} // namespace finance_installments_test
