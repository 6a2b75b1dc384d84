/*
 * Answers yes-or-no and option questions about what the user's capabilities allow, so that callers
 * need not know section names, flag keys or permission strings. The functions keep no state and
 * work from the Capabilities passed in. Most section features go through subOn(), which lets a
 * named flag decide before the section's own switch; others ask a flag or a permission directly.
 * The audit functions build on each other and treat capabilities without a security section
 * differently from those that have one.
 */
#include "session/pack_caps.h"

#include "api/models/capabilities.h"

namespace orv::PackCaps {

namespace {

const QString kCapsOps = QStringLiteral("ops");
const QString kCapsReceivables = QStringLiteral("receivables");
const QString kCapsSecurity = QStringLiteral("security");

// Either the settings flag or the accounting permission is enough. The audit functions consult
// this only when there is no security section.
bool capsAdministrator(const Capabilities &caps)
{
    return caps.flag(QStringLiteral("settings"), QStringLiteral("admin")) ||
           caps.can(QStringLiteral("accounting.admin.manage"));
}

} // namespace

// A section counts as on when its own switch is off but at least one flag is true: enabled = false
// with handovers = true gives true. An absent section is off.
bool sectionOn(const Capabilities &caps, const QString &section)
{
    const Feature *f = caps.features.find(section);
    if (!f)
        return false;
    if (f->enabled)
        return true;
    for (const auto &entry : f->flags)
        if (entry.second)
            return true;
    return false;
}

bool subOn(const Capabilities &caps, const QString &section, const QString &key)
{
    const Feature *f = caps.features.find(section);
    if (!f || !sectionOn(caps, section))
        return false;
    // A flag that is present wins in both directions, so false turns the feature off in an enabled
    // section. Only a missing flag falls back to the switch: with enabled = false and just
    // handovers = true, handovers is on and attachments is off.
    if (const bool *named = f->flags.find(key))
        return *named;
    return f->enabled;
}

bool handoversOn(const Capabilities &caps)
{
    return subOn(caps, kCapsOps, QStringLiteral("handovers"));
}
bool accountableOn(const Capabilities &caps)
{
    return subOn(caps, kCapsOps, QStringLiteral("accountable"));
}
bool expenseTemplatesOn(const Capabilities &caps)
{
    return subOn(caps, kCapsOps, QStringLiteral("expense_templates"));
}
bool expenseTemplatesManage(const Capabilities &caps)
{
    return subOn(caps, kCapsOps, QStringLiteral("expense_templates_manage"));
}
bool attachmentsOn(const Capabilities &caps)
{
    return subOn(caps, kCapsOps, QStringLiteral("attachments"));
}
bool attachmentsUpload(const Capabilities &caps)
{
    return subOn(caps, kCapsOps, QStringLiteral("attachments_upload"));
}
// Looks at the permission alone; whether handovers are on at all is a separate question for
// handoversOn().
bool handoverCreate(const Capabilities &caps)
{
    return caps.can(QStringLiteral("accounting.handover.create"));
}
bool handoverAccept(const Capabilities &caps)
{
    return caps.flag(kCapsOps, QStringLiteral("handover_accept")) ||
           caps.can(QStringLiteral("accounting.handover.accept"));
}
QString handoverDebtPolicy(const Capabilities &caps)
{
    return caps.option(kCapsOps, QStringLiteral("handover_debt_policy"), QStringLiteral("on_accept"));
}

bool collectionsOn(const Capabilities &caps)
{
    return subOn(caps, kCapsReceivables, QStringLiteral("collections"));
}
bool financeReleaseOn(const Capabilities &caps)
{
    return subOn(caps, kCapsReceivables, QStringLiteral("finance_release"));
}
bool nettingOn(const Capabilities &caps)
{
    return subOn(caps, kCapsReceivables, QStringLiteral("netting"));
}
bool actsOn(const Capabilities &caps)
{
    return subOn(caps, kCapsReceivables, QStringLiteral("acts"));
}
bool installmentsOn(const Capabilities &caps)
{
    return subOn(caps, kCapsReceivables, QStringLiteral("installments"));
}
// Goes through subOn(), so without a can_manage flag an enabled section grants managing.
bool receivablesManage(const Capabilities &caps)
{
    return subOn(caps, kCapsReceivables, QStringLiteral("can_manage"));
}
bool releaseException(const Capabilities &caps)
{
    return caps.flag(kCapsReceivables, QStringLiteral("release_exception"));
}
bool managementReportOn(const Capabilities &caps)
{
    return caps.flag(QStringLiteral("reports"), QStringLiteral("management"));
}

// Presence is what counts here, not the enabled switch: a security section that is switched off
// still gives true, and so still shuts out the administrator fallbacks below.
bool securityOn(const Capabilities &caps)
{
    return caps.features.contains(kCapsSecurity);
}
bool totpRequired(const Capabilities &caps)
{
    return caps.flag(kCapsSecurity, QStringLiteral("totp_required"));
}
bool totpEnabled(const Capabilities &caps)
{
    return caps.flag(kCapsSecurity, QStringLiteral("totp_enabled"));
}

QString auditScope(const Capabilities &caps)
{
    QString fallback;
    // Without a security section nothing states an audit scope, so an administrator gets all. With
    // the section present the fallback stays empty, and being an administrator adds nothing.
    if (!securityOn(caps) && capsAdministrator(caps))
        fallback = QStringLiteral("all");
    return caps.option(kCapsSecurity, QStringLiteral("audit"), fallback);
}

// Any scope other than these two, the empty fallback included, means no access to the audit.
bool auditView(const Capabilities &caps)
{
    const QString scope = auditScope(caps);
    return scope == QLatin1String("all") || scope == QLatin1String("own");
}

bool auditExport(const Capabilities &caps)
{
    // An explicit grant is tested first and holds with or without a security section. Failing
    // that, a present section means no, and only without one does the administrator check decide.
    if (caps.flag(kCapsSecurity, QStringLiteral("audit_export")) ||
        caps.can(QStringLiteral("audit.log.export")))
        return true;
    if (securityOn(caps))
        return false;
    return capsAdministrator(caps);
}

// The scope all opens every area, even one whose feature is off. Under any other scope an area
// follows the features it reports on; this does not test whether the audit may be viewed, which is
// auditView()'s part.
bool auditAreaOn(const Capabilities &caps, const QString &area)
{
    if (auditScope(caps) == QLatin1String("all"))
        return true;
    if (area == u"money")
        return caps.enabled(QStringLiteral("money"));
    // Cash movements come from several features, so one of the three being on is enough.
    if (area == u"cash")
        return caps.enabled(QStringLiteral("cashbox")) || handoversOn(caps) || accountableOn(caps);
    if (area == u"bank")
        return caps.readsBank();
    if (area == u"expense")
        return caps.enabled(QStringLiteral("expenses"));
    if (area == u"payroll")
        return caps.enabled(QStringLiteral("payroll"));
    if (area == u"approval")
        return caps.enabled(QStringLiteral("approvals"));
    if (area == u"period")
        return caps.enabled(QStringLiteral("period_close"));
    // An area not named above is tied to no feature and stays on, so a new area that depends on
    // one needs its own case.
    return true;
}

bool salaryApprove(const Capabilities &caps)
{
    return caps.can(QStringLiteral("salaries.salary.approve"));
}

} // namespace orv::PackCaps
