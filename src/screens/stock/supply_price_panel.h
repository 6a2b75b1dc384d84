#pragma once

#include "screens/stock/supply_rules.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace orv {

class Btn;
class InfoBanner;
class KeyedWrite;
class PlainLabel;
struct Services;

// The side panel in which one supply is priced: per line a net unit price or a gross total and the
// freight, the figures following the typing, the totals, and the save. Read-only, with a banner that
// says why, when the supply cannot be priced here. The save goes through the keyed-write piece: one
// send at a time, and its outcome reaches the screen (`onSaved`, or the failure as the page's toast)
// also when the panel was closed while it was on its way.
class SupplyPricePanel final : public QWidget
{
    Q_OBJECT
public:
    SupplyPricePanel(Services &services, Supply supply, std::function<void()> onClose,
                     std::function<void(QString status)> onSaved, QWidget *parent = nullptr);
    ~SupplyPricePanel() override;

    const SupplyPricing &pricing() const { return m_pricing; }
    bool isSaving() const;
    QCoro::Task<> save();

private:
    void edited();
    void redraw();
    QWidget *lineCard(std::size_t index, bool editable);
    QLineEdit *numberInput(const QString &key, const QString &text, std::function<void(const QString &)> onEdit);

    Services &m_services;
    SupplyPricing m_pricing;
    std::function<void()> m_onClose;
    std::function<void(QString)> m_onSaved;
    KeyedWrite *m_write;
    std::optional<QString> m_error;
    struct LineFigures
    {
        PlainLabel *vat = nullptr;
        PlainLabel *cost = nullptr;
        PlainLabel *sale = nullptr;
        QLineEdit *price = nullptr;
        QLineEdit *total = nullptr;
    };
    std::vector<LineFigures> m_figures;
    PlainLabel *m_sumVat = nullptr;
    PlainLabel *m_sumCost = nullptr;
    PlainLabel *m_sumFreight = nullptr;
    PlainLabel *m_sumSale = nullptr;
    InfoBanner *m_errorBanner = nullptr;
    Btn *m_save = nullptr;
    Btn *m_close = nullptr;
};

} // namespace orv
