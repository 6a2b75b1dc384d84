#pragma once

#include "money/money.h"

#include <vector>

namespace orv {

// The width an amount column needs so that none of `amounts` is cut: the widest one in the table's
// money style (bold, as the grand totals row draws it) plus the cell padding, and at least `minimum`.
int amountColumnWidth(const std::vector<Money> &amounts, int minimum, bool isSigned = false);

} // namespace orv
