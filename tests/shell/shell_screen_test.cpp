// The shell screen over an unlocked session: sections and their page stacks, the registry's gates,
// shortcuts, the firm refresh, the bell, the banners and search hits.
#include "app/section_table.h"
#include "lang_guard.h"
#include "platform/spawn.h"
#include "scripted_api.h"
#include "shell/nav_rail.h"
#include "shell/next_phase_screen.h"
#include "shell/page_stack.h"
#include "shell/shell_banners.h"
#include "shell/shell_screen.h"
#include "shell/top_bar.h"
#include "wait.h"
#include "widgets/confirm_dialog.h"
#include "widgets/text_line.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace shell_screen_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

// The keys are written as ShellApi builds them, method, space and path without the query, and
// serve both to set a route and to read its count.
const QString kDashboard = QStringLiteral("GET /v1/accounting/dashboard");
const QString kSummary = QStringLiteral("GET /v1/accounting/approvals/summary");

// Each list holds the ids of the sections whose action ran, in the order of the calls, so a test
// can check both which section answered and how often.
struct Calls
{
    QStringList news;
    QStringList refreshes;
    QStringList searches;
};

// A section screen that answers the shortcuts it is told to, and holds a text field.
class ProbeScreen final : public QWidget
{
public:
    // The actions are looked up in the constructor, so the parent passed in must already sit
    // inside the section's scope; without one the screen registers nothing. The actions keep a
    // reference to `calls`, which therefore has to outlive the screen.
    ProbeScreen(const QString &id, QWidget *parent, Calls &calls)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("probe-") + id);
        field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("probe-field"));
        SectionActions *actions = SectionActionsScope::maybeOf(this);
        if (!actions)
            return;
        // "bank" answers only N, "approvals" only F5; the others all three.
        if (id != u"approvals")
            actions->onNew.set(this, [&calls, id] { calls.news << id; });
        if (id != u"bank")
            actions->onRefresh.set(this, [&calls, id] { calls.refreshes << id; });
        if (id != u"bank" && id != u"approvals")
            actions->onSearch.set(this, [&calls, id] { calls.searches << id; });
    }
    QLineEdit *field;
};

// Adds the given features to the default capabilities. An empty list returns the defaults
// unchanged, which tests use as a base for a firm list or a contract version.
Capabilities capsWith(std::initializer_list<std::pair<const char *, bool>> features)
{
    Capabilities caps = ScriptedOrvApi::defaultCaps();
    for (const auto &[key, on] : features) {
        Feature f;
        f.enabled = on;
        caps.features.insert(QString::fromLatin1(key), f);
    }
    return caps;
}

FirmInfo firm(qint64 id, const char *name)
{
    FirmInfo f;
    f.id = id;
    f.name = QString::fromUtf8(name);
    return f;
}

// Holds an unlocked session, the controller and the shell for one test. The shell is not built in
// SetUp: a test first sets the section, the capabilities or the dashboard data it needs and then
// calls mount().
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler reads the fixture's `dashboard` at each request, so a test can still change
        // the tasks after this point, as long as it does so before the shell asks.
        session.server.on(kDashboard, [this](const HttpRequest &) { return ShellApi::data(dashboard); });
        session.server.on(kSummary, [](const HttpRequest &) {
            return ShellApi::data({{"pending_to_me", 3}, {"mine_pending", 1}, {"can_decide", true}});
        });
        // The routes are set first, so no request made once the session is open can meet a 404 for
        // them.
        session.unlock();
    }

    // The shell goes first because it uses the controller, the session and `calls`; the events it
    // left in the queue then run while those members still exist.
    void TearDown() override
    {
        shell.reset();
        QCoreApplication::processEvents();
    }

    // Builds and shows the shell at the given width. The defaults give a wide window with a narrow
    // rail, and without a builder the sections are probes, which make no requests of their own.
    void mount(int width = 1400, bool wide = false, SectionHost::Builder builder = {})
    {
        // Set before the shell exists, so it is built in this state and does not pass through a
        // toggle.
        controller.setWide(wide);
        if (!builder)
            builder = [this](QWidget *host, const QString &id) -> QWidget * {
                return new ProbeScreen(id, host, calls);
            };
        // The new shell is constructed before the assignment releases an earlier one. A test that
        // mounts more than once resets `shell` first, so that two shells do not follow one
        // controller together.
        shell = std::make_unique<ShellScreen>(session.services, controller, builder);
        shell->setExitAction([this] { ++exits; });
        shell->resize(width, 860);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
        // Focus needs an active window. The wait's result is dropped, so a platform that does not
        // report activation does not fail the test here.
        shell->activateWindow();
        (void)QTest::qWaitForWindowActive(shell.get());
        // Puts the focus on the shell itself, so that key() starts there and not in some field.
        shell->setFocus();
        QCoreApplication::processEvents();
    }

    // Sends the key to the focused widget, as the keyboard would, so a text field gets the first
    // chance to use it. The shell receives it directly only when nothing has the focus.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : shell.get();
        QTest::keyClick(target, Qt::Key(k), mods);
    }
    // Returns null for a section that has not been visited and for a screen that is not a probe.
    // The cast is dynamic_cast because ProbeScreen has no Q_OBJECT macro, which qobject_cast
    // needs.
    ProbeScreen *probe(const QString &id) const
    {
        SectionHost *h = shell->host(id);
        return h ? dynamic_cast<ProbeScreen *>(h->screen()) : nullptr;
    }
    QStringList trail(const QString &id) { return controller.trail(id); }

    // Members are destroyed in reverse order, so what the shell depends on is declared above it; a
    // new member that the shell uses belongs above `shell` too.
    LangGuard lang{AppLang::En};
    UnlockedSession session;
    ShellController controller{false};
    Calls calls;
    Json dashboard = {{"date", "2025-03-01"}, {"tasks", Json::array()}};
    std::unique_ptr<ShellScreen> shell;
    int exits = 0;
};

} // namespace

