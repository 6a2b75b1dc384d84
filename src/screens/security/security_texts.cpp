#include "screens/security/security_texts.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/models/security_records.h"
#include "l10n/tr.h"
#include "widgets/error_text.h"

#include <QStringList>

namespace orv {

QString securityErrorText(const ApiError &error)
{
    return errorDisplayText(error);
}

namespace {

bool auditEmpty(const Json &v)
{
    return v.is_null() || (v.is_string() && v.get_ref<const std::string &>().empty()) ||
           (v.is_object() && v.empty()) || (v.is_array() && v.empty());
}

QString auditValue(const Json &v);

QString auditEntries(const Json &map, const QString &separator)
{
    QStringList parts;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (auditEmpty(it.value()))
            continue;
        parts << QString::fromStdString(it.key()) + QStringLiteral(": ") + auditValue(it.value());
    }
    return parts.join(separator);
}

QString auditValue(const Json &v)
{
    if (v.is_object())
        return auditEntries(v, QStringLiteral(", "));
    if (v.is_array()) {
        QStringList parts;
        for (const Json &e : v)
            parts << auditValue(e);
        return parts.join(QStringLiteral(", "));
    }
    return jr::textForm(v);
}

} // namespace

QString auditDetails(const Json &details)
{
    if (!details.is_object())
        return {};
    return auditEntries(details, QStringLiteral(" \u00B7 "));
}

QString auditActionLabel(const AuditLogRow &row)
{
    if (!row.actionLabel.isEmpty())
        return row.actionLabel;
    const std::string key = "f2g.audit.action." + row.action.toStdString();
    const QString text = orv::tr(key);
    if (text != QString::fromStdString(key))
        return text;
    return row.action;
}

} // namespace orv
