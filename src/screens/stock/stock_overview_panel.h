#pragma once

#include "api/models/warehouse.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace orv {

struct Services;

// The collapsible warehouse summary over the stock list: the stock value and what was issued today,
// this month and this year; expanded, a period's movement figures, the issues per order and the
// latest material requests with their detail. Only the newest load is shown; an error answer is an
// error, never zeros or "no requests".
class StockOverviewPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit StockOverviewPanel(Services &services, QWidget *parent = nullptr);
    ~StockOverviewPanel() override;

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void preset(const QString &which);
    void setRange(std::optional<QDate> from, std::optional<QDate> to);
    QCoro::Task<> load();
    QCoro::Task<> showRequest(qint64 id);

    const std::optional<StockOverview> &overview() const { return m_overview; }
    const std::vector<MaterialRequestRow> &requests() const { return m_requests; }
    bool hasError() const { return m_error; }
    bool requestsFailed() const { return m_requestsFailed; }

private:
    void rebuild();
    QWidget *requestRow(const MaterialRequestRow &request);
    void pickDate(bool from);

    Services &m_services;
    std::optional<QDate> m_from;
    std::optional<QDate> m_to;
    std::optional<StockOverview> m_overview;
    std::vector<MaterialRequestRow> m_requests;
    bool m_loading = false;
    bool m_error = false;
    bool m_requestsFailed = false;
    bool m_expanded = false;
    LoadRunner m_loads{this};
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
};

} // namespace orv
