#pragma once

#include "api/json.h"
#include "api/models/warehouse.h"
#include "screens/stock/wh_format.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;

namespace orv {

class FlowLayout;
class WhDashboardTab;
class WhOrdersTab;
class WhProductsTab;
struct Services;

// The warehouse's read-only reports: the three analytics tabs, the movement journal and seven
// reports the server computes, one generic table for those. Only the newest load is shown, so one
// tab's rows never stand under another tab.
class WarehouseReportsScreen final : public QWidget
{
    Q_OBJECT
public:
    static const QStringList &tabs();

    explicit WarehouseReportsScreen(Services &services, QWidget *parent = nullptr);
    ~WarehouseReportsScreen() override;

    const QString &tab() const { return m_tab; }
    void setTab(const QString &tab);
    void setPeriod(int year, std::optional<int> month);
    void setGroup(const QString &group);
    void setDirection(const QString &direction);
    void setCategory(std::optional<QString> category);
    void commitSearch(const QString &text);
    void step(int delta);
    QCoro::Task<> load();
    QCoro::Task<> loadCategories();

    const wh::Period &period() const { return m_period; }
    const std::vector<Json> &rows() const { return m_rows; }
    const WhPageMeta &meta() const { return m_meta; }
    // The chosen month's sums over the journal; none for a whole year or when they could not be read.
    const std::optional<WhLedgerRow> &movementTotals() const { return m_movementTotals; }
    bool isLoading() const { return m_loading; }
    bool hasError() const { return bool(m_failure); }
    int pageNumber() const { return m_page; }
    QWidget *hosted() const { return m_hosted; }

private:
    bool analytics() const;
    void render();
    void syncFilters();
    QWidget *content();
    QWidget *reportTable();

    Services &m_services;
    QString m_tab = QStringLiteral("dashboard");
    wh::Period m_period;
    QString m_group = QStringLiteral("month");
    std::optional<QString> m_category;
    std::vector<WhCategory> m_categories;
    QString m_direction;
    QString m_search;
    int m_page = 1;
    std::vector<Json> m_rows;
    Json m_totals = Json::object();
    WhPageMeta m_meta;
    std::optional<WhLedgerRow> m_movementTotals;
    bool m_loading = true;
    std::exception_ptr m_failure;
    LoadRunner m_loads{this};

    QWidget *m_chips = nullptr;
    FlowLayout *m_chipsLayout = nullptr;
    QComboBox *m_year = nullptr;
    QComboBox *m_month = nullptr;
    QComboBox *m_dir = nullptr;
    QComboBox *m_cat = nullptr;
    QComboBox *m_groupBox = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_bodyContent = nullptr;
    QPointer<QWidget> m_hosted;
    QString m_hostedTab;
};

} // namespace orv
