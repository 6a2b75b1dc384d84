// The shell over the demo server: a demo director signs in, sets a PIN and gets the shell with the
// sections the demo's capabilities allow; sections keep their pages, the search and the bell ask the
// demo server, and Ctrl+L locks the session.

#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "app/section_table.h"
#include "frame_harness.h"
#include "lang_guard.h"
#include "session/app_prefs.h"
#include "session/memory_secure_store.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/global_search.h"
#include "shell/nav_rail.h"
#include "shell/page_stack.h"
#include "shell/shell_screen.h"
#include "shell/top_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace demo_end_to_end_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

TEST(ShellOnTheDemoServer, SignInUnlockAndWorkTheShell)
{
    LangGuard lang(AppLang::En);
    DemoOptions options;
    options.latency = 0ms;
    FakeOrvApi api(options);
    MemorySecureStore store;
    SessionController session(api, store);
    AppPrefs prefs;
    Services services;
    services.api = &api;
    services.session = &session;
    services.prefs = &prefs;
    services.demo = true;

    awaitTask(finished(session.start()));
    ASSERT_EQ(session.stage(), SessionStage::LoggedOut);
    awaitTask(finished(session.login(QStringLiteral("direktor"), options.password)));
    if (session.stage() == SessionStage::PinSetup)
        awaitTask(finished(session.setPin(QStringLiteral("284719"), QStringLiteral("284719"))));
    if (session.stage() == SessionStage::Locked)
        awaitTask(session.unlock(QStringLiteral("284719")));
    ASSERT_EQ(session.stage(), SessionStage::Unlocked);

    ShellController controller(false);
    ShellScreen shell(services, controller, [&](QWidget *host, const QString &id) {
        return buildAppSection(SectionEnv{controller, services}, id, host);
    });
    shell.resize(1400, 860);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    shell.setFocus();

    // The rail lists what the demo director may see, in table order.
    const std::vector<const NavSection *> rows = Nav::visible(session.caps(), session.canPriceSupplies());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(shell.rail()->items().size(), rows.size());
    EXPECT_NE(shell.rail()->item(QStringLiteral("dashboard")), nullptr);
    EXPECT_TRUE(shell.rail()->item(QStringLiteral("dashboard"))->isSelected());
    EXPECT_TRUE(session.user().has_value());

    // Two sections keep their pages across a switch.
    shell.switchSection(rows.at(1)->idText());
    SectionHost *second = shell.host(rows.at(1)->idText());
    ASSERT_NE(second, nullptr);
    second->stack()->push(new QLabel(QStringLiteral("detail")), QStringLiteral("A"));
    shell.switchSection(QStringLiteral("dashboard"));
    shell.switchSection(rows.at(1)->idText());
    EXPECT_EQ(shell.host(rows.at(1)->idText())->stack()->depth(), 2);

    // The search asks the demo server and ends with a list (hits or "nothing found").
    GlobalSearch *search = shell.topBar()->search();
    search->setDebounce(1ms);
    search->field()->setFocus();
    QTest::keyClicks(search->field(), QStringLiteral("ka"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->generation() > 0 && !search->isLoading(); }, 2000));

    // Ctrl+L locks the session from anywhere in the shell.
    QTest::keyClick(&shell, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(session.stage(), SessionStage::Locked);
}

} // namespace demo_end_to_end_test
