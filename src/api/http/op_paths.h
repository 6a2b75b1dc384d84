#pragma once

#include "api/api_url.h"
#include "api/json.h"
#include "api/json_rules.h"
#include "l10n/text_rules.h"

#include <QLatin1String>
#include <QString>

#include <string>
#include <string_view>

namespace orv {

// The request methods of the operation parts.
inline const QString kGet = QStringLiteral("GET");
inline const QString kPost = QStringLiteral("POST");
inline const QString kPut = QStringLiteral("PUT");
inline const QString kPatch = QStringLiteral("PATCH");
inline const QString kDelete = QStringLiteral("DELETE");

} // namespace orv

// Small helpers the operation parts share to build accounting paths and read wrapped answers.
namespace orv::ops {

inline QString acc(const QString &rest)
{
    return QStringLiteral("/v1/accounting") + rest;
}

// "/v1/accounting" + prefix + the id as one encoded path segment + suffix.
inline QString idPath(const char *prefix, qint64 id, const char *suffix = "")
{
    return acc(QLatin1String(prefix) + pathSegment(id) + QLatin1String(suffix));
}

using orv::utf8;

// {"reason": reason}.
inline Json reasonBody(const QString &reason)
{
    Json body = Json::object();
    body["reason"] = utf8(reason);
    return body;
}

// The member `name` when it is an object (the server wraps the record), else the answer itself.
inline const Json &item(const Json &o, std::string_view name)
{
    const Json &inner = jr::at(o, name);
    return inner.is_object() ? inner : o;
}

} // namespace orv::ops
