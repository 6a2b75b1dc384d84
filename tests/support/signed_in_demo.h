#pragma once

#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "fake_clock.h"
#include "frame_harness.h"
#include "instant_pages.h"
#include "money/firm_clock.h"
#include "lang_guard.h"
#include "session/app_prefs.h"
#include "session/memory_secure_store.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "shell/section_keys.h"
#include "wait.h"
#include "widgets/kit_env.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace orv::test {

// A user of the demo server (`Api`, the demo or a test's own layer over it) signed in on 18 March 2026
// at 10:30 unless told another "now", and a window with a page stack the screens stand in. The server
// answers at once and the page transitions take no time, so a test waits only on what it checks.
// Screen fixtures derive from it and add the server layer, the user and the helpers of their screens.
template<class Api = FakeOrvApi>
class SignedInDemoTest : public ::testing::Test
{
protected:
    explicit SignedInDemoTest(AppLang language = AppLang::En,
                              QDateTime now = firmMoment(QDate(2026, 3, 18), QTime(10, 30)))
        : lang(language)
        , clock(std::move(now))
        , api(demoOptions(&clock))
        , session(api, store)
    {
        services.api = &api;
        services.session = &session;
        services.prefs = &prefs;
        services.clock = [this] { return clock.now(); };
        services.demo = true;
    }

    static DemoOptions demoOptions(const Clock *c)
    {
        DemoOptions o;
        o.clock = c;
        o.latency = std::chrono::milliseconds(0);
        return o;
    }

    void SetUp() override
    {
        env.today = [this] { return firmDay(clock.now()); };
        env.books = &session.books();
        env.bindKeys = [](DataListPageBase *page) { bindSectionKeys(page); };
        services.kitEnv = &env;
        Toast::hide();
        window.resize(windowSize);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(&window);
        column->addWidget(stack);
        ServicesScope::attach(&window, &services);
    }

    void TearDown() override
    {
        Toast::hide();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->done(QDialog::Rejected);
        settle();
        delete stack.data();
        settle();
    }

    // Signs `login` in with the demo password, setting up or entering the PIN, and unlocks; another
    // user signed in before is signed out first (the second person of an approval).
    void signIn(const QString &login)
    {
        if (session.stage() == SessionStage::Unlocked)
            session.logout();
        awaitTask(finished(session.start()));
        awaitTask(finished(session.login(login, DemoOptions().password)));
        if (session.stage() == SessionStage::PinSetup)
            awaitTask(finished(session.setPin(QStringLiteral("284719"), QStringLiteral("284719"))));
        if (session.stage() == SessionStage::Locked)
            awaitTask(session.unlock(QStringLiteral("284719")));
        ASSERT_EQ(session.stage(), SessionStage::Unlocked) << login.toStdString();
    }

    void showRoot(QWidget *root)
    {
        stack->setRoot(root);
        window.show();
        settle();
    }

    static void settle() { test::settle(); }
    static bool waitUntil(const std::function<bool()> &pred, int ms = 5000) { return test::waitUntil(pred, ms); }

    // Presses a button of the kit or a plain one, by its key, under `root`; what the press starts is
    // left running.
    static void click(QWidget *root, const QString &key)
    {
        settle();
        auto *b = root ? root->findChild<QAbstractButton *>(key) : nullptr;
        ASSERT_NE(b, nullptr) << key.toStdString();
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << key.toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    template<class D> static D *visibleDialog() { return test::visibleDialog<D>(); }

    template<class D> static D *waitDialog()
    {
        D *found = test::waitDialog<D>(5000);
        if (found)
            settle();
        return found;
    }

    static QString toastText()
    {
        QWidget *t = Toast::current();
        auto *l = t ? t->findChild<PlainLabel *>(QStringLiteral("toast-message")) : nullptr;
        return l ? l->text() : QString();
    }

    DemoFrame &frame() { return api.frame(); }

    QSize windowSize{1440, 940};
    InstantPages instantPages;
    LangGuard lang;
    FakeClock clock;
    Api api;
    MemorySecureStore store;
    SessionController session;
    AppPrefs prefs;
    Services services;
    KitEnv env;
    QWidget window;
    QPointer<PageStack> stack;
};

} // namespace orv::test
