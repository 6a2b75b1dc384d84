#pragma once

#include "api/json.h"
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
    // The answer's "data" of the newest successful load.
    const Json &data() const { return m_data; }

protected:
    WhTabBase(Services &services, QWidget *parent);
    // Runs one load: busy, then the page or the error view. A load that a newer one superseded is
    // dropped, whatever it brings.
    QCoro::Task<> run(std::function<QCoro::Task<Json>()> request);
    void render();
    void retry();
    virtual QWidget *page() = 0;
    virtual QCoro::Task<> reload() = 0;

    Services &m_services;
    Json m_data = Json::object();

private:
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

protected:
    QWidget *page() override;
    QCoro::Task<> reload() override;
    void resizeEvent(QResizeEvent *event) override;

private:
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
    // Whether a material is at or below its minimum stock.
    static bool isLow(const Json &row);

protected:
    QWidget *page() override;
    QCoro::Task<> reload() override;

private:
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
    QCoro::Task<> show(Json row);
    void closePanel();
    const std::optional<Json> &selected() const { return m_selected; }
    const std::optional<Json> &detail() const { return m_detail; }

protected:
    QWidget *page() override;
    QCoro::Task<> reload() override;

private:
    QWidget *panel();

    QDate m_from;
    QDate m_to;
    QString m_search;
    int m_page = 1;
    std::optional<Json> m_selected;
    std::optional<Json> m_detail;
    LoadRunner m_detailLoads{this};
};

} // namespace orv