// The host pointer is compared across the switches: the same address shows that the section was
// kept, and the depth shows that its pages were kept with it.
TEST_F(ShellTest, OpensOnTheControllersSectionAndKeepsEachStack)
{
    controller.open(QStringLiteral("money"));
    mount();
    SectionHost *money = shell->host(QStringLiteral("money"));
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(shell->currentSection(), money);
    EXPECT_EQ(shell->host(QStringLiteral("bank")), nullptr) << "sections are built on first visit";

    // The section's own screen is the first page of its stack, so one push makes the depth 2.
    money->stack()->push(new QLabel(QStringLiteral("detail")), QStringLiteral("A"));
    shell->switchSection(QStringLiteral("bank"));
    SectionHost *bank = shell->host(QStringLiteral("bank"));
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(shell->currentSection(), bank);
    shell->switchSection(QStringLiteral("money"));
    EXPECT_EQ(shell->host(QStringLiteral("money")), money) << "the same host: no rebuild";
    EXPECT_EQ(money->stack()->depth(), 2) << "leaving and coming back keeps the pages";
    EXPECT_EQ(shell->rail()->item(QStringLiteral("money"))->isSelected(), true);
}

// With two pages above the root the depth is 3. A click on the rail item of the section already
// shown drops both and leaves the section as it was.
TEST_F(ShellTest, ReclickingTheCurrentSectionPopsToItsRoot)
{
    controller.open(QStringLiteral("money"));
    mount();
    PageStack *stack = shell->host(QStringLiteral("money"))->stack();
    stack->push(new QLabel, QStringLiteral("A"));
    stack->push(new QLabel, QStringLiteral("B"));
    shell->rail()->item(QStringLiteral("money"))->click();
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_EQ(controller.section(), "money");
}

// The trail holds the titles of the pushed pages only; the breadcrumb puts the product name and
// the section title in front of them.
TEST_F(ShellTest, TrailAndBreadcrumbFollowThePages)
{
    controller.open(QStringLiteral("money"));
    mount();
    PageStack *stack = shell->host(QStringLiteral("money"))->stack();
    stack->push(new QLabel, QStringLiteral("A"));
    stack->push(new QLabel, QStringLiteral("B"));
    // The trail is waited for, not read at once, so the test does not depend on the push reaching
    // the controller within the same call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return trail(QStringLiteral("money")).size() == 2; }, 1000));
    EXPECT_EQ(trail(QStringLiteral("money")), QStringList({"A", "B"}));
    EXPECT_EQ(shell->topBar()->breadcrumbText(), "Orvanta / Money in/out / A / B");
    stack->pop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return trail(QStringLiteral("money")).size() == 1; }, 1000));
    EXPECT_EQ(shell->topBar()->breadcrumbText(), "Orvanta / Money in/out / A");
}

// A page opened from a page of the same title is named once, and a long trail folds its middle pages
// so that the page shown keeps its whole name.
TEST_F(ShellTest, TheBreadcrumbKeepsThePagesNameWhole)
{
    controller.open(QStringLiteral("money"));
    mount();
    PageStack *stack = shell->host(QStringLiteral("money"))->stack();
    stack->push(new QLabel, QStringLiteral("Details"));
    stack->push(new QLabel, QStringLiteral("Details"));
    // The trail itself keeps both entries, so its size is 2; only the breadcrumb text merges equal
    // neighbours.
    ASSERT_TRUE(QTest::qWaitFor([&] { return trail(QStringLiteral("money")).size() == 2; }, 1000));
    EXPECT_EQ(shell->topBar()->breadcrumbText(), "Orvanta / Money in/out / Details");
    const QString page = QStringLiteral("Templates of recurring expenses");
    stack->push(new QLabel, QStringLiteral("A rather long page title of the reconciliation act"));
    stack->push(new QLabel, page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trail(QStringLiteral("money")).size() == 4; }, 1000));
    // breadcrumbText() gives the whole path, while breadcrumbShown() gives what the bar displays
    // after folding, so the ellipsis is looked for here.
    const QString shown = shell->topBar()->breadcrumbShown();
    EXPECT_TRUE(shown.endsWith(page)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
}

