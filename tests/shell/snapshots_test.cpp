// Writes pictures of the shell to the folder named by ORV_SNAP_DIR, for a person to look at: wide and
// narrow rail, each banner, the search popup, the profile menu, in Uzbek, Russian and English. Without
// the variable the test does nothing.
#include "app/section_table.h"
#include "lang_guard.h"
#include "platform/spawn.h"
#include "scripted_api.h"
#include "shell/global_search.h"
#include "shell/nav_rail.h"
#include "shell/next_phase_screen.h"
#include "shell/page_stack.h"
#include "shell/phone_confirm_screen.h"
#include "shell/shell_screen.h"
#include "shell/top_bar.h"
#include "theme/orv_theme.h"
#include "wait.h"
#include "widgets/page_body.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace snapshots_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

// Read afresh on each call, so SetUp, save and TearDown agree as long as nothing changes the
// variable during a run. A variable set to an empty string counts as unset.
QString snapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

// Draws one widget with its children into a pixmap and writes it as name.png. A menu is a window
// of its own, so a grab of the shell does not hold it and the tests pass the menu itself.
void save(QWidget *w, const QString &name)
{
    // Lets pending layout and polish events run first, so the grab shows the widget's current
    // state.
    QCoreApplication::processEvents();
    w->grab().save(QDir(snapDir()).filePath(name + QStringLiteral(".png")));
}

// Starts from the scripted defaults and switches the listed sections on over them, then swaps in a
// user and two firms. The flag changes nothing but the contract version: true gives 0.11, false
// gives 0.12.
Capabilities richCaps(bool olderContract)
{
    Capabilities caps = ScriptedOrvApi::defaultCaps();
    for (const char *key :
         {"dashboard", "money", "cashbox", "bank", "calendar", "customers", "debts", "suppliers", "expenses",
          "payroll", "attendance", "stock_value", "reports", "meetings", "approvals", "settings", "referrals",
          "cashier_transfers", "warehouse_reports"}) {
        Feature f;
        f.enabled = true;
        caps.features.insert(QString::fromLatin1(key), f);
    }
    UserInfo user = ScriptedOrvApi::defaultUser();
    user.fullName = QStringLiteral("Dilnoza Abdurahmonova");
    user.roles = {QStringLiteral("accountant")};
    caps.user = user;
    FirmInfo a;
    a.id = 1;
    a.name = QStringLiteral("Qurilish Savdo MChJ");
    FirmInfo b;
    b.id = 2;
    b.name = QStringLiteral("Samarqand Mebel");
    caps.security.firmList = {a, b};
    caps.contractVersion = olderContract ? QStringLiteral("0.11") : QStringLiteral("0.12");
    return caps;
}

// The answer to any search: three groups with 2 + 1 + 1 = 4 items. SearchPopupAndMenus waits for
// exactly 4 hits, so adding or removing an item here means changing that number too. The items
// differ on purpose in shape: the customer has no direction, and the supplier has neither amount
// nor direction. Json::array keeps a list of one item an array.
const Json kSearchAnswer = {
    {"groups",
     Json::array({{{"type", "money"},
                   {"items", Json::array({{{"id", 11},
                                           {"title", "Ijara to‘lovi — mart"},
                                           {"subtitle", "05.03.2025 · Asosiy kassa"},
                                           {"amount", "4500000.00"},
                                           {"direction", "out"},
                                           {"link", {{"screen", "money"}, {"id", 11}}}},
                                          {{"id", 12},
                                           {"title", "Mijozdan tushum"},
                                           {"subtitle", "04.03.2025 · Bank"},
                                           {"amount", "12800000.00"},
                                           {"direction", "in"},
                                           {"link", {{"screen", "money"}, {"id", 12}}}}})}},
                  {{"type", "customer"},
                   {"items", Json::array({{{"id", 7},
                                           {"title", "Akmal Toshpo‘latov"},
                                           {"subtitle", "+998 90 123 45 67"},
                                           {"amount", "2300000.00"},
                                           {"link", {{"screen", "customer_debt"}, {"id", 7}}}}})}},
                  {{"type", "supplier"},
                   {"items", Json::array({{{"id", 3},
                                           {"title", "Toshkent Metall Servis"},
                                           {"subtitle", "STIR 301234567"},
                                           {"link", {{"screen", "supplier_debt"}, {"id", 3}}}}})}}})}};

