#pragma once

#include "screens/reports/reports_rules.h"
#include "widgets/kit_env.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace orv {

class DataListController;
class DataListPageBase;
class ShellController;
class OrvApi;
class SegmentTabsBase;
template<class T> class AsyncView;
struct ExpenseAnalysis;

// The expenses tab of the reports: expenses by category and month in one of three measures, over a
// range of whole months, with a drill from a category into the money journal.
class ExpenseAnalysisView final : public QWidget
{
    Q_OBJECT
public:
    ExpenseAnalysisView(OrvApi *api, const KitEnv &env, ShellController *shell, QDate today,
                        QWidget *parent = nullptr);

    const MonthRange &range() const { return m_range; }
    // The user's choice of range: it stays when the firm's month turns; the default range (the last
    // three months up to the firm's) moves with it.
    void setFrom(int year, int month);
    void setTo(int year, int month);
    const QString &measure() const { return m_measure; }
    void setMeasure(const QString &measure);
    QCoro::Task<> reload();
    AsyncView<ExpenseAnalysis> *view() const { return m_view; }

private:
    void rangeChanged();
    void dayChanged();
    QWidget *build(const ExpenseAnalysis &report);
    void fill();
    QWidget *buildContent(const ExpenseAnalysis &report);

    OrvApi *m_api;
    KitEnv m_env;
    QPointer<ShellController> m_shell;
    QDate m_today;
    MonthRange m_range;
    bool m_rangeChosen = false;
    QString m_measure = QStringLiteral("accrued");
    QWidget *m_fromStepper;
    QWidget *m_toStepper;
    SegmentTabsBase *m_measureTabs;
    AsyncView<ExpenseAnalysis> *m_view;
    QPointer<QWidget> m_holder;
    std::shared_ptr<const ExpenseAnalysis> m_shown;
};

// The aging tab: customers' open debt by bucket on a report date, a paged server list.
class AgingView final : public QWidget
{
    Q_OBJECT
public:
    AgingView(OrvApi *api, const KitEnv &env, QDate today, DataListController *controller,
              QWidget *parent = nullptr);

    const QDate &asOf() const { return m_asOf; }
    // The user's report date: it stays over the firm's midnight, where the default (today) moves.
    void setAsOf(const QDate &date);
    DataListPageBase *list() const { return m_list; }

private:
    void build();
    void dayChanged();

    OrvApi *m_api;
    KitEnv m_env;
    QDate m_today;
    QDate m_asOf;
    bool m_asOfChosen = false;
    DataListController *m_controller;
    QVBoxLayout *m_column;
    DataListPageBase *m_list = nullptr;
};

// The managers' income of a year or one month, a list paged on the client. The year offered and
// shown by default is the firm's and turns with it; a year the user chose stays.
class ManagerIncomeView final : public QWidget
{
    Q_OBJECT
public:
    ManagerIncomeView(OrvApi *api, const KitEnv &env, QDate today, QWidget *parent = nullptr);
    DataListPageBase *list() const { return m_list; }

private:
    DataListPageBase *m_list;
};

// The employees' pay by month of a year; the payroll screen's staff pay tab. Its year turns with the
// firm's as the managers' income does.
class EmployeePayView final : public QWidget
{
    Q_OBJECT
public:
    EmployeePayView(OrvApi *api, const KitEnv &env, QDate today, QWidget *parent = nullptr);
    DataListPageBase *list() const { return m_list; }

private:
    DataListPageBase *m_list;
};

} // namespace orv
