// The shell controller's notify rules, one-shot filters and approvals plumbing, the scopes, and the
// texts of the shell's banners.
#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "lang_guard.h"
#include "shell/shell_banners.h"
#include "shell/shell_controller.h"
#include "shell/shell_scope.h"
#include "widgets/toast.h"

#include <QAbstractButton>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace shell_controller_test {

using namespace orv;

namespace {

// Lets a test write the expected filter as a literal, such as {{"open", "17"}, {"tab", "mine"}},
// and compare it whole with what takeFilter returns.
ShellFilter filter(std::initializer_list<std::pair<QString, QString>> entries)
{
    ShellFilter f;
    for (const auto &[k, v] : entries)
        f.insert(k, v);
    return f;
}

// The operation is fixed because these tests tell reports apart by id; the approval's JSON matters
// only where a banner text is checked, so it defaults to an empty object.
PendingApproval pending(qint64 id, Json approval = Json::object())
{
    return PendingApproval(std::move(approval), id, QStringLiteral("money_out"));
}

} // namespace

// Follows one filter through its life: stored by open, kept by an open without a filter, replaced
// by a newer one, and removed by the first take.
TEST(ShellController, OpenStoresFiltersAndAlwaysNotifies)
{
    ShellController shell(false);
    QSignalSpy changed(&shell, &ShellController::changed);
    EXPECT_EQ(shell.section(), "dashboard");

    // The filter is stored under the section's id, so it waits there until that section's screen
    // takes it.
    shell.open(QStringLiteral("money"), filter({{"open", "5"}}));
    shell.open(QStringLiteral("money"));
    EXPECT_EQ(changed.count(), 2) << "re-opening the visible section still notifies";
    ASSERT_TRUE(shell.hasFilter(QStringLiteral("money"))) << "open without a filter keeps the earlier one";

    shell.open(QStringLiteral("money"), filter({{"q", "rent"}}));
    // Taking removes the filter, so the second take below finds nothing, just like a take for
    // "bank", which never had one.
    const auto taken = shell.takeFilter(QStringLiteral("money"));
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, filter({{"q", "rent"}})) << "a new filter replaces the old one";
    EXPECT_FALSE(shell.hasFilter(QStringLiteral("money")));
    EXPECT_FALSE(shell.takeFilter(QStringLiteral("money")));
    EXPECT_FALSE(shell.takeFilter(QStringLiteral("bank")));

    // The controller does not check ids against the navigation. What an unknown id shows is left
    // to the shell screen.
    shell.open(QStringLiteral("no-such-section"));
    EXPECT_EQ(shell.section(), "no-such-section");
}

