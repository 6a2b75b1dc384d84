#pragma once

#include "api/ordered_map.h"
#include "api/models/status_enums.h"
#include "screens/dashboard/dash_data.h"
#include "widgets/export/export_runner.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace orv {

class BankAlertBanner;
class OrvApi;

// What the dashboard page can do beyond drawing: open a section with a one-shot filter, open the
// money form, reload, read the bank balance alerts (set only where the bank section is enabled) and
// export the recent records.
struct DashLinks
{
    std::function<void(const QString &section, std::optional<OrderedMap<QString>> filter)> open;
    // Opens the money form in one direction; only the directions in `newMoneyDirections` are offered.
    std::function<void(Direction direction)> newMoney;
    std::vector<Direction> newMoneyDirections;
    std::function<void()> reload;
    // The pending-handovers tile; without it the tile opens the cash book.
    std::function<void()> openHandovers;
    OrvApi *bankAlerts = nullptr;
    ExportEnv exports{};
};

// The dashboard page of one bundle: header, bank alerts, card rows, ageing, tiles, flow and tasks, overdue orders
// and recent records. It keeps no state of its own; its blocks are laid out again whenever the width
// crosses one of the page's thresholds (900, 980 and 1500 px).
class DashPage final : public QWidget
{
    Q_OBJECT
public:
    DashPage(std::shared_ptr<const DashData> data, DashLinks links, QDate today, QWidget *parent = nullptr);
    ~DashPage() override;

    const DashData &data() const { return *m_data; }
    // The width the blocks were laid out for.
    int laidOutFor() const { return m_layoutWidth; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild(int width);
    QWidget *buildBody(int width);

    std::shared_ptr<const DashData> m_data;
    DashLinks m_links;
    QDate m_today;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    // Made once per page, so that laying the blocks out again does not read the alerts again.
    BankAlertBanner *m_bankAlerts = nullptr;
    int m_layoutWidth = -1;
    int m_layoutKey = -1;
};

} // namespace orv
