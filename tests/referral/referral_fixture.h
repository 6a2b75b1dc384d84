#pragma once

#include "api/api_error.h"
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "api/models/notifications.h"
#include "api/models/referral.h"
#include "fake_clock.h"
#include "frame_harness.h"
#include "lang_guard.h"
#include "session/app_prefs.h"
#include "session/memory_secure_store.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "widgets/kit_env.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace orv::test {

// The demo server with a log of the referral writes and one failure a test can put in front of them.
class ReferralDemoApi final : public FakeOrvApi
{
public:
    using FakeOrvApi::FakeOrvApi;

    struct Settle
    {
        qint64 id = 0;
        QString account;
        QString amount;
        QString comment;
        QString key;
    };
    std::vector<Settle> settles;
    std::vector<std::pair<qint64, QString>> reviews;
    std::vector<std::optional<qint64>> reviewCustomers;
    std::vector<Json> patches;
    int policyCreates = 0;
    int retries = 0;
    // Thrown by the next settle after the demo server booked it (an answer lost on the way back).
    std::exception_ptr settleLostAnswer;
    // Thrown by the next settle instead of booking it.
    std::exception_ptr settleFailure;
    std::exception_ptr approveFailure;
    std::exception_ptr policyFailure;
    std::exception_ptr patchFailure;

    QCoro::Task<ReferralRewardRow> settleReferralReward(qint64 id, QString accountKey, QString amount,
                                                        QString comment, QString idempotencyKey) override
    {
        settles.push_back({id, accountKey, amount, comment, idempotencyKey});
        if (settleFailure) {
            const std::exception_ptr e = settleFailure;
            settleFailure = nullptr;
            co_await frame().wait();
            std::rethrow_exception(e);
        }
        auto task = FakeOrvApi::settleReferralReward(id, accountKey, amount, comment, idempotencyKey);
        ReferralRewardRow row = co_await std::move(task);
        if (settleLostAnswer) {
            const std::exception_ptr e = settleLostAnswer;
            settleLostAnswer = nullptr;
            std::rethrow_exception(e);
        }
        co_return row;
    }

    QCoro::Task<ReferralRewardRow> approveReferralReward(qint64 id, qint64 expectedRevision) override
    {
        if (approveFailure) {
            const std::exception_ptr e = approveFailure;
            approveFailure = nullptr;
            co_await frame().wait();
            std::rethrow_exception(e);
        }
        auto task = FakeOrvApi::approveReferralReward(id, expectedRevision);
        ReferralRewardRow row = co_await std::move(task);
        co_return row;
    }

    QCoro::Task<ReferralRow> reviewReferral(qint64 id, QString action, std::optional<qint64> customerId,
                                            std::optional<QString> note) override
    {
        reviews.emplace_back(id, action);
        reviewCustomers.push_back(customerId);
        auto task = FakeOrvApi::reviewReferral(id, action, customerId, note);
        ReferralRow row = co_await std::move(task);
        co_return row;
    }

    QCoro::Task<ReferralPolicyModel> createReferralPolicy(ReferralPolicyDraft draft) override
    {
        ++policyCreates;
        if (policyFailure) {
            const std::exception_ptr e = policyFailure;
            policyFailure = nullptr;
            co_await frame().wait();
            std::rethrow_exception(e);
        }
        auto task = FakeOrvApi::createReferralPolicy(std::move(draft));
        ReferralPolicyModel p = co_await std::move(task);
        co_return p;
    }

    QCoro::Task<CustomerNotificationPolicyModel> updateCustomerNotificationPolicy(Json changes) override
    {
        patches.push_back(changes);
        if (patchFailure) {
            const std::exception_ptr e = patchFailure;
            patchFailure = nullptr;
            co_await frame().wait();
            std::rethrow_exception(e);
        }
        auto task = FakeOrvApi::updateCustomerNotificationPolicy(std::move(changes));
        CustomerNotificationPolicyModel p = co_await std::move(task);
        co_return p;
    }

    QCoro::Task<CustomerNotificationRow> retryCustomerNotification(qint64 id) override
    {
        ++retries;
        auto task = FakeOrvApi::retryCustomerNotification(id);
        CustomerNotificationRow row = co_await std::move(task);
        co_return row;
    }
};

// The accountant signed in on the demo server on 18 March 2026 at 10:30, and a window with a page
// stack the referral screens stand in.
class ReferralDemoTest : public ::testing::Test
{
protected:
    ReferralDemoTest()
        : clock(QDateTime(QDate(2026, 3, 18), QTime(10, 30)))
        , api(options(&clock))
        , session(api, store)
    {
        services.api = &api;
        services.session = &session;
        services.prefs = &prefs;
        services.clock = [this] { return clock.now(); };
        services.demo = true;
    }

    static DemoOptions options(const Clock *c)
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
        window.resize(1440, 940);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(&window);
        column->addWidget(stack);
        ServicesScope::attach(&window, &services);
        awaitTask(finished(session.start()));
        awaitTask(finished(session.login(QStringLiteral("zevardor"), DemoOptions().password)));
        if (session.stage() == SessionStage::PinSetup)
            awaitTask(finished(session.setPin(QStringLiteral("284719"), QStringLiteral("284719"))));
        if (session.stage() == SessionStage::Locked)
            awaitTask(session.unlock(QStringLiteral("284719")));
        ASSERT_EQ(session.stage(), SessionStage::Unlocked);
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
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    static bool waitUntil(const std::function<bool()> &pred, int ms = 5000)
    {
        return QTest::qWaitFor(pred, ms);
    }

    template<class D> static D *visibleDialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<D *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    template<class D> static D *waitDialog()
    {
        D *found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = visibleDialog<D>()) != nullptr; }, 5000))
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

    DemoFrame &frame() { return api.frame(); }

    LangGuard lang{AppLang::En};
    FakeClock clock;
    ReferralDemoApi api;
    MemorySecureStore store;
    SessionController session;
    AppPrefs prefs;
    Services services;
    KitEnv env;
    QWidget window;
    QPointer<PageStack> stack;
};

} // namespace orv::test
