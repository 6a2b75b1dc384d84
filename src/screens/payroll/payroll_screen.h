#pragma once

#include "api/json_rules.h"
#include "api/models/payroll.h"
#include "api/models/settings_admin.h"
#include "widgets/list/data_list_page.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

class QStackedLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace orv {

class EmployeePicker;
class KeyedWrite;
class MonthStepper;
class ShellController;
struct Services;
template<class T> class SegmentTabs;

// The payroll section: salaries followed and paid month by month. Five tabs: the months (a strip of
// the selected year, totals tiles and the selected month's salaries with their pay, payslip,
// salary-settings and bonus actions and the batch payment), an employee's history, the salary
// advances, the salary change requests and the staff pay.
class PayrollScreen final : public QWidget
{
    Q_OBJECT
public:
    enum Tab { Months = 0, History = 1, Advances = 2, Changes = 3, StaffPay = 4 };

    PayrollScreen(Services &services, ShellController *shell, QWidget *parent = nullptr);
    ~PayrollScreen() override;

    int tab() const { return m_tab; }
    void selectTab(int tab);
    YearMonth selected() const { return {m_year, m_month}; }
    const std::vector<PayrollMonth> &months() const { return m_months; }
    const PayWindow &payWindow() const { return m_window; }
    const std::optional<EmployeeRef> &historyEmployee() const { return m_employee; }
    // The record of the selected month, or null.
    const PayrollMonth *selectedMonthRecord() const;
    DataListPage<PayrollRow> *monthsList() const { return m_monthsList; }
    DataListPage<Advance> *advancesList() const { return m_advancesList; }
    DataListController &monthsController() { return m_monthsController; }
    DataListController &advancesController() { return m_advancesController; }
    DataListController &changesController() { return m_changesController; }
    bool canEditSalary() const;
    bool canPay() const;
    // When the salary of a month is paid, in the screen's pay window.
    QString windowText(int year, int month) const;

    void setMonth(int year, int month);
    void showEmployee(const EmployeeRef &employee);
    QCoro::Task<> loadMonths();

    // The actions.
    void giveAdvance();
    void payBatch();
    void pay(const PayrollRow &row);
    void payslip(const PayrollRow &row);
    void bonus(const PayrollRow &row);
    void returnAdvance(const Advance &advance);
    void voidAdvance(const Advance &advance);

private:
    void onShell();
    void applyShellFilter(const OrderedMap<QString> &filter);
    QWidget *monthsTab();
    void rebuildStrip();
    void rebuildMonthsList();
    QWidget *tiles(const Paged<PayrollRow> *page);
    std::vector<Col<PayrollRow>> monthColumns(const DataListPage<PayrollRow>::PageRef &page);
    QWidget *rowActions(const PayrollRow &row);
    QWidget *historyTab();
    void rebuildHistory();
    QWidget *advancesTab();
    std::vector<Col<Advance>> advanceColumns(const DataListPage<Advance>::PageRef &page);
    QWidget *changesTab();
    void rebuildStaffPay();

    QCoro::Task<> runPay(PayrollRow row);
    QCoro::Task<> runPayslip(PayrollRow row);
    QCoro::Task<> runBatch(int year, int month);
    QCoro::Task<> runBonus(PayrollRow row);
    QCoro::Task<> runGiveAdvance();
    QCoro::Task<> runReturnAdvance(Advance advance);
    QCoro::Task<> runVoidAdvance(Advance advance);
    KeyedWrite *voidWrite();

    Services &m_services;
    QPointer<ShellController> m_shell;
    int m_tab = Months;
    int m_year = 0;
    int m_month = 0;
    std::vector<PayrollMonth> m_months;
    // The months of the year failed to load: the strip shows the failure and its retry, not a year
    // that reads as one without payroll.
    std::exception_ptr m_monthsError;
    PayWindow m_window{14, 16, false};
    std::optional<EmployeeRef> m_employee;
    // Not AsyncViews: the months strip and the pay window feed the strip and the month list's tiles,
    // which keep their own list page; a failed load keeps the strip as it was.
    LoadRunner m_monthsLoads{this};
    LoadRunner m_windowLoads{this};
    DataListController m_monthsController;
    DataListController m_advancesController;
    DataListController m_changesController;
    // Voiding an advance: made at the first void.
    KeyedWrite *m_voidWrite = nullptr;

    SegmentTabs<int> *m_tabs = nullptr;
    MonthStepper *m_stepper = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_stripBox = nullptr;
    QHBoxLayout *m_stripRow = nullptr;
    QVBoxLayout *m_monthsColumn = nullptr;
    DataListPage<PayrollRow> *m_monthsList = nullptr;
    DataListPage<Advance> *m_advancesList = nullptr;
    EmployeePicker *m_picker = nullptr;
    QWidget *m_historyRight = nullptr;
    QVBoxLayout *m_historyRightColumn = nullptr;
    QWidget *m_staffPayBox = nullptr;
};

} // namespace orv
