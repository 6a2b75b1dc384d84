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
#include "widgets/btn.h"
#include "widgets/kit_env.h"
#include "widgets/plain_label.h"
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

// A signed-in, unlocked accountant on the demo server at a fixed "now", and a window with a page
// stack the payroll and attendance screens stand in.
class PayrollDemoTest : public ::testing::Test
{
protected:
    explicit PayrollDemoTest(QDateTime now = QDateTime(QDate(2026, 3, 18), QTime(10, 30)))
        : clock(std::move(now))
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
        env.today = [this] { return clock.now().date(); };
        KitEnv::install(&env);
        Toast::hide();
        awaitTask(finished(session.start()));
        awaitTask(finished(session.login(QStringLiteral("zevardor"), DemoOptions().password)));
        if (session.stage() == SessionStage::PinSetup)
            awaitTask(finished(session.setPin(QStringLiteral("284719"), QStringLiteral("284719"))));
        if (session.stage() == SessionStage::Locked)
            awaitTask(session.unlock(QStringLiteral("284719")));
        ASSERT_EQ(session.stage(), SessionStage::Unlocked);
        window.resize(1440, 940);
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
        }
    }

    static bool waitUntil(const std::function<bool()> &pred, int ms = 5000) { return QTest::qWaitFor(pred, ms); }

    template<class D> static D *openDialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<D *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    template<class D> static D *waitDialog()
    {
        D *found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = openDialog<D>()) != nullptr; }, 5000))
            return nullptr;
        settle();
        return found;
    }

    static void click(QWidget *root, const QString &key)
    {
        settle();
        auto *b = root ? root->findChild<QAbstractButton *>(key) : nullptr;
        ASSERT_NE(b, nullptr) << key.toStdString();
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << key.toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    static QString toastText()
    {
        QWidget *t = Toast::current();
        auto *l = t ? t->findChild<PlainLabel *>(QStringLiteral("toast-message")) : nullptr;
        return l ? l->text() : QString();
    }

    FakeData &ledger() { return api.frame().ledger; }

    LangGuard lang{AppLang::Uz};
    FakeClock clock;
    FakeOrvApi api;
    MemorySecureStore store;
    SessionController session;
    AppPrefs prefs;
    Services services;
    KitEnv env;
    QWidget window;
    QPointer<PageStack> stack;
};

} // namespace orv::test
