#pragma once

#include "api/models/expenses.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace orv {

class ShellController;
struct Services;

// The pages of the receivables and operations screens, pushed on the page stack of `context` under
// their titles; each completes when its page closes. The entry points (buttons and menus of other
// sections) call these.
namespace ops_pages {

QCoro::Task<> openExpenseTemplates(QWidget *context, Services &services);
QCoro::Task<> openCollections(QWidget *context, Services &services);
QCoro::Task<> openFinanceRelease(QWidget *context, Services &services);
// Without a counterparty from the receivables menu, with a customer from its card.
QCoro::Task<> openNettings(QWidget *context, Services &services, std::optional<Counterparty> customer);
// type: "customer" or "supplier".
QCoro::Task<> openReconAct(QWidget *context, Services &services, QString type, qint64 id, QString name);
QCoro::Task<> openInstallments(QWidget *context, Services &services, qint64 orderId, QString orderNumber,
                               QString customer, ShellController *shell);

} // namespace ops_pages

} // namespace orv
