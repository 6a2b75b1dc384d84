#pragma once

#include "api/models/debts.h"
#include "widgets/tone.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace orv {

template<class T> class AsyncView;
struct Capabilities;
class ShellController;
struct Counterparty;
struct Services;

// Pays a supplier (optionally against one purchase order); completes when the payment flow ended.
using SupplierPayFn = std::function<QCoro::Task<>(std::optional<Counterparty>, std::optional<qint64>)>;

// The add right: the "suppliers.can_add" flag, by default the pay right.
bool suppliersCanAdd(const Capabilities &caps);
// The supplier of a card as the money form takes it: id, name and phone, nothing else.
Counterparty supplierCounterparty(const SupplierDebt &summary);

// The debt card of one supplier: totals, purchase orders, unpaid expenses and the latest payments,
// with the payments against the supplier or one purchase order and the reconciliation act.
class SupplierDetailScreen final : public QWidget
{
    Q_OBJECT
public:
    // `reconAct` builds the reconciliation-act button of the header (none while it is not wired in).
    SupplierDetailScreen(Services &services, qint64 supplierId, SupplierPayFn pay, ShellController *shell,
                         std::function<QWidget *()> reconAct = {}, QWidget *parent = nullptr);
    ~SupplierDetailScreen() override;

    AsyncView<SupplierDebtDetail> *view() const { return m_view; }
    QCoro::Task<> payFromCard(std::optional<qint64> purchaseOrderId);

private:
    QWidget *build(const SupplierDebtDetail &detail);
    QWidget *posPanel(const SupplierDebtDetail &detail, bool canPay);
    QWidget *expensesPanel(const SupplierDebtDetail &detail);
    QWidget *paymentsPanel(const SupplierDebtDetail &detail);

    Services &m_services;
    qint64 m_supplierId;
    SupplierPayFn m_pay;
    ShellController *m_shell;
    std::function<QWidget *()> m_reconAct;
    std::optional<SupplierDebt> m_summary;
    AsyncView<SupplierDebtDetail> *m_view;
};

} // namespace orv
