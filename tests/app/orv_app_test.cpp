/*
 * Drives the application's own window from splash to shell and back, and checks which screen
 * stands, by its key, together with the session state behind it. The OrvApp and OrvAppLive tests
 * each build an AppRig; start() takes it to the first screen after the splash, unlock() on to an
 * open session. Much of the work finishes in the event loop, so checks come after drain(),
 * awaitTask() or waitUntil(). Tests that need something already stored write it into the memory
 * store before start() or unlock(), since it is picked up on the way. The AppEntry tests do
 * without the rig and check the start-up choices directly.
 */
#include "app_rig.h"

#include "api/http/qt_transport.h"
#include "api/models/money_drafts.h"
#include "app/lock_screen.h"
#include "app/login_screen.h"
#include "app/pending_dialog.h"
#include "app/update_overlay.h"
#include "l10n/lang_picker.h"
#include "session/idle_watcher.h"
#include "session/pending_commands.h"
#include "shell/shell_controller.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/guard/guarded_dialog.h"
#include "widgets/toast.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace orv_app_test {

using namespace orv;

namespace {

using test::AppRig;
using test::awaitTask;
using test::ScriptedOrvApi;
using test::waitUntil;

TEST(OrvApp, StartShowsTheSplashThenTheLoginScreen)
{
    AppRig rig;
    // The splash already stands once the rig is built, so it has to be checked before start(),
    // which moves on to the login screen.
    EXPECT_EQ(rig.key(), QStringLiteral("auth-starting"));
    EXPECT_NE(rig.find(QStringLiteral("splash-progress")), nullptr);
    rig.start();
    EXPECT_EQ(rig.key(), QStringLiteral("auth-loggedOut"));
    EXPECT_NE(rig.find(QStringLiteral("login-screen")), nullptr);
    // Toasts are muted while no shell is open; the sign-in test below sees them come back with it.
    EXPECT_TRUE(Toast::isMuted());
}

TEST(OrvApp, StoreThatFailsItsProbeShowsTheStorageScreenAndNothingElse)
{
    // The false makes the memory store fail its probe, which start() must turn into the storage
    // screen.
    AppRig rig(false);
    rig.start();
    EXPECT_EQ(rig.key(), QStringLiteral("auth-storageMissing"));
    EXPECT_NE(rig.find(QStringLiteral("storage-steps")), nullptr);
    EXPECT_EQ(rig.find(QStringLiteral("login-screen")), nullptr);
    // filter() matches part of a name, so a recorded call that merely contains "login" would fail
    // this too.
    EXPECT_TRUE(rig.api->calls.filter(QStringLiteral("login")).isEmpty());
}

TEST(OrvApp, SignInThroughTheScreensUnlocksIntoTheShell)
{
    AppRig rig;
    rig.start();
    rig.type(QStringLiteral("login-login"), QStringLiteral("ana"));
    rig.type(QStringLiteral("login-password"), QStringLiteral("hunter2-pass"));
    rig.click(QStringLiteral("login-submit"));
    // The password alone does not open the shell: it leads to the lock screen, which still wants
    // the PIN.
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-locked"; }));
    auto *input = rig.find<QLineEdit>(QStringLiteral("lock-input"));
    ASSERT_NE(input, nullptr);
    // Nothing is clicked after the digits: typing the sixth must start the unlock by itself.
    QTest::keyClicks(input, QStringLiteral("258013"));
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"shell"; }));
    EXPECT_TRUE(rig.root().capabilitiesTimerRunning());
    ASSERT_NE(rig.root().idleWatcher(), nullptr);
    EXPECT_TRUE(rig.root().idleWatcher()->running());
    EXPECT_FALSE(Toast::isMuted());
    EXPECT_TRUE(rig.api->calls.contains(QStringLiteral("unlock")));
}

