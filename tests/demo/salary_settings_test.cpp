// Salary settings, their change requests and the accountant's fixed reports.
#include "api/demo/demo_feature_state.h"
#include "api/models/accountant.h"
#include "api/models/payroll.h"
#include "demo_fixture.h"

namespace salary_settings_test {

using namespace orv;
using namespace orv::test;

namespace {

// Checks how the demo records requests to change pay. A request is stored as a change with its old
// and new values and a status, and the settings in force stay as they were. The tests send
// requests, then read them back through changes(), newest first. A later request supersedes an
// earlier pending one for the same employee, and for bonuses only within the same month. The last
// test recomputes the manager and staff pay reports from the ledger's orders and the payroll fund.
class DemoSalarySettings : public DemoTest
{
protected:
    // Gives the id of the recorded change. The text is parsed and dereferenced at once, so it must
    // be a valid decimal.
    qint64 request(qint64 employee, SalaryType type, const char *value)
    {
        return awaitTask(
            api.requestSalarySettings(employee, type, *DecimalNumber::parse(QString::fromLatin1(value))));
    }
    // Without a status no filter is sent, so superseded requests come back along with pending
    // ones.
    std::vector<SalaryChange> changes(const QString &status = {})
    {
        ListQuery q;
        if (!status.isEmpty())
            q.filters.insert(QStringLiteral("status"), status);
        return awaitTask(api.salaryChanges(q)).rows;
    }
    const FakePayroll &payrollRow(std::size_t at = 0) { return ledger().payroll.at(at); }
};

TEST_F(DemoSalarySettings, EveryEmployeeStartsOnTheDefaultAndUnknownOnesAreNotFound)
{
    const SalarySettings s = awaitTask(api.salarySettings(500));
    EXPECT_EQ(s.salaryType, SalaryType::Monthly);
    EXPECT_EQ(s.baseSalary, Money::som(4000000));
    EXPECT_FALSE(s.pieceRate);
    EXPECT_FALSE(s.pending);
    // Reading and requesting must refuse an unknown employee in the same way, so both refusals go
    // through one set of checks.
    for (const ApiError &e :
         {refusal(api.salarySettings(4242)),
          refusal(api.requestSalarySettings(4242, SalaryType::Piece, DecimalNumber(10)))}) {
        EXPECT_EQ(e.code, u"NOT_FOUND");
        EXPECT_EQ(e.status, 404);
        EXPECT_EQ(e.message, u"Xodim topilmadi");
    }
}

TEST_F(DemoSalarySettings, RequestValuesAreChecked)
{
    struct Case
    {
        SalaryType type;
        const char *value;
        const char *code; // none: accepted
        // Null when the request is accepted or when the refusal concerns no single field, as with
        // NO_CHANGES.
        const char *field;
    };
    // Zero and 100 percent are allowed limits. The upper limit holds for percents only: 150 is
    // fine as a monthly amount. The percent is compared exactly, before any rounding, so even
    // 100.000000000000000001 is refused, while 4000000.001 is first brought to 4000000.00 and so
    // equals the current salary.
    const Case cases[] = {
        {SalaryType::Monthly, "4000000", "NO_CHANGES", nullptr},
        {SalaryType::Monthly, "4000000.001", "NO_CHANGES", nullptr}, // the same amount in whole tiyin
        {SalaryType::Monthly, "4000000.5", nullptr, nullptr},
        {SalaryType::Monthly, "0", nullptr, nullptr},
        {SalaryType::Monthly, "150", nullptr, nullptr},
        {SalaryType::Monthly, "-1", "VALIDATION_FAILED", "base_salary"},
        {SalaryType::Piece, "250", nullptr, nullptr},
        {SalaryType::Piece, "-0.01", "VALIDATION_FAILED", "piece_rate"},
        {SalaryType::Percent, "100", nullptr, nullptr},
        {SalaryType::Percent, "100.000000000000000001", "VALIDATION_FAILED", "salary_percent"},
        {SalaryType::Percent, "100.01", "VALIDATION_FAILED", "salary_percent"},
        {SalaryType::Percent, "120", "VALIDATION_FAILED", "salary_percent"},
    };
    for (const Case &k : cases) {
        // All cases share one fixture, so accepted requests pile up and the count has to be taken
        // afresh before each call.
        const std::size_t before = frame().features->accountant.changes.size();
        const DecimalNumber value = *DecimalNumber::parse(QString::fromLatin1(k.value));
        const std::optional<ApiError> e = errorOf(api.requestSalarySettings(503, k.type, value));
        EXPECT_EQ(e.has_value(), k.code != nullptr) << code(k.type).toStdString() << " " << k.value;
        // Accepted cases end here. The check also keeps an unexpected outcome, already reported
        // above, from dereferencing an empty error or a null code.
        if (!e || !k.code)
            continue;
        EXPECT_EQ(e->code, QString::fromLatin1(k.code));
        EXPECT_EQ(e->status, 422);
        if (k.field) {
            EXPECT_EQ(fieldErrors(*e, QString::fromLatin1(k.field)),
                      QStringList{QStringLiteral("Notoʻgʻri qiymat")});
        }
        EXPECT_EQ(frame().features->accountant.changes.size(), before) << "a refusal records nothing";
    }
}

TEST_F(DemoSalarySettings, ALaterRequestSupersedesTheEarlierOne)
{
    const qint64 first = request(503, SalaryType::Piece, "1200");
    const qint64 second = request(503, SalaryType::Percent, "7.5");
    // Half a tiyin rounds up: 900.005 is stored as 900.01. The request is for employee 504, so it
    // must leave those of 503 alone.
    const qint64 other = request(504, SalaryType::Piece, "900.005");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(other, 3);

    const std::vector<SalaryChange> all = changes();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, 3) << "newest first";
    EXPECT_EQ(all[2].id, 1);
    EXPECT_EQ(all[2].status, u"superseded");
    EXPECT_EQ(all[1].status, u"pending");
    EXPECT_EQ(all[0].status, u"pending") << "another employee's request stays";
    // Amounts and the percent are kept as exact decimal texts, an amount in whole tiyin.
    EXPECT_EQ(all[1].newValues, Json({{"salary_type", "percent"}, {"salary_percent", "7.5"}}));
    EXPECT_EQ(all[0].newValues, Json({{"salary_type", "piece"}, {"piece_rate", "900.01"}}));
    EXPECT_EQ(all[1].oldValues["base_salary"], "4000000.00");
    EXPECT_EQ(all[1].employee, u"Abdullayeva Malika");
    EXPECT_EQ(all[1].requestedBy, frame().me().name);

