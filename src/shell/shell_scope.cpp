/*
 * Lets a widget find the controller or the action record of the screen around it through dynamic
 * properties on its ancestors, and runs the callbacks stored in such a record.
 */
#include "shell/shell_scope.h"

#include "l10n/tr.h"
#include "shell/shell_controller.h"
#include "widgets/toast.h"

#include <QVariant>
#include <QWidget>

namespace orv {

namespace {

constexpr char kControllerProperty[] = "orv_shell_controller";
constexpr char kActionsProperty[] = "orv_section_actions";

template<class T> T *nearest(const QWidget *context, const char *property)
{
    // The walk starts at the widget itself, so a host finds its own entry. The nearest ancestor
    // with the property wins, even if it holds a null pointer.
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        const QVariant v = w->property(property);
        if (v.isValid())
            return static_cast<T *>(v.value<void *>());
    }
    return nullptr;
}

} // namespace

void SectionAction::set(QObject *owner, std::function<void()> callback)
{
    m_owner = owner;
    m_callback = std::move(callback);
}

void SectionAction::clear()
{
    m_owner = nullptr;
    m_callback = nullptr;
}

bool SectionAction::operator()() const
{
    if (!isSet())
        return false;
    // A copy: the callback may assign a new one to this very slot.
    const auto callback = m_callback;
    callback();
    return true;
}

void ShellScope::install(QWidget *host, ShellController *controller)
{
    // Only the bare pointer is stored: the host does not own the controller, which must live as
    // long as lookups can reach it. The void pointer must be cast back to the same type, so each
    // property name goes with one type.
    host->setProperty(kControllerProperty, QVariant::fromValue(static_cast<void *>(controller)));
}

ShellController *ShellScope::maybeOf(const QWidget *context)
{
    return nearest<ShellController>(context, kControllerProperty);
}

void SectionActionsScope::install(QWidget *host, SectionActions *actions)
{
    host->setProperty(kActionsProperty, QVariant::fromValue(static_cast<void *>(actions)));
}

SectionActions *SectionActionsScope::maybeOf(const QWidget *context)
{
    return nearest<SectionActions>(context, kActionsProperty);
}

void showApprovalSent(QWidget *context, const PendingApproval &pending)
{
    if (ShellController *shell = ShellScope::maybeOf(context)) {
        shell->approvalSent(pending);
        return;
    }
    Toast::show(context, orv::tr("appr.sent.toast"), Tone::Info, Toast::kErrorDuration);
}

} // namespace orv
