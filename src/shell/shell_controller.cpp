/*
 * Holds the state shared by the shell and its sections and announces changes through three
 * signals. Each setter stores its value before it emits, so a directly connected slot already
 * reads the new state. A sent approval passes through setLastSent first and then starts the reload
 * that a living owner has registered.
 */
#include "shell/shell_controller.h"

#include "platform/spawn.h"

namespace orv {

ShellController::ShellController(bool wide, QObject *parent)
    : QObject(parent)
    , m_wide(wide)
{}

ShellController::~ShellController() = default;

void ShellController::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    Q_EMIT changed();
}

bool ShellController::toggleMenu()
{
    m_wide = !m_wide;
    Q_EMIT changed();
    return m_wide;
}

void ShellController::open(const QString &id, std::optional<ShellFilter> filter)
{
    // The filter is stored before changed() because a slot may take it during the emit. Opening
    // without a filter leaves an earlier one waiting.
    if (filter)
        m_filters.insert(id, std::move(*filter));
    m_section = id;
    Q_EMIT changed();
}

void ShellController::keepFilter(const QString &id, ShellFilter filter)
{
    m_filters.insert(id, std::move(filter));
}

std::optional<ShellFilter> ShellController::takeFilter(const QString &id)
{
    const auto it = m_filters.find(id);
    if (it == m_filters.end())
        return std::nullopt;
    // The value is moved out before erase invalidates the iterator; a second take finds nothing.
    ShellFilter filter = std::move(it.value());
    m_filters.erase(it);
    return filter;
}

bool ShellController::hasFilter(const QString &id) const
{
    return m_filters.contains(id);
}

void ShellController::setTrail(const QString &id, QStringList titles)
{
    m_trails.insert(id, std::move(titles));
    Q_EMIT changed();
}

void ShellController::setApprovals(std::optional<ApprovalsSummary> summary)
{
    m_approvals = std::move(summary);
    Q_EMIT approvalsUpdated();
}

void ShellController::setLastSent(std::optional<PendingApproval> pending)
{
    // Clearing an empty report stays silent, so openApproval can clear without checking.
    if (!pending && !m_lastSent)
        return;
    m_lastSent = std::move(pending);
    Q_EMIT lastSentChanged();
}

void ShellController::setReloadApprovals(QObject *owner, ApprovalsReload reload)
{
    m_reloadOwner = owner;
    m_reload = std::move(reload);
}

void ShellController::clearReloadApprovals(const QObject *owner)
{
    // If a new screen registers before the old one cleans up, the old one's call no longer matches
    // and the new reload survives.
    if (m_reloadOwner != owner)
        return;
    m_reloadOwner = nullptr;
    m_reload = nullptr;
}

bool ShellController::hasReloadApprovals() const
{
    // A screen that went without clearing its reload must not be called.
    return m_reload && m_reloadOwner;
}

std::optional<QCoro::Task<>> ShellController::approvalsChanged()
{
    if (!hasReloadApprovals())
        return std::nullopt;
    return m_reload();
}

void ShellController::approvalSent(PendingApproval pending)
{
    setLastSent(std::move(pending));
    if (auto reload = approvalsChanged())
        spawn(std::move(*reload), "approvals reload");
}

void ShellController::openApproval(qint64 id)
{
    // For id 42 the report is cleared first, then the section opens with "open" set to "42" and
    // "tab" to "mine".
    setLastSent(std::nullopt);
    open(QStringLiteral("approvals"), ShellFilter{{QStringLiteral("open"), QString::number(id)},
                                                  {QStringLiteral("tab"), QStringLiteral("mine")}});
}

} // namespace orv
