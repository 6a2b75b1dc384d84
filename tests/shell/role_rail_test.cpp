// Every demo user's rail and settings menu, built from the capabilities their sign-in gives: a section
// is listed exactly when its reads answer that user (tests/demo/role_reads_test.cpp holds the reads),
// and a section the rail does not list, opened anyway, shows its no-access state.
#if __has_include("api/demo/fake_orv_api.h")

#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "app/section_table.h"
#include "frame_harness.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "screens/settings/settings_rules.h"
#include "screens/settings/settings_screen.h"
#include "session/app_prefs.h"
#include "session/pack_caps.h"
#include "session/memory_secure_store.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/nav.h"
#include "shell/nav_rail.h"
#include "shell/shell_controller.h"
#include "shell/shell_screen.h"
#include "widgets/async_view.h"
#include "widgets/error_state.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace role_rail_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

const QStringList kBooks{"dashboard", "money",    "cash",     "bank",      "calendar",     "clients",
                         "customers", "suppliers", "expenses", "payroll",   "stock",        "supplies",
                         "referral",  "reports",   "meetings", "approvals", "close",        "debtors",
                         "bonuses",   "stakeholders", "settings"};
const QStringList kCashDesk{"dashboard", "money", "cash", "meetings", "approvals", "settings"};

// A signed-in, unlocked session on a demo server of its own.
struct DemoSession
{
    explicit DemoSession(const QString &login)
        : api(options())
        , session(api, store)
    {
        services.api = &api;
        services.session = &session;
        services.prefs = &prefs;
        services.demo = true;
        awaitTask(finished(session.start()));
        awaitTask(finished(session.login(login, api.frame().options.password)));
        if (session.stage() == SessionStage::TwoFactor)
            awaitTask(finished(session.verifyTwoFactor(api.frame().options.secondFactorCode)));
        if (session.stage() == SessionStage::PinSetup)
            awaitTask(finished(session.setPin(QStringLiteral("284719"), QStringLiteral("284719"))));
        if (session.stage() == SessionStage::Locked)
            awaitTask(session.unlock(QStringLiteral("284719")));
    }
    static DemoOptions options()
    {
        DemoOptions o;
        o.latency = 0ms;
        return o;
    }

    FakeOrvApi api;
    MemorySecureStore store;
    SessionController session;
    AppPrefs prefs;
    Services services;
};

QStringList railIds(ShellScreen &shell, const QStringList &candidates)
{
    QStringList out;
    for (const QString &id : candidates)
        if (shell.rail()->item(id))
            out.append(id);
    return out;
}

QStringList settingsIds(const Capabilities &caps)
{
    QStringList out;
    for (const SettingsItem &item : visibleSettingsItems(caps, {PackCaps::securityOn(caps), PackCaps::auditView(caps)}))
        out.append(item.id);
    return out;
}

bool showsNoAccess(const QWidget *root)
{
    const QList<ErrorState *> states = root->findChildren<ErrorState *>();
    return std::any_of(states.begin(), states.end(),
                       [](const ErrorState *s) { return s->title() == orv::tr("state.noPermission"); });
}

// Every load under the root has answered.
bool settled(const QWidget *root)
{
    const QList<AsyncViewBase *> views = root->findChildren<AsyncViewBase *>();
    return std::all_of(views.begin(), views.end(),
                       [](const AsyncViewBase *v) { return !v->isVisible() || (v->generation() > 0 && !v->isLoading()); });
}

} // namespace

