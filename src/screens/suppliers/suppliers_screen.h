#pragma once

#include "api/models/debts.h"
#include "api/ordered_map.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace orv {

class ShellController;
struct Counterparty;
struct Services;

// What the suppliers section takes from other sections: the reconciliation-act button of a
// supplier's card (absent while that feature's button is not wired in).
struct SupplierHooks
{
    std::function<QWidget *(ShellController *shell, qint64 supplierId, const QString &name)> reconActButton{};
};

// The payables by supplier: the summary tiles, the paged list with its due-state filter, a
// supplier's debt card, the new-supplier form and the supplier payment.
class SuppliersScreen final : public QWidget
{
    Q_OBJECT
public:
    SuppliersScreen(Services &services, ShellController *shell, SupplierHooks hooks, QWidget *parent = nullptr);
    ~SuppliersScreen() override;

    DataListController &controller() { return m_controller; }

    // Pays a supplier through the money form; returns when the form has closed (reloading the list
    // after a posted payment).
    QCoro::Task<> pay(std::optional<Counterparty> supplier, std::optional<qint64> purchaseOrderId);
    QCoro::Task<> add();
    QCoro::Task<> openCard(qint64 supplierId, QString title);

private:
    std::vector<Col<SupplierDebt>> columns(const DataListPage<SupplierDebt>::PageRef &page) const;
    QWidget *tiles(const Paged<SupplierDebt> *page);
    void onShell();
    void applyShellFilter(OrderedMap<QString> filter);

    void applyCaps(QWidget *context);

    Services &m_services;
    ShellController *m_shell;
    QWidget *m_add = nullptr;
    QWidget *m_pay = nullptr;
    SupplierHooks m_hooks;
    DataListController m_controller;
    DataListPage<SupplierDebt> *m_list = nullptr;
};

} // namespace orv
