#pragma once

#include "api/models/expense_analysis.h"
#include "screens/stock/stock_rules.h"
#include "widgets/list/data_list_page.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace orv {

class MonthStepper;
class StockOverviewPanel;
struct Services;

// The value of the material stock for one month: the warehouse overview, and the stock list with
// each material's usage reconciliation from the consumption report. The usage shown is always the
// shown month's: a late answer of another month is dropped, and a failed load is tried again.
class StockScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit StockScreen(Services &services, QWidget *parent = nullptr);
    ~StockScreen() override;

    int year() const { return m_year; }
    int month() const { return m_month; }
    QString monthText() const;
    void setMonth(int year, int month);
    DataListController &controller() { return m_controller; }
    DataListPage<StockValueRow> *list() const { return m_list; }
    StockOverviewPanel *overviewPanel() const { return m_overview; }
    const MaterialUsageMap &usage() const { return m_usage; }
    // The month whose usage the columns show; none while it is not loaded.
    const std::optional<QString> &usageMonth() const { return m_usageMonth; }
    QCoro::Task<> loadUsage();

private:
    void buildList();
    std::vector<Col<StockValueRow>> columns(const DataListPage<StockValueRow>::PageRef &page) const;
    QWidget *tiles(const Paged<StockValueRow> *page) const;

    Services &m_services;
    int m_year;
    int m_month;
    DataListController m_controller;
    QVBoxLayout *m_column;
    MonthStepper *m_stepper;
    StockOverviewPanel *m_overview;
    QPointer<DataListPage<StockValueRow>> m_list;
    MaterialUsageMap m_usage;
    std::optional<QString> m_usageMonth;
    // The month whose usage is on its way; the runner drops an answer for a month left meanwhile.
    std::optional<QString> m_usageLoading;
    LoadRunner m_usageLoads{this};
};

} // namespace orv
