#pragma once

#include "api/ordered_map.h"
#include "money/money.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orv {

// One named sum of a demo list's totals: the key and a row's amount (a missing amount counts as zero).
template<class T>
struct MoneyColumn
{
    MoneyColumn(const char *key, Money T::*member)
        : key(key)
        , amount([member](const T &row) { return row.*member; })
    {}
    MoneyColumn(const char *key, std::optional<Money> T::*member)
        : key(key)
        , amount([member](const T &row) { return (row.*member).value_or(Money()); })
    {}
    template<class F>
    MoneyColumn(const char *key, F read)
        : key(key)
        , amount(std::move(read))
    {}

    const char *key;
    std::function<Money(const T &)> amount;
};

// The totals function DemoFrame::paginate takes: each column summed over the rows, in column order.
template<class T>
auto moneyTotals(std::vector<MoneyColumn<T>> columns)
{
    return [columns = std::move(columns)](const std::vector<T> &rows) {
        OrderedMap<Money> out;
        for (const MoneyColumn<T> &column : columns) {
            Money sum;
            for (const T &row : rows)
                sum += column.amount(row);
            out.insert(QString::fromLatin1(column.key), sum);
        }
        return out;
    };
}

} // namespace orv
