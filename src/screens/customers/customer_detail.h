#pragma once

#include "api/models/debts.h"
#include "screens/customers/customer_buttons.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

namespace orv {

class ShellController;
struct Services;
template<class T> class AsyncView;

// The debt card of one customer: contacts and due state, the amount tiles, the aging of the debt, the
// orders with their payment and due states (and the due-date change), and the latest payments.
class CustomerDetailScreen final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPaymentsShown = 15;

    CustomerDetailScreen(Services &services, qint64 customerId, ShellController *shell,
                         CustomerButtons buttons = {}, QWidget *parent = nullptr);
    ~CustomerDetailScreen() override;

    // Pushes a card on the page stack that holds `context` and waits until it closes.
    static QCoro::Task<> open(QWidget *context, Services &services, qint64 customerId, QString title,
                              ShellController *shell, CustomerButtons buttons = {});

    qint64 customerId() const { return m_id; }
    AsyncView<CustomerDebtDetail> *view() const { return m_view; }

    void reload();
    void receive();
    // Opens the due-date dialog of one of the card's orders.
    void changeDue(const DebtOrder &order);

private:
    QWidget *build(const CustomerDebtDetail &detail);
    QWidget *ordersPanel(const CustomerDebtDetail &detail);
    QWidget *paymentsPanel(const CustomerDebtDetail &detail);
    Counterparty counterparty() const;
    QCoro::Task<> runReceive();
    QCoro::Task<> runChangeDue(DebtOrder order);

    Services &m_services;
    qint64 m_id;
    QPointer<ShellController> m_shell;
    CustomerButtons m_buttons;
    AsyncView<CustomerDebtDetail> *m_view = nullptr;
};

} // namespace orv
