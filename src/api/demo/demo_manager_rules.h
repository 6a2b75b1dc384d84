#pragma once

#include "api/models/accountant.h"
#include "money/money.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

class FakeData;
struct FakeOrder;

// The managers' figures every screen derives from the same orders: the bonuses page, the managers'
// income tab and the management report's commission all use one rate on one base.

// The bonus rate a manager earns on the orders of the customers assigned to them, in percent.
inline constexpr int kDemoBonusPercent = 3;

// The manager of a customer; empty for a customer without one.
QString demoManagerOf(const FakeData &books, qint64 customerId);

// A manager's bonus on one order: the rate's share of the order's paid part, rounded half up to whole
// soʻm; the bonuses page's hint names this base.
Money demoOrderBonus(const FakeOrder &order);

// The managers' income rows of a year (and a month, when given), from the orders of that period: one
// row per manager with orders, in the managers' order, then one "Menejersiz" row for customers
// without a manager. A share is the row's part of the period's orders, in percent to one decimal,
// rounded so that the shares add up to 100 %.
std::vector<ManagerIncomeRow> demoManagerIncome(const FakeData &books, int year, std::optional<int> month);
// Each row's share of `total` (the rows' order sums added up) in tenths of a percent, largest
// remainders first, so that the rows add up to 100.0.
void demoAssignShares(std::vector<ManagerIncomeRow> &rows, const Money &total);
// `whole` split into `parts` equal shares of whole tiyin that add up to it: the tiyin left over (the
// largest remainders, all equal here) go one each to the first shares. No parts, no shares.
std::vector<Money> demoEqualShares(const Money &whole, std::size_t parts);

} // namespace orv