// On "money" five keys give two news (Ctrl+N and a plain N), one search and two refreshes (F5 and
// Ctrl+F5). "bank" registers only the new action, so there Ctrl+F and F5 leave the lists
// unchanged.
TEST_F(ShellTest, ShortcutsCallTheVisibleSectionsActions)
{
    controller.open(QStringLiteral("money"));
    mount();
    key(Qt::Key_N, Qt::ControlModifier);
    key(Qt::Key_F, Qt::ControlModifier);
    key(Qt::Key_F5);
    key(Qt::Key_F5, Qt::ControlModifier);
    key(Qt::Key_N);
    EXPECT_EQ(calls.news, QStringList({"money", "money"}));
    EXPECT_EQ(calls.searches, QStringList({"money"}));
    EXPECT_EQ(calls.refreshes, QStringList({"money", "money"}));

    // A section that registered no search: Ctrl+F does nothing there.
    shell->switchSection(QStringLiteral("bank"));
    key(Qt::Key_F, Qt::ControlModifier);
    key(Qt::Key_F5);
    EXPECT_EQ(calls.searches, QStringList({"money"}));
    EXPECT_EQ(calls.refreshes, QStringList({"money", "money"}));
    // The Meta key works like Ctrl for the shortcuts; the last entry also shows that the visible
    // section answers, not the first one opened.
    key(Qt::Key_N, Qt::MetaModifier);
    EXPECT_EQ(calls.news.last(), "bank");
}

// Shortcuts without a modifier give way to typing, while those with Ctrl still act. The probe's
// own field stands for a form field in a section.
TEST_F(ShellTest, ALetterTypedIntoAFieldIsTypedNotAShortcut)
{
    controller.open(QStringLiteral("money"));
    mount();
    QLineEdit *field = probe(QStringLiteral("money"))->field;
    field->setFocus();
    // The letters below test nothing unless the field really holds the focus, so the test stops
    // here if it does not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 1000));
    QTest::keyClicks(field, QStringLiteral("n"));
    EXPECT_EQ(field->text(), "n");
    EXPECT_TRUE(calls.news.isEmpty());
    // Ctrl shortcuts act while a field has the focus.
    key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(calls.news, QStringList({"money"}));
    // Ctrl+K moves the focus out of the section's field and into the top bar's search.
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(shell->topBar()->search()->field()->hasFocus());
}

// Presses the same shortcut twice, first under an open dialog, where the session must stay
// unlocked, and then after it has closed.
TEST_F(ShellTest, CtrlLLocksButNotWhileADialogIsOpen)
{
    mount();
    bool answered = false;
    // The coroutine takes the widget and the flag as parameters, which are copied into its frame.
    // Captures would live in the lambda object, which is gone at the end of this statement while
    // the dialog is still open.
    spawn([](QWidget *context, bool *done) -> QCoro::Task<> {
        co_await confirmDialog(context, QStringLiteral("T"), QStringLiteral("Q"), QStringLiteral("OK"));
        *done = true;
    }(shell.get(), &answered));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 1000));
    // Sent to the shell directly, because key() would pick the focused widget, and that may be
    // inside the dialog.
    QTest::keyClick(shell.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(session.session.stage(), SessionStage::Unlocked);
    static_cast<QDialog *>(QApplication::activeModalWidget())->reject();
    // The coroutine writes to a local of this test, so it has to finish before the test goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 1000));

    key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(session.session.stage(), SessionStage::Locked);
}

TEST_F(ShellTest, AutoRepeatedKeysAreNoShortcuts)
{
    controller.open(QStringLiteral("money"));
    mount();
    // Built by hand because the last argument marks the event as an auto-repeat, which a simulated
    // key click does not do.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QString(), true);
    QApplication::sendEvent(shell.get(), &repeat);
    EXPECT_TRUE(calls.news.isEmpty());
}

// Each press of Escape does one step, from the innermost out. The first takes the focus from the
// field and leaves the depth at 2, the second pops the page, and only the third, with nothing left
// to leave, closes the menu.
TEST_F(ShellTest, EscapeUnfocusesThenPopsThenClosesTheOverlaidMenu)
{
    controller.open(QStringLiteral("money"));
    // At a width of 1000 a wide rail lies over the content, which is what gives the third Escape
    // something to close.
    mount(1000, true);
    ASSERT_TRUE(shell->scrim()->isVisible()) << "the wide rail covers the content below 1200";
    PageStack *stack = shell->host(QStringLiteral("money"))->stack();
    auto *page = new QLineEdit;
    stack->push(page, QStringLiteral("Form"));
    page->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->hasFocus(); }, 1000));
    key(Qt::Key_Escape);
    EXPECT_FALSE(page->hasFocus());
    EXPECT_EQ(stack->depth(), 2);
    key(Qt::Key_Escape);
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_TRUE(controller.wide());
    key(Qt::Key_Escape);
    EXPECT_FALSE(controller.wide());
    EXPECT_FALSE(shell->scrim()->isVisible());
}

// At 1400 the wide rail stands beside the content and covers nothing, so there is no scrim and
// Escape has no menu to close.
TEST_F(ShellTest, InAWideWindowEscapeLeavesTheMenuAlone)
{
    mount(1400, true);
    EXPECT_FALSE(shell->scrim()->isVisible());
    key(Qt::Key_Escape);
    EXPECT_TRUE(controller.wide());
}

