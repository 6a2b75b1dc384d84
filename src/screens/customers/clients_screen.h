#pragma once

#include "api/models/clients.h"
#include "screens/customers/customer_buttons.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace orv {

class ShellController;
struct Services;

// The register of every customer of the firm with its trading figures: type tabs and segment chips
// with their counts, the summary tiles of the server's totals, and the list that opens a customer's
// debt card. New customers are registered from here.
class ClientsScreen final : public QWidget
{
    Q_OBJECT
public:
    // Below this window width two columns merge and the manager column goes.
    static constexpr int kWideWindow = 1600;

    ClientsScreen(Services &services, ShellController *shell, CustomerButtons buttons = {},
                  QWidget *parent = nullptr);
    ~ClientsScreen() override;

    DataListPage<ClientRow> *list() const { return m_list; }
    DataListController &controller() { return m_controller; }
    const ClientCounts &counts() const { return m_counts; }
    const QString &typeFilter() const { return m_type; }
    const QString &segmentFilter() const { return m_segment; }
    const std::optional<qint64> &dueWithin() const { return m_within; }
    // The due-within days the screen works with now: chosen, else the server's, else 7.
    int dueWithinDays() const;
    bool isNarrow() const;

    void setTypeFilter(const QString &type);
    void setSegmentFilter(const QString &segment);
    void toggleSegment(const QString &segment);
    void setWithin(int days);
    void openCustomer(qint64 id, const QString &name);
    void addCustomer();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<Paged<ClientRow>> load(ListQuery query);
    std::vector<Col<ClientRow>> columns(const DataListPage<ClientRow>::PageRef &page) const;
    QWidget *summary(const Paged<ClientRow> *page);
    void fillSummary();
    void rebuildHeaderActions();
    void onShell();
    QCoro::Task<> runOpen(qint64 id, QString name);
    QCoro::Task<> runAdd();

    Services &m_services;
    QPointer<ShellController> m_shell;
    CustomerButtons m_buttons;
    QDate m_today;
    DataListController m_controller;
    DataListPage<ClientRow> *m_list = nullptr;
    ClientCounts m_counts;
    QString m_type;
    QString m_segment;
    std::optional<qint64> m_within;
    QWidget *m_actions = nullptr;
    QPointer<QWidget> m_summarySlot;
    bool m_narrowShown = false;
};

} // namespace orv
