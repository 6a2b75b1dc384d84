#pragma once

#include <QString>

namespace orv {

struct Capabilities;

// The switches of the receivables and operations pack, read from the capabilities the session keeps.
// Every accessor is a pure function of the value it is given and is asked anew on each build, so a
// refreshed answer of the server shows at the next rebuild without any other notice.
namespace PackCaps {

bool handoversOn(const Capabilities &caps);
bool accountableOn(const Capabilities &caps);
bool expenseTemplatesOn(const Capabilities &caps);
bool expenseTemplatesManage(const Capabilities &caps);
bool attachmentsOn(const Capabilities &caps);
bool attachmentsUpload(const Capabilities &caps);
bool handoverCreate(const Capabilities &caps);
// The section flag grants acceptance; without it the permission does.
bool handoverAccept(const Capabilities &caps);
// "on_accept" unless the server names another policy.
QString handoverDebtPolicy(const Capabilities &caps);

bool collectionsOn(const Capabilities &caps);
bool financeReleaseOn(const Capabilities &caps);
bool nettingOn(const Capabilities &caps);
bool actsOn(const Capabilities &caps);
bool installmentsOn(const Capabilities &caps);
bool receivablesManage(const Capabilities &caps);
bool releaseException(const Capabilities &caps);
// Read from the flag alone, even when the reports feature itself is switched off.
bool managementReportOn(const Capabilities &caps);

// On whenever the server sends a security section, whatever its enabled value.
bool securityOn(const Capabilities &caps);
bool totpRequired(const Capabilities &caps);
bool totpEnabled(const Capabilities &caps);
// "all", "own" or empty. Servers without a security section let administrators see everything.
QString auditScope(const Capabilities &caps);
bool auditView(const Capabilities &caps);
bool auditExport(const Capabilities &caps);
// An area of the audit trail ("money", "cash", "bank", ...) is offered as a filter when the user reads
// everyone's actions, or could have acted there: a cashier's own trail holds no bank action.
bool auditAreaOn(const Capabilities &caps, const QString &area);
bool salaryApprove(const Capabilities &caps);

// A section counts as on when it is enabled, or disabled with at least one true flag.
bool sectionOn(const Capabilities &caps, const QString &section);
// A named flag of a section that is on decides; an unnamed one takes the section's enabled value.
bool subOn(const Capabilities &caps, const QString &section, const QString &key);

} // namespace PackCaps
} // namespace orv
