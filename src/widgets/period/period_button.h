#pragma once

#include "widgets/kit_button.h"
#include "widgets/period/period.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace orv {

class ChoiceMenu;
struct ChoiceItem;

struct PeriodButtonArgs
{
    // Receives the newly chosen period; the owner then shows it with setPeriod.
    std::function<void(const Period &)> onChanged{};
    // Adds "All time" to the default presets.
    bool offerAll = false;
    // Replaces the default presets.
    std::optional<std::vector<PeriodPreset>> presets{};
};

// The outlined button that shows the current period (calendar icon, label, arrow) and opens the menu of
// presets, each with its range, then a divider and the free range dialog. It holds no period of its
// own beyond the one it shows: the owner keeps the period and calls setPeriod after onChanged.
class PeriodButton final : public KitButton
{
    Q_OBJECT
public:
    PeriodButton(Period period, QDate reference, PeriodButtonArgs args = {}, QWidget *parent = nullptr);

    static constexpr int kHeight = 40;

    const Period &period() const { return m_period; }
    void setPeriod(const Period &period);
    const QDate &reference() const { return m_reference; }
    void setReference(const QDate &reference);
    std::vector<PeriodPreset> presets() const;

    // The menu's lines as it shows them: the presets, a divider, the free range.
    std::vector<ChoiceItem> menuItems() const;
    // The open menu, or null.
    ChoiceMenu *menu() const;
    void openMenu();
    // Runs the range dialog and reports a chosen range.
    QCoro::Task<> pickCustom();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void chosen(int index);

    Period m_period;
    QDate m_reference;
    PeriodButtonArgs m_args;
    QPointer<ChoiceMenu> m_menu;
};

} // namespace orv
