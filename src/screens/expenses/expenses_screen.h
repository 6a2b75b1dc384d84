#pragma once

#include "api/models/expenses.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace orv {

class ShellController;
struct Services;

// The pages of the register that live elsewhere: the money form for an outflow of the type
// expense_out (true when the register is to reload), and the expense operations buttons of the shell
// (templates, accountable funds), which are added to the header when given.
struct ExpensesScreenHooks
{
    std::function<QCoro::Task<bool>(QWidget *context)> openExpenseOutForm;
    std::function<std::vector<QWidget *>(ShellController *shell)> opsButtons;
    // Opens the attachments of an expense (when the attachments feature is on).
    std::function<void(QWidget *context, const Expense &expense)> openAttachments;
};

// The expenses register: accrued costs with their payments, totals, filters and export; creating an
// expense and paying one from a cashbox or bank account.
class ExpensesScreen final : public QWidget
{
    Q_OBJECT
public:
    ExpensesScreen(Services &services, ShellController *shell, ExpensesScreenHooks hooks = {},
                   QWidget *parent = nullptr);
    ~ExpensesScreen() override;

    DataListPage<Expense> *list() const { return m_list; }
    DataListController &controller() { return m_controller; }
    const std::vector<Category> &categories() const { return m_categories; }

    void create();
    void pay(const Expense &expense);
    void showUnpaid();

private:
    std::vector<ListFilter> filters() const;
    std::vector<Col<Expense>> columns(const DataListPage<Expense>::PageRef &page);
    QWidget *tiles(const Paged<Expense> *page);
    QCoro::Task<> loadCategories();
    QCoro::Task<> runCreate();
    QCoro::Task<> runPay(Expense expense);
    QCoro::Task<> runOutForm();

    Services &m_services;
    QPointer<ShellController> m_shell;
    ExpensesScreenHooks m_hooks;
    DataListController m_controller;
    DataListPage<Expense> *m_list = nullptr;
    std::vector<Category> m_categories;
};

} // namespace orv
