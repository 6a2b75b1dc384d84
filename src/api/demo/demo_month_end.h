#pragma once

#include "money/money.h"

#include <QDate>

namespace orv {

class DemoFrame;

// What the firm was owed and what it owed at the end of a day, from what the books held booked by
// then: the customers' open orders and the money they had paid ahead, the suppliers' open documents,
// and the salaries of the day's month and before still to pay. A write dated later never changes an
// earlier day's figures; at today's end they are the figures of today's lists.
struct DemoDebtsAt
{
    Money customers;
    Money customerAdvances;
    Money suppliers;
    Money payroll;
};

DemoDebtsAt demoDebtsAt(const DemoFrame &d, const QDate &day);

} // namespace orv