TEST(OrvApp, IdleTimeLocksAndTheLockStopsWhatOnlyTheOpenWindowRuns)
{
    AppRig rig;
    rig.unlock();
    ASSERT_EQ(rig.key(), QStringLiteral("shell"));
    IdleWatcher *idle = rig.root().idleWatcher();
    ASSERT_NE(idle, nullptr);
    // No real waiting: the rig's clock jumps 301 000 ms, five minutes and one second, and check()
    // is called by hand so the test does not depend on the watcher's own timer.
    rig.clock.advanceMs(301 * 1000);
    idle->check();
    test::drain();
    EXPECT_EQ(rig.stage(), SessionStage::Locked);
    EXPECT_EQ(rig.key(), QStringLiteral("auth-locked"));
    EXPECT_EQ(rig.session().notice(), orv::tr("lock.idle"));
    EXPECT_EQ(rig.find<QLabel>(QStringLiteral("lock-subtitle"))->text(), orv::tr("lock.idle"));
    EXPECT_FALSE(rig.root().capabilitiesTimerRunning());
    // A locked window has no idle watcher, so the pointer taken above must not be used past the
    // lock.
    EXPECT_EQ(rig.root().idleWatcher(), nullptr);
    EXPECT_TRUE(Toast::isMuted());
}

TEST(OrvApp, LockClosesOpenDialogsAndTheirWaitersGetNoValue)
{
    AppRig rig;
    rig.unlock();
    // Starts empty so that a waiter that never resumed can be told from one that resumed with
    // false.
    std::optional<bool> answer;
    // The context and the result pointer are parameters, not captures: a coroutine copies its
    // parameters into its frame, while captures would live in the lambda object and have to
    // outlive each suspension.
    auto wait = [](QWidget *context, std::optional<bool> *out) -> QCoro::Task<> {
        *out = co_await confirmDialog(context, QStringLiteral("Sure?"), QStringLiteral("Text"), QStringLiteral("Yes"));
    };
    QCoro::Task<> waiting = wait(rig.screen(), &answer);
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    // The waiter may delete the dialog when it resumes, so a plain pointer could dangle by the
    // time it is checked; QPointer turns null instead.
    QPointer<QWidget> dialog = QApplication::activeModalWidget();
    rig.session().lock();
    test::drain();
    // Closed, and deleted by its waiter once that resumed.
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, false);
    EXPECT_EQ(rig.key(), QStringLiteral("auth-locked"));
    // The coroutine writes through the address of a local, so it is run to its end before that
    // local goes away.
    test::awaitTask(test::finished(std::move(waiting)));
}

TEST(OrvApp, UnlockingAgainOpensANewShellOnTheSameSection)
{
    AppRig rig;
    rig.unlock();
    // A section other than the dashboard is needed here: the dashboard is where a fresh sign-in
    // starts, and finding it again would not show that the section was kept.
    rig.root().shell().open(QStringLiteral("cash"));
    QWidget *first = rig.screen();
    rig.session().lock();
    test::drain();
    // Unlocks through the session rather than the lock screen; the window has to follow the
    // session's stage whoever changed it.
    awaitTask(rig.session().unlock(QStringLiteral("258013")));
    test::drain();
    EXPECT_EQ(rig.key(), QStringLiteral("shell"));
    EXPECT_NE(rig.screen(), first);
    EXPECT_EQ(rig.root().shell().section(), QStringLiteral("cash"));
}

TEST(OrvApp, SigningOutAndInAgainStartsOnTheDashboard)
{
    AppRig rig;
    rig.unlock();
    rig.root().shell().open(QStringLiteral("cash"));
    rig.session().logout();
    test::drain();
    EXPECT_EQ(rig.key(), QStringLiteral("auth-loggedOut"));
    // The section is reset by the sign-out itself, so it can be read while the login screen still
    // stands.
    EXPECT_EQ(rig.root().shell().section(), QStringLiteral("dashboard"));
}

