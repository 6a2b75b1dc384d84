#pragma once

#include "widgets/list/data_list_page.h"

namespace orv {

struct CashbookRow;

// The columns of an account's book, one piece for the cash desk's book and the bank's book so the two
// cannot draw a row differently: each amount keeps its sign (a reversal lowers its column, and the
// column sums to the book's own total), the running balance after each row, the period's totals.
std::vector<Col<CashbookRow>> cashbookColumns(const DataListPage<CashbookRow>::PageRef &page);

} // namespace orv
