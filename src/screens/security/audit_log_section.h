#pragma once

#include "api/json.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace orv {

struct KitEnv;
class OrvApi;
struct Services;

// What the signed-in user may do with the audit log (from the capabilities).
struct AuditAccess
{
    // The scope is "all" or "own".
    bool view = false;
    // "all", "own" or empty.
    QString scope;
    bool exportAllowed = false;
    // The server has the security feature: its export report is "audit", else the older "admin_audit".
    bool securityOn = false;
    // The action areas the filter offers (`PackCaps::auditAreaOn`); none given: every area.
    std::optional<QStringList> areas;
};

// The settings section "audit": the server's audit trail as a paged, searchable list with a period,
// a filter by action group and, for users who may, an export. Masked values are flagged.
class AuditLogSection final : public QWidget
{
    Q_OBJECT
public:
    AuditLogSection(OrvApi &api, const KitEnv &env, AuditAccess access, QWidget *parent = nullptr);

private:
    AuditAccess m_access;
};

// The scope the banner follows: the answer's meta "scope" when it is a text, else the access's (also
// before the first answer, `meta` null).
QString auditScopeOf(const AuditAccess &access, const Json *meta);

// The section as the settings screen places it: reads the access from the session's capabilities.
QWidget *makeAuditLogSection(Services &services, QWidget *parent = nullptr);

} // namespace orv