TEST(RoleRail, EveryDemoUserSeesTheSectionsTheirReadsAllow)
{
    LangGuard lang(AppLang::En);
    struct Case
    {
        const char *login;
        QStringList rail;
        QStringList settings;
    };
    const QStringList keeper{"general", "start",    "accounts", "categories", "paydays",
                            "audit",   "pin",      "security", "sessions",   "about"};
    const QStringList director{"general", "start",   "accounts", "categories", "paydays", "click", "roles",
                               "devices", "audit",   "pin",      "security",   "sessions", "about"};
    const QStringList cashier{"general", "accounts", "paydays", "audit", "pin", "security", "sessions", "about"};
    const std::vector<Case> cases{{"zevardor", kBooks, keeper},
                                  {"totp", kBooks, keeper},
                                  {"direktor", kBooks, director},
                                  {"kassir", kCashDesk, cashier},
                                  {"kassir2", kCashDesk, cashier}};
    for (const Case &c : cases) {
        DemoSession demo(QString::fromLatin1(c.login));
        ASSERT_EQ(demo.session.stage(), SessionStage::Unlocked) << c.login;
        ShellController controller(false);
        ShellScreen shell(demo.services, controller, [&](QWidget *host, const QString &id) {
            return buildAppSection(SectionEnv{controller, demo.services}, id, host);
        });
        shell.resize(1366, 800);
        shell.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
        EXPECT_EQ(railIds(shell, kBooks), c.rail) << c.login;
        EXPECT_EQ(int(shell.rail()->items().size()), int(c.rail.size())) << c.login;
        EXPECT_EQ(settingsIds(demo.session.caps()), c.settings) << c.login;
    }
}

// Reached anyway (a link, a remembered section), the cashier's extras screens say that the role may not
// read them instead of showing the firm's figures or an error code.
TEST(RoleRail, TheCashierOpeningAnExtrasSectionSeesNoAccess)
{
    LangGuard lang(AppLang::En);
    DemoSession demo(QStringLiteral("kassir"));
    ASSERT_EQ(demo.session.stage(), SessionStage::Unlocked);
    ShellController controller(false);
    for (const char *id : {"debtors", "bonuses", "stakeholders", "customers"}) {
        QWidget host;
        host.resize(1200, 760);
        QWidget *screen = buildAppSection(SectionEnv{controller, demo.services}, QString::fromLatin1(id), &host);
        ASSERT_NE(screen, nullptr) << id;
        screen->resize(1200, 760);
        host.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return showsNoAccess(&host); }, 3000)) << id;
    }
}

// The cashier's rail and settings in each language, written to ORV_SNAP_DIR for a person to look at.
class RoleRailSnapshots : public ::testing::TestWithParam<AppLang>
{};

TEST_P(RoleRailSnapshots, TheCashiersRailAndSettings)
{
    const QString root = qEnvironmentVariable("ORV_SNAP_DIR");
    if (root.isEmpty())
        GTEST_SKIP() << "ORV_SNAP_DIR is not set";
    LangGuard lang(GetParam());
    const QDir dir(QDir(root).filePath(QStringLiteral("cashier/") + code(GetParam())));
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    DemoSession demo(QStringLiteral("kassir"));
    ASSERT_EQ(demo.session.stage(), SessionStage::Unlocked);
    ShellController controller(false);
    ShellScreen shell(demo.services, controller, [&](QWidget *host, const QString &id) {
        return buildAppSection(SectionEnv{controller, demo.services}, id, host);
    });
    shell.resize(1366, 800);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    const auto shoot = [&](const QString &name) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return settled(&shell); }, 5000)) << name.toStdString();
        // The loaded view's layout is laid out on the next pass of the loop, not at once.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(shell.grab().save(dir.filePath(name + QStringLiteral(".png"))));
    };
    shoot(QStringLiteral("rail-dashboard"));
    shell.switchSection(QStringLiteral("cash"));
    shoot(QStringLiteral("rail-cash"));
    shell.switchSection(QStringLiteral("settings"));
    SettingsScreen *settings = shell.findChild<SettingsScreen *>();
    ASSERT_NE(settings, nullptr);
    shoot(QStringLiteral("settings-general"));
    settings->choose(QStringLiteral("accounts"));
    shoot(QStringLiteral("settings-accounts"));
    settings->choose(QStringLiteral("paydays"));
    shoot(QStringLiteral("settings-paydays"));
}

INSTANTIATE_TEST_SUITE_P(Langs, RoleRailSnapshots, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) { return code(info.param).toStdString(); });

} // namespace role_rail_test

#endif
