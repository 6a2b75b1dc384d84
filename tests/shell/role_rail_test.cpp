// Every demo user's rail and settings menu, built from the capabilities their sign-in gives: a section
// is listed exactly when its reads answer that user (tests/demo/role_reads_test.cpp holds the reads),
// and a section the rail does not list, opened anyway, shows its no-access state. A screen offers no
// action its capabilities forbid.
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "api/models/search_export.h"
#include "api/models/session.h"
#include "app/section_table.h"
#include "demo_session.h"
#include "frame_harness.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "screens/money/journal.h"
#include "screens/money/money_form.h"
#include "screens/settings/roles_section.h"
#include "screens/settings/settings_rules.h"
#include "screens/settings/settings_screen.h"
#include "session/app_prefs.h"
#include "session/memory_secure_store.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/nav.h"
#include "shell/nav_rail.h"
#include "shell/shell_controller.h"
#include "shell/shell_screen.h"
#include "shell/section_host.h"
#include "wait.h"
#include "widgets/page_header.h"
#include "widgets/async_view.h"
#include "widgets/choice_menu.h"
#include "widgets/error_state.h"
#include "widgets/list/list_toolbar.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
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
        EXPECT_TRUE(waitUntil([&] { return showsNoAccess(&host); })) << id;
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
        EXPECT_TRUE(waitUntil([&] { return settled(&shell); })) << name.toStdString();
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

namespace {

// A shell on a signed-in demo session, shown at the program's size.
struct DemoShell
{
    explicit DemoShell(const QString &login)
        : demo(login)
        , controller(false)
        , shell(demo.services, controller, [this](QWidget *host, const QString &id) {
            return buildAppSection(SectionEnv{controller, demo.services}, id, host);
        })
    {
        shell.resize(1366, 800);
        shell.show();
    }
    // Opens the section and waits until every load in it has answered and its layout has run.
    bool open(const QString &id)
    {
        shell.switchSection(id);
        const bool done = waitUntil([this] { return settled(&shell); });
        settle();
        return done;
    }

    DemoSession demo;
    ShellController controller;
    ShellScreen shell;
};

} // namespace

// Which actions each role's screens offer, against the demo's own answers, is
// tests/shell/role_offers_test.cpp.

// The cashier's Cash and journal offer no bank: no "all bank accounts", no bank account, and every row
// the list shows is one of the cashier's own cashboxes, whatever the account filter asks.
TEST(RoleActions, TheCashiersJournalOffersNoBank)
{
    LangGuard lang(AppLang::En);
    DemoShell s(QStringLiteral("kassir"));
    ASSERT_EQ(s.demo.session.stage(), SessionStage::Unlocked);
    // The cash section is the cash desk, which lists only her cashboxes by its own test.
    for (const char *section : {"money"}) {
        ASSERT_TRUE(s.open(QString::fromLatin1(section))) << section;
        MoneyScreen *screen = nullptr;
        for (MoneyScreen *m : s.shell.findChildren<MoneyScreen *>())
            if (m->isVisibleTo(&s.shell))
                screen = m;
        ASSERT_NE(screen, nullptr) << section;
        ASSERT_TRUE(waitUntil([&] { return !screen->accounts().empty(); })) << section;
        for (const ListFilter &f : screen->filters()) {
            if (f.key != u"account")
                continue;
            for (const auto &[value, label] : f.options) {
                EXPECT_FALSE(value == u"bank" || value.startsWith(QStringLiteral("bank:")))
                    << section << ": " << value.toStdString() << " " << label.toStdString();
            }
        }
        for (const Account &a : screen->accounts())
            EXPECT_EQ(a.ref.type, AccountType::Cashbox) << section << ": " << a.ref.name.toStdString();
        // Asked for the bank anyway (an old link, a remembered filter): nothing of it comes back.
        screen->list()->setFilter(QStringLiteral("account"), QStringLiteral("bank"));
        ASSERT_TRUE(waitUntil([&] { return !screen->list()->isLoading(); })) << section;
        EXPECT_EQ(screen->list()->pageInfo().total, 0) << section;
    }
}