TEST(OrvApp, LanguageSwitchOnTheLoginScreenRebuildsItInTheNewLanguage)
{
    AppRig rig;
    rig.start();
    // The round ends on Uzbek, which leaves the process-wide language there for the tests that
    // follow.
    for (const auto &[code, lang] : {std::pair{"ru", AppLang::Ru}, std::pair{"en", AppLang::En}, std::pair{"uz", AppLang::Uz}}) {
        SCOPED_TRACE(code);
        QWidget *before = rig.screen();
        // Looked up anew on each turn, because the previous switch replaced the screen and the
        // picker in it.
        auto *picker = rig.screen()->findChild<LangPicker *>(QStringLiteral("lang-picker"));
        ASSERT_NE(picker, nullptr);
        QAction *action = picker->menu()->findChild<QAction *>(QStringLiteral("lang-") + QString::fromLatin1(code));
        ASSERT_NE(action, nullptr);
        action->trigger();
        ASSERT_TRUE(waitUntil([&] { return rig.screen() != before; }));
        EXPECT_EQ(L10n::lang(), lang);
        EXPECT_EQ(rig.key(), QStringLiteral("auth-loggedOut"));
        auto *title = rig.screen()->findChild<QLabel *>(QStringLiteral("login-title"));
        ASSERT_NE(title, nullptr);
        // The expected text is asked for by language, not through the current one, so a title
        // built before the switch took effect would be noticed.
        EXPECT_EQ(title->text(), L10n::textIn(lang, "login.title"));
        EXPECT_EQ(rig.prefs->lang(), QString::fromLatin1(code));
    }
}

// A smallest guarded form: one line edit that counts as typed input. The dialog owns the field as
// its parent, and the field is in place before watchEdits() is called on the dialog.
class TypedDialog final : public GuardedDialog
{
public:
    TypedDialog(QWidget *context, DraftStore *store) : GuardedDialog(context, QStringLiteral("Form"), store, QStringLiteral("expense.create"))
    {
        field = new QLineEdit(this);
        content()->addWidget(field);
        watchEdits(this);
    }
    QLineEdit *field;
};

TEST(OrvApp, LanguageChangeKeepsAFormDialogWithTypedInputAndClosesOthers)
{
    AppRig rig;
    rig.unlock();
    // Two dialogs alike except that one gets typed into, so the typing alone decides which
    // survives. Declared after the rig, they are destroyed before it, and so before the draft
    // store they were given.
    auto typed = std::make_unique<TypedDialog>(rig.screen(), &rig.session().drafts());
    auto clean = std::make_unique<TypedDialog>(rig.screen(), &rig.session().drafts());
    typed->show();
    clean->show();
    QTest::keyClicks(typed->field, QStringLiteral("1 250 000"));
    // The rest of the test rests on this: an edit that went unnoticed would leave two clean
    // dialogs.
    ASSERT_TRUE(typed->dirt().isDirty());
    L10n::setLang(AppLang::Ru);
    ASSERT_TRUE(waitUntil([&] { return !clean->isVisible(); }));
    EXPECT_TRUE(typed->isVisible());
    EXPECT_EQ(typed->field->text(), QStringLiteral("1 250 000"));
    // The kept dialog is closed by code, so it does not stand open when the rig is taken down.
    typed->done(QDialog::Rejected);
}

TEST(OrvApp, ServerDemandingANewerBuildReplacesTheShell)
{
    AppRig rig;
    rig.unlock();
    ASSERT_EQ(rig.key(), QStringLiteral("shell"));
    // Set after the unlock, so the shell opens on the default capabilities and the demand arrives
    // with the refresh below, as it would in a running session. The test counts on the client's
    // own build being lower than 46.
    rig.api->onCapabilities = [] {
        Capabilities c = ScriptedOrvApi::defaultCaps();
        c.minClientBuild = 46;
        return c;
    };
    awaitTask(test::finished(rig.session().refreshCapabilities()));
    test::drain();
    EXPECT_EQ(rig.key(), QStringLiteral("update-required"));
    EXPECT_NE(rig.find(QStringLiteral("update-check")), nullptr);
}

