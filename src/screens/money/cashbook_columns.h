#pragma once

#include "widgets/list/data_list_page.h"

namespace orv {

struct CashbookRow;

// The columns of an account's book, one piece for the cash desk's book and the bank's book so the two
// cannot draw a row differently: each amount keeps its sign (a reversal lowers its column, and the
// column sums to the book's own total), the running balance after each row, the period's totals.
std::vector<Col<CashbookRow>> cashbookColumns(const DataListPage<CashbookRow>::PageRef &page);

// The line over an account's book: the balance it opens with, which the first running balance starts
// from, the balance it closes with and, for a till, the difference still waiting for approval named on
// its own (`pending`, empty when none). Its pills are keyed `key` + "-opening", "-closing", "-pending".
QWidget *cashbookHeader(const Paged<CashbookRow> *page, const QString &key, const QString &pending = QString());

} // namespace orv
