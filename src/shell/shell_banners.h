#pragma once

#include "api/json.h"
#include "widgets/info_banner.h"

#include <QPointer>
#include <QWidget>

namespace orv {

class PendingApproval;
class ShellController;

// The texts of the shell's two banners, apart from their widgets.
namespace ShellBanners {

// "kind label — «subject»", either part alone, or "#" + id when both are empty.
QString approvalDescription(const Json &approval, qint64 id);
QString approvalSentText(const PendingApproval &pending);
QString contractText(const QString &serverVersion);

} // namespace ShellBanners

// Warns that the server speaks an older API contract than the client ("contract-banner").
class ContractBanner final : public InfoBanner
{
    Q_OBJECT
public:
    explicit ContractBanner(const QString &serverVersion, QWidget *parent = nullptr);
};

// Reports that a command went to a second person's approval ("approval-sent-banner"), with "open"
// (the approvals section on that request) and a close button.
class ApprovalSentBanner final : public InfoBanner
{
    Q_OBJECT
public:
    ApprovalSentBanner(ShellController *shell, const PendingApproval &pending, QWidget *parent = nullptr);
    // A newer report replaces the text and the request that "open" goes to.
    void setPending(const PendingApproval &pending);
    qint64 approvalId() const { return m_id; }

private:
    QPointer<ShellController> m_shell;
    qint64 m_id = 0;
};

} // namespace orv