TEST(OrvApp, KeptMoneyCommandOpensThePendingDialogAfterUnlock)
{
    AppRig rig;
    MoneyDraft draft;
    draft.operationType = OperationType::CustomerIn;
    draft.account = *AccountRef::parseKey(QStringLiteral("cashbox:3"));
    draft.amount = Money::som(150000);
    draft.date = QDate(2025, 3, 10);
    draft.method = PayMethod::Cash;
    PendingCommand command;
    command.key = QStringLiteral("key-1");
    command.op = QStringLiteral("money.create");
    command.title = QStringLiteral("Kirim");
    command.amount = draft.amount;
    command.userId = 7;
    // Dated ten minutes before the rig's clock, not the system's, so that the command's age comes
    // out the same on each run.
    command.createdAt = rig.clock.now().addSecs(-600);
    command.args = draft.toJson();
    // The store keeps the commands as the text of one JSON array, so even a single command is
    // wrapped in a list.
    Json list = Json::array();
    list.push_back(command.toJson());
    // values() gives a read-only view; the cast lets the test plant the entry directly, as if an
    // earlier run had left it. It must be there before unlock(), after which the dialog is
    // expected.
    auto &values = const_cast<std::map<QString, QString> &>(rig.memory->values());
    values[QString::fromLatin1(PendingCommands::kStoreKey)] = QString::fromStdString(list.dump());

    rig.unlock();
    // The condition also accepts some other modal window, so the cast below is what proves that
    // the pending dialog opened.
    ASSERT_TRUE(waitUntil([&] { return rig.find<QWidget>(QStringLiteral("pending-dialog")) || QApplication::activeModalWidget(); }));
    auto *dialog = qobject_cast<PendingDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // The one row is named by the number the session gave its command, never by its key.
    EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("pending-key-1")), nullptr);
    EXPECT_EQ(dialog->state(1), PendingState::NotDone);

    // Resend: the same idempotency key reaches the server.
    auto *resend = dialog->findChild<QAbstractButton *>(QStringLiteral("pending-resend-1"));
    ASSERT_NE(resend, nullptr);
    QTest::mouseClick(resend, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->state(1) == PendingState::Done; }));
    // Exactly one write: neither opening the dialog nor looking up the command's state may send
    // the money by itself.
    ASSERT_EQ(rig.api->writes.size(), 1u);
    EXPECT_EQ(rig.api->writes.at(0).key, QStringLiteral("key-1"));
    auto *close = dialog->closeButton();
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
}

TEST(OrvApp, DiscardInThePendingDialogRemovesTheCommand)
{
    AppRig rig;
    // Unlike the money command above, this one has another operation and carries no arguments, and
    // the dialog offers no resend for it.
    PendingCommand command;
    command.key = QStringLiteral("key-2");
    command.op = QStringLiteral("netting.create");
    command.title = QStringLiteral("Netting");
    command.userId = 7;
    command.createdAt = rig.clock.now().addSecs(-60);
    Json list = Json::array();
    list.push_back(command.toJson());
    auto &values = const_cast<std::map<QString, QString> &>(rig.memory->values());
    values[QString::fromLatin1(PendingCommands::kStoreKey)] = QString::fromStdString(list.dump());

    rig.unlock();
    ASSERT_TRUE(waitUntil([] { return qobject_cast<PendingDialog *>(QApplication::activeModalWidget()) != nullptr; }));
    auto *dialog = qobject_cast<PendingDialog *>(QApplication::activeModalWidget());
    // Not resendable: only the discard button.
    EXPECT_EQ(dialog->findChild<QAbstractButton *>(QStringLiteral("pending-resend-1")), nullptr);
    auto *discard = dialog->findChild<QAbstractButton *>(QStringLiteral("pending-discard-1"));
    ASSERT_NE(discard, nullptr);
    QTest::mouseClick(discard, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->isDiscarded(1); }));
    // Presence is tested first because at() throws for a missing key. Both outcomes count as
    // removed: the entry gone from the store, or still there but decoding to an empty list.
    const std::optional<QString> stored = rig.memory->values().count(QString::fromLatin1(PendingCommands::kStoreKey))
                                              ? std::optional<QString>(rig.memory->values().at(QString::fromLatin1(PendingCommands::kStoreKey)))
                                              : std::nullopt;
    EXPECT_TRUE(!stored || PendingCommands::decode(*stored, rig.clock.now()).empty());
    // Escape does not close it; its button does.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // keyClick() delivers the key before it returns, so no wait is needed to see that the dialog
    // stayed.
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
}

} // namespace
} // namespace orv_app_test

