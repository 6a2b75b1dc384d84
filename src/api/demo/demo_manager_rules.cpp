// The managers' figures derived from the orders: bonus per order and the managers' income rows.

#include "api/demo/demo_manager_rules.h"

#include "api/demo/demo_ledger.h"

#include <algorithm>
#include <map>
#include <set>

namespace orv {

QString demoManagerOf(const FakeData &books, qint64 customerId)
{
    const auto it = books.customerManager.find(customerId);
    return it != books.customerManager.end() ? it->second : QString();
}

Money demoOrderBonus(const FakeOrder &order)
{
    // Whole soʻm of total × rate / 100, a half rounded up (totals are never negative).
    const BigInt minor = order.total.minor() * kDemoBonusPercent;
    const BigInt som = (minor + 5000) / 10000;
    return Money::fromMinor(som * 100);
}

std::vector<ManagerIncomeRow> demoManagerIncome(const FakeData &books, int year, std::optional<int> month)
{
    const auto inPeriod = [&](const QDate &day) {
        return day.year() == year && (!month || day.month() == *month);
    };
    // A customer is new in the period when its first order ever falls in it.
    std::map<qint64, QDate> firstOrder;
    for (const FakeOrder &o : books.orders) {
        const auto found = firstOrder.find(o.custId);
        if (found == firstOrder.end() || o.date < found->second)
            firstOrder[o.custId] = o.date;
    }
    QStringList names = books.managers;
    names.append(QString());
    std::vector<ManagerIncomeRow> rows;
    Money total;
    for (const QString &manager : names) {
        ManagerIncomeRow row;
        row.manager = manager.isEmpty() ? QStringLiteral("Menejersiz") : manager;
        std::set<qint64> customers;
        for (const FakeOrder &o : books.orders) {
            if (!inPeriod(o.date) || demoManagerOf(books, o.custId) != manager)
                continue;
            ++row.ordersCount;
            customers.insert(o.custId);
            row.ordersSum += o.total;
            row.paidSum += std::min(o.paid, o.total);
            if (o.total > o.paid)
                row.debtSum += o.open();
            if (!manager.isEmpty())
                row.bonusSum += demoOrderBonus(o);
        }
        if (row.ordersCount == 0)
            continue;
        row.customersCount = qint64(customers.size());
        for (qint64 id : customers)
            if (inPeriod(firstOrder[id]))
                ++row.newCustomers;
        // The demo keeps no cost of goods: its orders earn a fifth of their sum.
        row.profitSum = Money::fromMinor(row.ordersSum.minor() / 5);
        total += row.ordersSum;
        rows.push_back(std::move(row));
    }
    for (ManagerIncomeRow &row : rows)
        row.sharePct = total.isZero() ? 0.0
                                      : BigInt(row.ordersSum.minor() * 1000 / total.minor()).convert_to<double>() / 10.0;
    return rows;
}

} // namespace orv
