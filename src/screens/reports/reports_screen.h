#pragma once

#include "screens/reports/report_views.h"
#include "screens/reports/reports_rules.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QScrollArea;
class QStackedWidget;

namespace orv {

class AgingView;
struct KitEnv;
class ExpenseAnalysisView;
class ManagerIncomeView;
class ManagementReportView;
class OrvApi;
class SegmentTabsBase;
class SessionController;
class ShellController;
struct DailyReport;
struct MonthlyReport;
struct YearlyReport;
struct PayrollFund;
struct Services;
template<class T> class AsyncView;

// Opens the money journal with a drill's filters and a date range; nothing for an empty drill.
void openMoneyDrill(ShellController *shell, const Drill &drill, const QDate &from, const QDate &to);

// The section "reports": the daily, monthly, yearly and payroll-fund reports with their exports, the
// expense analysis, the receivables aging and the managers' income, one tab at a time. Every report
// tab loads when the section opens; switching tabs loads nothing.
class ReportsScreen final : public QWidget
{
    Q_OBJECT
public:
    ReportsScreen(Services &services, ShellController *shell, QWidget *parent = nullptr);
    ~ReportsScreen() override;

    ReportTab tab() const { return m_tab; }
    void setTab(ReportTab tab);
    QDate date() const;
    int year() const;
    int month() const;
    void setDate(const QDate &date);
    void setMonth(int year, int month);
    void setYear(int year);
    // The section's F5: reloads what the visible tab shows.
    QCoro::Task<> refresh();

    AsyncView<DailyReport> *dailyView() const { return m_daily; }
    AsyncView<MonthlyReport> *monthlyView() const { return m_monthly; }
    AsyncView<YearlyReport> *yearlyView() const { return m_yearly; }
    AsyncView<PayrollFund> *fundView() const { return m_fund; }
    ExpenseAnalysisView *expenseView() const { return m_expenses; }
    AgingView *agingView() const { return m_aging; }
    ManagerIncomeView *managersView() const { return m_managers; }
    // The management report, while its tab is shown (offered only under its capability).
    ManagementReportView *managementView() const;
    SegmentTabsBase *tabs() const { return m_tabs; }
    QWidget *periodControl() const { return m_period; }
    QWidget *exportButtons() const { return m_exports; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildRow();
    // The tab strip for the tabs offered now: the management tab only under its capability.
    void buildTabs();
    // Reads the capability again: a change adds or removes the management tab.
    void capsChanged();
    void syncKeys();
    void registerActions();
    void drill(const Drill &drill, const QDate &from, const QDate &to);

    OrvApi *m_api;
    const KitEnv &m_env;
    QPointer<ShellController> m_shell;
    QDate m_today;
    ReportTab m_tab = ReportTab::Monthly;
    std::optional<QDate> m_date;
    std::optional<int> m_year;
    std::optional<int> m_month;
    DataListController m_agingList;

    QPointer<SessionController> m_session;
    SegmentTabsBase *m_tabs = nullptr;
    QScrollArea *m_tabScroll;
    QHBoxLayout *m_row;
    QWidget *m_period = nullptr;
    QWidget *m_exports = nullptr;
    QStackedWidget *m_stack;
    AsyncView<DailyReport> *m_daily;
    AsyncView<MonthlyReport> *m_monthly;
    AsyncView<YearlyReport> *m_yearly;
    AsyncView<PayrollFund> *m_fund;
    ExpenseAnalysisView *m_expenses;
    AgingView *m_aging;
    QWidget *m_managersSlot;
    QPointer<ManagerIncomeView> m_managers;
    QWidget *m_managementSlot;
    QPointer<ManagementReportView> m_management;
    bool m_managementOn = false;
};

} // namespace orv
