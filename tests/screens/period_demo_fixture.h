#pragma once

#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "fake_clock.h"
#include "frame_harness.h"
#include "lang_guard.h"
#include "session/app_prefs.h"
#include "session/memory_secure_store.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "shell/shell_controller.h"
#include "widgets/btn.h"
#include "widgets/kit_env.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace orv::test {

// The demo server on 18 March 2026 at 10:30, signed in as one of its users, and a window with a page
// stack the screens stand in.
class PeriodDemoTest : public ::testing::Test
{
protected:
    explicit PeriodDemoTest(std::chrono::milliseconds latency = std::chrono::milliseconds(0),
                            QDateTime now = QDateTime(QDate(2026, 3, 18), QTime(10, 30)))
        : latency(latency)
        , clock(std::move(now))
        , api(optionsOn(&clock, latency))
        , session(api, store)
    {
        services.api = &api;
        services.session = &session;
        services.prefs = &prefs;
        services.clock = [this] { return clock.now(); };
        services.demo = true;
    }

    static DemoOptions optionsOn(const Clock *c, std::chrono::milliseconds latency)
    {
        DemoOptions o;
        o.clock = c;
        o.latency = latency;
        return o;
    }

    void SetUp() override
    {
        env.today = [this] { return clock.now().date(); };
        KitEnv::install(&env);
        Toast::hide();
        window.resize(1440, 940);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(&window);
        column->addWidget(stack);
        ServicesScope::attach(&window, &services);
    }

    void signIn(const QString &login)
    {
        awaitTask(finished(session.start()));
        awaitTask(finished(session.login(login, DemoOptions().password)));
        if (session.stage() == SessionStage::PinSetup)
            awaitTask(finished(session.setPin(QStringLiteral("284719"), QStringLiteral("284719"))));
        if (session.stage() == SessionStage::Locked)
            awaitTask(session.unlock(QStringLiteral("284719")));
        ASSERT_EQ(session.stage(), SessionStage::Unlocked);
    }

    // Another demo user takes over the same server (the second person of an approval).
    void switchUser(const QString &login)
    {
        session.logout();
        signIn(login);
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
        // Calls still waiting out the demo's latency end before the server goes, so no task is left
        // suspended for ever.
        if (latency.count() > 0)
            QTest::qWait(int(latency.count()) + 50);
        KitEnv::install(nullptr);
    }

    void showRoot(QWidget *root)
    {
        stack->setRoot(root);
        window.show();
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            // Replaced parts go as the running event loop would let them go.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    static bool waitUntil(const std::function<bool()> &pred, int ms = 5000) { return QTest::qWaitFor(pred, ms); }

    static void click(QWidget *root, const QString &key)
    {
        settle();
        auto *b = root ? root->findChild<Btn *>(key) : nullptr;
        ASSERT_NE(b, nullptr) << key.toStdString();
        ASSERT_TRUE(b->isVisible() && b->isEnabled() && b->hasAction()) << key.toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    template<class D> static D *visibleDialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<D *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    DemoFrame &frame() { return api.frame(); }

    std::chrono::milliseconds latency;
    LangGuard lang{AppLang::Uz};
    FakeClock clock;
    FakeOrvApi api;
    MemorySecureStore store;
    SessionController session;
    AppPrefs prefs;
    Services services;
    KitEnv env;
    ShellController shell{true};
    QWidget window;
    QPointer<PageStack> stack;
};

} // namespace orv::test