// The overlaid menu would hide the section just chosen, so the choice closes it as well.
TEST_F(ShellTest, ChoosingASectionInANarrowWindowClosesTheOverlaidMenu)
{
    mount(1000, true);
    shell->switchSection(QStringLiteral("bank"));
    EXPECT_FALSE(controller.wide());
    EXPECT_EQ(controller.section(), "bank");
}

// The scrim covers the content beside the overlaid menu and takes the press, so a click outside
// the menu closes it.
TEST_F(ShellTest, APressOnTheScrimClosesTheMenu)
{
    mount(1000, true);
    QTest::mouseClick(shell->scrim(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_FALSE(controller.wide());
}

// Visits three sections, so three hosts exist when the firm changes. The hidden ones are refreshed
// as well as the visible one, each once, in the order of the expected list.
TEST_F(ShellTest, AFirmChangeRefreshesEverySectionOnceAndTheBell)
{
    Capabilities caps = capsWith({});
    caps.security.firmList = {firm(1, "Alfa"), firm(2, "Beta")};
    session.refreshCaps(caps);
    controller.open(QStringLiteral("money"));
    mount();
    shell->switchSection(QStringLiteral("approvals"));
    shell->switchSection(QStringLiteral("bank"));
    // The probes ask nothing, so this one dashboard request is the bell's. Waiting for it here
    // keeps it apart from the second request, which the firm change must cause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.server.count(kDashboard) == 1; }, 1000));
    session.session.selectFirm(2);
    // Read without running the event loop: the refresh actions run inside selectFirm itself.
    EXPECT_EQ(calls.refreshes, QStringList({"money", "approvals"})) << "bank registered no refresh";
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.server.count(kDashboard) == 2; }, 1000));
    // The chosen firm is also set on the API, so the requests that follow are made for it.
    EXPECT_EQ(session.server.api.firmId(), 2);
}

// New capabilities arrive while the shell is open. A section that stays visible must keep its host
// and its pages, although the rail's rows change around it.
TEST_F(ShellTest, ACapabilitiesNotifyKeepsThePageStacks)
{
    controller.open(QStringLiteral("money"));
    mount();
    SectionHost *money = shell->host(QStringLiteral("money"));
    money->stack()->push(new QLabel, QStringLiteral("A"));
    // The map names three features and leaves out "stock", which is enough to take that section
    // off the rail.
    session.refreshCaps(capsWith({{"money", true}, {"bank", true}, {"dashboard", true}}));
    EXPECT_EQ(shell->host(QStringLiteral("money")), money);
    EXPECT_EQ(money->stack()->depth(), 2);
    EXPECT_EQ(shell->rail()->item(QStringLiteral("stock")), nullptr) << "the refresh hid an omitted section";
}

// Unlike a refresh that leaves a section visible, turning its feature off discards the host.
// Turning it on again does not bring the old pages back.
TEST_F(ShellTest, AHiddenSectionLosesItsStackAndStartsAfreshWhenItReturns)
{
    controller.open(QStringLiteral("bank"));
    mount();
    QPointer<SectionHost> bank = shell->host(QStringLiteral("bank"));
    bank->stack()->push(new QLabel, QStringLiteral("A"));
    // Moves to another section first, so the one that is hidden below is not the one being shown.
    shell->switchSection(QStringLiteral("money"));
    session.refreshCaps(capsWith({{"money", true}, {"bank", false}}));
    EXPECT_EQ(shell->host(QStringLiteral("bank")), nullptr);
    session.refreshCaps(capsWith({{"money", true}, {"bank", true}}));
    // The return of the feature alone builds nothing; the visit makes the new host, whose stack
    // holds only the root page, hence the depth of 1.
    shell->switchSection(QStringLiteral("bank"));
    ASSERT_NE(shell->host(QStringLiteral("bank")), nullptr);
    EXPECT_EQ(shell->host(QStringLiteral("bank"))->stack()->depth(), 1);
}

// Covers two cases. In a shell already showing the dashboard an unknown id keeps the dashboard on
// view; a shell that starts on an unknown id has built no section and shows the empty one.
TEST_F(ShellTest, AnIdOutsideTheVisibleRowsShowsTheFirstSectionWhenVisited)
{
    mount();
    controller.open(QStringLiteral("nowhere"));
    EXPECT_EQ(shell->currentSection(), shell->host(QStringLiteral("dashboard")));
    shell.reset();
    controller.open(QStringLiteral("nowhere"));
    // A separate controller gives the second shell a start with no earlier section. It is declared
    // before that shell, so it is destroyed after it.
    ShellController fresh(false);
    fresh.open(QStringLiteral("nowhere"));
    auto other = std::make_unique<ShellScreen>(
        session.services, fresh,
        [this](QWidget *host, const QString &id) -> QWidget * { return new ProbeScreen(id, host, calls); });
    EXPECT_EQ(other->currentSection()->objectName(), "section-empty");
}