    const std::vector<SalaryChange> pending = changes(QStringLiteral("pending"));
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].id, 3);
    EXPECT_EQ(pending[1].id, 2);

    const SalarySettings s = awaitTask(api.salarySettings(503));
    EXPECT_EQ(s.baseSalary, Money::som(4000000)) << "the demo never applies a request";
    // The checks below dereference the pending change, so the test has to stop here if there is
    // none.
    ASSERT_TRUE(s.pending);
    EXPECT_EQ(s.pending->newValues["salary_percent"], "7.5");

    // The search text is trimmed and matched without regard to case. It finds both requests of
    // employee 503, the superseded one included, and not the one of 504.
    ListQuery search;
    search.search = QStringLiteral("  MALIKA ");
    EXPECT_EQ(awaitTask(api.salaryChanges(search)).rows.size(), 2u);
}

TEST_F(DemoSalarySettings, BonusRequestsSupersedeWithinOneMonth)
{
    // Two payroll rows of one employee in different months.
    const FakePayroll *a = nullptr;
    const FakePayroll *b = nullptr;
    // Takes the first payroll row as a, then the first later row of the same employee in another
    // year or month as b. Both pointers point into the ledger's vector, so no row may be added
    // while they are in use.
    for (const FakePayroll &p : ledger().payroll) {
        if (!a) {
            a = &p;
            continue;
        }
        if (p.empId == a->empId && (p.year != a->year || p.month != a->month)) {
            b = &p;
            break;
        }
    }
    ASSERT_TRUE(a && b);
    const qint64 first = awaitTask(api.requestSalaryBonus(a->id, Money::som(100000), std::nullopt));
    const qint64 otherMonth = awaitTask(api.requestSalaryBonus(b->id, std::nullopt, Money::som(5000)));
    // Replaces the first request although that one gave only a bonus and this one gives a bonus
    // and a penalty: the employee and month decide, not the amounts named.
    const qint64 sameMonth =
        awaitTask(api.requestSalaryBonus(a->id, Money::parse(u"150000.55"), Money::som(20000)));
    const std::vector<SalaryChange> all = changes();
    ASSERT_EQ(all.size(), 3u);
    // Dereferences the search result directly, so the id must be in the list.
    const auto byId = [&all](qint64 id) {
        return *std::find_if(all.begin(), all.end(), [id](const SalaryChange &c) { return c.id == id; });
    };
    EXPECT_EQ(byId(first).status, u"superseded");
    EXPECT_EQ(byId(otherMonth).status, u"pending");
    EXPECT_EQ(byId(sameMonth).status, u"pending");
    EXPECT_EQ(byId(otherMonth).newValues, Json({{"penalty", "5000.00"}})) << "only the amount given";
    EXPECT_EQ(byId(sameMonth).newValues, Json({{"bonus", "150000.55"}, {"penalty", "20000.00"}}))
        << "the tiyin kept";
    // The old values are still 0 after the first request for 100000, since a request does not
    // touch the payroll row. They are plain numbers here, while new amounts are texts such as
    // "5000.00".
    EXPECT_EQ(byId(sameMonth).oldValues, Json({{"bonus", 0}, {"penalty", 0}}));
    // The month is padded to two digits, so March 2026 reads 2026-03.
    EXPECT_EQ(byId(first).month, QStringLiteral("%1-%2").arg(a->year).arg(a->month, 2, 10, QLatin1Char('0')));

    const ApiError none = refusal(api.requestSalaryBonus(a->id, std::nullopt, std::nullopt));
    EXPECT_EQ(none.code, u"NO_CHANGES");
    // One bad amount refuses the whole request, even though the penalty of 10 would be valid by
    // itself.
    const ApiError negative = refusal(api.requestSalaryBonus(a->id, Money::som(-1), Money::som(10)));
    EXPECT_EQ(negative.code, u"VALIDATION_FAILED");
    EXPECT_EQ(fieldErrors(negative, QStringLiteral("bonus")),
              QStringList{QStringLiteral("Notoʻgʻri qiymat")});
    EXPECT_EQ(changes().size(), 3u) << "a refusal records nothing";
    const ApiError missing = refusal(api.requestSalaryBonus(-5, Money::som(1), std::nullopt));
    EXPECT_EQ(missing.code, u"NOT_FOUND");
    EXPECT_EQ(missing.message, u"Oylik qatori topilmadi");
}

