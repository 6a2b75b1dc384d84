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
// The composition root builds them (app/section_table.cpp) and hands them to every entry point it
// places; an entry point whose factory is empty shows nothing, so a page that is not built yet never
// offers a dead button. Each factory makes the page's screen; the entry point pushes it with its title.
struct PackOpeners
{
    using Page = std::function<QWidget *(Services &services, ShellController *shell)>;

    Page handovers;
    Page accountable;
    Page templates;
    Page collections;
    Page financeRelease;
    // Without a counterparty: every netting; with one: that customer's.
    std::function<QWidget *(Services &services, ShellController *shell,
                            std::optional<Counterparty> counterparty)>
        nettings;
    std::function<QWidget *(Services &services, ShellController *shell, qint64 orderId, QString orderNumber,
                            QString customerName)>
        installments;
    // type is "customer" or "supplier".
    std::function<QWidget *(Services &services, ShellController *shell, QString type, qint64 id,
                            QString name)>
        reconAct;
    Page managementReport;
};

} // namespace orv
