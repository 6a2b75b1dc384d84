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
    // Whole soʻm of the paid part × rate / 100, a half rounded up (paid parts are never negative). The
    // paid part is what the customer settled of the order, nettings included, never above its sum.
    const Money paid = std::clamp(order.paid, Money(), order.total);
    const BigInt minor = paid.minor() * kDemoBonusPercent;
    const BigInt som = (minor + 5000) / 10000;
    return Money::fromMinor(som * 100);
}

void demoAssignShares(std::vector<ManagerIncomeRow> &rows, const Money &total)
{
    if (!total.isPositive()) {
        for (ManagerIncomeRow &row : rows)
            row.sharePct = DecimalNumber();
        return;
    }
    // Tenths of a percent cut down, then the tenths still missing go one each to the rows that lost
    // the most by the cut (the earlier row on a tie): the shares then add up to exactly 100 %.
    std::vector<BigInt> tenths;
    std::vector<BigInt> rest;
    BigInt given = 0;
    for (const ManagerIncomeRow &row : rows) {
        const BigInt scaled = row.ordersSum.minor() * 1000;
        tenths.push_back(scaled / total.minor());
        rest.push_back(scaled % total.minor());
        given += tenths.back();
    }
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&rest](size_t a, size_t b) { return rest[a] > rest[b]; });
    for (size_t i = 0; given < 1000 && i < order.size(); ++i, ++given)
        tenths[order[i]] += 1;
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].sharePct = DecimalNumber(tenths[i], 1);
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
    demoAssignShares(rows, total);
    return rows;
}

std::vector<Money> demoEqualShares(const Money &whole, std::size_t parts)
{
    std::vector<Money> shares;
    if (parts == 0)
        return shares;
    const BigInt count(static_cast<unsigned long long>(parts));
    // Division cuts toward zero, so the base and the remainder carry the sign of the whole.
    const BigInt base = whole.minor() / count;
    const BigInt rest = whole.minor() - base * count;
    const BigInt step = rest < 0 ? BigInt(-1) : BigInt(1);
    const std::size_t extra =
        static_cast<std::size_t>((rest < 0 ? BigInt(-rest) : rest).convert_to<unsigned long long>());
    for (std::size_t i = 0; i < parts; ++i)
        shares.push_back(Money::fromMinor(i < extra ? BigInt(base + step) : base));
    return shares;
}

} // namespace orv
