#pragma once

#include "period_demo_fixture.h"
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
// stack the payroll, attendance and approvals screens stand in.
class PayrollDemoTest : public PeriodDemoTest
{
protected:
    explicit PayrollDemoTest(QDateTime now = QDateTime(QDate(2026, 3, 18), QTime(10, 30)))
        : PeriodDemoTest(std::chrono::milliseconds(0), std::move(now))
    {}

    void SetUp() override
    {
        PeriodDemoTest::SetUp();
        signIn(QStringLiteral("zevardor"));
    }

    template<class D> static D *openDialog() { return visibleDialog<D>(); }

    template<class D> static D *waitDialog()
    {
        D *found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = openDialog<D>()) != nullptr; }, 5000))
            return nullptr;
        settle();
        return found;
    }

    // Any button, the kit's or a plain one.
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
};

} // namespace orv::test