namespace orv_app_test {

using namespace orv;

namespace {

// The live client against a server that cannot be reached: nothing freezes, the screens say so.
std::unique_ptr<OrvApi> unreachableApi()
{
    // The URL names the local machine, so the test needs no outside network; it relies on nothing
    // listening on that port. The shortened timings keep the failure from taking as long as it
    // would for a user.
    return std::make_unique<HttpOrvApi>(std::make_shared<QtTransport>(), QUrl(QStringLiteral("https://127.0.0.1:9")),
                                        test::fastTimings());
}

TEST(OrvAppLive, UnreachableServerAtSignInShowsTheNetworkErrorOnTheLoginScreen)
{
    AppRig rig(true, unreachableApi());
    rig.start();
    ASSERT_EQ(rig.key(), QStringLiteral("auth-loggedOut"));
    rig.type(QStringLiteral("login-login"), QStringLiteral("ana"));
    rig.type(QStringLiteral("login-password"), QStringLiteral("secret"));
    rig.click(QStringLiteral("login-submit"));
    auto *screen = qobject_cast<LoginScreen *>(rig.screen());
    // The real transport has to fail first, so the limit is 20 seconds; the wait ends as soon as
    // the error appears.
    ASSERT_TRUE(waitUntil([&] { return screen->error().has_value(); }, 20000));
    EXPECT_EQ(rig.key(), QStringLiteral("auth-loggedOut"));
    // The form must be usable again after the failure, or the user could not retry.
    EXPECT_FALSE(screen->isBusy());
    EXPECT_FALSE(rig.session().online());
}

TEST(OrvAppLive, UnreachableServerWithAStoredSessionShowsTheOfflineLock)
{
    AppRig rig(true, unreachableApi());
    // A device id, a token and a user stored before start() make up a kept session, so the window
    // comes to the lock screen instead of the login screen.
    auto &values = const_cast<std::map<QString, QString> &>(rig.memory->values());
    values[QStringLiteral("orv.device_uid")] = QStringLiteral("uid-1");
    values[QStringLiteral("orv.token")] = QStringLiteral("tok-stored");
    values[QStringLiteral("orv.user")] = QString::fromStdString(ScriptedOrvApi::defaultUser().toJson().dump());
    rig.start();
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-locked"; }, 20000));
    auto *lock = qobject_cast<LockScreen *>(rig.screen());
    QTest::keyClicks(lock->hiddenInput(), QStringLiteral("582014"));
    // Both parts are needed: the status text is read once the error is set and the check is over,
    // not halfway through it.
    ASSERT_TRUE(waitUntil([&] { return lock->error().has_value() && !lock->isChecking(); }, 20000));
    // A server out of reach must be told apart from a wrong PIN, so the exact text is compared.
    EXPECT_EQ(lock->statusText(), orv::tr("lock.offline"));
    EXPECT_FALSE(rig.session().online());
}

TEST(AppEntry, DemoModeOnlyForExactlyOne)
{
    // The value is compared as it stands, neither trimmed nor read as a number: "1 " and "01" are
    // refused just like "true".
    EXPECT_TRUE(AppEntry::isDemoValue("1"));
    for (const char *value : {"", "0", "true", " 1", "1 ", "01", "yes"})
        EXPECT_FALSE(AppEntry::isDemoValue(value)) << value;
}

TEST(AppEntry, StoredLanguageIsUsedAndAnUnknownOneFallsBackToUzbek)
{
    for (const auto &[stored, lang] : {std::pair{"ru", AppLang::Ru}, std::pair{"en", AppLang::En}, std::pair{"de", AppLang::Uz}}) {
        SCOPED_TRACE(stored);
        AppEntry::Parts parts;
        parts.prefs = std::make_unique<AppPrefs>();
        parts.prefs->setLang(QString::fromLatin1(stored));
        // Taken before the move: the entry owns the preferences afterwards, and the pointer is
        // good while the entry lives.
        AppPrefs *prefs = parts.prefs.get();
        parts.api = std::make_unique<ScriptedOrvApi>();
        parts.store = std::make_unique<MemorySecureStore>(true);
        AppEntry entry(std::move(parts));
        // Building the entry is enough to apply the stored language. With "de" stored, which is
        // none of the three, it comes out as Uzbek.
        EXPECT_EQ(L10n::lang(), lang);
        // A later switch must reach the preferences too: after "ru" was stored, they now read
        // "en".
        L10n::setLang(AppLang::En);
        EXPECT_EQ(prefs->lang(), QStringLiteral("en"));
        // Puts the process-wide language back for the next turn and the next test; the drain then
        // runs what the switch queued while the entry still exists.
        L10n::setLang(AppLang::Uz);
        test::drain();
    }
}

} // namespace
} // namespace orv_app_test
