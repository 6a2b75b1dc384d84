// The program end to end on the demo server, offscreen, without latency and under a fixed clock:
// start, sign-in, PIN set-up, the shell and its sections, the idle lock and the PIN, a PIN block, the
// second factor and the language switch.
#ifdef ORV_WITH_DEMO

#include "demo_rig.h"
#include "demo_raw_key.h"

#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "app/lock_screen.h"
#include "app/login_screen.h"
#include "app/pin_setup_screen.h"
#include "app/totp_screen.h"
#include "l10n/lang_picker.h"
#include "session/idle_watcher.h"
#include "shell/nav.h"
#include "shell/shell_controller.h"
#include "shell/page_stack.h"
#include "shell/section_host.h"
#include "shell/shell_screen.h"
#include "screens/money/entry_detail.h"
#include "screens/money/journal.h"
#include "api/models/money_record.h"

#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace demo_e2e_test {

using namespace orv;

namespace {

using test::waitUntil;

// Shared by the users these tests sign in as; only the login differs.
constexpr const char *kPassword = "lark";
// Must differ from the 000000 typed as the wrong PIN below. On the lock screen the sixth digit
// starts the check, as nothing there is clicked to submit.
constexpr const char *kPin = "582014";

// Adds the steps common to these tests, done through the visible fields and buttons instead of
// calls to the session.
struct DemoRig : test::DemoAppRig
{

    // Expects the login screen to be showing. Returns right after the click without waiting for
    // the answer, so the caller waits for the screen that should follow.
    void signInThroughTheScreens(const QString &login)
    {
        type(QStringLiteral("login-login"), login);
        type(QStringLiteral("login-password"), QString::fromLatin1(kPassword));
        click(QStringLiteral("login-submit"));
    }
    // Waits for the set-up screen, enters the PIN twice and waits for the shell. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void setPinThroughTheScreen()
    {
        ASSERT_TRUE(waitUntil([&] { return key() == u"auth-pinSetup"; }));
        type(QStringLiteral("pin-new"), QString::fromLatin1(kPin));
        type(QStringLiteral("pin-repeat"), QString::fromLatin1(kPin));
        click(QStringLiteral("pin-submit"));
        ASSERT_TRUE(waitUntil([&] { return key() == u"shell"; }));
    }
    // Null when another screen is showing, so wait for auth-locked before using the result.
    LockScreen *lock() const { return qobject_cast<LockScreen *>(screen()); }
};

TEST(DemoEndToEnd, SplashLoginAccountantPinSetUpAndEverySection)
{
    DemoRig rig;
    // Read before start(), while the splash is still up.
    EXPECT_EQ(rig.key(), QStringLiteral("auth-starting"));
    rig.start();
    ASSERT_EQ(rig.key(), QStringLiteral("auth-loggedOut"));
    EXPECT_NE(rig.find(QStringLiteral("login-demo-hint")), nullptr);
    rig.signInThroughTheScreens(QStringLiteral("zevardor"));
    rig.setPinThroughTheScreen();
    ASSERT_TRUE(rig.session().user().has_value());
    EXPECT_EQ(rig.session().user()->username, QStringLiteral("zevardor"));
    // The books end on the session's day.
    EXPECT_EQ(rig.demo->frame().today(), rig.clock.now().date());
    // Without this check an empty ledger would let the loop below pass without testing a record.
    ASSERT_FALSE(rig.demo->frame().ledger.records(orv::test::raw()).empty());
    for (const MoneyRecord &r : rig.demo->frame().ledger.records(orv::test::raw()))
        ASSERT_LE(r.date.date(), rig.clock.now().date()) << r.number.toStdString();

    auto *shell = qobject_cast<ShellScreen *>(rig.screen());
    ASSERT_NE(shell, nullptr);
    int opened = 0;
    // Opens each section of the navigation in turn and lets its events run, so a screen that fails
    // while being built fails under its own name in the trace.
    for (const NavSection &row : Nav::all()) {
        SCOPED_TRACE(row.idText().toStdString());
        rig.root().shell().open(row.idText());
        test::drain();
        EXPECT_EQ(rig.root().shell().section(), row.idText());
        ++opened;
    }
    // Guards against a navigation list that has shrunk to a few rows, which the loop alone would
    // accept.
    EXPECT_GT(opened, 20);
    EXPECT_EQ(rig.key(), QStringLiteral("shell"));
    // The demo installs nothing by itself.
    EXPECT_FALSE(rig.entry->update().autoInstall());
}

TEST(DemoEndToEnd, IdleLockAndUnlockWithThePin)
{
    DemoRig rig;
    rig.start();
    rig.signInThroughTheScreens(QStringLiteral("zevardor"));
    rig.setPinThroughTheScreen();
    IdleWatcher *idle = rig.root().idleWatcher();
    ASSERT_NE(idle, nullptr);
    // Steps one second past the limit on the fixed clock, then calls check() directly, so the test
    // waits neither for real time nor for the watcher's own timer.
    rig.clock.advanceMs(idle->limit().count() + 1000);
    idle->check();
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-locked"; }));
    // The subtitle gives idleness as the reason for the lock.
    EXPECT_EQ(rig.lock()->findChild<QLabel *>(QStringLiteral("lock-subtitle"))->text(), orv::tr("lock.idle"));
    QTest::keyClicks(rig.lock()->hiddenInput(), QString::fromLatin1(kPin));
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"shell"; }));
}

