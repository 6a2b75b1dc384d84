#include "api/demo/demo_access.h"

#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"

namespace orv {

namespace {

void refuseCashier(const DemoFrame &d)
{
    if (d.restricted())
        throw demoError(QStringLiteral("FORBIDDEN"), QStringLiteral("Bu amal uchun ruxsat yoʻq"), 403);
}

} // namespace

void demoRequireFirmBooks(const DemoFrame &d)
{
    d.require(QStringLiteral("payments.payment.view"));
    refuseCashier(d);
}

void demoRequireCustomerFinance(const DemoFrame &d)
{
    d.require(QStringLiteral("customers.customer.finance"));
    refuseCashier(d);
}

void demoRequireReports(const DemoFrame &d)
{
    d.require(QStringLiteral("reports.report.view"));
}

void demoRequirePayAmounts(const DemoFrame &d)
{
    d.require(QStringLiteral("salaries.salary.finance"));
}

} // namespace orv
