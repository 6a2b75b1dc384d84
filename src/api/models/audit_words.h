#pragma once

#include "api/json.h"

#include <QString>

#include <vector>

namespace orv {

struct AuditLogRow;

// How an audit row reads, on the audit screen and in every file exported from it alike.

// The audit row's details as one line: the non-empty entries "key: value" joined by " · "; a map value
// shows its own non-empty entries joined by ", ", a list its elements joined by ", ". A key reads as
// the text of "f2g.audit.key." + the key when the tables have it; an amount under a money key (an
// amount, a sum, what a till counted or expected, a difference) is written as an amount, a day, month
// or moment as the reader writes it (on the firm's clock), yes or no as a word, and a code value the
// tables name ("f2g.audit.value.<key>.<value>", a method, a role, an event) by its name.
QString auditDetails(const Json &details);
// One entry of the details line as it reads ("Amount: 1 250 000,00"), and whether it is text a person
// typed (a comment, a reason, a note, a description, a purpose), which may give way, rather than a fact
// (an amount, a name, a day, a number), which is read whole. In the details line's order: the amounts,
// the other facts, the free text last.
struct AuditDetail
{
    QString text;
    bool freeText = false;
};
std::vector<AuditDetail> auditDetailEntries(const Json &details);
// The server's label, else the text of "f2g.audit.action." + the code when the tables have it, else the
// code itself.
QString auditActionLabel(const AuditLogRow &row);
// The audit row's object: the text of "f2g.audit.entity." + its type (else the type), then what it is
// known by: the names its details' "object" gives (an approval by its subject, else by its kind in
// words), else the number its details give, else " #" and its id when it has one; "—" without a type.
QString auditObject(const AuditLogRow &row);

} // namespace orv
