#pragma once

namespace orv {

class DemoFrame;

// The reads the server answers only to the roles whose sections they feed. Each refuses the way a
// missing permission is refused everywhere else: 403 FORBIDDEN. A cashier keeps their own cashboxes
// and nothing of the firm's bank, debts, reports or people.

// The bank, the payment calendar and the suppliers' debts: "payments.payment.view", not a cashier.
void demoRequireFirmBooks(const DemoFrame &d);
// The customers' debts, orders and debt cards, the debtors: "customers.customer.finance", not a cashier.
void demoRequireCustomerFinance(const DemoFrame &d);
// The cash, management and owner reports: "reports.report.view".
void demoRequireReports(const DemoFrame &d);
// The managers' bonuses: "salaries.salary.finance", the right to see pay amounts.
void demoRequirePayAmounts(const DemoFrame &d);

} // namespace orv