// Visiting the approvals section counts as having seen the report, so the controller forgets it
// and the banner goes, however the section was reached.
TEST_F(ShellTest, SwitchingToApprovalsClearsTheApprovalSentBanner)
{
    mount();
    controller.approvalSent(
        PendingApproval(Json{{"kind_label", "Outflow"}, {"subject", "Rent"}}, 42, "money_out"));
    ASSERT_NE(shell->approvalBanner(), nullptr);
    EXPECT_TRUE(shell->approvalBanner()->text().contains(QStringLiteral("Outflow — «Rent»")));
    shell->switchSection(QStringLiteral("approvals"));
    EXPECT_FALSE(controller.lastSent());
    EXPECT_EQ(shell->approvalBanner(), nullptr);
}

// The banner follows the capabilities both ways: present at mount for 0.11, and removed without a
// restart once a refresh brings 0.12.
TEST_F(ShellTest, ContractBannerForAnOlderServer)
{
    Capabilities caps = capsWith({});
    caps.contractVersion = QStringLiteral("0.11");
    session.refreshCaps(caps);
    mount();
    ASSERT_NE(shell->contractBanner(), nullptr);
    EXPECT_EQ(shell->contractBanner()->objectName(), "contract-banner");
    caps.contractVersion = QStringLiteral("0.12");
    session.refreshCaps(caps);
    EXPECT_EQ(shell->contractBanner(), nullptr);
}

// Goes through off, on and off again. The summary is asked for only while the feature is on, and
// the stored one is dropped when it is turned off.
TEST_F(ShellTest, ApprovalsSummaryOnlyWhileTheFeatureIsOn)
{
    mount();
    // Gives a request that was queued by the mount the chance to run, so the count of 0 below
    // means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(session.server.count(kSummary), 0) << "the feature map does not enable approvals";
    EXPECT_FALSE(controller.approvals());
    session.refreshCaps(capsWith({{"approvals", true}, {"dashboard", true}}));
    // A short interval, so that the test does not have to wait for the shell's regular one.
    shell->setApprovalsInterval(20ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.approvals().has_value(); }, 1000));
    // The route answers with 3 requests waiting for this user and 1 of their own. With can_decide
    // true the badge takes the 3.
    RailItem *approvals = shell->rail()->item(QStringLiteral("approvals"));
    ASSERT_NE(approvals, nullptr);
    EXPECT_EQ(approvals->badge(), 3) << "a user who can decide sees the requests waiting for them";
    EXPECT_NE(approvals->findChild<QWidget *>(QStringLiteral("nav-badge-approvals")), nullptr);
    session.refreshCaps(capsWith({{"approvals", false}, {"dashboard", true}}));
    // The optional is empty again, which differs from a summary with zero requests.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.approvals().has_value(); }, 1000));
}

// The three tasks cover a link with a filter, a count of 0, and no link at all.
TEST_F(ShellTest, TheBellCountsTasksAndOpensTheirSection)
{
    // Set before mount(), because the route answers with the value held at the time of the
    // request.
    dashboard["tasks"] = Json::array({
        {{"kind", "a"},
         {"count", 3},
         {"title", "Close the day"},
         {"link", {{"screen", "period"}, {"filter", {{"date", "2025-03-01"}}}}}},
        {{"kind", "b"}, {"count", 0}, {"title", "Nothing"}, {"link", {{"screen", "bank"}}}},
        {{"kind", "c"}, {"count", 12}, {"title", "Debts"}},
    });
    // The badge is 3, the number of tasks, and not 15, the sum of their counts.
    mount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->tasks().size() == 3; }, 1000));
    EXPECT_EQ(shell->topBar()->bellBadge(), 3) << "the badge counts what the bell lists, a count of 0 too";
    QMenu *menu = shell->topBar()->openBell();
    ASSERT_NE(menu, nullptr);
    auto *first = menu->findChild<QAction *>(QStringLiteral("bell-task-0"));
    ASSERT_NE(first, nullptr);
    first->trigger();
    // The link's screen name is not the section id: "period" leads to the section "close", and the
    // link's filter is stored there for its screen to take.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.section() == "close"; }, 1000));
    EXPECT_EQ(controller.takeFilter(QStringLiteral("close")), (ShellFilter{{"date", "2025-03-01"}}));
    menu = shell->topBar()->openBell();
    // This task has no link, so it opens the dashboard. The menu was opened anew because the
    // earlier one belonged to the earlier choice.
    menu->findChild<QAction *>(QStringLiteral("bell-task-2"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.section() == "dashboard"; }, 1000));
}

