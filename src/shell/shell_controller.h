#pragma once

#include "api/api_error.h"
#include "api/models/approvals.h"
#include "api/ordered_map.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orv {

// A one-shot filter one screen leaves for another section ("open", "q", "tab", "name", ...).
using ShellFilter = OrderedMap<QString>;

// A section's own screen that can say how to come back to what it shows (its list's search, filters and
// period, the record open over it) as the filter the section is opened with. The shell is built again
// on a change of language; this is how the user stays where they were.
class SectionResume
{
public:
    virtual ~SectionResume() = default;
    virtual std::optional<ShellFilter> resumeFilter() const = 0;
};

// Which section the shell shows, and the little state that sections, the shell frame and the root
// view share. The root view makes one per process and keeps it across lock and unlock; the shell
// screen (rebuilt after every unlock) only reads and drives it.
//
// changed() is emitted synchronously by open (also when the section is already the visible one),
// setTrail, a change of wide and toggleMenu. The approvals summary and the last approval report are
// separate notifiers (approvalsUpdated, lastSentChanged), so their listeners rebuild alone.
class ShellController final : public QObject
{
    Q_OBJECT
public:
    explicit ShellController(bool wide, QObject *parent = nullptr);
    ~ShellController() override;

    const QString &section() const { return m_section; }

    bool wide() const { return m_wide; }
    // Notifies only when the value changes.
    void setWide(bool wide);
    // Always notifies; returns the new value.
    bool toggleMenu();

    // Stores `filter` for `id` (replacing an earlier one) when given, makes `id` the visible section
    // and notifies. Ids outside the navigation table are stored as well.
    void open(const QString &id, std::optional<ShellFilter> filter = std::nullopt);
    // Removes and returns the filter waiting for `id`.
    std::optional<ShellFilter> takeFilter(const QString &id);
    bool hasFilter(const QString &id) const;
    // Stores `filter` for `id` without notifying: the section's next screen takes it when it is built
    // (a rebuilt shell resuming where the user was).
    void keepFilter(const QString &id, ShellFilter filter);

    // Titles of the pages stacked on a section's own screen, bottom first.
    QStringList trail(const QString &id) const { return m_trails.value(id); }
    void setTrail(const QString &id, QStringList titles);

    const std::optional<ApprovalsSummary> &approvals() const { return m_approvals; }
    // Notifies approvalsUpdated on every call.
    void setApprovals(std::optional<ApprovalsSummary> summary);

    // While set, the shell shows the approval-sent banner.
    const std::optional<PendingApproval> &lastSent() const { return m_lastSent; }
    // Notifies lastSentChanged on every call that sets a report, and when a report is cleared.
    void setLastSent(std::optional<PendingApproval> pending);

    // The living shell screen's reload of the approvals summary. `owner` is the screen: its reload is
    // removed when it goes, and clearReloadApprovals removes it only while it is still that screen's.
    using ApprovalsReload = std::function<QCoro::Task<>()>;
    void setReloadApprovals(QObject *owner, ApprovalsReload reload);
    void clearReloadApprovals(const QObject *owner);
    bool hasReloadApprovals() const;

    // Screens call this after they changed approvals: starts the shell's reload and returns it, or
    // none (and nothing happens) while no shell screen is mounted.
    std::optional<QCoro::Task<>> approvalsChanged();
    // A command went to a second person: shows the banner and reloads the summary, unawaited.
    void approvalSent(PendingApproval pending);
    // The banner's "open": hides it and opens the approvals section on that request in "mine".
    void openApproval(qint64 id);

Q_SIGNALS:
    void changed();
    void approvalsUpdated();
    void lastSentChanged();

private:
    QString m_section = QStringLiteral("dashboard");
    bool m_wide;
    QHash<QString, ShellFilter> m_filters;
    QHash<QString, QStringList> m_trails;
    std::optional<ApprovalsSummary> m_approvals;
    std::optional<PendingApproval> m_lastSent;
    QPointer<QObject> m_reloadOwner;
    ApprovalsReload m_reload;
};

} // namespace orv
