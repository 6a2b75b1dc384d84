#pragma once

#include "api/json.h"

#include <QString>

namespace orv {

class ApiError;
struct AuditLogRow;

// The text a security screen shows for a refusal.
QString securityErrorText(const ApiError &error);

// The audit row's details as one line: the non-empty entries "key: value" joined by " · "; a map value
// shows its own non-empty entries joined by ", ", a list its elements joined by ", ". A key reads as
// the text of "f2g.audit.key." + the key when the tables have it; an amount under a money key is
// written as an amount, and a text value the tables name ("f2g.audit.value.<key>.<value>") by its name.
QString auditDetails(const Json &details);
// The server's label, else the text of "f2g.audit.action." + the code when the tables have it, else the
// code itself.
QString auditActionLabel(const AuditLogRow &row);
// The audit row's object: the text of "f2g.audit.entity." + its type (else the type), then " #" and
// its id when it has one; "—" without a type.
QString auditObject(const AuditLogRow &row);

} // namespace orv
