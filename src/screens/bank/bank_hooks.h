#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace orv {

struct BankLine;

// The pages of the bank section that live elsewhere: the statement import wizard and a statement
// line's matching page. Each answers whether something changed (the opener then reloads its lists); an
// empty hook leaves the row or button without effect.
struct BankHooks
{
    // The wizard on a new import (none) or on an existing one.
    std::function<QCoro::Task<bool>(QWidget *context, std::optional<qint64> importId)> openImport;
    std::function<QCoro::Task<bool>(QWidget *context, BankLine line)> openLine;
};

} // namespace orv