// Runs the tests under the light theme and gives the application its former look back afterwards,
// since style sheet, palette and font are shared by the whole test process.
class ShellSnapshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but googletest still calls TearDown.
        if (snapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        QDir().mkpath(snapDir());
        // The three values must be read before the theme is applied below, or TearDown would
        // restore the theme itself.
        m_sheet = qApp->styleSheet();
        m_palette = QApplication::palette();
        m_font = QApplication::font();
        OrvTheme::light().apply(*qApp);
    }

    void TearDown() override
    {
        // After a skip the saved members were never filled; restoring them would wipe the
        // application's style sheet with an empty string.
        if (snapDir().isEmpty())
            return;
        Toast::hide();
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }

    // A shell over an unlocked session with two firms, tasks, an approvals summary and a live meeting.
    struct Frame
    {
        // The order matters: server answers first, then unlock, then the controller's state, then
        // the shell, so that whatever asks the server or reads the controller finds it ready. The
        // shell's section factory keeps this pointer, so a Frame must stay where it was built; the
        // tests hold it as a local.
        explicit Frame(bool olderContract, bool wide, int width, int height = 820)
        {
            // The flag is captured by value because the handler outlives the constructor's
            // arguments.
            session.server.api.onCapabilities = [olderContract] { return richCaps(olderContract); };
            session.server.on(QStringLiteral("GET /v1/accounting/dashboard"), [](const HttpRequest &) {
                return ShellApi::data(
                    {{"date", "2025-03-05"},
                     {"tasks", Json::array({{{"count", 3}, {"title", "Kunni yopish kerak"}},
                                            {{"count", 12}, {"title", "Muddati o‘tgan qarzlar"}}})}});
            });
            session.server.on(
                QStringLiteral("GET /v1/accounting/approvals/summary"), [](const HttpRequest &) {
                    return ShellApi::data({{"pending_to_me", 4}, {"mine_pending", 1}, {"can_decide", true}});
                });
            session.server.on(QStringLiteral("GET /v1/accounting/search"),
                              [](const HttpRequest &) { return ShellApi::data(kSearchAnswer); });
            session.services.demo = true;
            session.unlock();
            controller.setWide(wide);
            // Opened before the shell exists, so the shell starts on this section and the first
            // test can ask for its host.
            controller.open(QStringLiteral("money"));
            shell = std::make_unique<ShellScreen>(
                session.services, controller, [this](QWidget *host, const QString &id) {
                    return buildAppSection(SectionEnv{controller, session.services}, id, host);
                });
            shell->resize(width, height);
            shell->show();
            (void)QTest::qWaitForWindowExposed(shell.get());
            // Tasks and the approvals summary arrive through the event loop, so the wait below
            // spins it until both are there. After 1000 ms it goes on regardless, and the picture
            // shows what has come by then.
            shell->setMeetingsLive(true);
            (void)QTest::qWaitFor(
                [this] { return !shell->tasks().empty() && controller.approvals().has_value(); }, 1000);
            orv::test::waitForAnimations();
        }
        // Members are destroyed in reverse order: the shell goes first, then the controller, then
        // the session whose services the shell was given. Keep this order.
        UnlockedSession session;
        ShellController controller{false};
        std::unique_ptr<ShellScreen> shell;
    };

    QString m_sheet;
    QPalette m_palette;
    QFont m_font;
};

// Each test loops over this list, so a language added here adds a full set of pictures.
const AppLang kLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

} // namespace

TEST_F(ShellSnapshots, WideAndNarrowRailWithTheBanners)
{
    for (AppLang lang : kLangs) {
        // Stands before the Frame so that the widgets are built in this language, and is destroyed
        // after it.
        LangGuard guard(lang);
        // Goes into the file name; without it each language would overwrite the pictures of the
        // one before.
        const QString suffix = QStringLiteral("_") + code(lang);
        {
            // The block ends this Frame before the next one is built, so two shells never live at
            // once.
            Frame f(true, true, 1440);
            f.controller.approvalSent(
                PendingApproval(Json{{"kind_label", "Chiqim"}, {"subject", "Ijara to‘lovi"}}, 42,
                                QStringLiteral("money_out")));
            f.shell->host(QStringLiteral("money"))
                ->stack()
                ->push(new PageBody(new NextPhaseCard, true), QStringLiteral("Hujjat №118"));
            // The wait in Frame's constructor was over before the page was pushed, so the push
            // needs its own.
            orv::test::waitForAnimations();
            save(f.shell.get(), QStringLiteral("shell_wide") + suffix);
        }
        {
            Frame f(false, false, 1180);
            save(f.shell.get(), QStringLiteral("shell_narrow") + suffix);
        }
        {
            // Tall enough for the group headings.
            Frame f(false, true, 1500, 1450);
            save(f.shell.get(), QStringLiteral("shell_headings") + suffix);
        }
        {
            // Asks for the wide rail in a window of 1000 pixels, narrower than the 1180 used for
            // the narrow rail above.
            Frame f(false, true, 1000);
            orv::test::waitForAnimations();
            save(f.shell.get(), QStringLiteral("shell_overlay") + suffix);
        }
    }
}