// Takes the chip through its three states: hidden with no firms, shown but disabled with one, and
// a menu with two.
TEST_F(ShellTest, FirmChipFollowsTheFirmList)
{
    mount();
    auto *chip = shell->topBar()->findChild<QAbstractButton *>(QStringLiteral("firm-chip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_FALSE(chip->isVisible()) << "no firms, no chip";

    Capabilities caps = capsWith({});
    caps.security.firmList = {firm(1, "Alfa")};
    session.refreshCaps(caps);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_FALSE(chip->isEnabled()) << "one firm cannot be pressed";
    EXPECT_EQ(chip->text(), "Alfa");
    EXPECT_EQ(session.session.firmId(), 1) << "the only firm is chosen by itself";

    // The firm chosen while there was only one may still be set, so the choice is cleared by hand
    // to reach the state of all firms.
    caps.security.firmList = {firm(1, "Alfa"), firm(2, "Beta")};
    session.refreshCaps(caps);
    session.session.selectFirm(std::nullopt);
    EXPECT_EQ(chip->text(), "All firms");
    QMenu *menu = shell->topBar()->openFirmMenu();
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction *>(QStringLiteral("firm-2"))->trigger();
    // The choice is waited for, so the test holds whether the menu acts at once or through the
    // event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.session.firmId() == 2; }, 1000));
    EXPECT_EQ(chip->text(), "Beta");
    menu = shell->topBar()->openFirmMenu();
    menu->findChild<QAction *>(QStringLiteral("firm-all"))->trigger();
    // All firms is an empty optional and not a special id, and the API below must hold the same.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.session.firmId().has_value(); }, 1000));
    EXPECT_FALSE(session.server.api.firmId().has_value()) << "all firms sends no firm";
}

// The current language stays in the menu as a checked entry that cannot be pressed; the others can
// be. The fixture starts in English, so "ru" is a real change.
TEST_F(ShellTest, ProfileMenuOffersTheOtherLanguagesOnly)
{
    mount();
    QMenu *menu = shell->topBar()->openProfileMenu();
    ASSERT_NE(menu, nullptr);
    auto *en = menu->findChild<QAction *>(QStringLiteral("profile-lang-en"));
    auto *ru = menu->findChild<QAction *>(QStringLiteral("profile-lang-ru"));
    ASSERT_TRUE(en && ru);
    EXPECT_FALSE(en->isEnabled());
    EXPECT_TRUE(en->isChecked());
    EXPECT_TRUE(ru->isEnabled());
    ru->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return L10n::lang() == AppLang::Ru; }, 1000));
}

// Both requests are raised through the top bar's signals, so the test covers what the shell does
// with them and not the menu that sends them.
TEST_F(ShellTest, ExitAndLogoutAskFirst)
{
    mount();
    shell->topBar()->exitAsked();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 1000));
    static_cast<QDialog *>(QApplication::activeModalWidget())->reject();
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 1000));
    // Lets the work that follows the dialog finish before the count is read; otherwise an exit
    // started by mistake could come too late to be noticed.
    settle();
    EXPECT_EQ(exits, 0) << "cancelling changes nothing";

    shell->topBar()->exitAsked();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 1000));
    static_cast<QDialog *>(QApplication::activeModalWidget())->accept();
    // The exit action given in mount() only counts, so the test can see one accepted exit without
    // ending the program.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exits == 1; }, 1000));

    shell->topBar()->logoutAsked();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 1000));
    static_cast<QDialog *>(QApplication::activeModalWidget())->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.session.stage() == SessionStage::LoggedOut; }, 1000));
}

