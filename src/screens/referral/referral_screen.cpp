#include "screens/referral/referral_screen.h"

#include "api/models/capabilities.h"
#include "l10n/tr.h"
#include "screens/notifications/notify_tab.h"
#include "screens/referral/policy_tab.h"
#include "screens/referral/referral_rules.h"
#include "screens/referral/referrals_tab.h"
#include "screens/referral/rewards_tab.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "widgets/page_header.h"
#include "widgets/segment_tabs.h"

#include <QAbstractButton>
#include <QVBoxLayout>

namespace orv {

namespace {

ReferralGates screenGates(const Services &services)
{
    return ReferralGates::of(services.session ? services.session->caps() : Capabilities());
}

} // namespace

ReferralScreen::ReferralScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("referral"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(Space::kPage, Space::kXxl, Space::kPage, Space::kXxl);
    m_column->setSpacing(Space::kXl);
    rebuildSwitcher();
    showView();
    // A refresh of the capabilities may take the policy tab away or give it: the switcher follows, the
    // view shown stays until another tab is chosen.
    if (services.session)
        connect(services.session, &SessionController::changed, this, [this] {
            if (referralTabs(screenGates(m_services)) != m_offered)
                rebuildSwitcher();
        });
}

ReferralScreen::~ReferralScreen() = default;

SegmentTabsBase *ReferralScreen::switcher() const
{
    return qobject_cast<SegmentTabsBase *>(m_tabs.data());
}

void ReferralScreen::rebuildSwitcher()
{
    m_offered = referralTabs(screenGates(m_services));
    auto *tabs = new SegmentTabs<int>(m_offered, m_selected, [this](const int &index) { chooseTab(index); });
    tabs->setObjectName(QStringLiteral("ref-tabs"));
    // Keyed by the tab's fixed index, which does not move when the policy tab is not offered.
    for (int i = 0; i < tabs->count(); ++i)
        tabs->segment(i)->setObjectName(QStringLiteral("ref-tab-%1").arg(m_offered[std::size_t(i)].first));
    auto *header = new PageHeader(orv::tr("ref.title"), orv::tr("ref.subtitle"), {tabs});
    header->setObjectName(QStringLiteral("ref-header"));
    if (m_header) {
        // The layout hands back the item it held for the old header: ours to delete.
        delete m_column->replaceWidget(m_header, header);
        m_header->hide();
        m_header->deleteLater();
    } else {
        m_column->insertWidget(0, header);
    }
    m_header = header;
    m_tabs = tabs;
}

void ReferralScreen::chooseTab(int index)
{
    m_selected = index;
    if (auto *tabs = dynamic_cast<SegmentTabs<int> *>(m_tabs.data()))
        tabs->setSelected(index);
    showView();
}

void ReferralScreen::showView()
{
    const int shown = (m_selected >= ReferralsTab && m_selected <= NotifyTab) ? m_selected : int(RewardsTab);
    if (m_view && m_viewIndex == shown)
        return;
    QWidget *view = nullptr;
    switch (shown) {
    case ReferralsTab:
        view = new ReferralsTabView(m_services);
        break;
    case PolicyTab:
        view = new PolicyTabView(m_services);
        break;
    case NotifyTab:
        view = new NotifyTabView(m_services);
        break;
    default:
        view = new RewardsTabView(m_services);
        break;
    }
    if (m_view) {
        m_column->removeWidget(m_view);
        // The view left goes with all its state; a running load drops its answer.
        delete m_view.data();
    }
    m_view = view;
    m_viewIndex = shown;
    m_column->addWidget(view, 1);
}

} // namespace orv
