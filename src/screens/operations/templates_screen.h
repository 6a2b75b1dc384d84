#pragma once

#include "api/models/expenses.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

namespace orv {

struct ExpenseTemplate;
struct Services;
template<class T> struct PackResult;
template<class T> class AsyncView;

// The recurring expense templates: totals, a paged list with a status filter, a new template for a
// manager, and the detail page of one template on a row press.
class ExpenseTemplatesScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit ExpenseTemplatesScreen(Services &services, QWidget *parent = nullptr);
    ~ExpenseTemplatesScreen() override;

    DataListPage<ExpenseTemplate> *list() const { return m_list; }
    const std::vector<Category> &categories() const { return m_categories; }
    // Runs the new-template form; the list reloads after a save.
    QCoro::Task<> createNew();
    QCoro::Task<> open(ExpenseTemplate row);

private:
    QCoro::Task<> loadCategories();

    Services &m_services;
    std::vector<Category> m_categories;
    DataListController m_controller;
    DataListPage<ExpenseTemplate> *m_list = nullptr;
};

// One template: its figures, its schedule, and edit and stop for a manager while it is not stopped.
class ExpenseTemplateDetailScreen final : public QWidget
{
    Q_OBJECT
public:
    ExpenseTemplateDetailScreen(Services &services, qint64 id, std::vector<Category> categories,
                                QWidget *parent = nullptr);

    AsyncView<ExpenseTemplate> *view() const { return m_view; }
    QCoro::Task<> edit(ExpenseTemplate current);
    QCoro::Task<> stop(ExpenseTemplate current);

private:
    QWidget *build(const ExpenseTemplate &t);

    Services &m_services;
    qint64 m_id;
    std::vector<Category> m_categories;
    AsyncView<ExpenseTemplate> *m_view;
};

// The template form: creates without a template, edits with one. The saved template or the pending
// approval; none when cancelled.
QCoro::Task<std::optional<PackResult<ExpenseTemplate>>>
showExpenseTemplateDialog(QWidget *context, Services &services, std::vector<Category> categories,
                          std::optional<ExpenseTemplate> current);

} // namespace orv
