#pragma once

#include "api/models/expenses.h"
#include "api/models/payroll.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace orv {

template<class T> class AsyncView;
class YearStepper;
struct Services;

// The employee list of the history tab: the first 50 employees the server gives, searched locally by
// name; the selected employee's line is highlighted. Only the newest load is installed.
class EmployeePicker final : public QWidget
{
    Q_OBJECT
public:
    EmployeePicker(Services &services, std::optional<EmployeeRef> selected,
                   std::function<void(const EmployeeRef &)> onPick, QWidget *parent = nullptr);

    void setSelected(const std::optional<EmployeeRef> &selected);
    void setQuery(const QString &query);
    bool isLoaded() const { return m_employees.has_value(); }
    // The employees now listed (after the local search).
    std::vector<Counterparty> shown() const;
    QLineEdit *searchField() const { return m_search; }
    QCoro::Task<> load();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    Services &m_services;
    std::optional<EmployeeRef> m_selected;
    std::function<void(const EmployeeRef &)> m_onPick;
    std::optional<std::vector<Counterparty>> m_employees;
    QString m_query;
    // Not an AsyncView: the picker keeps its search field and selection while the list loads, and a
    // failed load leaves an empty list to pick from rather than an error box.
    LoadRunner m_loads{this};
    bool m_started = false;
    QLineEdit *m_search;
    QVBoxLayout *m_list;
};

// One employee's payroll over a year: the salary settings panel (when amounts may be edited), the
// months with a year total, and the payroll events.
class EmployeeHistoryView final : public QWidget
{
    Q_OBJECT
public:
    EmployeeHistoryView(Services &services, EmployeeRef employee, bool canEdit, QWidget *parent = nullptr);

    int year() const { return *m_year; }
    void setYear(int year);
    AsyncView<EmployeeHistory> *view() const { return m_view; }

private:
    QWidget *build(const EmployeeHistory &history);

    Services &m_services;
    EmployeeRef m_employee;
    bool m_canEdit;
    std::shared_ptr<int> m_year;
    AsyncView<EmployeeHistory> *m_view;
};

} // namespace orv