TEST(DemoEndToEnd, WrongPinsCountDownThenBlock)
{
    DemoRig rig;
    rig.start();
    rig.signInThroughTheScreens(QStringLiteral("zevardor"));
    rig.setPinThroughTheScreen();
    rig.session().lock();
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-locked"; }));
    LockScreen *lock = rig.lock();
    // Five attempts in all: the first four show 4, 3, 2 and 1 left, and the fifth, after the loop,
    // blocks.
    for (int left = 4; left >= 1; --left) {
        QTest::keyClicks(lock->hiddenInput(), QStringLiteral("000000"));
        // Each check must be over and its error shown before the next PIN is typed, or the digits
        // could land in a check still running.
        ASSERT_TRUE(waitUntil([&] { return !lock->isChecking() && lock->error().has_value(); }));
        EXPECT_EQ(lock->statusText(), orv::tr("lock.wrong", {{QStringLiteral("left"), QString::number(left)}}));
    }
    QTest::keyClicks(lock->hiddenInput(), QStringLiteral("000000"));
    ASSERT_TRUE(waitUntil([&] { return !lock->isChecking() && lock->isBlocked(); }));
    const QString first = lock->statusText();
    EXPECT_TRUE(first.contains(QStringLiteral(":"))) << first.toStdString();
    // The text follows the clock but changes only on a tick: move the clock one second, tick, and
    // a different remaining time must show.
    rig.clock.advanceMs(1000);
    lock->tick();
    EXPECT_NE(lock->statusText(), first);
    // The right PIN does nothing while blocked.
    QTest::keyClicks(lock->hiddenInput(), QString::fromLatin1(kPin));
    // Runs whatever the typed PIN may have queued, so an unlock that did happen would be seen by
    // the next check.
    test::drain();
    EXPECT_EQ(rig.key(), QStringLiteral("auth-locked"));
}

// The password leads to the code screen first. A wrong code leaves the user there with an error,
// and the right one goes on to the same PIN set-up as an ordinary sign-in.
TEST(DemoEndToEnd, SecondFactorUser)
{
    DemoRig rig;
    rig.start();
    rig.signInThroughTheScreens(QStringLiteral("totp"));
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-twoFactor"; }));
    auto *totp = qobject_cast<TotpScreen *>(rig.screen());
    QTest::keyClicks(totp->codeField(), QStringLiteral("111111"));
    ASSERT_TRUE(waitUntil([&] { return totp->error().has_value() && !totp->isBusy(); }));
    // Typing adds to what the field holds, so any digits left of the wrong code must go first.
    totp->codeField()->clear();
    QTest::keyClicks(totp->codeField(), QStringLiteral("580317"));
    rig.setPinThroughTheScreen();
}

