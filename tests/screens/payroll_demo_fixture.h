#pragma once

#include "period_demo_fixture.h"

namespace orv::test {

// A signed-in, unlocked accountant on the demo server at a fixed "now", and a window with a page
// stack the payroll, attendance and approvals screens stand in.
class PayrollDemoTest : public PeriodDemoTest
{
protected:
    explicit PayrollDemoTest(QDateTime now = firmMoment(QDate(2026, 3, 18), QTime(10, 30)))
        : PeriodDemoTest(std::move(now))
    {}

    void SetUp() override
    {
        PeriodDemoTest::SetUp();
        signIn(QStringLiteral("zevardor"));
    }

    template<class D> static D *openDialog() { return visibleDialog<D>(); }

    // Any button, the kit's or a plain one.
    static void click(QWidget *root, const QString &key) { SignedInDemoTest<>::click(root, key); }

    FakeData &ledger() { return api.frame().ledger; }
};

} // namespace orv::test
