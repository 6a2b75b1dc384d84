#pragma once

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class QVBoxLayout;

namespace orv {

class PageHeader;
class SegmentTabsBase;
struct Services;

// The referral section: a frame of four tabs (rewards, referrals under review, policies and customer
// notifications). The frame loads nothing itself; the chosen tab's view does, afresh each time it is
// chosen. The policy tab is offered only to users who may manage policies (or when the server sent no
// features); the notifications keep index 3 either way.
class ReferralScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit ReferralScreen(Services &services, QWidget *parent = nullptr);
    ~ReferralScreen() override;

    int selectedTab() const { return m_selected; }
    // Stores the index and shows its view (any index but 1, 2 and 3 shows the rewards).
    void chooseTab(int index);
    // The view of the selected index.
    QWidget *tabView() const { return m_view; }
    SegmentTabsBase *switcher() const;
    // (index, label) as the switcher lists them.
    const std::vector<std::pair<int, QString>> &offeredTabs() const { return m_offered; }

private:
    void rebuildSwitcher();
    void showView();

    Services &m_services;
    int m_selected = 0;
    std::vector<std::pair<int, QString>> m_offered;
    QVBoxLayout *m_column;
    PageHeader *m_header = nullptr;
    QPointer<QWidget> m_tabs;
    QPointer<QWidget> m_view;
    int m_viewIndex = -1;
};

} // namespace orv
