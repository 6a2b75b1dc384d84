#pragma once

#include "api/models/expenses.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace orv {

class ShellController;
struct Services;

// The pages of the receivables and operations pack that the entry points push, one factory per page.
// The composition root fills them once (installPackOpeners); an entry point whose factory is empty
// shows nothing, so a page that is not built yet never offers a dead button. Each factory makes the
// page's screen; the entry point pushes it with its title.
struct PackOpeners
{
    std::function<QWidget *(Services &services, ShellController *shell)> handovers;
    std::function<QWidget *(Services &services, ShellController *shell)> accountable;
    std::function<QWidget *(Services &services, ShellController *shell)> templates;
    std::function<QWidget *(Services &services, ShellController *shell)> collections;
    std::function<QWidget *(Services &services, ShellController *shell)> financeRelease;
    // Without a counterparty: every netting; with one: that customer's.
    std::function<QWidget *(Services &services, ShellController *shell, std::optional<Counterparty> counterparty)>
        nettings;
    std::function<QWidget *(Services &services, ShellController *shell, qint64 orderId, QString orderNumber,
                            QString customerName)>
        installments;
    // type is "customer" or "supplier".
    std::function<QWidget *(Services &services, ShellController *shell, QString type, qint64 id, QString name)>
        reconAct;
    std::function<QWidget *(Services &services, ShellController *shell)> managementReport;
};

// The openers in force; empty until installed.
const PackOpeners &packOpeners();
void installPackOpeners(PackOpeners openers);

} // namespace orv