TEST_F(ShellSnapshots, SearchPopupAndMenus)
{
    for (AppLang lang : kLangs) {
        LangGuard guard(lang);
        const QString suffix = QStringLiteral("_") + code(lang);
        Frame f(false, true, 1440);
        // Qt gives keyboard focus to a field only in the active window, and the typing below needs
        // it.
        f.shell->activateWindow();
        (void)QTest::qWaitForWindowActive(f.shell.get());
        GlobalSearch *search = f.shell->topBar()->search();
        // Shortens the pause between typing and the request, so it takes next to nothing from the
        // 1000 ms allowed below.
        search->setDebounce(1ms);
        search->field()->setFocus();
        QTest::keyClicks(search->field(), QStringLiteral("ij"));
        // The typed text does not affect the count, as the handler ignores the request. A failure
        // leaves the test body at once, so the remaining languages are not drawn.
        ASSERT_TRUE(QTest::qWaitFor([&] { return search->orderedHits().size() == 4; }, 1000));
        // Pressed after the hits are in, since an empty list has nothing to move to.
        QTest::keyClick(search->field(), Qt::Key_Down);
        orv::test::waitForAnimations();
        save(f.shell.get(), QStringLiteral("search_popup") + suffix);
        search->field()->clearFocus();

        QMenu *profile = f.shell->topBar()->openProfileMenu();
        orv::test::waitForAnimations();
        save(profile, QStringLiteral("profile_menu") + suffix);
        // Looked up by object name, so the menu must keep the name profile-lang; the pointer is
        // used straight away.
        auto *langs = profile->findChild<QMenu *>(QStringLiteral("profile-lang"));
        // popup returns at once, where exec would block until the menu closed and leave nothing to
        // grab.
        langs->popup(QPoint(0, 0));
        orv::test::waitForAnimations();
        save(langs, QStringLiteral("profile_lang_menu") + suffix);
        langs->close();
        profile->close();

        QMenu *bell = f.shell->topBar()->openBell();
        orv::test::waitForAnimations();
        save(bell, QStringLiteral("bell_menu") + suffix);
        bell->close();
        QMenu *firms = f.shell->topBar()->openFirmMenu();
        orv::test::waitForAnimations();
        save(firms, QStringLiteral("firm_menu") + suffix);
        firms->close();
        // Handles events left over from closing the menus while the shell still exists.
        QCoreApplication::processEvents();
    }
}

TEST_F(ShellSnapshots, PhoneConfirmationAndPlaceholder)
{
    for (AppLang lang : kLangs) {
        LangGuard guard(lang);
        const QString suffix = QStringLiteral("_") + code(lang);
        Frame f(false, true, 1440);
        // Registered before the wait is spawned, and the 5 in the path must match the id given to
        // PendingPhoneConfirm. The status stays pending on every request, so the server never
        // settles the confirmation and the screen can be drawn.
        f.session.server.on(QStringLiteral("GET /v1/accounting/outflow-confirmations/5"),
                            [](const HttpRequest &) {
                                return ShellApi::data(
                                    {{"status", "pending"},
                                     {"op_label", "Chiqim"},
                                     {"subject", "Ijara to‘lovi"},
                                     {"amount", "4500000.00"},
                                     {"account", {{"type", "cashbox"}, {"id", 1}, {"name", "Asosiy kassa"}}},
                                     {"seconds_left", 125}});
                            });
        f.shell->switchSection(QStringLiteral("approvals"));
        orv::test::waitForAnimations();
        save(f.shell.get(), QStringLiteral("next_phase") + suffix);
        QWidget *root = f.shell->host(QStringLiteral("approvals"))->stack()->root();
        // Spawned rather than awaited: the test has to go on and take the picture while the
        // confirmation is still open.
        spawn(awaitPhoneConfirm(root, f.session.server.api, PendingPhoneConfirm(5), 10s), "snapshot");
        orv::test::waitForAnimations();
        save(f.shell.get(), QStringLiteral("phone_confirm") + suffix);
    }
}

} // namespace snapshots_test