// Checks three widths in one shell. At 1400 the badge is short and the search 260 wide, at 1600
// both grow, and at 1100 the branch chip gives up its place.
TEST_F(ShellTest, TopBarFollowsTheWindowWidthAndDemoFlag)
{
    // Set before mount(), so the top bar is built with the badge.
    session.services.demo = true;
    mount(1400);
    auto *badge = shell->topBar()->findChild<TextLine *>(QStringLiteral("demo-badge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), "DEMO");
    EXPECT_EQ(shell->topBar()->search()->width(), 260);
    // A visible widget handles its resize within the call, so the checks can follow without a
    // wait.
    shell->resize(1600, 860);
    EXPECT_EQ(badge->text(), "DEMO MODE · TEST DATA");
    EXPECT_EQ(shell->topBar()->search()->width(), 340);
    shell->resize(1100, 860);
    EXPECT_FALSE(shell->topBar()->findChild<QWidget *>(QStringLiteral("branch-chip"))->isVisible());
}

// Fills the bar with long content, a demo badge, two firms, a long user name and a section with a
// long id, and checks at four widths that the breadcrumb is not squeezed.
TEST_F(ShellTest, BesideAWideRailTheBreadcrumbKeepsItsRoom)
{
    session.services.demo = true;
    Capabilities caps = capsWith({});
    caps.security.firmList = {firm(1, "Qurilish Savdo MChJ"), firm(2, "Samarqand Mebel")};
    caps.user->fullName = QStringLiteral("Dilnoza Abdurahmonova");
    session.refreshCaps(caps);
    controller.open(QStringLiteral("cashier-transfers"));
    for (int width : {1300, 1440, 1500, 1700}) {
        mount(width, true);
        QCoreApplication::processEvents();
        auto *crumb = shell->topBar()->findChild<QWidget *>(QStringLiteral("breadcrumb"));
        ASSERT_NE(crumb, nullptr);
        // The size hint is the width the breadcrumb asks for, so anything less would mean that the
        // layout had cut it.
        EXPECT_GE(crumb->width(), crumb->sizeHint().width()) << width;
        // Nothing overlaps: every shown part of the bar lies left of the next one.
        const auto parts = shell->topBar()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        std::vector<QRect> shown;
        // Hidden parts keep an old geometry and menus are windows of their own, so neither may
        // take part in the comparison.
        for (QWidget *w : parts)
            if (w->isVisible() && !w->inherits("QMenu"))
                shown.push_back(w->geometry());
        // Children are listed in the order they were added, which need not be their order on the
        // bar, so they are sorted by position before neighbours are compared.
        std::sort(shown.begin(), shown.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
        // Starts at 1 because each part is compared with the one before it. right() is the last
        // pixel inside a rectangle: a part at x 0 with width 10 ends at 9, so a neighbour starting
        // at 10 passes.
        for (std::size_t i = 1; i < shown.size(); ++i)
            EXPECT_LE(shown[i - 1].right(), shown[i].left()) << width;
        // Ends this shell before the next width mounts a new one on the same controller.
        shell.reset();
    }
}

// Takes one hit all the way through the shell: its section opens and the filter waits there. The
// table test below covers the other kinds of hits.
TEST_F(ShellTest, SearchHitsOpenTheirSection)
{
    mount();
    SearchHit hit;
    hit.type = QStringLiteral("customer");
    hit.id = 9;
    hit.title = QStringLiteral("Acme");
    hit.screen = QStringLiteral("customer_debt");
    shell->openSearchHit(hit, QStringLiteral("acme"));
    EXPECT_EQ(controller.section(), "customers");
    EXPECT_EQ(controller.takeFilter(QStringLiteral("customers")),
              (ShellFilter{{"open", "9"}, {"name", "Acme"}}));
}

// The link screen decides first. When it is unknown or empty the type chooses the section and the
// search text becomes the filter, and an unknown type goes to "money" in the same way.
TEST(SearchHitTarget, LinkScreensAsATable)
{
    // Every hit has id 5, so a different number in a filter shows where it came from. An order
    // opens its customer: with customer 77 the filter says "77" and not "5", and without a
    // customer it says "0". The name is then the subtitle, not the title.
    const auto make = [](const char *type, const char *screen, std::optional<qint64> customer = {}) {
        SearchHit h;
        h.type = QString::fromLatin1(type);
        h.id = 5;
        h.title = QStringLiteral("Title");
        h.subtitle = QStringLiteral("Sub");
        h.screen = QString::fromLatin1(screen);
        h.customerId = customer;
        return h;
    };
    const struct
    {
        SearchHit hit;
        QString section;
        ShellFilter filter;
    } cases[] = {
        {make("money", "money"), "money", {{"open", "5"}}},
        {make("customer", "customer_debt"), "customers", {{"open", "5"}, {"name", "Title"}}},
        {make("order", "debt_order", 77), "customers", {{"open", "77"}, {"name", "Sub"}}},
        {make("order", "debt_order"), "customers", {{"open", "0"}, {"name", "Sub"}}},
        {make("supplier", "supplier_debt"), "suppliers", {{"open", "5"}}},
        {make("employee", "payroll_history"), "payroll", {{"employee", "5"}, {"name", "Title"}}},
        {make("supplier", "elsewhere"), "suppliers", {{"q", "text"}}},
        {make("employee", ""), "payroll", {{"q", "text"}}},
        {make("thing", ""), "money", {{"q", "text"}}},
    };
    for (const auto &c : cases) {
        const auto [section, filter] = searchHitTarget(c.hit, QStringLiteral("text"));
        EXPECT_EQ(section, c.section) << c.hit.screen.toStdString();
        EXPECT_EQ(filter, c.filter) << c.hit.screen.toStdString();
    }
}

// Uses the real section table in place of the probes and takes the feature from off to on, then
// off and on again.
TEST_F(ShellTest, TheRegistrysGateReplacesThePlaceholderWithAFreshScreen)
{
    controller.open(QStringLiteral("approvals"));
    // The builder receives the host first and the id second, while buildAppSection takes them the
    // other way round.
    mount(1400, false, [this](QWidget *host, const QString &id) {
        return buildAppSection(SectionEnv{controller, session.services}, id, host);
    });
    SectionHost *approvals = shell->host(QStringLiteral("approvals"));
    ASSERT_NE(approvals, nullptr);
    auto *gate = qobject_cast<CapsGate *>(approvals->screen());
    ASSERT_NE(gate, nullptr);
    EXPECT_FALSE(gate->showsReal());
    EXPECT_TRUE(shell->rail()->item(QStringLiteral("approvals"))->isNextPhase());

    // The gate swaps the placeholder for the real screen inside the same host, so the `gate`
    // pointer stays valid across this refresh.
    session.refreshCaps(capsWith({{"approvals", true}, {"dashboard", true}}));
    EXPECT_TRUE(gate->showsReal());
    // A guarded pointer, because the test must notice when this screen is destroyed. It is tested
    // after the section has been hidden and shown again.
    QPointer<QWidget> first = gate->findChild<QWidget *>(QStringLiteral("real-approvals"));
    ASSERT_FALSE(first.isNull());
    EXPECT_FALSE(shell->rail()->item(QStringLiteral("approvals"))->isNextPhase());

    // This removes the host together with the gate inside it, so `gate` is not used from here on.
    session.refreshCaps(capsWith({{"approvals", false}, {"dashboard", true}}));
    EXPECT_EQ(shell->host(QStringLiteral("approvals")), nullptr) << "a disabled feature hides the section";
    session.refreshCaps(capsWith({{"approvals", true}, {"dashboard", true}}));
    // Runs the queued events before the guarded pointer is read, so the old screen has had the
    // chance to go.
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.isNull()) << "switching on again builds a new screen";
}

// Guards against a navigation row for which the table yields no screen. For an unknown id it asks
// only that some screen is returned.
TEST_F(ShellTest, RegistryBuildsEverySectionAndFallsBackToTheDashboard)
{
    ShellController &shellRef = controller;
    for (const NavSection &row : Nav::all()) {
        // Built without a parent, so the unique_ptr is the sole owner and the screen is gone
        // before the next row is built.
        std::unique_ptr<QWidget> screen(
            buildAppSection(SectionEnv{shellRef, session.services}, row.idText(), nullptr));
        EXPECT_NE(screen, nullptr) << row.idText().toStdString();
    }
    std::unique_ptr<QWidget> unknown(
        buildAppSection(SectionEnv{shellRef, session.services}, QStringLiteral("zzz"), nullptr));
    ASSERT_NE(unknown, nullptr);
}

// Passes a small table of its own, which shows that buildSection takes its screens from the
// argument and not from the application's table.
TEST_F(ShellTest, TheShellBuildsSectionsOnlyFromTheTableItIsGiven)
{
    // Returns a factory that names its widget after the row, so the result tells which row was
    // used. Only the pointer is captured, which is enough because the names are string literals.
    auto labelled = [](const char *name) {
        return [name](const SectionEnv &, QWidget *parent) -> QWidget * {
            auto *w = new QLabel(parent);
            w->setObjectName(QLatin1String(name));
            return w;
        };
    };
    // The dashboard comes first, and the unknown id below depends on that order.
    const SectionFactories table = {{QStringLiteral("dashboard"), labelled("row-dashboard")},
                                    {QStringLiteral("money"), labelled("row-money")}};
    const SectionEnv env{controller, session.services};
    // The table is part of each case because the same unknown id has two results: the first row of
    // a filled table, or the placeholder when the table is empty.
    struct Case
    {
        const char *id;
        const char *name; // nullptr: the next-phase placeholder
        const SectionFactories *table;
    };
    const SectionFactories empty;
    const Case cases[] = {
        {"money", "row-money", &table},
        {"dashboard", "row-dashboard", &table},
        {"stock", nullptr, &table},      // a navigation section without a row
        {"zzz", "row-dashboard", &table}, // an id the navigation does not know: the first row
        {"zzz", nullptr, &empty},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QWidget> screen(buildSection(*c.table, env, QLatin1String(c.id), nullptr));
        ASSERT_NE(screen, nullptr) << c.id;
        // The two branches check different things: a row's screen by its object name, the
        // placeholder by its type.
        if (c.name)
            EXPECT_EQ(screen->objectName(), QLatin1String(c.name)) << c.id;
        else
            EXPECT_NE(qobject_cast<NextPhaseScreen *>(screen.get()), nullptr) << c.id;
    }
}

// A switch between sections already visited only shows the other host: no screen is built again and
// nothing is asked of the server (the time a switch takes is measured by bench/orv_tour.cpp).
TEST_F(ShellTest, SwitchingBetweenVisitedSectionsRebuildsAndAsksNothing)
{
    controller.open(QStringLiteral("money"));
    mount(1400, true, [this](QWidget *host, const QString &id) {
        return buildAppSection(SectionEnv{controller, session.services}, id, host);
    });
    // Visits "bank" once before anything is measured, so both hosts exist and the loop builds
    // neither.
    shell->switchSection(QStringLiteral("bank"));
    QCoreApplication::processEvents();
    SectionHost *money = shell->host(QStringLiteral("money"));
    SectionHost *bank = shell->host(QStringLiteral("bank"));
    ASSERT_TRUE(money && bank);
    const FakeTransport &transport = *session.server.api.transport;
    // The first visits of real screens may still have requests under way. Waiting until none is
    // left keeps them out of the count taken next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.inFlight() == 0; }, 5000));
    const std::size_t asked = transport.count();
    // The loop begins on "bank", so the even first step goes to "money" and every one of the 40
    // steps is a real switch.
    for (int i = 0; i < 40; ++i) {
        const bool toBank = i % 2 == 1;
        shell->switchSection(toBank ? QStringLiteral("bank") : QStringLiteral("money"));
        QCoreApplication::processEvents();
        // Both hosts are checked at each step, so a switch that left the old one on view, or
        // showed neither, stops the test with the step's number.
        ASSERT_EQ(bank->isVisible(), toBank) << i;
        ASSERT_EQ(money->isVisible(), !toBank) << i;
    }
    EXPECT_EQ(transport.count(), asked);
    EXPECT_EQ(shell->host(QStringLiteral("money")), money) << "no rebuild";
    EXPECT_EQ(shell->host(QStringLiteral("bank")), bank) << "no rebuild";
}

} // namespace shell_screen_test