// The cashier meets no dead end: the search offers only what the cashier may open, no transfer is
// offered to a cashier with one cashbox, the money-out form offers no supplier payment or bank fee and
// opens on a kind it offers, and the approvals say what this role sees there.
TEST(RoleActions, TheCashierMeetsNoDeadEnd)
{
    LangGuard lang(AppLang::En);
    DemoShell s(QStringLiteral("kassir"));
    ASSERT_EQ(s.demo.session.stage(), SessionStage::Unlocked);

    const QString customer = s.demo.api.frame().ledger.customers.front().name;
    const SearchResult found = awaitTask(s.demo.api.search(customer.left(5)));
    for (const SearchGroup &g : found.groups)
        for (const SearchHit &hit : g.items) {
            EXPECT_EQ(hit.type, QStringLiteral("money")) << hit.title.toStdString();
            EXPECT_TRUE(kCashDesk.contains(searchHitTarget(hit, customer).first)) << hit.title.toStdString();
        }

    ASSERT_TRUE(s.open(QStringLiteral("money")));
    EXPECT_EQ(s.shell.findChild<QWidget *>(QStringLiteral("money-transfer")), nullptr);

    QWidget *out = s.shell.findChild<QWidget *>(QStringLiteral("money-new-out"));
    ASSERT_NE(out, nullptr);
    QMetaObject::invokeMethod(out, "click");
    ASSERT_TRUE(waitUntil(
        [&] { return s.shell.window()->findChild<QWidget *>(QStringLiteral("type-expense_out")); }));
    for (const char *key : {"type-supplier_out", "type-bank_fee_out"})
        EXPECT_EQ(s.shell.window()->findChild<QWidget *>(QString::fromLatin1(key)), nullptr) << key;
    // The form opens on its first kind, never on the supplier's payment it does not offer, and asks
    // for no supplier the cashier could not find.
    auto *form = s.shell.window()->findChild<MoneyFormScreen *>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitUntil([form] { return !form->isLoading(); }));
    EXPECT_EQ(form->type(), OperationType::ExpenseOut);
    EXPECT_EQ(form->findChild<QWidget *>(QStringLiteral("cp-supplier")), nullptr);

    ASSERT_TRUE(s.open(QStringLiteral("approvals")));
    // The subtitle follows the summary, which the screen reads once it opens: it speaks of the
    // cashier's own requests, never of how the firm's mode is set.
    const auto subtitle = [&s] {
        const QWidget *host = s.shell.host(QStringLiteral("approvals"));
        const auto *header = host ? host->findChild<PageHeader *>() : nullptr;
        return header ? header->subtitle() : QString();
    };
    EXPECT_TRUE(waitUntil([&] { return subtitle() == orv::tr("appr.subtitle.mine"); })) << subtitle().toStdString();
    EXPECT_NE(subtitle(), orv::tr("appr.subtitle.off"));
}

namespace {

// A picture of the window with an open drop-down drawn where it stands on the screen.
QPixmap withMenu(QWidget &window)
{
    QPixmap shot = window.grab();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<ChoiceMenu *>(top);
        if (!menu || !menu->isVisible())
            continue;
        QPainter painter(&shot);
        painter.drawPixmap(window.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
    }
    return shot;
}

} // namespace

// The roles screen and the cashier's Cash with each of its filters open, in each language, written to
// ORV_SNAP_DIR for a person to look at.
class RoleSnapshots : public ::testing::TestWithParam<AppLang>
{
};

TEST_P(RoleSnapshots, TheRolesScreenAndTheCashiersCash)
{
    const QString root = qEnvironmentVariable("ORV_SNAP_DIR");
    if (root.isEmpty())
        GTEST_SKIP() << "ORV_SNAP_DIR is not set";
    LangGuard lang(GetParam());
    const QDir dir(QDir(root).filePath(QStringLiteral("roles/") + code(GetParam())));
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    {
        DemoShell s(QStringLiteral("direktor"));
        ASSERT_TRUE(s.open(QStringLiteral("settings")));
        SettingsScreen *settings = s.shell.findChild<SettingsScreen *>();
        ASSERT_NE(settings, nullptr);
        settings->choose(QStringLiteral("roles"));
        EXPECT_TRUE(waitUntil([&] { return settled(&s.shell); }));
        waitForAnimations();
        EXPECT_TRUE(s.shell.grab().save(dir.filePath(QStringLiteral("roles.png"))));
        // The screen names the roles in the language of the screen, never by their keys.
        for (const QLabel *label : s.shell.findChildren<QLabel *>())
            EXPECT_FALSE(label->text().contains(QStringLiteral("c.role."))) << label->text().toStdString();
    }
    DemoShell s(QStringLiteral("kassir"));
    ASSERT_TRUE(s.open(QStringLiteral("cash")));
    EXPECT_TRUE(s.shell.grab().save(dir.filePath(QStringLiteral("cash.png"))));
    ListToolbar *toolbar = nullptr;
    for (ListToolbar *t : s.shell.findChildren<ListToolbar *>())
        if (t->isVisibleTo(&s.shell))
            toolbar = t;
    ASSERT_NE(toolbar, nullptr);
    for (FilterButton *button : toolbar->findChildren<FilterButton *>()) {
        if (!button->isVisibleTo(&s.shell))
            continue;
        button->openMenu();
        ASSERT_TRUE(waitUntil([&] { return button->menu() && button->menu()->isVisible(); }))
            << button->filter().key.toStdString();
        waitForAnimations();
        EXPECT_TRUE(withMenu(s.shell).save(
            dir.filePath(QStringLiteral("cash-filter-") + button->filter().key + QStringLiteral(".png"))));
        button->menu()->close();
        settle();
    }
}

INSTANTIATE_TEST_SUITE_P(Langs, RoleSnapshots, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) {
                             return code(info.param).toStdString();
                         });

} // namespace role_rail_test
