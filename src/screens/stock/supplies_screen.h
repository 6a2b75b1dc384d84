#pragma once

#include "api/models/supplies.h"
#include "widgets/list/data_list_page.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace orv {

class SupplyPricePanel;
struct Services;

// The supplies awaiting a price or priced, in the paged list, with the pricing panel of the tapped
// supply beside the list.
class SuppliesScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit SuppliesScreen(Services &services, QWidget *parent = nullptr);
    ~SuppliesScreen() override;

    const QString &status() const { return m_status; }
    SupplyPricePanel *panel() const;
    DataListController &controller() { return m_controller; }
    void setStatus(const QString &status);
    void select(const std::optional<Supply> &supply);
    // A supply was priced (its new status): the toast and the reload; its panel, when still open, closes.
    // A panel closed during the save leaves another supply's panel open.
    void onSaved(const QString &status, qint64 supplyId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::vector<Col<Supply>> columns() const;
    void placePanel();
    void refreshColumns();

    Services &m_services;
    QString m_status = QStringLiteral("received");
    DataListController m_controller;
    DataListPage<Supply> *m_list = nullptr;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    QPointer<SupplyPricePanel> m_panel;
    std::optional<Supply> m_selected;
    QWidget *m_tabs = nullptr;
};

} // namespace orv