// A change of language builds the shell again; the journal comes back with its search and the entry
// that was open over it.
TEST(DemoEndToEnd, LanguageSwitchKeepsTheJournalsSearchAndTheOpenEntry)
{
    DemoRig rig;
    rig.start();
    rig.signInThroughTheScreens(QStringLiteral("zevardor"));
    rig.setPinThroughTheScreen();
    rig.root().shell().open(QStringLiteral("money"));
    // Looks the journal up afresh on each call, because the language switch replaces the shell and
    // a kept pointer would dangle. Gives null while any part of the chain is not there yet, so it
    // can be polled.
    const auto journal = [&rig]() -> MoneyScreen * {
        auto *shell = qobject_cast<ShellScreen *>(rig.screen());
        SectionHost *host = shell ? shell->host(QStringLiteral("money")) : nullptr;
        return host ? qobject_cast<MoneyScreen *>(host->screen()) : nullptr;
    };
    // Waits for rows, not just for a page: front() on an empty list is undefined.
    ASSERT_TRUE(waitUntil([&] { return journal() && journal()->list()->page() && !journal()->list()->page()->rows.empty(); }));
    // A copy, because the search below loads another page and a reference into the old one would
    // not outlive it.
    const MoneyRecord first = journal()->list()->page()->rows.front();
    const QString search = first.number;
    rig.type(QStringLiteral("list-search"), search);
    QTest::keyClick(rig.find<QLineEdit>(QStringLiteral("list-search")), Qt::Key_Return);
    // The query changes first and the page follows, so both are awaited before the entry is
    // opened.
    ASSERT_TRUE(waitUntil([&] { return journal()->list()->query().search == search && journal()->list()->page(); }));
    journal()->openDetail(first.id);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MoneyDetailScreen *>(PageStack::of(journal())->top()); }));

    // Kept only to compare addresses; the old screen may be deleted by the switch, so it must not
    // be dereferenced afterwards.
    QWidget *before = rig.screen();
    L10n::setLang(AppLang::Ru);
    ASSERT_TRUE(waitUntil([&] { return rig.screen() != before && journal(); }));
    // The entry can open later than the new journal appears, so it gets a wait of its own.
    ASSERT_TRUE(waitUntil([&] {
        PageStack *stack = PageStack::of(journal());
        return stack && qobject_cast<MoneyDetailScreen *>(stack->top());
    }));
    EXPECT_EQ(rig.root().shell().section(), QStringLiteral("money"));
    // The journal and one entry over it: a restore applied twice would stack a second entry.
    EXPECT_EQ(PageStack::of(journal())->depth(), 2);
    EXPECT_EQ(journal()->list()->query().search, search);
    EXPECT_EQ(rig.find<QLineEdit>(QStringLiteral("list-search"))->text(), search);
    // The resume was taken once: nothing waits to be applied again.
    EXPECT_FALSE(rig.root().shell().hasFilter(QStringLiteral("money")));
}

TEST(DemoEndToEnd, LanguageSwitchOnTheLoginScreen)
{
    DemoRig rig;
    rig.start();
    // Each language must differ from the one in force, since picking the current one would build
    // no new screen and the wait would fail.
    for (const auto &[lang, code] : {std::pair{AppLang::Ru, "ru"}, std::pair{AppLang::En, "en"}}) {
        QWidget *before = rig.screen();
        // Found again in each round, because the picker belongs to the screen that the previous
        // switch replaced.
        auto *picker = rig.screen()->findChild<LangPicker *>(QStringLiteral("lang-picker"));
        picker->menu()->findChild<QAction *>(QStringLiteral("lang-") + QString::fromLatin1(code))->trigger();
        ASSERT_TRUE(waitUntil([&] { return rig.screen() != before; }));
        EXPECT_EQ(rig.screen()->findChild<QLabel *>(QStringLiteral("login-title"))->text(), L10n::textIn(lang, "login.title"));
    }
    // Signing in must still work on the rebuilt screen, with English, the last language chosen, in
    // force.
    rig.signInThroughTheScreens(QStringLiteral("zevardor"));
    rig.setPinThroughTheScreen();
}

} // namespace
} // namespace demo_e2e_test

#endif
