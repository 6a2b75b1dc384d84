#pragma once

#include "api/models/contracts.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

namespace orv {

class ShellController;
struct Services;

// The header button that opens the contracts (of every customer, or of one): shown only while the
// server enables the module "contracts", and redrawn with every change of the session.
class ContractsButton final : public QWidget
{
    Q_OBJECT
public:
    ContractsButton(Services &services, ShellController *shell, std::optional<qint64> customerId,
                    QString customerName, QWidget *parent = nullptr);
    ~ContractsButton() override;

    bool isOffered() const { return m_offered; }
    void openContracts();

private:
    void sync();

    Services &m_services;
    QPointer<ShellController> m_shell;
    std::optional<qint64> m_customerId;
    QString m_customerName;
    bool m_offered = false;
    QWidget *m_button = nullptr;
};

// The paged contracts of the customer orders with their payment state: summary tiles and a
// per-state breakdown, the PDF of each contract (fetched, checked, saved and opened) and the jump to
// its payments.
class ContractsScreen final : public QWidget
{
    Q_OBJECT
public:
    ContractsScreen(Services &services, ShellController *shell, std::optional<qint64> customerId,
                    QString customerName, QWidget *parent = nullptr);
    ~ContractsScreen() override;

    DataListPage<ContractRow> *list() const { return m_list; }
    DataListController &controller() { return m_controller; }
    // Contracts whose PDF is being fetched now.
    bool isFetchingPdf(qint64 contractId) const { return m_pdfInFlight.contains(contractId); }

    // Fetches the contract's PDF, saves it in the Downloads folder under a new name and opens it; a
    // second tap while the same contract is on its way does nothing. The row's PDF button.
    void openPdf(const ContractRow &row);
    // Opens the contract's own page (amounts, state, payments): the row tap and the payments button.
    void openPayments(const ContractRow &row);

private:
    std::vector<Col<ContractRow>> columns(const DataListPage<ContractRow>::PageRef &page);
    QWidget *summary(const Paged<ContractRow> *page);
    QCoro::Task<> runPdf(ContractRow row);
    QCoro::Task<> runPayments(ContractRow row);

    Services &m_services;
    QPointer<ShellController> m_shell;
    std::optional<qint64> m_customerId;
    QString m_customerName;
    DataListController m_controller;
    DataListPage<ContractRow> *m_list = nullptr;
    QSet<qint64> m_pdfInFlight;
};

} // namespace orv