// The running count tells the two rules apart: 0 after setting the value it already has, 1 after a
// real change, and 3 after two toggles, although the second toggle only restores the earlier
// state.
TEST(ShellController, WideNotifiesOnlyOnChangeButToggleAlways)
{
    ShellController shell(true);
    QSignalSpy changed(&shell, &ShellController::changed);
    shell.setWide(true);
    EXPECT_EQ(changed.count(), 0);
    shell.setWide(false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(shell.toggleMenu());
    EXPECT_FALSE(shell.toggleMenu());
    EXPECT_EQ(changed.count(), 3);
}

// A trail is stored under its section's id, so setting one for "money" leaves "bank" empty and
// notifies once.
TEST(ShellController, TrailsAreKeptPerSection)
{
    ShellController shell(false);
    QSignalSpy changed(&shell, &ShellController::changed);
    shell.setTrail(QStringLiteral("money"), {QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(shell.trail(QStringLiteral("money")), QStringList({"A", "B"}));
    EXPECT_TRUE(shell.trail(QStringLiteral("bank")).isEmpty());
    EXPECT_EQ(changed.count(), 1);
}

// With no reload registered there is no task to wait for, so the result is an empty optional and a
// caller has to test it before awaiting.
TEST(ShellController, ApprovalsChangedWithoutAShellDoesNothing)
{
    ShellController shell(false);
    EXPECT_FALSE(shell.approvalsChanged().has_value());
}

// Follows the count of reloads: one for each of the two reports, a third from the direct
// approvalsChanged call, and none after the screen has gone.
TEST(ShellController, ApprovalSentShowsTheReportAndReloadsOnce)
{
    ShellController shell(false);
    int reloads = 0;
    {
        // The inner scope ends the screen's life before the controller's, so the last checks run
        // against a registration whose owner is destroyed.
        QObject screen;
        // The screen passed here is the owner of the reload: it identifies who may clear it and
        // ends the registration when it dies. The coroutine counts before any suspension, so the
        // tests can read the count without running the event loop.
        shell.setReloadApprovals(&screen, [&reloads]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        });
        QSignalSpy sent(&shell, &ShellController::lastSentChanged);
        shell.approvalSent(pending(7));
        ASSERT_TRUE(shell.lastSent());
        EXPECT_EQ(shell.lastSent()->id, 7);
        EXPECT_EQ(sent.count(), 1);
        EXPECT_EQ(reloads, 1);

        // A second report replaces the first.
        shell.approvalSent(pending(8));
        EXPECT_EQ(shell.lastSent()->id, 8);
        EXPECT_EQ(sent.count(), 2);

        // Clearing by another screen's hand does not remove this screen's reload.
        QObject other;
        // Clearing names the owner, so a screen that closes late cannot remove the reload of the
        // one that replaced it. The approvalsChanged call below runs the reload itself, which
        // makes the third.
        shell.clearReloadApprovals(&other);
        EXPECT_TRUE(shell.approvalsChanged().has_value());
        EXPECT_EQ(reloads, 3);
    }
    // The screen went without clearing: its reload is never called again.
    EXPECT_FALSE(shell.approvalsChanged().has_value());
    EXPECT_EQ(reloads, 3);
}

// Opening the approval is also the end of its banner. The id travels as text in the "open" entry,
// and "tab" sends the reader to their own requests.
TEST(ShellController, OpenApprovalHidesTheBannerAndLeavesTheFilter)
{
    ShellController shell(false);
    shell.approvalSent(pending(17));
    shell.openApproval(17);
    EXPECT_FALSE(shell.lastSent());
    EXPECT_EQ(shell.section(), "approvals");
    EXPECT_EQ(shell.takeFilter(QStringLiteral("approvals")), filter({{"open", "17"}, {"tab", "mine"}}));
}

// The widgets are nested root, host, leaf, with the controller on the root and the actions on the
// host, so the leaf has to find them at different heights.
TEST(ShellScope, FindsTheNearestControllerAndActions)
{
    ShellController shell(false);
    QWidget root;
    auto *host = new QWidget(&root);
    auto *leaf = new QWidget(host);
    SectionActions actions;
    ShellScope::install(&root, &shell);
    SectionActionsScope::install(host, &actions);
    EXPECT_EQ(ShellScope::maybeOf(leaf), &shell);
    EXPECT_EQ(SectionActionsScope::maybeOf(leaf), &actions);
    QWidget outside;
    EXPECT_EQ(ShellScope::maybeOf(&outside), nullptr);
    // The search goes up through the parents only: what is installed on the host cannot be seen
    // from the root above it.
    EXPECT_EQ(SectionActionsScope::maybeOf(&root), nullptr);
}

// The call's result says whether a function ran. It is false before one is set and again after its
// owner is destroyed, so the counter stays at 1.
TEST(SectionAction, NeverCallsAScreenThatIsGone)
{
    SectionAction action;
    int calls = 0;
    EXPECT_FALSE(action());
    {
        QObject screen;
        action.set(&screen, [&calls] { ++calls; });
        EXPECT_TRUE(action());
    }
    EXPECT_FALSE(action.isSet());
    EXPECT_FALSE(action());
    EXPECT_EQ(calls, 1);
}

// The leaf only has to sit somewhere below the scope: the controller is found through its parents,
// and the report lands in lastSent.
TEST(ShowApprovalSent, InsideTheShellReportsToTheController)
{
    ShellController shell(false);
    QWidget root;
    auto *leaf = new QWidget(&root);
    ShellScope::install(&root, &shell);
    showApprovalSent(leaf, pending(3));
    ASSERT_TRUE(shell.lastSent());
    EXPECT_EQ(shell.lastSent()->id, 3);
}

// No scope is installed above this window, so there is no controller to report to and the toast is
// the fallback.
TEST(ShowApprovalSent, OutsideTheShellShowsTheToast)
{
    test::LangGuard lang(AppLang::En);
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The toast's state is static and shared by the whole test program, so the test sets it here
    // instead of relying on what ran before, and hides the toast when done.
    Toast::setMuted(false);
    showApprovalSent(&window, pending(3));
    ASSERT_NE(Toast::current(), nullptr);
    Toast::hide();
}

// The description joins the trimmed kind label and the quoted subject, and drops whichever is
// blank or null. When nothing is left it falls back to the id: an empty object with id 42 gives
// "#42". A subject that is a number is shown as text, so 1205 gives «1205».
TEST(ShellBanners, ApprovalDescriptionAsATable)
{
    const struct
    {
        Json approval;
        qint64 id;
        QString text;
    } cases[] = {
        {Json{{"kind_label", "Outflow"}, {"subject", "Rent"}}, 5, QStringLiteral("Outflow — «Rent»")},
        {Json{{"kind_label", "  Outflow "}, {"subject", "  "}}, 5, QStringLiteral("Outflow")},
        {Json{{"subject", "Rent"}}, 5, QStringLiteral("«Rent»")},
        {Json::object(), 42, QStringLiteral("#42")},
        {Json{{"kind_label", nullptr}, {"subject", nullptr}}, 42, QStringLiteral("#42")},
        {Json{{"subject", 1205}}, 9, QStringLiteral("«1205»")},
        {Json::array(), 1, QStringLiteral("#1")},
        // The operation is named in words, never by its wire code; a coded subject is made words.
        {Json{{"kind", "order.finance_exception"}, {"kind_label", "order.finance_exception"},
              {"subject", "orv-text:sys.order?order=QSM-2612-00332"}},
         7, orv::tr("f2g.kind.financeException") + QStringLiteral(" — «") +
                orv::tr("sys.order", {{QStringLiteral("order"), QStringLiteral("QSM-2612-00332")}}) +
                QStringLiteral("»")},
        {Json{{"kind", "finance.release_exception"}}, 8, orv::tr("appr.kind.other")},
    };
    // The JSON is printed on failure because the rows have no names of their own.
    for (const auto &c : cases)
        EXPECT_EQ(ShellBanners::approvalDescription(c.approval, c.id), c.text) << c.approval.dump();
}

// A brace left in a text would mean a placeholder that was not filled in, so its absence is
// checked in each language next to the values themselves.
TEST(ShellBanners, TextsInEveryLanguage)
{
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        test::LangGuard guard(lang);
        const QString sent = ShellBanners::approvalSentText(pending(42, Json{{"kind_label", "Outflow"}}));
        EXPECT_TRUE(sent.contains(QStringLiteral("Outflow"))) << sent.toStdString();
        EXPECT_TRUE(sent.contains(QStringLiteral("42"))) << sent.toStdString();
        EXPECT_FALSE(sent.contains(QLatin1Char('{')));
        // The argument is the server's version; the text must also name 0.12, the version below
        // which a server counts as older.
        const QString contract = ShellBanners::contractText(QStringLiteral("0.11"));
        EXPECT_TRUE(contract.contains(QStringLiteral("0.11")));
        EXPECT_TRUE(contract.contains(QStringLiteral("0.12")));
        EXPECT_FALSE(contract.contains(QLatin1Char('{')));
    }
}

// Versions compare part by part as numbers: 0.9 is older than 0.12 because 9 is less than 12,
// though as text it would sort after it. A missing last part counts as zero, so 0.12.0 equals
// 0.12, and an empty version is not taken as older.
TEST(ShellBanners, ContractBannerShowsForOlderServersOnly)
{
    const struct
    {
        const char *version;
        bool older;
    } cases[] = {{"0.11", true}, {"0.9", true},   {"0.12", false}, {"0.12.0", false},
                 {"", false},    {"0.13", false}, {"1.0", false}};
    for (const auto &c : cases) {
        Capabilities caps;
        caps.contractVersion = QString::fromLatin1(c.version);
        EXPECT_EQ(caps.contractOlderThan(), c.older) << c.version;
    }
}

// The banner is built by hand without a shell screen, so nothing swaps it when the controller's
// report changes; the test passes the second report in itself.
TEST(ApprovalSentBanner, ButtonsOpenAndClose)
{
    ShellController shell(false);
    shell.approvalSent(pending(11));
    ApprovalSentBanner banner(&shell, *shell.lastSent());
    EXPECT_EQ(banner.objectName(), "approval-sent-banner");
    auto *close = banner.findChild<QAbstractButton *>(QStringLiteral("approval-sent-close"));
    auto *open = banner.findChild<QAbstractButton *>(QStringLiteral("approval-sent-open"));
    ASSERT_TRUE(close && open);
    close->click();
    EXPECT_FALSE(shell.lastSent());

    shell.approvalSent(pending(12));
    // Without this the open button would still carry approval 11, and the filter checked below
    // must name 12.
    banner.setPending(*shell.lastSent());
    open->click();
    EXPECT_FALSE(shell.lastSent());
    EXPECT_EQ(shell.section(), "approvals");
    EXPECT_EQ(shell.takeFilter(QStringLiteral("approvals")), filter({{"open", "12"}, {"tab", "mine"}}));
}

} // namespace shell_controller_test
