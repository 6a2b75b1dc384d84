#pragma once

#include "api/models/debts.h"
#include "screens/customers/customer_buttons.h"
#include "widgets/list/data_list_page.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace orv {

class ShellController;
struct Services;

// The customers' screens offer to take a customer's payment only to a role the money form offers that
// kind.
bool customersMayReceive(const Services &services);

// The receivables by customer: every customer that owes money or holds an advance, with the summary
// of the whole selection and its aging beside it. Rows open the customer's debt card; other sections
// reach it through the shell's one-shot filter ("q", "open", "name" and list filters).
class CustomersScreen final : public QWidget
{
    Q_OBJECT
public:
    CustomersScreen(Services &services, ShellController *shell, CustomerButtons buttons = {},
                    QWidget *parent = nullptr);
    ~CustomersScreen() override;

    DataListPage<CustomerDebt> *list() const { return m_list; }
    DataListController &controller() { return m_controller; }
    const std::optional<OrderedMap<Money>> &agingTotals() const { return m_aging; }
    bool agingComingSoon() const { return m_agingSoon; }

    // Pushes the money form for a customer payment; the list and the aging reload after a posting.
    void receive();
    void openCustomer(qint64 id, const QString &title);

private:
    std::vector<Col<CustomerDebt>> columns(const DataListPage<CustomerDebt>::PageRef &page) const;
    QWidget *summary(const Paged<CustomerDebt> *page);
    void fillAging();
    // A search or a filter narrows the list to part of the debtors.
    bool listIsNarrowed() const;
    void onShell();
    QCoro::Task<> loadAging();
    QCoro::Task<> runReceive();
    QCoro::Task<> runOpen(qint64 id, QString title);

    Services &m_services;
    QPointer<ShellController> m_shell;
    CustomerButtons m_buttons;
    QDate m_today;
    DataListController m_controller;
    DataListPage<CustomerDebt> *m_list = nullptr;
    QPointer<QWidget> m_agingSlot;
    std::optional<OrderedMap<Money>> m_aging;
    bool m_agingSoon = false;
    // The ageing is read again with every later load of the list (F5, a write on the debts, a filter).
    bool m_listShown = false;
    LoadRunner m_agingLoads{this};
};

} // namespace orv
