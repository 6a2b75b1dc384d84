// Every demo user against every read the rail and the settings offer: the reads behind a role's
// sections answer, the others are refused the way the server refuses a missing permission (403
// FORBIDDEN), so a cashier gets the own cashboxes and nothing of the firm's bank, debts, reports or
// people, whatever the client asks.
#include "api/models/accountable_advances.h"
#include "demo_raw_key.h"
#include "api/models/approvals.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/models/calendar.h"
#include "api/models/cash_reports.h"
#include "api/models/clients.h"
#include "api/models/contracts.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/expense_analysis.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "api/models/payroll.h"
#include "api/models/referral.h"
#include "api/models/security_records.h"
#include "api/models/session.h"
#include "api/models/settings_admin.h"
#include "demo_fixture.h"

#include <functional>

namespace role_reads_test {

using namespace orv;
using namespace orv::test;

namespace {

// What a read gave: rows (or a record), an answer with nothing in it, or the permission refusal.
enum class Got { Given, Nothing, Refused };

const char *nameOf(Got g)
{
    switch (g) {
    case Got::Given:
        return "given";
    case Got::Nothing:
        return "nothing";
    case Got::Refused:
        return "refused";
    }
    return "?";
}

// Any other failure is a fault of its own, reported with its code.
template<class T> std::string outcome(QCoro::Task<T> task, std::function<bool(const T &)> empty = {})
{
    try {
        const T value = awaitTask(std::move(task));
        return nameOf(empty && empty(value) ? Got::Nothing : Got::Given);
    } catch (const ApiError &e) {
        // The code and status of a missing permission; a few reads word the text for themselves.
        if (e.status == 403 && e.code == u"FORBIDDEN" && !e.message.isEmpty())
            return nameOf(Got::Refused);
        return "failed " + e.code.toStdString() + " " + std::to_string(e.status);
    }
}

template<class T> bool noRows(const Paged<T> &page)
{
    return page.rows.empty();
}

class DemoRoleReads : public DemoTest
{
protected:
    // Signs in as the login (with the second factor where the login has one) and unlocks.
    void becomes(const QString &login)
    {
        LoginResult r = signIn(login);
        if (r.twoFactorRequired) {
            r = awaitTask(api.verifyTwoFactor(r.challenge.value_or(QString()), api.frame().options.secondFactorCode));
            ASSERT_TRUE(r.token);
            api.setToken(r.token);
        }
        const QString uid = QStringLiteral("uid-") + login;
        awaitTask(api.registerDevice(QStringLiteral("x"), uid, QStringLiteral("PC"), QStringLiteral("x")));
        awaitTask(finished(
            api.setPin(QStringLiteral("lark"), uid, QStringLiteral("284719"), QStringLiteral("284719"))));
        ASSERT_EQ(awaitTask(api.unlock(uid, QStringLiteral("284719"), std::nullopt)).outcome, UnlockOutcome::Ok);
    }
};

struct Read
{
    const char *name;
    // The outcome for the accountant (zevardor, totp), the director and the cashiers.
    Got accountant;
    Got director;
    Got cashier;
    std::function<std::string(FakeOrvApi &, const FakeData &)> run;
};

std::vector<Read> reads()
{
    const Got G = Got::Given;
    const Got N = Got::Nothing;
    const Got R = Got::Refused;
    const auto customerWithDebt = [](const FakeData &books) {
        for (const FakeOrder &o : books.orders)
            if (o.open().isPositive())
                return o.custId;
        return qint64(0);
    };
    const auto firstBank = [](const FakeData &books) { return books.banks(orv::test::raw()).begin()->second.ref; };
    return {
        // The rows every role has: the dashboard, the journal, the cash desk, approvals, handovers.
        {"dashboard", G, G, G, [](FakeOrvApi &api, const FakeData &) { return outcome(api.dashboard(std::nullopt)); }},
        {"money journal", G, G, G,
         [](FakeOrvApi &api, const FakeData &) { return outcome(api.money(ListQuery())); }},
        {"cashboxes", G, G, G,
         [](FakeOrvApi &api, const FakeData &) {
             return outcome<std::vector<Account>>(api.cashboxes(), [](const auto &v) { return v.empty(); });
         }},
        {"approvals", G, G, G, [](FakeOrvApi &api, const FakeData &) { return outcome(api.approvals(ListQuery())); }},
        {"cash handovers", G, G, G,
         [](FakeOrvApi &api, const FakeData &) { return outcome(api.cashHandovers(ListQuery())); }},
        // A cashier takes a customer's payment and settles that customer's orders.
        {"orders of one customer", G, G, G,
         [customerWithDebt](FakeOrvApi &api, const FakeData &books) {
             ListQuery q;
             q.filters.insert(QStringLiteral("customer_id"), QString::number(customerWithDebt(books)));
             return outcome<Paged<DebtOrder>>(api.debtOrders(q), noRows<DebtOrder>);
         }},
        // The bank: the accounts list narrows to none for a cashier; the rest is refused.
        {"bank accounts", G, G, N,
         [](FakeOrvApi &api, const FakeData &) {
             return outcome<std::vector<Account>>(api.bankAccounts(), [](const auto &v) { return v.empty(); });
         }},
        {"bank book", G, G, R,
         [firstBank](FakeOrvApi &api, const FakeData &books) {
             return outcome(api.cashbook(firstBank(books), ListQuery()));
         }},
        {"bank lines", G, G, R, [](FakeOrvApi &api, const FakeData &) { return outcome(api.bankLines(ListQuery())); }},
        {"bank imports", G, G, R, [](FakeOrvApi &api, const FakeData &) { return outcome(api.bankImports(ListQuery())); }},
        {"bank firms", G, G, R,
         [](FakeOrvApi &api, const FakeData &) { return outcome(api.bankFirmSummary(std::nullopt, std::nullopt)); }},
        {"calendar", G, G, R,
         [](FakeOrvApi &api, const FakeData &books) {
             return outcome(api.calendar(api.frame().today().addDays(-30), api.frame().today()));
         }},
        // Customers and their debts.
        {"customer debts", G, G, R,
         [](FakeOrvApi &api, const FakeData &) { return outcome<Paged<CustomerDebt>>(api.customerDebts(ListQuery()), noRows<CustomerDebt>); }},
        {"customer debt card", G, G, R,
         [customerWithDebt](FakeOrvApi &api, const FakeData &books) {
             return outcome(api.customerDebt(customerWithDebt(books)));
         }},
        {"orders of every customer", G, G, R,
         [](FakeOrvApi &api, const FakeData &) { return outcome<Paged<DebtOrder>>(api.debtOrders(ListQuery()), noRows<DebtOrder>); }},
        {"due date history", G, G, R,
         [](FakeOrvApi &api, const FakeData &books) { return outcome(api.paymentDueHistory(books.orders.front().id)); }},
        {"client register", G, G, R, [](FakeOrvApi &api, const FakeData &) { return outcome(api.clients(ListQuery())); }},
        {"contracts", G, G, R, [](FakeOrvApi &api, const FakeData &) { return outcome(api.contracts(ListQuery())); }},
        {"referrals", G, G, R, [](FakeOrvApi &api, const FakeData &) { return outcome(api.referrals(ListQuery())); }},
        {"aging report", G, G, R,
         [](FakeOrvApi &api, const FakeData &books) { return outcome(api.agingReport(ListQuery(), api.frame().today())); }},
        // Suppliers, expenses, payroll, stock.
        {"supplier debts", G, G, R,
         [](FakeOrvApi &api, const FakeData &) { return outcome<Paged<SupplierDebt>>(api.supplierDebts(ListQuery()), noRows<SupplierDebt>); }},
        {"supplier debt card", G, G, R,
         [](FakeOrvApi &api, const FakeData &books) { return outcome(api.supplierDebt(books.suppliers.front().id)); }},
        {"expenses", G, G, R, [](FakeOrvApi &api, const FakeData &) { return outcome(api.expenses(ListQuery())); }},
        {"payroll months", G, G, R,
         [](FakeOrvApi &api, const FakeData &books) { return outcome(api.payrollMonths(api.frame().today().year())); }},
        {"stock value", G, G, R, [](FakeOrvApi &api, const FakeData &) { return outcome(api.stockValue(ListQuery())); }},
        // Reports.
        {"daily report", G, G, R,
         [](FakeOrvApi &api, const FakeData &books) { return outcome(api.dailyReport(api.frame().today())); }},
        {"monthly report", G, G, R,
         [](FakeOrvApi &api, const FakeData &books) {
             return outcome(api.monthlyReport(api.frame().today().year(), api.frame().today().month()));
         }},
        {"yearly report", G, G, R,
         [](FakeOrvApi &api, const FakeData &books) { return outcome(api.yearlyReport(api.frame().today().year())); }},
        // The extras sections.
        {"debtors", G, G, R,
         [](FakeOrvApi &api, const FakeData &) { return outcome(api.extrasGet(QStringLiteral("/v1/debtors"))); }},
        {"debtor card", G, G, R,
         [customerWithDebt](FakeOrvApi &api, const FakeData &books) {
             return outcome(api.extrasGet(QStringLiteral("/v1/debtors/") + QString::number(customerWithDebt(books))));
         }},
        {"bonuses", G, G, R,
         [](FakeOrvApi &api, const FakeData &) { return outcome(api.extrasGet(QStringLiteral("/v1/bonuses/monthly"))); }},
        {"stakeholders", G, G, R,
         [](FakeOrvApi &api, const FakeData &) {
             return outcome(api.extrasGet(QStringLiteral("/v1/finance/stakeholders")));
         }},
        // The settings every role opens.
        {"settings", G, G, G, [](FakeOrvApi &api, const FakeData &) { return outcome(api.settings()); }},
        {"sessions", G, G, G, [](FakeOrvApi &api, const FakeData &) { return outcome(api.sessions()); }},
        {"own devices", G, G, G, [](FakeOrvApi &api, const FakeData &) { return outcome(api.devices()); }},
        {"audit log", G, G, G, [](FakeOrvApi &api, const FakeData &) { return outcome(api.auditLog(ListQuery())); }},
        {"two-step status", G, G, G, [](FakeOrvApi &api, const FakeData &) { return outcome(api.totpStatus()); }},
    };
}

} // namespace

TEST_F(DemoRoleReads, EveryUserAgainstEveryRead)
{
    struct User
    {
        const char *login;
        Got Read::*expected;
    };
    const std::vector<User> users{{"zevardor", &Read::accountant},
                                  {"totp", &Read::accountant},
                                  {"direktor", &Read::director},
                                  {"kassir", &Read::cashier},
                                  {"kassir2", &Read::cashier}};
    const std::vector<Read> table = reads();
    for (const User &user : users) {
        becomes(QString::fromLatin1(user.login));
        for (const Read &read : table)
            EXPECT_EQ(read.run(api, ledger()), nameOf(read.*user.expected)) << user.login << ": " << read.name;
    }
}

// The capabilities offer a section exactly when its reads answer: the cashier's debtors, bonuses and
// stakeholders are switched off, not left out (a feature left out shows its optional row).
TEST_F(DemoRoleReads, TheCapabilitiesSwitchOffWhatTheReadsRefuse)
{
    struct Case
    {
        const char *login;
        bool on;
    };
    for (const Case &c : std::vector<Case>{{"zevardor", true}, {"direktor", true}, {"kassir", false}, {"kassir2", false}}) {
        becomes(QString::fromLatin1(c.login));
        const Capabilities caps = awaitTask(api.capabilities(std::nullopt));
        for (const char *feature : {"debtors", "bonuses", "stakeholders", "bank", "calendar", "debts", "suppliers",
                                    "reports", "customers", "referrals", "payroll", "expenses", "stock_value"}) {
            ASSERT_TRUE(caps.features.contains(QString::fromLatin1(feature))) << c.login << ": " << feature;
            EXPECT_EQ(caps.enabled(QString::fromLatin1(feature)), c.on) << c.login << ": " << feature;
        }
        // The cash handed over outside the till is the cashier's to record and the others' to accept.
        EXPECT_EQ(caps.can(QStringLiteral("accounting.handover.create")), !c.on) << c.login;
        EXPECT_TRUE(caps.can(QStringLiteral("accounting.handover.accept"))) << c.login;
    }
}

} // namespace role_reads_test