TEST_F(DemoSalarySettings, ABonusForAnEmployeeMissingFromTheSeedNamesTheId)
{
    // The row exists but its employee does not, so the request is accepted and only the name has
    // to fall back to the id.
    FakePayroll orphan;
    orphan.id = 777777;
    orphan.empId = 4242;
    orphan.year = 2026;
    orphan.month = 3;
    frame().ledger.payroll.push_back(orphan);
    awaitTask(api.requestSalaryBonus(777777, Money::som(1000), std::nullopt));
    // Copied rather than bound by reference, because changes() returns a temporary list that is
    // gone after this line.
    const SalaryChange c = changes().front();
    EXPECT_EQ(c.employee, u"Xodim #4242");
    EXPECT_TRUE(c.position.isEmpty());
    EXPECT_EQ(c.month, u"2026-03");
}

TEST_F(DemoSalarySettings, TheManagersRowsAreTheOrdersOfThePeriodAndSearchable)
{
    // Each manager's row sums the orders of the filtered year (and month) of their customers.
    const auto expected = [&](const QString &manager, int year, std::optional<int> month) {
        // Holds the number of orders and their sum. Customers without a manager are counted
        // together under "Menejersiz", as the report does.
        std::pair<qint64, Money> out;
        for (const FakeOrder &o : ledger().orders) {
            const auto m = ledger().customerManager.find(o.custId);
            const QString name = m != ledger().customerManager.end() ? m->second : QStringLiteral("Menejersiz");
            if (name == manager && o.date.year() == year && (!month || o.date.month() == *month)) {
                ++out.first;
                out.second += o.total;
            }
        }
        return out;
    };
    // The first pass has no month and covers the whole year, the second only February.
    for (const std::optional<int> month : {std::optional<int>(), std::optional<int>(2)}) {
        ListQuery year;
        year.filters.insert(QStringLiteral("year"), QStringLiteral("2026"));
        if (month)
            year.filters.insert(QStringLiteral("month"), QString::number(*month));
        const Paged<ManagerIncomeRow> managers = awaitTask(api.managerIncome(year));
        ASSERT_GE(managers.rows.size(), 2u) << "every manager with orders, not one fixed row";
        // Exact decimals are needed for the comparison with 100. Three shares cut to 33.33, for
        // instance, would add up to 99.99 and fail.
        DecimalNumber shares;
        for (const ManagerIncomeRow &r : managers.rows) {
            const auto [count, sum] = expected(r.manager, 2026, month);
            EXPECT_EQ(r.ordersCount, count) << r.manager.toStdString();
            EXPECT_EQ(r.ordersSum, sum) << r.manager.toStdString();
            EXPECT_EQ(r.paidSum + r.debtSum, sum) << r.manager.toStdString();
            shares = shares + r.sharePct;
        }
        // Rounded, not cut: the shares add up to exactly 100 %.
        EXPECT_EQ(shares, DecimalNumber(100));
    }
    ListQuery q;
    q.search = QStringLiteral(" menejersiz ");
    for (const ManagerIncomeRow &r : awaitTask(api.managerIncome(q)).rows)
        EXPECT_EQ(r.manager, u"Menejersiz");
    // The staff pay tab is the payroll's payouts of the year asked: each row's salaries and advances
    // make its total and its months, and the salaries together are what the payroll fund says was
    // paid out in cash and by bank that year.
    for (const int y : {2025, 2026, 2031}) {
        SCOPED_TRACE(y);
        ListQuery byYear(1, 100);
        byYear.filters.insert(QStringLiteral("year"), QString::number(y));
        const Paged<EmployeePayRow> pay = awaitTask(api.employeePay(byYear));
        const PayrollFund fund = awaitTask(api.payrollFund(y));
        // A kind of payout missing from the totals counts as zero, which lets 2031, a year without
        // payouts, compare equal to an empty sum.
        const Money paidOut = fund.totals.valueOr(QStringLiteral("paid_cash"), Money()) +
                              fund.totals.valueOr(QStringLiteral("paid_bank"), Money());
        // Only salaries are gathered for the comparison with the fund; advances belong to a row's
        // total but not to this sum. The fund covers everyone, so the one page read here must hold
        // every paid employee.
        Money salaries;
        for (const EmployeePayRow &r : pay.rows) {
            EXPECT_EQ(r.advance + r.salary, r.total) << r.fullName.toStdString();
            Money months;
            for (const auto &[key, amount] : r.months) {
                // Month keys start with the year and a dash, so a payout of another year would
                // show up here.
                EXPECT_TRUE(key.startsWith(QString::number(y) + u'-')) << key.toStdString();
                months += amount;
            }
            EXPECT_EQ(months, r.total) << r.fullName.toStdString();
            salaries += r.salary;
        }
        EXPECT_EQ(salaries, paidOut);
        if (y == 2026) {
            EXPECT_GT(pay.rows.size(), 1u) << "every employee the payroll paid, not one fixed row";
        }
        if (y == 2031) {
            EXPECT_TRUE(pay.rows.empty()) << "a year the payroll paid nothing in";
        }
    }
    EXPECT_TRUE(awaitTask(api.bankAlerts()).empty());
}

} // namespace

} // namespace salary_settings_test
