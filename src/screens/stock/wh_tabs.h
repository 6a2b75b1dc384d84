#pragma once

#include "api/models/warehouse.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace orv {

struct Services;

// What the three analytics tabs share: the content shown through the load's state (busy, failed
// with the failure's text and a retry, or the page); only the newest load is shown.
class WhTabBase : public QWidget
{
    Q_OBJECT
public:
    bool isBusy() const { return m_busy; }
    bool hasFailed() const { return bool(m_failure); }
    // What the newest load threw; null unless it failed.
    const std::exception_ptr &failure() const { return m_failure; }

protected:
    WhTabBase(Services &services, QWidget *parent);
    // Runs one load: busy, then the page (with the record in `into`) or the error view. A load that a
    // newer one superseded is dropped, whatever it brings.
    template<class Record>
    QCoro::Task<> run(std::function<QCoro::Task<Record>()> request, Record &into)
    {
        started();
        auto task = m_loads.run(
            std::move(request),
            [this, &into](Record record) {
                into = std::move(record);
                finished(nullptr);
            },
            [this](std::exception_ptr failure) { finished(std::move(failure)); });
        co_await std::move(task);
    }
    void render();
    void retry();
    virtual QWidget *page() = 0;
    virtual QCoro::Task<> reload() = 0;

    Services &m_services;

private:
    void started();
    void finished(std::exception_ptr failure);

    bool m_busy = true;
    std::exception_ptr m_failure;
    LoadRunner m_loads{this};
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
};

// The warehouse figures of a period: fifteen tiles, the daily chart and four ranked lists.
class WhDashboardTab final : public WhTabBase
{
    Q_OBJECT
public:
    WhDashboardTab(Services &services, QDate from, QDate to, std::optional<QString> category, QWidget *parent = nullptr);
    void setInputs(QDate from, QDate to, std::optional<QString> category);
    QCoro::Task<> load();
    // The figures of the newest successful load.
    const WhDashboard &data() const { return m_data; }

protected:
    QWidget *page() override;
    QCoro::Task<> reload() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    WhDashboard m_data;
    QDate m_from;
    QDate m_to;
    std::optional<QString> m_category;
    bool m_wide = true;
};

// The stock ledger of one month, one row per material, paged by 50.
class WhProductsTab final : public WhTabBase
{
    Q_OBJECT
public:
    WhProductsTab(Services &services, QString month, QString search, std::optional<QString> category, bool monthChosen,
                  QWidget *parent = nullptr);
    void setInputs(QString month, QString search, std::optional<QString> category, bool monthChosen);
    int pageNumber() const { return m_page; }
    void step(int delta);
    QCoro::Task<> load();
    // The page of the newest successful load.
    const WhLedgerPage &data() const { return m_data; }

protected:
    QWidget *page() override;
    QCoro::Task<> reload() override;

private:
    WhLedgerPage m_data;
    QString m_month;
    QString m_search;
    std::optional<QString> m_category;
    bool m_monthChosen;
    int m_page = 1;
};

// Material use per production order in a period, with the chosen order's movements beside it.
class WhOrdersTab final : public WhTabBase
{
    Q_OBJECT
public:
    WhOrdersTab(Services &services, QDate from, QDate to, QString search, QWidget *parent = nullptr);
    void setInputs(QDate from, QDate to, QString search);
    int pageNumber() const { return m_page; }
    void step(int delta);
    QCoro::Task<> load();
    QCoro::Task<> show(WhOrderUsageRow row);
    void closePanel();
    // The page of the newest successful load.
    const WhOrdersUsage &data() const { return m_data; }
    const std::optional<WhOrderUsageRow> &selected() const { return m_selected; }
    const std::optional<WhOrderDetail> &detail() const { return m_detail; }

protected:
    QWidget *page() override;
    QCoro::Task<> reload() override;

private:
    QWidget *panel();

    WhOrdersUsage m_data;
    QDate m_from;
    QDate m_to;
    QString m_search;
    int m_page = 1;
    std::optional<WhOrderUsageRow> m_selected;
    std::optional<WhOrderDetail> m_detail;
    LoadRunner m_detailLoads{this};
};

} // namespace orv
