#pragma once

#include "api/models/expenses.h"

#include <QString>

#include <functional>

class QWidget;

namespace orv {

class ShellController;

// The receivables buttons other sections build, placed in the customer screens' headers and order
// rows. Each maker may be empty (its button is left out) and may give null (the feature is off).
struct CustomerButtons
{
    // The debts list's menu of collections, finance release, netting and the management report.
    std::function<QWidget *(ShellController *shell)> receivablesMenu;
    // The reconciliation act of one customer.
    std::function<QWidget *(qint64 customerId, const QString &name, ShellController *shell)> reconAct;
    // The nettings of one customer.
    std::function<QWidget *(const Counterparty &customer, ShellController *shell)> netting;
    // The installment plan of one order.
    std::function<QWidget *(qint64 orderId, const QString &orderNumber, const QString &customerName,
                            ShellController *shell)>
        installments;
};

} // namespace orv
