#pragma once

#include "api/http/api_url.h"
#include "api/json.h"
#include "api/json_rules.h"

#include <QLatin1String>
#include <QString>

#include <string>
#include <string_view>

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

inline std::string utf8(const QString &s)
{
    return s.toStdString();
}

// The member `name` when it is an object (the server wraps the record), else the answer itself.
inline const Json &item(const Json &o, std::string_view name)
{
    const Json &inner = jr::at(o, name);
    return inner.is_object() ? inner : o;
}

} // namespace orv::ops
